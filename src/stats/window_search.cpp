#include "stats/window_search.h"

#include <algorithm>
#include <bit>
#include <limits>

namespace korvane::window_search {

Series Series::from_solves(std::span<const SolveData> solves) {
    Series s;
    s.ms.resize(solves.size());
    s.dnf.resize(solves.size());
    for (std::size_t i = 0; i < solves.size(); ++i) {
        const auto v = solves[i].final_time_ms();
        s.ms[i] = v.value_or(0);
        s.dnf[i] = v ? 0 : 1;
    }
    return s;
}

namespace {

using Wide = __int128;

// Every window sum fits in an int64 when n times the largest magnitude does; otherwise the walks
// run with 128-bit sums so that outlandish stored times cannot overflow.
bool sums_fit_int64(const Series& series, std::size_t n) {
    std::uint64_t max_abs = 0;
    for (std::size_t i = 0; i < series.size(); ++i) {
        if (series.dnf[i]) continue;
        const std::int64_t v = series.ms[i];
        const std::uint64_t a = v < 0 ? 0ULL - static_cast<std::uint64_t>(v) : static_cast<std::uint64_t>(v);
        max_abs = std::max(max_abs, a);
    }
    return max_abs <= static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()) / n;
}

bool poll_abort(std::size_t start, const AbortCheck& abort) {
    return start % 100 == 0 && abort && abort();
}

// Dense ranks of the finite values (0 .. distinct-1); a DNF gets the top rank, distinct.size().
struct Ranks {
    std::vector<std::int64_t> distinct;
    std::vector<std::int32_t> rank;
};

// -1 marks a DNF here.
Ranks rank_finite_values(const Series& series) {
    Ranks r;
    const std::size_t count = series.size();
    r.rank.assign(count, -1);
    bool any = false;
    std::int64_t lo = 0, hi = 0;
    for (std::size_t i = 0; i < count; ++i) {
        if (series.dnf[i]) continue;
        const std::int64_t v = series.ms[i];
        if (!any) lo = hi = v;
        lo = std::min(lo, v);
        hi = std::max(hi, v);
        any = true;
    }
    if (!any) return r;
    const std::uint64_t range = static_cast<std::uint64_t>(hi) - static_cast<std::uint64_t>(lo);
    if (range < 4ULL * count + 65536ULL) {
        // Times in ms span a narrow range: a direct table ranks them in linear time.
        std::vector<std::int32_t> slot(range + 1, 0);
        for (std::size_t i = 0; i < count; ++i)
            if (!series.dnf[i]) slot[static_cast<std::uint64_t>(series.ms[i]) - static_cast<std::uint64_t>(lo)] = 1;
        for (std::uint64_t k = 0; k <= range; ++k) {
            if (!slot[k]) continue;
            slot[k] = static_cast<std::int32_t>(r.distinct.size());
            r.distinct.push_back(static_cast<std::int64_t>(static_cast<std::uint64_t>(lo) + k));
        }
        for (std::size_t i = 0; i < count; ++i)
            if (!series.dnf[i]) r.rank[i] = slot[static_cast<std::uint64_t>(series.ms[i]) - static_cast<std::uint64_t>(lo)];
        return r;
    }
    for (std::size_t i = 0; i < count; ++i)
        if (!series.dnf[i]) r.distinct.push_back(series.ms[i]);
    std::sort(r.distinct.begin(), r.distinct.end());
    r.distinct.erase(std::unique(r.distinct.begin(), r.distinct.end()), r.distinct.end());
    for (std::size_t i = 0; i < count; ++i) {
        if (series.dnf[i]) continue;
        r.rank[i] = static_cast<std::int32_t>(
            std::lower_bound(r.distinct.begin(), r.distinct.end(), series.ms[i]) - r.distinct.begin());
    }
    return r;
}

Ranks rank_values(const Series& series) {
    Ranks r = rank_finite_values(series);
    const auto top = static_cast<std::int32_t>(r.distinct.size());
    for (auto& k : r.rank)
        if (k < 0) k = top;
    return r;
}

// A set of ranks with successor and predecessor queries in O(log64 size): one bit per rank, and
// above it one bit per non-empty word, up to a single word.
class RankSet {
public:
    explicit RankSet(std::size_t size) {
        std::size_t words = size;
        do {
            words = (words + 63) / 64;
            _levels.emplace_back(words, 0);
        } while (words > 1);
    }

    void insert(std::size_t x) {
        for (auto& level : _levels) {
            level[x >> 6] |= std::uint64_t{1} << (x & 63);
            x >>= 6;
        }
    }

    void erase(std::size_t x) {
        for (auto& level : _levels) {
            level[x >> 6] &= ~(std::uint64_t{1} << (x & 63));
            if (level[x >> 6]) break;
            x >>= 6;
        }
    }

    // The smallest member above x; one must exist.
    std::size_t next(std::size_t x) const {
        std::size_t level = 0;
        for (;; ++level) {
            const unsigned bit = x & 63;
            const std::uint64_t above = bit == 63 ? 0 : _levels[level][x >> 6] & (~std::uint64_t{0} << (bit + 1));
            if (above) {
                x = (x & ~std::size_t{63}) | static_cast<std::size_t>(std::countr_zero(above));
                break;
            }
            x >>= 6;
        }
        while (level > 0) {
            --level;
            x = (x << 6) | static_cast<std::size_t>(std::countr_zero(_levels[level][x]));
        }
        return x;
    }

    // The largest member below x; one must exist.
    std::size_t prev(std::size_t x) const {
        std::size_t level = 0;
        for (;; ++level) {
            const std::uint64_t below = _levels[level][x >> 6] & ((std::uint64_t{1} << (x & 63)) - 1);
            if (below) {
                x = (x & ~std::size_t{63}) | static_cast<std::size_t>(63 - std::countl_zero(below));
                break;
            }
            x >>= 6;
        }
        while (level > 0) {
            --level;
            x = (x << 6) | static_cast<std::size_t>(63 - std::countl_zero(_levels[level][x]));
        }
        return x;
    }

private:
    std::vector<std::vector<std::uint64_t>> _levels;
};

// The window as a sorted multiset of ranks (DNF is the top rank), and for a few fixed k the k-th
// smallest element with the sum of the k smallest. One insert or removal moves each k-th element
// by at most one place, so a step costs O(1) plus the neighbour searches of the rank set.
template <typename Sum>
class WindowOrder {
public:
    WindowOrder(const Ranks& ranks, std::vector<std::size_t> ks)
        : _value(ranks.distinct), _count(ranks.distinct.size() + 1, 0), _present(ranks.distinct.size() + 1) {
        _value.push_back(0);  // DNFs add nothing; the walk never uses a sum that holds one
        for (const std::size_t k : ks) _bounds.push_back({k, 0, 0, 0});
    }

    // Call once the first window is in, before any erase. (Until then every bound sits at rank 0,
    // where inserts leave it alone.)
    void place_bounds() {
        for (auto& b : _bounds) {
            std::size_t before = 0;
            Sum sum = 0;
            std::size_t r = 0;
            while (before + static_cast<std::size_t>(_count[r]) < b.k) {
                before += static_cast<std::size_t>(_count[r]);
                sum += static_cast<Sum>(_count[r]) * _value[r];
                ++r;
            }
            b.rank = r;
            b.copy = static_cast<std::int64_t>(b.k - before);
            b.sum = sum + static_cast<Sum>(b.copy) * _value[r];
        }
    }

    void insert(std::size_t x) {
        if (_count[x]++ == 0) _present.insert(x);
        for (auto& b : _bounds) {
            if (x >= b.rank) continue;  // an equal rank joins behind the k-th element
            // x joins the k smallest and pushes the old k-th element out.
            b.sum -= _value[b.rank];
            b.sum += _value[x];
            if (b.copy > 1) {
                --b.copy;
            } else {
                b.rank = _present.prev(b.rank);
                b.copy = _count[b.rank];
            }
        }
    }

    // y must be in the window. Leaves at least max k elements.
    void erase(std::size_t y) {
        for (auto& b : _bounds) {
            if (y > b.rank) continue;
            if (y == b.rank && b.copy < _count[y]) continue;  // a copy behind the k-th one leaves
            // The next element in order becomes the k-th.
            b.sum -= _value[y];
            if (y < b.rank && b.copy < _count[b.rank]) {
                ++b.copy;
            } else {
                b.rank = _present.next(b.rank);
                b.copy = 1;
            }
            b.sum += _value[b.rank];
        }
        if (--_count[y] == 0) _present.erase(y);
    }

    // Sum of the k smallest for the i-th k given at construction.
    Sum smallest(std::size_t i) const { return _bounds[i].sum; }

private:
    struct Bound {
        std::size_t k;
        std::size_t rank;
        std::int64_t copy;  // 1-based among the copies of rank
        Sum sum;
    };
    std::vector<std::int64_t> _value;
    std::vector<std::int64_t> _count;
    RankSet _present;
    std::vector<Bound> _bounds;
};

template <typename Sum>
Result trimmed_walk(const Series& series, std::size_t n, std::size_t t, const AbortCheck& abort) {
    const Ranks ranks = rank_values(series);
    const std::vector<std::int32_t>& r = ranks.rank;
    auto rank = [&](std::size_t i) { return static_cast<std::size_t>(r[i]); };
    const std::size_t dnf_rank = ranks.distinct.size();
    WindowOrder<Sum> order(ranks, {t, n - t});
    const auto kept = static_cast<Sum>(n - 2 * t);

    Result result;
    Sum best = 0;
    std::size_t dnfs = 0;
    auto evaluate = [&](std::size_t start) {
        if (dnfs > t) return;
        // DNFs sort last and there are at most t of them, so elements t .. n-t-1 are all times.
        const Sum sum = order.smallest(1) - order.smallest(0);
        if (!result.found || sum < best) {
            best = sum;
            result.found = true;
            result.start = start;
        }
    };
    for (std::size_t i = 0; i < n; ++i) {
        dnfs += rank(i) == dnf_rank;
        order.insert(rank(i));
    }
    order.place_bounds();
    evaluate(0);
    for (std::size_t i = 1; i + n <= r.size(); ++i) {
        if (poll_abort(i, abort)) return Result{false, true, 0, 0};
        const std::size_t out = rank(i - 1);
        const std::size_t in = rank(i + n - 1);
        if (out != in) {
            // Erase first: n-1 elements still hold the k-th element of both bounds (t >= 1).
            order.erase(out);
            order.insert(in);
            dnfs += (in == dnf_rank);
            dnfs -= (out == dnf_rank);
        }
        evaluate(i);
    }
    if (result.found) result.value_ms = static_cast<std::int64_t>(best / kept);
    return result;
}

template <typename Sum>
Result mean_walk(const Series& series, std::size_t n, bool exclude_dnf, const AbortCheck& abort) {
    const auto& ms = series.ms;
    const auto& dnf = series.dnf;
    Result result;
    Sum best_sum = 0;
    std::int64_t best_count = 0;
    Sum sum = 0;
    std::int64_t valid = 0;
    auto evaluate = [&](std::size_t start) {
        const auto size = static_cast<std::int64_t>(n);
        if (exclude_dnf ? valid == 0 : valid != size) return;
        // sum/valid < best_sum/best_count, compared without division.
        const bool better = !result.found ||
            static_cast<Wide>(sum) * best_count < static_cast<Wide>(best_sum) * valid;
        if (better) {
            best_sum = sum;
            best_count = valid;
            result.found = true;
            result.start = start;
        }
    };
    for (std::size_t i = 0; i < n; ++i) {
        sum += ms[i];
        valid += 1 - dnf[i];
    }
    evaluate(0);
    for (std::size_t i = 1; i + n <= ms.size(); ++i) {
        if (poll_abort(i, abort)) return Result{false, true, 0, 0};
        // Remove first, so the running sum never holds more than n values. DNFs carry 0.
        sum -= ms[i - 1];
        sum += ms[i + n - 1];
        valid += dnf[i - 1] - dnf[i + n - 1];
        evaluate(i);
    }
    if (result.found) result.value_ms = static_cast<std::int64_t>(best_sum / best_count);
    return result;
}

}  // namespace

Result best_trimmed_average(const Series& series, std::size_t n, std::size_t trim, const AbortCheck& abort) {
    if (n == 0 || series.size() < n || 2 * trim >= n) return {};
    // Without trimming a single DNF spoils a window, which is the mean with DNFs counted.
    if (trim == 0) return best_mean(series, n, false, abort);
    return sums_fit_int64(series, n) ? trimmed_walk<std::int64_t>(series, n, trim, abort)
                                     : trimmed_walk<Wide>(series, n, trim, abort);
}

Result best_mean(const Series& series, std::size_t n, bool exclude_dnf, const AbortCheck& abort) {
    if (n == 0 || series.size() < n) return {};
    return sums_fit_int64(series, n) ? mean_walk<std::int64_t>(series, n, exclude_dnf, abort)
                                     : mean_walk<Wide>(series, n, exclude_dnf, abort);
}

}  // namespace korvane::window_search
