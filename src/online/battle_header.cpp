/*
 * Builds the row of labels, buttons and check boxes above a battle and passes the user's clicks on
 * as signals. It decides nothing about the battle itself: its owner listens to the signals and
 * sets the phase, ready, seat and visibility states through the setters. The setters for ready and
 * seat block the button's signals, so a state coming from outside is not mistaken for a click,
 * whereas the two hide boxes announce a change from either side.
 */
#include "online/battle_header.h"

#include "core/settings_manager.h"
#include "core/translation_manager.h"
#include "online/online_widget_helpers.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>

namespace korvane {

namespace {

const QString WAITING_COLOR = QStringLiteral("#888");

}  // namespace

// Every widget gets this header as its parent, which deletes it; the pointers kept as members own
// nothing. The order of the addWidget calls is the order on the screen.
BattleHeader::BattleHeader(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("battle_header"));
    const SettingsManager& settings = SettingsManager::instance();
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);

    _lbl_room_name = plain_label(QString(), this);
    _lbl_room_name->setObjectName(QStringLiteral("battle_room_name"));
    _lbl_room_name->setStyleSheet(QStringLiteral("font-weight: bold; font-size: 14px;"));
    row->addWidget(_lbl_room_name);
    // This stretch and the one after the phase share the spare width, which keeps the phase text
    // apart from the room name and the buttons.
    row->addStretch();

    _lbl_phase = plain_label(korvane::tr("online_room_waiting"), this);
    _lbl_phase->setObjectName(QStringLiteral("battle_phase"));
    _lbl_phase->setStyleSheet(QStringLiteral("font-weight: bold; font-size: 16px; color: %1;").arg(WAITING_COLOR));
    row->addWidget(_lbl_phase);
    row->addStretch();

    _btn_ready = new QPushButton(korvane::tr("online_ready"), this);
    _btn_ready->setObjectName(QStringLiteral("btn_battle_ready"));
    _btn_ready->setCheckable(true);
    _btn_ready->setMinimumWidth(100);
    // Stays disabled until the owner allows it through set_ready or set_ready_enabled.
    _btn_ready->setEnabled(false);
    row->addWidget(_btn_ready);

    _btn_force_start = new QPushButton(korvane::tr("online_force_start"), this);
    _btn_force_start->setObjectName(QStringLiteral("btn_battle_force_start"));
    _btn_force_start->setMinimumWidth(120);
    _btn_force_start->setStyleSheet(QStringLiteral(
        "QPushButton { background-color: #cc6600; color: white; font-weight: bold; }"
        "QPushButton:hover { background-color: #ff8800; }"
        "QPushButton:disabled { background-color: #555555; color: grey; }"));
    // Hidden until set_force_start_visible shows it, and hidden again by each click.
    _btn_force_start->hide();
    row->addWidget(_btn_force_start);

    _btn_dnf = new QPushButton(korvane::tr("online_dnf_declare"), this);
    _btn_dnf->setObjectName(QStringLiteral("btn_battle_dnf"));
    _btn_dnf->setMinimumWidth(80);
    _btn_dnf->setStyleSheet(QStringLiteral("QPushButton { background-color: #882222; color: white; font-weight: bold; }"
                                           "QPushButton:hover { background-color: #aa3333; }"));
    _btn_dnf->hide();
    row->addWidget(_btn_dnf);

    _btn_seat = new QPushButton(korvane::tr("online_seat_take"), this);
    _btn_seat->setObjectName(QStringLiteral("btn_battle_seat"));
    _btn_seat->setCheckable(true);
    _btn_seat->setMinimumWidth(100);
    _btn_seat->setStyleSheet(QStringLiteral("QPushButton { background-color: #335533; }"
                                            "QPushButton:checked { background-color: #553333; }"));
    row->addWidget(_btn_seat);

    _btn_leave = new QPushButton(korvane::tr("online_leave_room"), this);
    _btn_leave->setObjectName(QStringLiteral("btn_battle_leave"));
    row->addWidget(_btn_leave);

    _chk_hide_names = new QCheckBox(korvane::tr("online_hide_names"), this);
    _chk_hide_names->setObjectName(QStringLiteral("chk_battle_hide_names"));
    // The stored choices are set before the signals are connected further down, so building the
    // header announces no toggle.
    _chk_hide_names->setChecked(settings.online_hide_names);
    row->addWidget(_chk_hide_names);
    _chk_hide_chat = new QCheckBox(korvane::tr("online_hide_chat"), this);
    _chk_hide_chat->setObjectName(QStringLiteral("chk_battle_hide_chat"));
    _chk_hide_chat->setChecked(settings.online_hide_chat);
    row->addWidget(_chk_hide_chat);

    _lbl_chat_notice = plain_label(QString(), this);
    _lbl_chat_notice->setObjectName(QStringLiteral("battle_chat_notice"));
    _lbl_chat_notice->setStyleSheet(QStringLiteral("font-weight: bold; font-size: 16px; color: #FF5555;"));
    _lbl_chat_notice->hide();
    row->addWidget(_lbl_chat_notice);

    _lbl_own_name = plain_label(QString::fromUtf8("👤 "), this);
    _lbl_own_name->setObjectName(QStringLiteral("battle_own_name"));
    _lbl_own_name->setStyleSheet(QStringLiteral("font-weight: bold; font-size: 12px; color: #4488FF;"));
    row->addWidget(_lbl_own_name);

    _lbl_admin_badge = plain_label(QString::fromUtf8("🛡️ Admin"), this);
    _lbl_admin_badge->setObjectName(QStringLiteral("battle_admin_badge"));
    _lbl_admin_badge->setStyleSheet(QStringLiteral("font-weight: bold; font-size: 12px; color: #FFD700;"));
    _lbl_admin_badge->hide();
    row->addWidget(_lbl_admin_badge);

    // The buttons use clicked, which setChecked does not emit, so only a real press is reported.
    // The check boxes use toggled, which also reports a change made by code.
    connect(_btn_ready, &QPushButton::clicked, this, &BattleHeader::_on_ready_clicked);
    connect(_btn_force_start, &QPushButton::clicked, this, &BattleHeader::_on_force_start_clicked);
    connect(_btn_dnf, &QPushButton::clicked, this, &BattleHeader::dnf_requested);
    connect(_btn_seat, &QPushButton::clicked, this, &BattleHeader::seat_toggled);
    connect(_btn_leave, &QPushButton::clicked, this, &BattleHeader::leave_requested);
    connect(_chk_hide_names, &QCheckBox::toggled, this, &BattleHeader::hide_names_toggled);
    connect(_chk_hide_chat, &QCheckBox::toggled, this, &BattleHeader::hide_chat_toggled);
}

void BattleHeader::show_room(const QString& room_name, const QString& own_name) {
    _lbl_room_name->setText(room_name);
    _lbl_own_name->setText(QString::fromUtf8("👤 ") + own_name);
}

void BattleHeader::set_phase(const QString& text, const QString& color) {
    _lbl_phase->setText(text);
    // A new style sheet replaces the whole old one, so the font rules have to be given again along
    // with the colour.
    _lbl_phase->setStyleSheet(QStringLiteral("font-weight: bold; font-size: 16px; color: %1;").arg(color));
}

void BattleHeader::set_ready(bool ready, bool enabled) {
    // Holds back the button's own signals, such as toggled, while the state is set from outside;
    // they are released when the function returns.
    const QSignalBlocker block(_btn_ready);
    _btn_ready->setChecked(ready);
    // The text names what the next click does, not the present state: a ready user reads the
    // "online_unready" text.
    _btn_ready->setText(korvane::tr(ready ? "online_unready" : "online_ready"));
    _btn_ready->setEnabled(enabled);
}

// Changes only whether the button can be pressed; its checked state and text stay.
void BattleHeader::set_ready_enabled(bool enabled) { _btn_ready->setEnabled(enabled); }

void BattleHeader::set_seat(bool seated, bool enabled) {
    const QSignalBlocker block(_btn_seat);
    _btn_seat->setChecked(seated);
    _btn_seat->setText(korvane::tr(seated ? "online_seat_leave" : "online_seat_take"));
    _btn_seat->setEnabled(enabled);
}

void BattleHeader::set_seat_enabled(bool enabled) { _btn_seat->setEnabled(enabled); }

// Unchecks the seat button without emitting seat_toggled and says whether it was checked, so the
// caller knows if there is a seat to give up. The text and the enabled state wait for the next
// set_seat.
bool BattleHeader::release_seat_quietly() {
    if (!_btn_seat->isChecked()) return false;
    const QSignalBlocker block(_btn_seat);
    _btn_seat->setChecked(false);
    return true;
}

void BattleHeader::set_force_start_visible(bool visible) { _btn_force_start->setVisible(visible); }

void BattleHeader::set_dnf_visible(bool visible) { _btn_dnf->setVisible(visible); }

void BattleHeader::set_admin(bool admin) { _lbl_admin_badge->setVisible(admin); }

// Shows the count it is given without looking at the hide-chat box; whether a notice is due is up
// to the caller.
void BattleHeader::show_unread(int count) {
    _lbl_chat_notice->setText(QString::fromUtf8("💬") + QString::number(count));
    _lbl_chat_notice->show();
}

void BattleHeader::clear_unread() {
    _lbl_chat_notice->clear();
    _lbl_chat_notice->hide();
}

bool BattleHeader::names_hidden() const { return _chk_hide_names->isChecked(); }

bool BattleHeader::chat_hidden() const { return _chk_hide_chat->isChecked(); }

void BattleHeader::set_hide_toggles(bool hide_chat, bool hide_names) {
    // toggled goes out only for a box whose state really changes, the chat's before the names', so
    // setting the present values again is silent.
    _chk_hide_chat->setChecked(hide_chat);
    _chk_hide_names->setChecked(hide_names);
}

void BattleHeader::_on_ready_clicked(bool on) {
    // Directly connected slots run before the text is set, so the label ends up matching the click
    // even if a slot changed it meanwhile.
    Q_EMIT ready_toggled(on);
    _btn_ready->setText(korvane::tr(on ? "online_unready" : "online_ready"));
}

void BattleHeader::_on_force_start_clicked() {
    Q_EMIT force_start_requested();
    // Hidden after one request, so that it cannot be repeated by a second click; the owner shows
    // the button again when another forced start is possible.
    _btn_force_start->hide();
}

}  // namespace korvane
