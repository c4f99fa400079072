#pragma once

// How long the event loop of this thread went without turning: a short timer of its own
// notes the longest gap between two of its ticks. For the tests and benchmarks that check
// the window stays responsive while work comes in.

#include <QElapsedTimer>
#include <QTimer>

#include <algorithm>
#include <cstdint>

namespace korvane::test {

class EventLoopGapWatch {
public:
    explicit EventLoopGapWatch(int interval_ms = 10) {
        _ticker.setInterval(interval_ms);
        QObject::connect(&_ticker, &QTimer::timeout, [this] {
            const std::int64_t now = _clock.elapsed();
            _longest_ms = std::max(_longest_ms, now - _last_ms);
            _last_ms = now;
        });
    }

    void start() {
        _clock.start();
        _last_ms = 0;
        _longest_ms = 0;
        _ticker.start();
    }
    void stop() { _ticker.stop(); }
    std::int64_t longest_ms() const { return _longest_ms; }

private:
    QTimer _ticker;
    QElapsedTimer _clock;
    std::int64_t _last_ms = 0;
    std::int64_t _longest_ms = 0;
};

}  // namespace korvane::test
