#pragma once

#include "widgets/main_tab.h"

#include <QString>

#include <string>

class QButtonGroup;
class QDoubleSpinBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QTabWidget;
class QVBoxLayout;

namespace korvane {

class DatabaseManager;
class SettingsManager;

// The Settings tab: a row of pages (Global, Cube, Square-1, Skewb, Pyraminx and, with the
// online feature on, Online) that edit the settings object directly. There is no Apply
// step: every control stores its value the moment it changes and saves the settings file;
// the changes other tabs must follow at once are then announced with settings_changed.
// The tab holds no values of its own, only the controls.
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
    // The pages pick their note colours once, when they are built.
    void apply_theme(const Theme&) override {}
    // The tab made the change itself: its controls already show it.
    void refresh_from_settings() override {}
    // The tab keeps the language it was built in until the next start.
    void update_language() override {}
    // Shown again: the other tabs may have changed settings since.
    void tab_shown() override { refresh_all(); }

    // Theme names by theme button id, and scramble sources by scramble button id.
    static constexpr const char* THEME_NAMES[] = {"dark", "light", "ocean_blue", "forest_green", "midnight_purple"};
    static constexpr const char* SCRAMBLE_LIBRARIES[] = {"random_state", "two_phase", "random"};
    // The key of splitter_sizes under which the algorithm database's playback speed and
    // cube orientation are kept (the algorithm tab reads them).
    static constexpr const char* ALGDB_SPEED_KEY = "algdb_anim_speed";
    static constexpr const char* ALGDB_ORIENTATION_KEY = "algdb_orientation_offset";
    static constexpr double ALGDB_DEFAULT_SPEED = 0.5;

    SettingsManager& settings;
    DatabaseManager* db_replay = nullptr;

    // The page row.
    QTabWidget* settings_tabs = nullptr;

    // Global page.
    QButtonGroup* theme_group = nullptr;
    QButtonGroup* scramble_lib_group = nullptr;
    QLabel* lbl_scramble_lib_status = nullptr;
    QButtonGroup* stats_calc_mode_group = nullptr;
    QRadioButton* radio_stats_auto = nullptr;
    QRadioButton* radio_stats_manual = nullptr;
    QSpinBox* spin_timer_stats_limit = nullptr;
    QButtonGroup* manual_digits_group = nullptr;
    QRadioButton* radio_2digits = nullptr;
    QRadioButton* radio_3digits = nullptr;
    QDoubleSpinBox* spin_algdb_anim_speed = nullptr;
    QLineEdit* edit_algdb_orientation = nullptr;
    QPushButton* btn_algdb_orient_apply = nullptr;

    // The pages that other parts of the tab fill in; each holds only a note until then.
    QWidget* page_cube = nullptr;
    QWidget* page_square1 = nullptr;
    QWidget* page_skewb = nullptr;
    QWidget* page_pyraminx = nullptr;
    QWidget* page_online = nullptr;  // null when the online feature is off

signals:
    // A change made on the tab was stored and the settings file saved. No argument:
    // listeners re-read what they show. The settings object passes it on to everyone
    // listening to it, the main window among them.
    void settings_changed();

private:
    void _init_ui();
    void _create_global_tab();
    void _create_cube_tab();
    void _create_square1_tab();
    void _create_skewb_tab();
    void _create_pyraminx_tab();
    void _create_online_tab();

    // Adds a page to the page row: a frameless scroll area around a vertical stack with
    // the page margins and spacing. Returns the stack; the caller adds the final stretch.
    QVBoxLayout* _add_page(const QString& title, const QString& object_name, QWidget** page = nullptr);
    // A page whose controls are not part of this build yet: a note, then the stretch.
    QWidget* _add_pending_page(const QString& title, const QString& object_name);
    // A small grey note under the controls of a page, in the colour of the current mode.
    QLabel* _note_label(const QString& text, int pixel_size = 11);

    // Handlers of the Global page.
    void _on_theme_changed(int id, bool checked);
    void _on_scramble_library_changed(int id, bool checked);
    void _on_stats_calc_mode_changed(int id, bool checked);
    void _on_timer_stats_limit_changed(int value);
    void _on_manual_digits_changed(int id, bool checked);
    void _on_algdb_global_speed_changed(double seconds);
    void _on_algdb_global_orient_apply();

    // Saves the settings file, then announces the change.
    void _save_and_announce();

    // Checks the button of the stored theme (Dark Mode for a name it does not know).
    void _select_stored_theme();
};

}  // namespace korvane
