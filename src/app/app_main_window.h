#pragma once

#include <QMainWindow>

namespace korvane {

// The program's main window.
class AppMainWindow : public QMainWindow {
    Q_OBJECT
public:
    explicit AppMainWindow(QWidget* parent = nullptr);
};

// The window of the process, for the final clean-up; set by the entry point.
extern AppMainWindow* window;
// Runs when the application is about to quit.
void _final_cleanup();

}  // namespace korvane
