#pragma once

#include <optional>
#include <string_view>

namespace korvane {

// What the replay controller needs of a 3D view: a model it resets, turns and
// scrambles, and a turn display it drives frame by frame. The cube view and the
// special-puzzle view each get a small adapter (replay_view_adapters.h); tests
// give the controller a recording fake.
class ReplayViewTarget {
public:
    // The Skewb notation of a move; absent: the setting. Other puzzles ignore it.
    using Notation = std::optional<std::string_view>;

    virtual ~ReplayViewTarget() = default;

    // Drops any turn display and returns the model to its solved start (for the
    // Square-1 with the user's starting rotation). No repaint.
    virtual void reset_model() = 0;
    // Applies a whole scramble text to the model in the view's own notation.
    virtual void apply_scramble(std::string_view text) = 0;
    // Applies one move to the model at once; a move the model refuses changes nothing.
    virtual void apply_move(std::string_view move, Notation notation) = 0;
    // Shows move part-turned (progress 0..1 of its angle); the model is not changed.
    virtual void show_turn(std::string_view move, double progress, Notation notation) = 0;
    // Ends the turn display without applying its move.
    virtual void end_turn_display() = 0;
    virtual void repaint() = 0;
};

}  // namespace korvane
