#include "online/own_view_animation.h"

#include "core/console.h"
#include "core/constants.h"
#include "online/remote_view_rules.h"
#include "puzzle/nxn_cube_model.h"
#include "view3d/cube3d_canvas.h"
#include "view3d/puzzle3d_canvas.h"
#include "view3d/view_settings.h"

#include <exception>
#include <iterator>
#include <vector>

namespace korvane {

namespace {

constexpr int MY_ANIM_PERIOD_MS = 16;

std::string puzzle_type_of_room(int cube_size) {
    const auto special = CUBE_SIZE_TO_PUZZLE.find(cube_size);
    return special != CUBE_SIZE_TO_PUZZLE.end() ? special->second : std::string("cube");
}

}  // namespace

OwnViewAnimation::OwnViewAnimation(QObject* parent) : QObject(parent) {
    set_timing(system_clock(), std::make_unique<QtIntervalTimer>());
}

OwnViewAnimation::~OwnViewAnimation() {
    if (_timer) _timer->stop();
}

void OwnViewAnimation::set_timing(const Clock& clock, std::unique_ptr<IntervalTimer> timer) {
    if (_timer) _timer->stop();
    _clock = &clock;
    _timer = std::move(timer);
    _timer->set_callback([this] { _on_tick(); });
}

void OwnViewAnimation::set_view(PuzzleView* view, int cube_size) {
    _view = view;
    _cube_size = cube_size;
}

bool OwnViewAnimation::solved_after_queue() const {
    if (!_view) return false;
    std::vector<std::string> pending;
    if (_current) pending.push_back(*_current);
    pending.insert(pending.end(), _queue.begin(), _queue.end());
    // A copy: the view's own model changes only as its turns are drawn.
    if (const auto* special = qobject_cast<const Puzzle3DCanvas*>(_view)) {
        std::unique_ptr<RigidPuzzleModel> copy = special->model().clone();
        for (const std::string& move : pending) copy->apply_move(move);
        return copy->is_solved();
    }
    if (const auto* cube = qobject_cast<const Cube3DCanvas*>(_view)) {
        NxNCubeModel copy = cube->model;
        for (const std::string& move : pending) copy.apply_move(move);
        return copy.is_solved();
    }
    return false;
}

void OwnViewAnimation::queue_move(const std::string& move) {
    if (!_view) return;
    _queue.push_back(move);
    if (!_timer->is_active()) _start_next();
}

void OwnViewAnimation::_start_next() {
    if (_queue.empty()) {
        _current.reset();
        return;
    }
    if (RemoteViewRules::should_catch_up(_queue.size())) {
        std::vector<std::string> backlog(std::make_move_iterator(_queue.begin()),
                                         std::make_move_iterator(_queue.end()));
        _queue.clear();
        _current.reset();
        for (const std::string& move : backlog) _view->apply_model_move(move);
        _view->finish_animation();
        _view->update();
        return;
    }
    _current = std::move(_queue.front());
    _queue.pop_front();
    _start_time = _clock->now_ms();
    // Read at every turn: the speed setting may change during a battle.
    const double base =
        RemoteViewRules::sane_base_seconds(view_settings::puzzle_move_time(puzzle_type_of_room(_cube_size)));
    _duration = RemoteViewRules::turn_seconds(base, _queue.size());
    _timer->start(MY_ANIM_PERIOD_MS);
}

void OwnViewAnimation::_on_tick() {
    try {
        if (!_view) {
            stop();
            return;
        }
        if (!_current) {
            _timer->stop();
            _start_next();
            return;
        }
        const double progress = RemoteViewRules::turn_progress(_clock->now_ms() - _start_time, _duration);
        _view->set_animation_state(*_current, progress);
        if (progress < 1.0) return;
        const std::string done = std::move(*_current);
        _current.reset();
        _view->apply_model_move(done);
        _view->finish_animation();
        _view->update();
        _timer->stop();
        _start_next();
    } catch (const std::exception& e) {
        stop();
        console_line(std::string("[Online] Own view animation stopped: ") + e.what());
    }
}

void OwnViewAnimation::stop() {
    _queue.clear();
    _current.reset();
    if (_timer) _timer->stop();
    if (_view) _view->finish_animation();
}

}  // namespace korvane
