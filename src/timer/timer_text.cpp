#include "timer/timer_text.h"

#include "timer/countdown_rules.h"

#include <cstdio>

namespace korvane {

std::string format_timer_time(std::int64_t ms) {
    if (ms < 0) ms = 0;
    const std::int64_t minutes = ms / 60000;
    const std::int64_t secs = (ms / 1000) % 60;
    const std::int64_t centis = (ms / 10) % 100;
    char buf[48];
    if (minutes > 0) {
        std::snprintf(buf, sizeof buf, "%lld:%02lld.%02lld", static_cast<long long>(minutes),
                      static_cast<long long>(secs), static_cast<long long>(centis));
    } else {
        std::snprintf(buf, sizeof buf, "%lld.%02lld", static_cast<long long>(secs), static_cast<long long>(centis));
    }
    return buf;
}

std::string inspection_text(std::int64_t elapsed_ms) {
    switch (inspection_penalty(elapsed_ms)) {
    case Penalty::DNF: return "DNF";
    case Penalty::PLUS_2: return "+2";
    case Penalty::NONE: break;
    }
    const std::int64_t remaining = INSPECTION_MS - (elapsed_ms < 0 ? 0 : elapsed_ms);
    // Ceiling of whole seconds left: "15" for the first second, "0" only at 15.0 s.
    return std::to_string((remaining + 999) / 1000);
}

}  // namespace korvane
