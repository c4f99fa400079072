#include "widgets/main_window_lookup.h"

#include <QWidget>

namespace korvane {

MainWindowServices* main_window_services(const QWidget* widget) {
    if (!widget) return nullptr;
    return dynamic_cast<MainWindowServices*>(widget->window());
}

}  // namespace korvane
