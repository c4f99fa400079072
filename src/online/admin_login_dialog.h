#pragma once

#include "online/chat_line.h"

#include <QDialog>
#include <QString>

#include <functional>

class QLineEdit;

namespace korvane {

// The small dialog behind the chat's "/login" command: one masked password field. A chat
// opens it through take_admin_login_command below and reads password() once it is
// accepted; the password is handed on to the send and kept nowhere else.
class AdminLoginDialog : public QDialog {
    Q_OBJECT
public:
    explicit AdminLoginDialog(QWidget* parent = nullptr);

    QString password() const;

private:
    QLineEdit* _txt_password = nullptr;
};

// What a chat (the lobby's, the battle room's) lends the "/login" command.
struct AdminLoginChat {
    QWidget* panel = nullptr;     // the chat's panel: the dialog's parent
    QLineEdit* input = nullptr;   // the chat's input line
    // Sends a command line on the chat's channel.
    std::function<ChatSent(const QString& line)> send;
    std::function<void(const QString& text)> notice;   // a grey line of the chat's own
    std::function<void(const QString& text)> warning;  // a red line of the chat's own
};

// When `text` (typed input, trimmed) is the administrator login command: empties the input
// and opens the dialog, or brings the open one forward, and returns true. "/login" alone
// gives the dialog the keyboard, since the password comes next. "/login <text>" sends
// nothing, says so in the chat, and opens the dialog beside it with the keyboard left in
// the input: the user finished a line and may type on, and that next line must not go
// into the dialog as a password.
bool take_admin_login_command(const QString& text, const AdminLoginChat& chat);

}  // namespace korvane
