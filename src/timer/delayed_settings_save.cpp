#include "timer/delayed_settings_save.h"

#include "core/settings_manager.h"

namespace korvane {

DelayedSettingsSave::DelayedSettingsSave(QObject* parent) : QObject(parent) {
    setObjectName(QStringLiteral("settings_save"));
    _timer.setSingleShot(true);
    _timer.setInterval(DELAY_MS);
    connect(&_timer, &QTimer::timeout, this, &DelayedSettingsSave::flush);
}

DelayedSettingsSave::~DelayedSettingsSave() { flush(); }

void DelayedSettingsSave::schedule() {
    _pending = true;
    _timer.start();
}

void DelayedSettingsSave::save_now() {
    _timer.stop();
    _pending = false;
    SettingsManager::instance().save_settings();
}

void DelayedSettingsSave::flush() {
    _timer.stop();
    if (!_pending) return;
    _pending = false;
    SettingsManager::instance().save_settings();
}

}  // namespace korvane
