#pragma once

#include "widgets/main_tab.h"

#include <vector>

class QTabWidget;

namespace korvane {

class DatabaseManager;
class GlobalSettingsPage;
class OnlineSettingsPage;
class PuzzleSettingsPage;
class SettingsPage;

// The Settings tab: a row of pages (Global, Cube, Square-1, Skewb, Pyraminx and, with the
// online feature on, Online) that edit the settings object directly. There is no Apply
// step: every control stores its value the moment it changes and saves the settings file;
// the changes other tabs must follow at once are then announced with settings_changed.
// The tab holds no values of its own; each page owns its controls.
class SettingsTab : public MainTab {
    Q_OBJECT
public:
    // db_replay is the main window's replay handle, kept for the online page.
    explicit SettingsTab(DatabaseManager* db_replay = nullptr, QWidget* parent = nullptr);

    // Puts the current settings back into the controls that another part of the program
    // may have changed since the tab was built. A control that shows a different value
    // afterwards runs its handler as if the user had changed it.
    void refresh_all();

    // MainTab
    // The notes and help texts take the grey of the theme's side, dark or light.
    void apply_theme(const Theme& theme) override;
    // The tab made the change itself: its controls already show it.
    void refresh_from_settings() override {}
    // Every page sets the texts it makes from translation keys again; the fixed bilingual
    // ones stay as they are.
    void update_language() override;
    // Shown again: the other tabs may have changed settings since.
    void tab_shown() override { refresh_all(); }

signals:
    // A change made on the tab was stored and the settings file saved. No argument:
    // listeners re-read what they show. The settings object passes it on to everyone
    // listening to it, the main window among them.
    void settings_changed();

private:
    void _add_page(SettingsPage* page, const QString& title);

    QTabWidget* _settings_tabs = nullptr;
    GlobalSettingsPage* _global = nullptr;
    // Cube, Square-1, Skewb, Pyraminx.
    std::vector<PuzzleSettingsPage*> _puzzle_pages;
    OnlineSettingsPage* _online = nullptr;  // null when the online feature is off
    std::vector<SettingsPage*> _pages;
};

}  // namespace korvane
