#include "server/matchmaking_queue.h"

#include <algorithm>
#include <cmath>
#include <limits>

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

namespace {

bool same(const MatchTolerance& a, const MatchTolerance& b) {
    return a.tolerance == b.tolerance && a.manual_range == b.manual_range;
}

// The wait, in milliseconds, after which the range of match_tolerance() next steps, or
// nothing when it never does again.
std::optional<std::int64_t> next_step_ms(std::int64_t wait_ms, const std::optional<std::vector<MatchmakingStage>>& stages) {
    std::optional<std::int64_t> next;
    const auto consider = [&](std::int64_t at) {
        if (at > wait_ms && (!next || at < *next)) next = at;
    };
    if (!stages || stages->empty()) {
        for (std::int64_t at = 10'000; at <= 50'000; at += 10'000) consider(at);
    } else {
        for (const auto& s : *stages)
            if (s.until_sec > 0 && s.until_sec < 1'000'000'000) consider(s.until_sec * 1000);
    }
    return next;
}

bool accepts_in(const MatchTolerance& t, double a_avg_ms, double b_avg_ms) {
    if (a_avg_ms <= 0 || b_avg_ms <= 0) return true;
    const double other_sec = b_avg_ms / 1000.0;
    if (t.manual_range) {
        const auto [lo, hi] = *t.manual_range;
        return other_sec >= lo && (hi <= 0 || other_sec <= hi);
    }
    if (t.tolerance < 0) return true;
    return std::fabs(b_avg_ms - a_avg_ms) <= t.tolerance * a_avg_ms;
}

}  // namespace

void MatchmakingQueue::add(Entry entry) {
    remove(entry.connection);
    Waiting w;
    w.entry = std::move(entry);
    w.tolerance_at_ms = w.entry.joined_ms;
    w.tolerance = match_tolerance(0.0, w.entry.stages);
    w.next_change_ms = w.entry.joined_ms;  // brought up to date by the first call
    _entries.push_back(std::move(w));
}

bool MatchmakingQueue::remove(std::uint64_t connection) {
    const auto it = std::find_if(_entries.begin(), _entries.end(),
                                 [&](const Waiting& w) { return w.entry.connection == connection; });
    if (it == _entries.end()) return false;
    _entries.erase(it);
    return true;
}

bool MatchmakingQueue::contains(std::uint64_t connection) const {
    return std::any_of(_entries.begin(), _entries.end(),
                       [&](const Waiting& w) { return w.entry.connection == connection; });
}

int MatchmakingQueue::count(int cube_size) const {
    return static_cast<int>(std::count_if(_entries.begin(), _entries.end(),
                                          [&](const Waiting& w) { return w.entry.cube_size == cube_size; }));
}

std::vector<std::uint64_t> MatchmakingQueue::connections(int cube_size) const {
    std::vector<std::uint64_t> out;
    for (const Waiting& w : _entries)
        if (w.entry.cube_size == cube_size) out.push_back(w.entry.connection);
    return out;
}

bool MatchmakingQueue::accepts(const Entry& a, const Entry& b, std::int64_t now_ms) {
    if (a.avg_time_ms <= 0 || b.avg_time_ms <= 0) return true;
    const double wait_sec = static_cast<double>(now_ms - a.joined_ms) / 1000.0;
    return accepts_in(match_tolerance(wait_sec, a.stages), a.avg_time_ms, b.avg_time_ms);
}

bool MatchmakingQueue::_update(Waiting& w, std::int64_t now_ms) {
    if (now_ms >= w.tolerance_at_ms && now_ms < w.next_change_ms) return false;
    const std::int64_t wait_ms = now_ms - w.entry.joined_ms;
    const MatchTolerance t = match_tolerance(static_cast<double>(wait_ms) / 1000.0, w.entry.stages);
    w.tolerance_at_ms = now_ms;
    const std::optional<std::int64_t> next = next_step_ms(wait_ms, w.entry.stages);
    w.next_change_ms = next ? w.entry.joined_ms + *next : std::numeric_limits<std::int64_t>::max();
    if (same(t, w.tolerance)) return false;
    w.tolerance = t;
    return true;
}

bool MatchmakingQueue::_accepts(const Waiting& a, const Waiting& b) {
    return accepts_in(a.tolerance, a.entry.avg_time_ms, b.entry.avg_time_ms);
}

std::vector<std::pair<MatchmakingQueue::Entry, MatchmakingQueue::Entry>> MatchmakingQueue::take_matches(
    std::int64_t now_ms) {
    std::vector<std::size_t> changed;
    for (std::size_t i = 0; i < _entries.size(); ++i) {
        Waiting& w = _entries[i];
        if (_update(w, now_ms)) w.changed = true;
        if (w.changed) changed.push_back(i);
    }
    std::vector<std::pair<Entry, Entry>> pairs;
    if (changed.empty()) return pairs;
    const auto plays = [](const Waiting& a, const Waiting& b) {
        if (a.entry.cube_size != b.entry.cube_size) return false;
        const bool ab = _accepts(a, b);
        const bool ba = _accepts(b, a);
        return a.entry.require_mutual || b.entry.require_mutual ? ab && ba : ab || ba;
    };
    std::vector<bool> taken(_entries.size(), false);
    for (std::size_t i = 0; i < _entries.size(); ++i) {
        if (taken[i]) continue;
        const Waiting& a = _entries[i];
        std::optional<std::size_t> partner;
        if (a.changed) {
            for (std::size_t j = i + 1; j < _entries.size() && !partner; ++j)
                if (!taken[j] && plays(a, _entries[j])) partner = j;
        } else {
            // An unchanged player can only play a changed one.
            for (auto k = std::upper_bound(changed.begin(), changed.end(), i); k != changed.end() && !partner; ++k)
                if (!taken[*k] && plays(a, _entries[*k])) partner = *k;
        }
        if (partner) {
            taken[i] = taken[*partner] = true;
            pairs.emplace_back(a.entry, _entries[*partner].entry);
        }
    }
    std::vector<Waiting> rest;
    rest.reserve(_entries.size() - 2 * pairs.size());
    for (std::size_t i = 0; i < _entries.size(); ++i)
        if (!taken[i]) {
            _entries[i].changed = false;
            rest.push_back(std::move(_entries[i]));
        }
    _entries = std::move(rest);
    return pairs;
}

std::vector<MatchmakingQueue::Entry> MatchmakingQueue::take_expired(std::int64_t now_ms, std::int64_t timeout_ms) {
    std::vector<Entry> expired;
    const auto old = [&](const Waiting& w) { return now_ms - w.entry.joined_ms >= timeout_ms; };
    if (std::none_of(_entries.begin(), _entries.end(), old)) return expired;
    std::vector<Waiting> rest;
    for (auto& w : _entries) {
        if (old(w)) expired.push_back(std::move(w.entry));
        else rest.push_back(std::move(w));
    }
    _entries = std::move(rest);
    return expired;
}

}  // namespace korvane
