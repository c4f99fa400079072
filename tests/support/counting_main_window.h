#pragma once

// A stand-in for the main window in widget tests: a tab placed in it finds these services
// through its top-level window. It counts what the tab asks of it and hands out the stores
// it was given.
#include "core/main_window_services.h"

#include <QWidget>

namespace korvane::test {

class CountingMainWindow : public QWidget, public MainWindowServices {
public:
    explicit CountingMainWindow(DatabaseManager* replay = nullptr, DatabaseManager* timer = nullptr)
        : _replay(replay), _timer(timer) {}

    void mark_stats_needs_update() override { ++stats_marks; }
    void mark_graphic_stats_needs_update() override { ++graphic_stats_marks; }
    void reload_timer_tab() override { ++timer_reloads; }
    DatabaseManager* replay_db() override { return _replay; }
    DatabaseManager* timer_db() override { return _timer; }

    int stats_marks = 0;
    int graphic_stats_marks = 0;
    int timer_reloads = 0;

private:
    DatabaseManager* _replay;
    DatabaseManager* _timer;
};

}  // namespace korvane::test
