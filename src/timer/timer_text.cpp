#include "timer/timer_text.h"

#include "core/time_text.h"
#include "timer/countdown_rules.h"

namespace korvane {

std::string format_timer_time(std::int64_t ms) { return single_time_text(ms < 0 ? 0 : ms); }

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
