#pragma once

#include "core/clock_fwd.h"
#include "online/account_registration.h"
#include "online/interval_timer.h"
#include "online/online_network_manager.h"
#include "protocol/online_payloads.h"
#include "widgets/themes.h"

#include <QString>
#include <QStringList>
#include <QWidget>

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <vector>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPoint;
class QPushButton;
class QSpinBox;
class QSplitter;
class QTableWidget;
class QTextBrowser;
class QTimer;

namespace korvane {

class SettingsManager;

// The lobby screen of the Online tab: the connection group with the login, the
// announcement bar, the room panel and the social column (chat and users), built on the
// one network client. The lobby keeps no copy of what is typed in the connection group:
// the fields start from the settings and serve the next login only; the settings are
// edited on the Settings tab. The one exception is the display name that the server
// returns at login, which becomes the stored display name.
//
// The connection group shows one of four looks, told apart by the status label:
// logged out ("Disconnected"), connecting ("Connecting..."), failed ("Connection Failed")
// and logged in ("Connected"). The wait from a login click to the server's answer is
// bounded; running out of time, like a failed connect, ends in the failed look, and the
// user may cancel the wait at any time.
class OnlineLobbyWidget : public QWidget {
    Q_OBJECT
public:
    static constexpr int LOGIN_ANSWER_TIMEOUT_MS = 15000;

    explicit OnlineLobbyWidget(OnlineNetworkManager* network, QWidget* parent = nullptr);

    // The user lists follow every theme; the online-count label only the dark and light
    // ones, a coloured theme leaves it as the theme before it set it.
    void apply_theme(const Theme& theme);
    // Copies the server host, port and display name from the settings into their fields,
    // replacing what was typed there, also while logged in.
    void refresh_from_settings();
    // Sets the two hide toggles; a change takes effect through the toggles' own handlers.
    void set_hide_toggles(bool hide_chat, bool hide_names);
    // The bound on the wait from a login click to the server's answer (tests shorten it).
    void set_login_timeout_ms(int timeout_ms) { _login_timeout_ms = timeout_ms; }
    // The clock of the matchmaking wait (tests drive their own); the system clock by default.
    void set_clock(const Clock* clock);

    // Whether the account is logged in hidden from the other users.
    bool is_stealth() const { return _is_stealth; }

    // The waits of the registration connection (tests shorten them).
    void set_registration_timings(RegistrationTimings timings) { _registration_timings = timings; }
    // Replaces the timer that scrolls the announcement (tests step theirs by hand).
    void set_marquee_timer(std::unique_ptr<IntervalTimer> timer);

signals:
    // A random match was found; the Online tab brings itself to the front.
    void matchmaking_force_enter();

private:
    enum class Look { LOGGED_OUT, CONNECTING, FAILED, LOGGED_IN };

    void _init_ui();
    QGroupBox* _build_connection_group();
    QWidget* _build_room_panel();
    QWidget* _build_chat_panel();
    QWidget* _build_user_panel();
    void _connect_network();
    void _restore_splitter_sizes();

    void _set_look(Look look);
    void _set_status(const QString& text, const QString& color);
    // The logged-out look after a connection ended, with every trace of it cleared.
    void _reset_to_logged_out();
    // Ends the login attempt in progress: a connection the client announced is closed with
    // a LOGOUT (its disconnected() resets the lobby); an attempt not yet announced is
    // abandoned, and the lobby resets itself.
    void _end_login_attempt();
    void _fill_fields_from_settings(bool with_user_id);

    void _on_login_clicked();
    void _on_cancel_login_clicked();
    void _on_login_timeout();
    void _on_connected();
    void _on_disconnected();
    void _on_connection_failed(const QString& text);
    void _on_login_ok(const OnlinePayload& payload);
    void _on_login_failed(const QString& reason);
    void _on_lobby_state_received(const OnlinePayload& payload);

    // ---- Accounts, profile and announcements (online_lobby_accounts.cpp).
    void _init_accounts();
    void _on_register_clicked();
    void _on_registration_answered(std::uint64_t serial, const RegistrationOutcome& outcome);
    void _on_register_ok(const OnlinePayload& payload);
    void _on_register_failed(const QString& reason);
    // The look after a registration answer: logged out when the answer ends an attempt of
    // this lobby; an answer on the main connection leaves the look alone.
    void _end_registration();
    void _on_stealth_clicked();
    void _on_stealth_status(const OnlinePayload& payload);
    void _on_change_name_clicked();
    void _on_update_profile_ok(const OnlinePayload& payload);
    void _on_change_password_clicked();
    void _on_change_password_ok(const OnlinePayload& payload);
    void _on_delete_account_clicked();
    void _on_delete_account_ok(const OnlinePayload& payload);
    void _on_admin_status_received(const OnlinePayload& payload);
    void _on_announcement_received(const OnlinePayload& payload);
    void _on_marquee_tick();
    // Stops the scrolling and empties and hides the bar.
    void _stop_marquee();

    void _on_hide_chat_toggled(bool hide);
    void _on_hide_names_toggled(bool hide);
    void _on_splitter_moved();

    void _switch_channel(const QString& channel);
    void _set_dm_highlight(bool on);
    void _style_dm_button();
    void _show_lines(const QStringList& lines);
    void _refresh_user_list();
    void _refresh_dm_target_combo();
    void _on_dm_target_changed(int index);

    // Chat, users and friends (online_lobby_social.cpp).
    void _connect_social();
    int _chat_font_size() const;
    // Shown at once, not buffered: it goes at the next channel switch.
    void _show_unbuffered(const QString& line);
    void _on_chat_received(const OnlinePayload& payload);
    void _on_error(const QString& message);
    void _on_send_chat();
    void _open_admin_login();
    void _on_user_clicked_for_dm(const QString& name);
    void _on_user_list_context_menu(const QPoint& position);
    void _on_friend_add();
    void _on_friend_list_received(const OnlinePayload& payload);
    void _refresh_friend_list();
    void _on_friend_notification(const OnlinePayload& payload);
    void _on_friend_context_menu(const QPoint& position);
    void _on_friend_double_clicked(const QString& user_id, const QString& display_name);

    // Rooms and matchmaking (online_lobby_rooms.cpp).
    void _connect_rooms();
    void _on_room_list_updated(const OnlinePayload& rooms);
    void _on_create_room();
    void _on_join_room(const QString& room_id);
    void _on_random_match();
    void _send_random_match(int cube_size);
    void _on_cancel_match();
    void _on_matchmaking_found(const OnlinePayload& payload);
    void _on_matchmaking_status(const OnlinePayload& payload);
    void _update_matchmaking_display();
    void _stop_matchmaking_timer();
    // The room area's idle look; with keep_status the status label stays shown.
    void _set_matching(bool matching, bool keep_status = false);
    // The graphic-mode average for the puzzle from the main window's replay database;
    // 0.0 without one or on any failure.
    double _graphic_average_ms(int cube_size) const;

    OnlineNetworkManager* _network;
    SettingsManager& _settings;
    bool _is_stealth = false;
    Look _look = Look::LOGGED_OUT;
    // The client raised connected() for the login attempt in progress.
    bool _link_announced = false;
    int _login_timeout_ms = LOGIN_ANSWER_TIMEOUT_MS;
    QTimer* _login_timer = nullptr;

    // Accounts and announcements.
    RegistrationTimings _registration_timings;
    std::unique_ptr<OnlineRegistration> _registration;
    std::uint64_t _registration_serial = 0;
    bool _registering = false;
    std::unique_ptr<IntervalTimer> _marquee_timer;
    QString _marquee_text;
    int _marquee_offset = 0;

    // Connection group.
    QLineEdit* _txt_host = nullptr;
    QSpinBox* _spin_port = nullptr;
    QLineEdit* _txt_server_password = nullptr;
    QLineEdit* _txt_user_id = nullptr;
    QLineEdit* _txt_password = nullptr;
    QLineEdit* _txt_display_name = nullptr;
    QCheckBox* _chk_stealth = nullptr;
    QPushButton* _btn_login = nullptr;
    QPushButton* _btn_cancel_login = nullptr;
    QPushButton* _btn_register = nullptr;
    QLabel* _lbl_status = nullptr;
    QLabel* _lbl_admin_badge = nullptr;
    QPushButton* _btn_stealth = nullptr;
    QPushButton* _btn_change_name = nullptr;
    QPushButton* _btn_change_password = nullptr;
    QPushButton* _btn_delete_account = nullptr;
    QLabel* _lbl_announcement = nullptr;

    // Room panel.
    QPushButton* _btn_create_room = nullptr;
    QPushButton* _btn_random_match = nullptr;
    QPushButton* _btn_cancel_match = nullptr;
    QLabel* _lbl_match_status = nullptr;
    QPushButton* _btn_refresh_rooms = nullptr;
    QTableWidget* _room_table = nullptr;

    // Social column.
    QSplitter* _splitter = nullptr;
    QSplitter* _chat_user_splitter = nullptr;
    QCheckBox* _chk_hide_chat = nullptr;
    QCheckBox* _chk_hide_names = nullptr;
    std::map<QString, QPushButton*> _channel_buttons;
    QWidget* _dm_row = nullptr;
    QComboBox* _cmb_dm_target = nullptr;
    QTextBrowser* _chat_display = nullptr;
    QLineEdit* _txt_chat_input = nullptr;
    QPushButton* _btn_chat_send = nullptr;
    QLabel* _online_count_label = nullptr;
    QLineEdit* _txt_user_filter = nullptr;
    QListWidget* _user_list_widget = nullptr;
    QLineEdit* _txt_friend_user_id = nullptr;
    QPushButton* _btn_friend_add = nullptr;
    QListWidget* _friend_list_widget = nullptr;

    // Social state: the public channels' lines live as long as the lobby; everything tied
    // to a connection goes at its end.
    QString _current_channel;
    std::map<QString, QStringList> _chat_buffers;
    std::map<QString, QStringList> _dm_buffers;
    QString _dm_target;
    std::set<QString> _dm_unread;
    bool _dm_highlighted = false;
    QStringList _online_users;
    std::map<QString, QString> _online_user_details;
    std::vector<FriendEntry> _friend_list;

    // Rooms and matchmaking. The wait is measured on the monotonic clock.
    std::map<QString, RoomListEntry> _room_data;
    const Clock* _clock = nullptr;
    bool _mm_requested = false;
    double _mm_avg_time_ms = 0.0;
    int _mm_queue_count = 0;
    std::int64_t _mm_join_time = 0;
    std::optional<std::vector<MatchmakingStage>> _mm_custom_stages;
    QTimer* _mm_timer = nullptr;
};

}  // namespace korvane
