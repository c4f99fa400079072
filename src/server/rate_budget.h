#pragma once

#include <algorithm>
#include <cstdint>

namespace korvane {

// An amount per second with a burst that may be overdrawn: a cost is charged after it was
// spent (a line read, parsed, an answer sent), and the owner waits while the level is
// below zero. It starts full; its debt is kept to one burst (or one second's amount), so
// that no single cost makes its owner wait for ever.
class RateBudget {
public:
    RateBudget() = default;
    RateBudget(double per_second, double burst) : _rate(per_second), _burst(burst), _level(burst) {}

    void charge(double amount, std::int64_t now_ms) {
        _refill(now_ms);
        _level = std::max(_level - amount, -std::max(_burst, _rate));
    }
    bool overdrawn(std::int64_t now_ms) {
        _refill(now_ms);
        return _level < 0;
    }
    // Milliseconds until the level is back at zero; 0 when it is not overdrawn.
    std::int64_t wait_ms(std::int64_t now_ms) {
        _refill(now_ms);
        if (_level >= 0 || _rate <= 0) return 0;
        return static_cast<std::int64_t>(-_level / _rate * 1000.0) + 1;
    }
    double level(std::int64_t now_ms) {
        _refill(now_ms);
        return _level;
    }

private:
    void _refill(std::int64_t now_ms) {
        if (now_ms > _at_ms) {
            if (_at_ms != 0) _level = std::min(_burst, _level + _rate * static_cast<double>(now_ms - _at_ms) / 1000.0);
            _at_ms = now_ms;
        } else if (_at_ms == 0) {
            _at_ms = now_ms;
        }
    }

    double _rate = 0;
    double _burst = 0;
    double _level = 0;
    std::int64_t _at_ms = 0;
};

}  // namespace korvane
