#include "storage/solve_aggregates.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>

namespace korvane {

namespace {

// Below this many times a comparison sort is as quick.
constexpr std::ptrdiff_t RADIX_SORT_TIMES = 4096;

// Sorts times ascending by a radix sort of each one's offset from the smallest,
// one pass per 11 bits of their span (two for a few minutes' spread): a
// comparison sort of the half million times of a long period took a fifth of
// the period's run. Equal times are indistinguishable, so the order is the one
// std::sort gives.
void sort_times(std::vector<std::int64_t>::iterator first, std::vector<std::int64_t>::iterator last) {
    const std::ptrdiff_t n = last - first;
    if (n < RADIX_SORT_TIMES) {
        std::sort(first, last);
        return;
    }
    const auto [low, high] = std::minmax_element(first, last);
    const auto base = static_cast<std::uint64_t>(*low);
    const std::uint64_t span = static_cast<std::uint64_t>(*high) - base;
    if (span == 0) return;
    constexpr int DIGIT_BITS = 11;
    constexpr std::uint64_t DIGITS = std::uint64_t{1} << DIGIT_BITS;
    std::vector<std::uint64_t> keys(static_cast<std::size_t>(n));
    for (std::ptrdiff_t i = 0; i < n; ++i) keys[static_cast<std::size_t>(i)] = static_cast<std::uint64_t>(first[i]) - base;
    std::vector<std::uint64_t> other(keys.size());
    std::array<std::size_t, DIGITS> start{};
    for (int shift = 0; shift < 64 && (span >> shift) != 0; shift += DIGIT_BITS) {
        start.fill(0);
        for (const std::uint64_t k : keys) ++start[(k >> shift) & (DIGITS - 1)];
        std::size_t at = 0;
        for (std::size_t& s : start) {
            const std::size_t count = s;
            s = at;
            at += count;
        }
        for (const std::uint64_t k : keys) other[start[(k >> shift) & (DIGITS - 1)]++] = k;
        keys.swap(other);
    }
    for (std::ptrdiff_t i = 0; i < n; ++i) first[i] = static_cast<std::int64_t>(keys[static_cast<std::size_t>(i)] + base);
}

}  // namespace

void FilterAggregates::add(std::int64_t id, std::int64_t time_ms, int penalty) {
    _stats.reset();
    ++_total;
    _max_id = std::max(_max_id, id);
    if (penalty == 2) {
        ++_dnf_count;
        return;
    }
    const std::int64_t final_ms = time_ms + (penalty == 1 ? 2000 : 0);
    _finals.push_back(final_ms);
    _sum += final_ms;
    // Among equal times the lowest id wins, whatever order the rows come in.
    if (!_best || final_ms < *_best || (final_ms == *_best && id < *_best_id)) {
        _best = final_ms;
        _best_id = id;
    }
    if (!_worst || final_ms > *_worst || (final_ms == *_worst && id < *_worst_id)) {
        _worst = final_ms;
        _worst_id = id;
    }
}

BasicStats FilterAggregates::stats() {
    if (_stats) return *_stats;
    // The times added since the last call join the sorted ones by a merge.
    if (_sorted < _finals.size()) {
        const auto middle = _finals.begin() + static_cast<std::ptrdiff_t>(_sorted);
        sort_times(middle, _finals.end());
        std::inplace_merge(_finals.begin(), middle, _finals.end());
        _sorted = _finals.size();
    }
    BasicStats stats;
    stats.total = _total;
    stats.dnf_count = _dnf_count;
    stats.max_id = _max_id;
    if (!_finals.empty()) {
        stats.best = _best;
        stats.best_id = _best_id;
        stats.worst = _worst;
        stats.worst_id = _worst_id;
        const long double mean = _sum / static_cast<long double>(_finals.size());
        stats.mean = static_cast<double>(mean);
        if (_total > 1 && *stats.mean != 0.0) {
            long double squares = 0;
            for (const std::int64_t f : _finals) squares += (f - mean) * (f - mean);
            const long double variance = squares / static_cast<long double>(_finals.size());
            if (variance > 0) stats.stddev = static_cast<double>(std::sqrt(variance));
        }
        // The middle of all solves with the DNFs ranked slowest.
        const auto m = static_cast<std::size_t>(_total / 2);
        if (m < _finals.size()) stats.median = _finals[m];
    }
    _stats = stats;
    return stats;
}

std::optional<BasicStats> SolveAggregateCache::updated(const std::string& session_name, CubeSizeCode cube_size,
                                                       std::uint64_t generation,
                                                       const std::function<void(FilterAggregates&)>& catch_up) {
    std::lock_guard<std::mutex> lock(_mutex);
    for (auto it = _sets.begin(); it != _sets.end(); ++it) {
        if (it->session_name != session_name || it->cube_size != cube_size) continue;
        if (it->generation != generation) {
            _sets.erase(it);
            return std::nullopt;
        }
        _sets.splice(_sets.begin(), _sets, it);
        catch_up(it->aggregates);
        return it->aggregates.stats();
    }
    return std::nullopt;
}

bool SolveAggregateCache::holds(const std::string& session_name, CubeSizeCode cube_size, std::uint64_t generation) {
    std::lock_guard<std::mutex> lock(_mutex);
    return std::any_of(_sets.begin(), _sets.end(), [&](const Set& s) {
        return s.session_name == session_name && s.cube_size == cube_size && s.generation == generation;
    });
}

void SolveAggregateCache::store(const std::string& session_name, CubeSizeCode cube_size, std::uint64_t generation,
                                FilterAggregates aggregates) {
    std::lock_guard<std::mutex> lock(_mutex);
    _sets.remove_if([&](const Set& s) { return s.session_name == session_name && s.cube_size == cube_size; });
    _sets.push_front({session_name, cube_size, generation, std::move(aggregates)});
    while (_sets.size() > MAX_SETS) _sets.pop_back();
}

namespace {

constexpr unsigned char STORED_FORMAT = 1;
// Fields, in their stored order: total, DNF count, then the optional best,
// best id, worst, worst id, median, mean and deviation (flag bits 0 to 6).
constexpr std::size_t STORED_FIELDS = 9;
constexpr std::size_t STORED_OPTIONAL = 7;
constexpr std::size_t STORED_SIZE = 2 + 8 * STORED_FIELDS;

}  // namespace

std::string stored_basic_stats(const BasicStats& s) {
    std::array<std::uint64_t, STORED_FIELDS> v{static_cast<std::uint64_t>(s.total),
                                               static_cast<std::uint64_t>(s.dnf_count)};
    unsigned flags = 0;
    std::size_t i = 2;
    auto optional = [&](std::optional<std::uint64_t> value) {
        if (value) {
            flags |= 1u << (i - 2);
            v[i] = *value;
        }
        ++i;
    };
    auto whole = [](std::optional<std::int64_t> x) -> std::optional<std::uint64_t> {
        if (!x) return std::nullopt;
        return static_cast<std::uint64_t>(*x);
    };
    auto real = [](std::optional<double> x) -> std::optional<std::uint64_t> {
        if (!x) return std::nullopt;
        return std::bit_cast<std::uint64_t>(*x);
    };
    optional(whole(s.best));
    optional(whole(s.best_id));
    optional(whole(s.worst));
    optional(whole(s.worst_id));
    optional(whole(s.median));
    optional(real(s.mean));
    optional(real(s.stddev));

    std::string out(STORED_SIZE, '\0');
    out[0] = static_cast<char>(STORED_FORMAT);
    out[1] = static_cast<char>(flags);
    for (std::size_t f = 0; f < STORED_FIELDS; ++f)
        for (std::size_t b = 0; b < 8; ++b) out[2 + 8 * f + b] = static_cast<char>((v[f] >> (8 * b)) & 0xFF);
    return out;
}

std::optional<BasicStats> basic_stats_from_stored(std::string_view stored, std::int64_t max_id) {
    if (stored.size() != STORED_SIZE || static_cast<unsigned char>(stored[0]) != STORED_FORMAT) return std::nullopt;
    const unsigned flags = static_cast<unsigned char>(stored[1]);
    if (flags >> STORED_OPTIONAL) return std::nullopt;
    std::array<std::uint64_t, STORED_FIELDS> v{};
    for (std::size_t f = 0; f < STORED_FIELDS; ++f)
        for (std::size_t b = 0; b < 8; ++b)
            v[f] |= static_cast<std::uint64_t>(static_cast<unsigned char>(stored[2 + 8 * f + b])) << (8 * b);
    std::size_t i = 2;
    auto whole = [&]() -> std::optional<std::int64_t> {
        const bool present = (flags >> (i - 2)) & 1u;
        const std::uint64_t x = v[i++];
        if (!present) return std::nullopt;
        return static_cast<std::int64_t>(x);
    };
    auto real = [&]() -> std::optional<double> {
        const bool present = (flags >> (i - 2)) & 1u;
        const std::uint64_t x = v[i++];
        if (!present) return std::nullopt;
        return std::bit_cast<double>(x);
    };
    BasicStats s;
    s.total = static_cast<std::int64_t>(v[0]);
    s.dnf_count = static_cast<std::int64_t>(v[1]);
    s.best = whole();
    s.best_id = whole();
    s.worst = whole();
    s.worst_id = whole();
    s.median = whole();
    s.mean = real();
    s.stddev = real();
    s.max_id = max_id;
    return s;
}

}  // namespace korvane
