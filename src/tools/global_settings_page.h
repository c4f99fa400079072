// The Global page of the Settings tab: theme, scramble source, statistics mode, the timer
// tab's statistics limit, typed-time digits, a graphic-mode note and the algorithm
// database's playback speed and cube orientation.
#pragma once

#include "tools/settings_page.h"

class QButtonGroup;
class QDoubleSpinBox;
class QLineEdit;
class QRadioButton;

namespace korvane {

class GlobalSettingsPage : public SettingsPage {
    Q_OBJECT
public:
    // Theme names by theme button id, and scramble sources by scramble button id.
    static constexpr const char* THEME_NAMES[] = {"dark", "light", "ocean_blue", "forest_green", "midnight_purple"};
    static constexpr const char* SCRAMBLE_LIBRARIES[] = {"random_state", "two_phase", "random"};
    // The key of splitter_sizes under which the algorithm database's playback speed and
    // cube orientation are kept (the algorithm tab reads them).
    static constexpr const char* ALGDB_SPEED_KEY = "algdb_anim_speed";
    static constexpr const char* ALGDB_ORIENTATION_KEY = "algdb_orientation_offset";
    static constexpr double ALGDB_DEFAULT_SPEED = 0.5;

    explicit GlobalSettingsPage(QWidget* parent = nullptr);

    // Checks the button of the stored theme (Dark Mode for a name it does not know).
    void select_stored_theme();

private:
    void _on_theme_changed(int id, bool checked);
    void _on_scramble_library_changed(int id, bool checked);
    void _on_stats_calc_mode_changed(int id, bool checked);
    void _on_timer_stats_limit_changed(int value);
    void _on_manual_digits_changed(int id, bool checked);
    void _on_algdb_global_speed_changed(double seconds);
    void _on_algdb_global_orient_apply();

    QButtonGroup* _theme_group = nullptr;
    QRadioButton* _radio_stats_auto = nullptr;
    QRadioButton* _radio_3digits = nullptr;
    QLineEdit* _edit_algdb_orientation = nullptr;
};

}  // namespace korvane
