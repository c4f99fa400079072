#pragma once

// Writing an edited move list (and the splits it goes with) back into its stored
// log, keeping what was stored before so that one step can be undone.

#include "storage/move_codec.h"
#include "storage/replay_records.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace korvane {

class DatabaseManager;

// The solve's final time after an edit: the largest split time, or the shown total
// when there are no splits.
std::int64_t replay_edit_final_time(const std::vector<StageSplit>& splits, std::int64_t shown_total_ms);

struct ReplayEditWrite {
    std::vector<ReplayMove> moves;  // as written: the last timed move ends on the final time
    std::int64_t final_time = 0;
    TimeAttackEditBackup backup;    // the log as it was before, for the undo
};

// Writes the log's total, splits and moves in one transaction. The last move with a
// time of 0 or more takes the final time, so a move added at the end or a last
// move's edited time ends on the total. Nothing written and nothing returned
// without the log; DbError when the store fails (nothing written then either).
std::optional<ReplayEditWrite> write_back_replay_edit(DatabaseManager& db, std::int64_t log_id,
                                                      const std::vector<StageSplit>& splits,
                                                      std::vector<ReplayMove> moves, std::int64_t shown_total_ms);

}  // namespace korvane
