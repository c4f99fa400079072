// The online page of the Settings tab: the battle-server connection and account, how
// other players' puzzles are coloured, the replay save mode, the chat font size and the
// random-match schedule with its stage editor. The editor's rules live in
// matchmaking_stage_rules; this page turns them into rows of boxes.
#pragma once

#include "core/custom_stats_item.h"
#include "tools/settings_page.h"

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
class QVBoxLayout;

namespace korvane {

class DatabaseManager;

class OnlineSettingsPage : public SettingsPage {
    Q_OBJECT
public:
    // One row of the stage editor.
    struct MmStageRowWidgets {
        QSpinBox* until = nullptr;  // null on the final row
        QSpinBox* tolerance = nullptr;
        QCheckBox* all = nullptr;
        QCheckBox* manual = nullptr;
        QDoubleSpinBox* manual_min = nullptr;
        QDoubleSpinBox* manual_max = nullptr;
        bool final_row = false;
    };

    // db_replay (may be null) gives the graphic-mode averages the schedule is shown against.
    explicit OnlineSettingsPage(DatabaseManager* db_replay, QWidget* parent = nullptr);

    // Puts the stored connection, display and replay values back into the controls; a
    // control that shows a different value runs the page's handler once, as a user's change would.
    void refresh_fields();
    // The editor's rows in list order.
    const std::vector<MmStageRowWidgets>& mm_stage_rows() const { return _mm_stage_rows; }

private:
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

    DatabaseManager* _db_replay = nullptr;

    // Connection, display, replay and chat controls.
    QLineEdit* _edit_online_host = nullptr;
    QSpinBox* _spin_online_port = nullptr;
    QLineEdit* _edit_online_player_name = nullptr;
    QLineEdit* _edit_online_user_id = nullptr;
    QLineEdit* _edit_online_password = nullptr;
    QLineEdit* _edit_online_server_password = nullptr;
    QCheckBox* _chk_online_stealth = nullptr;
    QPushButton* _btn_online_reset_connection = nullptr;
    QButtonGroup* _opponent_colors_group = nullptr;
    QRadioButton* _radio_opponent_theirs = nullptr;
    QRadioButton* _radio_opponent_mine = nullptr;
    QButtonGroup* _spectator_colors_group = nullptr;
    QRadioButton* _radio_spectator_theirs = nullptr;
    QRadioButton* _radio_spectator_mine = nullptr;
    QCheckBox* _chk_online_show_keyboard = nullptr;
    QButtonGroup* _replay_save_group = nullptr;
    QRadioButton* _radio_replay_auto = nullptr;
    QRadioButton* _radio_replay_manual = nullptr;
    QSpinBox* _spin_chat_font_size = nullptr;

    // The random-match schedule.
    QLabel* _lbl_mm_ref_time = nullptr;
    QButtonGroup* _mm_mode_group = nullptr;
    QRadioButton* _radio_mm_default = nullptr;
    QRadioButton* _radio_mm_custom = nullptr;
    QPushButton* _btn_mm_preset_default = nullptr;
    QPushButton* _btn_mm_preset_strict = nullptr;
    QPushButton* _btn_mm_preset_relaxed = nullptr;
    // The rows in list order, inside one container that a rebuild replaces whole.
    std::vector<MmStageRowWidgets> _mm_stage_rows;
    QWidget* _mm_stage_container = nullptr;
    QPushButton* _btn_mm_add_stage = nullptr;
    QPushButton* _btn_mm_remove_stage = nullptr;
    QLabel* _lbl_mm_preview = nullptr;
    QCheckBox* _chk_mm_require_mutual = nullptr;
};

}  // namespace korvane
