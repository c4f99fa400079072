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

// Dense ranks of the finite values (0 .. distinct-1), -1 for a DNF.
struct Ranks {
    std::vector<std::int64_t> distinct;
    std::vector<std::int32_t> rank;
};

Ranks rank_values(const Series& series) {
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

// Count and sum of the window's elements per rank range, for "sum of the k smallest" queries.
template <typename Sum>
class RankTree {
public:
    explicit RankTree(const std::vector<std::int64_t>& distinct)
        : _distinct(distinct), _nodes(distinct.size() + 1),
          _top(distinct.empty() ? 0 : std::bit_floor(distinct.size())) {}

    void add(std::int32_t rank, std::int64_t delta) {
        const Sum v = static_cast<Sum>(delta) * _distinct[static_cast<std::size_t>(rank)];
        for (std::size_t i = static_cast<std::size_t>(rank) + 1; i < _nodes.size(); i += i & (~i + 1)) {
            _nodes[i].count += delta;
            _nodes[i].sum += v;
        }
    }

    // Sum of the k smallest elements; k must not exceed the number held.
    Sum smallest(std::int64_t k) const {
        if (k <= 0) return 0;
        std::size_t pos = 0;
        Sum acc = 0;
        for (std::size_t step = _top; step; step >>= 1) {
            const std::size_t next = pos + step;
            if (next < _nodes.size() && _nodes[next].count < k) {
                pos = next;
                k -= _nodes[next].count;
                acc += _nodes[next].sum;
            }
        }
        // The k-th element and any remaining copies sit at rank pos.
        return acc + static_cast<Sum>(k) * _distinct[pos];
    }

private:
    struct Node {
        Sum sum = 0;
        std::int64_t count = 0;
    };
    const std::vector<std::int64_t>& _distinct;
    std::vector<Node> _nodes;
    std::size_t _top;
};

template <typename Sum>
Result trimmed_walk(const Series& series, std::size_t n, std::size_t t, const AbortCheck& abort) {
    const Ranks ranks = rank_values(series);
    const std::vector<std::int32_t>& r = ranks.rank;
    RankTree<Sum> tree(ranks.distinct);
    const auto lo = static_cast<std::int64_t>(t);
    const auto hi = static_cast<std::int64_t>(n - t);
    const auto kept = static_cast<Sum>(n - 2 * t);

    Result result;
    Sum best = 0;
    std::size_t dnfs = 0;
    auto evaluate = [&](std::size_t start) {
        if (dnfs > t) return;
        // DNFs sort last and there are at most t of them, so elements t .. n-t-1 are all finite.
        const Sum sum = tree.smallest(hi) - tree.smallest(lo);
        if (!result.found || sum < best) {
            best = sum;
            result.found = true;
            result.start = start;
        }
    };
    for (std::size_t i = 0; i < n; ++i) {
        if (r[i] < 0) ++dnfs;
        else tree.add(r[i], 1);
    }
    evaluate(0);
    for (std::size_t i = 1; i + n <= r.size(); ++i) {
        if (poll_abort(i, abort)) return Result{false, true, 0, 0};
        const std::int32_t out = r[i - 1];
        const std::int32_t in = r[i + n - 1];
        if (out != in) {
            if (out < 0) --dnfs;
            else tree.add(out, -1);
            if (in < 0) ++dnfs;
            else tree.add(in, 1);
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
