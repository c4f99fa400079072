/*
 * Keeps a fractional level per key that refills evenly with time up to the burst. Nothing runs in
 * the background: a level is brought up to date when its key is used or swept, so callers pass
 * times from one steady clock. Callers ask for the wait, take one, and give it back if the work
 * fails.
 */
#include "server/password_allowance.h"

#include <algorithm>
#include <cmath>

namespace korvane {

PasswordAllowance::Level& PasswordAllowance::_level(const std::string& key, std::int64_t now_ms) {
    Level& l = _keys.try_emplace(key, Level{_burst, now_ms}).first->second;
    if (now_ms > l.at_ms) {
        // At 6 per minute, 5000 ms add 6 * 5000 / 60000 = 0.5.
        l.left = std::min(_burst, l.left + _per_minute * static_cast<double>(now_ms - l.at_ms) / 60000.0);
        l.at_ms = now_ms;
    }
    return l;
}

std::int64_t PasswordAllowance::wait_ms(const std::string& key, std::int64_t now_ms) {
    const auto it = _keys.find(key);
    // An unknown key counts as full and is not stored, so merely asking does not grow the map.
    if (it == _keys.end()) return _burst >= 1.0 ? 0 : 60000;
    const double left = _level(key, now_ms).left;
    if (left >= 1.0) return 0;
    if (_per_minute <= 0) return 60000;
    // With 0.25 left at 6 per minute, the missing 0.75 takes 7500 ms.
    return std::max<std::int64_t>(1, static_cast<std::int64_t>(std::ceil((1.0 - left) * 60000.0 / _per_minute)));
}

void PasswordAllowance::take(const std::string& key, std::int64_t now_ms) { _level(key, now_ms).left -= 1.0; }

void PasswordAllowance::give_back(const std::string& key, std::int64_t now_ms) {
    const auto it = _keys.find(key);
    // A key is forgotten only once full, so there is nothing to add to.
    if (it == _keys.end()) return;
    Level& l = _level(key, now_ms);
    l.left = std::min(_burst, l.left + 1.0);
}

void PasswordAllowance::forget_rested(std::int64_t now_ms) {
    for (auto it = _keys.begin(); it != _keys.end();) {
        Level& l = it->second;
        if (now_ms > l.at_ms) l.left = std::min(_burst, l.left + _per_minute * static_cast<double>(now_ms - l.at_ms) / 60000.0);
        l.at_ms = std::max(l.at_ms, now_ms);
        if (l.left >= _burst)
            it = _keys.erase(it);
        else
            ++it;
    }
}

}  // namespace korvane
