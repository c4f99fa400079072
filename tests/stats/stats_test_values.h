#pragma once

// Values the statistics tests share: the penalty codes of graphic-mode rows as stored, and
// the open end of a period.
#include "core/codes.h"

#include <limits>

namespace korvane::test {

inline constexpr int CODE_OK = static_cast<int>(GraphicPenalty::OK);
inline constexpr int CODE_P2 = static_cast<int>(GraphicPenalty::PLUS_2);
inline constexpr int CODE_DNF = static_cast<int>(GraphicPenalty::DNF);
inline constexpr double INF = std::numeric_limits<double>::infinity();

}  // namespace korvane::test
