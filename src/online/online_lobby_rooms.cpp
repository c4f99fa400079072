// The room area of the lobby: the room table, creating and joining rooms, and random
// matchmaking with its status line. The widgets are built with the rest of the lobby;
// this file holds what they do.
#include "online/online_lobby_widget.h"

#include "core/clock.h"
#include "core/console.h"
#include "core/settings_manager.h"
#include "core/translation_manager.h"
#include "online/matchmaking_display.h"
#include "online/room_dialogs.h"
#include "online/room_list_rows.h"
#include "storage/database_manager.h"
#include "widgets/main_window_lookup.h"

#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTimer>

#include <exception>

namespace korvane {

void OnlineLobbyWidget::set_clock(const Clock* clock) { _clock = clock ? clock : &system_clock(); }

void OnlineLobbyWidget::_connect_rooms() {
    if (!_clock) _clock = &system_clock();
    connect(_network, &OnlineNetworkManager::room_list_updated, this, &OnlineLobbyWidget::_on_room_list_updated);
    connect(_network, &OnlineNetworkManager::matchmaking_found, this, &OnlineLobbyWidget::_on_matchmaking_found);
    connect(_network, &OnlineNetworkManager::matchmaking_status, this, &OnlineLobbyWidget::_on_matchmaking_status);
    connect(_btn_create_room, &QPushButton::clicked, this, &OnlineLobbyWidget::_on_create_room);
    connect(_btn_random_match, &QPushButton::clicked, this, &OnlineLobbyWidget::_on_random_match);
    connect(_btn_cancel_match, &QPushButton::clicked, this, &OnlineLobbyWidget::_on_cancel_match);
}

// ---- the room table

void OnlineLobbyWidget::_on_room_list_updated(const OnlinePayload& rooms) {
    const RoomList list = RoomList::from_payload(OnlinePayload{{"rooms", rooms}});
    _room_data.clear();
    _room_table->setRowCount(static_cast<int>(list.rooms.size()));
    int row = 0;
    for (const RoomListEntry& room : list.rooms) {
        const QString room_id = QString::fromStdString(room.room_id);
        _room_data[room_id] = room;
        const std::array<QString, 6> cells = room_row_cells(room);
        for (int column = 0; column < 6; ++column) _room_table->setItem(row, column, new QTableWidgetItem(cells[column]));
        auto* join = new QPushButton(korvane::tr("online_join_room"), _room_table);
        join->setObjectName(QStringLiteral("btn_join_room"));
        join->setProperty("room_id", room_id);
        connect(join, &QPushButton::clicked, this, [this, room_id] { _on_join_room(room_id); });
        _room_table->setCellWidget(row, 6, join);
        ++row;
    }
}

void OnlineLobbyWidget::_on_create_room() {
    auto* dialog = new CreateRoomDialog(_network->player_name(), this);
    connect(dialog, &QDialog::finished, dialog, &QObject::deleteLater);
    connect(dialog, &QDialog::accepted, this, [this, dialog] {
        // The battle screen follows when the server's room update arrives.
        _network->send_create_room(dialog->room_name(), dialog->password(), dialog->max_players(),
                                   dialog->cube_size(), dialog->comment(), dialog->allow_spectators());
    });
    dialog->open();
}

void OnlineLobbyWidget::_on_join_room(const QString& room_id) {
    // A room missing from the table counts as unlocked; the server has the last word.
    const auto it = _room_data.find(room_id);
    if (it == _room_data.end() || !it->second.has_password) {
        _network->send_join_room(room_id, QString());
        return;
    }
    // A masked prompt, window-modal like the lobby's other dialogs. OK sends what was
    // typed, also nothing; cancel sends nothing.
    auto* prompt = new QInputDialog(this);
    prompt->setObjectName(QStringLiteral("room_password_prompt"));
    const QString title = korvane::tr("online_room_password");
    prompt->setWindowTitle(title);
    prompt->setLabelText(title + QLatin1Char(':'));
    prompt->setTextEchoMode(QLineEdit::Password);
    connect(prompt, &QDialog::finished, prompt, &QObject::deleteLater);
    connect(prompt, &QInputDialog::textValueSelected, this,
            [this, room_id](const QString& password) { _network->send_join_room(room_id, password); });
    prompt->open();
}

// ---- matchmaking

double OnlineLobbyWidget::_graphic_average_ms(int cube_size) const {
    MainWindowServices* services = main_window_services(this);
    DatabaseManager* db = services ? services->replay_db() : nullptr;
    if (!db) return 0.0;
    try {
        return db->get_graphic_average_time(cube_size);
    } catch (const std::exception& e) {
        console_line(std::string("[Online] Could not read the graphic-mode average: ") + e.what());
        return 0.0;
    }
}

void OnlineLobbyWidget::_on_random_match() {
    auto* dialog = new RandomMatchDialog(this);
    connect(dialog, &QDialog::finished, dialog, &QObject::deleteLater);
    connect(dialog, &QDialog::accepted, this, [this, dialog] { _send_random_match(dialog->cube_size()); });
    dialog->open();
}

void OnlineLobbyWidget::_send_random_match(int cube_size) {
    const double avg = _graphic_average_ms(cube_size);
    std::optional<std::vector<MatchmakingStage>> stages;
    if (_settings.matchmaking_mode == "custom") stages = _settings.matchmaking_stages;
    _network->send_matchmaking_join(cube_size, avg, stages, _settings.matchmaking_require_mutual);

    _set_matching(true);
    _lbl_match_status->setText(korvane::tr("online_matching"));
    _mm_requested = true;
    _mm_avg_time_ms = avg;
    _mm_queue_count = 1;
    _mm_join_time = _clock->now_ms();
    _mm_custom_stages = stages;
    if (!_mm_timer) {
        _mm_timer = new QTimer(this);
        _mm_timer->setObjectName(QStringLiteral("mm_timer"));
        connect(_mm_timer, &QTimer::timeout, this, &OnlineLobbyWidget::_update_matchmaking_display);
    }
    _mm_timer->start(1000);
}

void OnlineLobbyWidget::_on_cancel_match() {
    _network->send_matchmaking_cancel();
    // Idle at once, without waiting for the server.
    _stop_matchmaking_timer();
    _set_matching(false);
}

void OnlineLobbyWidget::_set_matching(bool matching, bool keep_status) {
    _btn_random_match->setVisible(!matching);
    _btn_cancel_match->setVisible(matching);
    _lbl_match_status->setVisible(matching || keep_status);
    _btn_create_room->setEnabled(!matching);
}

void OnlineLobbyWidget::_on_matchmaking_found(const OnlinePayload&) {
    _stop_matchmaking_timer();
    _set_matching(false);
    emit matchmaking_force_enter();
}

void OnlineLobbyWidget::_on_matchmaking_status(const OnlinePayload& payload) {
    const MatchmakingStatus s = MatchmakingStatus::from_payload(payload);
    if (s.status == "queued") {
        _mm_queue_count = s.queue_count;  // shown at the next tick
    } else if (s.status == "cancelled") {
        _stop_matchmaking_timer();
        _set_matching(false);
    } else if (s.status == "timeout") {
        _stop_matchmaking_timer();
        _set_matching(false, /*keep_status=*/true);
        _lbl_match_status->setText(korvane::tr("online_match_timeout"));
    }
}

void OnlineLobbyWidget::_update_matchmaking_display() {
    if (!_mm_requested) return;
    const double wait_sec = static_cast<double>(_clock->now_ms() - _mm_join_time) / 1000.0;
    _lbl_match_status->setText(matchmaking_status_text(wait_sec, _mm_queue_count, _mm_avg_time_ms, _mm_custom_stages));
}

void OnlineLobbyWidget::_stop_matchmaking_timer() {
    if (_mm_timer && _mm_timer->isActive()) _mm_timer->stop();
}

}  // namespace korvane
