#pragma once

namespace korvane {

class DatabaseManager;

// What widgets deep in the tabs need of the main window: flag or reload the statistics
// tabs, reload the timer tab, read a storage handle. The main window implements it; a
// widget finds it through its top-level window (widgets/main_window_lookup.h), so lower
// folders never include app/.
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
