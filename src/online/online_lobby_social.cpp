// The social area of the lobby: chat channels and direct messages, the users online and
// the friend list. The widgets are built with the rest of the lobby; this file holds
// what they do.
#include "online/online_lobby_widget.h"

#include "core/settings_manager.h"
#include "core/translation_manager.h"
#include "online/admin_login_dialog.h"
#include "online/chat_line.h"
#include "protocol/online_codes.h"
#include "widgets/prompts.h"

#include <QComboBox>
#include <QDateTime>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTextBrowser>

namespace korvane {

namespace {

const QString NOTICE_RED = QStringLiteral("#FF5555");
const QString NOTICE_GREEN = QStringLiteral("#55FF55");
const QString NOTICE_GREY = QStringLiteral("#AAAAAA");
constexpr int FRIEND_NAME_ROLE = Qt::UserRole + 1;

QString qs(std::string_view text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }
const QString DM = qs(ChatChannel::DM);

bool is_public_channel(const QString& channel) {
    for (const std::string_view c : ChatChannel::ALL_CHANNELS)
        if (channel == qs(c)) return true;
    return false;
}

// Menu texts take '&' as a mnemonic mark; a name shows with its ampersands.
QString menu_text(QString text) { return text.replace(QLatin1Char('&'), QStringLiteral("&&")); }

// One context menu of the kind at a time, a child of the lobby so tests can reach it.
QMenu* fresh_menu(QWidget* owner, const QString& name) {
    for (QMenu* old : owner->findChildren<QMenu*>(name, Qt::FindDirectChildrenOnly)) delete old;
    auto* menu = new QMenu(owner);
    menu->setObjectName(name);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    return menu;
}

}  // namespace

void OnlineLobbyWidget::_connect_social() {
    _chat_display->document()->setMaximumBlockCount(CHAT_BUFFER_MAX_LINES);

    connect(_network, &OnlineNetworkManager::chat_received, this, &OnlineLobbyWidget::_on_chat_received);
    connect(_network, &OnlineNetworkManager::error_received, this, &OnlineLobbyWidget::_on_error);
    connect(_network, &OnlineNetworkManager::friend_list_received, this,
            &OnlineLobbyWidget::_on_friend_list_received);
    connect(_network, &OnlineNetworkManager::friend_notification, this,
            &OnlineLobbyWidget::_on_friend_notification);

    connect(_btn_chat_send, &QPushButton::clicked, this, &OnlineLobbyWidget::_on_send_chat);
    connect(_txt_chat_input, &QLineEdit::returnPressed, this, &OnlineLobbyWidget::_on_send_chat);

    _user_list_widget->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(_user_list_widget, &QListWidget::itemDoubleClicked, this,
            [this](QListWidgetItem* item) { _on_user_clicked_for_dm(item->data(Qt::UserRole).toString()); });
    connect(_user_list_widget, &QListWidget::customContextMenuRequested, this,
            &OnlineLobbyWidget::_on_user_list_context_menu);

    _friend_list_widget->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(_friend_list_widget, &QListWidget::itemDoubleClicked, this, [this](QListWidgetItem* item) {
        _on_friend_double_clicked(item->data(Qt::UserRole).toString(), item->data(FRIEND_NAME_ROLE).toString());
    });
    connect(_friend_list_widget, &QListWidget::customContextMenuRequested, this,
            &OnlineLobbyWidget::_on_friend_context_menu);
    connect(_btn_friend_add, &QPushButton::clicked, this, &OnlineLobbyWidget::_on_friend_add);
}

int OnlineLobbyWidget::_chat_font_size() const { return _settings.online_chat_font_size; }

void OnlineLobbyWidget::_show_unbuffered(const QString& line) { _chat_display->append(line); }

// ---- receiving

void OnlineLobbyWidget::_on_chat_received(const OnlinePayload& payload) {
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
        append_chat_line(_dm_buffers[sender], line);
        if (_current_channel == DM && _dm_target == sender) {
            _chat_display->append(line);
            return;
        }
        _dm_unread.insert(sender);
        _refresh_user_list();
        if (!_channel_buttons.at(DM)->isChecked()) _set_dm_highlight(true);
        return;
    }

    const QString line = format_chat_html(time, sender, message, false, size);
    if (channel == qs(ChatChannel::SYSTEM)) {
        _show_unbuffered(line);
        return;
    }
    if (is_public_channel(channel)) append_chat_line(_chat_buffers[channel], line);
    if (channel == _current_channel) _chat_display->append(line);
}

void OnlineLobbyWidget::_on_error(const QString& message) {
    _show_unbuffered(chat_notice_html(QString::fromUtf8("⚠ ") + message, NOTICE_RED, _chat_font_size()));
}

// ---- sending

void OnlineLobbyWidget::_on_send_chat() {
    const QString text = _txt_chat_input->text().trimmed();
    if (text.isEmpty()) return;
    if (is_admin_login_command(text)) {
        // The command carries a password: setText also drops the field's undo history.
        _txt_chat_input->setText(QString());
        _open_admin_login();
        return;
    }
    const QString own = _network->player_name();
    const QString time = chat_time_text(QDateTime::currentMSecsSinceEpoch());
    const int size = _chat_font_size();

    if (_current_channel == DM && !text.startsWith(QLatin1Char('/'))) {
        if (_dm_target.isEmpty()) {
            _show_unbuffered(chat_notice_html(QString::fromUtf8("⚠ ") + korvane::tr("online_dm_no_target"),
                                              NOTICE_RED, size));
            return;
        }
        _network->send_chat(DM, text, _dm_target);
        const QString line = format_chat_html(time, own, text, true, size, _dm_target);
        append_chat_line(_dm_buffers[_dm_target], line);
        _chat_display->append(line);
        _txt_chat_input->clear();
        return;
    }

    _network->send_chat(_current_channel, text);
    const QString line = format_chat_html(time, own, text, true, size);
    if (is_public_channel(_current_channel)) append_chat_line(_chat_buffers[_current_channel], line);
    _chat_display->append(line);
    _txt_chat_input->clear();
}

void OnlineLobbyWidget::_open_admin_login() {
    auto* dialog = new AdminLoginDialog(this);
    connect(dialog, &QDialog::finished, dialog, &QObject::deleteLater);
    connect(dialog, &QDialog::accepted, this, [this, dialog] {
        const QString password = dialog->password();
        if (password.isEmpty()) return;
        // The password goes to the server only: never into the view, a buffer or a log.
        _network->send_chat(_current_channel, QStringLiteral("/login ") + password);
        _show_unbuffered(chat_notice_html(QString::fromUtf8("🔐 Admin login attempt sent."), NOTICE_GREY,
                                          _chat_font_size()));
    });
    dialog->open();
}

// ---- users

void OnlineLobbyWidget::_on_user_clicked_for_dm(const QString& name) {
    if (name.isEmpty()) return;
    _dm_target = name;
    _dm_unread.erase(name);
    _refresh_user_list();
    {
        const QSignalBlocker block(_cmb_dm_target);
        const int index = _cmb_dm_target->findData(name);
        if (index > 0) _cmb_dm_target->setCurrentIndex(index);
    }
    _switch_channel(DM);
    _txt_chat_input->setFocus();
}

void OnlineLobbyWidget::_on_user_list_context_menu(const QPoint& position) {
    QListWidgetItem* item = _user_list_widget->itemAt(position);
    if (!item) return;
    const QString name = item->data(Qt::UserRole).toString();
    QMenu* menu = fresh_menu(this, QStringLiteral("user_context_menu"));
    menu->addAction(menu_text(QString::fromUtf8("💬 DM → ") + name), this,
                    [this, name] { _on_user_clicked_for_dm(name); });
    menu->addAction(menu_text(QString::fromUtf8("➕ ") + korvane::tr("online_friend_add") + QStringLiteral(": ") + name),
                    this, [this, name] {
                        const auto it = _online_user_details.find(name);
                        if (it == _online_user_details.end() || it->second.isEmpty()) {
                            prompts().warning(this, QStringLiteral("Error"),
                                              QStringLiteral("Cannot find user ID for ") + name);
                            return;
                        }
                        _network->send_friend_add(it->second);
                    });
    menu->popup(_user_list_widget->viewport()->mapToGlobal(position));
}

// ---- friends

void OnlineLobbyWidget::_on_friend_add() {
    const QString user_id = _txt_friend_user_id->text().trimmed();
    if (user_id.isEmpty()) return;
    _network->send_friend_add(user_id);
    _txt_friend_user_id->clear();
}

void OnlineLobbyWidget::_on_friend_list_received(const OnlinePayload& payload) {
    _friend_list = FriendList::from_payload(payload).friends;
    _refresh_friend_list();
}

void OnlineLobbyWidget::_refresh_friend_list() {
    _friend_list_widget->clear();
    for (const FriendEntry& entry : _friend_list) {
        const FriendRow row = friend_row(entry);
        auto* item = new QListWidgetItem(row.text, _friend_list_widget);
        item->setForeground(QColor(row.color));
        item->setData(Qt::UserRole, QString::fromStdString(entry.user_id));
        item->setData(FRIEND_NAME_ROLE,
                      QString::fromStdString(entry.display_name.empty() ? entry.user_id : entry.display_name));
    }
}

void OnlineLobbyWidget::_on_friend_notification(const OnlinePayload& payload) {
    const FriendNotification n = FriendNotification::from_payload(payload);
    if (n.event != "login") return;
    if (!n.display_name.empty()) {
        const QString text = korvane::tr("online_friend_login_notification")
                                 .replace(QStringLiteral("{name}"), QString::fromStdString(n.display_name));
        _show_unbuffered(chat_notice_html(text, NOTICE_GREEN, _chat_font_size()));
    }
    _network->send_request_friend_list();
}

void OnlineLobbyWidget::_on_friend_context_menu(const QPoint& position) {
    QListWidgetItem* item = _friend_list_widget->itemAt(position);
    if (!item) return;
    const QString user_id = item->data(Qt::UserRole).toString();
    QMenu* menu = fresh_menu(this, QStringLiteral("friend_context_menu"));
    menu->addAction(korvane::tr("online_friend_remove"), this,
                    [this, user_id] { _network->send_friend_remove(user_id); });
    menu->popup(_friend_list_widget->viewport()->mapToGlobal(position));
}

void OnlineLobbyWidget::_on_friend_double_clicked(const QString&, const QString& display_name) {
    if (display_name.isEmpty()) return;
    _dm_target = display_name;
    _dm_unread.erase(display_name);
    _refresh_user_list();
    {
        const QSignalBlocker block(_cmb_dm_target);
        int index = _cmb_dm_target->findData(display_name);
        if (index <= 0) {
            // Gone again at the next rebuild of the list when the friend is not online.
            _cmb_dm_target->addItem(QStringLiteral("DM: ") + display_name, display_name);
            index = _cmb_dm_target->count() - 1;
        }
        _cmb_dm_target->setCurrentIndex(index);
    }
    _switch_channel(DM);
    _txt_chat_input->setFocus();
}

}  // namespace korvane
