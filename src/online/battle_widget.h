#pragma once

#include "core/clock.h"
#include "online/battle_flow.h"
#include "online/battle_key_reader.h"
#include "online/battle_room.h"
#include "online/competitor_grid.h"
#include "online/interval_timer.h"
#include "online/online_network_manager.h"
#include "protocol/online_payloads.h"

#include <QString>
#include <QWidget>

#include <memory>
#include <string>
#include <vector>

class QLabel;
class QSplitter;
class QKeyEvent;

namespace korvane {

class AnnouncementBar;
class BattleChatPanel;
class BattleHeader;
class BattleResultHandler;
class DatabaseManager;
class SettingsManager;
class VirtualKeyboardWidget;

// The screen of one battle room, shown by the Online tab in place of the lobby while the
// user is in a room. One instance serves every room of the process: enter_room() sets it
// up for a room, and room updates rebuild its competitor panels while no battle runs.
// The screen composes its parts (the header row, the announcement bar, the competitor
// grid, the chat panel) and connects them to the client and the battle flow.
//
// Everything shown from the server or other players (names, room name, chat, the
// announcement) is plain text in labels and escaped in the rich-text views. A room whose
// size code no view can show gets a notice where the own puzzle would be, and its Ready
// button stays off: nobody could solve such a room here.
class BattleWidget : public QWidget {
    Q_OBJECT
public:
    BattleWidget(OnlineNetworkManager* network, DatabaseManager* db_replay, QWidget* parent = nullptr);
    ~BattleWidget() override;

    // Sets the screen up for the room: name, phase, buttons, chat, panels; then sends the
    // user's player settings.
    void enter_room(const RoomInfo& room_info);
    // Sets the two hide check boxes; a change takes effect through their own handlers.
    void set_hide_toggles(bool hide_chat, bool hide_names);
    // Replaces the clock and the three timers of the battle flow: the countdown and
    // inspection seconds, the own time display and the own view's turns (tests drive
    // them with a clock of their own). Call between battles; the remote views built
    // from then on use the clock too.
    void set_flow_timing(const Clock& clock, std::unique_ptr<IntervalTimer> countdown_timer,
                         std::unique_ptr<IntervalTimer> solve_timer, std::unique_ptr<IntervalTimer> anim_timer);

    // The user's own move, from a key or a test: timed, checked for the solved state,
    // sent and recorded. Nothing outside inspection and solving.
    void handle_local_move(const QString& move);
    // Replaces the one-shot timer that gives the seat up after a result (tests step it).
    void set_seat_leave_timer(std::unique_ptr<IntervalTimer> timer);
    const IntervalTimer& seat_leave_timer() const { return *_seat_leave_timer; }

    const RoomInfo& room_info() const { return _room_info; }
    // The battle's state machine: phase, times, the recording.
    const BattleFlow& flow() const { return *_flow; }
    // The competitors' time frames, panels, views and keyboards.
    CompetitorGrid& grid() { return *_grid; }
    const CompetitorGrid& grid() const { return *_grid; }
    VirtualKeyboardWidget* hidden_keyboard() const { return _keys->keyboard(); }

signals:
    // The user left the room.
    void leave_battle();
    // A battle replay was stored.
    void replay_saved();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;

private:
    void _init_ui();
    void _connect_header();
    void _connect_network();

    bool _seated() const;
    void _update_players_display();
    void _update_room_buttons();
    // DNF (Give up) shows exactly while the user may still give up in this battle.
    void _update_dnf_button();
    // The connection to the server ended, at any point of a room or battle.
    void _on_connection_lost();
    void _set_chat_hidden_views(bool hide);

    void _on_room_updated(const OnlinePayload& payload);
    void _on_player_settings_received(const OnlinePayload& payload);
    void _on_hide_names_toggled(bool hide);
    void _on_hide_chat_toggled(bool hide);
    void _on_main_splitters_moved();

    // Room buttons.
    void _on_dnf_declare();
    void _on_seat_toggle(bool on);
    void _on_leave();
    // Gives the seat up when the user gave up in the battle just ended (the seat-leave
    // timer calls it some time after the result).
    void _auto_leave_seat_after_dnf();

    // The battle flow on the screen.
    void _connect_flow();
    void _on_countdown_started();
    void _on_inspection_started(const QString& scramble, const QString& source);
    void _on_kicked(const OnlinePayload& payload);
    void _on_battle_result(const OnlinePayload& payload);
    // Back to the idle screen after a battle ends: the flow idle, Ready offered unchecked
    // (without its signal), the seat button enabled, Start Battle, DNF and the scramble gone.
    void _return_to_idle(const QString& phase_text, const QString& phase_color);

    OnlineNetworkManager* _network;
    SettingsManager& _settings;
    BattleFlow* _flow = nullptr;
    BattleResultHandler* _results = nullptr;
    std::unique_ptr<IntervalTimer> _seat_leave_timer;

    RoomInfo _room_info;
    std::string _my_name;
    CompetitorGrid* _grid = nullptr;
    std::vector<std::string> _room_info_last_players;
    std::unique_ptr<BattleKeyReader> _keys;

    BattleHeader* _header = nullptr;
    AnnouncementBar* _announcement = nullptr;
    QLabel* _lbl_scramble = nullptr;
    QSplitter* _main_splitter = nullptr;
    QSplitter* _bottom_splitter = nullptr;
    BattleChatPanel* _chat = nullptr;
};

}  // namespace korvane
