/*
 * Paints the cube and turns mouse input into camera changes. A repaint combines the sticker slots,
 * the camera angles and zoom, and any move in progress into a polygon list, then colours it from
 * model.state. base_stickers has to match the model's size, which is why set_cube_size replaces
 * both together. Dragging changes the angles and Ctrl+wheel the zoom, and a view that uses saved
 * settings also stores them.
 */
#include "view3d/cube3d_canvas.h"

#include "view3d/cube_painter.h"
#include "view3d/view_settings.h"

#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace korvane {

namespace {

void check_size(int size) {
    if (size < NxNCubeModel::MIN_SIZE || size > NxNCubeModel::MAX_SIZE)
        throw std::invalid_argument("Cube size must be between 2 and 7, got " + std::to_string(size));
}

// The size is checked before the model exists, so a bad size never reaches the
// geometry or the settings.
int checked_size(int size) {
    check_size(size);
    return size;
}

double finite_or(double value, double fallback) { return std::isfinite(value) ? value : fallback; }

// A hand-edited settings file may hold a zoom of 0, a negative or a non-number;
// any of them would leave nothing visible for good.
double sane_scale(double value) {
    // clamp would let a NaN through, because every comparison with it is false. A finite 0 or
    // negative value is raised to MIN_SCALE below.
    if (!std::isfinite(value)) return 1.0;
    return std::clamp(value, Cube3DCanvas::MIN_SCALE, Cube3DCanvas::MAX_SCALE);
}

}  // namespace

// model is declared before _size, so it is initialised first, and checked_size throws before
// anything is built. The geometry waits for the body because _init_geometry reads _size.
Cube3DCanvas::Cube3DCanvas(int size, bool use_saved_settings, QWidget* parent)
    : PuzzleView(parent),
      model(checked_size(size), view_settings::cube_colors()),
      _size(size),
      _use_saved_settings(use_saved_settings) {
    if (_use_saved_settings) {
        const auto angles = view_settings::saved_angles();
        view_rot_x = finite_or(angles.rot_x, 25.0);
        view_rot_y = finite_or(angles.rot_y, -30.0);
        scale = sane_scale(view_settings::saved_scale());
    } else {
        view_rot_x = 30.0;
        view_rot_y = -45.0;
        scale = 1.0;
    }
    base_stickers = _init_geometry();
}

void Cube3DCanvas::set_cube_size(int size) {
    check_size(size);
    if (size == _size) return;
    // Both new parts are built before any member changes, so an exception from either leaves the
    // old cube intact. The running animation is dropped afterwards, as its move belonged to the
    // old size.
    NxNCubeModel fresh(size, view_settings::cube_colors());
    auto fresh_slots = build_sticker_slots(size, view_settings::cube_piece_gap());
    _size = size;
    model = std::move(fresh);
    base_stickers = std::move(fresh_slots);
    anim_move.reset();
    anim_progress = 0.0;
    update();
}

std::vector<StickerSlot> Cube3DCanvas::_init_geometry() const {
    return build_sticker_slots(_size, view_settings::cube_piece_gap());
}

void Cube3DCanvas::reset() {
    anim_move.reset();
    anim_progress = 0.0;
    model.reset(view_settings::cube_colors());
    update();
}

void Cube3DCanvas::set_interactive(bool enabled) {
    _interactive = enabled;
    // A drag that outlived the switch would keep turning a view the owner froze.
    if (!enabled) _dragging = false;
}

void Cube3DCanvas::set_animation_state(std::string_view move, double progress) {
    anim_move = std::string(move);
    anim_progress = progress;
    update();
}

void Cube3DCanvas::finish_animation() {
    anim_move.reset();
    anim_progress = 0.0;
    update();
}

std::vector<DrawPolygon> Cube3DCanvas::_draw_list(const QSize& size) const {
    const ViewParams view{size.width(), size.height(), view_rot_x, view_rot_y, scale};
    std::optional<AnimationParams> anim;
    // An empty anim_move means the cube is at rest, and anim_progress is then not used.
    if (anim_move) anim = AnimationParams{*anim_move, anim_progress};
    return build_draw_list(base_stickers, model.state.size(), model.n, view, anim);
}

std::vector<DrawPolygon> Cube3DCanvas::draw_list() const { return _draw_list(size()); }

void Cube3DCanvas::paint_cube(QPainter& painter, const QSize& size) const {
    paint_draw_list(painter, _draw_list(size), model.state);
}

void Cube3DCanvas::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    paint_cube(painter, size());
}

void Cube3DCanvas::mousePressEvent(QMouseEvent* event) {
    if (!_interactive) {
        // Ignoring the press passes it on to the parent widget.
        event->ignore();
        return;
    }
    if (event->button() == Qt::LeftButton) {
        _last_pos = event->position().toPoint();
        _dragging = true;
    } else if (event->button() == Qt::RightButton) {
        const auto defaults = view_settings::default_angles();
        view_rot_x = defaults.rot_x;
        view_rot_y = defaults.rot_y;
        scale = 1.0;
        if (_use_saved_settings) view_settings::save_view(view_rot_x, view_rot_y, scale);
        update();
    }
}

void Cube3DCanvas::mouseMoveEvent(QMouseEvent* event) {
    if (!_dragging) return;
    const QPoint pos = event->position().toPoint();
    const QPoint delta = pos - _last_pos;
    view_rot_y += delta.x() * DEGREES_PER_PIXEL;
    view_rot_x += delta.y() * DEGREES_PER_PIXEL;
    // Moving the reference point along makes each event add only its own step; measuring from the
    // press point would add the earlier distance again.
    _last_pos = pos;
    update();
    emit view_changed();
}

void Cube3DCanvas::mouseReleaseEvent(QMouseEvent*) {
    if (!_dragging) return;
    _dragging = false;
    // The angles are stored once, at the end of the drag, and not for each mouse move.
    if (_use_saved_settings) {
        view_settings::save_angles(view_rot_x, view_rot_y);
        emit settings_changed();
    }
    emit view_changed();
}

void Cube3DCanvas::wheelEvent(QWheelEvent* event) {
    if (!(event->modifiers() & Qt::ControlModifier)) {
        event->ignore();  // let a scroll area around the view have it
        return;
    }
    // Each step multiplies the zoom, so up and down do not cancel exactly: 1.0 goes to 1.1 and
    // back to 0.99. The clamp keeps the stored value within the range sane_scale accepts on the
    // next load.
    scale = std::clamp(scale * (event->angleDelta().y() > 0 ? 1.1 : 0.9), MIN_SCALE, MAX_SCALE);
    if (_use_saved_settings) {
        view_settings::save_scale(scale);
        emit settings_changed();
    }
    update();
    event->accept();
}

}  // namespace korvane
