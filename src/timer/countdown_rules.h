#pragma once

#include "core/codes.h"

#include <cstdint>

namespace korvane {

// WCA inspection: 15 s, +2 after that, DNF after 17 s.
inline constexpr std::int64_t INSPECTION_MS = 15000;
inline constexpr std::int64_t DNF_AFTER_MS = 17000;
// Warning levels: 1 from 8 s left, 2 from 3 s left.
inline constexpr std::int64_t WARNING_1_REMAINING_MS = 8000;
inline constexpr std::int64_t WARNING_2_REMAINING_MS = 3000;

// The penalty a solve started `elapsed_ms` into inspection receives.
constexpr Penalty inspection_penalty(std::int64_t elapsed_ms) {
    if (elapsed_ms > DNF_AFTER_MS) return Penalty::DNF;
    if (elapsed_ms > INSPECTION_MS) return Penalty::PLUS_2;
    return Penalty::NONE;
}

// 0, 1 or 2 for the time left; only meaningful while no penalty applies.
constexpr int inspection_warning_level(std::int64_t elapsed_ms) {
    const std::int64_t remaining = INSPECTION_MS - elapsed_ms;
    if (remaining <= WARNING_2_REMAINING_MS) return 2;
    if (remaining <= WARNING_1_REMAINING_MS) return 1;
    return 0;
}

}  // namespace korvane
