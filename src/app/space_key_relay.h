#pragma once

#include "app/space_key_filter.h"

#include <QObject>
#include <QTimer>

#include <cstdint>
#include <functional>
#include <optional>

class QKeyEvent;

namespace korvane {

class Clock;

// Carries the Space key from the window's key filter to the timer with a HeldKeyGuard
// between, so that a held key reaches the timer as one press and one release whatever
// the platform flags. A release waits RELEASE_WAIT_MS for a press that pairs with it and
// is then handed on with the instant at which it arrived.
class SpaceKeyRelay : public QObject {
    Q_OBJECT
public:
    SpaceKeyRelay(const Clock& clock, std::function<void()> press,
                  std::function<void(std::int64_t at_ms)> release, QObject* parent = nullptr);

    // Whether a Space press or release only repeats a held key. The filter sees one event
    // at every receiver on its way; each event is judged once and later sightings get
    // the same answer.
    bool is_auto_repeat(const QKeyEvent& event);
    // A real press for the timer; a release still waiting is handed on first.
    void press();
    // A real release for the timer, handed on after the wait unless a press pairs with it.
    void release();
    bool release_waiting() const { return _waiting_release.has_value(); }
    // Hands a waiting release on at once.
    void flush();

private:
    const Clock& _clock;
    std::function<void()> _press;
    std::function<void(std::int64_t)> _release;
    HeldKeyGuard _guard;
    QTimer _wait;
    std::optional<std::int64_t> _waiting_release;
    std::int64_t _last_arrival = 0;

    // The last event judged, to know it again at its next receiver.
    const QKeyEvent* _last_event = nullptr;
    int _last_type = 0;
    std::uint64_t _last_timestamp = 0;
    bool _last_answer = false;
};

}  // namespace korvane
