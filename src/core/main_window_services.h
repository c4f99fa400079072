#pragma once

namespace korvane {

class DatabaseManager;

// What the main window does for the tabs: flag or reload the statistics tabs, reload the
// timer tab, hand out a storage handle. The tabs never look the window up: they emit
// signals that the window connects to these, and get their handles when they are built,
// so lower folders never include app/.
class MainWindowServices {
public:
    virtual ~MainWindowServices() = default;

    // Flags the normal statistics sub-tab for a reload when it is next shown.
    virtual void mark_stats_needs_update() = 0;
    // Flags the graphic-mode statistics sub-tab.
    virtual void mark_graphic_stats_needs_update() = 0;
    // Reloads every solve of the timer tab (sessions and panel).
    virtual void reload_timer_tab() = 0;
    // The replay storage handle (graphic solves, logs, battle replays); may be null.
    virtual DatabaseManager* replay_db() = 0;
    // The timer storage handle; may be null.
    virtual DatabaseManager* timer_db() = 0;
};

}  // namespace korvane
