// The solve on display in the Graphic Mode tab: puzzle changes, scrambles from the
// controller's own thread (held one ahead), the move input with inspection rotations,
// live laps, the finish that stores the solve, retry, next scramble and the reset to
// solved; loading a stored log, the History rows and splits table of a solve, the
// playback buttons, the copy text and the playback of a cross hint.
#include "graphic/shown_solve_controller.h"

#include "core/clock.h"
#include "core/console.h"
#include "core/cube_sizes.h"
#include "core/settings_manager.h"
#include "core/translation_manager.h"
#include "graphic/copy_text_panel.h"
#include "graphic/cross_hints_widget.h"
#include "graphic/history_panel.h"
#include "graphic/replay_move_rules.h"
#include "graphic/replay_stage_analysis.h"
#include "graphic/solve_view_panel.h"
#include "graphic/stage_time_edit_panel.h"
#include "graphic/timed_solve_rules.h"
#include "graphic/timed_solve_session.h"
#include "puzzle/move_tokens.h"
#include "puzzle/scramble_generator.h"
#include "puzzle/scramble_manager.h"
#include "puzzle/skewb_notation.h"
#include "storage/database_manager.h"
#include "storage/time_attack_store.h"
#include "view3d/cube3d_canvas.h"
#include "view3d/puzzle3d_canvas.h"
#include "view3d/virtual_keyboard_widget.h"
#include "widgets/prompts.h"

#include <QCheckBox>

#include <algorithm>
#include <exception>
#include <string>

namespace korvane {

namespace {

QString shown_qs(const std::string& text) { return QString::fromStdString(text); }

// An empty text counts as blank too, since the search then finds no character at all.
bool blank(const std::string& text) {
    return text.find_first_not_of(" \t\r\n") == std::string::npos;
}

// Covers the NxN cubes only. The codes of the special puzzles are looked up separately in
// CUBE_SIZE_TO_PUZZLE.
bool is_cube_size(CubeSizeCode size) {
    return std::find(SUPPORTED_CUBE_SIZES.begin(), SUPPORTED_CUBE_SIZES.end(), size) != SUPPORTED_CUBE_SIZES.end();
}

}  // namespace

// The panel pointers are read from _panels, not from the parameter, which has been moved from by
// then. This needs _panels to be initialised before them, and _view before the two canvases taken
// from it. Initialisation follows the order of declaration in the class, not the order of this
// list.
ShownSolveController::ShownSolveController(DatabaseManager& db, const Clock& clock, ShownSolvePanels panels,
                                           CubeSizeCode cube_size, QObject* parent)
    : QObject(parent),
      current_cube_size(cube_size),
      logic_model(cube_size),
      _db(db),
      _clock(clock),
      _panels(std::move(panels)),
      _view(_panels.view),
      _history_panel(_panels.history),
      _stage_panel(_panels.stages),
      _canvas(_view->cube_canvas()),
      _puzzle_canvas(_view->special_canvas()) {
    setObjectName(QStringLiteral("shown_solve"));
    engine_wait = new ScrambleEngineWait(this);
    _solve_session = new TimedSolveSession(_clock, this);

    // The replay controller takes plain pointers to these targets while the unique_ptr members own
    // them, so they are created first.
    cube_target = std::make_unique<CubeViewTarget>(_canvas);
    special_target = std::make_unique<SpecialViewTarget>(_puzzle_canvas);
    controller = new ReplayController(cube_target.get(), _clock, this);
    controller->set_puzzle_canvas(special_target.get());
    connect(controller, &ReplayController::time_updated, this, [this](const QString& text) {
        _view->show_replay_clock(text, SettingsManager::instance().dark_mode);
    });
    connect(controller, &ReplayController::list_scroll_requested, _history_panel, &HistoryPanel::scroll_to_row);
    // When playback runs out by itself no button was pressed, so the play button has to be told.
    connect(controller, &ReplayController::replay_finished, this, [this] { _view->set_playing(false); });

    connect(_solve_session, &TimedSolveSession::ticked, this, &ShownSolveController::on_ui_tick);
    // Closes the cycle of solves: _finish schedules the next one, and this signal leads to a new
    // scramble once it is due.
    connect(_solve_session, &TimedSolveSession::next_solve_due, this, &ShownSolveController::scramble_and_reset);
    connect(_view, &SolveViewPanel::puzzle_chosen, this, &ShownSolveController::_on_puzzle_changed);
    connect(_view, &SolveViewPanel::apply_scramble_clicked, this, &ShownSolveController::apply_manual_scramble);
    connect(_view, &SolveViewPanel::timer_mode_toggled, this, &ShownSolveController::_on_mode_toggled);
    connect(_view, &SolveViewPanel::first_clicked, this, &ShownSolveController::_on_first_clicked);
    connect(_view, &SolveViewPanel::prev_clicked, this, [this] { controller->step_backward(); });
    connect(_view, &SolveViewPanel::next_clicked, this, [this] { controller->step_forward(); });
    // The button follows the controller's state after the call instead of a flag of its own, so
    // the two cannot drift apart.
    connect(_view, &SolveViewPanel::play_clicked, this, [this] {
        controller->toggle_play();
        _view->set_playing(controller->is_playing);
    });
    connect(_view, &SolveViewPanel::last_clicked, this, [this] {
        controller->jump_to_end();
        _view->set_playing(controller->is_playing);
    });
    // A special puzzle is judged solved when its turn has finished on the canvas, not when the key
    // is pressed.
    connect(_puzzle_canvas, &Puzzle3DCanvas::animation_finished, this, &ShownSolveController::_on_puzzle_anim_finished);

    scramble_thread = new ScrambleManager(this);
    connect(scramble_thread, &ScrambleManager::scramble_ready, this, &ShownSolveController::on_async_scramble_ready);
    connect(scramble_thread, &ScrambleManager::error_occurred, this, [](const std::string& e) {
        console_line("Visualizer Scramble Error: " + e);
    });
    // Started only after its signals are connected, so that no early result or error is lost.
    scramble_thread->start();
}

ShownSolveController::~ShownSolveController() {
    // The thread is told to stop while the members that its results are delivered to still exist.
    if (scramble_thread) scramble_thread->stop();
}

bool ShownSolveController::solve_idle() const { return _solve_session->state() == TimeAttackState::IDLE; }

void ShownSolveController::show_log(std::int64_t log_id) {
    // load_replay does not set this itself. It has to be set first, because the copy text made at
    // the end of the loading uses the id to look up the stored date.
    active_log_id = log_id;
    load_replay(log_id);
}

void ShownSolveController::stop_playback() {
    controller->stop_all();
    _view->set_playing(false);
}

void ShownSolveController::reset_views_from_settings() {
    // Only the cube's default rotation is applied here. A special puzzle gets its own in
    // _on_puzzle_changed.
    const SettingsManager& s = SettingsManager::instance();
    _canvas->view_rot_x = s.cube_3d_default_rot_x;
    _canvas->view_rot_y = s.cube_3d_default_rot_y;
    _canvas->base_stickers = _canvas->_init_geometry();
    controller->stop_all();
    // The views go back to solved, so a solve in progress ends here unstored and the
    // model follows the view; Space then restarts the current scramble.
    _solve_session->abandon();
    logic_model.reset();
    analyzer.reset();
    _canvas->reset();
    _puzzle_canvas->reset();
    _canvas->update();
    _puzzle_canvas->update();
    // The Skewb notation may have changed: the field is to read as the keys now turn.
    if (current_puzzle_type == "skewb" && !blank(current_scramble)) {
        _show_scramble(current_scramble);
        _view->set_reverse_text(
            shown_qs("Reverse: " + shown_scramble(ScrambleGenerator::_reverse_skewb(current_scramble))));
    }
}

void ShownSolveController::_reset_solve_fields() {
    // The editor works on the moves and splits of the shown solve, so it is closed before they are
    // cleared.
    if (_stage_panel->is_time_edit_mode()) _stage_panel->exit_edit_mode();
    moves_log.clear();
    splits.clear();
    _solve_session->reset_laps();
}

void ShownSolveController::_forget_shown_solve() {
    controller->stop_all();
    _view->set_playing(false);
    // With the id still set, refresh_display would bring the old log back.
    active_log_id.reset();
    // Its time and notation go too: the copy text would join them to the next scramble.
    controller->final_display_time = 0;
    controller->replay_notation_mode.reset();
    _reset_solve_fields();
    _history_panel->clear_rows();
    _stage_panel->clear_rows();
}

void ShownSolveController::_add_history_row(const std::string& text) { _history_panel->add_row(shown_qs(text)); }

// ---- the scramble as shown

std::string ShownSolveController::skewb_shown_notation() const {
    // The notation recorded with a loaded log wins. A live solve has none, since _arm_solve clears
    // it, and then the setting decides. An empty recorded notation counts as none.
    const std::optional<std::string>& recorded = controller->replay_notation_mode;
    return recorded && !recorded->empty() ? *recorded : SettingsManager::instance().skewb_notation_mode;
}

std::string ShownSolveController::shown_scramble(const std::string& stored) const {
    // Only Skewb scrambles differ between their stored and shown form. They are kept in WCA
    // notation and converted for display.
    if (current_puzzle_type != "skewb") return stored;
    return skewb_scramble_in_notation(stored, skewb_shown_notation());
}

// Expects the stored form. A text that is already converted would be converted a second time.
// Where the puzzle has no notation label, the notation field is emptied so that an earlier label
// does not linger.
void ShownSolveController::_show_scramble(const std::string& stored) {
    _view->set_scramble_text(shown_qs(shown_scramble(stored)));
    const std::optional<std::string> label = replay_notation_label(current_puzzle_type, skewb_shown_notation());
    _view->set_scramble_notation(label ? shown_qs("Notation: " + *label) : QString());
}

// ---- puzzle choice

void ShownSolveController::_on_puzzle_changed(const std::string& type, int size) {
    try {
        // A solve of the old puzzle cannot go on: its moves and scramble would be
        // stored with the new size, or its clock start on the fresh solved model.
        // The new puzzle's scramble arms it again.
        _solve_session->abandon();

        // The solve on display, its History, splits and copy text belong to the old puzzle.
        _forget_shown_solve();
        current_puzzle_type = type;
        // A callback still waiting for the former puzzle's engine would otherwise generate another
        // scramble after the change.
        engine_wait->cancel();
        controller->set_puzzle_type(type);
        SettingsManager& settings = SettingsManager::instance();
        if (type == "cube") {
            current_cube_size = size;
            _view->show_cube_view();
            _canvas->set_cube_size(size);
            // A new, solved model of the chosen size. The scramble's sticker state is put into it
            // when the thread delivers.
            logic_model = NxNCubeModel(size);
            analyzer.reset();
            _view->keyboard()->set_puzzle_type("cube", size);
            settings.visualizer_cube_size = size;
            settings.save_settings();
            // Offered for the 3x3 only.
            emit cfop_available(size == 3);
            // The scramble held ahead was made for the former size. It is dropped, and the flag
            // below makes the next fitting arrival start a solve at once instead of being kept in
            // its place.
            _solve_session->drop_buffered_scramble();
            _solve_session->set_waiting_for_immediate(true);
            _view->set_scramble_text(QStringLiteral("Generating..."));
            _view->set_scramble_notation(QString());
            _view->set_scramble_notation(QString());
            _view->set_clock_text(QStringLiteral("0.00"));
            // A result for the former size may still arrive before this one.
            // on_async_scramble_ready recognises it by its number of stickers.
            scramble_thread->request(size);
        } else {
            const auto code = SPECIAL_PUZZLE_SIZES.find(type);
            // A type without a known code gets -1, which is no cube's size.
            current_cube_size = code == SPECIAL_PUZZLE_SIZES.end() ? -1 : code->second;
            _view->show_special_view();
            _puzzle_canvas->set_puzzle_type(type);
            _puzzle_canvas->reset();
            if (type == "square1") {
                _puzzle_canvas->view_rot_x = settings.square1_3d_default_rot_x;
                _puzzle_canvas->view_rot_y = settings.square1_3d_default_rot_y;
            } else if (type == "skewb") {
                _puzzle_canvas->view_rot_x = settings.skewb_3d_default_rot_x;
                _puzzle_canvas->view_rot_y = settings.skewb_3d_default_rot_y;
            } else {
                // Any type other than square1 and skewb takes the Pyraminx rotation.
                _puzzle_canvas->view_rot_x = settings.pyraminx_3d_default_rot_x;
                _puzzle_canvas->view_rot_y = settings.pyraminx_3d_default_rot_y;
            }
            _view->keyboard()->set_puzzle_type(type);
            emit cfop_available(false);
            _solve_session->drop_buffered_scramble();
            // A cube scramble still awaited belongs to no solve now.
            _solve_session->set_waiting_for_immediate(false);
            _generate_scramble_for_puzzle();
            _solve_session->abandon();
            _reset_solve_fields();
            _view->set_clock_text(QStringLiteral("0.00"));
            _view->set_status(shown_qs("Status: Ready (" + type + ")"));
        }
        update_copy_text();
        emit view_state_changed();
        emit focus_wanted();
    } catch (const std::exception& e) {
        console_line(std::string("[Visualizer] Puzzle change failed: ") + e.what());
    }
}

// Shows a scramble for the chosen special puzzle without arming a solve: the session, the History
// and the clock are left alone, unlike in start_new_solve. If the engine is not ready, the method
// is called again once it is.
void ShownSolveController::_generate_scramble_for_puzzle() {
    // The puzzle's own engine is worth the wait: the field says so until its tables are built.
    if (!engine_wait->ready_or_wait(current_puzzle_type, 3, [this] { _generate_scramble_for_puzzle(); })) {
        // The old puzzle's scramble must not stay behind, as retry would start it on the new
        // puzzle. A blank one makes retry generate instead.
        current_scramble.clear();
        _view->set_scramble_text(QStringLiteral("Generating..."));
        _view->set_scramble_notation(QString());
        _view->set_reverse_text(QString());
        _puzzle_canvas->reset();
        return;
    }
    const GeneratedScramble g = ScrambleGenerator::generate_with_type(std::nullopt, 3, current_puzzle_type);
    current_scramble = g.text;
    _show_scramble(g.text);
    // The reverse is computed from the stored form and converted last, so it reads in the same
    // notation as the scramble.
    _view->set_reverse_text(
        shown_qs("Rev: " + shown_scramble(ScrambleGenerator::reverse_scramble(g.text, current_puzzle_type))));
    _apply_scramble_to_puzzle(g.text);
}

// Turns the scramble from the solved position without animation. The Square-1 has its own parser,
// the other puzzles split at blanks. Their tokens are read as WCA whatever notation the keys use,
// because scrambles are stored that way.
void ShownSolveController::_apply_scramble_to_puzzle(const std::string& scramble) {
    _puzzle_canvas->reset();
    if (current_puzzle_type == "square1") {
        for (const std::string& token : parse_square1_scramble(scramble)) _puzzle_canvas->apply_move_immediate(token);
    } else {
        for (std::string_view token : blank_tokens(scramble))
            _puzzle_canvas->apply_move_immediate(token, std::string_view("wca"));
    }
}

// ---- scrambles

void ShownSolveController::apply_manual_scramble() {
    std::string text = _view->scramble_text().trimmed().toStdString();
    // An empty field changes nothing; the solve on display stays.
    if (text.empty()) return;
    if (current_puzzle_type == "skewb") {
        // Read in the notation the field names, stored in the one scrambles are kept in.
        const std::string notation = skewb_shown_notation();
        std::string refused;
        // On failure refused names the token that could not be converted, for the status line.
        std::optional<std::string> wca = skewb_scramble_to_wca(text, notation, &refused);
        if (!wca) {
            const std::string name = replay_notation_label(current_puzzle_type, notation).value_or(notation);
            _view->set_status(shown_qs("Status: \"" + refused + "\" is no Skewb turn of " + name +
                                       " notation that a WCA scramble can hold; nothing was applied"));
            // Left before start_new_solve, so the current solve and its scramble stay as they
            // were.
            return;
        }
        // From here on the text is in WCA notation, like a generated scramble, and can take the
        // same path.
        text = std::move(*wca);
    }
    start_new_solve(text);
    emit focus_wanted();
}

// Starts the next solve. A special puzzle's scramble is generated right here once its engine is
// ready. A cube takes the scramble held ahead and asks for another; with none at hand it shows
// "Generating..." and leaves the start to on_async_scramble_ready.
void ShownSolveController::generate_scramble_auto() {
    if (_is_special_puzzle()) {
        if (!engine_wait->ready_or_wait(current_puzzle_type, 3, [this] { generate_scramble_auto(); })) {
            _view->set_clock_text(QStringLiteral("0.00"));
            _view->set_scramble_text(QStringLiteral("Generating..."));
            _view->set_scramble_notation(QString());
            return;
        }
        const GeneratedScramble g = ScrambleGenerator::generate_with_type(std::nullopt, 3, current_puzzle_type);
        start_new_solve(g.text);
        return;
    }
    if (std::optional<std::pair<std::string, StickerState>> taken = _solve_session->take_buffered_scramble()) {
        // Cleared before the next request, so that its result is buffered and does not start over
        // the solve just begun.
        _solve_session->set_waiting_for_immediate(false);
        _start_new_solve_with_precomputed_data(taken->first, taken->second);
        // Keeps one scramble ahead, so the next call need not wait.
        scramble_thread->request(current_cube_size);
        return;
    }
    _view->set_clock_text(QStringLiteral("0.00"));
    _view->set_scramble_text(QStringLiteral("Generating..."));
    _view->set_scramble_notation(QString());
    // Set before the request, so that the arriving scramble starts a solve instead of going into
    // the buffer.
    _solve_session->set_waiting_for_immediate(true);
    scramble_thread->request(current_cube_size);
}

// Takes one result from the scramble thread. It is dropped while a special puzzle is shown,
// requested again if it has the wrong size, started at once if a solve waits for it, and otherwise
// held for the next solve.
void ShownSolveController::on_async_scramble_ready(const std::string& scramble, const std::string&,
                                             const StickerState& sticker_state) {
    try {
        if (_is_special_puzzle()) return;
        const int n = current_cube_size;
        // A cube has six faces of n by n stickers: 54 for a 3x3, 96 for a 4x4. A different count
        // shows that the size was changed after the request.
        if (sticker_state.size() != static_cast<std::size_t>(6 * n * n)) {
            // Made for a size chosen before; ask for the one shown now.
            scramble_thread->request(n);
            return;
        }
        if (_solve_session->waiting_for_immediate()) {
            _view->set_scramble_text(shown_qs(scramble));
            _start_new_solve_with_precomputed_data(scramble, sticker_state);
            // The wait is over. If the flag stayed set, the result of the request below would
            // replace the running solve instead of being buffered.
            _solve_session->set_waiting_for_immediate(false);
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
void ShownSolveController::_arm_solve(const std::string& scramble) {
    active_log_id.reset();
    // A live solve: the time and notation of a log shown before are not its own.
    controller->final_display_time = 0;
    controller->replay_notation_mode.reset();
    // Kept in the stored form; conversion happens only where it is shown.
    current_scramble = scramble;
    _solve_session->arm();
    _reset_solve_fields();
    analyzer.reset();
    _view->reset_clock(SettingsManager::instance().dark_mode);
    _history_panel->clear_rows();
    // Comes after replay_notation_mode is cleared, so the row follows the notation of the keys and
    // not that of a log shown before.
    _add_history_row(history_scramble_row(shown_scramble(scramble)));
    _stage_panel->clear_rows();
    _view->set_status(QStringLiteral("Status: Ready"));
}

void ShownSolveController::_start_new_solve_with_precomputed_data(const std::string& scramble,
                                                           const StickerState& sticker_state) {
    _arm_solve(scramble);

    _show_scramble(scramble);
    _view->set_reverse_text(shown_qs("Reverse: " + NxNCubeModel::get_reverse_scramble(scramble)));
    // The thread delivers the scrambled stickers along with the text, so the model takes them over
    // and need not turn the scramble move by move as start_new_solve does.
    logic_model.state = sticker_state;
    controller->load_scramble(scramble);
    // The hints serve the 3x3 only, and only once their table is loaded.
    if (current_cube_size == 3 && _panels.hints->table_loaded) _panels.hints->set_scramble(shown_qs(scramble));
}

// Starts a solve from text alone: a typed scramble, a retry or a generated special one. A Skewb
// scramble has to be in WCA notation already, as apply_manual_scramble makes it. A blank text ends
// any solve in progress and arms nothing.
void ShownSolveController::start_new_solve(const std::string& scramble) {
    if (blank(scramble)) {
        _solve_session->abandon();
        _view->set_status(QStringLiteral("Status: No Scramble - Press Enter or generate new scramble"));
        return;
    }
    _arm_solve(scramble);
    // A Skewb's field follows the notation of the keys, a retry's and a typed scramble's too.
    if (_is_special_puzzle()) _show_scramble(scramble);

    // The special canvas is turned only while it is on display; the fields are filled either way.
    const bool special_shown = _view->special_view_shown();
    if (current_puzzle_type == "square1") {
        _view->set_reverse_text(QStringLiteral("Reverse: (Square-1)"));
        if (special_shown) {
            _puzzle_canvas->reset();
            for (const std::string& token : parse_square1_scramble(scramble)) _puzzle_canvas->apply_move_immediate(token);
        }
    } else if (current_puzzle_type == "skewb" || current_puzzle_type == "pyraminx") {
        const bool skewb = current_puzzle_type == "skewb";
        _view->set_reverse_text(shown_qs("Reverse: " + shown_scramble(skewb ? ScrambleGenerator::_reverse_skewb(scramble)
                                                                          : ScrambleGenerator::_reverse_pyraminx(scramble))));
        if (special_shown) {
            _puzzle_canvas->reset();
            for (std::string_view token : blank_tokens(scramble))
                _puzzle_canvas->apply_move_immediate(token, skewb ? RigidPuzzleModel::NotationMode("wca") : std::nullopt);
        }
    } else {
        _view->set_reverse_text(shown_qs("Reverse: " + NxNCubeModel::get_reverse_scramble(scramble)));
        // The scramble counts from the solved position, so turns left over from the last solve
        // have to go first.
        logic_model.reset();
        for (std::string_view token : blank_tokens(scramble)) logic_model.apply_move(token);
        controller->load_scramble(scramble);
        if (_panels.hints->table_loaded) _panels.hints->set_scramble(shown_qs(scramble));
    }
}

// ---- moves

void ShownSolveController::on_move_input(const std::string& move) {
    // The turn is shown first and judged afterwards. Without the timer it only updates the status
    // line. With it, the solve session decides whether the move is ignored, is an inspection
    // rotation, starts the clock or belongs to the running solve.
    const bool timed = _view->timer_mode();
    if (!_is_special_puzzle()) {
        // Model and canvas get the same turn. The status and the finish are judged on the model,
        // so the two must not part.
        logic_model.apply_move(move);
        controller->push_singleshot_move(move);
    } else {
        // A slice the Square-1's shape blocks turns nothing: it neither starts the
        // clock nor joins the solve's moves, so the stored solve replays as played.
        if (!_puzzle_canvas->apply_move(move)) return;
        // The finish of a special puzzle is judged only after the turn has been animated, and
        // _on_puzzle_anim_finished then asks the session for the time to use.
        _solve_session->note_animated_move(timed);
    }
    if (!timed) {
        // With timed false the 0 is not used: neither laps nor a finish are looked for.
        _check_status(0, false);
        return;
    }
    const TimedSolveSession::MoveStep step = _solve_session->enter_move(move, _is_special_puzzle());
    switch (step.step) {
    case TimedSolveSession::Step::IGNORED:
        return;
    case TimedSolveSession::Step::INSPECTION:
        // A rotation during inspection has no time on the clock, and -1 marks it as such. It joins
        // the stored moves, because later moves are turned from the rotated position.
        moves_log.push_back(ReplayMove{move, -1});
        _add_history_row(history_inspection_row(move));
        return;
    case TimedSolveSession::Step::FIRST_MOVE:
        // The start row goes in ahead of the first move's own row, which is added below like that
        // of any other move.
        _add_history_row(HISTORY_TIMER_START_ROW);
        break;
    case TimedSolveSession::Step::MOVE:
        break;
    }
    // The move is recorded before the check, because the check may finish the solve, and _finish
    // stores moves_log. The other way round the last move would be missing.
    _record_move(move, step.ms);
    _check_status(step.ms);
}

void ShownSolveController::_record_move(const std::string& move, std::int64_t ms) {
    moves_log.push_back(ReplayMove{move, ms});
    _add_history_row(history_move_row(ms, move));
    _history_panel->scroll_to_bottom();
}

// Judges a cube from the logic model and finishes the solve when it is solved. A special puzzle
// only gets its status line here, as its finish comes from _on_puzzle_anim_finished.
void ShownSolveController::_check_status(std::int64_t ms, bool timed) {
    if (_is_special_puzzle()) {
        _view->set_status(shown_qs("Status: " + current_puzzle_type + " Mode"));
        return;
    }
    const int n = logic_model.size;
    if (n == 3) {
        const StageStatus status = analyzer.check_stage(logic_model.state, true);
        _view->set_status(shown_qs(status.debug_info));
        if (!timed) return;
        // Laps come before the finish, since _finish stores the splits and the last stage has to
        // be among them.
        _record_laps(status, ms);
        // The last stage depends on the method found: lse for Roux, pll for the others.
        const bool solved = status.method == METHOD_ROUX ? status.lse : status.pll;
        if (solved) _finish(ms);
        return;
    }
    _view->set_status(QStringLiteral("Status: %1x%1 Mode").arg(n));
    // Sizes other than 3 have no stages, so only a fully solved model counts.
    if (timed && logic_model.is_solved()) _finish(ms);
}

void ShownSolveController::_record_laps(const StageStatus& status, std::int64_t ms) {
    // Each lap goes into splits, which is what gets stored, and into the table, which is what is
    // seen. Both have to be filled together.
    for (const StageSplit& lap : _solve_session->record_laps(status, ms)) {
        splits.push_back(lap);
        _stage_panel->add_split_row(lap.stage, lap.time);
    }
}

void ShownSolveController::_on_puzzle_anim_finished() {
    if (!_is_special_puzzle()) return;
    // Only a running solve can finish. This also keeps a later animation from storing the same
    // solve again, because _finish leaves the running state first.
    if (_solve_session->state() != TimeAttackState::RUNNING || !_puzzle_canvas->is_solved()) return;
    // The time comes from the session and not from the clock at this moment, when the animation
    // has already run past the turn.
    _finish(_solve_session->animated_check_time());
}

// The clock text is redrawn only while a solve runs, but view_state_changed goes out at each tick
// in every state.
void ShownSolveController::on_ui_tick() {
    if (_solve_session->state() == TimeAttackState::RUNNING)
        _view->set_clock_text(shown_qs(replay_clock_text(_solve_session->elapsed_ms())));
    emit view_state_changed();
}

// ---- the finish

void ShownSolveController::_finish(std::int64_t total_ms) {
    // Leaving the running state comes first, so that an animation ending while the save or its
    // error message is under way cannot finish the solve a second time.
    _solve_session->abandon();
    const SettingsManager& settings = SettingsManager::instance();
    // The moves of a Skewb can be read only together with the notation they were made in, so the
    // setting is stored with them. Other puzzles store none.
    const std::optional<std::string> notation =
        current_puzzle_type == "skewb" ? std::optional<std::string>(settings.skewb_notation_mode) : std::nullopt;
    try {
        _db.save_time_attack(_panels.session_id(), _clock.wall_seconds(), total_ms, current_scramble, 0, splits,
                                    moves_log, current_cube_size, notation);
    } catch (const std::exception& e) {
        // Nothing of the solve is stored (the log and its moves are one transaction,
        // and the graphic solve is left out so the statistics never count a solve
        // without its log). The next scramble still follows, so the tab never sits
        // idle after a failure.
        console_line(std::string("[Visualizer] Error saving solve: ") + e.what());
        prompts().warning(_view, QStringLiteral("Save Failed"),
                          QStringLiteral("The solve could not be saved:\n%1").arg(QString::fromUtf8(e.what())));
        _solve_session->schedule_next_solve();
        return;
    }
    _db.add_graphic_solve(total_ms, current_scramble, current_cube_size, "solo", 0);
    emit solve_stored();
    // Has to precede update_copy_text, which takes the total from here. No log id is set for a
    // live solve, so the text gets the current time as its date.
    controller->final_display_time = total_ms;
    update_copy_text();
    _solve_session->schedule_next_solve();
}

// Clears the finished solve before a new scramble is asked for. If none is ready, the tab shows
// empty lists beside "Generating..." instead of the old solve. Once a scramble is there,
// _arm_solve clears the same fields again, which does no harm.
void ShownSolveController::scramble_and_reset() {
    try {
        _solve_session->abandon();
        _reset_solve_fields();
        active_log_id.reset();
        _view->reset_clock(SettingsManager::instance().dark_mode);
        _history_panel->clear_rows();
        _stage_panel->clear_rows();
        generate_scramble_auto();
    } catch (const std::exception& e) {
        console_line(std::string("[Visualizer] Next scramble failed: ") + e.what());
    }
}

// ---- retry and reset

void ShownSolveController::retry() {
    // With the timer off or no scramble known there is nothing to repeat, so a new scramble is
    // generated.
    if (!_view->timer_mode() || blank(current_scramble)) {
        generate_scramble_auto();
        return;
    }
    if (_solve_session->state() == TimeAttackState::RUNNING) _solve_session->abandon();
    // The member itself is passed by reference, and _arm_solve assigns it to itself. Nothing on
    // that path may clear current_scramble before it has been used.
    start_new_solve(current_scramble);
}

// Leaves a solved puzzle with no scramble and no armed solve. Because current_scramble is empty,
// the next retry generates one.
void ShownSolveController::reset_to_solved() {
    _solve_session->abandon();
    _reset_solve_fields();
    active_log_id.reset();
    current_scramble.clear();
    logic_model.reset();
    // An empty scramble puts the replay controller on the solved position too, so playback does
    // not go on from the old one.
    controller->load_scramble("");
    if (_is_special_puzzle()) _puzzle_canvas->reset();
    else _canvas->reset();
    _view->reset_clock(SettingsManager::instance().dark_mode);
    _history_panel->clear_rows();
    _stage_panel->clear_rows();
    _view->set_status(QStringLiteral("Status: Solved"));
    _view->set_reverse_text(QString());
    _view->set_scramble_text(QString());
    _view->set_scramble_notation(QString());
}

// ---- the shown solve

void ShownSolveController::load_replay(std::int64_t log_id) {
    try {
        std::optional<TimeAttackLogDetails> details;
        // A failed read is caught separately, before anything on display has changed, so the solve
        // shown until now stays.
        try {
            details = _db.get_ta_log_details(log_id);
        } catch (const std::exception& e) {
            console_line("[Load] Error loading log " + std::to_string(log_id) + ": " + e.what());
            return;
        }
        // A log that no longer exists leaves the display alone too.
        if (!details) return;
        TimeAttackLogDetails& d = *details;
        _history_panel->log_loading(log_id);

        // A damaged row can hold any size: neither a model nor a view is built for
        // one that no puzzle has.
        const CubeSizeCode size = d.cube_size;
        // From here on, end() means that the log belongs to a cube, and any other result names the
        // special puzzle.
        const auto special = CUBE_SIZE_TO_PUZZLE.find(size);
        if (!is_cube_size(size) && special == CUBE_SIZE_TO_PUZZLE.end()) {
            console_line("[Load] Log " + std::to_string(log_id) + " has an unknown puzzle size " + std::to_string(size));
            _view->set_status(
                shown_qs("Status: Cannot show this log (unknown puzzle size " + std::to_string(size) + ")"));
            return;
        }

        // A solve in progress, or the set-up of the next one, would overwrite what
        // is shown now.
        _solve_session->abandon();
        _solve_session->cancel_next_solve();

        controller->stop_all();
        // The playback of a cross hint sets its own turn duration, which must not carry over to
        // this log.
        controller->reset_custom_anim_duration();
        _view->set_playing(false);
        current_scramble = d.scramble;

        if (special == CUBE_SIZE_TO_PUZZLE.end()) {
            _view->show_cube_view();
            controller->set_puzzle_type("cube");
            // The chooser and the key map follow too when a special puzzle was shown
            // at the same view size: every key of the log's cube then works at once.
            if (_canvas->cube_size() != size || current_puzzle_type != "cube" || current_cube_size != size) {
                // The canvas is resized only if its size differs. The model, keyboard and chooser
                // follow on any mismatch, for example after a Pyraminx was shown while the cube
                // canvas still had the log's size.
                if (_canvas->cube_size() != size) _canvas->set_cube_size(size);
                logic_model = NxNCubeModel(size);
                _view->keyboard()->set_puzzle_type("cube", size);
                _view->select_puzzle("cube", size);
            }
            // Assigned after the comparison above, which needs the values of the puzzle shown
            // before.
            current_cube_size = size;
            current_puzzle_type = "cube";
            _view->set_reverse_text(shown_qs("Reverse: " + NxNCubeModel::get_reverse_scramble(d.scramble)));
        } else {
            const std::string& type = special->second;
            _view->show_special_view();
            _puzzle_canvas->set_puzzle_type(type);
            // The scramble is turned from solved, so the canvas is reset after its type is set and
            // before the first token.
            _puzzle_canvas->reset();
            controller->set_puzzle_type(type);
            controller->set_puzzle_canvas(special_target.get());
            if (type == "square1") {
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
            _view->keyboard()->set_puzzle_type(type);
        }

        // Total time and notation are set before the scramble is shown and the rows are built, as
        // both read them from the controller.
        controller->final_display_time = d.total_time;
        controller->replay_notation_mode = d.notation_mode;
        // Shown in the log's notation, that of its moves.
        _show_scramble(d.scramble);
        // For a special puzzle the reverse text waits until here, because shown_scramble needs the
        // new puzzle type and the log's notation. The cube's reverse needs neither and is already
        // set.
        if (special != CUBE_SIZE_TO_PUZZLE.end())
            _view->set_reverse_text(shown_qs(
                "Reverse: " + shown_scramble(ScrambleGenerator::reverse_scramble(d.scramble, current_puzzle_type))));
        _update_notation_mode_display(current_puzzle_type, d.notation_mode);

        std::vector<StageSplit> shown_splits = d.splits;
        // Detection replays the scramble and the moves on a 3x3, so it needs both. Splits that are
        // already stored are never replaced by detected ones.
        if (shown_splits.empty() && size == 3 && !d.moves.empty() && !d.scramble.empty()) {
            std::vector<StageSplit> detected = analyze_replay_for_method(d.scramble, d.moves);
            if (!detected.empty()) {
                console_line("[Load] Auto-detected " + std::to_string(detected.size()) + " splits using analyzer");
                try {
                    // Saved so that the next loading finds them. If the save fails, they are still
                    // shown this time.
                    _db.time_attack().update_ta_log_splits(log_id, detected);
                } catch (const std::exception& e) {
                    console_line(std::string("[Load] Failed to save detected splits: ") + e.what());
                }
                shown_splits = std::move(detected);
            }
        }

        // Rebuilding the views also refreshes the session statistics.
        update_views_from_data(d.scramble, d.moves, shown_splits);
        // With the timer off the log is there to be played, so it is put at its start.
        if (!_view->timer_mode()) controller->reset_to_start();
    } catch (const std::exception& e) {
        console_line("[Load] Error showing log " + std::to_string(log_id) + ": " + e.what());
    }
}

// A shown log is read from the database again, so stored edits appear. A live solve exists only in
// the members and is rebuilt from them. With neither, the views stay as they are.
void ShownSolveController::refresh_display() {
    if (active_log_id) {
        load_replay(*active_log_id);
    } else if (!moves_log.empty()) {
        // Copies: the rebuild assigns these very members.
        const std::vector<ReplayMove> moves = moves_log;
        const std::vector<StageSplit> stage_splits = splits;
        update_views_from_data(current_scramble, moves, stage_splits);
    }
}

void ShownSolveController::_update_notation_mode_display(const std::string& puzzle_type,
                                                  const std::optional<std::string>& notation) {
    // A log without a notation is looked up with an empty one. The label is then worked into the
    // status text that is on display now, so this belongs after any change to that text.
    const std::optional<std::string> label = replay_notation_label(puzzle_type, notation.value_or(""));
    _view->set_status(shown_qs(status_with_notation(_view->status_text().toStdString(), label)));
}

void ShownSolveController::_on_first_clicked() {
    // A log is loaded afresh rather than rewound, which also rebuilds its rows and its puzzle.
    if (active_log_id) {
        load_replay(*active_log_id);
    } else {
        controller->reset_to_start();
    }
    _view->set_playing(controller->is_playing);
}

void ShownSolveController::update_copy_text() {
    // The copy panel is optional; without one there is nothing to fill.
    if (!_panels.copy) return;
    try {
        ReplayCopyInput in;
        // A shown log carries its own date; a live solve, a log without one, or a
        // failed read the current time.
        in.date = _clock.wall_seconds();
        if (active_log_id) {
            try {
                const std::optional<double> stored = _db.time_attack().get_ta_log_date(*active_log_id);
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
        _panels.copy->show_text(std::move(in));
    } catch (const std::exception& e) {
        console_line(std::string("[Visualizer] Copy text failed: ") + e.what());
    }
}

// Rebuilds everything that shows a solve: rows, splits table, playback events and copy text.
// final_display_time, replay_notation_mode and current_puzzle_type must already be those of this
// solve. The members moves_log and splits are overwritten here, so they must not be passed in
// directly.
void ShownSolveController::update_views_from_data(const std::string& scramble, const std::vector<ReplayMove>& moves,
                                            const std::vector<StageSplit>& stage_splits) {
    // The editor's work data belongs to the solve shown until now.
    if (_stage_panel->is_time_edit_mode()) _stage_panel->exit_edit_mode();
    splits = stage_splits;
    moves_log = moves;
    _history_panel->clear_rows();
    _stage_panel->clear_rows();

    ReplayRowsInput in;
    // The rows get the scramble as it is shown, while load_replay_data below gets the stored form,
    // which is the one that can be turned.
    in.scramble = shown_scramble(scramble);
    in.moves = moves;
    in.splits = stage_splits;
    in.total_ms = controller->final_display_time;
    in.wca_opt = _panels.wca_opt->isChecked();
    in.notation_label = replay_notation_label(current_puzzle_type, controller->replay_notation_mode.value_or(""));
    // The History rows and the playback events come from one build, so the rows that the events
    // point to match the list shown.
    ReplayRows rows = build_replay_rows(in);

    _history_panel->show_rows(rows.history, SettingsManager::instance().dark_mode);
    _stage_panel->show_rows(rows.splits_table);
    controller->load_replay_data(scramble, std::move(rows.events));
    emit solve_shown();
    update_copy_text();
}


void ShownSolveController::_on_mode_toggled(bool checked) {
    // Either way a solve in progress is abandoned and stores nothing: with the mode
    // off its moves go unrecorded, and a Skewb ending solved after an animation would
    // otherwise be stored with the time spent free-turning.
    _solve_session->abandon();
    controller->stop_all();
    _view->set_playing(false);
    // Only switching the timer on clears the display. current_scramble is kept, so a retry can
    // still start it.
    if (checked) {
        if (_stage_panel->is_time_edit_mode()) _stage_panel->exit_edit_mode();
        _view->set_scramble_text(QString());
        _view->set_scramble_notation(QString());
        _view->set_reverse_text(QString());
        _history_panel->clear_rows();
        _stage_panel->clear_rows();
        _view->reset_clock(SettingsManager::instance().dark_mode);
        _canvas->reset();
        // The model follows the view, so that the status line and the next solve
        // never judge a cube that is not shown.
        logic_model.reset();
        analyzer.reset();
    }
    emit focus_wanted();
}

// Plays the solution of a cross hint without a stored log. Scramble, setup and y rotation are
// applied at once as the starting position, and only the moves of the solution become timed
// events. The replay controller's fields are filled directly, because there is no recorded solve
// to build rows from.
void ShownSolveController::load_cross_hint_replay(const QString& scramble, const QString& setup, const QString& y_setup,
                                            const QString& converted_solution) {
    // Trimmed because either part may be empty, and a lone blank would otherwise count as a setup.
    const QString combined = (setup + QLatin1Char(' ') + y_setup).trimmed();
    const QStringList moves = converted_solution.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    const double speed = _panels.hints->get_move_speed();

    _history_panel->clear_rows();
    _history_panel->add_row(QStringLiteral("--- SCRAMBLE: %1 ---").arg(scramble));
    if (!combined.isEmpty()) _history_panel->add_event_row(QStringLiteral("Setup (Inspection): %1").arg(combined), -1);
    // Row 0 is the scramble. Without a setup the moves begin at row 1; with one, the setup takes
    // row 1 and they begin at row 2.
    const int first_move_row = combined.isEmpty() ? 1 : 2;
    std::vector<ReplayEvent> events;
    for (int i = 0; i < moves.size(); ++i) {
        _history_panel->add_event_row(QStringLiteral("Move %1: %2").arg(i + 1).arg(moves[i]), i);
        ReplayEvent e;
        e.type = "move";
        e.data = moves[i].toStdString();
        // Moves are evenly spaced from zero: at 0.5 seconds per move they fall at 0, 500 and 1000
        // ms.
        e.time = static_cast<std::int64_t>(i * speed * 1000.0);
        e.row_idx = first_move_row + i;
        events.push_back(std::move(e));
    }

    // Any playback is stopped before its events are replaced below.
    controller->stop_all();
    _view->set_playing(false);
    // The setup is made part of the scramble, so the starting position is the one just before the
    // first solution move.
    controller->current_scramble =
        combined.isEmpty() ? scramble.toStdString() : (scramble + QLatin1Char(' ') + combined).toStdString();
    controller->events = std::move(events);
    controller->current_idx = 0;
    controller->start_offset_time = 0;
    // The length is the start of the last move: three moves at 0.5 seconds give 1000 ms. An empty
    // solution gives 0, and back() is not called on an empty list.
    controller->total_replay_time = controller->events.empty() ? 0 : controller->events.back().time;
    controller->final_display_time = controller->total_replay_time;
    controller->replay_current_offset = 0;

    // Draws on the controller's present target, from solved, so that nothing of the former
    // position remains.
    ReplayViewTarget* view = controller->canvas;
    view->reset_model();
    for (const QString& part : {scramble, combined})
        for (const QString& token : part.split(QLatin1Char(' '), Qt::SkipEmptyParts)) view->apply_move(token.toStdString(), std::nullopt);
    view->repaint();

    // Sends the zero through the same connection as the running clock, so it is shown in the same
    // way.
    emit controller->time_updated(QStringLiteral("0.00"));
    // Each turn takes four fifths of the gap between moves, so turns never overlap.
    controller->set_anim_duration(0.8 * speed);
}

// A copy of the shown solve for the History side: later changes here do not reach it, so it has to
// be asked for again after each change.
HistorySolve ShownSolveController::history_solve() const {
    HistorySolve solve;
    solve.log_id = active_log_id;
    solve.scramble = current_scramble;
    solve.moves = moves_log;
    solve.splits = splits;
    solve.total_ms = controller ? controller->final_display_time : 0;
    // The stage panel may be in time editing without editing moves, so both must hold.
    solve.move_edit_open = _stage_panel->is_time_edit_mode() && _stage_panel->is_move_edit_mode();
    solve.cube_size = current_cube_size;
    // A stored Skewb solve names its notation; a live one is made in the setting's.
    const std::optional<std::string> recorded = controller ? controller->replay_notation_mode : std::nullopt;
    solve.skewb_notation = recorded && !recorded->empty() ? *recorded : SettingsManager::instance().skewb_notation_mode;
    // The special view applies it at each reset, the replay's included.
    solve.square1_hold = SettingsManager::instance().square1_initial_rotation;
    return solve;
}

// Also a copy, taken at the time of the call. The id is empty for a solve that was not loaded from
// a log.
StageEditSolve ShownSolveController::stage_edit_solve() const {
    StageEditSolve solve;
    solve.log_id = active_log_id;
    solve.moves = moves_log;
    solve.splits = splits;
    solve.total_ms = controller ? controller->final_display_time : 0;
    // Live laps are still being written.
    solve.running = _solve_session->state() == TimeAttackState::RUNNING;
    return solve;
}

}  // namespace korvane
