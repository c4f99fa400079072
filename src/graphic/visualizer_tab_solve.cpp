// The timed solve of the Graphic Mode tab: puzzle changes, scrambles from the tab's
// own thread (held one ahead), the move input with inspection rotations, live laps,
// the finish that stores the solve, retry, next scramble and the reset to solved.
#include "graphic/visualizer_tab.h"

#include "core/clock.h"
#include "core/console.h"
#include "core/cube_sizes.h"
#include "core/settings_manager.h"
#include "core/translation_manager.h"
#include "graphic/cross_hints_widget.h"
#include "graphic/history_panel.h"
#include "graphic/replay_move_rules.h"
#include "graphic/session_stats_page.h"
#include "graphic/solve_view_panel.h"
#include "graphic/stage_time_edit_panel.h"
#include "graphic/timed_solve_rules.h"
#include "graphic/timed_solve_session.h"
#include "puzzle/move_tokens.h"
#include "puzzle/scramble_generator.h"
#include "puzzle/scramble_manager.h"
#include "storage/database_manager.h"
#include "view3d/cube3d_canvas.h"
#include "view3d/puzzle3d_canvas.h"
#include "view3d/virtual_keyboard_widget.h"
#include "widgets/prompts.h"

#include <QTabWidget>

#include <exception>

namespace korvane {

namespace {

QString qs(const std::string& text) { return QString::fromStdString(text); }

// An empty string counts as blank too, because the search then finds no other character and
// returns npos.
bool blank(const std::string& text) {
    return text.find_first_not_of(" \t\r\n") == std::string::npos;
}

}  // namespace

void VisualizerTab::_reset_solve_fields() {
    // Edit mode is left first, while the moves and splits it was opened on still exist. The laps
    // in the session go together with the splits, so the next solve starts counting its stages
    // from none.
    if (_stage_panel->is_time_edit_mode()) _stage_panel->exit_edit_mode();
    moves_log.clear();
    splits.clear();
    _solve_session->reset_laps();
}

void VisualizerTab::_add_history_row(const std::string& text) { _history_panel->add_row(qs(text)); }

// ---- puzzle choice

void VisualizerTab::_on_puzzle_changed(const std::string& type, int size) {
    try {
        // A solve of the old puzzle cannot go on: its moves and scramble would be
        // stored with the new size, or its clock start on the fresh solved model.
        // The new puzzle's scramble arms it again.
        _solve_session->abandon();

        current_puzzle_type = type;
        // A wait begun for the previous puzzle's engine is given up before the new type can start
        // its own.
        engine_wait->cancel();
        controller->set_puzzle_type(type);
        SettingsManager& settings = SettingsManager::instance();
        if (type == "cube") {
            current_cube_size = size;
            _view->show_cube_view();
            // Canvas, logic model and key map must share one size, since the same move text is
            // applied through all of them. The analyzer is renewed because its findings belong to
            // the old cube.
            _canvas->set_cube_size(size);
            logic_model = NxNCubeModel(size);
            analyzer.reset();
            _keyboard->set_puzzle_type("cube", size);
            settings.visualizer_cube_size = size;
            settings.save_settings();
            _update_cfop_ui_state(size == 3);
            // A scramble held for the old size is useless now. With the waiting flag set before
            // the request, the next fitting scramble starts a solve at once instead of being put
            // aside.
            _solve_session->drop_buffered_scramble();
            _solve_session->set_waiting_for_immediate(true);
            _view->set_scramble_text(QStringLiteral("Generating..."));
            _view->set_clock_text(QStringLiteral("0.00"));
            scramble_thread->request(size);
        } else {
            const auto code = SPECIAL_PUZZLE_SIZES.find(type);
            // A type missing from the table gets the code -1, which is no cube size.
            current_cube_size = code == SPECIAL_PUZZLE_SIZES.end() ? -1 : code->second;
            _view->show_special_view();
            _puzzle_canvas->set_puzzle_type(type);
            _puzzle_canvas->reset();
            if (type == "square1") {
                // Each special puzzle opens at its own default viewing angle from the settings.
                // The last branch serves pyraminx and also any type not named before it.
                _puzzle_canvas->view_rot_x = settings.square1_3d_default_rot_x;
                _puzzle_canvas->view_rot_y = settings.square1_3d_default_rot_y;
            } else if (type == "skewb") {
                _puzzle_canvas->view_rot_x = settings.skewb_3d_default_rot_x;
                _puzzle_canvas->view_rot_y = settings.skewb_3d_default_rot_y;
            } else {
                _puzzle_canvas->view_rot_x = settings.pyraminx_3d_default_rot_x;
                _puzzle_canvas->view_rot_y = settings.pyraminx_3d_default_rot_y;
            }
            _keyboard->set_puzzle_type(type);
            _update_cfop_ui_state(false);
            _solve_session->drop_buffered_scramble();
            // A cube scramble still awaited belongs to no solve now.
            _solve_session->set_waiting_for_immediate(false);
            // This puts a scramble on the puzzle without arming a solve. The session is then left
            // abandoned with empty fields, and _start_new_solve arms it, for instance when
            // _handle_space_action retries the scramble shown.
            _generate_scramble_for_puzzle();
            _solve_session->abandon();
            _reset_solve_fields();
            _view->set_clock_text(QStringLiteral("0.00"));
            _view->set_status(qs("Status: Ready (" + type + ")"));
        }
        _update_visualizer_status_bar();
        setFocus();
    } catch (const std::exception& e) {
        console_line(std::string("[Visualizer] Puzzle change failed: ") + e.what());
    }
}

void VisualizerTab::_generate_scramble_for_puzzle() {
    // The puzzle's own engine is worth the wait: the field says so until its tables are built.
    if (!engine_wait->ready_or_wait(current_puzzle_type, 3, [this] { _generate_scramble_for_puzzle(); })) {
        // While the engine is not ready the callback runs this method again later. The empty
        // scramble matters meanwhile: _handle_space_action sees it as blank and asks for a new one
        // instead of starting a solve on an old text.
        current_scramble.clear();
        _view->set_scramble_text(QStringLiteral("Generating..."));
        _view->set_reverse_text(QString());
        _puzzle_canvas->reset();
        return;
    }
    const GeneratedScramble g = ScrambleGenerator::generate_with_type(std::nullopt, 3, current_puzzle_type);
    current_scramble = g.text;
    _view->set_scramble_text(qs(g.text));
    _view->set_reverse_text(qs("Rev: " + ScrambleGenerator::reverse_scramble(g.text, current_puzzle_type)));
    _apply_scramble_to_puzzle(g.text);
}

void VisualizerTab::_apply_scramble_to_puzzle(const std::string& scramble) {
    // Moves act on the current position, so the puzzle must be solved first or the new scramble
    // would be stacked on the old one.
    _puzzle_canvas->reset();
    if (current_puzzle_type == "square1") {
        for (const std::string& token : parse_square1_scramble(scramble)) _puzzle_canvas->apply_move_immediate(token);
    } else {
        for (std::string_view token : blank_tokens(scramble))
            _puzzle_canvas->apply_move_immediate(token, std::string_view("wca"));
    }
}

void VisualizerTab::_update_cfop_ui_state(bool enabled) {
    // The index is -1 when the tab is not there. Testing it keeps repeated calls from adding the
    // tab twice or removing one that is absent.
    const int hints = _tabs_analysis->indexOf(cross_hints_widget);
    if (enabled) {
        if (hints < 0) _tabs_analysis->addTab(cross_hints_widget, korvane::tr("cross_hints"));
        cross_hints_widget->setEnabled(true);
        cross_hints_widget->set_cube_size_warning(false);
        return;
    }
    _stats_page->show_3x3_only();
    // In Qt removeTab takes the page out without deleting it, so the widget pointer stays valid
    // and the tab can be added again for a 3x3.
    if (hints >= 0) _tabs_analysis->removeTab(hints);
    cross_hints_widget->setEnabled(false);
    cross_hints_widget->set_cube_size_warning(true);
}

// ---- scrambles

void VisualizerTab::_apply_manual_scramble() {
    const std::string text = _view->scramble_text().trimmed().toStdString();
    // An empty field is ignored here, so a solve in progress goes on. Text that reaches
    // _start_new_solve replaces the current solve.
    if (text.empty()) return;
    _start_new_solve(text);
    // The focus goes from the text field back to the tab, so that the next keys are taken as
    // moves.
    setFocus();
}

// Special puzzles generate their scramble right here, or wait for their engine and come back
// through the callback. Cubes use the scramble held ahead if there is one, and otherwise wait for
// the thread.
void VisualizerTab::_generate_scramble_auto() {
    if (_is_special_puzzle()) {
        if (!engine_wait->ready_or_wait(current_puzzle_type, 3, [this] { _generate_scramble_auto(); })) {
            _view->set_clock_text(QStringLiteral("0.00"));
            _view->set_scramble_text(QStringLiteral("Generating..."));
            return;
        }
        const GeneratedScramble g = ScrambleGenerator::generate_with_type(std::nullopt, 3, current_puzzle_type);
        _view->set_scramble_text(qs(g.text));
        _start_new_solve(g.text);
        return;
    }
    if (std::optional<std::pair<std::string, StickerState>> taken = _solve_session->take_buffered_scramble()) {
        _solve_session->set_waiting_for_immediate(false);
        _start_new_solve_with_precomputed_data(taken->first, taken->second);
        // Taking the held scramble empties the buffer, so its replacement is requested straight
        // away. The waiting flag is already off, which means the replacement is stored on arrival
        // and does not restart the running solve.
        scramble_thread->request(current_cube_size);
        return;
    }
    _view->set_clock_text(QStringLiteral("0.00"));
    _view->set_scramble_text(QStringLiteral("Generating..."));
    // The flag tells _on_async_scramble_ready to start a solve with the next arrival instead of
    // buffering it.
    _solve_session->set_waiting_for_immediate(true);
    scramble_thread->request(current_cube_size);
}

void VisualizerTab::_on_async_scramble_ready(const std::string& scramble, const std::string&,
                                             const StickerState& sticker_state) {
    try {
        // A cube scramble can still arrive after the user has moved to a special puzzle; it is
        // dropped without a new request.
        if (_is_special_puzzle()) return;
        const int n = current_cube_size;
        // A cube of size n has 6 * n * n stickers, so 54 for n = 3 and 96 for n = 4. A 54-sticker
        // state that arrives after a switch to 4 is refused here. The waiting flag is left alone,
        // so the right one still starts the solve.
        if (sticker_state.size() != static_cast<std::size_t>(6 * n * n)) {
            // Made for a size chosen before; ask for the one shown now.
            scramble_thread->request(n);
            return;
        }
        if (_solve_session->waiting_for_immediate()) {
            _view->set_scramble_text(qs(scramble));
            _start_new_solve_with_precomputed_data(scramble, sticker_state);
            _solve_session->set_waiting_for_immediate(false);
            // The scramble just used leaves nothing in reserve, so one more is ordered for the
            // solve after this.
            scramble_thread->request(n);
            return;
        }
        _solve_session->buffer_scramble(scramble, sticker_state);
    } catch (const std::exception& e) {
        console_line(std::string("[Visualizer] Scramble arrival failed: ") + e.what());
    }
}

// ---- starting a solve

// What both ways of starting a solve reset: the solve's fields, the clock, the History
// list (given the scramble row), the splits and the status line.
void VisualizerTab::_arm_solve(const std::string& scramble) {
    // Without a log id, _refresh_display rebuilds from the live moves and _update_copy_text uses
    // the current time, as a solve not yet stored needs.
    active_log_id.reset();
    current_scramble = scramble;
    _solve_session->arm();
    _reset_solve_fields();
    analyzer.reset();
    _view->reset_clock(SettingsManager::instance().dark_mode);
    _history_panel->clear_rows();
    // The scramble row goes in after the list is cleared and before any move can be entered, so it
    // stands first.
    _add_history_row(history_scramble_row(scramble));
    _stage_panel->clear_rows();
    _view->set_status(QStringLiteral("Status: Ready"));
}

void VisualizerTab::_start_new_solve_with_precomputed_data(const std::string& scramble,
                                                           const StickerState& sticker_state) {
    _arm_solve(scramble);

    _view->set_scramble_text(qs(scramble));
    _view->set_reverse_text(qs("Reverse: " + NxNCubeModel::get_reverse_scramble(scramble)));
    // The ready sticker state replaces the model's state, which saves applying the scramble move
    // by move. It must fit the model's size; _on_async_scramble_ready compares it with the current
    // cube size before it passes or buffers a state.
    logic_model.state = sticker_state;
    controller->load_scramble(scramble);
    // The hints take a scramble only on a 3x3 and only after their table is loaded.
    if (current_cube_size == 3 && cross_hints_widget->table_loaded) cross_hints_widget->set_scramble(qs(scramble));
}

void VisualizerTab::_start_new_solve(const std::string& scramble) {
    // Without a scramble there is nothing to solve, so the session is left unarmed. Rows and
    // fields are not cleared on this path.
    if (blank(scramble)) {
        _solve_session->abandon();
        _view->set_status(QStringLiteral("Status: No Scramble - Press Enter or generate new scramble"));
        return;
    }
    _arm_solve(scramble);

    const bool special_shown = _view->special_view_shown();
    if (current_puzzle_type == "square1") {
        _view->set_reverse_text(QStringLiteral("Reverse: (Square-1)"));
        // The special canvas is turned only while its view is the one shown; the session is armed
        // and the reverse text set in either case.
        if (special_shown) {
            _puzzle_canvas->reset();
            for (const std::string& token : parse_square1_scramble(scramble)) _puzzle_canvas->apply_move_immediate(token);
        }
    } else if (current_puzzle_type == "skewb" || current_puzzle_type == "pyraminx") {
        const bool skewb = current_puzzle_type == "skewb";
        _view->set_reverse_text(qs("Reverse: " + (skewb ? ScrambleGenerator::_reverse_skewb(scramble)
                                                         : ScrambleGenerator::_reverse_pyraminx(scramble))));
        if (special_shown) {
            _puzzle_canvas->reset();
            for (std::string_view token : blank_tokens(scramble))
                _puzzle_canvas->apply_move_immediate(token, skewb ? RigidPuzzleModel::NotationMode("wca") : std::nullopt);
        }
    } else {
        _view->set_reverse_text(qs("Reverse: " + NxNCubeModel::get_reverse_scramble(scramble)));
        // The model goes back to solved before the scramble is applied, because a retry finds it
        // in whatever position the last attempt left.
        logic_model.reset();
        for (std::string_view token : blank_tokens(scramble)) logic_model.apply_move(token);
        controller->load_scramble(scramble);
        if (cross_hints_widget->table_loaded) cross_hints_widget->set_scramble(qs(scramble));
    }
}

// ---- moves

void VisualizerTab::_on_move_input(const std::string& move) {
    // The move is first applied to the puzzle and then offered to the timed session. Outside timer
    // mode it only turns the puzzle and renews the status, with nothing logged.
    const bool timed = _view->timer_mode();
    if (!_is_special_puzzle()) {
        logic_model.apply_move(move);
        controller->push_singleshot_move(move);
    } else {
        // The session hears of the move before its animation begins. A special puzzle is judged
        // only when the animation ends, in _on_puzzle_anim_finished, which then asks the session
        // for the time to use.
        _solve_session->note_animated_move(timed);
        _puzzle_canvas->apply_move(move);
    }
    if (!timed) {
        _check_status(0, false);
        return;
    }
    const TimedSolveSession::MoveStep step = _solve_session->enter_move(move, _is_special_puzzle());
    switch (step.step) {
    case TimedSolveSession::Step::IGNORED:
        // The puzzle has already turned at this point, but the move enters neither the log nor the
        // History list, and no finish is checked.
        return;
    case TimedSolveSession::Step::INSPECTION:
        // Inspection rotations are logged with -1 in place of a time, which sets them apart from
        // timed moves. They belong in the log because the later moves are made from the turned
        // position.
        moves_log.push_back(ReplayMove{move, -1});
        _add_history_row(history_inspection_row(move));
        return;
    case TimedSolveSession::Step::FIRST_MOVE:
        // The start row is added before the move's own row. The first move then goes through the
        // same recording and checking as every later one.
        _add_history_row(HISTORY_TIMER_START_ROW);
        break;
    case TimedSolveSession::Step::MOVE:
        break;
    }
    // The move must be logged before the check, since the check may call _finish, which stores
    // moves_log. In the other order the last move would be lost.
    _record_move(move, step.ms);
    _check_status(step.ms);
}

void VisualizerTab::_record_move(const std::string& move, std::int64_t ms) {
    moves_log.push_back(ReplayMove{move, ms});
    _add_history_row(history_move_row(ms, move));
    _history_panel->scroll_to_bottom();
}

void VisualizerTab::_check_status(std::int64_t ms, bool timed) {
    // Special puzzles get only a status text here. At this moment their animation may still be
    // running, so their finish is left to _on_puzzle_anim_finished.
    if (_is_special_puzzle()) {
        _view->set_status(qs("Status: " + current_puzzle_type + " Mode"));
        return;
    }
    const int n = logic_model.size;
    if (n == 3) {
        const StageStatus status = analyzer.check_stage(logic_model.state, true);
        _view->set_status(qs(status.debug_info));
        if (!timed) return;
        // Laps are recorded before the finish for the same reason as moves: _finish stores splits,
        // and the last stage can be completed by the very move that solves the cube.
        _record_laps(status, ms);
        // Which flag ends the solve depends on the method the analyzer reports: lse for Roux and
        // pll for everything else.
        const bool solved = status.method == METHOD_ROUX ? status.lse : status.pll;
        if (solved) _finish(ms);
        return;
    }
    _view->set_status(QStringLiteral("Status: %1x%1 Mode").arg(n));
    // Other cube sizes have no stages, so the solved state of the model is the whole test and no
    // splits arise.
    if (timed && logic_model.is_solved()) _finish(ms);
}

void VisualizerTab::_record_laps(const StageStatus& status, std::int64_t ms) {
    // One move can complete several stages or none, so the session's answer is a list. Table and
    // splits grow together and stay in the same order.
    for (const StageSplit& lap : _solve_session->record_laps(status, ms)) {
        splits.push_back(lap);
        _stage_panel->add_split_row(lap.stage, lap.time);
    }
}

void VisualizerTab::_on_puzzle_anim_finished() {
    if (!_is_special_puzzle()) return;
    // The puzzle can also come to rest solved without a timed solve, for example when it is turned
    // freely. Only a RUNNING session may finish.
    if (_solve_session->state() != TimeAttackState::RUNNING || !_puzzle_canvas->is_solved()) return;
    _finish(_solve_session->animated_check_time());
}

void VisualizerTab::_on_ui_tick() {
    // The clock text is written only while a solve runs, so a final or reset time stays on screen
    // between solves. The status bar is renewed on every tick.
    if (_solve_session->state() == TimeAttackState::RUNNING)
        _view->set_clock_text(qs(replay_clock_text(_solve_session->elapsed_ms())));
    _update_visualizer_status_bar();
}

// ---- the finish

void VisualizerTab::_finish(std::int64_t total_ms) {
    // The session is stopped before anything else, so that no later tick, move or animation end
    // takes this solve as still running. The time is already fixed in total_ms.
    _solve_session->abandon();
    const SettingsManager& settings = SettingsManager::instance();
    // Only Skewb solves carry a notation mode; for the other puzzles the field stays empty.
    const std::optional<std::string> notation =
        current_puzzle_type == "skewb" ? std::optional<std::string>(settings.skewb_notation_mode) : std::nullopt;
    try {
        db_manager.save_time_attack(_session_pane->current_session_id(), _clock.wall_seconds(), total_ms, current_scramble, 0, splits,
                                    moves_log, current_cube_size, notation);
    } catch (const std::exception& e) {
        // Nothing of the solve is stored (the log and its moves are one transaction,
        // and the graphic solve is left out so the statistics never count a solve
        // without its log). The next scramble still follows, so the tab never sits
        // idle after a failure.
        console_line(std::string("[Visualizer] Error saving solve: ") + e.what());
        prompts().warning(this, QStringLiteral("Save Failed"),
                          QStringLiteral("The solve could not be saved:\n%1").arg(QString::fromUtf8(e.what())));
        _solve_session->schedule_next_solve();
        return;
    }
    db_manager.add_graphic_solve(total_ms, current_scramble, current_cube_size, "solo", 0);
    _load_sessions_to_tree();
    emit graphic_solves_changed();
    // The final time must be set before the copy text is built, because _update_copy_text reads it
    // from the controller.
    controller->final_display_time = total_ms;
    _update_copy_text();
    _solve_session->schedule_next_solve();
}

void VisualizerTab::_scramble_and_reset() {
    try {
        _solve_session->abandon();
        _reset_solve_fields();
        active_log_id.reset();
        _view->reset_clock(SettingsManager::instance().dark_mode);
        _history_panel->clear_rows();
        _stage_panel->clear_rows();
        // This has to come last. With a scramble in the buffer it starts the new solve inside the
        // call and adds the scramble row, which a later clearing would wipe out.
        _generate_scramble_auto();
    } catch (const std::exception& e) {
        console_line(std::string("[Visualizer] Next scramble failed: ") + e.what());
    }
}

// ---- retry and reset

void VisualizerTab::_handle_space_action() {
    // In timer mode with a scramble at hand the same scramble is tried again. In free mode, or
    // when the scramble is blank, a new one is fetched.
    if (!_view->timer_mode() || blank(current_scramble)) {
        _generate_scramble_auto();
        return;
    }
    if (_solve_session->state() == TimeAttackState::RUNNING) _solve_session->abandon();
    _start_new_solve(current_scramble);
}

void VisualizerTab::_reset_to_solved() {
    _solve_session->abandon();
    _reset_solve_fields();
    active_log_id.reset();
    // With the scramble empty, the next space action generates a new one instead of repeating the
    // old solve.
    current_scramble.clear();
    logic_model.reset();
    // The controller is given an empty scramble so that it holds the solved position like the
    // model. Only the canvas of the current puzzle kind is reset.
    controller->load_scramble("");
    if (_is_special_puzzle()) _puzzle_canvas->reset();
    else _canvas->reset();
    _view->reset_clock(SettingsManager::instance().dark_mode);
    _history_panel->clear_rows();
    _stage_panel->clear_rows();
    _view->set_status(QStringLiteral("Status: Solved"));
    _view->set_reverse_text(QString());
    _view->set_scramble_text(QString());
}

}  // namespace korvane
