#include "server/guess_throttle.h"

#include <algorithm>

namespace korvane {

GuessThrottle::GuessThrottle() : GuessThrottle(Policy{}) {}

GuessThrottle::GuessThrottle(Policy policy) : _policy(policy) {}

std::int64_t GuessThrottle::delay_after(int failures) const {
    if (failures < _policy.free_failures) return 0;
    const int doublings = std::min(failures - _policy.free_failures, 40);
    std::int64_t delay = _policy.first_delay_ms;
    for (int i = 0; i < doublings && delay < _policy.max_delay_ms; ++i) delay *= 2;
    return std::min(delay, _policy.max_delay_ms);
}

GuessThrottle::Key* GuessThrottle::_find(const std::string& key) {
    const auto it = _keys.find(key);
    return it == _keys.end() ? nullptr : &it->second;
}

int GuessThrottle::failures(const std::string& key) const {
    const auto it = _keys.find(key);
    return it == _keys.end() ? 0 : it->second.failures;
}

GuessThrottle::Ticket GuessThrottle::admit(const std::string& target, const std::vector<std::string>& guessers,
                                           std::int64_t now_ms, std::int64_t latest_due_ms) {
    bool trusted = true;
    bool held = false;
    std::int64_t due = now_ms;
    for (const std::string& g : guessers) {
        const Key* k = _find(g);
        if (!k) continue;
        // Tries still pending count as failures to come: a burst gets no more than the free ones.
        if (k->pending > 0 && k->failures + k->pending >= _policy.free_failures) {
            if (k->failures > 0) return {};
            held = true;
        }
        if (k->failures >= _policy.trusted_below || k->pending > 0) trusted = false;
        due = std::max(due, k->next_ms);
    }
    bool attacked = false;
    if (const Key* t = _find(target)) {
        attacked = t->failures + t->pending >= _policy.free_failures;
        if (!trusted && attacked && t->gated_pending > 0) return {};
    }
    if (held) {
        Ticket t;
        t.held = true;
        return t;
    }
    if (const Key* t = _find(target)) {
        if (trusted)
            due = std::max({due, std::min(t->next_ms, now_ms + _policy.trusted_max_delay_ms), t->trusted_next_ms});
        else
            due = std::max(due, t->next_ms);
    }
    if (due > latest_due_ms) {
        Ticket t;
        t.too_late = true;
        t.due_ms = due;
        return t;
    }
    if (_keys.size() + guessers.size() + 1 > _policy.max_keys) _make_room(now_ms);
    for (const std::string& g : guessers) ++_keys[g].pending;
    Key& t = _keys[target];
    ++t.pending;
    if (!trusted) ++t.gated_pending;
    if (trusted && attacked) t.trusted_next_ms = due + _policy.trusted_max_delay_ms;
    const std::uint64_t id = _next_ticket++;
    _tries.emplace(id, Try{target, guessers, !trusted});
    return {true, due, id};
}

void GuessThrottle::_release(const std::string& key, bool failed, bool gated, std::int64_t now_ms) {
    const auto it = _keys.find(key);
    if (it == _keys.end()) return;
    Key& k = it->second;
    k.pending = std::max(0, k.pending - 1);
    if (gated) k.gated_pending = std::max(0, k.gated_pending - 1);
    if (failed) {
        ++k.failures;
        k.last_failure_ms = now_ms;
        k.next_ms = std::max(k.next_ms, now_ms + delay_after(k.failures));
    }
    if (k.failures == 0 && k.pending == 0) _keys.erase(it);
}

void GuessThrottle::settle(std::uint64_t ticket, bool failed, std::int64_t now_ms) {
    const auto it = _tries.find(ticket);
    if (it == _tries.end()) return;
    const Try t = std::move(it->second);
    _tries.erase(it);
    _release(t.target, failed, t.gated, now_ms);
    for (const std::string& g : t.guessers) _release(g, failed, false, now_ms);
}

void GuessThrottle::forget_quiet(std::int64_t now_ms) {
    for (auto it = _keys.begin(); it != _keys.end();) {
        if (it->second.pending == 0 && now_ms - it->second.last_failure_ms >= _policy.forget_ms)
            it = _keys.erase(it);
        else
            ++it;
    }
}

void GuessThrottle::_make_room(std::int64_t now_ms) {
    forget_quiet(now_ms);
    if (_keys.size() < _policy.max_keys / 2) return;
    // Still full: the quieter half goes, so that this runs once per max_keys / 2 new keys.
    std::vector<std::int64_t> times;
    times.reserve(_keys.size());
    for (const auto& [key, k] : _keys)
        if (k.pending == 0) times.push_back(k.last_failure_ms);
    if (times.empty()) return;
    auto middle = times.begin() + static_cast<std::ptrdiff_t>(times.size() / 2);
    std::nth_element(times.begin(), middle, times.end());
    const std::int64_t cut = *middle;
    for (auto it = _keys.begin(); it != _keys.end();) {
        if (it->second.pending == 0 && it->second.last_failure_ms <= cut)
            it = _keys.erase(it);
        else
            ++it;
    }
}

}  // namespace korvane
