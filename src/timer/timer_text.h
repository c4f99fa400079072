#pragma once

#include <cstdint>
#include <string>

namespace korvane {

// The running timer label: "5.67", "1:05.40". Hundredths are truncated, never
// rounded, so the label never shows a time the solve has not reached yet.
// Negative input reads as 0.
std::string format_timer_time(std::int64_t ms);

// The inspection countdown label for `elapsed_ms` into the 15 s inspection:
// "15" down to "1", "0" at exactly 15.0 s, "+2" after 15 s, "DNF" after 17 s.
std::string inspection_text(std::int64_t elapsed_ms);

}  // namespace korvane
