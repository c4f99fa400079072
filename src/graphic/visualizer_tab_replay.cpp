// The shown solve on the 3D tab: loading a stored log, the History rows and splits
// table of a solve, the playback buttons, the copy text and its clipboard button.

#include "core/clock.h"
#include "graphic/visualizer_tab.h"

#include "core/console.h"
#include "core/cube_sizes.h"
#include "core/settings_manager.h"
#include "core/translation_manager.h"
#include "graphic/copy_text_panel.h"
#include "graphic/history_panel.h"
#include "graphic/stage_time_edit_panel.h"
#include "graphic/timed_solve_session.h"
#include "graphic/replay_move_rules.h"
#include "graphic/replay_stage_analysis.h"
#include "graphic/solve_view_panel.h"
#include "graphic/timed_solve_rules.h"
#include "puzzle/move_tokens.h"
#include "puzzle/scramble_generator.h"
#include "storage/database_manager.h"
#include "view3d/cube3d_canvas.h"
#include "view3d/puzzle3d_canvas.h"
#include "view3d/virtual_keyboard_widget.h"
#include "storage/time_attack_store.h"

#include <QCheckBox>
#include <QColor>

#include <algorithm>
#include <exception>
#include <string>

namespace korvane {

namespace {

QString qs(const std::string& text) { return QString::fromStdString(text); }

// Linear search in the table of supported sizes. A special puzzle's size code gives false here, so
// _load_replay also looks the code up in CUBE_SIZE_TO_PUZZLE before it refuses a log.
bool is_cube_size(CubeSizeCode size) {
    return std::find(SUPPORTED_CUBE_SIZES.begin(), SUPPORTED_CUBE_SIZES.end(), size) != SUPPORTED_CUBE_SIZES.end();
}

}  // namespace

// Reads the log, checks its size, stops whatever runs, sets up the cube or the special puzzle, and
// then hands moves and splits to _update_views_from_data. Both exits before the session is
// abandoned leave the shown solve as it was. No line here assigns active_log_id, which
// _update_copy_text reads for the date.
void VisualizerTab::_load_replay(std::int64_t log_id) {
    try {
        std::optional<TimeAttackLogDetails> details;
        try {
            // The read has its own try block so that a failing database is reported as a load
            // error, apart from errors while showing the log. An empty result ends the load
            // without a message.
            details = db_manager.get_ta_log_details(log_id);
        } catch (const std::exception& e) {
            console_line("[Load] Error loading log " + std::to_string(log_id) + ": " + e.what());
            return;
        }
        if (!details) return;
        TimeAttackLogDetails& d = *details;
        _history_panel->log_loading(log_id);

        // A damaged row can hold any size: neither a model nor a view is built for
        // one that no puzzle has.
        const CubeSizeCode size = d.cube_size;
        const auto special = CUBE_SIZE_TO_PUZZLE.find(size);
        if (!is_cube_size(size) && special == CUBE_SIZE_TO_PUZZLE.end()) {
            console_line("[Load] Log " + std::to_string(log_id) + " has an unknown puzzle size " + std::to_string(size));
            _view->set_status(
                qs("Status: Cannot show this log (unknown puzzle size " + std::to_string(size) + ")"));
            return;
        }

        // A solve in progress, or the set-up of the next one, would overwrite what
        // is shown now.
        _solve_session->abandon();
        _solve_session->cancel_next_solve();

        // Playback of the previous solve ends before models and views change under it, and the
        // play button is set to match.
        controller->stop_all();
        controller->reset_custom_anim_duration();
        _view->set_playing(false);
        current_scramble = d.scramble;
        _view->set_scramble_text(qs(d.scramble));

        if (special == CUBE_SIZE_TO_PUZZLE.end()) {
            _view->show_cube_view();
            controller->set_puzzle_type("cube");
            // The chooser and the key map follow too when a special puzzle was shown
            // at the same view size: every key of the log's cube then works at once.
            if (_canvas->cube_size() != size || current_puzzle_type != "cube" || current_cube_size != size) {
                // The canvas is resized only when its size really differs. The model, key map and
                // chooser are renewed in the wider case too, for example when a 3x3 log follows a
                // special puzzle while the cube canvas still stands at 3.
                if (_canvas->cube_size() != size) _canvas->set_cube_size(size);
                logic_model = NxNCubeModel(size);
                _keyboard->set_puzzle_type("cube", size);
                _view->select_puzzle("cube", size);
            }
            current_cube_size = size;
            current_puzzle_type = "cube";
            _view->set_reverse_text(qs("Reverse: " + NxNCubeModel::get_reverse_scramble(d.scramble)));
        } else {
            const std::string& type = special->second;
            _view->show_special_view();
            _puzzle_canvas->set_puzzle_type(type);
            _puzzle_canvas->reset();
            controller->set_puzzle_type(type);
            controller->set_puzzle_canvas(special_target.get());
            if (type == "square1") {
                // The canvas was reset to solved above, and the scramble is now applied without
                // animation. Square-1 text goes through its own parser, while the other puzzles'
                // scrambles are split at blanks and read in "wca" notation.
                for (const std::string& token : parse_square1_scramble(d.scramble))
                    _puzzle_canvas->apply_move_immediate(token);
            } else {
                for (std::string_view token : blank_tokens(d.scramble))
                    _puzzle_canvas->apply_move_immediate(token, RigidPuzzleModel::NotationMode("wca"));
            }
            _puzzle_canvas->update();
            current_puzzle_type = type;
            current_cube_size = size;
            _view->select_puzzle(type, 0);
            _keyboard->set_puzzle_type(type);
            _view->set_reverse_text(qs("Reverse: " + ScrambleGenerator::reverse_scramble(d.scramble, type)));
        }

        // Total time and notation must be on the controller before _update_views_from_data runs,
        // because that method reads both from there and not from the log.
        controller->final_display_time = d.total_time;
        controller->replay_notation_mode = d.notation_mode;
        _update_notation_mode_display(current_puzzle_type, d.notation_mode);

        std::vector<StageSplit> shown_splits = d.splits;
        // Detection runs only for a 3x3 log that has moves and a scramble but no stored splits.
        // Once the detected splits are saved, the next load finds them in the log and skips the
        // analysis.
        if (shown_splits.empty() && size == 3 && !d.moves.empty() && !d.scramble.empty()) {
            std::vector<StageSplit> detected = analyze_replay_for_method(d.scramble, d.moves);
            if (!detected.empty()) {
                console_line("[Load] Auto-detected " + std::to_string(detected.size()) + " splits using analyzer");
                try {
                    // A failed save is only reported. The detected splits are still shown, and the
                    // next load of this log detects them again.
                    db_manager.time_attack().update_ta_log_splits(log_id, detected);
                } catch (const std::exception& e) {
                    console_line(std::string("[Load] Failed to save detected splits: ") + e.what());
                }
                shown_splits = std::move(detected);
            }
        }

        // Rebuilding the views also refreshes the session statistics.
        _update_views_from_data(d.scramble, d.moves, shown_splits);
        // Outside timer mode the replay is put at its start, which needs the events that
        // _update_views_from_data has just loaded.
        if (!_view->timer_mode()) controller->reset_to_start();
    } catch (const std::exception& e) {
        console_line("[Load] Error showing log " + std::to_string(log_id) + ": " + e.what());
    }
}

// Rebuilds what is shown. A stored log is read again from the database; an unsaved solve is
// rebuilt from the members. With neither a log nor moves, nothing happens.
void VisualizerTab::_refresh_display() {
    if (active_log_id) {
        _load_replay(*active_log_id);
    } else if (!moves_log.empty()) {
        // Copies: the rebuild assigns these very members.
        const std::vector<ReplayMove> moves = moves_log;
        const std::vector<StageSplit> stage_splits = splits;
        _update_views_from_data(current_scramble, moves, stage_splits);
    }
}

void VisualizerTab::_update_notation_mode_display(const std::string& puzzle_type,
                                                  const std::optional<std::string>& notation) {
    const std::optional<std::string> label = replay_notation_label(puzzle_type, notation.value_or(""));
    // The notation is worked into the status text already on screen, so a caller that sets a new
    // status has to do so before this call.
    _view->set_status(qs(status_with_notation(_view->status_text().toStdString(), label)));
}

// A stored log is loaded afresh rather than rewound, which also restores its scramble and puzzle.
// Without a log the controller just returns to its start.
void VisualizerTab::_on_first_clicked() {
    if (active_log_id) {
        _load_replay(*active_log_id);
    } else {
        controller->reset_to_start();
    }
    // The button follows the controller's real state, since a load can return early and leave
    // playback as it was.
    _view->set_playing(controller->is_playing);
}

void VisualizerTab::_update_copy_text() {
    // The text is built from the members, not from arguments, so callers must update moves_log,
    // splits, current_scramble and the controller's final time first. Errors end here and cannot
    // break off a rebuild or a finish.
    if (!_copy_panel) return;
    try {
        ReplayCopyInput in;
        // A shown log carries its own date; a live solve, a log without one, or a
        // failed read the current time.
        in.date = _clock.wall_seconds();
        if (active_log_id) {
            try {
                const std::optional<double> stored = db_manager.time_attack().get_ta_log_date(*active_log_id);
                // A stored date of 0 counts as no date, so the current time set above stays in
                // place.
                if (stored && *stored != 0.0) in.date = *stored;
            } catch (const std::exception&) {
            }
        }
        in.puzzle_type = current_puzzle_type;
        in.cube_size = current_cube_size;
        in.scramble = current_scramble;
        in.total_ms = controller ? controller->final_display_time : 0;
        in.moves = moves_log;
        in.splits = splits;
        _copy_panel->show_text(std::move(in));
    } catch (const std::exception& e) {
        console_line(std::string("[Visualizer] Copy text failed: ") + e.what());
    }
}

void VisualizerTab::_update_views_from_data(const std::string& scramble, const std::vector<ReplayMove>& moves,
                                            const std::vector<StageSplit>& stage_splits) {
    // The editor's work data belongs to the solve shown until now.
    if (_stage_panel->is_time_edit_mode()) _stage_panel->exit_edit_mode();
    // The members are replaced before anything is drawn, because _update_copy_text at the end
    // reads them.
    splits = stage_splits;
    moves_log = moves;
    _history_panel->clear_rows();
    _stage_panel->clear_rows();

    ReplayRowsInput in;
    in.scramble = scramble;
    in.moves = moves;
    in.splits = stage_splits;
    in.total_ms = controller->final_display_time;
    in.wca_opt = _chk_wca_opt->isChecked();
    in.notation_label = replay_notation_label(current_puzzle_type, controller->replay_notation_mode.value_or(""));
    // One call derives the history rows, the splits table and the playback events from the same
    // input, which keeps the lists and the replay in step.
    ReplayRows rows = build_replay_rows(in);

    _history_panel->show_rows(rows.history, SettingsManager::instance().dark_mode);
    _stage_panel->show_rows(rows.splits_table);
    // The events are moved out of rows, so nothing after this line may use them.
    controller->load_replay_data(scramble, std::move(rows.events));
    _update_session_stats_table();
    _update_copy_text();
}

}  // namespace korvane
