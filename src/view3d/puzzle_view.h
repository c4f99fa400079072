#pragma once

#include <QWidget>

#include <string_view>

namespace korvane {

// The surface that every 3D puzzle view offers, so that callers holding either the
// cube view or the special-puzzle view drive both alike. The view angles and the
// zoom are plain fields: callers read and assign them, and the next repaint uses
// them.
//
// Turn display is caller-driven: on each frame of its own timer the caller calls
// set_animation_state(move, p) with p rising from 0 to 1; at the end it applies the
// move to the model itself and calls finish_animation(). A view never applies a
// shown move.
class PuzzleView : public QWidget {
    Q_OBJECT

public:
    // Zoom bounds: repeated wheel steps must never reach 0 or infinity, since
    // the Timer preview saves the zoom it ends on.
    static constexpr double MIN_SCALE = 0.2;
    static constexpr double MAX_SCALE = 5.0;
    // View turn of a left drag, per pixel of mouse motion.
    static constexpr double DEGREES_PER_PIXEL = 0.5;

    explicit PuzzleView(QWidget* parent = nullptr) : QWidget(parent) {}
    ~PuzzleView() override = default;

    // Stops any turn display, returns the model to solved and repaints.
    virtual void reset() = 0;
    void reset_cube() { reset(); }

    // Mouse rotation and the right-click reset; the Ctrl+wheel zoom stays on.
    virtual void set_interactive(bool enabled) = 0;
    virtual bool is_interactive() const = 0;

    // Shows move part-turned by progress (0..1 of its full angle); the model is not changed.
    virtual void set_animation_state(std::string_view move, double progress) = 0;
    // Drops the part-turned display without applying the move.
    virtual void finish_animation() = 0;

    // Change the model only; the caller requests the repaint (update()).
    virtual void apply_model_move(std::string_view move) = 0;
    virtual void apply_model_scramble(std::string_view text) = 0;

    double view_rot_x = 30.0;
    double view_rot_y = -45.0;
    double scale = 1.0;

signals:
    void view_changed();
};

}  // namespace korvane
