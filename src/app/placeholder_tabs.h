#pragma once

#include "widgets/main_tab.h"

#include <QString>

#include <string>
#include <vector>

class QLabel;

namespace korvane {

// Stand-ins for the tabs that are not built into this version yet. Each shows a short note,
// takes part in the tab contract and offers the calls the main window and the other tabs
// make on the real tab, so the window's wiring (lazy reloads, language refresh, session
// selection) is real and tested.
class PlaceholderPage : public MainTab {
    Q_OBJECT
public:
    PlaceholderPage(const QString& object_name, const QString& note, QWidget* parent = nullptr);

    // MainTab: the note has no theme style and no translated text; the settings change
    // nothing it shows.
    void apply_theme(const Theme&) override {}
    void refresh_from_settings() override {}
    void update_language() override {}
    void tab_shown() override {}

private:
    QLabel* _note = nullptr;
};

// The graphic-mode statistics sub-tab's surface: flagged for a reload, reloaded when shown
// while flagged.
class StatsTabPlaceholder : public PlaceholderPage {
    Q_OBJECT
public:
    explicit StatsTabPlaceholder(const QString& object_name, QWidget* parent = nullptr);
    void mark_needs_update() { _needs_update = true; }
    void reload_data() {
        ++reload_count;
        _needs_update = false;
        _initial_load_done = true;
    }
    void _update_recalc_button_state() { ++recalc_button_updates; }

    bool needs_update() const { return _needs_update; }
    bool initial_load_done() const { return _initial_load_done; }

    // MainTab
    // The statistics mode may have changed.
    void refresh_from_settings() override { _update_recalc_button_state(); }
    void tab_shown() override;

    int reload_count = 0;
    int recalc_button_updates = 0;

private:
    bool _needs_update = false;
    bool _initial_load_done = false;
};

}  // namespace korvane
