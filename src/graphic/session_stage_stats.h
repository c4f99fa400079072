#pragma once

#include "storage/move_codec.h"
#include "storage/replay_records.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace korvane {

// Durations in seconds of the four CFOP stages of one split list. Each split goes to
// the first stage whose name it contains ("Cross", "F2L All", "OLL", "PLL"; so
// "X Cross" is a Cross); a later split of the same stage overwrites an earlier one.
// A stage runs from the end of the stage before it (the latest seen that is above 0).
struct StageDurations {
    std::optional<double> cross;
    std::optional<double> f2l_all;
    std::optional<double> oll;
    std::optional<double> pll;
};
StageDurations stage_durations(std::vector<StageSplit> splits);

// One row of the splits table as Session Stats reads it.
struct SplitsTableRow {
    std::string stage;
    std::string tps_moves;  // "TPS(moves)" cell, such as "4.12 (9)"
};

// One row of the Session Stats table: the five cells as shown.
struct SessionStatsRow {
    std::string stage;
    std::string current;
    std::string mean;
    std::string best;
    std::string cur_tps;
    friend bool operator==(const SessionStatsRow&, const SessionStatsRow&) = default;
};

// The Session Stats table: rows Cross, F2L All, OLL, PLL and ALL over the stored logs,
// with the solve on display as the Current column. No logs give no rows. A log counts
// only when its splits text is a JSON list of at least one split; empty, damaged or
// other JSON counts nowhere, ALL included. Per log, F2L All, OLL and PLL count only
// when above 0; a stage the log has no split for counts nothing.
std::vector<SessionStatsRow> session_stage_stats(const std::vector<StageSplit>& current_splits,
                                                 const std::vector<ReplayMove>& moves_log,
                                                 const std::vector<TimeAttackSplitsRow>& logs,
                                                 const std::vector<SplitsTableRow>& splits_table);

// The splits of a stored text when it is a JSON list of splits ({"stage", "time"}
// objects or [stage, time] pairs); nothing for empty, damaged or other JSON.
std::optional<std::vector<StageSplit>> readable_splits(const std::string& text);

// root followed by all sessions below it, depth first, children in the order
// children_of gives them. A session met a second time (a parent cycle in a damaged
// file) is not walked again.
std::vector<std::int64_t> descendant_session_ids(std::int64_t root,
                                                 const std::function<std::vector<std::int64_t>(std::int64_t)>& children_of);

}  // namespace korvane
