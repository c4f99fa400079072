#pragma once

#include "core/main_window_services.h"

class QWidget;

namespace korvane {

// The services of the window that holds widget, or null when it is not in the main window.
MainWindowServices* main_window_services(const QWidget* widget);

}  // namespace korvane
