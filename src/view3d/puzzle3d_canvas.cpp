/*
 * Shows a puzzle model and animates turns on it. A turn in progress is only an overlay, _active
 * with _anim_angle, and the model changes when the turn's on_complete runs. apply_move() queues
 * turns that the timer advances through _on_tick(), while set_animation_state() shows a turn whose
 * angle the caller drives; _own_turn tells the two apart. Painting goes from paintEvent() through
 * draw_list(), which combines the model's faces with the overlay and the view angles.
 */
#include "view3d/puzzle3d_canvas.h"

#include "core/console.h"
#include "puzzle/move_tokens.h"
#include "puzzle/rigid_math.h"
#include "puzzle/rigid_puzzle_factory.h"
#include "view3d/puzzle_painter.h"
#include "view3d/view_settings.h"

#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>
#include <exception>

namespace korvane {

Puzzle3DCanvas::Puzzle3DCanvas(std::string_view puzzle_type, bool /*use_saved_settings*/, QWidget* parent)
    : PuzzleView(parent),
      _puzzle_type(puzzle_type),
      _model(make_rigid_puzzle_model(puzzle_type, live_puzzle_settings())) {
    view_rot_x = 30.0;
    view_rot_y = -45.0;
    scale = 1.0;
    setMinimumSize(MIN_SIDE, MIN_SIDE);
    _timer.setInterval(TICK_MS);
    connect(&_timer, &QTimer::timeout, this, &Puzzle3DCanvas::_on_tick);
}

Puzzle3DCanvas::~Puzzle3DCanvas() = default;

void Puzzle3DCanvas::set_puzzle_type(std::string_view puzzle_type) {
    if (puzzle_type == _puzzle_type) return;
    // This must come before the model is replaced, because the running turn is completed on the
    // model it was described for. The type text is set last, so if the factory throws, model and
    // type still match.
    _stop_animation();
    _model = make_rigid_puzzle_model(puzzle_type, live_puzzle_settings());
    _puzzle_type = std::string(puzzle_type);
    update();
}

void Puzzle3DCanvas::reset() {
    // Turn descriptions name pieces of the old state, so nothing may outlive the reset.
    _stop_animation();
    _model->reset();
    if (_model->puzzle_type() == "square1") {
        const std::string rotation = view_settings::square1_initial_rotation();
        for (std::string_view token : blank_tokens(rotation)) _model->apply_move(token);
    }
    update();
}

void Puzzle3DCanvas::set_interactive(bool enabled) {
    _interactive = enabled;
    // A drag that outlived the switch would keep turning a view the owner froze.
    if (!enabled) _dragging = false;
}

// ---- turns

void Puzzle3DCanvas::_end_turn() {
    // Forgets the turn without applying it. A caller that wants it to count must run on_complete
    // first, and the timer and queue are left for the caller to handle.
    _active.reset();
    _own_turn = false;
    _anim_angle = 0.0;
}

// For callers that reset or replace the model next: queued turns can be dropped, since the state
// they belong to goes away.
void Puzzle3DCanvas::_stop_animation() {
    _timer.stop();
    if (_active) _active->on_complete(*_model);
    _end_turn();
    _queue.clear();
}

// The order matters: the shown turn first, then the queue from front to back, because each turn
// was described on the state the one before it leaves.
void Puzzle3DCanvas::_complete_own_turns_now() {
    _timer.stop();
    if (_active) _active->on_complete(*_model);
    for (const MoveAnimation& queued : _queue) queued.on_complete(*_model);
    _queue.clear();
    _end_turn();
    update();
}

void Puzzle3DCanvas::_start_next_turn() {
    if (_queue.empty()) return;
    _active = std::move(_queue.front());
    _queue.pop_front();
    // From here set_animation_state() is ignored until the turn ends.
    _own_turn = true;
    _anim_angle = 0.0;
    _timer.start();
}

void Puzzle3DCanvas::set_animation_state(std::string_view move, double progress,
                                         RigidPuzzleModel::NotationMode notation) {
    if (trim_move(move).empty() || _own_turn) return;
    if (!_active) {
        auto turn = _model->get_move_animation(move, notation);
        if (!turn) return;
        _active = std::move(*turn);
        _own_turn = false;
    }
    // The angle is set from progress, not added to: a turn of -120 degrees at 0.5 shows -60,
    // whatever was shown before.
    _anim_angle = _active->angle_deg * progress;
    update();
}

void Puzzle3DCanvas::finish_animation() {
    _timer.stop();
    _end_turn();
    update();
}

void Puzzle3DCanvas::clear_animation_state() {
    _queue.clear();
    finish_animation();
}

bool Puzzle3DCanvas::apply_move(std::string_view move) {
    const std::string_view text = trim_move(move);
    if (text.empty()) return false;
    if (_own_turn) {
        _complete_own_turns_now();
    } else if (_active) {
        // A caller-driven turn: its caller applies the move itself, so the view only
        // drops the display.
        finish_animation();
    }
    // Asked only after running turns are settled, so the move is judged on the state it will
    // really meet. A refused move has therefore still ended the earlier animation.
    if (!_model->is_move_valid(text)) return false;

    // The turns of the move, each described on the state the turns before it leave.
    std::vector<MoveAnimation> turns;
    const std::vector<std::string> steps = _model->animation_steps(text);
    if (steps.size() == 1) {
        if (auto turn = _model->get_move_animation(steps.front())) turns.push_back(std::move(*turn));
    } else if (!steps.empty()) {
        // The second step has to be described on the state after the first, but the real model
        // must not change until the ticks apply it. The steps are therefore played ahead on a
        // copy.
        const auto ahead = _model->clone();
        for (const std::string& step : steps) {
            auto turn = ahead->get_move_animation(step);
            // One step without a turn gives up the animation of the whole move, so that it is
            // never half animated; the branch below then applies it at once.
            if (!turn) {
                turns.clear();
                break;
            }
            turn->on_complete(*ahead);
            turns.push_back(std::move(*turn));
        }
    }
    if (turns.empty()) {
        _model->apply_move(text);
        update();
        return true;
    }

    const double seconds = view_settings::puzzle_move_time(_puzzle_type);
    // A time of 0.32 s gives 0.05 per tick, so a turn takes about 20 ticks whatever its angle, and
    // a move of two steps takes twice as long. A time of zero or less gives 1.0, which finishes a
    // turn in one tick.
    _anim_speed = seconds > 0.0 ? TICK_SECONDS / seconds : 1.0;
    for (MoveAnimation& turn : turns) _queue.push_back(std::move(turn));
    if (!_active) _start_next_turn();
    update();
    return true;
}

void Puzzle3DCanvas::apply_move_immediate(std::string_view move, RigidPuzzleModel::NotationMode notation) {
    if (trim_move(move).empty()) return;
    _model->apply_move(move, notation);
    update();
}

void Puzzle3DCanvas::_on_tick() {
    // Exceptions must not travel into Qt's event loop, so a failing turn is dropped and reported
    // here.
    try {
        if (!_own_turn || !_active) {
            _timer.stop();
            return;
        }
        const double target = _active->angle_deg;
        const double step = std::abs(target) * _anim_speed;
        // The clamp works in the direction of the turn. With a target of -120 and a speed of 0.3
        // the angle goes -36, -72, -108 and then -120 instead of -144.
        _anim_angle = target >= 0.0 ? std::min(_anim_angle + step, target) : std::max(_anim_angle - step, target);
        update();
        // Repeated adding can land a hair short of the target; the tolerance saves an extra tick
        // for that remainder.
        if (std::abs(target - _anim_angle) > END_TOLERANCE_DEG) return;

        _timer.stop();
        // Moved out because _end_turn() destroys _active. The overlay is cleared and the model
        // changed before the next repaint, so the turn is never drawn on top of its own result.
        const MoveAnimation done = std::move(*_active);
        _end_turn();
        done.on_complete(*_model);
        update();
        // The signal comes last, with no turn left active, so a connected slot can call
        // apply_move() straight away.
        if (!_queue.empty())
            _start_next_turn();
        else
            emit animation_finished();
    } catch (const std::exception& e) {
        _timer.stop();
        _end_turn();
        console_line(std::string("[Puzzle3D] Animation stopped: ") + e.what());
    }
}

// ---- drawing

std::vector<RenderFace> Puzzle3DCanvas::render_faces() const {
    try {
        if (_active) return _model->get_render_faces(true, _active->axis, _anim_angle, _active->affected_pieces);
        return _model->get_render_faces();
    } catch (const std::exception&) {
        return {};  // a model that cannot produce faces draws nothing
    }
}

std::vector<PuzzleDrawFace> Puzzle3DCanvas::draw_list(const QSize& size) const {
    const ViewParams view{size.width(), size.height(), view_rot_x, view_rot_y, scale};
    const std::string_view type = _model->puzzle_type();
    // Read again for each draw list, so a changed gap setting shows at the next repaint.
    const double gap = view_settings::puzzle_piece_gap(type);
    std::vector<RenderFace> faces;
    try {
        // Taken without the turn, unlike in render_faces(): the rotation and the faces it moves
        // are handed over separately below.
        faces = _model->get_render_faces();
    } catch (const std::exception&) {
        return {};  // a model that cannot produce faces draws nothing
    }
    // Still, the stickers close the surface, so those looking away can be left out;
    // during a turn only while it moves closed parts as a whole.
    const std::vector<Vec3> centres = face_piece_centres(*_model);
    if (!_active) return build_puzzle_draw_list(type, faces, gap, view, &centres);
    const FaceTurn turn{rotation_matrix_deg(_active->axis, _anim_angle),
                        faces_of_pieces(*_model, _active->affected_pieces)};
    return build_puzzle_draw_list(type, faces, gap, view, turn_keeps_surface_closed(*_model, *_active) ? &centres : nullptr,
                                  &turn);
}

void Puzzle3DCanvas::paint_puzzle(QPainter& painter, const QSize& size) const {
    paint_puzzle_draw_list(painter, draw_list(size));
}

void Puzzle3DCanvas::paintEvent(QPaintEvent*) {
    // As in _on_tick(), nothing may be thrown into Qt; a failed repaint only leaves a console
    // line.
    try {
        QPainter painter(this);
        paint_puzzle(painter, size());
    } catch (const std::exception& e) {
        console_line(std::string("[Puzzle3D] Repaint failed: ") + e.what());
    }
}

// ---- mouse and wheel

void Puzzle3DCanvas::mousePressEvent(QMouseEvent* event) {
    if (!_interactive) {
        // An ignored press goes on to the parent widget.
        event->ignore();
        return;
    }
    if (event->button() == Qt::LeftButton) {
        _last_pos = event->position().toPoint();
        _dragging = true;
    } else if (event->button() == Qt::RightButton) {
        // A right click restores the angles only; the zoom stays.
        const auto defaults = view_settings::puzzle_default_angles(_puzzle_type);
        view_rot_x = defaults.rot_x;
        view_rot_y = defaults.rot_y;
        update();
    }
}

void Puzzle3DCanvas::mouseMoveEvent(QMouseEvent* event) {
    if (!_dragging) return;
    const QPoint pos = event->position().toPoint();
    const QPoint delta = pos - _last_pos;
    // Sideways movement turns the view about y, up and down about x. The distance is measured from
    // the previous event, so _last_pos has to be moved on each time.
    view_rot_y += delta.x() * DEGREES_PER_PIXEL;
    view_rot_x += delta.y() * DEGREES_PER_PIXEL;
    _last_pos = pos;
    update();
    emit view_changed();
}

void Puzzle3DCanvas::mouseReleaseEvent(QMouseEvent*) {
    // The release after a right click ends here, since no drag was begun.
    if (!_dragging) return;
    _dragging = false;
    emit view_changed();
}

void Puzzle3DCanvas::wheelEvent(QWheelEvent* event) {
    if (!(event->modifiers() & Qt::ControlModifier)) {
        event->ignore();  // let a scroll area around the view have it
        return;
    }
    // The zoom is multiplied, so a step in and a step out give 1.1 x 0.9 = 0.99 of the old scale,
    // not exactly the same.
    scale = std::clamp(scale * (event->angleDelta().y() > 0 ? 1.1 : 0.9), MIN_SCALE, MAX_SCALE);
    update();
    event->accept();
}

}  // namespace korvane
