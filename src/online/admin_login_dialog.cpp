#include "online/admin_login_dialog.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace korvane {

AdminLoginDialog::AdminLoginDialog(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("admin_login_dialog"));
    setWindowTitle(QStringLiteral("Admin Login"));
    setFixedSize(320, 130);

    auto* layout = new QVBoxLayout(this);
    auto* label = new QLabel(QStringLiteral("Admin Password:"), this);
    label->setTextFormat(Qt::PlainText);
    layout->addWidget(label);
    _txt_password = new QLineEdit(this);
    _txt_password->setObjectName(QStringLiteral("txt_admin_password"));
    _txt_password->setEchoMode(QLineEdit::Password);
    _txt_password->setPlaceholderText(QStringLiteral("Enter admin password"));
    layout->addWidget(_txt_password);

    auto* buttons = new QHBoxLayout();
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), this);
    cancel->setObjectName(QStringLiteral("btn_admin_cancel"));
    cancel->setAutoDefault(false);
    auto* login = new QPushButton(QStringLiteral("Login"), this);
    login->setObjectName(QStringLiteral("btn_admin_login"));
    login->setDefault(true);
    buttons->addStretch();
    buttons->addWidget(cancel);
    buttons->addWidget(login);
    layout->addLayout(buttons);

    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(login, &QPushButton::clicked, this, &QDialog::accept);
    connect(_txt_password, &QLineEdit::returnPressed, this, &QDialog::accept);
}

QString AdminLoginDialog::password() const { return _txt_password->text(); }

}  // namespace korvane
