#pragma once

#include "graphic/replay_view_target.h"

namespace korvane {

class Cube3DCanvas;
class Puzzle3DCanvas;

// The cube view as the replay controller drives it: its model takes the moves and
// scrambles, its own turn display shows the eased turn.
class CubeViewTarget final : public ReplayViewTarget {
public:
    explicit CubeViewTarget(Cube3DCanvas* view) : _view(view) {}

    void reset_model() override;
    void apply_scramble(std::string_view text) override;
    void apply_move(std::string_view move, Notation notation) override;
    void show_turn(std::string_view move, double progress, Notation notation) override;
    void end_turn_display() override;
    void repaint() override;

private:
    Cube3DCanvas* _view;
};

// The special-puzzle view (Square-1, Skewb, Pyraminx). Its reset applies the
// Square-1 starting rotation; ending a turn also drops the view's own queue, so
// nothing the view animated by itself is left to land on a replayed position.
class SpecialViewTarget final : public ReplayViewTarget {
public:
    explicit SpecialViewTarget(Puzzle3DCanvas* view) : _view(view) {}

    void reset_model() override;
    void apply_scramble(std::string_view text) override;
    void apply_move(std::string_view move, Notation notation) override;
    void show_turn(std::string_view move, double progress, Notation notation) override;
    void end_turn_display() override;
    void repaint() override;

private:
    Puzzle3DCanvas* _view;
};

}  // namespace korvane
