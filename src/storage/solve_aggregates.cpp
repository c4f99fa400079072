#include "storage/solve_aggregates.h"

#include <algorithm>
#include <cmath>

namespace korvane {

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
        std::sort(middle, _finals.end());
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

void SolveAggregateCache::store(const std::string& session_name, CubeSizeCode cube_size, std::uint64_t generation,
                                FilterAggregates aggregates) {
    std::lock_guard<std::mutex> lock(_mutex);
    _sets.remove_if([&](const Set& s) { return s.session_name == session_name && s.cube_size == cube_size; });
    _sets.push_front({session_name, cube_size, generation, std::move(aggregates)});
    while (_sets.size() > MAX_SETS) _sets.pop_back();
}

}  // namespace korvane
