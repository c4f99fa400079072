/*
 * Shows one case on a cube or puzzle view and plays its moves there. show_record() sets the start
 * state and loads the list; a playback tick or a button then takes a move from _replay and hands
 * it to _apply_move_animated(), and animation_frame() turns it until the model gets the finished
 * move. The list counts a move as played before its animation ends, so the buttons and row jumps
 * finish a running animation before they change the list or the model. Size and category must be
 * set before a record is shown, since its start state depends on both.
 */
#include "algdb/case_playback_panel.h"

#include "algdb/case_start_state.h"
#include "core/settings_manager.h"
#include "view3d/cube3d_canvas.h"
#include "view3d/puzzle3d_canvas.h"
#include "view3d/view_settings.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace korvane {

namespace {

const QString PLAY_TEXT = QStringLiteral("▶ Play");

}  // namespace

CasePlaybackPanel::CasePlaybackPanel(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("case_playback"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);

    // Start angles for both views; show_category() later replaces only the puzzle view's, with
    // those of the puzzle chosen.
    const SettingsManager& settings = SettingsManager::instance();
    _canvas = new Cube3DCanvas(3, false, this);
    _canvas->setObjectName(QStringLiteral("canvas"));
    _canvas->view_rot_x = settings.cube_3d_default_rot_x;
    _canvas->view_rot_y = settings.cube_3d_default_rot_y;
    _canvas->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    layout->addWidget(_canvas, 1);
    _puzzle_canvas = new Puzzle3DCanvas("skewb", false, this);
    _puzzle_canvas->setObjectName(QStringLiteral("puzzle_canvas"));
    _puzzle_canvas->view_rot_x = settings.skewb_3d_default_rot_x;
    _puzzle_canvas->view_rot_y = settings.skewb_3d_default_rot_y;
    _puzzle_canvas->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    _puzzle_canvas->hide();
    layout->addWidget(_puzzle_canvas, 1);

    auto* buttons = new QHBoxLayout;
    _add_button(_btn_reset, "btn_reset", QStringLiteral("|<"), buttons);
    _add_button(_btn_prev, "btn_prev", QStringLiteral("<"), buttons);
    _add_button(_btn_play, "btn_play", PLAY_TEXT, buttons);
    _add_button(_btn_next, "btn_next", QStringLiteral(">"), buttons);
    _add_button(_btn_last, "btn_last", QStringLiteral(">|"), buttons);
    layout->addLayout(buttons);

    _lbl_current_alg = new QLabel(this);
    _lbl_current_alg->setObjectName(QStringLiteral("lbl_current_alg"));
    // Names and moves may come from an imported file.
    _lbl_current_alg->setTextFormat(Qt::PlainText);
    _lbl_current_alg->setAlignment(Qt::AlignCenter);
    _lbl_current_alg->setWordWrap(true);
    _lbl_current_alg->setStyleSheet(QStringLiteral("font-size: 14px; font-weight: bold; padding: 4px;"));
    layout->addWidget(_lbl_current_alg);

    _replay_timer = new QTimer(this);
    _replay_timer->setObjectName(QStringLiteral("replay_timer"));
    _replay_timer->setInterval(400);
    _anim_timer = new QTimer(this);
    _anim_timer->setObjectName(QStringLiteral("algdb_anim_timer"));
    _anim_timer->setInterval(16);

    connect(_anim_timer, &QTimer::timeout, this, &CasePlaybackPanel::animation_frame);
    connect(_replay_timer, &QTimer::timeout, this, &CasePlaybackPanel::playback_tick);
    connect(_btn_reset, &QPushButton::clicked, this, &CasePlaybackPanel::_on_reset);
    connect(_btn_prev, &QPushButton::clicked, this, &CasePlaybackPanel::_on_prev);
    connect(_btn_play, &QPushButton::clicked, this, &CasePlaybackPanel::_on_play);
    connect(_btn_next, &QPushButton::clicked, this, &CasePlaybackPanel::_on_next);
    connect(_btn_last, &QPushButton::clicked, this, &CasePlaybackPanel::_on_last);
}

// Fills the member passed by reference; the panel is the parent and owns the button. Without a
// focus policy, a click leaves the keyboard focus where it was.
void CasePlaybackPanel::_add_button(QPushButton*& field, const char* name, const QString& text, QBoxLayout* row) {
    field = new QPushButton(text, this);
    field->setObjectName(QString::fromLatin1(name));
    field->setFocusPolicy(Qt::NoFocus);
    row->addWidget(field);
}

bool CasePlaybackPanel::_special() const { return case_start::is_special_size(_size.toStdString()); }

// Only stores the two keys; the views change when show_category() or set_start_state() next runs.
void CasePlaybackPanel::set_selection(const QString& size, const QString& category) {
    _size = size;
    _category = category;
}

void CasePlaybackPanel::hide_case_view() {
    _canvas->hide();
    _puzzle_canvas->hide();
    _lbl_current_alg->hide();
    for (QPushButton* b : {_btn_reset, _btn_prev, _btn_play, _btn_next, _btn_last}) b->hide();
    // Out of the centre's layout too, so that the top page takes its room.
    hide();
}

// Leaves both canvases as they are: hide_case_view() hid them, and show_category() picks the one
// to show.
void CasePlaybackPanel::show_case_view() {
    show();
    _lbl_current_alg->show();
    for (QPushButton* b : {_btn_reset, _btn_prev, _btn_play, _btn_next, _btn_last}) b->show();
}

void CasePlaybackPanel::set_label(const QString& text) { _lbl_current_alg->setText(text); }

// Shows the unplayed puzzle without loading a record: the playback list and _current_alg stay as
// they were.
void CasePlaybackPanel::show_category(const QString& size_key, const QString& category) {
    set_selection(size_key, category);
    show();
    const std::string size = size_key.toStdString();
    if (case_start::is_special_size(size)) {
        _canvas->hide();
        _puzzle_canvas->set_puzzle_type(size);
        _puzzle_canvas->reset();
        const view_settings::ViewAngles angles = view_settings::puzzle_default_angles(size);
        _puzzle_canvas->view_rot_x = angles.rot_x;
        _puzzle_canvas->view_rot_y = angles.rot_y;
        _puzzle_canvas->show();
        _puzzle_canvas->update();
        return;
    }
    _puzzle_canvas->hide();
    _canvas->show();
    const int n = case_start::cube_order(size);
    if (_canvas->cube_size() != n) _canvas->set_cube_size(n);
    _canvas->reset_cube();
    // The offset is a run of moves, so it needs the freshly reset cube; on a turned one it would
    // add to what is there.
    apply_orientation_offset();
    _canvas->update();
}

// A running animation takes the new speed from its next frame, since animation_frame() reads
// _anim_speed each time. The interval set here lasts until _on_play() sets the longer one: 500 ms
// against 600 ms at 0.5 s.
void CasePlaybackPanel::set_anim_speed(double seconds) {
    _anim_speed = seconds;
    _replay_timer->setInterval(playback::settings_interval_ms(_anim_speed));
}

// ---- Start states -----------------------------------------------------------

void CasePlaybackPanel::set_start_state(const AlgRecord& alg) {
    const std::string size = _size.toStdString();
    if (case_start::is_special_size(size)) {
        // The type is set first because model() must be the puzzle that the moves are written for.
        _puzzle_canvas->set_puzzle_type(size);
        _puzzle_canvas->reset();
        case_start::apply_special_start_state(_puzzle_canvas->model(), alg.moves, size);
        _puzzle_canvas->update();
        return;
    }
    // Reset first: apply_cube_start_state() adds the offset, mask and inverse moves to whatever
    // the model holds.
    _canvas->reset_cube();
    case_start::apply_cube_start_state(_canvas->model, alg.moves, _category.toStdString(), size, _orientation_offset,
                                       view_settings::cube_colors());
    _canvas->update();
}

void CasePlaybackPanel::apply_orientation_offset() {
    if (_special()) return;
    case_start::apply_orientation_offset(_canvas->model, _orientation_offset);
}

std::vector<std::string> CasePlaybackPanel::reverse_moves(const std::vector<std::string>& moves) const {
    return case_start::reverse_moves(moves, _size.toStdString());
}

RigidPuzzleModel::NotationMode CasePlaybackPanel::notation_mode() const {
    return case_start::notation_mode(_size.toStdString());
}

// isVisible() is false while a parent is hidden, so a special size then gets the cube view; code
// that must reach the puzzle uses _puzzle_canvas directly.
PuzzleView* CasePlaybackPanel::active_view() const {
    if (_special() && _puzzle_canvas->isVisible()) return _puzzle_canvas;
    return _canvas;
}

// ---- Playback ---------------------------------------------------------------

void CasePlaybackPanel::show_record(const AlgRecord& record, const QString& label_name) {
    // A copy, from which the reset button, the last button and row jumps rebuild the start state
    // even if the caller's record has changed.
    _current_alg = record;
    _lbl_current_alg->setText(label_name + QStringLiteral(" : ") + QString::fromStdString(record.moves));
    set_start_state(record);
    _replay.load(playback::history_tokens(record.moves, _size.toStdString()));
    QStringList rows;
    for (std::size_t i = 0; i < _replay.moves().size(); ++i)
        rows << QString::fromStdString(playback::history_row_text(i, _replay.moves()[i]));
    emit history_loaded(rows);
}

void CasePlaybackPanel::clear_history() {
    _replay.clear();
    _current_alg.reset();
    emit history_loaded({});
}

void CasePlaybackPanel::_show_replay_start_state() {
    // The algorithm whose moves make up the playback list, not the table's
    // current row: after a refill that row can still point at another
    // algorithm of the case, and its start state would not fit the moves played.
    if (_current_alg) {
        set_start_state(*_current_alg);
        return;
    }
    PuzzleView* view = active_view();
    view->reset();
    view->update();
}

void CasePlaybackPanel::stop_playback() {
    _replay_timer->stop();
    _btn_play->setText(PLAY_TEXT);
}

// Applies a whole move without animation. An exception from a refused move passes through, so the
// callers catch it and go on with the next one. A Skewb shorthand is applied as its four parts,
// and an exception in one drops the parts after it.
void CasePlaybackPanel::_apply_move_to_model(const std::string& move) {
    const std::string size = _size.toStdString();
    if (size == "skewb") {
        for (const std::string& part : case_start::expand_skewb_shorthand(move))
            _puzzle_canvas->apply_move_immediate(part, notation_mode());
    } else if (case_start::is_special_size(size)) {
        _puzzle_canvas->apply_move_immediate(move);
    } else {
        _canvas->model.apply_move(move);
    }
}

// For the special puzzles either the view or _anim can be busy, and both count; on cubes the
// view's anim_move alone decides, so it must be cleared when a turn ends.
bool CasePlaybackPanel::animating() const {
    if (_special()) return _puzzle_canvas->anim_active() || _anim.active();
    return _canvas->anim_move.has_value();
}

void CasePlaybackPanel::_apply_move_animated(const std::string& move, std::function<void()> callback) {
    const std::string size = _size.toStdString();
    const auto trimmed = QString::fromStdString(move).trimmed();
    const bool shorthand = size == "skewb" && (trimmed == QLatin1String("S") || trimmed == QLatin1String("S'") ||
                                               trimmed == QLatin1String("H") || trimmed == QLatin1String("H'"));
    PuzzleView* view = active_view();
    // A turn on a hidden view can't be seen, so the move is applied at once and the callback runs
    // before this returns. A Skewb shorthand takes the timer path even then and is applied part by
    // part.
    if (!shorthand && !view->isVisible()) {
        try {
            _apply_move_to_model(move);
        } catch (const std::exception&) {
            // A mistyped move is skipped; the rest still plays.
        }
        view->update();
        if (callback) callback();
        return;
    }
    _anim.start(move, size);
    // Held until the last part is applied; finish_current_animation() drops it instead.
    _anim_callback = std::move(callback);
    if (case_start::is_special_size(size)) {
        _puzzle_canvas->set_animation_state(*_anim.pending_move(), 0.0, notation_mode());
    } else {
        _canvas->anim_move = *_anim.pending_move();
        _canvas->anim_progress = 0.0;
        _canvas->update();
    }
    _anim_timer->start();
}

// One 16 ms frame for either view: advance() says whether the turn still runs, and the model
// changes only when it returns a move. Until then the view merely draws a partly turned state. At
// 0.5 s per move that takes 32 frames.
void CasePlaybackPanel::animation_frame() {
    const double step = playback::frame_step(_anim_speed);
    const auto call_back = [this] {
        if (!_anim_callback) return;
        // Taken out of the member first, so a callback that starts another animation can store its
        // own without it being cleared afterwards.
        std::function<void()> callback = std::move(_anim_callback);
        _anim_callback = nullptr;
        callback();
    };
    if (_special()) {
        if (!_puzzle_canvas->anim_active() && !_anim.active()) {
            _anim_timer->stop();
            return;
        }
        const std::optional<std::string> done = _anim.advance(step);
        if (!done) {
            // Eased, so the turn starts fast and settles into place.
            _puzzle_canvas->set_animation_state(*_anim.pending_move(), playback::eased_progress(_anim.progress()),
                                                notation_mode());
            return;
        }
        // Dropping the shown turn first keeps the view from applying it a second time.
        _puzzle_canvas->clear_animation_state();
        // A refused part must not end the chain: advance() has already made the next one pending.
        try {
            _puzzle_canvas->apply_move_immediate(*done, notation_mode());
        } catch (const std::exception&) {
            // Skipped like any failing move.
        }
        _puzzle_canvas->update();
        if (_anim.active()) {
            // The next part of a Skewb shorthand, for a full move time of its own.
            _puzzle_canvas->set_animation_state(*_anim.pending_move(), 0.0, notation_mode());
            return;
        }
        // Stopped before the callback, which may start the next animation and with it this same
        // timer.
        _anim_timer->stop();
        call_back();
        return;
    }
    if (!_canvas->anim_move) {
        _anim_timer->stop();
        return;
    }
    const std::optional<std::string> done = _anim.advance(step);
    if (!done) {
        // The cube view turns its layer by anim_progress of the move's angle: linear.
        _canvas->anim_progress = _anim.progress();
        _canvas->update();
        return;
    }
    // Cleared before the model turns, so the view doesn't add a partial turn to the finished one;
    // animating() is then false and the next tick can play.
    _canvas->anim_move.reset();
    _canvas->anim_progress = 0.0;
    _anim_timer->stop();
    try {
        _canvas->model.apply_move(*done);
    } catch (const std::exception&) {
        // Skipped like any failing move.
    }
    _canvas->update();
    call_back();
}

void CasePlaybackPanel::finish_current_animation() {
    _anim_timer->stop();
    // finish() empties _anim and hands back the parts not yet applied: for a shorthand stopped in
    // its second part, three moves.
    const std::vector<std::string> rest = _anim.finish();
    _anim_callback = nullptr;
    const bool special = _special();
    if (special) {
        _puzzle_canvas->clear_animation_state();
    } else {
        _canvas->anim_move.reset();
        _canvas->anim_progress = 0.0;
    }
    for (const std::string& move : rest) {
        try {
            if (special)
                _puzzle_canvas->apply_move_immediate(move, notation_mode());
            else
                _canvas->model.apply_move(move);
        } catch (const std::exception&) {
            // Skipped like any failing move.
        }
    }
    _canvas->finish_animation();
    _puzzle_canvas->finish_animation();
    active_view()->update();
}

// Starts the next move if the last one has ended. The tick after the final move finds the list at
// its end, stops the timer and puts the Play text back.
void CasePlaybackPanel::playback_tick() {
    if (animating()) return;  // dropped, not queued
    const std::optional<std::string> move = _replay.step_forward();
    if (!move) {
        stop_playback();
        return;
    }
    emit history_row_changed(_replay.current_row());
    _apply_move_animated(*move);
}

void CasePlaybackPanel::_on_reset() {
    _replay_timer->stop();
    // Finished before the rebuild, because a turn left running would land on the new start state.
    finish_current_animation();
    _replay.rewind();
    _btn_play->setText(PLAY_TEXT);
    _show_replay_start_state();
    emit history_row_changed(-1);
}

void CasePlaybackPanel::_on_prev() {
    stop_playback();
    finish_current_animation();
    // The inverse is animated like a forward move. Stepping back from index 3 undoes the third
    // move and leaves row 1, the second move, as current.
    const std::optional<std::string> inverse = _replay.step_back(_size.toStdString());
    if (!inverse) return;
    _apply_move_animated(*inverse);
    emit history_row_changed(_replay.current_row());
}

void CasePlaybackPanel::_on_play() {
    if (_replay_timer->isActive()) {
        // Pause; the move being animated completes on its own.
        stop_playback();
        return;
    }
    finish_current_animation();
    // Play at the end starts over. An empty list is at its end too, and its first tick stops
    // playback again.
    if (_replay.at_end()) {
        _replay.rewind();
        _show_replay_start_state();
    }
    _replay_timer->setInterval(playback::play_interval_ms(_anim_speed));
    _replay_timer->start();
    _btn_play->setText(QStringLiteral("⏸ Pause"));
}

void CasePlaybackPanel::_on_next() {
    stop_playback();
    finish_current_animation();
    const std::optional<std::string> move = _replay.step_forward();
    if (!move) return;
    emit history_row_changed(_replay.current_row());
    _apply_move_animated(*move);
}

void CasePlaybackPanel::_on_last() {
    _replay_timer->stop();
    finish_current_animation();
    _btn_play->setText(PLAY_TEXT);
    // Rebuilds from the start state instead of playing only the rest, so the result doesn't depend
    // on where playback stood.
    _show_replay_start_state();
    for (const std::string& move : _replay.jump_to_end()) {
        try {
            _apply_move_to_model(move);
        } catch (const std::exception&) {
            // Skipped; the index still counts it as played.
        }
    }
    active_view()->update();
    // An empty list gives -1, the value for no row.
    emit history_row_changed(static_cast<int>(_replay.moves().size()) - 1);
}

// The range is checked before anything stops, so a row outside the list leaves playback running.
// history_row_changed is not emitted on a jump.
void CasePlaybackPanel::jump_to_row(int row) {
    if (row < 0 || row >= static_cast<int>(_replay.moves().size())) return;
    stop_playback();
    finish_current_animation();
    _show_replay_start_state();
    const std::vector<std::string> moves = _replay.jump_to_row(row).value_or(std::vector<std::string>{});
    for (const std::string& move : moves) {
        try {
            _apply_move_to_model(move);
        } catch (const std::exception&) {
            // Skipped; the index still counts it as played.
        }
    }
    active_view()->update();
}

}  // namespace korvane
