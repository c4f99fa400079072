#pragma once

#include "online/interval_timer.h"
#include "support/test_clock.h"

#include <cstdint>

namespace korvane::test {

// An IntervalTimer that runs on a test clock: advance() moves the clock and ticks at every
// period boundary passed on the way, with the clock standing at that boundary.
class SteppedIntervalTimer final : public IntervalTimer {
public:
    explicit SteppedIntervalTimer(TestClock& clock) : _clock(clock) {}

    void start(int period_ms) override {
        _period = period_ms;
        _active = true;
        _next = _clock.now_ms() + period_ms;
    }
    void stop() override { _active = false; }
    bool is_active() const override { return _active; }
    int period_ms() const override { return _period; }

    void advance(std::int64_t ms) {
        const std::int64_t end = _clock.now_ms() + ms;
        while (_active && _period > 0 && _next <= end) {
            _clock.advance(_next - _clock.now_ms());
            _next += _period;
            tick();
        }
        _clock.advance(end - _clock.now_ms());
    }

private:
    TestClock& _clock;
    int _period = 0;
    bool _active = false;
    std::int64_t _next = 0;
};

}  // namespace korvane::test
