#pragma once

#include <QMainWindow>

namespace korvane {

// The program's main window.
class AppMainWindow : public QMainWindow {
    Q_OBJECT
public:
    explicit AppMainWindow(QWidget* parent = nullptr);
};

}  // namespace korvane
