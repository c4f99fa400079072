/*
 * Turns computed statistics and recent solves into the strings of the statistics panel. Whole-set
 * values are written into a label-to-text map the caller passes in, while a current window is
 * computed here from the newest solves. StatsCalculator does the formatting of times; this code
 * decides when a value has no text and shows NO_VALUE instead.
 */
#include "stats/stats_texts.h"

#include <cmath>
#include <cstdio>

namespace korvane::stats_texts {

const std::string NO_VALUE = "-";

std::string ms_text(std::optional<double> ms) {
    if (!ms || *ms == 0.0) return NO_VALUE;
    // The fraction is dropped, not rounded: 12345.9 ms is formatted as 12345.
    return StatsCalculator::format_time(static_cast<std::int64_t>(std::trunc(*ms)));
}

std::string ms_text(std::optional<std::int64_t> ms) {
    if (!ms || *ms == 0) return NO_VALUE;
    return StatsCalculator::format_time(*ms);
}

void put_whole_set(StatsCalculator::CalculatedStats& values, std::optional<double> mean,
                   std::optional<std::int64_t> median, std::optional<std::int64_t> best,
                   std::optional<std::int64_t> worst, std::optional<double> stddev) {
    values["Mean"] = ms_text(mean);
    values["Median"] = ms_text(median);
    // Best and Worst are single solves: truncated, as the timer showed them.
    values["Best"] = best && *best != 0 ? StatsCalculator::format_single(*best) : NO_VALUE;
    values["Worst"] = worst && *worst != 0 ? StatsCalculator::format_single(*worst) : NO_VALUE;
    if (!stddev || *stddev == 0.0) {
        values["StdDev"] = NO_VALUE;
    } else {
        char buf[64];
        // The deviation comes in ms: 1234.0 is written as "1.23".
        std::snprintf(buf, sizeof buf, "%.2f", *stddev / 1000.0);
        values["StdDev"] = buf;
    }
}

std::string current_window_text(std::span<const SolveData> recent, const CurrentWindow& def) {
    // This check also keeps last() within its precondition, that n is no larger than the span.
    if (recent.size() < def.n) return NO_VALUE;
    const std::span<const SolveData> window = recent.last(def.n);
    if (!def.mean) return StatsCalculator::_calculate_ao_subset(window, static_cast<long long>(def.n));
    std::int64_t sum = 0;
    for (const SolveData& s : window) {
        const auto v = s.final_time_ms();
        if (!v) return "DNF";
        sum += *v;
    }
    // Integer division drops the remainder: 10000 ms over 3 solves gives 3333.
    return StatsCalculator::format_time(sum / static_cast<std::int64_t>(window.size()));
}

}  // namespace korvane::stats_texts
