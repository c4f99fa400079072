#include "online/admin_login_dialog.h"

#include "core/translation_manager.h"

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

bool take_admin_login_command(const QString& text, const AdminLoginChat& chat) {
    if (!is_admin_login_command(text)) return false;
    // The command carries a password: setText also drops the field's undo history.
    chat.input->setText(QString());
    const bool text_followed = text.size() > QLatin1String("/login").size();

    // One dialog at a time: a second command brings the open one forward.
    if (auto* open = chat.panel->findChild<AdminLoginDialog*>(QString(), Qt::FindDirectChildrenOnly);
        open && open->isVisible()) {
        open->raise();
        if (!text_followed) open->activateWindow();
        return true;
    }
    auto* dialog = new AdminLoginDialog(chat.panel);
    QObject::connect(dialog, &QDialog::finished, dialog, &QObject::deleteLater);
    QObject::connect(dialog, &QDialog::accepted, chat.panel, [chat, dialog] {
        const QString password = dialog->password();
        if (password.isEmpty()) return;
        // The password goes to the server only: never into the view, a buffer or a log.
        if (const auto unsent = chat_unsent_text(chat.send(QStringLiteral("/login ") + password)))
            return chat.warning(*unsent);
        chat.notice(QString::fromUtf8("🔐 Admin login attempt sent."));
    });
    if (!text_followed) {
        dialog->open();
        return true;
    }
    chat.notice(QString::fromUtf8("🔐 ") + korvane::tr("online_login_text_not_sent"));
    dialog->setAttribute(Qt::WA_ShowWithoutActivating);
    dialog->show();
    chat.panel->window()->activateWindow();
    chat.input->setFocus();
    return true;
}

}  // namespace korvane
