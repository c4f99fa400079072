/*
 * Turns one player's events from a battle recording into a time-attack log and stores it.
 * convert_battle_run goes over the events twice: first for the start and finish, then to put the
 * moves on the solve's own clock. The total follows from those, and the splits come last because
 * they need the final move times. export_battle_run converts before it touches the database, so a
 * run without a start creates no session.
 */
#include "online/battle_run_export.h"

#include "core/clock.h"
#include "graphic/replay_stage_analysis.h"
#include "online/battle_replay_viewer_rules.h"
#include "storage/database_manager.h"

#include <algorithm>

namespace korvane {

BattleRunLog convert_battle_run(const BattleReplayData& record, const std::string& player) {
    std::optional<std::int64_t> solve_start;
    std::optional<std::int64_t> finish_t;
    std::int64_t finish_time = 0;
    // A pass of its own, because the moves can be judged only once the start and finish are known.
    // A later event of the same type replaces an earlier one.
    for (const BattleReplayEvent& e : record.events) {
        if (e.player != player) continue;
        if (e.type == "SOLVE_START") solve_start = e.t;
        if (e.type == "FINISH") {
            finish_t = e.t;
            finish_time = e.time.value_or(0);
        }
    }
    if (!solve_start) throw BattleRunExportError("No SOLVE_START event found for " + player);
    const std::int64_t s = *solve_start;

    BattleRunLog log;
    std::int64_t last_solve_move = 0;
    for (const BattleReplayEvent& e : record.events) {
        if (e.player != player || e.type != "MOVE" || !e.val || e.val->empty()) continue;
        // A client may keep sending turns after its FINISH (the cube solved, the
        // solver fiddling); they would stretch the total beyond the finish.
        if (finish_t && e.t > *finish_t) continue;
        // With a start at 20000, a move at 18000 is stored as -1 and one at 23500 as 3500.
        if (e.t < s) {
            log.moves.push_back({*e.val, -1});
        } else {
            log.moves.push_back({*e.val, e.t - s});
            last_solve_move = e.t - s;
        }
    }

    if (finish_time > 0) {
        // The total must not lie before the last move: a reported 9800 with a last move at 9850
        // gives 9850.
        log.total_ms = std::max(finish_time, last_solve_move);
    } else if (finish_t) {
        log.total_ms = std::max(*finish_t - s, last_solve_move);
    } else if (last_solve_move > 0) {
        log.total_ms = last_solve_move;
    } else {
        log.total_ms = log.moves.empty() ? 0 : log.moves.back().time;
    }

    // The last solve move is set to the total, so the log ends exactly there. Walking from the
    // back skips moves marked -1. This has to come before the splits, which read these times.
    for (auto it = log.moves.rbegin(); it != log.moves.rend(); ++it) {
        if (it->time >= 0) {
            it->time = log.total_ms;
            break;
        }
    }

    log.splits = battle_run_stage_splits(record.cube_size, record.scramble, log.moves, log.total_ms);

    if (record.cube_size == -2) {
        for (const BattleReplayPlayer& p : record.players) {
            if (replay_player_name(p).toStdString() != player) continue;
            if (!p.notation_mode.empty()) log.notation_mode = p.notation_mode;
            break;
        }
    }
    return log;
}

std::int64_t export_battle_run(DatabaseManager& db_replay, const BattleReplayData& record, const std::string& player,
                               const Clock& clock) {
    const BattleRunLog log = convert_battle_run(record, player);
    const std::int64_t session_id = db_replay.get_or_create_session(ONLINE_EXPORT_SESSION);
    const double date = record.battle_date != 0.0 ? record.battle_date : clock.wall_seconds();
    return db_replay.save_time_attack(session_id, date, log.total_ms, record.scramble, 0, log.splits, log.moves,
                                      record.cube_size, log.notation_mode);
}

}  // namespace korvane
