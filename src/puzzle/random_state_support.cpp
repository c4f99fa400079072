#include "puzzle/random_state_support.h"

#include "core/clock.h"
#include <QCoreApplication>
#include <QThread>

#include <algorithm>
#include <atomic>
#include <cerrno>

#if defined(_WIN32)
#include <windows.h>
#elif defined(__linux__)
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>
#endif

namespace korvane {

bool on_gui_thread() {
    const QCoreApplication* app = QCoreApplication::instance();
    return app && QThread::currentThread() == app->thread();
}

namespace {

std::atomic<bool> g_builds_in_background{false};
// Ten steps down gives a build about a tenth of a core that the window's thread also wants,
// and every idle core.
constexpr int BACKGROUND_NICE_STEP = 10;

}  // namespace

void set_table_builds_in_background(bool background) { g_builds_in_background.store(background); }
bool table_builds_in_background() { return g_builds_in_background.load(); }

void lower_this_thread_priority() {
#if defined(_WIN32)
    SetThreadPriority(GetCurrentThread(), THREAD_PRIORITY_BELOW_NORMAL);
#elif defined(__linux__)
    // On Linux the nice value belongs to the thread, and threads it creates inherit it.
    const auto tid = static_cast<id_t>(::syscall(SYS_gettid));
    errno = 0;
    const int current = ::getpriority(PRIO_PROCESS, tid);
    if (errno == 0) ::setpriority(PRIO_PROCESS, tid, std::min(current + BACKGROUND_NICE_STEP, 19));
#endif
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
