#pragma once

#include "core/clock.h"

#include <cstdint>

namespace korvane::test {

// A clock that moves only when the test says so.
class TestClock final : public Clock {
public:
    explicit TestClock(std::int64_t start_ms = 1'000'000, double wall = 1'700'000'000.0)
        : _now(start_ms), _wall(wall) {}
    std::int64_t now_ms() const override { return _now; }
    double wall_seconds() const override { return _wall; }
    void advance(std::int64_t ms) {
        _now += ms;
        _wall += static_cast<double>(ms) / 1000.0;
    }
    void set_wall(double seconds) { _wall = seconds; }

private:
    std::int64_t _now;
    double _wall;
};

}  // namespace korvane::test
