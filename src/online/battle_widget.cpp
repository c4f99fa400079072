/*
 * Ties the network, the battle flow and the visible parts of a room together. Room payloads
 * refresh _room_info, which the grid and flow then receive; flow signals repaint the header, the
 * times and the scramble; key presses turn the own cube and then go to the flow. The flow's phase
 * is the shared gate: panels are rebuilt on room updates, and the room buttons opened, while it is
 * IDLE. enter_room must set the room and the user's name before the rest can work. A result or an
 * abort ends in _return_to_idle, while a lost connection has its own path.
 */
#include "online/battle_widget.h"

#include "core/console.h"
#include "core/constants.h"
#include "core/cube_sizes.h"
#include "core/settings_manager.h"
#include "core/translation_manager.h"
#include "online/battle_chat_panel.h"
#include "online/battle_header.h"
#include "online/battle_result_handler.h"
#include "online/battle_result_rules.h"
#include "online/announcement_bar.h"
#include "online/chat_line.h"
#include "online/online_widget_helpers.h"
#include "protocol/online_codes.h"
#include "online/remote_cube_widget.h"
#include "online/remote_view_rules.h"
#include "online/server_reason_text.h"
#include "online/skewb_wire_notation.h"
#include "view3d/cube3d_canvas.h"
#include "view3d/puzzle3d_canvas.h"
#include "view3d/view_settings.h"
#include "view3d/virtual_keyboard_widget.h"
#include "widgets/prompts.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QGroupBox>
#include <QLabel>
#include <QSplitter>
#include <QTimer>
#include <QVBoxLayout>

#include <set>

namespace korvane {

namespace {

constexpr int SEAT_SETTINGS_DELAY_MS = 200;
constexpr int SEAT_REENABLE_DELAY_MS = 500;

const QString WIDGET_WAITING_COLOR = QStringLiteral("#888");
const QString COUNTDOWN_COLOR = QStringLiteral("#FFAA00");
const QString SOLVING_COLOR = QStringLiteral("#55FF55");
const QString ALERT_COLOR = QStringLiteral("#FF5555");
const QString OWN_ALERT_COLOR = QStringLiteral("#FF3333");
const QString RESULT_PHASE_COLOR = QStringLiteral("#55AAFF");
constexpr int SEAT_LEAVE_DELAY_MS = 6000;

// Typing belongs to the text field that has the focus (the chat line), never to the puzzle.
bool text_field_has_focus() {
    // No focus widget at all is fine: qobject_cast of a null pointer gives null, so the answer is
    // false.
    const QWidget* focus = QApplication::focusWidget();
    return qobject_cast<const QLineEdit*>(focus) || qobject_cast<const QTextEdit*>(focus) ||
           qobject_cast<const QPlainTextEdit*>(focus);
}

}  // namespace

BattleWidget::BattleWidget(OnlineNetworkManager* network, DatabaseManager* db_replay, QWidget* parent)
    : QWidget(parent), _network(network), _settings(SettingsManager::instance()) {
    // Made before _init_ui, which places the grid's time row, keyboard area and splitter in the
    // layout.
    _grid = new CompetitorGrid(this);
    // Has to come before _connect_network, which connects the header and the announcement bar
    // created here.
    _init_ui();
    _connect_network();
    // The flow connects to the client as it is built: still before the tab does.
    _flow = new BattleFlow(_network, this);
    _connect_flow();
    _results = new BattleResultHandler(db_replay, this);
    connect(_results, &BattleResultHandler::replay_saved, this, &BattleWidget::replay_saved);
    // Giving up the seat is put off by six seconds after this signal. Entering another room,
    // leaving or losing the connection in that time stops the timer.
    connect(_results, &BattleResultHandler::closed_after_giving_up, this,
            [this] { _seat_leave_timer->start(SEAT_LEAVE_DELAY_MS); });
}

BattleWidget::~BattleWidget() = default;

// ---- layout

void BattleWidget::_init_ui() {
    // Strong focus lets a click or the Tab key bring the keyboard back to the puzzle, for instance
    // after typing in the chat.
    setFocusPolicy(Qt::StrongFocus);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->setSpacing(4);

    _header = new BattleHeader(this);
    layout->addWidget(_header);
    _connect_header();

    _announcement = new AnnouncementBar(AnnouncementBar::Scroll::WHEN_TOO_LONG, this);
    _announcement->setObjectName(QStringLiteral("battle_announcement"));
    _announcement->setStyleSheet(QStringLiteral(
        "QLabel { background-color: #336699; color: white; font-weight: bold; font-size: 12px; border-radius: 4px; }"));
    layout->addWidget(_announcement);
    // Set up with the layout, so that the code which later starts or stops the timer need not test
    // for null.
    set_seat_leave_timer(std::make_unique<QtIntervalTimer>());

    auto* scramble_box = new QGroupBox(korvane::tr("online_scramble_label"), this);
    scramble_box->setObjectName(QStringLiteral("battle_scramble_box"));
    auto* scramble_layout = new QVBoxLayout(scramble_box);
    _lbl_scramble = plain_label(QString(), scramble_box);
    _lbl_scramble->setObjectName(QStringLiteral("battle_scramble"));
    _lbl_scramble->setAlignment(Qt::AlignCenter);
    _lbl_scramble->setWordWrap(true);
    _lbl_scramble->setStyleSheet(QStringLiteral("font-size: 13px;"));
    scramble_layout->addWidget(_lbl_scramble);
    layout->addWidget(scramble_box);

    layout->addWidget(_grid->time_row());

    _main_splitter = new QSplitter(Qt::Vertical, this);
    _main_splitter->setObjectName(QStringLiteral("battle_main_splitter"));
    _bottom_splitter = new QSplitter(Qt::Horizontal, _main_splitter);
    _bottom_splitter->setObjectName(QStringLiteral("battle_bottom_splitter"));
    _chat = new BattleChatPanel(_network);
    _bottom_splitter->addWidget(_chat);
    connect(_chat, &BattleChatPanel::unread_changed, _header, &BattleHeader::show_unread);
    _bottom_splitter->addWidget(_grid->keyboard_area());
    _main_splitter->addWidget(_grid->battle_splitter());
    // The bottom splitter joined its parent splitter when it was constructed. Adding it again
    // moves it to the end, below the battle splitter that was added in between.
    _main_splitter->addWidget(_bottom_splitter);
    _main_splitter->setSizes({600, 150});
    layout->addWidget(_main_splitter, 1);

    _keys = std::make_unique<BattleKeyReader>(this);

    // If the stored sizes cannot be applied, the chat and the keyboard area start with equal
    // widths.
    if (!apply_sizes(_bottom_splitter, _settings.online_battle_bottom_splitter_sizes))
        _bottom_splitter->setSizes({300, 300});

    // Brings both views in line with the header's toggle from the start; both have to be in the
    // splitter by now.
    _set_chat_hidden_views(_header->chat_hidden());

    connect(_grid->battle_splitter(), &QSplitter::splitterMoved, this, &BattleWidget::_on_main_splitters_moved);
    connect(_bottom_splitter, &QSplitter::splitterMoved, this, &BattleWidget::_on_main_splitters_moved);
}

void BattleWidget::_connect_header() {
    // The click just sends a request. What the button shows is set again from the room's ready
    // list with the next room update.
    connect(_header, &BattleHeader::ready_toggled, this, [this](bool on) { _network->send_ready(on); });
    connect(_header, &BattleHeader::force_start_requested, this, [this] { _network->send_force_start(); });
    connect(_header, &BattleHeader::dnf_requested, this, &BattleWidget::_on_dnf_declare);
    connect(_header, &BattleHeader::seat_toggled, this, &BattleWidget::_on_seat_toggle);
    connect(_header, &BattleHeader::leave_requested, this, &BattleWidget::_on_leave);
    connect(_header, &BattleHeader::hide_names_toggled, this, &BattleWidget::_on_hide_names_toggled);
    connect(_header, &BattleHeader::hide_chat_toggled, this, &BattleWidget::_on_hide_chat_toggled);
}

void BattleWidget::_connect_network() {
    connect(_network, &OnlineNetworkManager::room_updated, this, &BattleWidget::_on_room_updated);
    connect(_network, &OnlineNetworkManager::player_settings_received, this,
            &BattleWidget::_on_player_settings_received);
    _announcement->follow(_network);
    // The header is also the context object, so the connection ends with it and the captured
    // pointer is not used after its destruction.
    connect(_network, &OnlineNetworkManager::admin_status_received, _header,
            [header = _header](const OnlinePayload& payload) {
                header->set_admin(AdminStatus::from_payload(payload).is_admin);
            });
    connect(_network, &OnlineNetworkManager::battle_result, this, &BattleWidget::_on_battle_result);
    connect(_network, &OnlineNetworkManager::kicked, this, &BattleWidget::_on_kicked);
    connect(_network, &OnlineNetworkManager::disconnected, this, &BattleWidget::_on_connection_lost);
}

void BattleWidget::set_hide_toggles(bool hide_chat, bool hide_names) { _header->set_hide_toggles(hide_chat, hide_names); }

// ---- small reads

bool BattleWidget::_seated() const { return holds_seat(_room_info, _my_name); }

// ---- entering a room

void BattleWidget::enter_room(const RoomInfo& room_info) {
    // The room and the name are set first, because _seated, the players list and the panels below
    // are worked out from them.
    _room_info = room_info;
    _my_name = utf8(_network->player_name());

    _header->show_room(qtext(_room_info.room_name), qtext(_my_name));
    _flow->enter_room(_room_info, _my_name);
    // A seat leave still pending from the last room's battle is not this room's.
    _seat_leave_timer->stop();
    _header->set_phase(korvane::tr("online_room_waiting"), WIDGET_WAITING_COLOR);
    _lbl_scramble->clear();

    _keys->set_puzzle(_room_info.cube_size);

    const bool seated = _seated();
    // Nobody enters a room ready. The button is enabled for a seated player, and only if the views
    // can show a puzzle of this size.
    _header->set_ready(false, seated && RemoteViewRules::is_showable_size(_room_info.cube_size));
    _header->set_seat(seated, true);
    _header->set_force_start_visible(false);
    _update_dnf_button();

    _chat->enter_room(_my_name);
    _header->clear_unread();
    _room_info_last_players.clear();
    // Settings received in the last room go before the new panels are built, so a player of the
    // same name here does not start with old ones.
    _grid->forget_player_settings();
    // build receives nothing but the name toggle, so the grid must know the room and the user
    // before it is called.
    _grid->set_room(_room_info, _my_name);

    _update_players_display();
    // Recorded together with the build. The next room update compares against this list, and one
    // with the same players and seats then leaves the panels alone.
    _room_info_last_players = _room_info.players;
    _grid->build(_header->names_hidden());

    setFocus(Qt::OtherFocusReason);
    // Tells the others in the room the user's settings; theirs arrive through
    // _on_player_settings_received.
    _network->send_player_settings();
}

// ---- players list and buttons

void BattleWidget::_update_players_display() {
    // The whole list is written anew from the current room, so nothing has to track single joins,
    // seats or ready marks.
    _chat->show_players(players_list_html(_room_info, _my_name, _header->names_hidden()));
}

// Asks the flow and the connection afresh, so it must be called after each step that may change
// whether giving up is possible, and after that step has taken effect.
void BattleWidget::_update_dnf_button() { _header->set_dnf_visible(_flow->can_give_up() && _network->is_connected()); }

void BattleWidget::_update_room_buttons() {
    // Without a connection nothing these buttons send would go out.
    const bool idle = _flow->phase() == BattlePhase::IDLE && _network->is_connected();
    const bool seated = _seated();
    const bool playable = RemoteViewRules::is_showable_size(_room_info.cube_size);
    _header->set_ready(is_ready(_room_info, _my_name), seated && idle && playable);
    _header->set_seat(seated, idle);
    // Three conditions must hold together: the server allows it, the user is the host, and no
    // battle is running.
    _header->set_force_start_visible(_room_info.can_force_start && _room_info.host_name == _my_name && idle);
}

// ---- room updates

void BattleWidget::_on_room_updated(const OnlinePayload& payload) {
    _room_info = RoomInfo::from_payload(payload);
    // The grid and the flow get the new room before the rebuild test, as a rebuild has to work
    // from it.
    _grid->set_room(_room_info, _my_name);
    _flow->set_room(_room_info);
    _update_players_display();
    // During a battle the panels stay as they are and the remembered players are not touched. If C
    // joins A and B while they solve, the list still says A and B, so the first update after the
    // return to IDLE sees the difference and rebuilds.
    if (_flow->phase() == BattlePhase::IDLE &&
        panels_need_rebuild(_room_info, _my_name, _grid->built_competitors(), _room_info_last_players)) {
        _room_info_last_players = _room_info.players;
        _grid->build(_header->names_hidden());
    }
    _update_room_buttons();
}

void BattleWidget::_on_player_settings_received(const OnlinePayload& payload) {
    PlayerSettings settings = PlayerSettings::from_payload(payload);
    // Settings without a name belong to no player, and the user's own are already known here;
    // neither may reach the grid as those of another player.
    if (settings.player_name.empty() || settings.player_name == _my_name) return;
    _grid->apply_player_settings(std::move(settings));
}

// ---- hide toggles and splitters

void BattleWidget::_on_hide_names_toggled(bool hide) {
    _settings.online_hide_names = hide;
    _settings.save_settings();
    // The names stand in the players list and on the panels. Both must follow the toggle, or one
    // would show what the other hides.
    _update_players_display();
    _grid->set_names_hidden(hide);
}

// The chat and the keyboard area take turns in the bottom splitter: showing one hides the other.
void BattleWidget::_set_chat_hidden_views(bool hide) {
    _chat->setVisible(!hide);
    _grid->keyboard_area()->setVisible(hide);
}

void BattleWidget::_on_hide_chat_toggled(bool hide) {
    _settings.online_hide_chat = hide;
    _settings.save_settings();
    _set_chat_hidden_views(hide);
    // With the chat in view nothing counts as unread. The chat and the header each hold a count,
    // so both are cleared, or the header would go on showing an old one.
    if (!hide) {
        _chat->clear_unread();
        _header->clear_unread();
    }
}

// splitterMoved is emitted while a handle is being dragged, so this can run many times for one
// drag.
void BattleWidget::_on_main_splitters_moved() {
    _grid->store_splitter_sizes();
    _settings.online_battle_bottom_splitter_sizes = sizes_of(_bottom_splitter);
    _settings.save_settings();
}

// ---- room buttons

void BattleWidget::_on_seat_toggle(bool on) {
    if (on) {
        _network->send_seat_take();
        // The others build the new panel from the seat; they need the colours and keys too.
        QTimer::singleShot(SEAT_SETTINGS_DELAY_MS, this, [this] { _network->send_player_settings(); });
    } else {
        _network->send_seat_leave();
    }
    // State and label follow the next room update; the pause keeps a double click from
    // sending both.
    _header->set_seat_enabled(false);
    QTimer::singleShot(SEAT_REENABLE_DELAY_MS, this, [this] {
        // Asked again after the delay, because a countdown may have begun or the connection
        // dropped in that half second; the button must then stay disabled.
        if (_flow->phase() == BattlePhase::IDLE && _network->is_connected()) _header->set_seat_enabled(true);
    });
}

// ---- the battle flow on the screen

void BattleWidget::set_flow_timing(const Clock& clock, std::unique_ptr<IntervalTimer> countdown_timer,
                                   std::unique_ptr<IntervalTimer> solve_timer,
                                   std::unique_ptr<IntervalTimer> anim_timer) {
    // The flow, the own animation and the grid get the same clock, so the times they measure can
    // be compared.
    _flow->set_timing(clock, std::move(countdown_timer), std::move(solve_timer));
    _grid->own_animation().set_timing(clock, std::move(anim_timer));
    _grid->set_clock(clock);
}

void BattleWidget::_connect_flow() {
    // The flow asks through this callback whether the own cube is solved. The animation is fetched
    // from the grid at each call, so no reference to it is kept.
    _flow->set_solved_check([this] { return _grid->own_animation().solved_after_queue(); });
    connect(_flow, &BattleFlow::countdown_started, this, &BattleWidget::_on_countdown_started);
    connect(_flow, &BattleFlow::countdown_second, this, [this](int remaining) {
        // The countdown is common to the whole room, so each frame shows the same number, whoever
        // it belongs to.
        for (const auto& entry : _grid->time_labels())
            _grid->set_time(entry.first, QString::number(remaining), COUNTDOWN_COLOR);
    });
    connect(_flow, &BattleFlow::inspection_started, this, &BattleWidget::_on_inspection_started);
    connect(_flow, &BattleFlow::inspection_shown, this, [this](const QString& text, const QString& color) {
        // The own frame takes the text in either case; the opponents' frames are left out when the
        // remaining time has run out.
        _grid->set_own_time(text, color);
        // The others' inspection ends with their own start or DNF, which the server tells.
        if (!inspection_display(_flow->inspection_remaining()).runs_out) _grid->show_opponents_inspection(text, color);
    });
    connect(_flow, &BattleFlow::inspection_ran_out, this, [this] {
        _update_dnf_button();
        _grid->end_opponents_inspection();
        // Only a competitor's own inspection can run out into a DNF; a spectator watches
        // the competitors solve on.
        if (_seated())
            _header->set_phase(QStringLiteral("DNF - ") + korvane::tr("online_room_waiting"), ALERT_COLOR);
        else
            _header->set_phase(korvane::tr("online_room_solving"), SOLVING_COLOR);
    });
    // Changes just the heading. The own time is reset by own_solve_started below, because the
    // others may start solving before the user does.
    connect(_flow, &BattleFlow::solving_started, this,
            [this] { _header->set_phase(korvane::tr("online_room_solving"), SOLVING_COLOR); });
    connect(_flow, &BattleFlow::own_solve_started, this, [this] {
        _header->set_phase(korvane::tr("online_room_solving"), SOLVING_COLOR);
        // The empty colour asks for no colour, so the orange of the inspection does not stay on
        // the running time.
        _grid->set_own_time(battle_seconds_text(0), QString());
        _grid->end_opponents_inspection();
    });
    connect(_flow, &BattleFlow::own_time_running, this, [this](std::int64_t ms) {
        // There may be no own label, so it is tested for null. Only the text changes here, which
        // avoids setting a new style sheet with each tick.
        if (QLabel* label = _grid->my_time_label()) label->setText(battle_seconds_text(ms));
    });
    connect(_flow, &BattleFlow::own_solved, this, [this](std::int64_t ms) {
        _grid->set_own_time(battle_seconds_text(ms), QString());
        _update_dnf_button();
    });
    // The history entry gets the move with its time, while the keyboard gets the move under the
    // user's name to show the key for it.
    connect(_flow, &BattleFlow::own_move_made, this, [this](const QString& move, std::int64_t t) {
        _grid->add_my_history_entry(move, t);
        _grid->keyboard_area()->update_kb_display(move, QString::fromStdString(_my_name));
    });
    connect(_flow, &BattleFlow::aborted, this, [this](const QString& reason) {
        // An abort without a reason still needs a text to show, so a general one takes its place.
        _return_to_idle(reason.isEmpty() ? korvane::tr("online_aborted") : reason, ALERT_COLOR);
    });
    // What the opponents do goes straight from the flow to the grid, as it changes neither the
    // header nor the scramble.
    connect(_flow, &BattleFlow::remote_move, _grid, &CompetitorGrid::show_remote_move);
    connect(_flow, &BattleFlow::remote_solve_started, _grid, &CompetitorGrid::show_remote_solve_started);
    connect(_flow, &BattleFlow::remote_finished, _grid, &CompetitorGrid::show_remote_finish);
    connect(_flow, &BattleFlow::remote_dnf, _grid, &CompetitorGrid::show_remote_dnf);
}

void BattleWidget::_on_countdown_started() {
    _lbl_scramble->clear();
    // Room updates that arrive in the countdown do not open these buttons again, since
    // _update_room_buttons finds a phase other than IDLE.
    _header->set_ready_enabled(false);
    _header->set_seat_enabled(false);
    _header->set_force_start_visible(false);
    _header->set_dnf_visible(false);
    _header->set_phase(korvane::tr("online_room_countdown"), COUNTDOWN_COLOR);
    _grid->reset_for_countdown();
    setFocus(Qt::OtherFocusReason);
}

void BattleWidget::_on_inspection_started(const QString& scramble, const QString& source) {
    // A Skewb scramble is written in WCA notation; it is shown in the user's own, in
    // which the keys turn the own cube (the views apply the written text: the same state).
    const QString shown =
        _room_info.cube_size == SPECIAL_PUZZLE_SIZES.at("skewb")
            ? qtext(skewb_scramble_in_notation(utf8(scramble), SettingsManager::instance().skewb_notation_mode))
            : scramble;
    // Writes the scramble for everyone at first; the seat test below replaces it for a viewer who
    // may not watch.
    _lbl_scramble->setText(korvane::tr("online_scramble_label") + QStringLiteral(": ") + shown +
                           QStringLiteral("\n") + QString::fromUtf8("🔧 ") + korvane::tr("online_scrambler_label") +
                           QStringLiteral(": ") + source);
    _header->set_phase(korvane::tr("online_room_inspection"), COUNTDOWN_COLOR);
    _grid->set_own_time(QString::number(BATTLE_INSPECTION_SECONDS), COUNTDOWN_COLOR);

    const bool seated = _seated();
    // The label is tested because it need not exist. Where it does, a viewer without a seat gets
    // the notice in both places, so the scramble is not left readable above hidden panels.
    if (!seated && _grid->spectate_blocked_label()) {
        _grid->spectate_blocked_label()->setText(korvane::tr("online_spectate_hidden"));
        _lbl_scramble->setText(korvane::tr("online_spectate_hidden"));
    }
    // The grid gets the scramble as it was sent, not the converted text from above, which is for
    // reading only.
    _grid->show_scramble(utf8(scramble));
    _grid->show_opponents_inspection(QString::number(BATTLE_INSPECTION_SECONDS), COUNTDOWN_COLOR);
    _update_dnf_button();
    // Takes the keyboard from the chat line as well: as long as a text field has the focus,
    // keyPressEvent allows no turns.
    setFocus(Qt::OtherFocusReason);
}

// The common end of a battle, for a result as well as an abort. The flow is ended first, because
// _update_dnf_button asks it whether giving up is still possible.
void BattleWidget::_return_to_idle(const QString& phase_text, const QString& phase_color) {
    _flow->end_battle();
    _grid->end_opponents_inspection();
    _header->set_phase(phase_text, phase_color);
    // A plain starting state, set without looking at the room; the next room update works out both
    // buttons from the seats and ready marks.
    _header->set_ready(false, true);
    _header->set_seat_enabled(true);
    _header->set_force_start_visible(false);
    _update_dnf_button();
    _lbl_scramble->clear();
}

void BattleWidget::_on_connection_lost() {
    // Nothing of this battle can go on or reach the server: the clock stops where it is,
    // the recording goes (no result will come to store it), and the screen says why.
    // Leave Room still brings the lobby back; it sends nothing, as no room is current.
    _flow->connection_lost();
    // A seat leave that is still waiting could not be sent any more, and must not go out after a
    // later login.
    _seat_leave_timer->stop();
    _grid->own_animation().stop();
    _grid->end_opponents_inspection();
    _grid->show_connection_lost();
    _header->set_phase(korvane::tr("online_disconnected"), ALERT_COLOR);
    // Shown as not ready and disabled. Entering a room or a room update while connected sets the
    // button anew.
    _header->set_ready(false, false);
    _header->set_seat_enabled(false);
    _header->set_force_start_visible(false);
    _update_dnf_button();
    // What the server said of this login (the administrator badge, its announcement)
    // ended with it; the next login says it anew.
    _header->set_admin(false);
    _announcement->withdraw();
    _chat->show_warning(korvane::tr("online_disconnected"));
}

// ---- keys and the own moves

void BattleWidget::keyPressEvent(QKeyEvent* event) {
    // Declared outside the try block, so that a handled key, an ignored key and a failed one all
    // reach the same decision at the end.
    bool consumed = false;
    // Qt does not support exceptions that pass through its event handlers, so a failure is written
    // to the console and the key counts as used.
    try {
        const BattlePhase phase = _flow->phase();
        const bool in_battle = phase == BattlePhase::INSPECTION || phase == BattlePhase::SOLVING;
        // A turn needs a running inspection or solve, a seat, no DNF sent and no text field with
        // the focus. The reader is called even when one of these is missing, so it sees the press
        // and decides itself whether the key is used up.
        const bool may_turn = in_battle && _seated() && !_flow->dnf_sent() && !text_field_has_focus();
        const BattleKeyReader::Press press = _keys->press(*event, may_turn);
        if (press.move) {
            // Queued first: the solved check takes every turn still to be drawn into account.
            _grid->own_animation().queue_move(*press.move);
            handle_local_move(QString::fromStdString(*press.move));
        }
        consumed = press.consumed;
    } catch (const std::exception& e) {
        console_line(std::string("[Online] Key not handled: ") + e.what());
        consumed = true;
    }
    // An unused key goes to the base class, which leaves the event ignored so that the parent
    // widget can have it.
    if (consumed)
        event->accept();
    else
        QWidget::keyPressEvent(event);
}

// Releases go to the reader in every phase and without the turn conditions, so a key held down
// when the battle ended is still seen going up.
void BattleWidget::keyReleaseEvent(QKeyEvent* event) {
    if (_keys->release(*event)) {
        event->accept();
        return;
    }
    QWidget::keyReleaseEvent(event);
}

// Tells the flow about the move but does not turn the cube; keyPressEvent has queued the turn by
// then. The flow answers with own_move_made, which fills the history.
void BattleWidget::handle_local_move(const QString& move) { _flow->local_move(move); }

// ---- the end of a battle

void BattleWidget::set_seat_leave_timer(std::unique_ptr<IntervalTimer> timer) {
    // Null on the first call, from _init_ui. A later call stops the old timer, and a leave that
    // was waiting on it is dropped rather than moved to the new one.
    if (_seat_leave_timer) _seat_leave_timer->stop();
    _seat_leave_timer = std::move(timer);
    _seat_leave_timer->set_callback([this] {
        _seat_leave_timer->stop();  // once
        _auto_leave_seat_after_dnf();
    });
}

void BattleWidget::_on_battle_result(const OnlinePayload& payload) {
    BattleResults results = BattleResults::from_payload(payload);
    // Shown and stored alike: a DNF is never placed or honoured ahead of a finisher.
    results.results = fair_battle_results(results.results);
    // Runs before take_result below, so ending the battle in the flow must leave the recording in
    // place for it.
    _return_to_idle(korvane::tr("online_battle_result"), RESULT_PHASE_COLOR);
    // The notice about the hidden scramble belonged to the running battle; between battles the
    // label goes back to its general text.
    if (QLabel* blocked = _grid->spectate_blocked_label()) blocked->setText(korvane::tr("online_no_spectators"));
    // Everything of this battle is taken now: a countdown while the dialog is open
    // begins the next battle and its own recording.
    // Hidden names stay hidden in the result too, under the numbers the panels showed.
    _results->handle(results, _flow->take_result(), _my_name, _seated(), _room_info,
                     _header->names_hidden() ? &_grid->panel_numbers() : nullptr);
}

// ---- buttons that act in a battle, leaving and kicks

void BattleWidget::_on_dnf_declare() {
    // The flow decides whether a DNF can be declared now. If it refuses, the screen stays as it is
    // and the running time is not overwritten.
    if (!_flow->declare_dnf()) return;
    _grid->end_opponents_inspection();
    // Has to follow declare_dnf, since the button depends on what the flow says after it.
    _update_dnf_button();
    _grid->set_own_time(QStringLiteral("DNF"), OWN_ALERT_COLOR);
    _header->set_phase(QStringLiteral("DNF - ") + korvane::tr("online_room_waiting"), ALERT_COLOR);
}

void BattleWidget::_auto_leave_seat_after_dnf() {
    // Six seconds have passed since the timer was started, so the seat may be gone already.
    // Without one to release, no message is sent and the ready button is left alone.
    if (!_header->release_seat_quietly()) return;
    _network->send_seat_leave();
    // Without a seat one cannot be ready. The button is disabled at once and does not wait for the
    // room update that confirms it.
    _header->set_ready_enabled(false);
}

void BattleWidget::_on_kicked(const OnlinePayload& payload) {
    const RoomKick kick = RoomKick::from_payload(payload);
    // The reason is shown before leaving, because _on_leave ends with the signal that takes the
    // user out of the battle screen.
    prompts().warning(this, QStringLiteral("Kicked"), localised_server_reason(kick.reason));
    // The client forgot the room with the kick, so no ROOM_LEAVE goes out.
    _on_leave();
}

void BattleWidget::_on_leave() {
    _network->send_leave_room();
    _flow->leave();
    // Otherwise a waiting seat leave could fire later and give up a seat in the next room.
    _seat_leave_timer->stop();
    _update_dnf_button();
    // Emitted last, so that receivers find the flow ended, the timer stopped and the button
    // updated.
    Q_EMIT leave_battle();
}

}  // namespace korvane
