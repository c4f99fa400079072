#pragma once

#include "puzzle/nxn_cube_model.h"
#include "view3d/cube_geometry.h"
#include "view3d/puzzle_view.h"

#include <QPoint>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

class QImage;
class QPainter;

namespace korvane {

// Painter-drawn view of an NxNxN cube (2..7) under an orthographic projection.
// Callers own what is shown: they change `model` directly (moves, scrambles, a whole
// state) and request a repaint; the view only turns and zooms its camera and shows
// a move part-turned when asked.
//
// Only the view built with use_saved_settings (the Timer preview) restores its
// angles and zoom from the settings and writes them back after a drag, a right
// click or a Ctrl+wheel step.
class Cube3DCanvas : public PuzzleView {
    Q_OBJECT
    Q_PROPERTY(int cube_size READ cube_size)

public:
    // Throws std::invalid_argument for a size outside 2..7.
    explicit Cube3DCanvas(int size = 3, bool use_saved_settings = true, QWidget* parent = nullptr);

    int cube_size() const { return _size; }
    // Throws std::invalid_argument for a size outside 2..7 and leaves the view as
    // it was. The same size does nothing; another gives a solved model of that size.
    void set_cube_size(int size);

    // A new slot list for the current size and piece gap; not stored. Owners that
    // changed the gap assign it to base_stickers, reset the model and repaint.
    std::vector<StickerSlot> _init_geometry() const;

    // PuzzleView
    void reset() override;
    void set_interactive(bool enabled) override;
    bool is_interactive() const override { return _interactive; }
    void set_animation_state(std::string_view move, double progress) override;
    void finish_animation() override;
    void apply_model_move(std::string_view move) override { model.apply_move(move); }
    void apply_model_scramble(std::string_view text) override { model.apply_scramble(text); }

    bool uses_saved_settings() const { return _use_saved_settings; }
    bool is_dragging() const { return _dragging; }

    // The polygons one repaint draws at the widget's current size.
    std::vector<DrawPolygon> draw_list() const;
    // The repaint itself, on any painter covering size (the widget or an image).
    void paint_cube(QPainter& painter, const QSize& size) const;

    NxNCubeModel model;
    std::optional<std::string> anim_move;
    double anim_progress = 0.0;
    std::vector<StickerSlot> base_stickers;

signals:
    void settings_changed();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    std::vector<DrawPolygon> _draw_list(const QSize& size) const;

    int _size = 3;
    bool _use_saved_settings = true;
    bool _interactive = true;
    bool _dragging = false;
    QPoint _last_pos;
};

}  // namespace korvane
