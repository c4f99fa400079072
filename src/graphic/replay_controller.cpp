#include "graphic/replay_controller.h"

#include "core/clock.h"
#include "core/console.h"
#include "core/settings_manager.h"
#include "graphic/replay_move_rules.h"

#include <algorithm>
#include <exception>
#include <sstream>

namespace korvane {

namespace {

std::vector<std::string> blank_split(const std::string& text) {
    std::vector<std::string> tokens;
    std::istringstream in(text);
    for (std::string token; in >> token;) tokens.push_back(token);
    return tokens;
}

}  // namespace

ReplayController::ReplayController(ReplayViewTarget* cube_view, const Clock& clock, QObject* parent)
    : QObject(parent), canvas(cube_view), _clock(clock) {
    _play_timer.setInterval(PLAY_INTERVAL_MS);
    _anim_timer.setInterval(ANIM_INTERVAL_MS);
    connect(&_play_timer, &QTimer::timeout, this, &ReplayController::_on_play_tick);
    connect(&_anim_timer, &QTimer::timeout, this, &ReplayController::_on_anim_tick);
}

ReplayController::~ReplayController() = default;

double ReplayController::anim_duration() const {
    if (_custom_anim_duration) return *_custom_anim_duration;
    return SettingsManager::instance().get_puzzle_move_speed(puzzle_type);
}

// ---- routing

bool ReplayController::_uses_special_view() const {
    return puzzle_canvas != nullptr && (puzzle_type == "square1" || puzzle_type == "skewb" || puzzle_type == "pyraminx");
}

ReplayViewTarget* ReplayController::_active_view() const { return _uses_special_view() ? puzzle_canvas : canvas; }

ReplayViewTarget::Notation ReplayController::_move_notation() const {
    if (puzzle_type == "skewb" && replay_notation_mode) return std::string_view(*replay_notation_mode);
    return std::nullopt;
}

void ReplayController::_apply_to_model(const std::string& move) {
    if (ReplayViewTarget* view = _active_view()) view->apply_move(move, _move_notation());
}

void ReplayController::_end_turn_display() {
    if (ReplayViewTarget* view = _active_view()) view->end_turn_display();
}

void ReplayController::_repaint() {
    if (ReplayViewTarget* view = _active_view()) view->repaint();
}

void ReplayController::_reset_model() {
    ReplayViewTarget* view = _active_view();
    if (view == nullptr) return;
    view->reset_model();
    if (_uses_special_view()) {
        // Stored scrambles of the special puzzles are always in the standard notation.
        if (puzzle_type == "square1") {
            for (const std::string& token : tokenize_square1_scramble(current_scramble)) view->apply_move(token, std::nullopt);
        } else {
            for (const std::string& token : blank_split(current_scramble)) view->apply_move(token, std::string_view("wca"));
        }
    } else {
        view->apply_scramble(current_scramble);
    }
    view->repaint();
}

// ---- clock and rows

void ReplayController::_set_clock(std::int64_t ms) {
    replay_current_offset = ms;
    emit time_updated(QString::fromStdString(replay_clock_text(ms)));
}

void ReplayController::_emit_row(const ReplayEvent& event) {
    if (event.row_idx) emit list_scroll_requested(*event.row_idx);
}

// ---- loading

void ReplayController::load_scramble(const std::string& scramble) {
    stop_all();
    current_scramble = scramble;
    events.clear();
    current_idx = 0;
    start_offset_time = 0;
    total_replay_time = 0;
    _inspection_done = false;
    _reset_model();
    _set_clock(0);
}

void ReplayController::load_replay_data(const std::string& scramble, std::vector<ReplayEvent> replay_events) {
    stop_all();
    std::stable_sort(replay_events.begin(), replay_events.end(),
                     [](const ReplayEvent& a, const ReplayEvent& b) { return a.time < b.time; });
    current_scramble = scramble;
    events = std::move(replay_events);
    current_idx = 0;
    _inspection_done = false;
    if (events.empty()) {
        start_offset_time = 0;
        total_replay_time = 0;
    } else {
        start_offset_time = events.front().time;
        total_replay_time = events.back().time;
        if (final_display_time == 0) final_display_time = total_replay_time;
    }
    _reset_model();
    _set_clock(start_offset_time);
}

// ---- play and pause

bool ReplayController::toggle_play() {
    if (is_playing)
        pause();
    else
        play();
    return is_playing;
}

void ReplayController::play() {
    if (current_idx >= static_cast<int>(events.size())) {
        reset_to_start();
        return;
    }
    // The inspection is applied at once and the solve plays on from the same press: a
    // first press that only ended the inspection showed nothing for a log without one.
    if (!_inspection_done) _complete_inspection();
    if (current_idx < static_cast<int>(events.size())) _start_playing();
}

void ReplayController::pause() {
    if (!is_playing) return;
    _play_timer.stop();
    is_playing = false;
}

void ReplayController::stop_all() {
    _play_timer.stop();
    _anim_timer.stop();
    is_playing = false;
    _execution_queue.clear();
    if (is_animating || _current_anim_move) _end_turn_display();
    is_animating = false;
    _current_anim_move.reset();
}

void ReplayController::_complete_inspection() {
    const int count = static_cast<int>(events.size());
    while (current_idx < count && events[current_idx].time < 0) {
        const ReplayEvent& event = events[current_idx];
        if (event.is_move()) _apply_to_model(event.data);
        _emit_row(event);
        ++current_idx;
    }
    _repaint();
    _inspection_done = true;
    _set_clock(0);
    if (current_idx < count) emit list_scroll_requested(events[current_idx].row_idx.value_or(0));
    emit replay_finished();
}

void ReplayController::_start_playing() {
    is_playing = true;
    _play_zero_ms = _clock.now_ms() - replay_current_offset;
    _play_timer.start();
}

void ReplayController::_on_play_tick() {
    try {
        if (!is_playing) {
            _play_timer.stop();
            return;
        }
        const int count = static_cast<int>(events.size());
        const std::int64_t now = _clock.now_ms() - _play_zero_ms;
        const bool all_fired_before = current_idx >= count;
        const std::int64_t shown =
            all_fired_before && final_display_time > 0 ? std::min(now, final_display_time) : now;
        replay_current_offset = now;
        emit time_updated(QString::fromStdString(replay_clock_text(shown)));

        bool fired_last = false;
        while (current_idx < count && events[current_idx].time <= now) {
            if (is_animating) _complete_turn_now();
            const ReplayEvent event = events[current_idx];
            ++current_idx;
            _emit_row(event);
            if (event.is_move()) _start_turn(event.data);
            if (current_idx == count) fired_last = true;
        }
        if (fired_last && final_display_time > 0)
            emit time_updated(QString::fromStdString(replay_clock_text(final_display_time)));

        if (current_idx >= count && !is_animating) {
            pause();
            if (final_display_time > 0)
                emit time_updated(QString::fromStdString(replay_clock_text(final_display_time)));
            emit replay_finished();
        }
    } catch (const std::exception& e) {
        stop_all();
        console_line(std::string("[Replay] Playback stopped: ") + e.what());
    }
}

// ---- turn animation

void ReplayController::_start_turn(const std::string& move) {
    _current_anim_move = move;
    is_animating = true;
    _anim_start_ms = _clock.now_ms();
    if (anim_duration() <= 0.0) {
        // No time to show a turn: the move lands at once, and queued single moves follow.
        _complete_turn_now();
        _start_next_queued();
        return;
    }
    _anim_timer.start();
}

void ReplayController::_complete_turn_now() {
    _anim_timer.stop();
    if (_current_anim_move) {
        _apply_to_model(*_current_anim_move);
        _end_turn_display();
    }
    is_animating = false;
    _current_anim_move.reset();
}

void ReplayController::_start_next_queued() {
    if (is_animating || _execution_queue.empty()) return;
    const std::string move = _execution_queue.front();
    _execution_queue.pop_front();
    _start_turn(move);
}

void ReplayController::_on_anim_tick() {
    try {
        if (!is_animating || !_current_anim_move) {
            _anim_timer.stop();
            is_animating = false;
            return;
        }
        const double duration = anim_duration();
        const double elapsed = static_cast<double>(_clock.now_ms() - _anim_start_ms) / 1000.0;
        const double progress = duration > 0.0 ? elapsed / duration : 1.0;
        if (progress >= 1.0) {
            _complete_turn_now();
            _start_next_queued();
            return;
        }
        const double eased = 1.0 - (1.0 - progress) * (1.0 - progress);
        if (ReplayViewTarget* view = _active_view()) view->show_turn(*_current_anim_move, eased, _move_notation());
    } catch (const std::exception& e) {
        stop_all();
        console_line(std::string("[Replay] Animation stopped: ") + e.what());
    }
}

void ReplayController::push_singleshot_move(const std::string& move) {
    if (is_animating) _complete_turn_now();
    _execution_queue.push_back(move);
    _start_next_queued();
}

// ---- seeks

void ReplayController::_settle_for_seek() {
    if (is_animating) _complete_turn_now();
    // Queued live moves belong to the state before the seek; played after it they
    // would turn the replayed position.
    _execution_queue.clear();
    pause();
}

void ReplayController::reset_to_start() {
    _settle_for_seek();
    current_idx = 0;
    _inspection_done = false;
    _reset_model();
    _set_clock(start_offset_time);
    emit list_scroll_requested(0);
    emit replay_finished();
}

void ReplayController::jump_to_index(int index) {
    _settle_for_seek();
    if (events.empty()) return;
    const int target = std::clamp(index, 0, static_cast<int>(events.size()) - 1);
    _reset_model();
    _inspection_done = false;
    for (int i = 0; i <= target; ++i) {
        const ReplayEvent& event = events[i];
        if (event.is_move()) _apply_to_model(event.data);
        if (event.time >= 0) _inspection_done = true;
    }
    current_idx = target + 1;
    _repaint();
    _set_clock(events[target].time);
    emit list_scroll_requested(events[target].row_idx.value_or(0));
}

void ReplayController::jump_to_end() {
    _settle_for_seek();
    _reset_model();
    for (const ReplayEvent& event : events) {
        if (event.is_move()) _apply_to_model(event.data);
    }
    current_idx = static_cast<int>(events.size());
    _inspection_done = true;
    _repaint();
    _set_clock(final_display_time);
    if (!events.empty()) emit list_scroll_requested(events.back().row_idx.value_or(0));
}

// ---- stepping

void ReplayController::step_forward() {
    if (is_playing) return;
    if (is_animating) _complete_turn_now();
    const int count = static_cast<int>(events.size());
    while (current_idx < count) {
        const ReplayEvent event = events[current_idx];
        ++current_idx;
        _emit_row(event);
        if (event.is_move()) {
            _start_turn(event.data);
            _set_clock(event.time);
            return;
        }
    }
}

void ReplayController::step_backward() {
    if (is_playing) return;
    if (is_animating) _complete_turn_now();
    while (current_idx > 0) {
        --current_idx;
        const ReplayEvent event = events[current_idx];
        _emit_row(event);
        if (event.is_move()) {
            _start_turn(invert_replay_move(event.data));
            _set_clock(current_idx > 0 ? events[current_idx - 1].time : start_offset_time);
            return;
        }
    }
}

}  // namespace korvane
