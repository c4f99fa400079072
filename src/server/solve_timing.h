#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace korvane {

// The inspection rule that a battle's clients follow, as the server holds them to it.
inline constexpr std::int64_t INSPECTION_MS = 15000;      // a start after it costs +2
inline constexpr std::int64_t INSPECTION_DNF_MS = 17000;  // a start after it is a DNF
inline constexpr std::int64_t INSPECTION_PENALTY_MS = 2000;

// Whether a move turns the whole puzzle only: x, y or z with any trailing primes and 2s
// ("x2'", "Y"). Such moves may be made during inspection without starting the solve; any
// other move starts it, as the battle screen does.
bool is_whole_puzzle_turn(std::string_view move);

// The fastest that turns can follow each other on the keyboard, and then some: 40 a
// second, well beyond the fastest human typing kept up over a solve. The server sees a
// solve only as packets arrive, and a solve turned offline can be sent in one burst, so
// a solve of n turns is never credited less than n - 1 such steps.
inline constexpr std::int64_t MIN_TURN_INTERVAL_MS = 25;
std::int64_t fastest_solve_ms(int turns);

enum class InspectionVerdict { IN_TIME, PLUS_TWO, DNF };

// The verdict on a solve whose first turn the server saw `seen_ms` after it sent the
// inspection. The player's own clock started later and stopped earlier by the round trip,
// so each limit is moved back by the network slack.
InspectionVerdict judge_inspection(std::int64_t seen_ms, std::int64_t slack_ms);

// The solve time the server credits: the client's claim (a +2 it gave itself included)
// unless it undercuts what the server saw (`seen_ms` from the first turn to the finish,
// plus the server's own penalty) by more than the slack, or is no time at all (absent,
// zero or less, above `max_ms`); then the server's own reading. Never below 1 ms.
std::int64_t credited_solve_time(std::optional<std::int64_t> claimed_ms, std::int64_t seen_ms,
                                 std::int64_t penalty_ms, std::int64_t slack_ms, std::int64_t max_ms);

}  // namespace korvane
