#pragma once

#include <QTimer>

#include <functional>

namespace korvane {

// A repeating timer behind a small interface, so that a test steps it with its own clock
// instead of waiting through real periods. The callback runs on the owner's thread.
class IntervalTimer {
public:
    virtual ~IntervalTimer() = default;
    // (Re)starts with the period; the first tick comes one period later.
    virtual void start(int period_ms) = 0;
    virtual void stop() = 0;
    virtual bool is_active() const = 0;
    // The period of the latest start; 0 before any.
    virtual int period_ms() const = 0;

    void set_callback(std::function<void()> on_tick) { _on_tick = std::move(on_tick); }

protected:
    void tick() {
        if (_on_tick) _on_tick();
    }

private:
    std::function<void()> _on_tick;
};

// The program's timer: a QTimer on the GUI thread.
class QtIntervalTimer final : public IntervalTimer {
public:
    QtIntervalTimer();
    void start(int period_ms) override;
    void stop() override;
    bool is_active() const override;
    int period_ms() const override;

private:
    QTimer _timer;
};

}  // namespace korvane
