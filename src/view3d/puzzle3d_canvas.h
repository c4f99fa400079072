#pragma once

#include "puzzle/rigid_puzzle_model.h"
#include "view3d/puzzle_geometry.h"
#include "view3d/puzzle_view.h"

#include <QPoint>
#include <QString>
#include <QTimer>

#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class QPainter;

namespace korvane {

// Painter-drawn view of the rigid-piece puzzles: Square-1, Skewb and Pyraminx. It
// draws the faces its model hands out under the cube view's projection and mouse
// rules, and offers the PuzzleView surface. Beyond it the view runs animated moves
// of its own (apply_move): a first-in first-out queue of turns advanced by a 16 ms
// timer, with animation_finished when the queue runs empty. Caller-driven turns
// (set_animation_state) are shown without the timer and never applied by the view.
//
// The view never reads or writes the saved view settings: it starts at 30 and -45
// degrees and zoom 1.0, and owners assign the default angles of their puzzle. Its
// model reads the user's colours and Skewb notation from the live settings, so it
// is for the GUI thread only.
class Puzzle3DCanvas : public PuzzleView {
    Q_OBJECT
    Q_PROPERTY(QString puzzle_type READ puzzle_type_text)

public:
    static constexpr int TICK_MS = 16;
    static constexpr double TICK_SECONDS = 0.016;
    // A turn ends once the shown angle is this close to its full angle.
    static constexpr double END_TOLERANCE_DEG = 0.1;
    static constexpr int MIN_SIDE = 200;

    // use_saved_settings is accepted so that callers build either view alike; this
    // view has no saved view to use.
    explicit Puzzle3DCanvas(std::string_view puzzle_type = "skewb", bool use_saved_settings = true,
                            QWidget* parent = nullptr);
    ~Puzzle3DCanvas() override;

    const std::string& puzzle_type() const { return _puzzle_type; }
    QString puzzle_type_text() const { return QString::fromStdString(_puzzle_type); }
    // A different type stops the animation and builds a solved model of it (without
    // the Square-1 starting rotation; reset applies that). The angles stay.
    void set_puzzle_type(std::string_view puzzle_type);

    // The drawn model. Callers may change it directly and then call update().
    RigidPuzzleModel& model() { return *_model; }
    const RigidPuzzleModel& model() const { return *_model; }

    // PuzzleView
    // Stops the view's own animation (the turn shown is completed, queued turns are
    // dropped), resets the model and, for the Square-1, applies each move of the
    // setting square1_initial_rotation; then repaints.
    void reset() override;
    void set_interactive(bool enabled) override;
    bool is_interactive() const override { return _interactive; }
    // Caller-driven: shows the move (in notation, or the setting's Skewb notation)
    // at progress of its full angle. The first call of a turn takes the move's turn
    // from the model; later calls only change the angle until finish_animation. The
    // model is not changed and the timer is not started. Ignored while the view's
    // own queue runs, so that a caller cannot bend a turn the view will apply.
    void set_animation_state(std::string_view move, double progress) override {
        set_animation_state(move, progress, std::nullopt);
    }
    void set_animation_state(std::string_view move, double progress, RigidPuzzleModel::NotationMode notation);
    // Ends the turn shown without applying it; the queue is kept.
    void finish_animation() override;
    void apply_model_move(std::string_view move) override { _model->apply_move(move); }
    void apply_model_scramble(std::string_view text) override { _model->apply_scramble(text); }

    // The animated move of live solving. A turn of the queue still running is
    // completed at once with every queued turn (no signal); a caller-driven turn
    // shown is dropped. A move that the model refuses now is ignored; a Square-1
    // pair with both amounts non-zero is animated as its top and then its bottom
    // turn; a move without a turn is applied at once. False when nothing was made:
    // an empty move, or one the model refuses now (a slice the Square-1's shape blocks).
    bool apply_move(std::string_view move);
    // Applies the move to the model at once and repaints; any animation is left alone.
    void apply_move_immediate(std::string_view move, RigidPuzzleModel::NotationMode notation = std::nullopt);
    // Like finish_animation, and the queue is emptied too.
    void clear_animation_state();
    bool is_solved() const { return _model->is_solved(); }


    // The turn shown now, if any.
    bool anim_active() const { return _active.has_value(); }
    // The turn shown came from the view's own queue.
    bool own_turn_running() const { return _active.has_value() && _own_turn; }
    Vec3 anim_axis() const { return _active ? _active->axis : Vec3{0.0, 1.0, 0.0}; }
    double anim_angle() const { return _anim_angle; }
    double anim_target_angle() const { return _active ? _active->angle_deg : 0.0; }
    std::vector<int> anim_indices() const { return _active ? _active->affected_pieces : std::vector<int>{}; }
    // Fraction of the full angle added per tick.
    double anim_speed() const { return _anim_speed; }
    const std::deque<MoveAnimation>& anim_queue() const { return _queue; }
    bool anim_timer_active() const { return _timer.isActive(); }

    // The model's faces with the shown turn applied; empty when the model fails.
    std::vector<RenderFace> render_faces() const;
    // The polygons one repaint draws at a size.
    std::vector<PuzzleDrawFace> draw_list(const QSize& size) const;
    std::vector<PuzzleDrawFace> draw_list() const { return draw_list(size()); }
    // The repaint itself, on any painter covering size (the widget or an image).
    void paint_puzzle(QPainter& painter, const QSize& size) const;

public slots:
    // One tick of the view's own animation (the timer calls it every 16 ms).
    void _on_tick();

signals:
    // A turn of the view's own queue completed and the queue is empty.
    void animation_finished();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    void _stop_animation();
    void _complete_own_turns_now();
    void _start_next_turn();
    void _end_turn();

    std::string _puzzle_type;
    std::unique_ptr<RigidPuzzleModel> _model;
    bool _interactive = true;
    bool _dragging = false;
    QPoint _last_pos;

    // The turn shown: its axis, full angle and pieces, and on_complete to apply it.
    std::optional<MoveAnimation> _active;
    bool _own_turn = false;
    double _anim_angle = 0.0;
    double _anim_speed = 1.0;
    std::deque<MoveAnimation> _queue;
    QTimer _timer;
};

}  // namespace korvane
