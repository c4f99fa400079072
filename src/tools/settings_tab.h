#pragma once

#include "core/matchmaking_stage.h"
#include "widgets/main_tab.h"

#include <QString>

#include <map>
#include <optional>
#include <string>
#include <vector>

class QButtonGroup;
class QCheckBox;
class QDoubleSpinBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QTabWidget;
class QVBoxLayout;

namespace korvane {

class Cube3DCanvas;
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
    // The notes and help texts take the grey of the theme's side, dark or light.
    void apply_theme(const Theme& theme) override;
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

    // Puzzle pages. Colour buttons by face letter (the cube's, then each special
    // puzzle's by PuzzleType); turn-speed, gap and angle spin boxes by PuzzleType.
    std::map<std::string, QPushButton*> color_buttons;
    std::map<std::string, std::map<std::string, QPushButton*>> puzzle_color_buttons;
    std::map<std::string, QDoubleSpinBox*> spin_move_speed;
    std::map<std::string, QDoubleSpinBox*> spin_piece_gap;
    std::map<std::string, QDoubleSpinBox*> spin_rot_x;
    std::map<std::string, QDoubleSpinBox*> spin_rot_y;
    QLineEdit* edit_sq1_rotation = nullptr;
    QButtonGroup* skewb_notation_group = nullptr;
    QRadioButton* radio_skewb_wca = nullptr;
    QRadioButton* radio_skewb_sarah = nullptr;
    // The Cube page's two live views: the colours and gap, and the default angles.
    Cube3DCanvas* preview_canvas = nullptr;
    Cube3DCanvas* orientation_preview = nullptr;

    // The pages in the row; the online page holds only a note until it is built.
    QWidget* page_cube = nullptr;
    QWidget* page_square1 = nullptr;
    QWidget* page_skewb = nullptr;
    QWidget* page_pyraminx = nullptr;
    QWidget* page_online = nullptr;  // null when the online feature is off

    // Online page: connection, display, replay and chat controls.
    QLineEdit* edit_online_host = nullptr;
    QSpinBox* spin_online_port = nullptr;
    QLineEdit* edit_online_player_name = nullptr;
    QLineEdit* edit_online_user_id = nullptr;
    QLineEdit* edit_online_password = nullptr;
    QLineEdit* edit_online_server_password = nullptr;
    QCheckBox* chk_online_stealth = nullptr;
    QPushButton* btn_online_reset_connection = nullptr;
    QButtonGroup* opponent_colors_group = nullptr;
    QRadioButton* radio_opponent_theirs = nullptr;
    QRadioButton* radio_opponent_mine = nullptr;
    QButtonGroup* spectator_colors_group = nullptr;
    QRadioButton* radio_spectator_theirs = nullptr;
    QRadioButton* radio_spectator_mine = nullptr;
    QCheckBox* chk_online_show_keyboard = nullptr;
    QButtonGroup* replay_save_group = nullptr;
    QRadioButton* radio_replay_auto = nullptr;
    QRadioButton* radio_replay_manual = nullptr;
    QSpinBox* spin_chat_font_size = nullptr;

    // Online page: the random-match schedule.
    struct MmStageRowWidgets {
        QSpinBox* until = nullptr;  // null on the final row
        QSpinBox* tolerance = nullptr;
        QCheckBox* all = nullptr;
        QCheckBox* manual = nullptr;
        QDoubleSpinBox* manual_min = nullptr;
        QDoubleSpinBox* manual_max = nullptr;
        bool final_row = false;
    };
    QLabel* lbl_mm_ref_time = nullptr;
    QButtonGroup* mm_mode_group = nullptr;
    QRadioButton* radio_mm_default = nullptr;
    QRadioButton* radio_mm_custom = nullptr;
    QPushButton* btn_mm_preset_default = nullptr;
    QPushButton* btn_mm_preset_strict = nullptr;
    QPushButton* btn_mm_preset_relaxed = nullptr;
    // The rows in list order, inside one container that a rebuild replaces whole.
    std::vector<MmStageRowWidgets> mm_stage_rows;
    QWidget* mm_stage_container = nullptr;
    QPushButton* btn_mm_add_stage = nullptr;
    QPushButton* btn_mm_remove_stage = nullptr;
    QLabel* lbl_mm_preview = nullptr;
    QCheckBox* chk_mm_require_mutual = nullptr;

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
    // A small grey note under the controls of a page, in the colour of the current mode.
    QLabel* _note_label(const QString& text, int pixel_size = 11);
    // Gives label the style sheet format with %1 as the text colour: dark on the dark
    // themes' side, light on the light theme; again at every theme change.
    void _theme_label(QLabel* label, const QString& format, const char* dark, const char* light);
    struct ThemedLabel {
        QLabel* label;
        QString format;
        const char* dark;
        const char* light;
    };
    std::vector<ThemedLabel> _themed_labels;

    // Handlers of the Global page.
    void _on_theme_changed(int id, bool checked);
    void _on_scramble_library_changed(int id, bool checked);
    void _on_stats_calc_mode_changed(int id, bool checked);
    void _on_timer_stats_limit_changed(int value);
    void _on_manual_digits_changed(int id, bool checked);
    void _on_algdb_global_speed_changed(double seconds);
    void _on_algdb_global_orient_apply();

    // Puzzle pages: the groups every page is made of (by PuzzleType), then the handlers.
    // Each group sets its controls to the stored values before it connects them.
    QWidget* _color_group(const std::string& puzzle_type);
    QWidget* _preview_group();
    QWidget* _view_angle_group(const std::string& puzzle_type);
    QWidget* _keymap_group(const std::string& puzzle_type);
    QWidget* _move_speed_group(const std::string& puzzle_type);
    QWidget* _gap_group(const std::string& puzzle_type);
    QWidget* _sq1_rotation_group();
    QWidget* _skewb_notation_group();
    QWidget* _notation_help_group(const std::string& puzzle_type);

    void _pick_color(const std::string& face);
    void _reset_colors();
    void _pick_puzzle_color(const std::string& puzzle_type, const std::string& face);
    void _reset_puzzle_colors(const std::string& puzzle_type);
    void _on_puzzle_speed_changed(const std::string& puzzle_type, double seconds);
    void _on_puzzle_gap_changed(const std::string& puzzle_type, double gap);
    void _on_default_rot_x_changed(double degrees);
    void _on_default_rot_y_changed(double degrees);
    void _reset_cube_orientation();
    void _on_sq1_default_rot_x_changed(double degrees);
    void _on_sq1_default_rot_y_changed(double degrees);
    void _on_skewb_default_rot_x_changed(double degrees);
    void _on_skewb_default_rot_y_changed(double degrees);
    void _on_pyraminx_default_rot_x_changed(double degrees);
    void _on_pyraminx_default_rot_y_changed(double degrees);
    void _reset_sq1_orientation();
    void _reset_skewb_orientation();
    void _reset_pyraminx_orientation();
    void _on_sq1_rotation_changed(const QString& text);
    void _on_skewb_notation_changed(int id, bool checked);
    void _reset_keymap(const std::string& puzzle_type);

    // The special puzzles' angle handlers and resets share one body.
    void _store_puzzle_angle(const std::string& puzzle_type, bool x_axis, double degrees);
    void _reset_puzzle_orientation(const std::string& puzzle_type);
    // Repaints the colour buttons of a page from the store.
    void _repaint_color_buttons(const std::string& puzzle_type);
    // refresh_all's steps of the puzzle pages: the cube colour buttons and the Cube,
    // Square-1 and Skewb turn speeds (before the theme); the colour preview, the cube
    // angles with the orientation preview, the Square-1 and Skewb angles (after it).
    void _refresh_colors_and_speeds();
    void _refresh_previews_and_angles();
    // Remakes the colour preview's stickers (current cube gap) and colours, then repaints.
    void _refresh_preview();

    // Online page (online_settings_page.cpp).
    QWidget* _online_connection_group();
    QWidget* _online_display_group();
    QWidget* _online_replay_group();
    QWidget* _online_chat_group();
    QWidget* _online_matchmaking_group();
    void _on_online_settings_changed();
    void _on_reset_online_connection_defaults();
    void _rebuild_mm_stage_rows();
    MmStageRowWidgets _create_mm_stage_row_widgets(QVBoxLayout* parent_layout, const MatchmakingStage& stage,
                                                   bool is_final);
    std::vector<MatchmakingStage> _collect_mm_stages() const;
    void _on_mm_stages_changed();
    void _on_mm_all_toggled(const MmStageRowWidgets& row, bool checked);
    void _on_mm_manual_toggled(const MmStageRowWidgets& row, bool checked);
    void _add_mm_stage_row();
    void _remove_mm_stage_row();
    void _apply_mm_preset(const std::string& preset_name);
    void _on_mm_mode_changed();
    void _on_mm_require_mutual_changed(bool checked);
    void _update_mm_ui_enabled();
    void _update_mm_ref_time_label();
    void _update_mm_preview();
    // The graphic-mode average of a CubeSizeCode in ms; nothing without a replay handle
    // or when the read fails.
    std::optional<double> _graphic_average_ms(int cube_size) const;
    // refresh_all's step of the online page.
    void _refresh_online_fields();

    // Saves the settings file, then announces the change.
    void _save_and_announce();

    // Checks the button of the stored theme (Dark Mode for a name it does not know).
    void _select_stored_theme();
};

}  // namespace korvane
