#pragma once

#include "online/online_network_manager.h"
#include "protocol/online_payloads.h"
#include "widgets/themes.h"

#include <QSplitter>
#include <QString>
#include <QStringList>

#include <map>
#include <set>
#include <vector>

class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPoint;
class QPushButton;
class QTextBrowser;

namespace korvane {

class AdminCommandWatch;
class SettingsManager;

// The lobby's social column: the chat with its channels and direct messages beside the
// users online and the friend list. The public channels' lines live as long as the
// panel; everything tied to a connection goes when the user is logged out.
class LobbySocialPanel : public QSplitter {
    Q_OBJECT
public:
    explicit LobbySocialPanel(OnlineNetworkManager* network, QWidget* parent = nullptr);

    // Logged in: the chat line works. Logged out: it does not, and the users, the direct
    // messages and the friends are gone.
    void set_logged_in(bool logged_in);
    // The user lists follow every theme; the online-count label only the dark and light
    // ones, a coloured theme leaves it as the theme before it set it.
    void apply_theme(const Theme& theme);
    // Rebuilds the user list, e.g. after the hide-names setting changed.
    void refresh_user_list();
    // A line of rich text (its outside parts escaped) shown at once and not buffered: it
    // goes at the next channel switch.
    void show_unbuffered(const QString& line);

private:
    QWidget* _build_chat_panel();
    QWidget* _build_user_panel();
    void _connect_social();
    int _chat_font_size() const;

    void _on_lobby_state_received(const OnlinePayload& payload);
    // Moves the conversations of peers who renamed to their new names, given the names'
    // account ids of the lobby state before.
    void _follow_renames(const std::map<QString, QString>& earlier_ids);
    void _refresh_dm_target_combo();
    void _on_dm_target_changed(int index);
    void _switch_channel(const QString& channel);
    void _on_dm_button_clicked();
    // Makes `name` the DM target, read, and selected in the target list (an entry
    // "DM: {name}" added when the list lacks it), without the list's change signal.
    void _select_dm_target(const QString& name);
    void _set_dm_highlight(bool on);
    void _style_dm_button();
    void _show_lines(const QStringList& lines);

    void _on_chat_received(const OnlinePayload& payload);
    void _on_error(const QString& message);
    void _on_send_chat();
    void _on_user_clicked_for_dm(const QString& name);
    void _on_user_list_context_menu(const QPoint& position);
    void _on_friend_add();
    void _on_friend_list_received(const OnlinePayload& payload);
    void _refresh_friend_list();
    void _on_friend_notification(const OnlinePayload& payload);
    void _on_friend_context_menu(const QPoint& position);
    void _on_friend_double_clicked(const QString& user_id, const QString& display_name);

    OnlineNetworkManager* _network;
    SettingsManager& _settings;
    AdminCommandWatch* _admin_commands = nullptr;

    std::map<QString, QPushButton*> _channel_buttons;
    QWidget* _dm_row = nullptr;
    QComboBox* _cmb_dm_target = nullptr;
    QTextBrowser* _chat_display = nullptr;
    QLineEdit* _txt_chat_input = nullptr;
    QPushButton* _btn_chat_send = nullptr;
    QLabel* _online_count_label = nullptr;
    QLineEdit* _txt_user_filter = nullptr;
    QListWidget* _user_list_widget = nullptr;
    QLineEdit* _txt_friend_user_id = nullptr;
    QPushButton* _btn_friend_add = nullptr;
    QListWidget* _friend_list_widget = nullptr;

    QString _current_channel;
    std::map<QString, QStringList> _chat_buffers;
    std::map<QString, QStringList> _dm_buffers;
    QString _dm_target;
    std::set<QString> _dm_unread;
    // Senders of unseen DMs, the newest last.
    QStringList _dm_unread_order;
    bool _dm_highlighted = false;
    QStringList _online_users;
    std::map<QString, QString> _online_user_details;
    std::vector<FriendEntry> _friend_list;
};

}  // namespace korvane
