#pragma once

#include "online/admin_login_dialog.h"
#include "online/loopback_battle_server.h"
#include "protocol/online_codes.h"
#include "protocol/online_payloads.h"

#include <QApplication>
#include <QLineEdit>
#include <QString>
#include <QTest>
#include <QTextBrowser>
#include <QWidget>

#include <gtest/gtest.h>

#include <cstddef>
#include <functional>
#include <vector>

namespace korvane::test {

// What a chat (the lobby's or a room's) does with "/login": text typed after it is never sent
// and does not take the keyboard away from the chat, so the next line goes out as chat; a
// second command brings the same dialog forward; "/login" alone gives the dialog the keyboard.
// No password shows in the chat. `root` holds the chat, `input` its line and `display` its
// view, and the chat's window is active; `sent_chats` gives the CHAT packets sent so far and
// `wait_chats(n)` waits for n of them. Returns with the three chat lines sent.
inline void check_admin_login_keeps_the_chat_line(QWidget& root, QLineEdit& input, const QTextBrowser& display,
                                                  const QString& next_line,
                                                  const std::function<std::vector<ReceivedPacket>()>& sent_chats,
                                                  const std::function<bool(std::size_t)>& wait_chats) {
    input.setFocus();
    const auto admin_dialog = [&]() -> AdminLoginDialog* { return root.findChild<AdminLoginDialog*>(QStringLiteral("admin_login_dialog")); };
    // What the user types goes where the keyboard is.
    const auto type_line = [](const QString& text) {
        QWidget* target = QApplication::focusWidget();
        ASSERT_NE(target, nullptr);
        QTest::keyClicks(target, text);
        QTest::keyClick(target, Qt::Key_Return);
    };
    const auto last_message = [&] { return payload_text(sent_chats().back().payload, "message"); };

    // "/login <text>": the text is not sent, the dialog waits, the keyboard stays in the chat.
    type_line(QStringLiteral("/login typed-secret"));
    QTest::qWait(50);
    ASSERT_NE(admin_dialog(), nullptr);
    EXPECT_TRUE(admin_dialog()->isVisible());
    EXPECT_TRUE(display.toPlainText().contains(QString::fromUtf8("🔐 The text after /login was not sent")));
    EXPECT_EQ(QApplication::focusWidget(), &input);
    type_line(next_line);
    ASSERT_TRUE(wait_chats(1));
    ASSERT_EQ(sent_chats().size(), 1u);
    EXPECT_EQ(last_message(), next_line.toStdString());
    QLineEdit* password = admin_dialog()->findChild<QLineEdit*>(QStringLiteral("txt_admin_password"));
    EXPECT_TRUE(password->text().isEmpty());
    // A second command brings the same dialog forward.
    type_line(QStringLiteral("/login again"));
    QTest::qWait(20);
    EXPECT_EQ(root.findChildren<AdminLoginDialog*>().size(), 1);
    // The dialog still takes the password when the user turns to it.
    password->setText(QStringLiteral("dialog-secret"));
    emit password->returnPressed();
    ASSERT_TRUE(wait_chats(2));
    EXPECT_EQ(last_message(), "/login dialog-secret");
    QTest::qWait(20);

    // "/login" alone: the user is about to type the password, and the dialog has the keyboard.
    input.setFocus();
    type_line(QStringLiteral("/login"));
    QTest::qWait(50);
    ASSERT_NE(admin_dialog(), nullptr);
    EXPECT_EQ(QApplication::focusWidget(), admin_dialog()->findChild<QLineEdit*>(QStringLiteral("txt_admin_password")));
    type_line(QStringLiteral("typed-in-dialog"));
    ASSERT_TRUE(wait_chats(3));
    EXPECT_EQ(last_message(), "/login typed-in-dialog");
    const QString html = display.toHtml();
    for (const char* secret : {"typed-secret", "dialog-secret", "typed-in-dialog"})
        EXPECT_FALSE(html.contains(QString::fromLatin1(secret))) << secret;
}

}  // namespace korvane::test
