#include "app/app_main_window.h"

#include "core/constants.h"
#include "core/settings_manager.h"

namespace korvane {

AppMainWindow::AppMainWindow(QWidget* parent) : QMainWindow(parent) {
    const SettingsManager& settings = SettingsManager::instance();
    setWindowTitle(QStringLiteral("%1 v%2").arg(QString::fromUtf8(APP_NAME), QString::fromUtf8(VERSION)));
    resize(settings.window_width, settings.window_height);
    setMinimumSize(800, 500);
}

}  // namespace korvane

namespace korvane {

AppMainWindow* window = nullptr;

void _final_cleanup() {}

}  // namespace korvane
