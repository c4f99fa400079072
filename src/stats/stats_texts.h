#pragma once

#include "core/solve_data.h"
#include "stats/stats_calculator.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

// The value texts both statistics pages (timer solves and graphic-mode solves) write the same
// way, so that the same solves give the same panel on either page.
namespace korvane::stats_texts {

// The text of a value that has too few solves. A string, not a literal: g++ 12 warns falsely
// about assigning a literal to a mapped string at -O3.
extern const std::string NO_VALUE;

// The current windows of the panel, in the order it fills them.
struct CurrentWindow {
    const char* label;
    std::size_t n;
    bool mean;  // a plain mean (Mo) rather than a trimmed average (Ao)
};
inline constexpr CurrentWindow CURRENT_WINDOWS[] = {
    {"Mo3", 3, true},    {"Mo100", 100, true}, {"Mo1000", 1000, true}, {"Ao5", 5, false},
    {"Ao12", 12, false}, {"Ao50", 50, false},  {"Ao100", 100, false},  {"Ao1000", 1000, false},
};

// A whole-set value in ms as its text: "-" when absent or 0.
std::string ms_text(std::optional<double> ms);
std::string ms_text(std::optional<std::int64_t> ms);

// Mean, Median, Best, Worst and StdDev of a whole set (population deviation in ms, shown in
// seconds with two decimals; "-" when absent or 0).
void put_whole_set(StatsCalculator::CalculatedStats& values, std::optional<double> mean,
                   std::optional<std::int64_t> median, std::optional<std::int64_t> best,
                   std::optional<std::int64_t> worst, std::optional<double> stddev);

// The value of the newest `window.n` solves of `recent` (oldest first): "-" with fewer solves;
// a mean is spoiled by any DNF, an average is trimmed.
std::string current_window_text(std::span<const SolveData> recent, const CurrentWindow& window);

}  // namespace korvane::stats_texts
