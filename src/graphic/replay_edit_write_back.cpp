#include "graphic/replay_edit_write_back.h"

#include "graphic/stage_time_editor_model.h"
#include "storage/database_manager.h"
#include "storage/time_attack_store.h"

#include <algorithm>

namespace korvane {

std::int64_t replay_edit_final_time(const std::vector<StageSplit>& splits, std::int64_t shown_total_ms) {
    if (splits.empty()) return shown_total_ms;
    return std::max_element(splits.begin(), splits.end(),
                            [](const StageSplit& a, const StageSplit& b) { return a.time < b.time; })
        ->time;
}

std::optional<ReplayEditWrite> write_back_replay_edit(DatabaseManager& db, std::int64_t log_id,
                                                      const std::vector<StageSplit>& splits,
                                                      std::vector<ReplayMove> moves, std::int64_t shown_total_ms) {
    std::optional<TimeAttackEditBackup> backup = db.time_attack().read_ta_log_edit_backup(log_id);
    if (!backup) return std::nullopt;
    ReplayEditWrite out;
    out.final_time = replay_edit_final_time(splits, shown_total_ms);
    set_last_solve_move_time(moves, out.final_time);
    if (!db.time_attack().write_ta_log_edit(log_id, out.final_time, splits, moves)) return std::nullopt;
    out.moves = std::move(moves);
    out.backup = std::move(*backup);
    return out;
}

}  // namespace korvane
