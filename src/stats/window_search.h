#pragma once

#include "core/solve_data.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <vector>

namespace korvane::window_search {

// The values of a solve list in a compact form: the walks below touch every solve once per
// window size, so they read 9 bytes a solve instead of a whole SolveData.
struct Series {
    std::vector<std::int64_t> ms;  // final time; 0 where dnf is set
    std::vector<std::uint8_t> dnf;

    static Series from_solves(std::span<const SolveData> solves);
    std::size_t size() const { return ms.size(); }
};

// Returns true to stop a search. Polled every 100 windows.
using AbortCheck = std::function<bool()>;

struct Result {
    bool found = false;    // some window qualified
    bool aborted = false;  // the abort check stopped the walk
    std::size_t start = 0;
    std::int64_t value_ms = 0;  // the winner's mean, truncated toward zero
};

// Best trimmed average of n consecutive values: each DNF counts as slower than any time, a window
// qualifies with at most `trim` DNFs, and the mean of its sorted elements trim .. n-trim-1 is its
// value. The oldest of equal windows wins. Sums are exact integers, so ties compare exactly.
// O(N log N) at worst (the ranking sort; linear for times in a narrow ms range), then O(1) per
// window step plus a rank-set neighbour search of O(log64 N).
Result best_trimmed_average(const Series& series, std::size_t n, std::size_t trim,
                            const AbortCheck& abort = {});

// Best mean of n consecutive values. Without exclude_dnf only windows free of DNFs qualify; with
// it a window counts by the mean of its valid values and only all-DNF windows are skipped. O(N).
Result best_mean(const Series& series, std::size_t n, bool exclude_dnf, const AbortCheck& abort = {});

}  // namespace korvane::window_search
