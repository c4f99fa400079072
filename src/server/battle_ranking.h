#pragma once

#include "protocol/online_payloads.h"

#include <cstdint>
#include <string>
#include <vector>

namespace korvane {

// The place a DNF carries: none. It is the value a reader takes for a result without a
// place, it sorts after every finisher, and it is neither a medal place nor the winner's 1
// (the stored replay's winner is the result ranked 1).
inline constexpr int UNPLACED_RANK = 99;

// How one competitor's battle ended.
struct CompetitorOutcome {
    std::string name;
    bool finished = false;  // false: a DNF (given up, timed out or gone)
    std::int64_t time_ms = 0;  // the solve time; for a DNF the time solved until then, or 0
    int move_count = 0;
};

// The ranked results: finishers by time (equal times share a place), then every DNF with
// UNPLACED_RANK. The single best is "WIN", finishers sharing the first place "DRAW", the
// other finishers "LOSE", and a DNF "DNF"; a battle that nobody finished has no winner.
// Equal places keep the competitors' order.
std::vector<BattleResult> rank_battle(const std::vector<CompetitorOutcome>& outcomes);

}  // namespace korvane
