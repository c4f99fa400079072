#include "core/clock.h"

#include <chrono>

namespace korvane {

std::int64_t SystemClock::now_ms() const {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

double SystemClock::wall_seconds() const {
    using namespace std::chrono;
    return duration_cast<microseconds>(system_clock::now().time_since_epoch()).count() / 1e6;
}

const Clock& system_clock() {
    static const SystemClock clock;
    return clock;
}

}  // namespace korvane
