#pragma once

#include "core/big_block.h"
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
    BigVector<std::int64_t> ms;  // final time; 0 where dnf is set
    BigVector<std::uint8_t> dnf;

    static Series from_solves(std::span<const SolveData> solves);
    std::size_t size() const { return ms.size(); }
};

// Dense ranks of a series' finite values, built once and shared by every trimmed search over the
// same series. A DNF has the top rank, distinct.size().
struct Ranking {
    std::vector<std::int64_t> distinct;  // ascending
    BigVector<std::uint32_t> rank;       // one per value of the series

    // O(N) for times in a narrow ms range, O(N log N) otherwise.
    static Ranking of(const Series& series);
    std::uint32_t dnf_rank() const { return static_cast<std::uint32_t>(distinct.size()); }
    // Largest magnitude of a finite value; 0 without any.
    std::uint64_t max_magnitude() const;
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
// The ranking, then O(1) per window step plus, when the trimmed ends change, a rank-set
// neighbour search of O(log64 N).
Result best_trimmed_average(const Series& series, std::size_t n, std::size_t trim,
                            const AbortCheck& abort = {});
// The same over a ranking of the series made by Ranking::of, so several sizes share it.
Result best_trimmed_average(const Series& series, const Ranking& ranking, std::size_t n, std::size_t trim,
                            const AbortCheck& abort = {});

// Best mean of n consecutive values. Without exclude_dnf only windows free of DNFs qualify; with
// it a window counts by the mean of its valid values and only all-DNF windows are skipped. O(N).
Result best_mean(const Series& series, std::size_t n, bool exclude_dnf, const AbortCheck& abort = {});
// The same, taking the value range from the series' ranking instead of a pass of its own.
Result best_mean(const Series& series, const Ranking& ranking, std::size_t n, bool exclude_dnf,
                 const AbortCheck& abort = {});

}  // namespace korvane::window_search
