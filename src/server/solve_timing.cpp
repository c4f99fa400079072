#include "server/solve_timing.h"

#include <algorithm>

namespace korvane {

bool is_whole_puzzle_turn(std::string_view move) {
    while (!move.empty() && (move.back() == '\'' || move.back() == '2')) move.remove_suffix(1);
    if (move.size() != 1) return false;
    const char c = move.front();
    return c == 'x' || c == 'y' || c == 'z' || c == 'X' || c == 'Y' || c == 'Z';
}

std::int64_t fastest_solve_ms(int turns) { return std::max(0, turns - 1) * MIN_TURN_INTERVAL_MS; }

InspectionVerdict judge_inspection(std::int64_t seen_ms, std::int64_t slack_ms) {
    if (seen_ms > INSPECTION_DNF_MS + slack_ms) return InspectionVerdict::DNF;
    if (seen_ms > INSPECTION_MS + slack_ms) return InspectionVerdict::PLUS_TWO;
    return InspectionVerdict::IN_TIME;
}

void TurnPace::turn(std::int64_t now_ms) {
    ++_turns;
    _lead_ms = std::max(_lead_ms, (_turns - 1) * MIN_TURN_INTERVAL_MS - (now_ms - _origin_ms));
}

bool held_back(const SeenSolve& seen, std::int64_t allowance_ms) { return seen.lead_ms > allowance_ms; }

std::int64_t credited_solve_time(std::optional<std::int64_t> claimed_ms, const SeenSolve& seen,
                                 std::int64_t allowance_ms, std::int64_t slack_ms, std::int64_t max_ms) {
    const std::int64_t fastest = fastest_solve_ms(seen.turns);
    if (held_back(seen, allowance_ms)) return std::max<std::int64_t>({1, seen.shown_ms, fastest});
    const std::int64_t floor = fastest + seen.penalty_ms;
    const std::int64_t own = std::max<std::int64_t>(0, seen.solve_ms) + seen.penalty_ms;
    std::int64_t time = own;
    if (claimed_ms && *claimed_ms > 0 && *claimed_ms <= max_ms && *claimed_ms >= own - slack_ms && *claimed_ms >= floor)
        time = *claimed_ms;
    return std::max<std::int64_t>({1, time, floor});
}

}  // namespace korvane
