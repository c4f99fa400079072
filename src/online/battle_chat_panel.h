#pragma once

#include "online/online_network_manager.h"
#include "protocol/online_payloads.h"

#include <QGroupBox>
#include <QString>

#include <string>

class QLineEdit;
class QPushButton;
class QTextBrowser;

namespace korvane {

class AdminCommandWatch;
class SettingsManager;

// The battle screen's chat box: the room chat (sent on the "Room" channel) beside the
// list of the room's players. While the chat is hidden, lines of the others are counted
// as unread.
class BattleChatPanel : public QGroupBox {
    Q_OBJECT
public:
    explicit BattleChatPanel(OnlineNetworkManager* network, QWidget* parent = nullptr);

    // A new room: the chat emptied, nothing unread; the user's own lines carry `my_name`.
    void enter_room(const std::string& my_name);
    // The players list, as rich text whose outside parts were escaped.
    void show_players(const QString& html);
    int unread_chat_count() const { return _unread_chat_count; }
    // A red notice line of the screen's own ("⚠ " and the text).
    void show_warning(const QString& text);
    void clear_unread() { _unread_chat_count = 0; }

signals:
    // A line of another player arrived while the chat is hidden.
    void unread_changed(int count);

private:
    void _on_room_chat_send();
    void _on_room_chat_received(const OnlinePayload& payload);
    int _chat_font_size() const;

    OnlineNetworkManager* _network;
    AdminCommandWatch* _admin_commands = nullptr;
    SettingsManager& _settings;
    std::string _my_name;
    int _unread_chat_count = 0;
    QTextBrowser* _chat_display = nullptr;
    QLineEdit* _txt_chat_input = nullptr;
    QPushButton* _btn_chat_send = nullptr;
    QTextBrowser* _players_display = nullptr;
};

}  // namespace korvane
