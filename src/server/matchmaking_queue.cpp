#include "server/matchmaking_queue.h"

#include <algorithm>
#include <cmath>

namespace korvane {

namespace {

MatchTolerance of_stage(const MatchmakingStage& s) {
    MatchTolerance t;
    const double lo = s.manual_min.value_or(0.0);
    const double hi = s.manual_max.value_or(0.0);
    if (lo > 0 || hi > 0) {
        t.tolerance = 0.0;
        t.manual_range = std::make_pair(lo, hi);
    } else {
        t.tolerance = s.tolerance_pct < 0 ? -1.0 : static_cast<double>(s.tolerance_pct) / 100.0;
    }
    return t;
}

}  // namespace

MatchTolerance match_tolerance(double wait_sec, const std::optional<std::vector<MatchmakingStage>>& stages) {
    if (!stages || stages->empty()) {
        if (wait_sec >= 50) return {};
        if (wait_sec < 10) return {0.20, std::nullopt};
        const int steps = static_cast<int>((wait_sec - 10) / 10) + 1;
        return {0.20 + 0.15 * steps, std::nullopt};
    }
    std::vector<MatchmakingStage> timed;
    const MatchmakingStage* final_stage = nullptr;
    for (const auto& s : *stages) {
        if (s.until_sec > 0) timed.push_back(s);
        else if (s.until_sec == -1 && !final_stage) final_stage = &s;
    }
    std::stable_sort(timed.begin(), timed.end(),
                     [](const auto& a, const auto& b) { return a.until_sec < b.until_sec; });
    for (const auto& s : timed)
        if (wait_sec < static_cast<double>(s.until_sec)) return of_stage(s);
    if (final_stage) return of_stage(*final_stage);
    return {};
}

void MatchmakingQueue::add(Entry entry) {
    remove(entry.connection);
    _entries.push_back(std::move(entry));
}

bool MatchmakingQueue::remove(std::uint64_t connection) {
    const auto it = std::find_if(_entries.begin(), _entries.end(),
                                 [&](const Entry& e) { return e.connection == connection; });
    if (it == _entries.end()) return false;
    _entries.erase(it);
    return true;
}

bool MatchmakingQueue::contains(std::uint64_t connection) const {
    return std::any_of(_entries.begin(), _entries.end(),
                       [&](const Entry& e) { return e.connection == connection; });
}

int MatchmakingQueue::count(int cube_size) const {
    return static_cast<int>(std::count_if(_entries.begin(), _entries.end(),
                                          [&](const Entry& e) { return e.cube_size == cube_size; }));
}

std::vector<std::uint64_t> MatchmakingQueue::connections(int cube_size) const {
    std::vector<std::uint64_t> out;
    for (const Entry& e : _entries)
        if (e.cube_size == cube_size) out.push_back(e.connection);
    return out;
}

bool MatchmakingQueue::accepts(const Entry& a, const Entry& b, std::int64_t now_ms) {
    if (a.avg_time_ms <= 0 || b.avg_time_ms <= 0) return true;
    const double wait_sec = static_cast<double>(now_ms - a.joined_ms) / 1000.0;
    const MatchTolerance t = match_tolerance(wait_sec, a.stages);
    const double other_sec = b.avg_time_ms / 1000.0;
    if (t.manual_range) {
        const auto [lo, hi] = *t.manual_range;
        return other_sec >= lo && (hi <= 0 || other_sec <= hi);
    }
    if (t.tolerance < 0) return true;
    return std::fabs(b.avg_time_ms - a.avg_time_ms) <= t.tolerance * a.avg_time_ms;
}

std::vector<std::pair<MatchmakingQueue::Entry, MatchmakingQueue::Entry>> MatchmakingQueue::take_matches(
    std::int64_t now_ms) {
    std::vector<std::pair<Entry, Entry>> pairs;
    std::vector<bool> taken(_entries.size(), false);
    for (std::size_t i = 0; i < _entries.size(); ++i) {
        if (taken[i]) continue;
        for (std::size_t j = i + 1; j < _entries.size(); ++j) {
            if (taken[j]) continue;
            const Entry& a = _entries[i];
            const Entry& b = _entries[j];
            if (a.cube_size != b.cube_size) continue;
            const bool ab = accepts(a, b, now_ms);
            const bool ba = accepts(b, a, now_ms);
            const bool mutual = a.require_mutual || b.require_mutual;
            if (mutual ? (ab && ba) : (ab || ba)) {
                taken[i] = taken[j] = true;
                pairs.emplace_back(a, b);
                break;
            }
        }
    }
    std::vector<Entry> rest;
    for (std::size_t i = 0; i < _entries.size(); ++i)
        if (!taken[i]) rest.push_back(std::move(_entries[i]));
    _entries = std::move(rest);
    return pairs;
}

std::vector<MatchmakingQueue::Entry> MatchmakingQueue::take_expired(std::int64_t now_ms, std::int64_t timeout_ms) {
    std::vector<Entry> expired;
    std::vector<Entry> rest;
    for (auto& e : _entries) (now_ms - e.joined_ms >= timeout_ms ? expired : rest).push_back(std::move(e));
    _entries = std::move(rest);
    return expired;
}

}  // namespace korvane
