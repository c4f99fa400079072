#include "online/interval_timer.h"

namespace korvane {

QtIntervalTimer::QtIntervalTimer() {
    _timer.setInterval(0);
    QObject::connect(&_timer, &QTimer::timeout, [this] { tick(); });
}

void QtIntervalTimer::start(int period_ms) { _timer.start(period_ms); }
void QtIntervalTimer::stop() { _timer.stop(); }
bool QtIntervalTimer::is_active() const { return _timer.isActive(); }
int QtIntervalTimer::period_ms() const { return _timer.interval(); }

}  // namespace korvane
