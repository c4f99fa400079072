#pragma once

#include "core/clock.h"
#include "online/online_network_manager.h"
#include "protocol/online_payloads.h"

#include <QString>
#include <QWidget>

#include <cstdint>
#include <map>
#include <optional>
#include <vector>

class QLabel;
class QPushButton;
class QTableWidget;
class QTimer;

namespace korvane {

class DatabaseManager;
class SettingsManager;

// The lobby's room area: the room table, creating and joining rooms, and random
// matchmaking with its status line. The wait of a random match is measured on the
// monotonic clock; the graphic-mode average it sends comes from the replay database.
class LobbyRoomsPanel : public QWidget {
    Q_OBJECT
public:
    LobbyRoomsPanel(OnlineNetworkManager* network, DatabaseManager* db_replay, QWidget* parent = nullptr);

    // Logged in: the buttons work. Logged out: idle, no match wait, an empty table.
    void set_logged_in(bool logged_in);
    // The clock of the matchmaking wait; the system clock for null.
    void set_clock(const Clock* clock) { _clock = clock ? clock : &system_clock(); }

signals:
    // A random match was found.
    void match_found();

private:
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
    // The graphic-mode average for the puzzle from the replay database; 0.0 without one or
    // on any failure.
    double _graphic_average_ms(int cube_size) const;

    OnlineNetworkManager* _network;
    DatabaseManager* _db_replay;
    SettingsManager& _settings;
    const Clock* _clock = &system_clock();

    QPushButton* _btn_create_room = nullptr;
    QPushButton* _btn_random_match = nullptr;
    QPushButton* _btn_cancel_match = nullptr;
    QLabel* _lbl_match_status = nullptr;
    QPushButton* _btn_refresh_rooms = nullptr;
    QTableWidget* _room_table = nullptr;

    std::map<QString, RoomListEntry> _room_data;
    bool _mm_requested = false;
    double _mm_avg_time_ms = 0.0;
    int _mm_queue_count = 0;
    std::int64_t _mm_join_time = 0;
    std::optional<std::vector<MatchmakingStage>> _mm_custom_stages;
    QTimer* _mm_timer = nullptr;
};

}  // namespace korvane
