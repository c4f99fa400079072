// Playing an algorithm on the algorithm tab's preview, without a view or a
// timer: the playback list and its position, the history rows, the timer
// intervals, and the progress of one animated move (with the Skewb shorthand
// chain). The tab drives these from its two timers and applies the moves they
// hand out to its view. Qt-free, so the stepping rules are tested on their own.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace korvane::playback {

// The move tokens of an algorithm's moves: Square-1 tokens for "square1" (a
// turn with both amounts non-zero becomes two tokens), runs without white
// space for every other size.
std::vector<std::string> history_tokens(std::string_view moves, std::string_view size_key);

// The text of history row index (from 0): "1. R".
std::string history_row_text(std::size_t index, std::string_view token);

// The playback timer's interval while playing: the time of one move plus
// 100 ms, never below 50 ms.
int play_interval_ms(double speed_s);
// The interval the settings give the playback timer: one move time, at least 50 ms.
int settings_interval_ms(double speed_s);
// The linear progress one 16 ms animation frame adds; a speed of 0 or below
// ends a move on its first frame.
double frame_step(double speed_s);
// The eased turn shown on the puzzle view for linear progress t: fast start,
// slow end (t = 0.5 shows 75 %).
double eased_progress(double t);

// The playback list and how many of its moves the view has received since the
// start state. The next move to play is at index().
class MoveList {
public:
    void load(std::vector<std::string> moves);
    void clear();

    const std::vector<std::string>& moves() const { return _moves; }
    std::size_t index() const { return _index; }
    bool at_end() const { return _index >= _moves.size(); }
    // The history row to show as current: the last move played, or -1 at the start.
    int current_row() const { return static_cast<int>(_index) - 1; }

    // The move at the index, counted as played; none at the end.
    std::optional<std::string> step_forward();
    // Takes the last played move back and returns its inverse, read as a
    // move of size_key; none at the start.
    std::optional<std::string> step_back(std::string_view size_key);
    // Back to the start state.
    void rewind() { _index = 0; }
    // The moves the view needs on top of its start state to show the state
    // after history row row (moves 0 to row), with the index set just past
    // it. A row outside the list changes nothing and gives none.
    std::optional<std::vector<std::string>> jump_to_row(int row);
    // Every move, the index at the end.
    std::vector<std::string> jump_to_end();

private:
    std::vector<std::string> _moves;
    std::size_t _index = 0;
};

// One move being animated, frame by frame, and the moves still queued behind
// it when it is one part of a Skewb shorthand (S, S', H, H'), which plays as
// four moves but counts as one playback move.
class MoveAnimation {
public:
    // Starts the animation of move (expanded first when it is a Skewb
    // shorthand and size_key is "skewb"). An animation still running is
    // replaced; callers finish it first.
    void start(const std::string& move, std::string_view size_key);
    bool active() const { return _pending.has_value(); }
    const std::optional<std::string>& pending_move() const { return _pending; }
    double progress() const { return _progress; }
    const std::vector<std::string>& queue() const { return _queue; }

    // One frame of step. Returns the move to apply now when the pending move's
    // animation has ended; the next queued shorthand move, if any, then
    // becomes the pending move at progress 0.
    std::optional<std::string> advance(double step);
    // Whether the whole move (every queued part) has been applied.
    bool finished() const { return !active(); }
    // Ends at once: the pending move and every queued one, in order, for the
    // caller to apply without animation. Empty when nothing was animating.
    std::vector<std::string> finish();

private:
    std::optional<std::string> _pending;
    std::vector<std::string> _queue;
    double _progress = 0.0;
};

}  // namespace korvane::playback
