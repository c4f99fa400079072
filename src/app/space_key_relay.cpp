#include "app/space_key_relay.h"

#include "core/clock.h"

#include <QKeyEvent>

#include <utility>

namespace korvane {

SpaceKeyRelay::SpaceKeyRelay(const Clock& clock, std::function<void()> press,
                             std::function<void(std::int64_t)> release, QObject* parent)
    : QObject(parent), _clock(clock), _press(std::move(press)), _release(std::move(release)) {
    _wait.setSingleShot(true);
    _wait.setInterval(static_cast<int>(HeldKeyGuard::RELEASE_WAIT_MS));
    connect(&_wait, &QTimer::timeout, this, &SpaceKeyRelay::flush);
}

bool SpaceKeyRelay::is_auto_repeat(const QKeyEvent& event) {
    const int type = event.type();
    const std::uint64_t timestamp = event.timestamp();
    if (&event == _last_event && type == _last_type && timestamp == _last_timestamp) return _last_answer;
    _last_event = &event;
    _last_type = type;
    _last_timestamp = timestamp;
    _last_arrival = _clock.now_ms();
    const HeldKeyGuard::KeyInstant at{timestamp, _last_arrival};
    if (type == QEvent::KeyPress) {
        _last_answer = _guard.press_repeats(event.isAutoRepeat(), at);
        // The release was half of a repeat: the key never went up.
        if (_guard.release_taken_back()) {
            _wait.stop();
            _waiting_release.reset();
        }
    } else {
        _last_answer = !_guard.release_is_real(event.isAutoRepeat(), at);
    }
    return _last_answer;
}

void SpaceKeyRelay::press() {
    flush();
    _press();
}

void SpaceKeyRelay::release() {
    flush();
    _waiting_release = _last_arrival;
    _wait.start();
}

void SpaceKeyRelay::flush() {
    _wait.stop();
    if (!_waiting_release) return;
    const std::int64_t at = *_waiting_release;
    _waiting_release.reset();
    _release(at);
}

}  // namespace korvane
