#pragma once

#include "widgets/main_tab.h"

namespace korvane {

class DatabaseManager;

// The Settings tab. Its pages are not built into this version yet: the tab shows a note.
class SettingsTab : public MainTab {
    Q_OBJECT
public:
    explicit SettingsTab(DatabaseManager* db_replay = nullptr, QWidget* parent = nullptr);

    // Re-reads every control from the settings.
    void refresh_all();

    // MainTab
    void apply_theme(const Theme&) override {}
    // The tab made the change itself: its controls already show it.
    void refresh_from_settings() override {}
    // The tab keeps the language it was built in until the next start.
    void update_language() override {}
    // Shown again: the other tabs may have changed settings since.
    void tab_shown() override { refresh_all(); }

    DatabaseManager* db_replay = nullptr;

signals:
    // A change made on the tab was stored and saved. The settings object passes it on to
    // everyone listening to it.
    void settings_changed();
};

}  // namespace korvane
