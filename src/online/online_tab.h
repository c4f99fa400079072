#pragma once

#include "online/online_network_manager.h"
#include "widgets/main_tab.h"

#include <QTimer>
#include <QWidget>

#include <string>

class QLabel;
class QStackedWidget;
class QTabWidget;

namespace korvane {

class BattleReplayViewerWidget;
class BattleWidget;
class DatabaseManager;
class OnlineLobbyWidget;

// The Online tab. It owns the one network client and puts the online screens together:
// on the "Battle Mode" sub-tab a stack whose first page is the lobby (the battle screen
// the second), and the battle replay viewer on a sub-tab of its own.
class OnlineTab : public MainTab {
    Q_OBJECT
public:
    static constexpr int REPLAY_REFRESH_DELAY_MS = 200;

    explicit OnlineTab(DatabaseManager* db_replay, QWidget* parent = nullptr);

    // The client; it lives as long as the tab.
    OnlineNetworkManager* network() const { return _network; }
    OnlineLobbyWidget* lobby() const { return _lobby; }
    BattleWidget* battle() const { return _battle; }
    QTabWidget* sub_tabs() const { return _sub_tabs; }
    QStackedWidget* stack() const { return _stack; }
    BattleReplayViewerWidget* replay_viewer() const { return _replay_viewer; }
    // Started by each stored battle; the list reloads when it fires.
    const QTimer& replay_refresh_timer() const { return _replay_refresh_timer; }
    DatabaseManager* db_replay() const { return _db_replay; }

    // Ends the connection to the battle server when there is one (shut-down).
    void disconnect_from_server();

    // MainTab
    void apply_theme(const Theme& theme) override;
    // Copies the server host, port and display name from the settings into the lobby,
    // replacing what was typed there; the user id and password fields are left alone.
    void refresh_from_settings() override;
    // The sub-tab titles follow the language; the screens keep the language they were
    // built in until the next start, which a notice above them says while it differs.
    void update_language() override;
    QLabel* language_notice() const { return _language_notice; }
    void tab_shown() override {}

signals:
    // A random match was found: the window brings this tab to the front.
    void matchmaking_force_switch();
    // The replay viewer exported a player's run to graphic mode (stored as a time-attack log).
    void export_completed();

private:
    void _on_matchmaking_force_enter();
    // A room update while the lobby shows: the battle screen takes over for that room.
    void _on_room_entered(const OnlinePayload& payload);
    // The user left the room or was removed from it.
    void _on_back_to_lobby();

    DatabaseManager* _db_replay = nullptr;
    OnlineNetworkManager* _network = nullptr;
    QTabWidget* _sub_tabs = nullptr;
    QStackedWidget* _stack = nullptr;
    OnlineLobbyWidget* _lobby = nullptr;
    BattleWidget* _battle = nullptr;
    BattleReplayViewerWidget* _replay_viewer = nullptr;
    QTimer _replay_refresh_timer;
    QLabel* _language_notice = nullptr;
    std::string _built_language;
};

}  // namespace korvane
