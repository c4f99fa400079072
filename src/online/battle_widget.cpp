#include "online/battle_widget.h"

#include "core/console.h"
#include "core/constants.h"
#include "core/settings_manager.h"
#include "core/translation_manager.h"
#include "online/battle_chat_panel.h"
#include "online/battle_result_handler.h"
#include "online/announcement_bar.h"
#include "online/chat_line.h"
#include "online/online_widget_helpers.h"
#include "protocol/online_codes.h"
#include "online/remote_cube_widget.h"
#include "online/remote_view_rules.h"
#include "view3d/cube3d_canvas.h"
#include "view3d/puzzle3d_canvas.h"
#include "view3d/view_settings.h"
#include "view3d/virtual_keyboard_widget.h"
#include "widgets/prompts.h"

#include <QApplication>
#include <QCheckBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QFontMetrics>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QSplitter>
#include <QTimer>
#include <QVBoxLayout>

#include <set>

namespace korvane {

namespace {

constexpr int SEAT_SETTINGS_DELAY_MS = 200;
constexpr int SEAT_REENABLE_DELAY_MS = 500;

const QString WAITING_COLOR = QStringLiteral("#888");
const QString COUNTDOWN_COLOR = QStringLiteral("#FFAA00");
const QString SOLVING_COLOR = QStringLiteral("#55FF55");
const QString ALERT_COLOR = QStringLiteral("#FF5555");
const QString OWN_ALERT_COLOR = QStringLiteral("#FF3333");
const QString RESULT_PHASE_COLOR = QStringLiteral("#55AAFF");
constexpr int SEAT_LEAVE_DELAY_MS = 6000;

QString phase_style(const QString& color) {
    return QStringLiteral("font-weight: bold; font-size: 16px; color: %1;").arg(color);
}

// Typing belongs to the text field that has the focus (the chat line), never to the puzzle.
bool text_field_has_focus() {
    const QWidget* focus = QApplication::focusWidget();
    return qobject_cast<const QLineEdit*>(focus) || qobject_cast<const QTextEdit*>(focus) ||
           qobject_cast<const QPlainTextEdit*>(focus);
}

bool is_ascii(const QString& text) {
    for (const QChar c : text)
        if (c.unicode() > 0x7F) return false;
    return true;
}

}  // namespace

BattleWidget::BattleWidget(OnlineNetworkManager* network, DatabaseManager* db_replay, QWidget* parent)
    : QWidget(parent), _network(network), _settings(SettingsManager::instance()) {
    _grid = new CompetitorGrid(this);
    _init_ui();
    _connect_network();
    // The flow connects to the client as it is built: still before the tab does.
    _flow = new BattleFlow(_network, this);
    _connect_flow();
    _results = new BattleResultHandler(db_replay, this);
    connect(_results, &BattleResultHandler::replay_saved, this, &BattleWidget::replay_saved);
    connect(_results, &BattleResultHandler::closed_after_giving_up, this,
            [this] { _seat_leave_timer->start(SEAT_LEAVE_DELAY_MS); });
}

BattleWidget::~BattleWidget() = default;

// ---- layout

void BattleWidget::_init_ui() {
    setFocusPolicy(Qt::StrongFocus);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->setSpacing(4);

    layout->addWidget(_build_header());

    _announcement = new AnnouncementBar(AnnouncementBar::Scroll::WHEN_TOO_LONG, this);
    _announcement->setObjectName(QStringLiteral("battle_announcement"));
    _announcement->setStyleSheet(QStringLiteral(
        "QLabel { background-color: #336699; color: white; font-weight: bold; font-size: 12px; border-radius: 4px; }"));
    layout->addWidget(_announcement);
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
    connect(_chat, &BattleChatPanel::unread_changed, this, [this](int count) {
        _lbl_chat_notice->setText(QString::fromUtf8("💬") + QString::number(count));
        _lbl_chat_notice->show();
    });
    _bottom_splitter->addWidget(_grid->keyboard_area());
    _main_splitter->addWidget(_grid->battle_splitter());
    _main_splitter->addWidget(_bottom_splitter);
    _main_splitter->setSizes({600, 150});
    layout->addWidget(_main_splitter, 1);

    _keyboard = new VirtualKeyboardWidget(this);
    _keyboard->setObjectName(QStringLiteral("battle_hidden_keyboard"));
    _keyboard->hide();

    if (!apply_sizes(_bottom_splitter, _settings.online_battle_bottom_splitter_sizes))
        _bottom_splitter->setSizes({300, 300});

    _set_chat_hidden_views(_chk_hide_chat->isChecked());

    connect(_grid->battle_splitter(), &QSplitter::splitterMoved, this, &BattleWidget::_on_main_splitters_moved);
    connect(_bottom_splitter, &QSplitter::splitterMoved, this, &BattleWidget::_on_main_splitters_moved);
}

QWidget* BattleWidget::_build_header() {
    auto* header = new QWidget(this);
    header->setObjectName(QStringLiteral("battle_header"));
    auto* row = new QHBoxLayout(header);
    row->setContentsMargins(0, 0, 0, 0);

    _lbl_room_name = plain_label(QString(), header);
    _lbl_room_name->setObjectName(QStringLiteral("battle_room_name"));
    _lbl_room_name->setStyleSheet(QStringLiteral("font-weight: bold; font-size: 14px;"));
    row->addWidget(_lbl_room_name);
    row->addStretch();

    _lbl_phase = plain_label(korvane::tr("online_room_waiting"), header);
    _lbl_phase->setObjectName(QStringLiteral("battle_phase"));
    _lbl_phase->setStyleSheet(QStringLiteral("font-weight: bold; font-size: 16px; color: %1;").arg(WAITING_COLOR));
    row->addWidget(_lbl_phase);
    row->addStretch();

    _btn_ready = new QPushButton(korvane::tr("online_ready"), header);
    _btn_ready->setObjectName(QStringLiteral("btn_battle_ready"));
    _btn_ready->setCheckable(true);
    _btn_ready->setMinimumWidth(100);
    _btn_ready->setEnabled(false);
    row->addWidget(_btn_ready);

    _btn_force_start = new QPushButton(korvane::tr("online_force_start"), header);
    _btn_force_start->setObjectName(QStringLiteral("btn_battle_force_start"));
    _btn_force_start->setMinimumWidth(120);
    _btn_force_start->setStyleSheet(QStringLiteral(
        "QPushButton { background-color: #cc6600; color: white; font-weight: bold; }"
        "QPushButton:hover { background-color: #ff8800; }"
        "QPushButton:disabled { background-color: #555555; color: grey; }"));
    _btn_force_start->hide();
    row->addWidget(_btn_force_start);

    _btn_dnf = new QPushButton(korvane::tr("online_dnf_declare"), header);
    _btn_dnf->setObjectName(QStringLiteral("btn_battle_dnf"));
    _btn_dnf->setMinimumWidth(80);
    _btn_dnf->setStyleSheet(QStringLiteral("QPushButton { background-color: #882222; color: white; font-weight: bold; }"
                                           "QPushButton:hover { background-color: #aa3333; }"));
    _btn_dnf->hide();
    row->addWidget(_btn_dnf);

    _btn_seat = new QPushButton(korvane::tr("online_seat_take"), header);
    _btn_seat->setObjectName(QStringLiteral("btn_battle_seat"));
    _btn_seat->setCheckable(true);
    _btn_seat->setMinimumWidth(100);
    _btn_seat->setStyleSheet(QStringLiteral("QPushButton { background-color: #335533; }"
                                            "QPushButton:checked { background-color: #553333; }"));
    row->addWidget(_btn_seat);

    _btn_leave = new QPushButton(korvane::tr("online_leave_room"), header);
    _btn_leave->setObjectName(QStringLiteral("btn_battle_leave"));
    row->addWidget(_btn_leave);

    _chk_hide_names = new QCheckBox(korvane::tr("online_hide_names"), header);
    _chk_hide_names->setObjectName(QStringLiteral("chk_battle_hide_names"));
    _chk_hide_names->setChecked(_settings.online_hide_names);
    row->addWidget(_chk_hide_names);
    _chk_hide_chat = new QCheckBox(korvane::tr("online_hide_chat"), header);
    _chk_hide_chat->setObjectName(QStringLiteral("chk_battle_hide_chat"));
    _chk_hide_chat->setChecked(_settings.online_hide_chat);
    row->addWidget(_chk_hide_chat);

    _lbl_chat_notice = plain_label(QString(), header);
    _lbl_chat_notice->setObjectName(QStringLiteral("battle_chat_notice"));
    _lbl_chat_notice->setStyleSheet(QStringLiteral("font-weight: bold; font-size: 16px; color: #FF5555;"));
    _lbl_chat_notice->hide();
    row->addWidget(_lbl_chat_notice);

    _lbl_own_name = plain_label(QString::fromUtf8("👤 "), header);
    _lbl_own_name->setObjectName(QStringLiteral("battle_own_name"));
    _lbl_own_name->setStyleSheet(QStringLiteral("font-weight: bold; font-size: 12px; color: #4488FF;"));
    row->addWidget(_lbl_own_name);

    _lbl_admin_badge = plain_label(QString::fromUtf8("🛡️ Admin"), header);
    _lbl_admin_badge->setObjectName(QStringLiteral("battle_admin_badge"));
    _lbl_admin_badge->setStyleSheet(QStringLiteral("font-weight: bold; font-size: 12px; color: #FFD700;"));
    _lbl_admin_badge->hide();
    row->addWidget(_lbl_admin_badge);

    connect(_btn_ready, &QPushButton::clicked, this, &BattleWidget::_on_ready_toggle);
    connect(_btn_force_start, &QPushButton::clicked, this, &BattleWidget::_on_force_start);
    connect(_btn_dnf, &QPushButton::clicked, this, &BattleWidget::_on_dnf_declare);
    connect(_btn_seat, &QPushButton::clicked, this, &BattleWidget::_on_seat_toggle);
    connect(_btn_leave, &QPushButton::clicked, this, &BattleWidget::_on_leave);
    connect(_chk_hide_names, &QCheckBox::toggled, this, &BattleWidget::_on_hide_names_toggled);
    connect(_chk_hide_chat, &QCheckBox::toggled, this, &BattleWidget::_on_hide_chat_toggled);
    return header;
}

void BattleWidget::_connect_network() {
    connect(_network, &OnlineNetworkManager::room_updated, this, &BattleWidget::_on_room_updated);
    connect(_network, &OnlineNetworkManager::player_settings_received, this,
            &BattleWidget::_on_player_settings_received);
    connect(_network, &OnlineNetworkManager::announcement_received, _announcement,
            [bar = _announcement](const OnlinePayload& payload) {
                bar->show_message(qtext(Announcement::from_payload(payload).message));
            });
    connect(_network, &OnlineNetworkManager::admin_status_received, this, &BattleWidget::_on_admin_status_received);
    connect(_network, &OnlineNetworkManager::battle_result, this, &BattleWidget::_on_battle_result);
    connect(_network, &OnlineNetworkManager::kicked, this, &BattleWidget::_on_kicked);
}

void BattleWidget::set_hide_toggles(bool hide_chat, bool hide_names) {
    _chk_hide_chat->setChecked(hide_chat);
    _chk_hide_names->setChecked(hide_names);
}

// ---- small reads

bool BattleWidget::_seated() const { return holds_seat(_room_info, _my_name); }

bool BattleWidget::_hide_names() const { return _chk_hide_names->isChecked(); }

// ---- entering a room

void BattleWidget::enter_room(const RoomInfo& room_info) {
    _room_info = room_info;
    _my_name = utf8(_network->player_name());

    _lbl_room_name->setText(qtext(_room_info.room_name));
    _lbl_own_name->setText(QString::fromUtf8("👤 ") + qtext(_my_name));
    _flow->enter_room(_room_info, _my_name);
    // A seat leave still pending from the last room's battle is not this room's.
    _seat_leave_timer->stop();
    _set_phase_label(korvane::tr("online_room_waiting"), WAITING_COLOR);
    _lbl_scramble->clear();

    set_keyboard_puzzle(_keyboard, _room_info.cube_size);

    const bool seated = _seated();
    _set_ready_button(false, seated && RemoteViewRules::is_showable_size(_room_info.cube_size));
    _set_seat_button(seated, true);
    _btn_force_start->hide();

    _chat->enter_room(_my_name);
    _lbl_chat_notice->clear();
    _lbl_chat_notice->hide();
    _room_info_last_players.clear();
    _grid->forget_player_settings();
    _grid->set_room(_room_info, _my_name);

    _update_players_display();
    _room_info_last_players = _room_info.players;
    _setup_competitor_panels();

    setFocus(Qt::OtherFocusReason);
    _network->send_player_settings();
}

// ---- players list and buttons

void BattleWidget::_update_players_display() {
    _chat->show_players(players_list_html(_room_info, _my_name, _hide_names()));
}

void BattleWidget::_set_ready_button(bool ready, bool enabled) {
    const QSignalBlocker block(_btn_ready);
    _btn_ready->setChecked(ready);
    _btn_ready->setText(korvane::tr(ready ? "online_unready" : "online_ready"));
    _btn_ready->setEnabled(enabled);
}

void BattleWidget::_set_seat_button(bool seated, bool enabled) {
    const QSignalBlocker block(_btn_seat);
    _btn_seat->setChecked(seated);
    _btn_seat->setText(korvane::tr(seated ? "online_seat_leave" : "online_seat_take"));
    _btn_seat->setEnabled(enabled);
}

void BattleWidget::_update_room_buttons() {
    const bool idle = _flow->phase() == BattlePhase::IDLE;
    const bool seated = _seated();
    const bool playable = RemoteViewRules::is_showable_size(_room_info.cube_size);
    _set_ready_button(is_ready(_room_info, _my_name), seated && idle && playable);
    _set_seat_button(seated, idle);
    _btn_force_start->setVisible(_room_info.can_force_start && _room_info.host_name == _my_name && idle);
}

// ---- room updates

void BattleWidget::_on_room_updated(const OnlinePayload& payload) {
    _room_info = RoomInfo::from_payload(payload);
    _grid->set_room(_room_info, _my_name);
    _flow->set_room(_room_info);
    _update_players_display();
    if (_flow->phase() == BattlePhase::IDLE &&
        panels_need_rebuild(_room_info, _my_name, _grid->built_competitors(), _room_info_last_players)) {
        _room_info_last_players = _room_info.players;
        _setup_competitor_panels();
    }
    _update_room_buttons();
}

void BattleWidget::_on_player_settings_received(const OnlinePayload& payload) {
    PlayerSettings settings = PlayerSettings::from_payload(payload);
    if (settings.player_name.empty() || settings.player_name == _my_name) return;
    _grid->apply_player_settings(std::move(settings));
}

// ---- administrator badge

void BattleWidget::_on_admin_status_received(const OnlinePayload& payload) {
    _lbl_admin_badge->setVisible(AdminStatus::from_payload(payload).is_admin);
}

// ---- hide toggles and splitters

void BattleWidget::_on_hide_names_toggled(bool hide) {
    _settings.online_hide_names = hide;
    _settings.save_settings();
    _update_players_display();
    _grid->set_names_hidden(hide);
}

void BattleWidget::_set_chat_hidden_views(bool hide) {
    _chat->setVisible(!hide);
    _grid->keyboard_area()->setVisible(hide);
}

void BattleWidget::_on_hide_chat_toggled(bool hide) {
    _settings.online_hide_chat = hide;
    _settings.save_settings();
    _set_chat_hidden_views(hide);
    if (!hide) {
        _chat->clear_unread();
        _lbl_chat_notice->clear();
        _lbl_chat_notice->hide();
    }
}

void BattleWidget::_on_main_splitters_moved() {
    _grid->store_splitter_sizes();
    _settings.online_battle_bottom_splitter_sizes = sizes_of(_bottom_splitter);
    _settings.save_settings();
}

// ---- room buttons

void BattleWidget::_on_ready_toggle(bool on) {
    _network->send_ready(on);
    _btn_ready->setText(korvane::tr(on ? "online_unready" : "online_ready"));
}

void BattleWidget::_on_force_start() {
    _network->send_force_start();
    _btn_force_start->hide();
}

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
    _btn_seat->setEnabled(false);
    QTimer::singleShot(SEAT_REENABLE_DELAY_MS, this, [this] {
        if (_flow->phase() == BattlePhase::IDLE) _btn_seat->setEnabled(true);
    });
}

void BattleWidget::_setup_competitor_panels() { _grid->build(_hide_names()); }

// ---- the battle flow on the screen

void BattleWidget::set_flow_timing(const Clock& clock, std::unique_ptr<IntervalTimer> countdown_timer,
                                   std::unique_ptr<IntervalTimer> solve_timer,
                                   std::unique_ptr<IntervalTimer> anim_timer) {
    _flow->set_timing(clock, std::move(countdown_timer), std::move(solve_timer));
    _grid->own_animation().set_timing(clock, std::move(anim_timer));
    _grid->set_clock(clock);
}

void BattleWidget::_connect_flow() {
    _flow->set_solved_check([this] { return _grid->own_animation().solved_after_queue(); });
    connect(_flow, &BattleFlow::countdown_started, this, &BattleWidget::_on_countdown_started);
    connect(_flow, &BattleFlow::countdown_second, this, [this](int remaining) {
        for (const auto& entry : _grid->time_labels())
            _grid->set_time(entry.first, QString::number(remaining), COUNTDOWN_COLOR);
    });
    connect(_flow, &BattleFlow::inspection_started, this, &BattleWidget::_on_inspection_started);
    connect(_flow, &BattleFlow::inspection_shown, this, [this](const QString& text, const QString& color) {
        _grid->set_own_time(text, color);
    });
    connect(_flow, &BattleFlow::inspection_ran_out, this, [this] {
        _btn_dnf->hide();
        _set_phase_label(QStringLiteral("DNF - ") + korvane::tr("online_room_waiting"), ALERT_COLOR);
    });
    connect(_flow, &BattleFlow::solving_started, this,
            [this] { _set_phase_label(korvane::tr("online_room_solving"), SOLVING_COLOR); });
    connect(_flow, &BattleFlow::own_solve_started, this, [this] {
        _set_phase_label(korvane::tr("online_room_solving"), SOLVING_COLOR);
        _grid->set_own_time(battle_seconds_text(0), QString());
    });
    connect(_flow, &BattleFlow::own_time_running, this, [this](std::int64_t ms) {
        if (QLabel* label = _grid->my_time_label()) label->setText(battle_seconds_text(ms));
    });
    connect(_flow, &BattleFlow::own_solved, this,
            [this](std::int64_t ms) { _grid->set_own_time(battle_seconds_text(ms), QString()); });
    connect(_flow, &BattleFlow::own_move_made, this, [this](const QString& move, std::int64_t t) {
        _grid->add_my_history_entry(move, t);
        _grid->update_kb_display(move, qtext(_my_name));
    });
    connect(_flow, &BattleFlow::aborted, this, [this](const QString& reason) {
        _return_to_idle(reason.isEmpty() ? korvane::tr("online_aborted") : reason, ALERT_COLOR);
    });
    connect(_flow, &BattleFlow::remote_move, _grid, &CompetitorGrid::show_remote_move);
    connect(_flow, &BattleFlow::remote_solve_started, _grid, &CompetitorGrid::show_remote_solve_started);
    connect(_flow, &BattleFlow::remote_finished, _grid, &CompetitorGrid::show_remote_finish);
    connect(_flow, &BattleFlow::remote_dnf, _grid, &CompetitorGrid::show_remote_dnf);
}

void BattleWidget::_set_phase_label(const QString& text, const QString& color) {
    _lbl_phase->setText(text);
    _lbl_phase->setStyleSheet(phase_style(color));
}

void BattleWidget::_on_countdown_started() {
    _lbl_scramble->clear();
    _btn_ready->setEnabled(false);
    _btn_seat->setEnabled(false);
    _btn_force_start->hide();
    _btn_dnf->hide();
    _set_phase_label(korvane::tr("online_room_countdown"), COUNTDOWN_COLOR);
    _grid->reset_for_countdown();
    setFocus(Qt::OtherFocusReason);
}

void BattleWidget::_on_inspection_started(const QString& scramble, const QString& source) {
    _lbl_scramble->setText(korvane::tr("online_scramble_label") + QStringLiteral(": ") + scramble +
                           QStringLiteral("\n") + QString::fromUtf8("🔧 ") + korvane::tr("online_scrambler_label") +
                           QStringLiteral(": ") + source);
    _set_phase_label(korvane::tr("online_room_inspection"), COUNTDOWN_COLOR);
    _grid->set_own_time(QString::number(BATTLE_INSPECTION_SECONDS), COUNTDOWN_COLOR);

    const bool seated = _seated();
    if (!seated && _grid->spectate_blocked_label()) {
        _grid->spectate_blocked_label()->setText(korvane::tr("online_spectate_hidden"));
        _lbl_scramble->setText(korvane::tr("online_spectate_hidden"));
    }
    _grid->show_scramble(utf8(scramble));
    if (seated) _btn_dnf->show();
    setFocus(Qt::OtherFocusReason);
}

void BattleWidget::_return_to_idle(const QString& phase_text, const QString& phase_color) {
    _flow->end_battle();
    _set_phase_label(phase_text, phase_color);
    {
        const QSignalBlocker block(_btn_ready);
        _btn_ready->setEnabled(true);
        _btn_ready->setChecked(false);
        _btn_ready->setText(korvane::tr("online_ready"));
    }
    _btn_seat->setEnabled(true);
    _btn_force_start->hide();
    _btn_dnf->hide();
    _lbl_scramble->clear();
}

// ---- keys and the own moves

void BattleWidget::keyPressEvent(QKeyEvent* event) {
    bool consumed = false;
    try {
        consumed = _handle_key_press(event);
    } catch (const std::exception& e) {
        console_line(std::string("[Online] Key not handled: ") + e.what());
        consumed = true;
    }
    if (consumed)
        event->accept();
    else
        QWidget::keyPressEvent(event);
}

bool BattleWidget::_handle_key_press(QKeyEvent* event) {
    if (event->isAutoRepeat()) return true;
    const BattlePhase phase = _flow->phase();
    const bool in_battle = phase == BattlePhase::INSPECTION || phase == BattlePhase::SOLVING;
    if (!in_battle || !_seated() || _flow->dnf_sent() || text_field_has_focus()) return false;
    if (event->key() == Qt::Key_Shift) {
        _keyboard->set_shift_state(true);
        return true;
    }
    const QString text = event->text().toUpper();
    if (text.isEmpty() || !is_ascii(text)) return false;
    const std::string key = utf8(text);
    if (_keyboard->is_shift_key(key)) return false;
    const bool shift = event->modifiers().testFlag(Qt::ShiftModifier) || _keyboard->shift_pressed();
    const std::optional<std::string> move = _keyboard->get_move_for_key(key, shift);
    if (!move || move->empty()) return false;
    if (is_ignored_battle_key_action(*move)) return true;
    // Queued first: the solved check takes every turn still to be drawn into account.
    _grid->own_animation().queue_move(*move);
    handle_local_move(qtext(*move));
    return true;
}

void BattleWidget::keyReleaseEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Shift && !event->isAutoRepeat()) {
        _keyboard->set_shift_state(false);
        event->accept();
        return;
    }
    QWidget::keyReleaseEvent(event);
}

void BattleWidget::handle_local_move(const QString& move) { _flow->local_move(move); }

// ---- the end of a battle

void BattleWidget::set_seat_leave_timer(std::unique_ptr<IntervalTimer> timer) {
    if (_seat_leave_timer) _seat_leave_timer->stop();
    _seat_leave_timer = std::move(timer);
    _seat_leave_timer->set_callback([this] {
        _seat_leave_timer->stop();  // once
        _auto_leave_seat_after_dnf();
    });
}

void BattleWidget::_on_battle_result(const OnlinePayload& payload) {
    const BattleResults results = BattleResults::from_payload(payload);
    _return_to_idle(korvane::tr("online_battle_result"), RESULT_PHASE_COLOR);
    if (QLabel* blocked = _grid->spectate_blocked_label()) blocked->setText(korvane::tr("online_no_spectators"));
    // Everything of this battle is taken now: a countdown while the dialog is open
    // begins the next battle and its own recording.
    _results->handle(results, _flow->take_result(), _my_name, _seated(), _room_info);
}

// ---- buttons that act in a battle, leaving and kicks

void BattleWidget::_on_dnf_declare() {
    if (!_flow->declare_dnf()) return;
    _btn_dnf->hide();
    _grid->set_own_time(QStringLiteral("DNF"), OWN_ALERT_COLOR);
    _set_phase_label(QStringLiteral("DNF - ") + korvane::tr("online_room_waiting"), ALERT_COLOR);
}

void BattleWidget::_auto_leave_seat_after_dnf() {
    if (!_btn_seat->isChecked()) return;
    {
        const QSignalBlocker block(_btn_seat);
        _btn_seat->setChecked(false);
    }
    _network->send_seat_leave();
    _btn_ready->setEnabled(false);
}

void BattleWidget::_on_kicked(const OnlinePayload& payload) {
    const RoomKick kick = RoomKick::from_payload(payload);
    prompts().warning(this, QStringLiteral("Kicked"), qtext(kick.reason));
    // The client forgot the room with the kick, so no ROOM_LEAVE goes out.
    _on_leave();
}

void BattleWidget::_on_leave() {
    _network->send_leave_room();
    _flow->leave();
    _seat_leave_timer->stop();
    Q_EMIT leave_battle();
}

}  // namespace korvane
