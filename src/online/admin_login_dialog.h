#pragma once

#include <QDialog>
#include <QString>

class QLineEdit;

namespace korvane {

// The small dialog behind the chat's "/login" command: one masked password field. The
// lobby opens it window-modal, or beside the chat when text followed the command, and
// reads password() once it is accepted; the password is handed on to the send and kept
// nowhere else.
class AdminLoginDialog : public QDialog {
    Q_OBJECT
public:
    explicit AdminLoginDialog(QWidget* parent = nullptr);

    QString password() const;

private:
    QLineEdit* _txt_password = nullptr;
};

}  // namespace korvane
