#pragma once

#include "core/clock_fwd.h"
#include "online/battle_replay_data.h"

#include <QString>
#include <QTimer>
#include <QWidget>

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

class QComboBox;
class QGridLayout;
class QHBoxLayout;
class QLabel;
class QListWidget;
class QPushButton;
class QSlider;
class QSplitter;
class QTableWidget;
class QVBoxLayout;

namespace korvane {

class DatabaseManager;
class RemoteCubeWidget;

// The "Replay Viewer" sub-tab of the Online tab: the stored battles in a table
// (delete, JSON export and import), the playback of one battle with a read-only
// view per competitor on the battle's shared clock, and the export of one
// competitor's run to the 3D tab's logs.
//
// The clock of the playback moves by a fixed step per tick of the play timer,
// 16 ms times the speed, not by the time that passed; tests call the tick slot
// themselves. The Clock given is the views' animation clock and the date of an
// export of a battle without one. GUI thread only.
class BattleReplayViewerWidget : public QWidget {
    Q_OBJECT

public:
    static constexpr int LIST_LIMIT = 100;
    static constexpr int FIRST_REFRESH_MS = 100;

    explicit BattleReplayViewerWidget(DatabaseManager* db_replay, QWidget* parent = nullptr,
                                      const Clock& clock = system_clock());
    ~BattleReplayViewerWidget() override;

    // The widgets, for the tab and the tests.
    QTableWidget* replay_table() const { return _table; }
    QPushButton* delete_button() const { return _delete_button; }
    QPushButton* refresh_button() const { return _refresh_button; }
    QPushButton* export_graphic_button() const { return _export_graphic_button; }
    QPushButton* export_json_button() const { return _export_json_button; }
    QPushButton* import_json_button() const { return _import_json_button; }
    QLabel* info_label() const { return _info_label; }
    QPushButton* play_button() const { return _play_button; }
    QPushButton* stop_button() const { return _stop_button; }
    QComboBox* speed_combo() const { return _speed_combo; }
    QLabel* time_label() const { return _time_label; }
    QSlider* seek_slider() const { return _seek_slider; }
    QSplitter* main_splitter() const { return _main_splitter; }
    QSplitter* inner_splitter() const { return _inner_splitter; }
    const QTimer& play_timer() const { return _play_timer; }

    // The playback state.
    const std::vector<std::int64_t>& replay_ids() const { return _replay_ids; }
    const std::optional<BattleReplayData>& replay_data() const { return _replay_data; }
    bool is_playing() const { return _is_playing; }
    std::int64_t current_time_ms() const { return _current_time_ms; }
    std::int64_t max_time_ms() const { return _max_time_ms; }
    double speed() const { return _speed; }
    std::size_t event_index() const { return _event_index; }
    const std::map<QString, RemoteCubeWidget*>& cubes() const { return _cubes; }
    const std::map<QString, QLabel*>& replay_time_labels() const { return _replay_time_labels; }
    const std::map<QString, QListWidget*>& player_history_lists() const { return _player_history_lists; }
    const std::map<QString, std::int64_t>& player_solve_start_t() const { return _player_solve_start_t; }

    // Loads a record into the player, replacing the previous one.
    void _load_replay(const BattleReplayData& record);
    void _seek_to(std::int64_t target_ms);
    void _update_time_display();
    void _process_event(const BattleReplayEvent& event);
    void _process_event_instant(const BattleReplayEvent& event);
    // Stores the run of player_name as a time-attack log in the session "online".
    // Throws with the text the caller shows (no SOLVE_START, a storage failure).
    std::int64_t _export_player_replay_to_graphic(const BattleReplayData& record, const QString& player_name);

public slots:
    void _refresh_replay_list();
    void _on_load_selected();
    void _on_delete_selected();
    void _on_export_to_graphic();
    void _on_export_battle_json();
    void _on_import_battle_json();
    void _on_play_pause();
    void _on_stop();
    void _on_speed_changed(int index);
    void _on_timer_tick();
    void _on_seek_start();
    void _on_seek_end();

signals:
    // A competitor's run was stored as a time-attack log.
    void export_completed();

private:
    void _init_ui();
    QWidget* _build_list_panel();
    QWidget* _build_play_panel();
    void _restore_splitter_sizes();
    void _on_splitter_moved();

    std::optional<std::int64_t> _selected_id() const;
    std::optional<BattleReplayData> _load_selected_record() const;
    void _stop_playback_state();
    void _clear_player_widgets();
    // Every view back to the scrambled start, the histories and time labels empty.
    void _reset_views_to_scramble();
    void _set_slider_quietly(int value);
    void _add_history_line(const QString& player, const QString& line, bool scroll);

    DatabaseManager* _db_replay = nullptr;
    const Clock& _clock;

    std::vector<std::int64_t> _replay_ids;
    std::optional<BattleReplayData> _replay_data;
    bool _is_playing = false;
    std::int64_t _current_time_ms = 0;
    std::int64_t _max_time_ms = 0;
    double _speed = 1.0;
    std::size_t _event_index = 0;
    QTimer _play_timer;

    std::map<QString, RemoteCubeWidget*> _cubes;
    std::map<QString, QLabel*> _replay_time_labels;
    std::map<QString, QListWidget*> _player_history_lists;
    std::map<QString, std::int64_t> _player_solve_start_t;
    // Players whose label keeps a FINISH time or "DNF" while the clock runs.
    std::set<QString> _player_done;
    // Every widget made for the loaded replay, destroyed at the next load.
    std::vector<QWidget*> _player_widgets;

    QTableWidget* _table = nullptr;
    QPushButton* _delete_button = nullptr;
    QPushButton* _refresh_button = nullptr;
    QPushButton* _export_graphic_button = nullptr;
    QPushButton* _export_json_button = nullptr;
    QPushButton* _import_json_button = nullptr;
    QLabel* _info_label = nullptr;
    QHBoxLayout* _time_row = nullptr;
    QGridLayout* _cube_grid = nullptr;
    QVBoxLayout* _history_layout = nullptr;
    QPushButton* _play_button = nullptr;
    QPushButton* _stop_button = nullptr;
    QComboBox* _speed_combo = nullptr;
    QLabel* _time_label = nullptr;
    QSlider* _seek_slider = nullptr;
    QSplitter* _main_splitter = nullptr;
    QSplitter* _inner_splitter = nullptr;
};

}  // namespace korvane
