#pragma once

#include "online/online_network_manager.h"
#include "widgets/main_tab.h"

#include <QWidget>

class QLabel;
class QListWidget;
class QTabWidget;

namespace korvane {

class DatabaseManager;

// The lobby page; the themes restyle its two user lists and the online-count label.
class OnlineLobbyWidget : public QWidget {
    Q_OBJECT
public:
    explicit OnlineLobbyWidget(QWidget* parent = nullptr);

    // The lists follow every theme; the online-count label only the dark and light ones,
    // a coloured theme leaves it as the theme before it set it.
    void apply_theme(const Theme& theme);

private:
    QListWidget* _user_list_widget = nullptr;
    QListWidget* _friend_list_widget = nullptr;
    QLabel* _online_count_label = nullptr;
};

// The stored battle replays.
class BattleReplayViewer : public QWidget {
    Q_OBJECT
public:
    using QWidget::QWidget;

signals:
    // A player's run was exported to graphic mode and stored as a time-attack log.
    void export_completed();
};

// The Online tab: lobby and battle screen, and the battle replay viewer.
// The battle features are not built into this version yet: the tab shows its frame only.
class OnlineTab : public MainTab {
    Q_OBJECT
public:
    explicit OnlineTab(DatabaseManager* db_replay, QWidget* parent = nullptr);

    // Ends the connection to the battle server when there is one (shut-down).
    void disconnect_from_server();

    // MainTab
    void apply_theme(const Theme& theme) override;
    // Copies the server host, port and player name from the settings into the lobby.
    void refresh_from_settings() override;
    // The tab keeps the language it was built in until the next start.
    void update_language() override {}
    void tab_shown() override {}

    DatabaseManager* db_replay = nullptr;

signals:
    void matchmaking_force_switch();
    // The replay viewer exported a player's run to graphic mode (stored as a time-attack log).
    void export_completed();

private:
    OnlineNetworkManager* _network = nullptr;
    OnlineLobbyWidget* _lobby = nullptr;
    BattleReplayViewer* _replay_viewer = nullptr;
    QTabWidget* _sub_tabs = nullptr;
};

}  // namespace korvane
