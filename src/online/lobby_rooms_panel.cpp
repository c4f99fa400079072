// The room area of the lobby: the room table, creating and joining rooms, and random
// matchmaking with its status line.
#include "online/lobby_rooms_panel.h"

#include "core/clock.h"
#include "core/console.h"
#include "core/settings_manager.h"
#include "core/translation_manager.h"
#include "online/matchmaking_display.h"
#include "online/online_widget_helpers.h"
#include "online/room_dialogs.h"
#include "online/room_list_rows.h"
#include "storage/database_manager.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>

#include <exception>

namespace korvane {

// Builds the widgets and wires them up, but hides only the status line. The idle form of the rest,
// with the cancel button hidden and the actions disabled, comes from set_logged_in(false). Server
// answers arrive through the network manager's signals, so the button handlers send a request and
// return without waiting for a result.
LobbyRoomsPanel::LobbyRoomsPanel(OnlineNetworkManager* network, DatabaseManager* db_replay, QWidget* parent)
    : QWidget(parent), _network(network), _db_replay(db_replay), _settings(SettingsManager::instance()) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* title = plain_label(korvane::tr("online_room_list"), this);
    title->setStyleSheet(QStringLiteral("font-weight: bold;"));
    layout->addWidget(title);

    auto* buttons = new QHBoxLayout();
    _btn_create_room = new QPushButton(korvane::tr("online_create_room"), this);
    _btn_create_room->setObjectName(QStringLiteral("btn_create_room"));
    _btn_random_match = new QPushButton(QString::fromUtf8("🎲 ") + korvane::tr("online_random_match"), this);
    _btn_random_match->setObjectName(QStringLiteral("btn_random_match"));
    _btn_cancel_match = new QPushButton(QString::fromUtf8("❌ ") + korvane::tr("online_cancel_match"), this);
    _btn_cancel_match->setObjectName(QStringLiteral("btn_cancel_match"));
    _lbl_match_status = plain_label(QString(), this);
    _lbl_match_status->setObjectName(QStringLiteral("lbl_match_status"));
    _lbl_match_status->setMinimumWidth(200);
    _lbl_match_status->setStyleSheet(QStringLiteral("font-size: 11px; font-weight: bold; color: #FFAA00;"));
    _btn_refresh_rooms = new QPushButton(QString::fromUtf8("🔄"), this);
    _btn_refresh_rooms->setObjectName(QStringLiteral("btn_refresh_rooms"));
    _btn_refresh_rooms->setFixedWidth(30);
    buttons->addWidget(_btn_create_room);
    buttons->addWidget(_btn_random_match);
    buttons->addWidget(_btn_cancel_match);
    // The stretch takes the spare width, which keeps the refresh button at the right edge
    // whichever of the match buttons is visible.
    buttons->addStretch();
    buttons->addWidget(_btn_refresh_rooms);
    layout->addLayout(buttons);
    // A line of its own under the buttons, the panel's whole width, wrapping where even
    // that is too narrow: beside the buttons the range and the next stage were cut off.
    _lbl_match_status->setWordWrap(true);
    _lbl_match_status->hide();
    layout->addWidget(_lbl_match_status);

    _room_table = new QTableWidget(0, 7, this);
    _room_table->setObjectName(QStringLiteral("room_table"));
    _room_table->setHorizontalHeaderLabels({korvane::tr("online_room_name"), korvane::tr("online_room_comment"),
                                            korvane::tr("online_cube_size"), korvane::tr("online_players"),
                                            korvane::tr("online_spectate_col"), QStringLiteral("Status"),
                                            QString()});
    // The name column starts at 150 pixels and can be dragged, the comment column takes the
    // remaining width, and columns 2 to 6 follow their contents. Column 6 has an empty heading
    // because it holds the join buttons.
    QHeaderView* header = _room_table->horizontalHeader();
    header->setSectionResizeMode(0, QHeaderView::Interactive);
    header->resizeSection(0, 150);
    header->setSectionResizeMode(1, QHeaderView::Stretch);
    for (int column = 2; column < 7; ++column) header->setSectionResizeMode(column, QHeaderView::ResizeToContents);
    _room_table->verticalHeader()->hide();
    _room_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    _room_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    layout->addWidget(_room_table, 1);

    connect(_btn_refresh_rooms, &QPushButton::clicked, this, [this] { _network->request_room_list(); });
    connect(_network, &OnlineNetworkManager::room_list_updated, this, &LobbyRoomsPanel::_on_room_list_updated);
    connect(_network, &OnlineNetworkManager::matchmaking_found, this, &LobbyRoomsPanel::_on_matchmaking_found);
    connect(_network, &OnlineNetworkManager::matchmaking_status, this, &LobbyRoomsPanel::_on_matchmaking_status);
    connect(_btn_create_room, &QPushButton::clicked, this, &LobbyRoomsPanel::_on_create_room);
    connect(_btn_random_match, &QPushButton::clicked, this, &LobbyRoomsPanel::_on_random_match);
    connect(_btn_cancel_match, &QPushButton::clicked, this, &LobbyRoomsPanel::_on_cancel_match);
}

// Logging in only enables the buttons, since their visibility was already put right by the logout
// branch or by _set_matching. Logging out also ends a search on the display side: the timer stops,
// the random match button replaces the cancel button and the table is emptied. No cancel message
// is sent from here.
void LobbyRoomsPanel::set_logged_in(bool logged_in) {
    if (logged_in) {
        for (QWidget* w : {_btn_create_room, _btn_random_match, _btn_refresh_rooms}) w->setEnabled(true);
        return;
    }
    _stop_matchmaking_timer();
    _btn_create_room->setEnabled(false);
    _btn_random_match->show();
    _btn_random_match->setEnabled(false);
    _btn_cancel_match->hide();
    _lbl_match_status->hide();
    _btn_refresh_rooms->setEnabled(false);
    _room_table->setRowCount(0);
}

// ---- the room table

void LobbyRoomsPanel::_on_room_list_updated(const OnlinePayload& rooms) {
    // The signal carries the bare list, while from_payload is given an object with the list under
    // "rooms", hence the wrapping.
    const RoomList list = RoomList::from_payload(OnlinePayload{{"rooms", rooms}});
    // The lookup map and the rows are rebuilt together from each list, so a room that has gone
    // from the server's list also loses its password flag here.
    _room_data.clear();
    // Rows beyond the new count are dropped with their items and buttons. In the rows that remain,
    // setItem and setCellWidget replace the old contents, which the table deletes itself.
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
        // The button captures the room id by value, not its row number, because a later list may
        // put another room in the same row.
        connect(join, &QPushButton::clicked, this, [this, room_id] { _on_join_room(room_id); });
        _room_table->setCellWidget(row, 6, join);
        ++row;
    }
}

// The dialog is opened without blocking, so it lives on the heap and deletes itself once finished.
// deleteLater waits for the event loop, so the accepted handler can still read the dialog's
// fields.
void LobbyRoomsPanel::_on_create_room() {
    auto* dialog = new CreateRoomDialog(_network->player_name(), this);
    connect(dialog, &QDialog::finished, dialog, &QObject::deleteLater);
    connect(dialog, &QDialog::accepted, this, [this, dialog] {
        // The battle screen follows when the server's room update arrives.
        _network->send_create_room(dialog->room_name(), dialog->password(), dialog->max_players(),
                                   dialog->cube_size(), dialog->comment(), dialog->allow_spectators());
    });
    dialog->open();
}

void LobbyRoomsPanel::_on_join_room(const QString& room_id) {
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
    // Not the create dialog's "optional" field: a locked room needs its password.
    const QString title = korvane::tr("online_room_join_password");
    prompt->setWindowTitle(title);
    prompt->setLabelText(title + QLatin1Char(':'));
    prompt->setTextEchoMode(QLineEdit::Password);
    connect(prompt, &QDialog::finished, prompt, &QObject::deleteLater);
    connect(prompt, &QInputDialog::textValueSelected, this,
            [this, room_id](const QString& password) { _network->send_join_room(room_id, password); });
    prompt->open();
}

// ---- matchmaking

double LobbyRoomsPanel::_graphic_average_ms(int cube_size) const {
    if (!_db_replay) return 0.0;
    try {
        return _db_replay->get_graphic_average_time(cube_size);
    } catch (const std::exception& e) {
        console_line(std::string("[Online] Could not read the graphic-mode average: ") + e.what());
        return 0.0;
    }
}

void LobbyRoomsPanel::_on_random_match() {
    auto* dialog = new RandomMatchDialog(this);
    connect(dialog, &QDialog::finished, dialog, &QObject::deleteLater);
    connect(dialog, &QDialog::accepted, this, [this, dialog] { _send_random_match(dialog->cube_size()); });
    dialog->open();
}

// Sends the request, then switches to the searching look at once and notes what the ticking status
// line needs: the average, the start time and the stages.
void LobbyRoomsPanel::_send_random_match(int cube_size) {
    const double avg = _graphic_average_ms(cube_size);
    // Stays without a value unless the mode is "custom". The same value goes to the server and to
    // the status text, so both work from the same stages even if the settings change during the
    // search.
    std::optional<std::vector<MatchmakingStage>> stages;
    if (_settings.matchmaking_mode == "custom") stages = _settings.matchmaking_stages;
    _network->send_matchmaking_join(cube_size, avg, stages, _settings.matchmaking_require_mutual);

    _set_matching(true);
    _lbl_match_status->setText(korvane::tr("online_matching"));
    _mm_requested = true;
    _mm_avg_time_ms = avg;
    // Stands until a "queued" status brings the server's count.
    _mm_queue_count = 1;
    _mm_join_time = _clock->now_ms();
    _mm_custom_stages = stages;
    // The timer is created on the first search and reused afterwards, so its timeout is connected
    // only once. Starting it again restarts the one-second interval, and the plain "matching" text
    // stays until the first tick.
    if (!_mm_timer) {
        _mm_timer = new QTimer(this);
        _mm_timer->setObjectName(QStringLiteral("mm_timer"));
        connect(_mm_timer, &QTimer::timeout, this, &LobbyRoomsPanel::_update_matchmaking_display);
    }
    _mm_timer->start(1000);
}

void LobbyRoomsPanel::_on_cancel_match() {
    _network->send_matchmaking_cancel();
    // Idle at once, without waiting for the server.
    _stop_matchmaking_timer();
    _set_matching(false);
}

// Swaps the random match and cancel buttons and blocks creating a room during a search.
// keep_status leaves the status line visible after the search has ended, for a closing message.
void LobbyRoomsPanel::_set_matching(bool matching, bool keep_status) {
    _btn_random_match->setVisible(!matching);
    _btn_cancel_match->setVisible(matching);
    _lbl_match_status->setVisible(matching || keep_status);
    _btn_create_room->setEnabled(!matching);
}

// The panel is idle again before match_found goes out, so receivers don't meet it in the searching
// look.
void LobbyRoomsPanel::_on_matchmaking_found(const OnlinePayload&) {
    _stop_matchmaking_timer();
    _set_matching(false);
    emit match_found();
}

// Handles "queued", "cancelled" and "timeout"; any other status leaves the panel as it is.
void LobbyRoomsPanel::_on_matchmaking_status(const OnlinePayload& payload) {
    const MatchmakingStatus s = MatchmakingStatus::from_payload(payload);
    if (s.status == "queued") {
        _mm_queue_count = s.queue_count;  // shown at the next tick
    } else if (s.status == "cancelled") {
        // On a panel that is already idle, as after a local cancel, these two calls change
        // nothing.
        _stop_matchmaking_timer();
        _set_matching(false);
    } else if (s.status == "timeout") {
        // The timer has to stop before the timeout text is set, or the next tick would overwrite
        // it with the waiting text.
        _stop_matchmaking_timer();
        _set_matching(false, /*keep_status=*/true);
        _lbl_match_status->setText(korvane::tr("online_match_timeout"));
    }
}

void LobbyRoomsPanel::_update_matchmaking_display() {
    if (!_mm_requested) return;
    // The wait is worked out from the clock, not by counting ticks, so late ticks don't distort
    // it: a start at 10000 ms and a tick at 12500 ms give 2.5 seconds.
    const double wait_sec = static_cast<double>(_clock->now_ms() - _mm_join_time) / 1000.0;
    _lbl_match_status->setText(matchmaking_status_text(wait_sec, _mm_queue_count, _mm_avg_time_ms, _mm_custom_stages));
}

// The timer is null until the first search, and a logout can come before that. Only the ticking
// ends here; the callers reset the buttons and the status line.
void LobbyRoomsPanel::_stop_matchmaking_timer() {
    if (_mm_timer && _mm_timer->isActive()) _mm_timer->stop();
}

}  // namespace korvane
