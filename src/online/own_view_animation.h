#pragma once

#include "core/clock.h"
#include "online/interval_timer.h"

#include <QObject>

#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <string>

namespace korvane {

class PuzzleView;

// The turns of the user's own puzzle view during a battle, drawn one after another at the
// speed the puzzle's setting gives; a long backlog is applied at once to catch up. The
// clock and the timer are injected so that tests step them.
class OwnViewAnimation : public QObject {
    Q_OBJECT
public:
    explicit OwnViewAnimation(QObject* parent = nullptr);
    ~OwnViewAnimation() override;

    // Replaces the clock and the timer; what is queued stays queued.
    void set_timing(const Clock& clock, std::unique_ptr<IntervalTimer> timer);
    // The view the turns go to (null for none) and the room's size code, for the speed.
    void set_view(PuzzleView* view, int cube_size);
    void queue_move(const std::string& move);
    // Drops what waits and finishes the turn on the view.
    void stop();
    // The puzzle, after every turn drawn or waiting, is solved (checked on a copy).
    bool solved_after_queue() const;

    const std::deque<std::string>& queue() const { return _queue; }
    const std::optional<std::string>& current_move() const { return _current; }

private:
    void _start_next();
    void _on_tick();

    const Clock* _clock = &system_clock();
    std::unique_ptr<IntervalTimer> _timer;
    PuzzleView* _view = nullptr;
    int _cube_size = 3;
    std::deque<std::string> _queue;
    std::optional<std::string> _current;
    std::int64_t _start_time = 0;  // monotonic milliseconds
    double _duration = 0.08;
};

}  // namespace korvane
