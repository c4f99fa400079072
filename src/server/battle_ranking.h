#pragma once

#include "protocol/online_payloads.h"

#include <cstdint>
#include <string>
#include <vector>

namespace korvane {

// How one competitor's battle ended.
struct CompetitorOutcome {
    std::string name;
    bool finished = false;  // false: a DNF (given up, timed out or gone)
    std::int64_t time_ms = 0;  // the solve time; for a DNF the time solved until then, or 0
    int move_count = 0;
};

// The ranked results: finishers by time (equal times share a place), then every DNF on
// the place after the last finisher. The single best is "WIN", finishers sharing the
// first place "DRAW", the other finishers "LOSE", and a DNF "DNF". Equal places keep the
// competitors' order.
std::vector<BattleResult> rank_battle(const std::vector<CompetitorOutcome>& outcomes);

}  // namespace korvane
