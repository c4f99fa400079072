#include "puzzle/random_state_support.h"

#include <QCoreApplication>
#include <QThread>

namespace korvane {

bool on_gui_thread() {
    const QCoreApplication* app = QCoreApplication::instance();
    return app && QThread::currentThread() == app->thread();
}

SearchLimits table_wait_limits(const SearchLimits& limits) {
    if (!on_gui_thread()) return limits;
    SearchLimits none = limits;
    none.budget_ms = 0;
    return none;
}

SearchDeadline::SearchDeadline(const SearchLimits& limits)
    : _clock(limits.clock ? limits.clock : &system_clock()), _abort(limits.abort),
      _deadline_ms(limits.budget_ms < 0 ? -1 : _clock->now_ms() + limits.budget_ms) {}

bool SearchDeadline::expired() {
    if (_expired) return true;
    if (_abort && _abort->load(std::memory_order_relaxed)) _expired = true;
    else if (_deadline_ms >= 0 && _clock->now_ms() >= _deadline_ms) _expired = true;
    return _expired;
}

}  // namespace korvane
