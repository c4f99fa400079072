#pragma once

#include "core/clock.h"
#include "online/battle_keyboard_area.h"
#include "online/battle_room.h"
#include "online/battle_time_row.h"
#include "online/own_view_animation.h"
#include "protocol/online_payloads.h"

#include <QObject>
#include <QSplitter>
#include <QString>

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

class QGroupBox;
class QLabel;
class QListWidget;

namespace korvane {

class PuzzleView;
class RemoteCubeWidget;
class SettingsManager;

// One competitor's panel: its group box, its puzzle view (the own PuzzleView for the
// user, a RemoteCubeWidget for anyone else), the name label of its time frame, its move
// list and colour.
struct CompetitorPanel {
    QGroupBox* group = nullptr;
    QWidget* canvas = nullptr;
    QLabel* name_label = nullptr;
    QListWidget* history_list = nullptr;
    QString color;
    bool is_me = false;
};

// The competitors of a room on the battle screen: a time frame each in the time row, the
// panels with their puzzle views and move lists in the battle splitter, and a keyboard
// each in the keyboards area. The three areas are made here and placed by the screen;
// the time row and the keyboards area are parts of their own. build() makes their
// contents anew for the room, and the other players' settings (colours, keys) apply to
// the views and keyboards as they arrive.
//
// The own time, name, move list and view exist whether or not the user holds a seat;
// without one they are hidden placeholders (children of `host`), since the battle flow
// writes to them all the same.
class CompetitorGrid : public QObject {
    Q_OBJECT
public:
    explicit CompetitorGrid(QWidget* host);
    ~CompetitorGrid() override;

    BattleTimeRow* time_row() const { return _time_row; }
    QSplitter* battle_splitter() const { return _battle_splitter; }
    BattleKeyboardArea* keyboard_area() const { return _keyboards; }
    // The clock of the remote views built from now on.
    void set_clock(const Clock& clock) { _clock = &clock; }

    // The room as it stands; build() and the colour choice read it.
    void set_room(const RoomInfo& room, const std::string& my_name);
    // Rebuilds every panel, time frame and keyboard for the room.
    void build(bool hide_names);
    // The remote views, time frames and panel titles with names or numbers.
    void set_names_hidden(bool hide);
    // The connection is gone: no opponent still solving can be followed, so none is
    // shown as solving; finishes and DNFs already shown stay.
    void show_connection_lost();
    // Another player's colours and keys, kept for later builds too.
    void apply_player_settings(PlayerSettings settings);
    void forget_player_settings() { _remote_player_settings.clear(); }
    // Writes the battle splitter's sizes (and the keyboards', while there are keyboards)
    // into the settings, without saving them.
    void store_splitter_sizes() const;

    void add_my_history_entry(const QString& move, std::int64_t time_ms);
    void add_opp_history_entry(const QString& player_name, const QString& move, std::int64_t time_ms);
    // A countdown began: every time at 0.000 in its colour, the move lists empty, every
    // view solved with no turn shown.
    void reset_for_countdown();
    // The time of a competitor's time frame, or of the own one, in the colour (none for empty).
    void set_time(const std::string& name, const QString& text, const QString& color);
    void set_own_time(const QString& text, const QString& color);
    // The inspection is common to the battle: the time frame of every other competitor
    // whose solve has not started shows the same seconds. Once the own inspection display
    // ends (the own start, a DNF, or its end), those frames show nothing: how far the
    // others are is not known here until their finish or DNF arrives.
    void show_opponents_inspection(const QString& text, const QString& color);
    void end_opponents_inspection();
    // The scramble on the own view (a Square-1 after its z turn) and every remote one.
    void show_scramble(const std::string& scramble);
    // Another competitor's turn, solve start, finish and DNF on its view, list, keyboard
    // and time frame.
    void show_remote_move(const QString& player_name, const QString& move, std::int64_t battle_time);
    void show_remote_solve_started(const QString& player_name);
    void show_remote_finish(const QString& player_name, std::int64_t time_ms);
    void show_remote_dnf(const QString& player_name);

    OwnViewAnimation& own_animation() { return _own_animation; }
    const OwnViewAnimation& own_animation() const { return _own_animation; }
    const std::map<std::string, CompetitorPanel>& competitor_panels() const { return _competitor_panels; }
    // Names in building order.
    const std::vector<std::string>& panel_order() const { return _panel_order; }
    // The number of each competitor of the last build, shown while names are hidden.
    const std::map<std::string, int>& panel_numbers() const { return _panel_numbers; }
    // The competitors of the last build, also those without a panel (watching forbidden).
    const std::vector<std::string>& built_competitors() const { return _built_competitors; }
    const std::map<std::string, RemoteCubeWidget*>& remote_cubes() const { return _remote_cubes; }
    const std::map<std::string, QLabel*>& time_labels() const { return _time_row->time_labels(); }
    const std::map<std::string, PlayerSettings>& remote_player_settings() const { return _remote_player_settings; }
    // Null while no build made one, and for a room whose puzzle cannot be shown.
    PuzzleView* my_canvas() const { return _my_canvas; }
    QLabel* my_time_label() const { return _my_time_label; }
    QListWidget* my_history_list() const { return _my_history_list; }
    QLabel* spectate_blocked_label() const { return _spectate_blocked_label; }

private:
    void _clear_panels();
    bool _use_their_colors() const;
    void _build_own_panel(const std::vector<Competitor>& competitors);
    void _build_opponents_area(const std::vector<Competitor>& competitors, bool hide_names);
    QGroupBox* _make_remote_group(const Competitor& competitor, bool hide_names, QWidget* parent);
    void _make_placeholders(int cube_size);

    QWidget* _host;
    SettingsManager& _settings;
    const Clock* _clock = &system_clock();
    RoomInfo _room_info;
    std::string _my_name;
    OwnViewAnimation _own_animation;

    std::map<std::string, CompetitorPanel> _competitor_panels;
    std::vector<std::string> _panel_order;
    std::vector<std::string> _built_competitors;
    std::map<std::string, int> _panel_numbers;
    std::map<std::string, RemoteCubeWidget*> _remote_cubes;
    PuzzleView* _my_canvas = nullptr;
    QLabel* _my_time_label = nullptr;
    QLabel* _my_name_label = nullptr;
    QListWidget* _my_history_list = nullptr;
    std::vector<QWidget*> _placeholders;
    std::map<std::string, PlayerSettings> _remote_player_settings;
    // Other competitors whose solve started, finished or ended in a DNF in this battle.
    std::set<std::string> _opponents_under_way;
    bool _opponents_inspecting = false;
    QLabel* _spectate_blocked_label = nullptr;
    std::vector<QWidget*> _battle_widgets;

    BattleTimeRow* _time_row = nullptr;
    QSplitter* _battle_splitter = nullptr;
    BattleKeyboardArea* _keyboards = nullptr;
};

}  // namespace korvane
