#pragma once

#include "core/clock_fwd.h"
#include "online/account_registration.h"
#include "online/lobby_connection_panel.h"
#include "online/online_network_manager.h"
#include "widgets/themes.h"

#include <QWidget>

class QCheckBox;
class QSplitter;

namespace korvane {

class AnnouncementBar;
class DatabaseManager;
class LobbyRoomsPanel;
class LobbySocialPanel;
class SettingsManager;

// The lobby screen of the Online tab, built on the one network client: the connection
// group with the login and the account functions, the announcement bar, the room panel
// and the social column (chat and users) under the two hide toggles. The lobby puts the
// panels together and passes the login's start and end on to them; the splitter
// positions and the hide toggles are its own.
class OnlineLobbyWidget : public QWidget {
    Q_OBJECT
public:
    static constexpr int LOGIN_ANSWER_TIMEOUT_MS = LobbyConnectionPanel::LOGIN_ANSWER_TIMEOUT_MS;

    // The graphic-mode averages of random matches come from `db_replay`; without one they
    // are 0.0 ("No data").
    explicit OnlineLobbyWidget(OnlineNetworkManager* network, DatabaseManager* db_replay = nullptr,
                               QWidget* parent = nullptr);

    // The user lists follow every theme; the online-count label only the dark and light
    // ones, a coloured theme leaves it as the theme before it set it.
    void apply_theme(const Theme& theme);
    // Copies the server host, port and display name from the settings into their fields,
    // replacing what was typed there, also while logged in.
    void refresh_from_settings();
    // Sets the two hide toggles; a change takes effect through the toggles' own handlers.
    void set_hide_toggles(bool hide_chat, bool hide_names);
    // The bound on the wait from a login click to the server's answer (tests shorten it).
    void set_login_timeout_ms(int timeout_ms);
    // The clock of the matchmaking wait (tests drive their own); the system clock by default.
    void set_clock(const Clock* clock);
    // Whether the account is logged in hidden from the other users.
    bool is_stealth() const;
    // The waits of the registration connection (tests shorten them).
    void set_registration_timings(RegistrationTimings timings);

signals:
    // A random match was found; the Online tab brings itself to the front.
    void matchmaking_force_enter();

private:
    void _restore_splitter_sizes();
    void _set_logged_in(bool logged_in);
    void _on_hide_chat_toggled(bool hide);
    void _on_hide_names_toggled(bool hide);
    void _on_splitter_moved();

    SettingsManager& _settings;
    LobbyConnectionPanel* _connection = nullptr;
    AnnouncementBar* _announcement = nullptr;
    LobbyRoomsPanel* _rooms = nullptr;
    LobbySocialPanel* _social = nullptr;
    QSplitter* _splitter = nullptr;
    QCheckBox* _chk_hide_chat = nullptr;
    QCheckBox* _chk_hide_names = nullptr;
};

}  // namespace korvane
