#pragma once

#include "graphic/replay_view_target.h"

#include <QObject>
#include <QString>
#include <QTimer>

#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <vector>

namespace korvane {

class Clock;

// One step of a replay: a move, or a "log" marker (the timer start at 0).
struct ReplayEvent {
    std::string type = "move";
    std::string data;
    // Milliseconds from the timer start; negative during inspection.
    std::int64_t time = 0;
    // The History row that shows this event.
    std::optional<int> row_idx;

    bool is_move() const { return type == "move"; }
    friend bool operator==(const ReplayEvent&, const ReplayEvent&) = default;
};

// Plays a recorded solve on the 3D tab's views: the scrambled start, the inspection
// moves in one go, then the solve moves at their recorded times with an eased turn
// each; pause, single steps both ways and jumps to the start, the end or any event.
// It also animates the live moves of a cube solve one at a time.
//
// The views come as ReplayViewTarget adapters: the cube view always, the
// special-puzzle view once set; Square-1, Skewb and Pyraminx go to the latter.
// Times come from the injected monotonic clock; the two timers only say when to
// look at it (tests call the tick slots themselves). GUI thread only.
class ReplayController : public QObject {
    Q_OBJECT

public:
    static constexpr int PLAY_INTERVAL_MS = 15;
    static constexpr int ANIM_INTERVAL_MS = 10;

    ReplayController(ReplayViewTarget* canvas, const Clock& clock, QObject* parent = nullptr);
    ~ReplayController() override;

    void set_puzzle_canvas(ReplayViewTarget* view) { puzzle_canvas = view; }
    void set_puzzle_type(const std::string& type) { puzzle_type = type; }

    // Seconds per turn: the custom value when one is set, else the user's move
    // speed for the puzzle type. A value of 0 or below turns at once.
    double anim_duration() const;
    void set_anim_duration(double seconds) { _custom_anim_duration = seconds; }
    void reset_custom_anim_duration() { _custom_anim_duration.reset(); }

    void load_scramble(const std::string& scramble);
    // Events out of time order are sorted by time (stably, so events of one time
    // keep their order and every event keeps its row).
    void load_replay_data(const std::string& scramble, std::vector<ReplayEvent> replay_events);

    // Returns whether the controller plays afterwards.
    bool toggle_play();
    // At the end of the list: back to the start. Otherwise the inspection not yet applied is
    // applied at once, and the solve plays from the clock's position.
    void play();
    void pause();
    void stop_all();

    void reset_to_start();
    void jump_to_index(int index);
    void jump_to_end();
    void step_forward();
    void step_backward();
    void push_singleshot_move(const std::string& move);

    bool inspection_done() const { return _inspection_done; }
    const std::optional<std::string>& current_anim_move() const { return _current_anim_move; }
    const std::deque<std::string>& execution_queue() const { return _execution_queue; }
    bool play_timer_active() const { return _play_timer.isActive(); }
    bool anim_timer_active() const { return _anim_timer.isActive(); }

    ReplayViewTarget* canvas = nullptr;
    ReplayViewTarget* puzzle_canvas = nullptr;
    std::string puzzle_type = "cube";

    // Sorted by time; written directly by cross-hint replays.
    std::vector<ReplayEvent> events;
    int current_idx = 0;
    std::string current_scramble;

    bool is_playing = false;
    bool is_animating = false;

    std::int64_t replay_current_offset = 0;
    std::int64_t start_offset_time = 0;
    std::int64_t total_replay_time = 0;
    std::int64_t final_display_time = 0;

    // The Skewb notation the replay was recorded in; absent: the setting.
    std::optional<std::string> replay_notation_mode;

public slots:
    void _on_play_tick();
    void _on_anim_tick();

signals:
    void time_updated(const QString& text);
    void list_scroll_requested(int row);
    void replay_finished();

private:
    bool _uses_special_view() const;
    ReplayViewTarget* _active_view() const;
    ReplayViewTarget::Notation _move_notation() const;

    void _apply_to_model(const std::string& move);
    void _end_turn_display();
    void _reset_model();
    void _repaint();

    void _set_clock(std::int64_t ms);
    void _emit_row(const ReplayEvent& event);
    void _complete_inspection();
    void _start_playing();
    void _start_turn(const std::string& move);
    void _complete_turn_now();
    void _start_next_queued();
    // Completes a turn in flight, drops queued single moves and pauses.
    void _settle_for_seek();

    const Clock& _clock;
    bool _inspection_done = false;
    std::int64_t _play_zero_ms = 0;
    std::optional<std::string> _current_anim_move;
    std::int64_t _anim_start_ms = 0;
    std::optional<double> _custom_anim_duration;
    std::deque<std::string> _execution_queue;
    QTimer _play_timer;
    QTimer _anim_timer;
};

}  // namespace korvane
