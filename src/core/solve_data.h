#pragma once

#include "core/codes.h"

#include <cstdint>
#include <optional>
#include <string>

namespace korvane {

// One timer solve.
struct SolveData {
    std::optional<std::int64_t> id;
    double timestamp = 0.0;  // seconds since the epoch
    std::int64_t time_ms = 0;  // raw time, before any penalty
    std::string scramble;
    Penalty penalty = Penalty::NONE;
    std::string session_name = "Main";
    CubeSizeCode cube_size = 3;

    // Absent for DNF; +2000 ms for +2.
    std::optional<std::int64_t> final_time_ms() const;
    // "DNF", or the final time in seconds with three decimals, "+" appended for +2.
    std::string display_text() const;

    friend bool operator==(const SolveData&, const SolveData&) = default;
};

// Milliseconds as seconds with exactly three decimals ("12.345"), exact integer arithmetic.
std::string format_ms_3dp(std::int64_t ms);

}  // namespace korvane
