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
bool fits_int64(std::uint64_t max_abs, std::size_t n) {
    return max_abs <= static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()) / n;
}

std::uint64_t magnitude(std::int64_t v) {
    return v < 0 ? 0ULL - static_cast<std::uint64_t>(v) : static_cast<std::uint64_t>(v);
}

bool sums_fit_int64(const Series& series, std::size_t n) {
    std::uint64_t max_abs = 0;
    for (std::size_t i = 0; i < series.size(); ++i)
        if (!series.dnf[i]) max_abs = std::max(max_abs, magnitude(series.ms[i]));
    return fits_int64(max_abs, n);
}

bool poll_abort(std::size_t start, const AbortCheck& abort) {
    return start % 100 == 0 && abort && abort();
}

}  // namespace

Ranking Ranking::of(const Series& series) {
    Ranking r;
    const std::size_t count = series.size();
    r.rank.resize(count);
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
    if (!any) {
        std::fill(r.rank.begin(), r.rank.end(), 0u);  // all DNF: the top rank is 0
        return r;
    }
    const std::uint64_t range = static_cast<std::uint64_t>(hi) - static_cast<std::uint64_t>(lo);
    auto offset = [&](std::size_t i) { return static_cast<std::uint64_t>(series.ms[i]) - static_cast<std::uint64_t>(lo); };
    if (range < 4ULL * count + 65536ULL) {
        // Times in ms span a narrow range: a direct table ranks them in linear time.
        BigVector<std::uint32_t> slot(range + 1, 0);
        for (std::size_t i = 0; i < count; ++i)
            if (!series.dnf[i]) slot[offset(i)] = 1;
        for (std::uint64_t k = 0; k <= range; ++k) {
            if (!slot[k]) continue;
            slot[k] = static_cast<std::uint32_t>(r.distinct.size());
            r.distinct.push_back(static_cast<std::int64_t>(static_cast<std::uint64_t>(lo) + k));
        }
        const auto top = r.dnf_rank();
        for (std::size_t i = 0; i < count; ++i) r.rank[i] = series.dnf[i] ? top : slot[offset(i)];
        return r;
    }
    for (std::size_t i = 0; i < count; ++i)
        if (!series.dnf[i]) r.distinct.push_back(series.ms[i]);
    std::sort(r.distinct.begin(), r.distinct.end());
    r.distinct.erase(std::unique(r.distinct.begin(), r.distinct.end()), r.distinct.end());
    const auto top = r.dnf_rank();
    for (std::size_t i = 0; i < count; ++i) {
        r.rank[i] = series.dnf[i] ? top
                                  : static_cast<std::uint32_t>(
                                        std::lower_bound(r.distinct.begin(), r.distinct.end(), series.ms[i]) -
                                        r.distinct.begin());
    }
    return r;
}

std::uint64_t Ranking::max_magnitude() const {
    if (distinct.empty()) return 0;
    return std::max(magnitude(distinct.front()), magnitude(distinct.back()));
}

namespace {

// Counts of ranks with successor and predecessor searches in O(log64 size): above the counts,
// one bit per rank with a count, one bit per non-empty word of those, up to a single word. The
// window changes every step, so an update rewrites its bit on every level without a branch.
class RankCounts {
public:
    explicit RankCounts(std::size_t size) : _count(size, 0) {
        std::size_t words = size;
        std::size_t total = 0;
        do {
            words = (words + 63) / 64;
            _offset[_levels++] = total;
            total += words;
        } while (words > 1);
        _words.assign(total, 0);
    }

    std::int32_t operator[](std::size_t x) const { return _count[x]; }

    void add(std::size_t x) { mark(x, ++_count[x] != 0); }
    void remove(std::size_t x) { mark(x, --_count[x] != 0); }

    // The smallest rank above x with a count; one must exist.
    std::size_t next(std::size_t x) const {
        std::size_t level = 0;
        for (;; ++level) {
            const unsigned bit = x & 63;
            const std::uint64_t above = bit == 63 ? 0 : word(level, x >> 6) & (~std::uint64_t{0} << (bit + 1));
            if (above) {
                x = (x & ~std::size_t{63}) | static_cast<std::size_t>(std::countr_zero(above));
                break;
            }
            x >>= 6;
        }
        while (level > 0) {
            --level;
            x = (x << 6) | static_cast<std::size_t>(std::countr_zero(word(level, x)));
        }
        return x;
    }

    // The largest rank below x with a count; one must exist.
    std::size_t prev(std::size_t x) const {
        std::size_t level = 0;
        for (;; ++level) {
            const std::uint64_t below = word(level, x >> 6) & ((std::uint64_t{1} << (x & 63)) - 1);
            if (below) {
                x = (x & ~std::size_t{63}) | static_cast<std::size_t>(63 - std::countl_zero(below));
                break;
            }
            x >>= 6;
        }
        while (level > 0) {
            --level;
            x = (x << 6) | static_cast<std::size_t>(63 - std::countl_zero(word(level, x)));
        }
        return x;
    }

private:
    void mark(std::size_t x, bool present) {
        for (std::size_t level = 0; level < _levels; ++level) {
            std::uint64_t& w = _words[_offset[level] + (x >> 6)];
            const unsigned bit = x & 63;
            w = (w & ~(std::uint64_t{1} << bit)) | (std::uint64_t{present} << bit);
            present = w != 0;
            x >>= 6;
        }
    }

    std::uint64_t word(std::size_t level, std::size_t index) const { return _words[_offset[level] + index]; }

    BigVector<std::int32_t> _count;
    BigVector<std::uint64_t> _words;
    std::size_t _offset[11] = {};  // 64^11 exceeds any size_t
    std::size_t _levels = 0;
};

// The window as a sorted multiset of ranks (DNF is the top rank, worth 0), with the k-th smallest
// and the k-th largest element and the sums of the k smallest and of the k largest. An insert or a
// removal moves each end by at most one place, and only when it lands among the k at that end, so
// a step mostly costs two counter updates; a neighbour search runs only when an end moves.
template <typename Sum>
class WindowOrder {
public:
    WindowOrder(const Ranking& ranking, std::size_t k)
        : _value(ranking.distinct.begin(), ranking.distinct.end()), _count(ranking.distinct.size() + 1), _k(k) {
        _value.push_back(0);  // DNFs add nothing to a sum
        // Until place_ends, inserts must leave the ends alone: the low end sits at rank 0 and the
        // high end at the top rank, where no insert is strictly beyond them.
        _high.rank = ranking.distinct.size();
    }

    // Call once the first window is in, before any erase.
    void place_ends() {
        std::size_t before = 0;
        Sum sum = 0;
        std::size_t r = 0;
        while (before + static_cast<std::size_t>(_count[r]) < _k) {
            before += static_cast<std::size_t>(_count[r]);
            sum += static_cast<Sum>(_count[r]) * _value[r];
            ++r;
        }
        _low = {r, static_cast<std::int32_t>(_k - before), 0};
        _low.sum = sum + static_cast<Sum>(_low.copy) * _value[r];

        before = 0;
        sum = 0;
        r = _value.size() - 1;
        while (before + static_cast<std::size_t>(_count[r]) < _k) {
            before += static_cast<std::size_t>(_count[r]);
            sum += static_cast<Sum>(_count[r]) * _value[r];
            --r;
        }
        _high = {r, static_cast<std::int32_t>(_k - before), 0};
        _high.sum = sum + static_cast<Sum>(_high.copy) * _value[r];
    }

    void insert(std::size_t x) {
        _count.add(x);
        // An equal rank joins behind the end element, so only a strictly further one moves an end.
        if (x < _low.rank) {
            _low.sum += _value[x] - _value[_low.rank];
            if (_low.copy > 1) {
                --_low.copy;
            } else {
                _low.rank = _count.prev(_low.rank);
                _low.copy = _count[_low.rank];
            }
        }
        if (x > _high.rank) {
            _high.sum += _value[x] - _value[_high.rank];
            if (_high.copy > 1) {
                --_high.copy;
            } else {
                _high.rank = _count.next(_high.rank);
                _high.copy = _count[_high.rank];
            }
        }
    }

    // y must be in the window, which keeps more than k elements.
    void erase(std::size_t y) {
        // A copy behind the end element leaves without moving it; otherwise the next element
        // inward becomes the end.
        if (y < _low.rank || (y == _low.rank && _low.copy == _count[y])) {
            _low.sum -= _value[y];
            if (y < _low.rank && _low.copy < _count[_low.rank]) {
                ++_low.copy;
            } else {
                _low.rank = _count.next(_low.rank);
                _low.copy = 1;
            }
            _low.sum += _value[_low.rank];
        }
        if (y > _high.rank || (y == _high.rank && _high.copy == _count[y])) {
            _high.sum -= _value[y];
            if (y > _high.rank && _high.copy < _count[_high.rank]) {
                ++_high.copy;
            } else {
                _high.rank = _count.prev(_high.rank);
                _high.copy = 1;
            }
            _high.sum += _value[_high.rank];
        }
        _count.remove(y);
    }

    Sum smallest() const { return _low.sum; }
    Sum largest() const { return _high.sum; }

private:
    struct End {
        std::size_t rank = 0;
        std::int32_t copy = 0;  // 1-based among the copies of rank, counted from this end
        Sum sum = 0;
    };
    BigVector<std::int64_t> _value;
    RankCounts _count;
    std::size_t _k;
    End _low;
    End _high;
};

template <typename Sum>
Result trimmed_walk(const Series& series, const Ranking& ranking, std::size_t n, std::size_t t,
                    const AbortCheck& abort) {
    const std::uint32_t* r = ranking.rank.data();
    const std::int64_t* ms = series.ms.data();
    const std::size_t dnf_rank = ranking.dnf_rank();
    WindowOrder<Sum> order(ranking, t);
    const auto kept = static_cast<Sum>(n - 2 * t);

    Result result;
    Sum best = 0;
    Sum total = 0;  // all finite values of the window; DNFs carry 0 in the series
    std::size_t dnfs = 0;
    auto evaluate = [&](std::size_t start) {
        if (dnfs > t) return;
        // DNFs sort last and there are at most t of them, so the kept part holds times only.
        const Sum sum = total - order.smallest() - order.largest();
        if (!result.found || sum < best) {
            best = sum;
            result.found = true;
            result.start = start;
        }
    };
    for (std::size_t i = 0; i < n; ++i) {
        dnfs += r[i] == dnf_rank;
        total += ms[i];
        order.insert(r[i]);
    }
    order.place_ends();
    evaluate(0);
    const std::size_t count = series.size();
    for (std::size_t i = 1; i + n <= count; ++i) {
        if (poll_abort(i, abort)) return Result{false, true, 0, 0};
        const std::size_t out = r[i - 1];
        const std::size_t in = r[i + n - 1];
        if (out != in) {
            // Erase first: n-1 elements still hold both ends (n > 2t).
            order.erase(out);
            order.insert(in);
            dnfs += (in == dnf_rank);
            dnfs -= (out == dnf_rank);
            total += ms[i + n - 1] - ms[i - 1];
        }
        evaluate(i);
    }
    if (result.found) result.value_ms = static_cast<std::int64_t>(best / kept);
    return result;
}

// Trimming one per side: the kept sum is the window's total less its smallest and its largest
// element (a single DNF is the largest and adds nothing to the total). The smallest and largest
// of every window come from block-wise running extremes (van Herk / Gil-Werman): with blocks of
// n values, a window is a suffix of one block and a prefix of the next, so each step costs a few
// comparisons without branches and no ranking is needed.
template <typename Sum>
Result trim_one_walk(const Series& series, std::size_t n, const AbortCheck& abort) {
    constexpr std::int64_t TOP = std::numeric_limits<std::int64_t>::max();
    const std::int64_t* ms = series.ms.data();
    const std::uint8_t* dnf = series.dnf.data();
    const std::size_t count = series.size();
    // A DNF sorts above every time; where the largest element is used, the window has no DNF.
    auto key = [&](std::size_t i) { return dnf[i] ? TOP : ms[i]; };
    BigVector<std::int64_t> suffix_min(n), suffix_max(n);

    Result result;
    Sum best = 0;
    Sum total = 0;  // the window's times; DNFs carry 0 in the series
    std::size_t dnfs = 0;
    for (std::size_t i = 0; i + 1 < n; ++i) {
        total += ms[i];
        dnfs += dnf[i];
    }
    for (std::size_t block = 0; block + n <= count; block += n) {
        std::int64_t lo = TOP, hi = std::numeric_limits<std::int64_t>::min();
        for (std::size_t j = n; j-- > 0;) {
            const std::int64_t k = key(block + j);
            lo = std::min(lo, k);
            hi = std::max(hi, k);
            suffix_min[j] = lo;
            suffix_max[j] = hi;
        }
        std::int64_t prefix_min = TOP, prefix_max = std::numeric_limits<std::int64_t>::min();
        for (std::size_t j = 0; j < n; ++j) {
            const std::size_t start = block + j;
            const std::size_t last = start + n - 1;
            if (last >= count) break;
            if (start > 0 && poll_abort(start, abort)) return Result{false, true, 0, 0};
            // Window start .. last: the suffix of this block from j, and the next block's first j.
            total += ms[last];
            dnfs += dnf[last];
            if (j > 0) {
                const std::int64_t k = key(last);
                prefix_min = std::min(prefix_min, k);
                prefix_max = std::max(prefix_max, k);
            }
            if (dnfs <= 1) {
                const std::int64_t low = std::min(suffix_min[j], prefix_min);
                const Sum sum = total - low - (dnfs == 0 ? std::max(suffix_max[j], prefix_max) : 0);
                if (!result.found || sum < best) {
                    best = sum;
                    result.found = true;
                    result.start = start;
                }
            }
            total -= ms[start];
            dnfs -= dnf[start];
        }
    }
    if (result.found) result.value_ms = static_cast<std::int64_t>(best / static_cast<Sum>(n - 2));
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
    if (trim == 0) return best_mean(series, n, false, abort);
    if (trim == 1) {
        return sums_fit_int64(series, n + 2) ? trim_one_walk<std::int64_t>(series, n, abort)
                                             : trim_one_walk<Wide>(series, n, abort);
    }
    return best_trimmed_average(series, Ranking::of(series), n, trim, abort);
}

Result best_trimmed_average(const Series& series, const Ranking& ranking, std::size_t n, std::size_t trim,
                            const AbortCheck& abort) {
    if (n == 0 || series.size() < n || 2 * trim >= n) return {};
    // Without trimming a single DNF spoils a window, which is the mean with DNFs counted.
    if (trim == 0) return best_mean(series, ranking, n, false, abort);
    const bool narrow = fits_int64(ranking.max_magnitude(), n + 2);
    if (trim == 1) return narrow ? trim_one_walk<std::int64_t>(series, n, abort) : trim_one_walk<Wide>(series, n, abort);
    // The window's total and the trimmed ends are running sums: Sum must hold n values, and the
    // totals difference of a step two more.
    return narrow ? trimmed_walk<std::int64_t>(series, ranking, n, trim, abort)
                  : trimmed_walk<Wide>(series, ranking, n, trim, abort);
}

Result best_mean(const Series& series, std::size_t n, bool exclude_dnf, const AbortCheck& abort) {
    if (n == 0 || series.size() < n) return {};
    return sums_fit_int64(series, n) ? mean_walk<std::int64_t>(series, n, exclude_dnf, abort)
                                     : mean_walk<Wide>(series, n, exclude_dnf, abort);
}

Result best_mean(const Series& series, const Ranking& ranking, std::size_t n, bool exclude_dnf,
                 const AbortCheck& abort) {
    if (n == 0 || series.size() < n) return {};
    return fits_int64(ranking.max_magnitude(), n) ? mean_walk<std::int64_t>(series, n, exclude_dnf, abort)
                                                  : mean_walk<Wide>(series, n, exclude_dnf, abort);
}

}  // namespace korvane::window_search
