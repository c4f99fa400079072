#pragma once

#include "core/clock_fwd.h"
#include "online/battle_flow_rules.h"
#include "online/battle_replay_data.h"
#include "online/battle_room.h"
#include "online/interval_timer.h"
#include "online/online_network_manager.h"
#include "protocol/online_payloads.h"

#include <QColor>
#include <QString>
#include <QWidget>

#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class QCheckBox;
class QGridLayout;
class QGroupBox;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QSplitter;
class QKeyEvent;
class QTextBrowser;

namespace korvane {

class DatabaseManager;
class PuzzleView;
class RemoteCubeWidget;
class SettingsManager;
class VirtualKeyboardWidget;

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

// The screen of one battle room, shown by the Online tab in place of the lobby while the
// user is in a room. One instance serves every room of the process: enter_room() sets it
// up for a room, and room updates rebuild its competitor panels while no battle runs.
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
    // Replaces the timer that scrolls the announcement (tests step theirs by hand).
    void set_marquee_timer(std::unique_ptr<IntervalTimer> timer);
    // Replaces the clock and the three timers of the battle flow: the countdown and
    // inspection seconds, the own time display and the own view's turns (tests drive
    // them with a clock of their own). Call between battles; the remote views built
    // from then on use the clock too.
    void set_flow_timing(const Clock& clock, std::unique_ptr<IntervalTimer> countdown_timer,
                         std::unique_ptr<IntervalTimer> solve_timer, std::unique_ptr<IntervalTimer> anim_timer);

    // The user's own move, from a key or a test: timed, checked for the solved state,
    // sent and recorded. Nothing outside inspection and solving.
    void handle_local_move(const QString& move);
    // Gives the seat up when the user gave up in the battle just ended (a one-shot timer
    // calls it some time after the result).
    void _auto_leave_seat_after_dnf();
    // Replaces the one-shot timer that gives the seat up after a result (tests step it).
    void set_seat_leave_timer(std::unique_ptr<IntervalTimer> timer);
    const IntervalTimer& seat_leave_timer() const { return *_seat_leave_timer; }

    const RoomInfo& room_info() const { return _room_info; }
    BattlePhase phase() const { return _phase; }
    const std::map<std::string, CompetitorPanel>& competitor_panels() const { return _competitor_panels; }
    // Names in building order.
    const std::vector<std::string>& panel_order() const { return _panel_order; }
    const std::map<std::string, RemoteCubeWidget*>& remote_cubes() const { return _remote_cubes; }
    const std::map<std::string, QLabel*>& time_labels() const { return _time_labels; }
    const std::map<std::string, VirtualKeyboardWidget*>& player_keyboards() const { return _player_keyboards; }
    const std::map<std::string, PlayerSettings>& remote_player_settings() const { return _remote_player_settings; }
    // Null while no panel build made one, and for a room whose puzzle cannot be shown.
    PuzzleView* my_canvas() const { return _my_canvas; }
    QLabel* my_time_label() const { return _my_time_label; }
    QLabel* my_name_label() const { return _my_name_label; }
    QListWidget* my_history_list() const { return _my_history_list; }
    QLabel* spectate_blocked_label() const { return _spectate_blocked_label; }
    int unread_chat_count() const { return _unread_chat_count; }
    VirtualKeyboardWidget* hidden_keyboard() const { return _keyboard; }

    // Battle flow state.
    int countdown_remaining() const { return _countdown_remaining; }
    int inspection_remaining() const { return _inspection_remaining; }
    // 0 none, 2 for a solve started after 15 s of inspection, -1 once it ran out.
    int inspection_penalty() const { return _inspection_penalty; }
    bool is_solving() const { return _is_solving; }
    bool dnf_sent() const { return _dnf_sent; }
    int move_count() const { return _move_count; }
    const std::string& current_scramble() const { return _current_scramble; }
    // The recording of the current battle, from its countdown until the result.
    const std::optional<BattleReplayData>& battle_replay() const { return _battle_replay; }
    bool auto_leave_seat_after_result() const { return _auto_leave_seat_after_result; }
    const std::deque<std::string>& my_anim_queue() const { return _my_anim_queue; }
    const std::optional<std::string>& my_anim_current_move() const { return _my_anim_current_move; }
    const IntervalTimer& countdown_timer() const { return *_countdown_timer; }
    const IntervalTimer& solve_timer() const { return *_solve_timer; }

    // For the battle flow.
    void _setup_competitor_panels();
    void _add_my_history_entry(const QString& move, std::int64_t time_ms);
    void _add_opp_history_entry(const QString& player_name, const QString& move, std::int64_t time_ms);
    void _update_kb_display(const QString& move, const QString& player_name);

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
    QWidget* _build_header();
    QGroupBox* _build_chat_box();
    QWidget* _build_keyboard_area();
    void _connect_network();

    bool _seated() const;
    bool _hide_names() const;
    // The colour setting that applies to the remote views: opponents' or spectators'.
    bool _use_their_colors() const;
    void _clear_panels();
    QGroupBox* _make_remote_group(const Competitor& competitor, bool hide_names, QWidget* parent);
    QListWidget* _make_history_list(const QString& color, QWidget* parent);
    void _make_placeholders(int cube_size);
    void _setup_player_keyboards();
    void _apply_remote_key_maps(const std::string& player_name);
    void _update_players_display();
    void _update_room_buttons();
    void _set_ready_button(bool ready, bool enabled);
    void _set_seat_button(bool seated, bool enabled);
    void _set_chat_hidden_views(bool hide);
    void _restore_splitters();
    int _chat_font_size() const;

    void _on_room_updated(const OnlinePayload& payload);
    void _on_player_settings_received(const OnlinePayload& payload);
    void _on_announcement_received(const OnlinePayload& payload);
    void _on_marquee_tick();
    void _stop_marquee();
    void _on_admin_status_received(const OnlinePayload& payload);
    void _on_room_chat_send();
    void _show_battle_admin_login_dialog();
    void _on_room_chat_received(const OnlinePayload& payload);
    void _on_hide_names_toggled(bool hide);
    void _on_hide_chat_toggled(bool hide);
    void _on_main_splitters_moved();
    void _on_kb_splitter_moved();
    void _on_kb_outer_splitter_moved();

    // Room buttons.
    void _on_ready_toggle(bool on);
    void _on_force_start();
    void _on_dnf_declare();
    void _on_seat_toggle(bool on);
    void _on_leave();

    // Battle flow.
    void _on_battle_countdown(const OnlinePayload& payload);
    void _on_battle_inspection(const OnlinePayload& payload);
    void _on_battle_start(const OnlinePayload& payload);
    void _on_battle_abort(const OnlinePayload& payload);
    void _on_move_received(const OnlinePayload& payload);
    void _on_solve_started(const OnlinePayload& payload);
    void _on_player_finished(const OnlinePayload& payload);
    void _on_player_dnf(const OnlinePayload& payload);
    void _on_kicked(const OnlinePayload& payload);
    void _on_battle_result(const OnlinePayload& payload);
    // The screen back at rest after a result.
    void _rest_after_result();
    void _on_countdown_tick();
    void _update_solve_time();
    bool _handle_key_press(QKeyEvent* event);
    void _set_phase_label(const QString& text, const QString& color);
    // Back to the idle screen after a battle ends: flags off, the flow's timers stopped, Ready
    // offered unchecked (without its signal), the seat button enabled, Start Battle, DNF and the
    // scramble gone.
    void _return_to_idle(const QString& phase_text, const QString& phase_color);
    void _set_time_label(QLabel* label, const QString& text, const QString& color);
    // The user's own DNF: sent and recorded (only while seated, for the inspection's).
    void _give_dnf();
    void _stop_flow_timers();
    bool _is_own_echo(const std::string& player_name) const;
    // The puzzle, after every turn drawn or waiting, is solved (checked on a copy).
    bool _solved_after_queue() const;
    // Own view animation.
    void _queue_my_move(const std::string& move);
    void _start_next_my_animation();
    void _on_my_anim_tick();
    void _stop_my_animation();

    OnlineNetworkManager* _network;
    DatabaseManager* _db_replay;
    SettingsManager& _settings;
    const Clock* _clock = &system_clock();

    // Battle flow.
    BattleClock _battle_clock;
    double _battle_t0 = 0.0;  // the server's time zero, epoch seconds
    int _countdown_remaining = 0;
    int _inspection_remaining = 0;
    int _inspection_penalty = 0;
    bool _is_solving = false;
    std::int64_t _solve_start_time = 0;  // monotonic milliseconds
    std::int64_t _solve_start_t = 0;     // battle time of the solve start
    bool _dnf_sent = false;
    int _move_count = 0;
    std::string _current_scramble;
    std::optional<BattleReplayData> _battle_replay;
    bool _auto_leave_seat_after_result = false;
    // A result of the current battle was handled; a repeated one stores nothing. A
    // countdown or another room starts afresh.
    bool _battle_result_taken = false;
    std::unique_ptr<IntervalTimer> _seat_leave_timer;
    std::deque<std::string> _my_anim_queue;
    std::optional<std::string> _my_anim_current_move;
    std::int64_t _my_anim_start_time = 0;  // monotonic milliseconds
    double _my_current_anim_duration = 0.08;
    std::unique_ptr<IntervalTimer> _my_anim_timer;
    std::unique_ptr<IntervalTimer> _countdown_timer;
    std::unique_ptr<IntervalTimer> _solve_timer;

    RoomInfo _room_info;
    std::string _my_name;
    BattlePhase _phase = BattlePhase::IDLE;
    std::map<std::string, CompetitorPanel> _competitor_panels;
    std::vector<std::string> _panel_order;
    // The competitors of the last build, also those without a panel (watching forbidden).
    std::vector<std::string> _built_competitors;
    std::map<std::string, int> _panel_numbers;
    std::map<std::string, RemoteCubeWidget*> _remote_cubes;
    std::map<std::string, QLabel*> _time_labels;
    std::map<std::string, QLabel*> _time_name_labels;
    std::vector<QWidget*> _time_frames;
    PuzzleView* _my_canvas = nullptr;
    QLabel* _my_time_label = nullptr;
    QLabel* _my_name_label = nullptr;
    QListWidget* _my_history_list = nullptr;
    std::vector<QWidget*> _placeholders;
    std::map<std::string, VirtualKeyboardWidget*> _player_keyboards;
    std::vector<QGroupBox*> _keyboard_groups;
    std::map<std::string, PlayerSettings> _remote_player_settings;
    std::vector<std::string> _room_info_last_players;
    QLabel* _spectate_blocked_label = nullptr;
    int _unread_chat_count = 0;
    QString _marquee_text;
    int _marquee_offset = 0;
    std::unique_ptr<IntervalTimer> _marquee_timer;
    VirtualKeyboardWidget* _keyboard = nullptr;

    // Header.
    QLabel* _lbl_room_name = nullptr;
    QLabel* _lbl_phase = nullptr;
    QPushButton* _btn_ready = nullptr;
    QPushButton* _btn_force_start = nullptr;
    QPushButton* _btn_dnf = nullptr;
    QPushButton* _btn_seat = nullptr;
    QPushButton* _btn_leave = nullptr;
    QCheckBox* _chk_hide_names = nullptr;
    QCheckBox* _chk_hide_chat = nullptr;
    QLabel* _lbl_chat_notice = nullptr;
    QLabel* _lbl_own_name = nullptr;
    QLabel* _lbl_admin_badge = nullptr;
    QLabel* _lbl_announcement = nullptr;
    QLabel* _lbl_scramble = nullptr;

    // Body.
    QHBoxLayout* _time_row = nullptr;
    QSplitter* _main_splitter = nullptr;
    QSplitter* _battle_splitter = nullptr;
    QSplitter* _bottom_splitter = nullptr;
    std::vector<QWidget*> _battle_widgets;
    QGroupBox* _chat_box = nullptr;
    QTextBrowser* _chat_display = nullptr;
    QLineEdit* _txt_chat_input = nullptr;
    QPushButton* _btn_chat_send = nullptr;
    QTextBrowser* _players_display = nullptr;
    QSplitter* _kb_outer_splitter = nullptr;
    QSplitter* _kb_splitter = nullptr;
};

}  // namespace korvane
