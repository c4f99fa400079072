#pragma once

// Waits for something the event loop brings about (bytes on a socket, a queued signal, a
// timer), turning the loop in small steps. True when it happened before the time ran out.
#include <QCoreApplication>
#include <QEventLoop>
#include <QThread>

#include <chrono>

namespace korvane::test {

inline constexpr int EVENT_WAIT_MS = 5000;

template <typename Pred>
bool wait_until(Pred pred, int timeout_ms = EVENT_WAIT_MS) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    while (!pred()) {
        if (std::chrono::steady_clock::now() >= deadline) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(2);
    }
    return true;
}

// Lets queued events arrive for a while, for checks that something does not happen.
inline void settle(int ms) {
    wait_until([] { return false; }, ms);
}

}  // namespace korvane::test
