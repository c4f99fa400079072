#include "online/online_lobby_widget.h"

#include "core/console.h"
#include "core/settings_manager.h"
#include "core/translation_manager.h"
#include "online/login_request.h"
#include "protocol/online_codes.h"
#include "protocol/online_payloads.h"
#include "widgets/plain_tool_tip.h"
#include "widgets/prompts.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QSplitter>
#include <QTableWidget>
#include <QTextBrowser>
#include <QTimer>
#include <QVBoxLayout>

namespace korvane {

namespace {

const QString RED = QStringLiteral("#FF5555");
const QString ORANGE = QStringLiteral("#FFAA00");
const QString GREEN = QStringLiteral("#55FF55");
const QString UNREAD_COLOR = QStringLiteral("#CC66FF");

const QString COUNT_STYLE_DARK =
    QStringLiteral("font-size: 12px; font-weight: bold; color: #55FF55; padding: 2px 4px;");
const QString COUNT_STYLE_LIGHT =
    QStringLiteral("font-size: 12px; font-weight: bold; color: #228B22; padding: 2px 4px;");
// The DM button carries a style sheet only while it is selected or highlighted; otherwise
// it looks like the other channel buttons.
const QString DM_BUTTON_SELECTED_STYLE = QStringLiteral("QPushButton { background-color: #663399; color: white; }");
const QString DM_BUTTON_HIGHLIGHT_STYLE =
    QStringLiteral("QPushButton { background-color: #CC66FF; color: white; font-weight: bold; }");

QString utf8(const std::string& text) { return QString::fromStdString(text); }
QString channel_text(std::string_view channel) {
    return QString::fromLatin1(channel.data(), static_cast<qsizetype>(channel.size()));
}
const QString DM_CHANNEL = channel_text(ChatChannel::DM);

// A translated field label: the text and a colon.
QString field_label(std::string_view key) { return korvane::tr(key) + QLatin1Char(':'); }

QLabel* plain_label(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    return label;
}

QString online_count_text(int count) {
    return korvane::tr("online_users_count").replace(QStringLiteral("{count}"), QString::number(count));
}

// Stored splitter sizes replace the start sizes only when they fit the splitter: one
// non-negative size per pane, not all zero.
QList<int> sizes_or(const std::vector<int>& stored, QList<int> start) {
    if (static_cast<qsizetype>(stored.size()) != start.size()) return start;
    bool any = false;
    for (const int s : stored) {
        if (s < 0) return start;
        any = any || s > 0;
    }
    if (!any) return start;
    return QList<int>(stored.begin(), stored.end());
}

}  // namespace

OnlineLobbyWidget::OnlineLobbyWidget(OnlineNetworkManager* network, QWidget* parent)
    : QWidget(parent), _network(network), _settings(SettingsManager::instance()) {
    _is_stealth = _settings.online_stealth_mode;
    _current_channel = utf8(_settings.online_last_channel);
    for (const std::string_view channel : ChatChannel::ALL_CHANNELS) _chat_buffers[channel_text(channel)];
    _login_timer = new QTimer(this);
    _login_timer->setSingleShot(true);
    connect(_login_timer, &QTimer::timeout, this, &OnlineLobbyWidget::_on_login_timeout);
    _init_ui();
    _connect_network();
}

// ---- layout

void OnlineLobbyWidget::_init_ui() {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 8, 8, 8);
    layout->addWidget(_build_connection_group());

    _lbl_announcement = new QLabel(this);
    _lbl_announcement->setObjectName(QStringLiteral("lbl_announcement"));
    _lbl_announcement->setTextFormat(Qt::PlainText);
    _lbl_announcement->setWordWrap(false);
    _lbl_announcement->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    _lbl_announcement->setFixedHeight(28);
    _lbl_announcement->setStyleSheet(
        QStringLiteral("QLabel { background-color: #336699; color: white; font-weight: bold; font-size: 12px;"
                       " padding: 4px 8px; border-radius: 4px; margin: 2px; }"));
    _lbl_announcement->hide();
    layout->addWidget(_lbl_announcement);

    _splitter = new QSplitter(Qt::Horizontal, this);
    _splitter->setObjectName(QStringLiteral("lobby_splitter"));
    _splitter->addWidget(_build_room_panel());

    auto* social = new QWidget(_splitter);
    auto* social_layout = new QVBoxLayout(social);
    social_layout->setContentsMargins(0, 0, 0, 0);
    auto* toggles = new QHBoxLayout();
    _chk_hide_chat = new QCheckBox(korvane::tr("online_hide_chat"), social);
    _chk_hide_chat->setObjectName(QStringLiteral("chk_hide_chat"));
    _chk_hide_chat->setChecked(_settings.online_hide_chat);
    _chk_hide_names = new QCheckBox(korvane::tr("online_hide_names"), social);
    _chk_hide_names->setObjectName(QStringLiteral("chk_hide_names"));
    _chk_hide_names->setChecked(_settings.online_hide_names);
    toggles->addWidget(_chk_hide_chat);
    toggles->addWidget(_chk_hide_names);
    toggles->addStretch();
    social_layout->addLayout(toggles);

    _chat_user_splitter = new QSplitter(Qt::Horizontal, social);
    _chat_user_splitter->setObjectName(QStringLiteral("chat_user_splitter"));
    _chat_user_splitter->addWidget(_build_chat_panel());
    _chat_user_splitter->addWidget(_build_user_panel());
    social_layout->addWidget(_chat_user_splitter, 1);
    _splitter->addWidget(social);
    layout->addWidget(_splitter, 1);

    _restore_splitter_sizes();
    connect(_splitter, &QSplitter::splitterMoved, this, &OnlineLobbyWidget::_on_splitter_moved);
    connect(_chat_user_splitter, &QSplitter::splitterMoved, this, &OnlineLobbyWidget::_on_splitter_moved);
    connect(_chk_hide_chat, &QCheckBox::toggled, this, &OnlineLobbyWidget::_on_hide_chat_toggled);
    connect(_chk_hide_names, &QCheckBox::toggled, this, &OnlineLobbyWidget::_on_hide_names_toggled);

    // The hide state as stored.
    _chat_user_splitter->setVisible(!_chk_hide_chat->isChecked());
    // The start is the logged-out look, the same as after a disconnect.
    _reset_to_logged_out();
}

QGroupBox* OnlineLobbyWidget::_build_connection_group() {
    auto* group = new QGroupBox(korvane::tr("online_connect"), this);
    group->setObjectName(QStringLiteral("connect_group"));
    auto* rows = new QVBoxLayout(group);

    auto* row1 = new QHBoxLayout();
    _txt_host = new QLineEdit(group);
    _txt_host->setObjectName(QStringLiteral("txt_host"));
    _txt_host->setFixedWidth(150);
    _spin_port = new QSpinBox(group);
    _spin_port->setObjectName(QStringLiteral("spin_port"));
    _spin_port->setRange(1024, 65535);
    _txt_server_password = new QLineEdit(group);
    _txt_server_password->setObjectName(QStringLiteral("txt_server_password"));
    _txt_server_password->setEchoMode(QLineEdit::Password);
    _txt_server_password->setFixedWidth(120);
    _txt_server_password->setPlaceholderText(QStringLiteral("(optional)"));
    _txt_server_password->setToolTip(QString::fromUtf8("サーバーにパスワードが設定されている場合に入力してください"));
    row1->addWidget(plain_label(field_label("online_server_host"), group));
    row1->addWidget(_txt_host);
    row1->addWidget(plain_label(field_label("online_server_port"), group));
    row1->addWidget(_spin_port);
    row1->addWidget(plain_label(QStringLiteral("Server PW:"), group));
    row1->addWidget(_txt_server_password);
    row1->addStretch();
    rows->addLayout(row1);

    auto* row2 = new QHBoxLayout();
    _txt_user_id = new QLineEdit(group);
    _txt_user_id->setObjectName(QStringLiteral("txt_user_id"));
    _txt_user_id->setFixedWidth(120);
    _txt_user_id->setMaxLength(20);
    _txt_user_id->setPlaceholderText(korvane::tr("online_user_id"));
    _txt_password = new QLineEdit(group);
    _txt_password->setObjectName(QStringLiteral("txt_password"));
    _txt_password->setEchoMode(QLineEdit::Password);
    _txt_password->setFixedWidth(100);
    _txt_password->setPlaceholderText(korvane::tr("online_password"));
    _txt_display_name = new QLineEdit(group);
    _txt_display_name->setObjectName(QStringLiteral("txt_display_name"));
    _txt_display_name->setFixedWidth(120);
    _txt_display_name->setMaxLength(20);
    _txt_display_name->setPlaceholderText(korvane::tr("online_display_name"));
    _chk_stealth = new QCheckBox(korvane::tr("online_stealth_mode"), group);
    _chk_stealth->setObjectName(QStringLiteral("chk_stealth"));
    _chk_stealth->setChecked(_settings.online_stealth_mode);
    row2->addWidget(plain_label(field_label("online_user_id"), group));
    row2->addWidget(_txt_user_id);
    row2->addWidget(plain_label(field_label("online_password"), group));
    row2->addWidget(_txt_password);
    row2->addWidget(plain_label(field_label("online_display_name"), group));
    row2->addWidget(_txt_display_name);
    row2->addWidget(_chk_stealth);
    row2->addStretch();
    rows->addLayout(row2);

    auto* row3 = new QHBoxLayout();
    _btn_login = new QPushButton(korvane::tr("online_login"), group);
    _btn_login->setObjectName(QStringLiteral("btn_login"));
    _btn_cancel_login = new QPushButton(korvane::tr("cancel"), group);
    _btn_cancel_login->setObjectName(QStringLiteral("btn_cancel_login"));
    _btn_register = new QPushButton(korvane::tr("online_register"), group);
    _btn_register->setObjectName(QStringLiteral("btn_register"));
    _lbl_status = new QLabel(group);
    _lbl_status->setObjectName(QStringLiteral("lbl_connection_status"));
    _lbl_status->setTextFormat(Qt::PlainText);
    _lbl_admin_badge = plain_label(QString::fromUtf8("🛡️ Admin"), group);
    _lbl_admin_badge->setObjectName(QStringLiteral("lbl_admin_badge"));
    _lbl_admin_badge->setStyleSheet(
        QStringLiteral("font-weight: bold; font-size: 12px; color: #FFD700; padding: 0px 4px;"));
    _btn_stealth = new QPushButton(korvane::tr("online_stealth_off"), group);
    _btn_stealth->setObjectName(QStringLiteral("btn_stealth"));
    _btn_change_name = new QPushButton(korvane::tr("online_change_display_name"), group);
    _btn_change_name->setObjectName(QStringLiteral("btn_change_name"));
    _btn_change_password = new QPushButton(korvane::tr("online_change_password"), group);
    _btn_change_password->setObjectName(QStringLiteral("btn_change_password"));
    _btn_delete_account = new QPushButton(korvane::tr("online_delete_account"), group);
    _btn_delete_account->setObjectName(QStringLiteral("btn_delete_account"));
    _btn_delete_account->setStyleSheet(QStringLiteral("color: #FF5555;"));
    for (QWidget* w : {static_cast<QWidget*>(_lbl_admin_badge), static_cast<QWidget*>(_btn_stealth),
                       static_cast<QWidget*>(_btn_change_name), static_cast<QWidget*>(_btn_change_password),
                       static_cast<QWidget*>(_btn_delete_account)})
        w->hide();
    row3->addWidget(_btn_login);
    row3->addWidget(_btn_cancel_login);
    row3->addWidget(_btn_register);
    row3->addWidget(_lbl_status);
    row3->addStretch();
    row3->addWidget(_lbl_admin_badge);
    row3->addWidget(_btn_stealth);
    row3->addWidget(_btn_change_name);
    row3->addWidget(_btn_change_password);
    row3->addWidget(_btn_delete_account);
    rows->addLayout(row3);

    _fill_fields_from_settings(true);
    _txt_password->setText(utf8(_settings.online_password));
    _txt_server_password->setText(utf8(_settings.online_server_password));

    connect(_btn_login, &QPushButton::clicked, this, &OnlineLobbyWidget::_on_login_clicked);
    connect(_btn_cancel_login, &QPushButton::clicked, this, &OnlineLobbyWidget::_on_cancel_login_clicked);
    return group;
}

QWidget* OnlineLobbyWidget::_build_room_panel() {
    auto* panel = new QWidget(this);
    auto* layout = new QVBoxLayout(panel);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* title = plain_label(korvane::tr("online_room_list"), panel);
    title->setStyleSheet(QStringLiteral("font-weight: bold;"));
    layout->addWidget(title);

    auto* buttons = new QHBoxLayout();
    _btn_create_room = new QPushButton(korvane::tr("online_create_room"), panel);
    _btn_create_room->setObjectName(QStringLiteral("btn_create_room"));
    _btn_random_match = new QPushButton(QString::fromUtf8("🎲 ") + korvane::tr("online_random_match"), panel);
    _btn_random_match->setObjectName(QStringLiteral("btn_random_match"));
    _btn_cancel_match = new QPushButton(QString::fromUtf8("❌ ") + korvane::tr("online_cancel_match"), panel);
    _btn_cancel_match->setObjectName(QStringLiteral("btn_cancel_match"));
    _lbl_match_status = plain_label(QString(), panel);
    _lbl_match_status->setObjectName(QStringLiteral("lbl_match_status"));
    _lbl_match_status->setMinimumWidth(200);
    _lbl_match_status->setStyleSheet(QStringLiteral("font-size: 11px; font-weight: bold; color: #FFAA00;"));
    _btn_refresh_rooms = new QPushButton(QString::fromUtf8("🔄"), panel);
    _btn_refresh_rooms->setObjectName(QStringLiteral("btn_refresh_rooms"));
    _btn_refresh_rooms->setFixedWidth(30);
    buttons->addWidget(_btn_create_room);
    buttons->addWidget(_btn_random_match);
    buttons->addWidget(_btn_cancel_match);
    buttons->addWidget(_lbl_match_status);
    buttons->addStretch();
    buttons->addWidget(_btn_refresh_rooms);
    layout->addLayout(buttons);

    _room_table = new QTableWidget(0, 7, panel);
    _room_table->setObjectName(QStringLiteral("room_table"));
    _room_table->setHorizontalHeaderLabels({korvane::tr("online_room_name"), korvane::tr("online_room_comment"),
                                            korvane::tr("online_cube_size"), korvane::tr("online_players"),
                                            korvane::tr("online_spectate_col"), QStringLiteral("Status"),
                                            QString()});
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
    return panel;
}

QWidget* OnlineLobbyWidget::_build_chat_panel() {
    auto* panel = new QWidget(this);
    auto* layout = new QVBoxLayout(panel);
    layout->setContentsMargins(0, 0, 0, 0);

    auto* channels = new QHBoxLayout();
    QStringList names;
    for (const std::string_view channel : ChatChannel::ALL_CHANNELS) names << channel_text(channel);
    names << DM_CHANNEL;
    for (const QString& channel : names) {
        const bool dm = channel == DM_CHANNEL;
        auto* button = new QPushButton(dm ? korvane::tr("online_channel_dm") : channel, panel);
        button->setObjectName(QStringLiteral("btn_channel_") + channel);
        button->setCheckable(true);
        // Only a public channel can start out selected.
        button->setChecked(!dm && channel == _current_channel);
        connect(button, &QPushButton::clicked, this, [this, channel] { _switch_channel(channel); });
        _channel_buttons[channel] = button;
        channels->addWidget(button);
    }
    channels->addStretch();
    layout->addLayout(channels);

    _dm_row = new QWidget(panel);
    _dm_row->setObjectName(QStringLiteral("dm_row"));
    auto* dm_layout = new QHBoxLayout(_dm_row);
    dm_layout->setContentsMargins(0, 0, 0, 0);
    auto* dm_label = plain_label(QString::fromUtf8("DM →"), _dm_row);
    dm_label->setStyleSheet(QStringLiteral("font-weight: bold; color: #CC66FF;"));
    _cmb_dm_target = new QComboBox(_dm_row);
    _cmb_dm_target->setObjectName(QStringLiteral("cmb_dm_target"));
    _cmb_dm_target->setMinimumWidth(120);
    _cmb_dm_target->addItem(korvane::tr("online_dm_select"), QString());
    dm_layout->addWidget(dm_label);
    dm_layout->addWidget(_cmb_dm_target, 1);
    _dm_row->hide();
    layout->addWidget(_dm_row);
    connect(_cmb_dm_target, &QComboBox::currentIndexChanged, this, &OnlineLobbyWidget::_on_dm_target_changed);

    _chat_display = new QTextBrowser(panel);
    _chat_display->setObjectName(QStringLiteral("chat_display"));
    _chat_display->setReadOnly(true);
    _chat_display->setOpenLinks(false);
    _chat_display->setOpenExternalLinks(false);
    layout->addWidget(_chat_display, 1);

    auto* input = new QHBoxLayout();
    _txt_chat_input = new QLineEdit(panel);
    _txt_chat_input->setObjectName(QStringLiteral("txt_chat_input"));
    _txt_chat_input->setPlaceholderText(korvane::tr("online_chat_placeholder"));
    _btn_chat_send = new QPushButton(korvane::tr("online_chat_send"), panel);
    _btn_chat_send->setObjectName(QStringLiteral("btn_chat_send"));
    input->addWidget(_txt_chat_input, 1);
    input->addWidget(_btn_chat_send);
    layout->addLayout(input);
    return panel;
}

QWidget* OnlineLobbyWidget::_build_user_panel() {
    auto* panel = new QWidget(this);
    auto* layout = new QVBoxLayout(panel);
    layout->setContentsMargins(0, 0, 0, 0);
    _online_count_label = plain_label(online_count_text(0), panel);
    _online_count_label->setObjectName(QStringLiteral("online_count_label"));
    _online_count_label->setStyleSheet(COUNT_STYLE_DARK);
    _txt_user_filter = new QLineEdit(panel);
    _txt_user_filter->setObjectName(QStringLiteral("txt_user_filter"));
    _txt_user_filter->setPlaceholderText(korvane::tr("online_user_filter"));
    _user_list_widget = new QListWidget(panel);
    _user_list_widget->setObjectName(QStringLiteral("user_list"));
    layout->addWidget(_online_count_label);
    layout->addWidget(_txt_user_filter);
    layout->addWidget(_user_list_widget, 2);
    connect(_txt_user_filter, &QLineEdit::textChanged, this, [this] { _refresh_user_list(); });

    auto* friends = new QGroupBox(korvane::tr("online_friends"), panel);
    friends->setObjectName(QStringLiteral("friends_group"));
    auto* friends_layout = new QVBoxLayout(friends);
    auto* add_row = new QHBoxLayout();
    _txt_friend_user_id = new QLineEdit(friends);
    _txt_friend_user_id->setObjectName(QStringLiteral("txt_friend_user_id"));
    _txt_friend_user_id->setPlaceholderText(korvane::tr("online_friend_user_id_input"));
    _btn_friend_add = new QPushButton(korvane::tr("online_friend_add"), friends);
    _btn_friend_add->setObjectName(QStringLiteral("btn_friend_add"));
    add_row->addWidget(_txt_friend_user_id, 1);
    add_row->addWidget(_btn_friend_add);
    friends_layout->addLayout(add_row);
    _friend_list_widget = new QListWidget(friends);
    _friend_list_widget->setObjectName(QStringLiteral("friend_list"));
    friends_layout->addWidget(_friend_list_widget);
    layout->addWidget(friends, 1);

    const QString list_style = QStringLiteral(
        "QListWidget { font-size: 11px; } QListWidget::item { padding: 2px 4px; }"
        " QListWidget::item:hover { background-color: #444466; }");
    _user_list_widget->setStyleSheet(list_style);
    _friend_list_widget->setStyleSheet(list_style);
    return panel;
}

void OnlineLobbyWidget::_restore_splitter_sizes() {
    _splitter->setSizes(sizes_or(_settings.online_lobby_splitter_sizes, {500, 370}));
    _chat_user_splitter->setSizes(sizes_or(_settings.online_lobby_chat_user_splitter_sizes, {250, 120}));
}

void OnlineLobbyWidget::_connect_network() {
    // The lobby's slots connect first, before those of the battle screen and the tab, so
    // that for a signal they share the lobby's runs first. The other areas of the lobby
    // (rooms, chat, accounts, friends) add theirs here in the same place.
    connect(_network, &OnlineNetworkManager::connected, this, &OnlineLobbyWidget::_on_connected);
    connect(_network, &OnlineNetworkManager::disconnected, this, &OnlineLobbyWidget::_on_disconnected);
    connect(_network, &OnlineNetworkManager::connection_failed, this, &OnlineLobbyWidget::_on_connection_failed);
    connect(_network, &OnlineNetworkManager::login_ok, this, &OnlineLobbyWidget::_on_login_ok);
    connect(_network, &OnlineNetworkManager::login_failed, this, &OnlineLobbyWidget::_on_login_failed);
    connect(_network, &OnlineNetworkManager::lobby_state_received, this,
            &OnlineLobbyWidget::_on_lobby_state_received);
    _connect_social();
    _connect_rooms();
    _init_accounts();
}

// ---- the tab's calls

void OnlineLobbyWidget::apply_theme(const Theme& theme) {
    const QString lists =
        theme.uses_windows_styles() ? windows_list_style(theme.kind) : list_style(theme.kind, theme.colors);
    _user_list_widget->setStyleSheet(lists);
    _friend_list_widget->setStyleSheet(lists);
    if (theme.kind == ThemeKind::DARK)
        _online_count_label->setStyleSheet(COUNT_STYLE_DARK);
    else if (theme.kind == ThemeKind::LIGHT)
        _online_count_label->setStyleSheet(COUNT_STYLE_LIGHT);
}

void OnlineLobbyWidget::refresh_from_settings() { _fill_fields_from_settings(false); }

void OnlineLobbyWidget::set_hide_toggles(bool hide_chat, bool hide_names) {
    _chk_hide_chat->setChecked(hide_chat);
    _chk_hide_names->setChecked(hide_names);
}

void OnlineLobbyWidget::_fill_fields_from_settings(bool with_user_id) {
    _txt_host->setText(utf8(_settings.online_server_host));
    _spin_port->setValue(_settings.online_server_port);
    _txt_display_name->setText(utf8(_settings.online_player_name));
    if (with_user_id) _txt_user_id->setText(utf8(_settings.online_user_id));
}

// ---- looks

void OnlineLobbyWidget::_set_status(const QString& text, const QString& color) {
    _lbl_status->setText(text);
    _lbl_status->setStyleSheet(QStringLiteral("font-weight: bold; color: %1;").arg(color));
}

void OnlineLobbyWidget::_set_look(Look look) {
    _look = look;
    switch (look) {
    case Look::LOGGED_OUT:
        _set_status(korvane::tr("online_disconnected"), RED);
        break;
    case Look::CONNECTING:
        _set_status(korvane::tr("online_connecting"), ORANGE);
        break;
    case Look::FAILED:
        _set_status(korvane::tr("online_connection_failed"), RED);
        break;
    case Look::LOGGED_IN:
        _set_status(korvane::tr("online_connected"), GREEN);
        break;
    }
    _btn_login->setText(korvane::tr(look == Look::LOGGED_IN ? "online_disconnect" : "online_login"));
    _btn_login->setEnabled(look != Look::CONNECTING);
    _btn_register->setEnabled(look != Look::CONNECTING);
    _btn_register->setVisible(look != Look::LOGGED_IN);
    _btn_cancel_login->setVisible(look == Look::CONNECTING);
}

void OnlineLobbyWidget::_reset_to_logged_out() {
    _login_timer->stop();
    _link_announced = false;
    _set_look(Look::LOGGED_OUT);

    _stop_matchmaking_timer();
    _btn_create_room->setEnabled(false);
    _btn_random_match->show();
    _btn_random_match->setEnabled(false);
    _btn_cancel_match->hide();
    _lbl_match_status->hide();
    _btn_refresh_rooms->setEnabled(false);
    _txt_chat_input->setEnabled(false);
    _btn_chat_send->setEnabled(false);
    _room_table->setRowCount(0);

    _lbl_admin_badge->hide();
    _stop_marquee();
    for (QWidget* w : {_btn_stealth, _btn_change_name, _btn_change_password, _btn_delete_account}) w->hide();

    _txt_user_id->setEnabled(true);
    _txt_password->setEnabled(true);
    _chk_stealth->show();
    // The password fields keep what they hold.
    _fill_fields_from_settings(true);

    _online_users.clear();
    _online_user_details.clear();
    _online_count_label->setText(online_count_text(0));

    _dm_target.clear();
    _dm_buffers.clear();
    _dm_unread.clear();
    _set_dm_highlight(false);
    _refresh_dm_target_combo();
    _refresh_user_list();
    if (_current_channel == DM_CHANNEL) _show_lines({});

    _friend_list.clear();
    _friend_list_widget->clear();
}

void OnlineLobbyWidget::_end_login_attempt() {
    _login_timer->stop();
    if (_link_announced) {
        // LOGOUT, then disconnected() resets the lobby before this returns.
        _network->disconnect_from_server();
    } else {
        _network->abort_connect();
    }
    if (_look != Look::LOGGED_OUT) _reset_to_logged_out();
}

// ---- login

void OnlineLobbyWidget::_on_login_clicked() {
    if (!_btn_login->isEnabled()) return;
    if (_look == Look::LOGGED_IN) {
        _btn_login->setEnabled(false);
        // disconnected() resets the lobby; when a failure ended the connection first, its
        // own disconnected() is on the way and does the same.
        _network->disconnect_from_server();
        return;
    }
    if (_look == Look::CONNECTING) return;

    LoginFields fields;
    fields.host = _txt_host->text();
    fields.port = _spin_port->value();
    fields.user_id = _txt_user_id->text();
    fields.password = _txt_password->text();
    fields.display_name = _txt_display_name->text();
    fields.stealth = _chk_stealth->isChecked();
    fields.server_password = _txt_server_password->text();
    const LoginCheck check = check_login_fields(fields);
    if (check.error) {
        prompts().warning(this, QStringLiteral("Error"),
                          korvane::tr(*check.error == LoginFieldError::EMPTY_USER_ID ? "online_user_id"
                                                                                      : "online_password"));
        return;
    }
    const LoginRequest& r = *check.request;
    _set_look(Look::CONNECTING);
    _is_stealth = r.stealth;
    _link_announced = false;
    _login_timer->start(_login_timeout_ms);
    _network->connect_to_server(r.host, r.port, r.display_name, r.user_id, r.password, r.stealth,
                                r.server_password);
}

void OnlineLobbyWidget::_on_cancel_login_clicked() {
    if (_look != Look::CONNECTING) return;
    _end_login_attempt();
}

void OnlineLobbyWidget::_on_login_timeout() {
    if (_look != Look::CONNECTING) return;
    console_line(QStringLiteral("[Online] The server did not answer the login within %1 s")
                     .arg(_login_timeout_ms / 1000.0, 0, 'g', 3));
    _end_login_attempt();
    _set_look(Look::FAILED);
}

void OnlineLobbyWidget::_on_connected() {
    // The look stays "Connecting..." until the server answers the login.
    if (_look == Look::CONNECTING) _link_announced = true;
}

void OnlineLobbyWidget::_on_disconnected() { _reset_to_logged_out(); }

void OnlineLobbyWidget::_on_connection_failed(const QString&) {
    // The lobby shows its own text; the failure's text (the system's) is not shown.
    _login_timer->stop();
    _link_announced = false;
    _set_look(Look::FAILED);
}

void OnlineLobbyWidget::_on_login_ok(const OnlinePayload& payload) {
    _login_timer->stop();
    const LoginOk ok = LoginOk::from_payload(payload);
    _set_look(Look::LOGGED_IN);
    for (QWidget* w : {static_cast<QWidget*>(_btn_create_room), static_cast<QWidget*>(_btn_random_match),
                       static_cast<QWidget*>(_btn_refresh_rooms), static_cast<QWidget*>(_txt_chat_input),
                       static_cast<QWidget*>(_btn_chat_send)})
        w->setEnabled(true);
    _txt_user_id->setEnabled(false);
    _txt_password->setEnabled(false);
    _chk_stealth->hide();

    _is_stealth = ok.is_stealth;
    _btn_stealth->setText(korvane::tr(_is_stealth ? "online_stealth_on" : "online_stealth_off"));
    for (QWidget* w : {_btn_stealth, _btn_change_name, _btn_change_password, _btn_delete_account}) w->show();

    if (!ok.display_name.empty()) {
        _txt_display_name->setText(utf8(ok.display_name));
        _settings.online_player_name = ok.display_name;
        _settings.save_settings();
    }
}

void OnlineLobbyWidget::_on_login_failed(const QString& reason) {
    _login_timer->stop();
    _set_look(Look::LOGGED_OUT);
    // LOGOUT; disconnected() resets the lobby before the box shows.
    _network->disconnect_from_server();
    prompts().warning(this, QStringLiteral("Login Failed"), reason);
}

// ---- users

void OnlineLobbyWidget::_on_lobby_state_received(const OnlinePayload& payload) {
    const LobbyState state = LobbyState::from_payload(payload);
    _online_users.clear();
    for (const std::string& name : state.online_users) _online_users << utf8(name);
    _online_user_details.clear();
    for (const auto& [name, id] : state.online_user_details) _online_user_details[utf8(name)] = utf8(id);
    _online_count_label->setText(online_count_text(state.online_count));
    _refresh_user_list();
    _refresh_dm_target_combo();
}

void OnlineLobbyWidget::_refresh_user_list() {
    const QString filter = _txt_user_filter->text().trimmed().toLower();
    const QString own = _network->player_name();
    const bool hide = _settings.online_hide_names;
    _user_list_widget->clear();
    int n = 0;
    for (const QString& name : _online_users) {
        if (name == own) continue;
        if (!filter.isEmpty() && !name.toLower().contains(filter)) continue;
        ++n;
        const bool unread = _dm_unread.count(name) > 0;
        QString text;
        if (hide)
            text = QStringLiteral("Player %1").arg(n);
        else
            text = unread ? QString::fromUtf8("✉ ") + name : name;
        auto* item = new QListWidgetItem(text, _user_list_widget);
        item->setData(Qt::UserRole, name);
        if (!hide) item->setToolTip(plain_tool_tip(QStringLiteral("Double-click to DM ") + name));
        if (unread) item->setForeground(QColor(UNREAD_COLOR));
    }
}

void OnlineLobbyWidget::_refresh_dm_target_combo() {
    const QSignalBlocker block(_cmb_dm_target);
    _cmb_dm_target->clear();
    _cmb_dm_target->addItem(korvane::tr("online_dm_select"), QString());
    const QString own = _network->player_name();
    for (const QString& name : _online_users)
        if (name != own) _cmb_dm_target->addItem(name, name);
    const int index = _dm_target.isEmpty() ? -1 : _cmb_dm_target->findData(_dm_target);
    if (index > 0) {
        _cmb_dm_target->setCurrentIndex(index);
    } else {
        _dm_target.clear();
        _cmb_dm_target->setCurrentIndex(0);
    }
}

void OnlineLobbyWidget::_on_dm_target_changed(int index) {
    _dm_target = index > 0 ? _cmb_dm_target->itemData(index).toString() : QString();
    if (!_dm_target.isEmpty()) {
        _dm_unread.erase(_dm_target);
        _refresh_user_list();
    }
    if (_current_channel == DM_CHANNEL) {
        const auto it = _dm_buffers.find(_dm_target);
        _show_lines(it != _dm_buffers.end() ? it->second : QStringList());
    }
}

// ---- chat channels

void OnlineLobbyWidget::_switch_channel(const QString& channel) {
    _current_channel = channel;
    // Stored with the next save of the settings.
    _settings.online_last_channel = channel.toStdString();
    for (const auto& [name, button] : _channel_buttons) button->setChecked(name == channel);
    _style_dm_button();
    const bool dm = channel == DM_CHANNEL;
    _dm_row->setVisible(dm);
    if (dm) {
        if (!_dm_target.isEmpty()) {
            _dm_unread.erase(_dm_target);
            _refresh_user_list();
        }
        if (_dm_unread.empty()) _set_dm_highlight(false);
        const auto it = _dm_buffers.find(_dm_target);
        _show_lines(!_dm_target.isEmpty() && it != _dm_buffers.end() ? it->second : QStringList());
    } else {
        const auto it = _chat_buffers.find(channel);
        _show_lines(it != _chat_buffers.end() ? it->second : QStringList());
    }
}

void OnlineLobbyWidget::_set_dm_highlight(bool on) {
    _dm_highlighted = on;
    _style_dm_button();
}

void OnlineLobbyWidget::_style_dm_button() {
    QPushButton* dm = _channel_buttons.at(DM_CHANNEL);
    // Selected wins over the highlight of unread messages.
    if (dm->isChecked())
        dm->setStyleSheet(DM_BUTTON_SELECTED_STYLE);
    else
        dm->setStyleSheet(_dm_highlighted ? DM_BUTTON_HIGHLIGHT_STYLE : QString());
}

void OnlineLobbyWidget::_show_lines(const QStringList& lines) {
    // Lines are rendered rich text whose outside parts were escaped when they were built.
    _chat_display->clear();
    for (const QString& line : lines) _chat_display->append(line);
}

// ---- hide toggles and splitters

void OnlineLobbyWidget::_on_hide_chat_toggled(bool hide) {
    _settings.online_hide_chat = hide;
    _settings.save_settings();
    _chat_user_splitter->setVisible(!hide);
}

void OnlineLobbyWidget::_on_hide_names_toggled(bool hide) {
    _settings.online_hide_names = hide;
    _settings.save_settings();
    _refresh_user_list();
}

void OnlineLobbyWidget::_on_splitter_moved() {
    const QList<int> outer = _splitter->sizes();
    const QList<int> inner = _chat_user_splitter->sizes();
    _settings.online_lobby_splitter_sizes.assign(outer.begin(), outer.end());
    _settings.online_lobby_chat_user_splitter_sizes.assign(inner.begin(), inner.end());
    _settings.save_settings();
}

}  // namespace korvane
