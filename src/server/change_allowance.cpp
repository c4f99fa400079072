/*
 * Holds a level for each user key that refills with elapsed time up to the burst, and a change
 * costs one whole unit of it. The refill is lazy: _level() brings a stored level up to now_ms
 * before it is compared or lowered, so no timer is needed.
 */
#include "server/change_allowance.h"

#include <algorithm>
#include <cmath>

namespace korvane {

double ChangeAllowance::_level(Level& l, std::int64_t now_ms) const {
    if (now_ms > l.at_ms) {
        l.changes = std::min(_burst, l.changes + _per_minute * static_cast<double>(now_ms - l.at_ms) / 60000.0);
        l.at_ms = now_ms;
    }
    return l.changes;
}

std::int64_t ChangeAllowance::_wait_ms(double level) const {
    if (level >= 1.0) return 0;
    if (_per_minute <= 0) return 60000;
    // Rounded up, so that a full unit is there once the wait is over: at 6 a minute and a level of
    // 0.25 it is 0.75 * 60000 / 6 = 7500 ms.
    return std::max<std::int64_t>(1, static_cast<std::int64_t>(std::ceil((1.0 - level) * 60000.0 / _per_minute)));
}

std::int64_t ChangeAllowance::take(const std::string& user_key, std::int64_t now_ms) {
    const auto [it, fresh] = _users.try_emplace(user_key, Level{_burst, now_ms});
    Level& l = it->second;
    const std::int64_t wait = _wait_ms(_level(l, now_ms));
    if (wait == 0) l.changes -= 1.0;
    return wait;
}

std::int64_t ChangeAllowance::wait_ms(const std::string& user_key, std::int64_t now_ms) {
    const auto it = _users.find(user_key);
    return it == _users.end() ? _wait_ms(_burst) : _wait_ms(_level(it->second, now_ms));
}

void ChangeAllowance::forget_rested(std::int64_t now_ms) {
    for (auto it = _users.begin(); it != _users.end();) {
        if (_level(it->second, now_ms) >= _burst)
            it = _users.erase(it);
        else
            ++it;
    }
}

}  // namespace korvane
