// The social column of the lobby: chat channels and direct messages, the users online
// and the friend list.
#include "online/lobby_social_panel.h"

#include "core/settings_manager.h"
#include "core/translation_manager.h"
#include "online/admin_command_watch.h"
#include "online/admin_login_dialog.h"
#include "online/chat_line.h"
#include "online/online_widget_helpers.h"
#include "protocol/online_codes.h"
#include "widgets/fitted_text.h"
#include "widgets/plain_tool_tip.h"
#include "widgets/prompts.h"

#include <QComboBox>
#include <QDateTime>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTextBrowser>
#include <QVBoxLayout>

namespace korvane {

namespace {

const QString NOTICE_RED = QStringLiteral("#FF5555");
const QString NOTICE_GREEN = QStringLiteral("#55FF55");
const QString SOCIAL_NOTICE_GREY = QStringLiteral("#AAAAAA");
const QString UNREAD_COLOR = QStringLiteral("#CC66FF");
// List items of the friend list carry two values: the account id under Qt::UserRole, which removal
// needs, and the name under this role, which a direct message needs.
constexpr int FRIEND_NAME_ROLE = Qt::UserRole + 1;

// One style for the dark theme and one for the light theme. apply_theme picks between them, and
// the label starts with the dark one.
const QString COUNT_STYLE_DARK =
    QStringLiteral("font-size: 12px; font-weight: bold; color: #55FF55; padding: 2px 4px;");
const QString COUNT_STYLE_LIGHT =
    QStringLiteral("font-size: 12px; font-weight: bold; color: #228B22; padding: 2px 4px;");
// The DM button carries a style sheet only while it is selected or highlighted; otherwise
// it looks like the other channel buttons.
const QString DM_BUTTON_SELECTED_STYLE = QStringLiteral("QPushButton { background-color: #663399; color: white; }");
const QString DM_BUTTON_HIGHLIGHT_STYLE =
    QStringLiteral("QPushButton { background-color: #CC66FF; color: white; font-weight: bold; }");

// A string_view need not end in a null character, so the length is passed along with the pointer.
QString qs(std::string_view text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }
QString social_utf8(const std::string& text) { return QString::fromStdString(text); }
// Constants in one source file are initialised from top to bottom, so DM has to stand before
// DM_CHANNEL, which copies it.
const QString DM = qs(ChatChannel::DM);
const QString DM_CHANNEL = DM;

// Guards the writes to _chat_buffers: indexing that map with an unknown channel name would quietly
// create a buffer for it.
bool is_public_channel(const QString& channel) {
    for (const std::string_view c : ChatChannel::ALL_CHANNELS)
        if (channel == qs(c)) return true;
    return false;
}

// One context menu of the kind at a time, a child of the panel so tests can reach it.
QMenu* fresh_menu(QWidget* owner, const QString& name) {
    // A closed menu is deleted a little later by Qt, so an old one can still be a child here.
    // Deleting it first means that a search by name finds the new menu.
    for (QMenu* old : owner->findChildren<QMenu*>(name, Qt::FindDirectChildrenOnly)) delete old;
    auto* menu = new QMenu(owner);
    menu->setObjectName(name);
    // The menus are shown with popup(), which returns at once, so no caller is left to delete
    // them. They go when they close.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    return menu;
}

// The number replaces the text {count} in the translation; a translation without that mark would
// show no number.
QString online_count_text(int count) {
    return korvane::tr("online_users_count").replace(QStringLiteral("{count}"), QString::number(count));
}

}  // namespace

// The order matters. The saved channel is read first because _build_chat_panel checks the button
// that matches it, and _connect_social comes last because it uses the widgets that both build
// methods create. Indexing _chat_buffers with each public channel creates its empty buffer.
LobbySocialPanel::LobbySocialPanel(OnlineNetworkManager* network, QWidget* parent)
    : QSplitter(Qt::Horizontal, parent), _network(network), _settings(SettingsManager::instance()) {
    setObjectName(QStringLiteral("chat_user_splitter"));
    _current_channel = social_utf8(_settings.online_last_channel);
    for (const std::string_view channel : ChatChannel::ALL_CHANNELS) _chat_buffers[qs(channel)];
    addWidget(_build_chat_panel());
    addWidget(_build_user_panel());
    _connect_social();
}

// Logging in merely enables the input; the lists fill when the server's messages arrive. Logging
// out also drops the users, friends and direct messages, so no conversation carries over into the
// next login. The lines of the public channels are kept.
void LobbySocialPanel::set_logged_in(bool logged_in) {
    _txt_chat_input->setEnabled(logged_in);
    _btn_chat_send->setEnabled(logged_in);
    if (logged_in) return;

    _online_users.clear();
    _online_user_details.clear();
    _online_count_label->setText(online_count_text(0));

    // The target and the user names are emptied before the two refresh calls below, because those
    // rebuild their widgets from these fields.
    _dm_target.clear();
    _dm_buffers.clear();
    _dm_unread.clear();
    _dm_unread_order.clear();
    _set_dm_highlight(false);
    _refresh_dm_target_combo();
    refresh_user_list();
    // The combo box is rebuilt with its signals blocked, so _on_dm_target_changed does not run and
    // the conversation on screen has to be cleared here. A public channel stays as it is.
    if (_current_channel == DM_CHANNEL) _show_lines({});

    _friend_list.clear();
    _friend_list_widget->clear();
}

// Builds the column from top to bottom: channel buttons, the target row for direct messages, the
// chat text and the input. The target row starts hidden, and _switch_channel shows it on the DM
// channel.
QWidget* LobbySocialPanel::_build_chat_panel() {
    auto* panel = new QWidget(this);
    auto* layout = new QVBoxLayout(panel);
    layout->setContentsMargins(0, 0, 0, 0);

    auto* channels = new QHBoxLayout();
    QStringList names;
    for (const std::string_view channel : ChatChannel::ALL_CHANNELS) names << qs(channel);
    names << DM_CHANNEL;
    // The DM button must be in _channel_buttons, because _style_dm_button and _on_chat_received
    // look it up with at(), which throws for a missing key.
    for (const QString& channel : names) {
        const bool dm = channel == DM_CHANNEL;
        auto* button = new QPushButton(dm ? korvane::tr("online_channel_dm") : channel, panel);
        button->setObjectName(QStringLiteral("btn_channel_") + channel);
        button->setCheckable(true);
        // Only a public channel can start out selected.
        button->setChecked(!dm && channel == _current_channel);
        if (dm)
            connect(button, &QPushButton::clicked, this, &LobbySocialPanel::_on_dm_button_clicked);
        else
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
    // Entry 0 is the prompt and carries empty data. The rest of the class relies on this: an index
    // above 0 is a real peer, while 0 or -1 means no target.
    _cmb_dm_target->addItem(korvane::tr("online_dm_select"), QString());
    dm_layout->addWidget(dm_label);
    dm_layout->addWidget(_cmb_dm_target, 1);
    _dm_row->hide();
    layout->addWidget(_dm_row);
    // Connected after the prompt was added, because adding the first entry changes the current
    // index from -1 to 0. The handler would then run too early and, with DM as the saved channel,
    // would use _chat_display before it is built.
    connect(_cmb_dm_target, &QComboBox::currentIndexChanged, this, &LobbySocialPanel::_on_dm_target_changed);

    _chat_display = new QTextBrowser(panel);
    _chat_display->setObjectName(QStringLiteral("chat_display"));
    _chat_display->setReadOnly(true);
    // With open links on, a click on a link would make the browser load its target in place of the
    // chat.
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

// Builds the online users above the friends, with the spare height shared two to one. Nothing is
// filled in here: refresh_user_list and _refresh_friend_list do that once data arrives.
QWidget* LobbySocialPanel::_build_user_panel() {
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
    // Each change of the filter rebuilds the list from _online_users, without asking the server.
    connect(_txt_user_filter, &QLineEdit::textChanged, this, [this] { refresh_user_list(); });

    auto* friends = new QGroupBox(korvane::tr("online_friends"), panel);
    friends->setObjectName(QStringLiteral("friends_group"));
    auto* friends_layout = new QVBoxLayout(friends);
    // The field over its button: side by side in the narrow user column, the field was
    // too short for its own placeholder.
    auto* add_row = new QVBoxLayout();
    _txt_friend_user_id = new QLineEdit(friends);
    _txt_friend_user_id->setObjectName(QStringLiteral("txt_friend_user_id"));
    _txt_friend_user_id->setPlaceholderText(korvane::tr("online_friend_user_id_input"));
    // Wide enough for its placeholder, which is the field's only label.
    widen_to_fit_placeholder(*_txt_friend_user_id);
    _btn_friend_add = new QPushButton(korvane::tr("online_friend_add"), friends);
    _btn_friend_add->setObjectName(QStringLiteral("btn_friend_add"));
    add_row->addWidget(_txt_friend_user_id, 1);
    add_row->addWidget(_btn_friend_add);
    friends_layout->addLayout(add_row);
    _friend_list_widget = new QListWidget(friends);
    _friend_list_widget->setObjectName(QStringLiteral("friend_list"));
    friends_layout->addWidget(_friend_list_widget);
    layout->addWidget(friends, 1);

    // This look lasts until apply_theme replaces it on both lists.
    const QString list_style = QStringLiteral(
        "QListWidget { font-size: 11px; } QListWidget::item { padding: 2px 4px; }"
        " QListWidget::item:hover { background-color: #444466; }");
    _user_list_widget->setStyleSheet(list_style);
    _friend_list_widget->setStyleSheet(list_style);
    return panel;
}

// The lists get a style for any theme, but the count label changes just for DARK and LIGHT. Under
// another kind it keeps the colour it had: after LIGHT it stays #228B22.
void LobbySocialPanel::apply_theme(const Theme& theme) {
    const QString lists =
        theme.uses_windows_styles() ? windows_list_style(theme.kind) : list_style(theme.kind, theme.colors);
    _user_list_widget->setStyleSheet(lists);
    _friend_list_widget->setStyleSheet(lists);
    if (theme.kind == ThemeKind::DARK)
        _online_count_label->setStyleSheet(COUNT_STYLE_DARK);
    else if (theme.kind == ThemeKind::LIGHT)
        _online_count_label->setStyleSheet(COUNT_STYLE_LIGHT);
}

void LobbySocialPanel::_on_lobby_state_received(const OnlinePayload& payload) {
    const LobbyState state = LobbyState::from_payload(payload);
    // The earlier name-to-id map is set aside before the new state overwrites it, because
    // _follow_renames compares the two.
    const std::map<QString, QString> earlier_ids = std::move(_online_user_details);
    _online_users.clear();
    for (const std::string& name : state.online_users) _online_users << social_utf8(name);
    _online_user_details.clear();
    for (const auto& [name, id] : state.online_user_details) _online_user_details[social_utf8(name)] = social_utf8(id);
    // Must run before both refresh calls. _refresh_dm_target_combo drops a target that is not in
    // the user list, so a renamed peer would lose the selection, and refresh_user_list would miss
    // the unread mark under the new name.
    _follow_renames(earlier_ids);
    _online_count_label->setText(online_count_text(state.online_count));
    refresh_user_list();
    _refresh_dm_target_combo();
}

// Finds peers who changed their name between two lobby states. If Ann had id 7 before and now Bea
// has id 7 while Ann is gone, everything kept under Ann moves to Bea. Users without an id cannot
// be matched, so their conversations stay under the old name.
void LobbySocialPanel::_follow_renames(const std::map<QString, QString>& earlier_ids) {
    std::map<QString, QString> name_of_id;
    for (const auto& [name, id] : _online_user_details)
        if (!id.isEmpty()) name_of_id[id] = name;
    // A peer of a conversation who is gone under the old name but online under the same
    // account id has renamed: the conversation, its unread mark and the target follow.
    const auto renamed = [&](const QString& old_name) -> QString {
        if (_online_users.contains(old_name)) return {};
        const auto id = earlier_ids.find(old_name);
        if (id == earlier_ids.end() || id->second.isEmpty()) return {};
        const auto now = name_of_id.find(id->second);
        return now == name_of_id.end() || now->second == old_name ? QString() : now->second;
    };
    // The moves are collected first and applied afterwards, because applying one erases from and
    // inserts into _dm_buffers, which must not happen while the loop walks over it.
    std::vector<std::pair<QString, QString>> moves;
    for (const auto& [name, lines] : _dm_buffers)
        if (const QString to = renamed(name); !to.isEmpty()) moves.emplace_back(name, to);
    // A target may have no conversation yet, in which case the loop above did not see it. The
    // count test keeps a target that has one from being listed twice.
    if (const QString to = renamed(_dm_target); !_dm_target.isEmpty() && !to.isEmpty() && !_dm_buffers.count(_dm_target))
        moves.emplace_back(_dm_target, to);
    for (const auto& [from, to] : moves) {
        if (const auto it = _dm_buffers.find(from); it != _dm_buffers.end()) {
            QStringList lines = std::move(it->second);
            _dm_buffers.erase(it);
            QStringList& target = _dm_buffers[to];
            // A conversation may already exist under the new name. The older lines go in front of
            // it: [a, b] under the old name and [c] under the new one become [a, b, c].
            lines += target;
            target = std::move(lines);
        }
        if (_dm_unread.erase(from)) _dm_unread.insert(to);
        // The order of the senders is kept, so the DM button still opens the right conversation. A
        // name that appears twice after this does no harm, since the search there runs from the
        // newest end and stops at the first match.
        for (QString& sender : _dm_unread_order)
            if (sender == from) sender = to;
        if (_dm_target == from) _dm_target = to;
    }
}

// Rebuilds the list from _online_users, _dm_unread and the filter, so it has to be called whenever
// one of them changes. The player's own name is left out, and the filter ignores upper and lower
// case.
void LobbySocialPanel::refresh_user_list() {
    const QString filter = _txt_user_filter->text().trimmed().toLower();
    const QString own = _network->player_name();
    const bool hide = _settings.online_hide_names;
    _user_list_widget->clear();
    int n = 0;
    for (const QString& name : _online_users) {
        if (name == own) continue;
        if (!filter.isEmpty() && !name.toLower().contains(filter)) continue;
        // Counts just the rows that are shown, so hidden names are numbered anew with each filter.
        // With Ann and Bob online, Bob is "Player 2"; with the filter "b" he becomes "Player 1".
        ++n;
        const bool unread = _dm_unread.count(name) > 0;
        const QString shown = hide ? QString() : visible_server_text(name);
        QString text;
        if (hide)
            text = QStringLiteral("Player %1").arg(n);
        else
            text = unread ? QString::fromUtf8("✉ ") + shown : shown;
        auto* item = new QListWidgetItem(text, _user_list_widget);
        // The real name travels with the item, because the text may be a number, carry the
        // envelope sign or be changed for display. The double-click and the context menu read it
        // from here.
        item->setData(Qt::UserRole, name);
        if (!hide) item->setToolTip(plain_tool_tip(QStringLiteral("Double-click to DM ") + shown));
        // With names hidden this colour is the sole mark of an unread message, as the envelope is
        // left out of the text.
        if (unread) item->setForeground(QColor(UNREAD_COLOR));
    }
}

void LobbySocialPanel::_refresh_dm_target_combo() {
    // Without the blocker, clear() would set the index to -1 and _on_dm_target_changed would empty
    // _dm_target before it is looked up again below.
    const QSignalBlocker block(_cmb_dm_target);
    _cmb_dm_target->clear();
    _cmb_dm_target->addItem(korvane::tr("online_dm_select"), QString());
    const QString own = _network->player_name();
    for (const QString& name : _online_users)
        if (name != own) _cmb_dm_target->addItem(visible_server_text(name), name);
    const int index = _dm_target.isEmpty() ? -1 : _cmb_dm_target->findData(_dm_target);
    // A target who is no longer listed is dropped and the prompt is selected. The conversation
    // stays in _dm_buffers and shows again when that peer is chosen later.
    if (index > 0) {
        _cmb_dm_target->setCurrentIndex(index);
    } else {
        _dm_target.clear();
        _cmb_dm_target->setCurrentIndex(0);
    }
}

// Runs when the user picks an entry; the code's own changes to the combo box block this signal.
// Picking a peer marks the conversation as read, and the chat text changes only if the DM channel
// is on screen.
void LobbySocialPanel::_on_dm_target_changed(int index) {
    _dm_target = index > 0 ? _cmb_dm_target->itemData(index).toString() : QString();
    if (!_dm_target.isEmpty()) {
        _dm_unread.erase(_dm_target);
        refresh_user_list();
    }
    if (_current_channel == DM_CHANNEL) {
        const auto it = _dm_buffers.find(_dm_target);
        _show_lines(it != _dm_buffers.end() ? it->second : QStringList());
    }
}

void LobbySocialPanel::_switch_channel(const QString& channel) {
    _current_channel = channel;
    // Stored with the next save of the settings.
    _settings.online_last_channel = channel.toStdString();
    // A click on a checkable button toggles it, so a click on the selected channel would leave it
    // unchecked. Setting all the buttons puts that right, and setChecked does not emit clicked, so
    // this does not call itself again.
    for (const auto& [name, button] : _channel_buttons) button->setChecked(name == channel);
    // Has to follow the loop, because the style depends on whether the DM button is checked.
    _style_dm_button();
    const bool dm = channel == DM_CHANNEL;
    _dm_row->setVisible(dm);
    if (dm) {
        if (!_dm_target.isEmpty()) {
            _dm_unread.erase(_dm_target);
            refresh_user_list();
        }
        // The highlight stays while another sender is unread. With Ann and Bob unread and Ann as
        // the target, Bob remains, and the button lights up again once a public channel is
        // selected.
        if (_dm_unread.empty()) _set_dm_highlight(false);
        const auto it = _dm_buffers.find(_dm_target);
        _show_lines(!_dm_target.isEmpty() && it != _dm_buffers.end() ? it->second : QStringList());
    } else {
        const auto it = _chat_buffers.find(channel);
        _show_lines(it != _chat_buffers.end() ? it->second : QStringList());
    }
}

void LobbySocialPanel::_on_dm_button_clicked() {
    // The button lit by an unread message opens that message's conversation: the newest
    // sender still unread becomes the target, as a double-click on the sender would make
    // them. Without unread messages, or on the DM channel already, the current target
    // stays: the list of targets and the marked users choose there.
    QString sender;
    // Senders stay in the order list after they were read, so each one is checked against
    // _dm_unread. With the order Ann, Bob, Cid and just Ann and Bob unread, the search from the
    // end skips Cid and picks Bob.
    if (_current_channel != DM_CHANNEL)
        for (auto it = _dm_unread_order.crbegin(); it != _dm_unread_order.crend() && sender.isEmpty(); ++it)
            if (_dm_unread.count(*it)) sender = *it;
    // The target is set before the switch, because _switch_channel shows the conversation of
    // whoever is the target at that moment.
    if (!sender.isEmpty()) _select_dm_target(sender);
    _switch_channel(DM_CHANNEL);
    if (!sender.isEmpty()) _txt_chat_input->setFocus();
}

// Sets the target, its read state and the combo box, but not the chat text: the signal is blocked,
// so the caller has to call _switch_channel afterwards.
void LobbySocialPanel::_select_dm_target(const QString& name) {
    _dm_target = name;
    _dm_unread.erase(name);
    refresh_user_list();
    const QSignalBlocker block(_cmb_dm_target);
    int index = _cmb_dm_target->findData(name);
    if (index <= 0) {
        // Gone again at the next rebuild of the list when the peer is not online.
        _cmb_dm_target->addItem(QStringLiteral("DM: ") + visible_server_text(name), name);
        index = _cmb_dm_target->count() - 1;
    }
    _cmb_dm_target->setCurrentIndex(index);
}

// The flag is kept apart from the style, so that it can be set or cleared while the button is
// selected and takes effect when the selection ends.
void LobbySocialPanel::_set_dm_highlight(bool on) {
    _dm_highlighted = on;
    _style_dm_button();
}

void LobbySocialPanel::_style_dm_button() {
    QPushButton* dm = _channel_buttons.at(DM_CHANNEL);
    // Selected wins over the highlight of unread messages.
    if (dm->isChecked())
        dm->setStyleSheet(DM_BUTTON_SELECTED_STYLE);
    else
        dm->setStyleSheet(_dm_highlighted ? DM_BUTTON_HIGHLIGHT_STYLE : QString());
}

void LobbySocialPanel::_show_lines(const QStringList& lines) {
    // Lines are rendered rich text whose outside parts were escaped when they were built.
    _chat_display->clear();
    for (const QString& line : lines) _chat_display->append(line);
}

void LobbySocialPanel::_connect_social() {
    // Limits the text on screen, including the notices that no buffer holds. Beyond the limit Qt
    // removes the oldest blocks from the top.
    _chat_display->document()->setMaximumBlockCount(CHAT_BUFFER_MAX_LINES);

    connect(_network, &OnlineNetworkManager::chat_received, this, &LobbySocialPanel::_on_chat_received);
    connect(_network, &OnlineNetworkManager::lobby_state_received, this, &LobbySocialPanel::_on_lobby_state_received);
    connect(_network, &OnlineNetworkManager::error_received, this, &LobbySocialPanel::_on_error);
    _admin_commands = new AdminCommandWatch(_network, this);
    // The other half of this exchange is in _on_send_chat, which reports sent lines to the watch.
    connect(_admin_commands, &AdminCommandWatch::confirmed, this, [this](const QString& text) {
        show_unbuffered(chat_notice_html(QString::fromUtf8("✅ ") + text, SOCIAL_NOTICE_GREY, _chat_font_size()));
    });
    connect(_network, &OnlineNetworkManager::friend_list_received, this,
            &LobbySocialPanel::_on_friend_list_received);
    connect(_network, &OnlineNetworkManager::friend_notification, this,
            &LobbySocialPanel::_on_friend_notification);

    connect(_btn_chat_send, &QPushButton::clicked, this, &LobbySocialPanel::_on_send_chat);
    connect(_txt_chat_input, &QLineEdit::returnPressed, this, &LobbySocialPanel::_on_send_chat);

    _user_list_widget->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(_user_list_widget, &QListWidget::itemDoubleClicked, this,
            [this](QListWidgetItem* item) { _on_user_clicked_for_dm(item->data(Qt::UserRole).toString()); });
    connect(_user_list_widget, &QListWidget::customContextMenuRequested, this,
            &LobbySocialPanel::_on_user_list_context_menu);

    _friend_list_widget->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(_friend_list_widget, &QListWidget::itemDoubleClicked, this, [this](QListWidgetItem* item) {
        _on_friend_double_clicked(item->data(Qt::UserRole).toString(), item->data(FRIEND_NAME_ROLE).toString());
    });
    connect(_friend_list_widget, &QListWidget::customContextMenuRequested, this,
            &LobbySocialPanel::_on_friend_context_menu);
    connect(_btn_friend_add, &QPushButton::clicked, this, &LobbySocialPanel::_on_friend_add);
}

// Read for each new line, and the size becomes part of the line's markup. After a change of the
// setting, lines already in a buffer keep their old size.
int LobbySocialPanel::_chat_font_size() const { return _settings.online_chat_font_size; }

// The line appears on whichever channel is open and is stored nowhere, so it is gone after the
// next _show_lines.
void LobbySocialPanel::show_unbuffered(const QString& line) { _chat_display->append(line); }

// ---- receiving

void LobbySocialPanel::_on_chat_received(const OnlinePayload& payload) {
    const ChatMessage m = ChatMessage::from_payload(payload);
    const QString channel = QString::fromStdString(m.channel);
    // The room chat belongs to the battle screen.
    if (channel == qs(ChatChannel::ROOM)) return;
    const QString sender = QString::fromStdString(m.player_name);
    // Own lines were shown when they were sent; the server's echo is not shown again.
    if (sender == _network->player_name()) return;
    const QString message = QString::fromStdString(m.message);
    const QString time = chat_time_text(m.timestamp);
    const int size = _chat_font_size();

    if (channel == DM) {
        const QString line = format_chat_html(time, sender, message, false, size, {}, sender);
        // Stored before the check for the open conversation, so the line is still there after a
        // change of channel or target.
        append_chat_line(_dm_buffers[sender], line);
        if (_current_channel == DM && _dm_target == sender) {
            _chat_display->append(line);
            return;
        }
        _dm_unread.insert(sender);
        // Keeps a sender in the list once, with the newest at the end: in [Ann, Bob] a new message
        // from Ann gives [Bob, Ann].
        _dm_unread_order.removeAll(sender);
        _dm_unread_order << sender;
        refresh_user_list();
        // With the DM channel already selected, the mark in the user list is enough and the button
        // is left alone.
        if (!_channel_buttons.at(DM)->isChecked()) _set_dm_highlight(true);
        return;
    }

    const QString line = format_chat_html(time, sender, message, false, size);
    if (channel == qs(ChatChannel::SYSTEM)) {
        show_unbuffered(line);
        return;
    }
    // A line for a channel that is not open waits in its buffer until _switch_channel shows it.
    if (is_public_channel(channel)) append_chat_line(_chat_buffers[channel], line);
    if (channel == _current_channel) _chat_display->append(line);
}

void LobbySocialPanel::_on_error(const QString& message) {
    show_unbuffered(chat_notice_html(QString::fromUtf8("⚠ ") + message, NOTICE_RED, _chat_font_size()));
}

// ---- sending

void LobbySocialPanel::_on_send_chat() {
    const QString text = _txt_chat_input->text().trimmed();
    if (text.isEmpty()) return;
    const AdminLoginChat admin_chat{
        this, _txt_chat_input,
        [this](const QString& line) { return _network->send_typed_chat(_current_channel, line); },
        [this](const QString& notice) {
            show_unbuffered(chat_notice_html(notice, SOCIAL_NOTICE_GREY, _chat_font_size()));
        },
        [this](const QString& why) {
            show_unbuffered(chat_notice_html(QString::fromUtf8("⚠ ") + why, NOTICE_RED, _chat_font_size()));
        }};
    // A true result means the command was taken. Returning here keeps the typed line from being
    // echoed, buffered or passed to _admin_commands.
    if (take_admin_login_command(text, admin_chat)) return;
    const QString own = _network->player_name();
    const QString time = chat_time_text(QDateTime::currentMSecsSinceEpoch());
    const int size = _chat_font_size();
    // A line shows as sent only once it went out; refused text stays in the field.
    const auto refuse = [&](const QString& why) {
        show_unbuffered(chat_notice_html(QString::fromUtf8("⚠ ") + why, NOTICE_RED, size));
    };
    if (const auto refusal = chat_send_refusal(text, _network->is_connected())) return refuse(*refusal);

    // A line starting with a slash takes the general path below even on the DM channel, so it
    // needs no target. Other text there goes to the selected peer.
    if (_current_channel == DM && !text.startsWith(QLatin1Char('/'))) {
        if (_dm_target.isEmpty()) {
            show_unbuffered(chat_notice_html(QString::fromUtf8("⚠ ") + korvane::tr("online_dm_no_target"),
                                              NOTICE_RED, size));
            return;
        }
        if (const auto unsent = chat_unsent_text(_network->send_typed_chat(DM, text, _dm_target))) return refuse(*unsent);
        // This local copy is the one the player sees, because _on_chat_received drops messages
        // under the own name.
        const QString line = format_chat_html(time, own, text, true, size, _dm_target);
        append_chat_line(_dm_buffers[_dm_target], line);
        _chat_display->append(line);
        _txt_chat_input->clear();
        return;
    }

    if (const auto unsent = chat_unsent_text(_network->send_typed_chat(_current_channel, text))) return refuse(*unsent);
    // Reported only once the line went out, so that the watch does not wait for the answer to a
    // line that was refused.
    _admin_commands->sent(text);
    const QString line = format_chat_html(time, own, text, true, size);
    if (is_public_channel(_current_channel)) append_chat_line(_chat_buffers[_current_channel], line);
    _chat_display->append(line);
    _txt_chat_input->clear();
}

// ---- users

void LobbySocialPanel::_on_user_clicked_for_dm(const QString& name) {
    if (name.isEmpty()) return;
    _dm_target = name;
    _dm_unread.erase(name);
    refresh_user_list();
    {
        // The blocker ends with this scope. The signal is not needed, since _switch_channel below
        // shows the conversation itself.
        const QSignalBlocker block(_cmb_dm_target);
        const int index = _cmb_dm_target->findData(name);
        if (index > 0) _cmb_dm_target->setCurrentIndex(index);
    }
    _switch_channel(DM);
    _txt_chat_input->setFocus();
}

void LobbySocialPanel::_on_user_list_context_menu(const QPoint& position) {
    QListWidgetItem* item = _user_list_widget->itemAt(position);
    if (!item) return;
    // The name is copied because the menu outlives this call, and a lobby state arriving meanwhile
    // rebuilds the list and deletes the item.
    const QString name = item->data(Qt::UserRole).toString();
    QMenu* menu = fresh_menu(this, QStringLiteral("user_context_menu"));
    menu->addAction(literal_title(QString::fromUtf8("💬 DM → ") + visible_server_text(name)), this,
                    [this, name] { _on_user_clicked_for_dm(name); });
    menu->addAction(literal_title(QString::fromUtf8("➕ ") + korvane::tr("online_friend_add") + QStringLiteral(": ") + visible_server_text(name)),
                    this, [this, name] {
                        // The id is looked up when the entry is chosen, not when the menu opens,
                        // so the newest lobby state counts. The peer may have left by then or have
                        // no id.
                        const auto it = _online_user_details.find(name);
                        if (it == _online_user_details.end() || it->second.isEmpty()) {
                            prompts().warning(this, QStringLiteral("Error"),
                                              QStringLiteral("Cannot find user ID for ") + visible_server_text(name));
                            return;
                        }
                        _network->send_friend_add(it->second);
                    });
    menu->popup(_user_list_widget->viewport()->mapToGlobal(position));
}

// ---- friends

void LobbySocialPanel::_on_friend_add() {
    const QString user_id = _txt_friend_user_id->text().trimmed();
    if (user_id.isEmpty()) return;
    _network->send_friend_add(user_id);
    _txt_friend_user_id->clear();
}

void LobbySocialPanel::_on_friend_list_received(const OnlinePayload& payload) {
    // The server's list replaces the old one as a whole, so a removed friend disappears without
    // separate handling.
    _friend_list = FriendList::from_payload(payload).friends;
    _refresh_friend_list();
}

void LobbySocialPanel::_refresh_friend_list() {
    _friend_list_widget->clear();
    for (const FriendEntry& entry : _friend_list) {
        const FriendRow row = friend_row(entry);
        auto* item = new QListWidgetItem(row.text, _friend_list_widget);
        item->setForeground(QColor(row.color));
        item->setData(Qt::UserRole, QString::fromStdString(entry.user_id));
        // Without a display name the id stands in, so this role is empty only if both are.
        item->setData(FRIEND_NAME_ROLE,
                      QString::fromStdString(entry.display_name.empty() ? entry.user_id : entry.display_name));
    }
}

void LobbySocialPanel::_on_friend_notification(const OnlinePayload& payload) {
    const FriendNotification n = FriendNotification::from_payload(payload);
    if (n.event != "login") return;
    if (!n.display_name.empty()) {
        const QString text = korvane::tr("online_friend_login_notification")
                                 .replace(QStringLiteral("{name}"), QString::fromStdString(n.display_name));
        show_unbuffered(chat_notice_html(text, NOTICE_GREEN, _chat_font_size()));
    }
    // Requested even if the event carried no name and no notice was shown, so that the list is
    // fetched anew after a friend's login.
    _network->send_request_friend_list();
}

void LobbySocialPanel::_on_friend_context_menu(const QPoint& position) {
    QListWidgetItem* item = _friend_list_widget->itemAt(position);
    if (!item) return;
    const QString user_id = item->data(Qt::UserRole).toString();
    QMenu* menu = fresh_menu(this, QStringLiteral("friend_context_menu"));
    // Removal goes by account id, which is copied into the handler because the item may be gone
    // when the entry is chosen.
    menu->addAction(korvane::tr("online_friend_remove"), this,
                    [this, user_id] { _network->send_friend_remove(user_id); });
    menu->popup(_friend_list_widget->viewport()->mapToGlobal(position));
}

// The id is not used, since conversations are kept by name. The friend may be offline, which is
// why this goes through _select_dm_target: it adds a missing peer to the combo box.
void LobbySocialPanel::_on_friend_double_clicked(const QString&, const QString& display_name) {
    if (display_name.isEmpty()) return;
    _select_dm_target(display_name);
    _switch_channel(DM);
    _txt_chat_input->setFocus();
}

}  // namespace korvane
