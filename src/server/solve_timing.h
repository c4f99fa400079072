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

// A person's pace: 20 turns a second. Nobody keeps that up over a solve on a keyboard, so
// no solve is credited faster than n - 1 such steps for its n turns, however they arrived.
inline constexpr std::int64_t MIN_TURN_INTERVAL_MS = 50;
std::int64_t fastest_solve_ms(int turns);

// How far a solve's turns, from its first one on, ran ahead of a person's pace as they
// reached the server. A line that stands bunches the turns made meanwhile, which puts them
// ahead by at most the time it stood (less for a player slower than the pace); a client
// that turned offline and sends its solve at once puts them ahead by 50 ms a turn. Time is
// the server's monotonic clock, its own stalls included: turns bunched while the server
// stood are not the player's doing.
class TurnPace {
public:
    TurnPace() = default;
    // The solve's first turn arrived at `first_ms`; the server stood `stood_before_ms` of
    // the inspection before it, in which the opening turns may have been waiting unread.
    TurnPace(std::int64_t first_ms, std::int64_t stood_before_ms) : _origin_ms(first_ms - stood_before_ms) {}
    // A solving turn (the first one included) read at `now_ms`.
    void turn(std::int64_t now_ms);
    // The most the turns have been ahead of the pace; 0 when never.
    std::int64_t lead_ms() const { return _lead_ms; }

private:
    std::int64_t _origin_ms = 0;
    int _turns = 0;
    std::int64_t _lead_ms = 0;
};

enum class InspectionVerdict { IN_TIME, PLUS_TWO, DNF };

// The verdict on a solve whose first turn the server saw `seen_ms` after it sent the
// inspection. The player's own clock started later and stopped earlier by the round trip,
// so each limit is moved back by the network slack.
InspectionVerdict judge_inspection(std::int64_t seen_ms, std::int64_t slack_ms);

// What the server saw of one finished solve.
struct SeenSolve {
    std::int64_t solve_ms = 0;     // from the first turn to the finish, the server's stalls left out
    std::int64_t shown_ms = 0;     // from the inspection's start (the scramble shown) to the finish, likewise
    std::int64_t penalty_ms = 0;   // the +2 of a late start, as the server judged it
    int turns = 0;                 // solving turns, rotations left out
    std::int64_t lead_ms = 0;      // TurnPace::lead_ms() of its turns
};

// Whether the solve's turns ran further ahead of a person's pace than a line that stands
// explains: they were made before they were sent, and the server cannot tell when.
bool held_back(const SeenSolve& seen, std::int64_t allowance_ms);

// The solve time the server credits. A held-back solve is timed from the inspection's
// start, the earliest it could have begun, whatever the client claims (no +2: the
// inspection is in it). Otherwise the client's claim (a +2 it gave itself included) unless
// it undercuts what the server saw (plus its own penalty) by more than the slack, or is no
// time a person can make (absent, zero or less, above `max_ms`, faster than its turns at
// the pace); then the server's own reading. Never below the pace, nor below 1 ms.
std::int64_t credited_solve_time(std::optional<std::int64_t> claimed_ms, const SeenSolve& seen,
                                 std::int64_t allowance_ms, std::int64_t slack_ms, std::int64_t max_ms);

}  // namespace korvane
