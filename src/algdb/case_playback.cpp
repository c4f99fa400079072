/*
 * Keeps the position in a list of moves and the progress of one animated move, with no view or
 * timer involved. MoveList counts the moves it hands out, and MoveAnimation turns one of them into
 * one or more parts that advance() returns as each ends. The caller applies the returned text to
 * its own puzzle, so list and view stay in step only if it applies what it is given.
 */
#include "algdb/case_playback.h"

#include "algdb/case_start_state.h"
#include "algdb/move_colors.h"

#include <algorithm>

namespace korvane::playback {

std::vector<std::string> history_tokens(std::string_view moves, std::string_view size_key) {
    if (size_key == "square1") return case_start::parse_square1_moves(moves);
    return split_moves(moves);
}

std::string history_row_text(std::size_t index, std::string_view token) {
    return std::to_string(index + 1) + ". " + std::string(token);
}

// At 0.5 s this gives 600 ms; the extra 100 ms lets the animation end before the next tick.
int play_interval_ms(double speed_s) { return std::max(50, static_cast<int>(speed_s * 1000) + 100); }

int settings_interval_ms(double speed_s) { return std::max(50, static_cast<int>(speed_s * 1000)); }

// At 0.5 s a frame adds 0.032, so a move ends on its 32nd frame (31 give 0.992).
double frame_step(double speed_s) { return speed_s > 0 ? 0.016 / speed_s : 1.0; }

double eased_progress(double t) { return t * (2.0 - t); }

void MoveList::load(std::vector<std::string> moves) {
    _moves = std::move(moves);
    _index = 0;
}

void MoveList::clear() {
    _moves.clear();
    _index = 0;
}

std::optional<std::string> MoveList::step_forward() {
    if (at_end()) return std::nullopt;
    return _moves[_index++];
}

std::optional<std::string> MoveList::step_back(std::string_view size_key) {
    if (_index == 0) return std::nullopt;
    --_index;
    // The index is lowered first, so it already points at the move being undone.
    const std::vector<std::string> inverse = case_start::reverse_moves({_moves[_index]}, size_key);
    // An empty token has no inverse; nothing then turns, but the step is taken.
    return inverse.empty() ? std::string() : inverse.front();
}

std::optional<std::vector<std::string>> MoveList::jump_to_row(int row) {
    if (row < 0 || static_cast<std::size_t>(row) >= _moves.size()) return std::nullopt;
    _index = static_cast<std::size_t>(row) + 1;
    return std::vector<std::string>(_moves.begin(), _moves.begin() + static_cast<std::ptrdiff_t>(_index));
}

std::vector<std::string> MoveList::jump_to_end() {
    _index = _moves.size();
    return _moves;
}

void MoveAnimation::start(const std::string& move, std::string_view size_key) {
    _queue.clear();
    _progress = 0.0;
    if (size_key == "skewb") {
        std::vector<std::string> parts = case_start::expand_skewb_shorthand(move);
        // expand_skewb_shorthand() returns at least the move itself, so front() is valid.
        _pending = parts.front();
        _queue.assign(parts.begin() + 1, parts.end());
    } else {
        _pending = move;
    }
}

std::optional<std::string> MoveAnimation::advance(double step) {
    if (!_pending) return std::nullopt;
    _progress += step;
    if (_progress < 1.0) return std::nullopt;
    std::optional<std::string> done = std::move(_pending);
    // Moving from an optional leaves it holding a value, and active() would still say true without
    // the reset.
    _pending.reset();
    _progress = 0.0;
    if (!_queue.empty()) {
        _pending = _queue.front();
        _queue.erase(_queue.begin());
    }
    return done;
}

std::vector<std::string> MoveAnimation::finish() {
    std::vector<std::string> rest;
    if (_pending) rest.push_back(*_pending);
    rest.insert(rest.end(), _queue.begin(), _queue.end());
    _pending.reset();
    _queue.clear();
    _progress = 0.0;
    return rest;
}

}  // namespace korvane::playback
