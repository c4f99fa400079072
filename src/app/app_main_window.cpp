#include "app/app_main_window.h"

#include "core/constants.h"

namespace korvane {

AppMainWindow::AppMainWindow(QWidget* parent) : QMainWindow(parent) {
    setWindowTitle(QStringLiteral("%1 v%2").arg(QString::fromUtf8(APP_NAME), QString::fromUtf8(VERSION)));
    resize(1200, 800);
    setMinimumSize(800, 500);
}

}  // namespace korvane
