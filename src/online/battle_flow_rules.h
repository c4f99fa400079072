#pragma once

#include "core/clock_fwd.h"

#include <QString>

#include <cstdint>
#include <string_view>

namespace korvane {

// The rules of a battle's flow that need no widget: what a rotation is, which key-map
// words a battle ignores, what each second of the inspection shows, and the local
// battle time.

// Seconds of inspection without a solving move before +2, and before DNF.
inline constexpr int BATTLE_INSPECTION_SECONDS = 15;
inline constexpr int BATTLE_INSPECTION_DNF_SECONDS = 17;
inline constexpr int BATTLE_COUNTDOWN_SECONDS = 3;
inline constexpr std::int64_t BATTLE_PLUS_TWO_MS = 2000;

// A whole-puzzle turn: x, y or z after any trailing "'" and "2" are dropped, in any case
// (x, y2, z', X2', but not Rw or xR).
bool is_rotation_move(std::string_view move);

// The key-map words that stand for actions of the solo modes ("scr", "scr'", "reset",
// "none", any case): a battle neither turns nor sends them.
bool is_ignored_battle_key_action(std::string_view move);

// What the own time label shows after an inspection tick, given the counter after the
// tick (15 seconds count down to 0 at 15 s, -2 at 17 s).
struct InspectionDisplay {
    QString text;
    QString color;
    bool plus_two = false;  // the counter reached 0: a solve started now costs 2 s more
    bool runs_out = false;  // the counter reached -2: inspection is over, the solve a DNF
};
InspectionDisplay inspection_display(int remaining);

// Seconds with three decimals by integer arithmetic ("12.345"); a negative time keeps
// its sign.
QString battle_seconds_text(std::int64_t time_ms);

// The local battle time: whole milliseconds since the server's time zero t0.
//
// The wall clock is read once, when the countdown arrives, to place t0 on the local
// clock; from then on the time advances with the monotonic clock, so a wall-clock step
// during a battle (a time sync, a daylight change) cannot make a move's time jump or
// run backwards. No correction for the difference between the server's and the local
// clock is made.
class BattleClock {
public:
    BattleClock() = default;
    // t0_ms: the server's time zero in epoch milliseconds (0 when the server gave none).
    BattleClock(const Clock& clock, double t0_ms);

    // Milliseconds since t0 now, the fraction dropped toward zero.
    std::int64_t now_t() const;

private:
    const Clock* _clock = nullptr;
    // t at the anchor (with fraction) and the monotonic time of the anchor.
    double _t_at_anchor = 0.0;
    std::int64_t _anchor_ms = 0;
};

}  // namespace korvane
