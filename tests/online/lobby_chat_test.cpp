// The lobby's chat, users and friends against the loopback battle server: channels and
// their buffers, direct messages with unread marks, the administrator command, errors and
// notices, the user list and its menu, and the friend flows.
#include "admin_login_chat_check.h"
#include "lobby_area_fixture.h"
#include "widgets/fitted_text.h"

#include "online/admin_login_dialog.h"
#include "online/chat_line.h"
#include "widgets/fitted_text.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QListWidget>
#include <QMenu>
#include <QTextBlock>
#include <QTextBrowser>
#include <QApplication>
#include <QTest>

#include <cstdlib>

namespace korvane {
namespace {

using test::LobbyAreaTest;
using test::wait_until;

class LobbyChatTest : public LobbyAreaTest {
protected:
    QTextBrowser& display() const { return child<QTextBrowser>("chat_display"); }
    QString chat_text() const { return display().toPlainText(); }
    QStringList shown_lines() const {
        const QString text = chat_text();
        return text.isEmpty() ? QStringList() : text.split(QLatin1Char('\n'));
    }
    bool wait_shown(const QString& part) const {
        return wait_until([&] { return chat_text().contains(part); });
    }
    QListWidget& users() const { return child<QListWidget>("user_list"); }
    QListWidget& friends() const { return child<QListWidget>("friend_list"); }
    QComboBox& dm_targets() const { return child<QComboBox>("cmb_dm_target"); }
    QPushButton& channel(const char* name) const {
        return button((std::string("btn_channel_") + name).c_str());
    }

    void push_chat(const char* channel, const char* from, const char* message, std::int64_t timestamp = 0) {
        ChatMessage m;
        m.channel = channel;
        m.player_name = from;
        m.message = message;
        m.timestamp = timestamp;
        push(OnlineMsgType::CHAT, m.to_payload());
    }
    void push_users(const std::vector<std::pair<std::string, std::string>>& users_with_ids) {
        LobbyState s;
        for (const auto& [name, id] : users_with_ids) {
            s.online_users.push_back(name);
            if (!id.empty()) s.online_user_details[name] = id;
        }
        s.online_count = static_cast<int>(users_with_ids.size());
        push(OnlineMsgType::LOBBY_STATE, s.to_payload());
        // The target list is rebuilt from every lobby state: the others, in server order.
        QStringList others;
        for (const auto& [name, id] : users_with_ids)
            if (name != OWN_NAME) others << QString::fromStdString(name);
        ASSERT_TRUE(wait_until([&] {
            QStringList targets;
            for (int i = 1; i < dm_targets().count(); ++i) targets << dm_targets().itemData(i).toString();
            return targets == others && child<QLabel>("online_count_label").text() ==
                                            QStringLiteral("Online: %1").arg(users_with_ids.size());
        }));
    }
    QStringList user_texts() const {
        QStringList out;
        for (int i = 0; i < users().count(); ++i) out << users().item(i)->text();
        return out;
    }
    QListWidgetItem* user_item(const QString& name) const {
        for (int i = 0; i < users().count(); ++i)
            if (users().item(i)->data(Qt::UserRole).toString() == name) return users().item(i);
        return nullptr;
    }
    void type_and_send(const QString& text) {
        field("txt_chat_input").setText(text);
        button("btn_chat_send").click();
    }
    // Opens the context menu of a list at an item and triggers the entry whose text
    // begins with prefix.
    void menu_entry(QListWidget& list, QListWidgetItem* item, const char* menu_name, const QString& prefix) {
        ASSERT_NE(item, nullptr);
        emit list.customContextMenuRequested(list.visualItemRect(item).center());
        auto* menu = lobby->findChild<QMenu*>(QString::fromLatin1(menu_name));
        ASSERT_NE(menu, nullptr);
        for (QAction* a : menu->actions()) {
            if (a->text().startsWith(prefix)) {
                a->trigger();
                menu->close();
                return;
            }
        }
        ADD_FAILURE() << "no menu entry " << prefix.toStdString();
    }

};

// The friend field shows its whole hint in the lobby at the window's first size, in
// both languages.
TEST_F(LobbyChatTest, the_friend_fields_hint_is_shown_whole) {
    for (const char* language : {"en", "ja"}) {
        SCOPED_TRACE(language);
        TranslationManager::set_language(language);
        make_lobby();
        lobby->resize(1200, 760);
        lobby->show();
        QCoreApplication::processEvents();
        QLineEdit& id = field("txt_friend_user_id");
        ASSERT_EQ(id.placeholderText(), korvane::tr("online_friend_user_id_input"));
        EXPECT_LT(id.fontMetrics().horizontalAdvance(id.placeholderText()), line_edit_text_width(id));
    }
    TranslationManager::set_language("en");
}

TEST_F(LobbyChatTest, channels_keep_their_own_lines_and_the_switch_shows_them_again) {
    log_in();
    EXPECT_TRUE(channel("Global").isChecked());
    push_chat("Global", "Bob", "hello global");
    push_chat("EN", "Cleo", "hello english");
    push_chat("JP", "Dai", "こんにちは");
    push_chat("Room", "Eve", "room talk");    // the battle screen's
    push_chat("Lounge", "Bob", "unknown channel");  // neither kept nor current: dropped
    push_chat("Global", OWN_NAME, "my own echo");
    push_chat("Global", "Bob", "last");
    ASSERT_TRUE(wait_shown(QStringLiteral("Bob: last")));
    EXPECT_EQ(shown_lines(), (QStringList{QStringLiteral("[] Bob: hello global"), QStringLiteral("[] Bob: last")}));

    // System lines and errors show on whatever channel is current, and are not kept.
    push_chat("System", "Server", "maintenance at noon");
    push(OnlineMsgType::ERROR, ErrorMessage{"Room is full"}.to_payload());
    ASSERT_TRUE(wait_shown(QString::fromUtf8("⚠ Room is full")));
    EXPECT_TRUE(chat_text().contains(QStringLiteral("Server: maintenance at noon")));

    channel("EN").click();
    EXPECT_TRUE(channel("EN").isChecked());
    EXPECT_FALSE(channel("Global").isChecked());
    EXPECT_EQ(shown_lines(), QStringList{QStringLiteral("[] Cleo: hello english")});
    EXPECT_EQ(SettingsManager::instance().online_last_channel, "EN");
    channel("JP").click();
    EXPECT_EQ(shown_lines(), QStringList{QString::fromUtf8("[] Dai: こんにちは")});
    channel("Global").click();
    EXPECT_EQ(shown_lines(), (QStringList{QStringLiteral("[] Bob: hello global"), QStringLiteral("[] Bob: last")}));

    // A message for a channel that is not current goes to its buffer only.
    push_chat("EN", "Cleo", "second");
    push_chat("Global", "Bob", "after");
    ASSERT_TRUE(wait_shown(QStringLiteral("Bob: after")));
    EXPECT_FALSE(chat_text().contains(QStringLiteral("second")));
    channel("EN").click();
    EXPECT_EQ(shown_lines(), (QStringList{QStringLiteral("[] Cleo: hello english"), QStringLiteral("[] Cleo: second")}));

    // A time stamp shows as local hours and minutes.
    const QDateTime at(QDate(2026, 5, 6), QTime(21, 7));
    push_chat("EN", "Cleo", "timed", at.toMSecsSinceEpoch());
    ASSERT_TRUE(wait_shown(QStringLiteral("[21:07] Cleo: timed")));
}

TEST_F(LobbyChatTest, a_public_message_goes_out_on_the_current_channel_and_shows_as_own) {
    log_in();
    channel("JP").click();
    type_and_send(QStringLiteral("  konnichiwa  "));
    ASSERT_TRUE(wait_sent(OnlineMsgType::CHAT));
    const ReceivedPacket p = sent(OnlineMsgType::CHAT).back();
    EXPECT_EQ(payload_text(p.payload, "channel"), "JP");
    EXPECT_EQ(payload_text(p.payload, "message"), "konnichiwa");
    EXPECT_EQ(payload_text(p.payload, "player_name"), OWN_NAME);
    EXPECT_FALSE(p.payload.contains("target"));
    EXPECT_TRUE(field("txt_chat_input").text().isEmpty());
    ASSERT_EQ(shown_lines().size(), 1);
    EXPECT_TRUE(shown_lines()[0].endsWith(QStringLiteral("] Ayaka: konnichiwa")));
    EXPECT_TRUE(display().toHtml().contains(QStringLiteral("#4488ff"), Qt::CaseInsensitive));
    // Kept in the channel's buffer.
    channel("Global").click();
    channel("JP").click();
    EXPECT_EQ(shown_lines().size(), 1);

    // Blank input sends nothing; Enter sends like the button.
    type_and_send(QStringLiteral("   "));
    field("txt_chat_input").setText(QStringLiteral("by enter"));
    emit field("txt_chat_input").returnPressed();
    ASSERT_TRUE(wait_sent(OnlineMsgType::CHAT, 2));
    EXPECT_EQ(payload_text(sent(OnlineMsgType::CHAT).back().payload, "message"), "by enter");
    test::settle(50);
    EXPECT_EQ(sent(OnlineMsgType::CHAT).size(), 2u);
}

TEST_F(LobbyChatTest, direct_messages_mark_the_sender_unread_until_the_conversation_is_opened) {
    log_in();
    push_users({{OWN_NAME, "ayaka01"}, {"Bob", "bob01"}, {"Cleo", "cleo01"}});
    EXPECT_EQ(user_texts(), (QStringList{QStringLiteral("Bob"), QStringLiteral("Cleo")}));
    EXPECT_EQ(dm_targets().count(), 3);  // the first entry and the two others

    push_chat("DM", "Bob", "psst");
    ASSERT_TRUE(wait_until([&] { return user_item(QStringLiteral("Bob"))->text() == QString::fromUtf8("✉ Bob"); }));
    EXPECT_EQ(user_item(QStringLiteral("Bob"))->foreground().color(), QColor(QStringLiteral("#CC66FF")));
    EXPECT_EQ(user_item(QStringLiteral("Cleo"))->text(), QStringLiteral("Cleo"));
    EXPECT_FALSE(chat_text().contains(QStringLiteral("psst")));
    EXPECT_TRUE(channel("DM").styleSheet().contains(QStringLiteral("#CC66FF")));

    // Double-clicking the user opens the conversation: DM channel, the target selected,
    // the mark and the highlight gone.
    emit users().itemDoubleClicked(user_item(QStringLiteral("Bob")));
    EXPECT_TRUE(channel("DM").isChecked());
    EXPECT_FALSE(channel("Global").isChecked());
    EXPECT_TRUE(shown("dm_row"));
    EXPECT_EQ(dm_targets().currentData().toString(), "Bob");
    EXPECT_EQ(user_item(QStringLiteral("Bob"))->text(), QStringLiteral("Bob"));
    EXPECT_TRUE(channel("DM").styleSheet().contains(QStringLiteral("#663399")));
    EXPECT_EQ(shown_lines(), QStringList{QString::fromUtf8("[] [DM ← Bob] Bob: psst")});

    // A reply goes to Bob and joins the conversation.
    type_and_send(QStringLiteral("hi Bob"));
    ASSERT_TRUE(wait_sent(OnlineMsgType::CHAT));
    const ReceivedPacket p = sent(OnlineMsgType::CHAT).back();
    EXPECT_EQ(payload_text(p.payload, "channel"), "DM");
    EXPECT_EQ(payload_text(p.payload, "target"), "Bob");
    EXPECT_EQ(payload_text(p.payload, "message"), "hi Bob");
    ASSERT_EQ(shown_lines().size(), 2);
    EXPECT_TRUE(shown_lines()[1].endsWith(QString::fromUtf8("[DM → Bob] Ayaka: hi Bob")));

    // While Bob's conversation is open, Bob's next DM shows at once; Cleo's marks Cleo,
    // and the DM button, being selected, is not highlighted.
    push_chat("DM", "Bob", "again");
    push_chat("DM", "Cleo", "me too");
    ASSERT_TRUE(wait_until([&] { return user_item(QStringLiteral("Cleo"))->text() == QString::fromUtf8("✉ Cleo"); }));
    EXPECT_TRUE(chat_text().contains(QStringLiteral("Bob: again")));
    EXPECT_FALSE(chat_text().contains(QStringLiteral("me too")));
    EXPECT_TRUE(channel("DM").styleSheet().contains(QStringLiteral("#663399")));

    // Choosing Cleo in the target list shows her conversation and clears her mark.
    dm_targets().setCurrentIndex(dm_targets().findData(QStringLiteral("Cleo")));
    EXPECT_EQ(shown_lines(), QStringList{QString::fromUtf8("[] [DM ← Cleo] Cleo: me too")});
    EXPECT_EQ(user_item(QStringLiteral("Cleo"))->text(), QStringLiteral("Cleo"));

    // Back on Global, the conversations stay for the next visit.
    channel("Global").click();
    EXPECT_FALSE(shown("dm_row"));
    dm_targets().setCurrentIndex(dm_targets().findData(QStringLiteral("Bob")));
    channel("DM").click();
    EXPECT_EQ(shown_lines().size(), 3);

    // A disconnect forgets the conversations, the marks and the target.
    push_chat("DM", "Cleo", "unread at the end");
    ASSERT_TRUE(wait_until([&] { return user_item(QStringLiteral("Cleo"))->text() == QString::fromUtf8("✉ Cleo"); }));
    button("btn_login").click();
    ASSERT_TRUE(wait_until([&] { return child<QLabel>("lbl_connection_status").text() == "Disconnected"; }));
    EXPECT_EQ(dm_targets().count(), 1);
    EXPECT_EQ(users().count(), 0);
    EXPECT_TRUE(chat_text().isEmpty());
    EXPECT_FALSE(channel("DM").styleSheet().contains(QStringLiteral("#CC66FF")));
}

// A line with a character the server refuses in what others read is held back: not sent,
// not shown as sent, left in the field, and the reason is the server's own, in the user's
// language. KORVANE_REFUSED_LINE_SHOT names a PNG of the lobby at that moment.
TEST_F(LobbyChatTest, a_line_with_an_invisible_character_stays_in_the_field_with_the_servers_reason) {
    log_in();
    for (const char* language : {"en", "ja"}) {
        SCOPED_TRACE(language);
        TranslationManager::set_language(language);
        for (const QString& line : {QStringLiteral("zero\u200Bwidth"), QStringLiteral("right\u202Eleft")}) {
            type_and_send(line);
            EXPECT_EQ(field("txt_chat_input").text(), line);
            EXPECT_EQ(shown_lines().back(), QString::fromUtf8("⚠ ") + korvane::tr("server_refusal_hidden_in_message"));
        }
    }
    EXPECT_FALSE(chat_text().contains(QStringLiteral("zerowidth")));
    EXPECT_FALSE(chat_text().contains(QStringLiteral("rightleft")));
    test::settle(50);
    EXPECT_TRUE(sent(OnlineMsgType::CHAT).empty());
    if (const char* path = std::getenv("KORVANE_REFUSED_LINE_SHOT")) {
        lobby->resize(1200, 760);
        lobby->show();
        QCoreApplication::processEvents();
        EXPECT_TRUE(lobby->grab().save(QString::fromLocal8Bit(path)));
    }
    TranslationManager::set_language("en");
}

// A peer who renames is still the same account: the open conversation, its target and an
// unread mark follow the new name, while a peer who left is dropped as the target.
TEST_F(LobbyChatTest, an_open_conversation_follows_its_peer_through_a_rename) {
    log_in();
    push_users({{OWN_NAME, "ayaka01"}, {"Bob", "bob01"}, {"Cleo", "cleo01"}});
    push_chat("DM", "Bob", "psst");
    push_chat("DM", "Cleo", "unread");
    ASSERT_TRUE(wait_until([&] { return user_item(QStringLiteral("Cleo"))->text() == QString::fromUtf8("✉ Cleo"); }));
    emit users().itemDoubleClicked(user_item(QStringLiteral("Bob")));
    ASSERT_EQ(dm_targets().currentData().toString(), "Bob");

    push_users({{OWN_NAME, "ayaka01"}, {"Robert", "bob01"}, {"Cleopatra", "cleo01"}});
    EXPECT_EQ(dm_targets().currentData().toString(), "Robert");
    EXPECT_TRUE(channel("DM").isChecked());
    EXPECT_EQ(shown_lines(), QStringList{QString::fromUtf8("[] [DM ← Bob] Bob: psst")});
    EXPECT_EQ(user_item(QStringLiteral("Cleopatra"))->text(), QString::fromUtf8("✉ Cleopatra"));
    type_and_send(QStringLiteral("still there?"));
    ASSERT_TRUE(wait_sent(OnlineMsgType::CHAT));
    EXPECT_EQ(payload_text(sent(OnlineMsgType::CHAT).back().payload, "target"), "Robert");
    // Cleo's conversation is under her new name too.
    dm_targets().setCurrentIndex(dm_targets().findData(QStringLiteral("Cleopatra")));
    EXPECT_EQ(shown_lines(), QStringList{QString::fromUtf8("[] [DM ← Cleo] Cleo: unread")});

    // Gone offline: no longer the target.
    push_users({{OWN_NAME, "ayaka01"}, {"Robert", "bob01"}});
    EXPECT_EQ(dm_targets().currentIndex(), 0);
}

TEST_F(LobbyChatTest, on_the_dm_channel_without_a_target_a_message_is_refused_but_a_command_goes_out) {
    log_in();
    channel("DM").click();
    type_and_send(QStringLiteral("hello?"));
    EXPECT_TRUE(chat_text().contains(QString::fromUtf8("⚠ Select a DM target")));
    EXPECT_TRUE(display().toHtml().contains(QStringLiteral("#ff5555"), Qt::CaseInsensitive));
    EXPECT_EQ(field("txt_chat_input").text(), "hello?");

    type_and_send(QStringLiteral("/who"));
    ASSERT_TRUE(wait_sent(OnlineMsgType::CHAT));
    const std::vector<ReceivedPacket> chats = sent(OnlineMsgType::CHAT);
    ASSERT_EQ(chats.size(), 1u);
    EXPECT_EQ(payload_text(chats[0].payload, "channel"), "DM");
    EXPECT_EQ(payload_text(chats[0].payload, "message"), "/who");
    EXPECT_FALSE(chats[0].payload.contains("target"));
    EXPECT_TRUE(chat_text().contains(QStringLiteral("Ayaka: /who")));
    EXPECT_TRUE(field("txt_chat_input").text().isEmpty());
}

TEST_F(LobbyChatTest, the_admin_login_command_never_shows_or_keeps_its_password) {
    log_in();
    testing::internal::CaptureStdout();
    for (const char* typed : {"/LOGIN typed-secret", "/login"}) {
        SCOPED_TRACE(typed);
        type_and_send(QString::fromUtf8(typed));
        EXPECT_TRUE(field("txt_chat_input").text().isEmpty());
        EXPECT_FALSE(field("txt_chat_input").isUndoAvailable());
        auto* dialog = lobby->findChild<AdminLoginDialog*>(QStringLiteral("admin_login_dialog"));
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(dialog->windowTitle(), "Admin Login");
        EXPECT_EQ(dialog->size(), QSize(320, 130));
        auto* password = dialog->findChild<QLineEdit*>(QStringLiteral("txt_admin_password"));
        EXPECT_EQ(password->echoMode(), QLineEdit::Password);
        EXPECT_EQ(password->placeholderText(), "Enter admin password");
        dialog->findChild<QPushButton*>(QStringLiteral("btn_admin_cancel"))->click();
        test::settle(20);
    }
    // Nothing went out for the typed commands or the cancelled dialogs.
    EXPECT_TRUE(sent(OnlineMsgType::CHAT).empty());

    // An empty password sends nothing either; a real one goes out as the command.
    type_and_send(QStringLiteral("/login"));
    auto* dialog = lobby->findChild<AdminLoginDialog*>(QStringLiteral("admin_login_dialog"));
    ASSERT_NE(dialog, nullptr);
    dialog->findChild<QPushButton*>(QStringLiteral("btn_admin_login"))->click();
    test::settle(20);
    EXPECT_TRUE(sent(OnlineMsgType::CHAT).empty());
    type_and_send(QStringLiteral("/login"));
    dialog = lobby->findChild<AdminLoginDialog*>(QStringLiteral("admin_login_dialog"));
    ASSERT_NE(dialog, nullptr);
    auto* password = dialog->findChild<QLineEdit*>(QStringLiteral("txt_admin_password"));
    password->setText(QStringLiteral("dialog-secret"));
    emit password->returnPressed();  // Enter counts as Login
    ASSERT_TRUE(wait_sent(OnlineMsgType::CHAT));
    const ReceivedPacket p = sent(OnlineMsgType::CHAT).back();
    EXPECT_EQ(payload_text(p.payload, "message"), "/login dialog-secret");
    EXPECT_EQ(payload_text(p.payload, "channel"), "Global");
    EXPECT_TRUE(chat_text().contains(QString::fromUtf8("🔐 Admin login attempt sent.")));
    EXPECT_TRUE(display().toHtml().contains(QStringLiteral("#aaaaaa"), Qt::CaseInsensitive));

    // Neither password is on screen, in a buffer (switch away and back) or on the console.
    channel("EN").click();
    channel("Global").click();
    const std::string console = testing::internal::GetCapturedStdout();
    for (const char* secret : {"typed-secret", "dialog-secret"}) {
        EXPECT_FALSE(display().toHtml().contains(QString::fromLatin1(secret))) << secret;
        EXPECT_EQ(console.find(secret), std::string::npos) << console;
    }
}

TEST_F(LobbyChatTest, a_line_typed_after_login_with_text_goes_to_the_chat_and_not_into_the_admin_dialog) {
    log_in();
    lobby->show();
    lobby->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(lobby.get()));
    test::check_admin_login_keeps_the_chat_line(
        *lobby, field("txt_chat_input"), display(), QStringLiteral("hello all"),
        [&] { return sent(OnlineMsgType::CHAT); }, [&](std::size_t n) { return wait_sent(OnlineMsgType::CHAT, n); });
}

TEST_F(LobbyChatTest, the_dm_button_lit_by_an_unread_message_opens_the_senders_conversation) {
    log_in();
    push_users({{OWN_NAME, "ayaka01"}, {"Bob", "bob01"}, {"Cleo", "cleo01"}});
    push_chat("DM", "Bob", "first from Bob");
    push_chat("DM", "Cleo", "hi from Cleo");
    ASSERT_TRUE(wait_until([&] { return user_item(QStringLiteral("Cleo"))->text() == QString::fromUtf8("✉ Cleo"); }));
    EXPECT_TRUE(channel("DM").styleSheet().contains(QStringLiteral("#CC66FF")));

    // The newest unread sender's conversation opens, as if picked in the list.
    channel("DM").click();
    EXPECT_EQ(dm_targets().currentData().toString(), "Cleo");
    EXPECT_EQ(shown_lines(), QStringList{QString::fromUtf8("[] [DM ← Cleo] Cleo: hi from Cleo")});
    EXPECT_EQ(user_item(QStringLiteral("Cleo"))->text(), QStringLiteral("Cleo"));
    EXPECT_EQ(user_item(QStringLiteral("Bob"))->text(), QString::fromUtf8("✉ Bob"));
    // Bob's message is still unread: the button stays lit on another channel and opens his.
    channel("Global").click();
    EXPECT_TRUE(channel("DM").styleSheet().contains(QStringLiteral("#CC66FF")));
    channel("DM").click();
    EXPECT_EQ(dm_targets().currentData().toString(), "Bob");
    EXPECT_EQ(shown_lines(), QStringList{QString::fromUtf8("[] [DM ← Bob] Bob: first from Bob")});
    EXPECT_EQ(user_item(QStringLiteral("Bob"))->text(), QStringLiteral("Bob"));
    // On the DM channel already, a click keeps the open conversation: Cleo's new message
    // marks her in the list.
    push_chat("DM", "Cleo", "still there?");
    ASSERT_TRUE(wait_until([&] { return user_item(QStringLiteral("Cleo"))->text() == QString::fromUtf8("✉ Cleo"); }));
    channel("DM").click();
    EXPECT_EQ(dm_targets().currentData().toString(), "Bob");
    dm_targets().setCurrentIndex(dm_targets().findData(QStringLiteral("Cleo")));
    // Nothing unread: the button keeps the conversation last chosen.
    channel("Global").click();
    EXPECT_FALSE(channel("DM").styleSheet().contains(QStringLiteral("#CC66FF")));
    channel("DM").click();
    EXPECT_EQ(dm_targets().currentData().toString(), "Cleo");

    // A sender missing from the users online (logged in hidden) gets an entry of their own,
    // and the reply goes to them.
    channel("Global").click();
    push_chat("DM", "Ghost", "boo");
    ASSERT_TRUE(wait_until([&] { return channel("DM").styleSheet().contains(QStringLiteral("#CC66FF")); }));
    channel("DM").click();
    EXPECT_EQ(dm_targets().currentText(), "DM: Ghost");
    EXPECT_EQ(shown_lines(), QStringList{QString::fromUtf8("[] [DM ← Ghost] Ghost: boo")});
    type_and_send(QStringLiteral("who are you?"));
    ASSERT_TRUE(wait_sent(OnlineMsgType::CHAT));
    EXPECT_EQ(payload_text(sent(OnlineMsgType::CHAT).back().payload, "target"), "Ghost");
}

TEST_F(LobbyChatTest, the_friend_list_shows_each_list_the_server_sends_and_keeps_nothing_of_the_last) {
    log_in();
    struct Step {
        const char* name;
        std::optional<std::vector<FriendEntry>> list;  // absent: a payload without "friends"
        QStringList texts;
    };
    const Step steps[] = {
        {"two friends",
         std::vector<FriendEntry>{{"cleo01", "Cleo", true, "lobby", ""}, {"dai01", "Dai", false, "offline", ""}},
         {QString::fromUtf8("🟢 Cleo - Lobby"), QString::fromUtf8("⚫ Dai - Offline")}},
        {"Cleo renamed",
         std::vector<FriendEntry>{{"cleo01", "Cleo B.", true, "lobby", ""}, {"dai01", "Dai", false, "offline", ""}},
         {QString::fromUtf8("🟢 Cleo B. - Lobby"), QString::fromUtf8("⚫ Dai - Offline")}},
        {"Cleo's account deleted", std::vector<FriendEntry>{{"dai01", "Dai", false, "offline", ""}},
         {QString::fromUtf8("⚫ Dai - Offline")}},
        {"no friends key at all", std::nullopt, {}},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        push(OnlineMsgType::FRIEND_LIST, step.list ? FriendList{*step.list}.to_payload() : nlohmann::ordered_json::object());
        ASSERT_TRUE(wait_until([&] {
            QStringList texts;
            for (int i = 0; i < friends().count(); ++i) texts << friends().item(i)->text();
            return texts == step.texts;
        }));
        if (std::string_view(step.name) == "Cleo renamed") {
            // A direct message goes to the new name.
            emit friends().itemDoubleClicked(friends().item(0));
            EXPECT_EQ(dm_targets().currentData().toString(), "Cleo B.");
            channel("Global").click();
        }
    }
}

TEST_F(LobbyChatTest, the_friend_id_field_shows_its_whole_placeholder_in_a_1200_by_800_window) {
    for (const char* language : {"en", "ja"}) {
        SCOPED_TRACE(language);
        TranslationManager::set_language(language);
        make_lobby();
        lobby->resize(LOBBY_WIDTH, LOBBY_HEIGHT);
        lobby->show();
        QTest::qWait(20);
        const QLineEdit& id = field("txt_friend_user_id");
        EXPECT_EQ(id.placeholderText(), korvane::tr("online_friend_user_id_input"));
        EXPECT_GE(line_edit_text_width(id), id.fontMetrics().horizontalAdvance(id.placeholderText()));
        EXPECT_TRUE(button("btn_friend_add").isVisible());
        lobby->hide();
    }
    TranslationManager::set_language("en");
}

TEST_F(LobbyChatTest, hostile_names_and_messages_show_as_text_in_the_chat_lists_and_tooltips) {
    log_in();
    const char* evil_name = "<b>x</b>";
    const char* evil_message = "<img src=\"file:///tmp/x.png\"> <a href=\"http://evil\">click</a>";
    push_users({{OWN_NAME, ""}, {evil_name, "evil01"}});
    push_chat("Global", evil_name, evil_message);
    push(OnlineMsgType::ERROR, ErrorMessage{"<i>bad</i>"}.to_payload());
    FriendNotification n{"login", "<u>pal</u>"};
    push(OnlineMsgType::FRIEND_NOTIFICATION, n.to_payload());
    ASSERT_TRUE(wait_shown(QStringLiteral("<u>pal</u> is now online!")));

    const QString text = chat_text();
    EXPECT_TRUE(text.contains(QStringLiteral("<b>x</b>: ") + QString::fromUtf8(evil_message))) << text.toStdString();
    EXPECT_TRUE(text.contains(QString::fromUtf8("⚠ <i>bad</i>")));
    const QString html = display().toHtml();
    EXPECT_FALSE(html.contains(QStringLiteral("<img")));
    EXPECT_FALSE(html.contains(QStringLiteral("<a ")));
    for (QTextBlock b = display().document()->begin(); b.isValid(); b = b.next())
        for (auto it = b.begin(); !it.atEnd(); ++it) {
            EXPECT_FALSE(it.fragment().charFormat().isImageFormat());
            EXPECT_FALSE(it.fragment().charFormat().isAnchor());
        }

    QListWidgetItem* item = user_item(QString::fromUtf8(evil_name));
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->text(), QString::fromUtf8(evil_name));
    QTextDocument tip;
    tip.setHtml(item->toolTip());
    EXPECT_EQ(tip.toPlainText(), QStringLiteral("Double-click to DM <b>x</b>"));
    // A name with an ampersand keeps it in the menu.
    push_users({{OWN_NAME, ""}, {"A&B", "ab01"}});
    emit users().customContextMenuRequested(users().visualItemRect(user_item(QStringLiteral("A&B"))).center());
    auto* menu = lobby->findChild<QMenu*>(QStringLiteral("user_context_menu"));
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(menu->actions().at(0)->text(), QString::fromUtf8("💬 DM → A&&B"));
    menu->close();
}

TEST_F(LobbyChatTest, hidden_characters_from_the_server_are_not_shown_but_names_still_reach_their_owner) {
    log_in();
    const std::string name = "ma\xe2\x80\x8bllory";  // a zero-width space inside
    push_users({{OWN_NAME, ""}, {name, "mallory01"}});
    push_chat("Global", name.c_str(), "see abc\xe2\x80\xaetxt.exe\r\n[System] Server: you are banned");
    ASSERT_TRUE(wait_shown(QStringLiteral("see abctxt.exe")));
    const QString text = chat_text();
    EXPECT_FALSE(text.contains(QChar(0x202E)));
    EXPECT_FALSE(text.contains(QChar(0x200B)));
    // The forged notice stays on the sender's line and starts none of its own.
    const QStringList lines = shown_lines();
    ASSERT_EQ(lines.size(), 1) << text.toStdString();
    EXPECT_TRUE(lines[0].contains(QStringLiteral("mallory: see abctxt.exe")));
    EXPECT_TRUE(lines[0].endsWith(QStringLiteral("[System] Server: you are banned")));
    QListWidgetItem* item = user_item(QString::fromStdString(name));
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->text(), QStringLiteral("mallory"));
    // What is sent back to the server keeps the name as the server gave it.
    EXPECT_EQ(dm_targets().itemData(1).toString(), QString::fromStdString(name));
    EXPECT_EQ(dm_targets().itemText(1), QStringLiteral("mallory"));
}

TEST_F(LobbyChatTest, a_talkative_server_fills_a_channel_only_up_to_the_cap) {
    log_in();
    const int total = CHAT_BUFFER_MAX_LINES + 150;
    std::string bytes;
    for (int i = 0; i < total; ++i) {
        ChatMessage m;
        m.channel = i % 2 ? "Global" : "EN";
        m.player_name = "Bob";
        m.message = "line " + std::to_string(i);
        bytes += OnlinePacket::build(OnlineMsgType::CHAT, m.to_payload());
    }
    // Both channels at once: Global gets the odd lines, EN the even ones, each more than
    // the cap in the second round.
    server.send(bytes);
    server.send(bytes);
    ASSERT_TRUE(wait_until([&] {
        return display().document()->lastBlock().text().endsWith(QStringLiteral("line %1").arg(total - 1)) &&
               display().document()->blockCount() == CHAT_BUFFER_MAX_LINES;
    }, 20000));
    for (const char* name : {"EN", "Global"}) {
        SCOPED_TRACE(name);
        channel(name).click();
        const QStringList lines = shown_lines();
        ASSERT_EQ(lines.size(), CHAT_BUFFER_MAX_LINES);
        // The newest lines stay, the oldest dropped: each channel got total / 2 lines twice,
        // so its first 2 * (total / 2) - cap lines went.
        const bool odd = std::string_view(name) == "Global";
        const int dropped = 2 * (total / 2) - CHAT_BUFFER_MAX_LINES;
        EXPECT_EQ(lines.back(), QStringLiteral("[] Bob: line %1").arg(odd ? total - 1 : total - 2));
        EXPECT_EQ(lines.front(), QStringLiteral("[] Bob: line %1").arg(2 * dropped + (odd ? 1 : 0)));
    }
}

TEST_F(LobbyChatTest, the_user_list_filters_hides_names_and_leaves_the_own_name_out) {
    log_in();
    push_users({{"Abby", "a1"}, {OWN_NAME, "me"}, {"crab", "c1"}, {"Zed", "z1"}});
    field("txt_user_filter").setText(QStringLiteral(" AB "));
    EXPECT_EQ(user_texts(), (QStringList{QStringLiteral("Abby"), QStringLiteral("crab")}));
    push_chat("DM", "crab", "hi");
    ASSERT_TRUE(wait_until([&] { return user_texts().contains(QString::fromUtf8("✉ crab")); }));
    child<QCheckBox>("chk_hide_names").setChecked(true);
    EXPECT_EQ(user_texts(), (QStringList{QStringLiteral("Player 1"), QStringLiteral("Player 2")}));
    EXPECT_TRUE(users().item(0)->toolTip().isEmpty());
    EXPECT_EQ(users().item(1)->foreground().color(), QColor(QStringLiteral("#CC66FF")));
    child<QCheckBox>("chk_hide_names").setChecked(false);
    EXPECT_EQ(user_texts(), (QStringList{QStringLiteral("Abby"), QString::fromUtf8("✉ crab")}));
    // The target list is unfiltered, in the server's order, without the own name.
    QStringList targets;
    for (int i = 1; i < dm_targets().count(); ++i) targets << dm_targets().itemData(i).toString();
    EXPECT_EQ(targets, (QStringList{QStringLiteral("Abby"), QStringLiteral("crab"), QStringLiteral("Zed")}));
    EXPECT_EQ(dm_targets().itemText(0), "-- All (Channel) --");

    // A target that leaves is dropped from the list.
    field("txt_user_filter").clear();
    emit users().itemDoubleClicked(user_item(QStringLiteral("Zed")));
    EXPECT_EQ(dm_targets().currentData().toString(), "Zed");
    push_users({{"Abby", "a1"}, {"crab", "c1"}});
    EXPECT_EQ(dm_targets().currentIndex(), 0);
    type_and_send(QStringLiteral("anyone?"));
    EXPECT_TRUE(chat_text().contains(QString::fromUtf8("⚠ Select a DM target")));
}

TEST_F(LobbyChatTest, friends_are_added_listed_removed_and_announced_against_the_server) {
    // The server keeps a friend list: FRIEND_ADD and FRIEND_REMOVE answer with the new
    // list, FRIEND_LIST with the current one, and an unknown id with an ERROR.
    auto list = std::make_shared<std::vector<FriendEntry>>();
    const std::map<std::string, FriendEntry> accounts = {
        {"cleo01", {"cleo01", "Cleo", true, "in_room", "R1"}},
        {"dai01", {"dai01", "", false, "offline", ""}},
        {"eve01", {"eve01", "Eve", true, "battling", "Arena"}},
    };
    const auto list_reply = [list] {
        FriendList l{*list};
        return test::LoopbackBattleServer::Reply{OnlinePacket::build(OnlineMsgType::FRIEND_LIST, l.to_payload())};
    };
    server.on(OnlineMsgType::FRIEND_ADD, [=](const ReceivedPacket& p) {
        const auto it = accounts.find(payload_text(p.payload, "friend_user_id"));
        if (it == accounts.end())
            return test::LoopbackBattleServer::Reply{
                OnlinePacket::build(OnlineMsgType::ERROR, ErrorMessage{"User not found"}.to_payload())};
        list->push_back(it->second);
        return list_reply();
    });
    server.on(OnlineMsgType::FRIEND_REMOVE, [=](const ReceivedPacket& p) {
        std::erase_if(*list, [&](const FriendEntry& f) { return f.user_id == payload_text(p.payload, "friend_user_id"); });
        return list_reply();
    });
    server.on(OnlineMsgType::FRIEND_LIST, [=](const ReceivedPacket&) { return list_reply(); });
    log_in();
    const auto friend_texts = [&] {
        QStringList out;
        for (int i = 0; i < friends().count(); ++i) out << friends().item(i)->text();
        return out;
    };

    // By the id field.
    field("txt_friend_user_id").setText(QStringLiteral("  cleo01 "));
    button("btn_friend_add").click();
    ASSERT_TRUE(wait_until([&] { return friends().count() == 1; }));
    EXPECT_EQ(payload_text(sent(OnlineMsgType::FRIEND_ADD).back().payload, "friend_user_id"), "cleo01");
    EXPECT_TRUE(field("txt_friend_user_id").text().isEmpty());
    EXPECT_EQ(friend_texts(), QStringList{QString::fromUtf8("🟢 Cleo - In Room (R1)")});
    EXPECT_EQ(friends().item(0)->foreground().color(), QColor(QStringLiteral("#4488FF")));
    button("btn_friend_add").click();  // empty: nothing
    field("txt_friend_user_id").setText(QStringLiteral("nobody"));
    button("btn_friend_add").click();
    ASSERT_TRUE(wait_shown(QString::fromUtf8("⚠ User not found")));
    EXPECT_EQ(sent(OnlineMsgType::FRIEND_ADD).size(), 2u);

    // From the user list's menu, with the id the lobby state gave.
    push_users({{OWN_NAME, "ayaka01"}, {"Dai", "dai01"}, {"Ghost", ""}});
    menu_entry(users(), user_item(QStringLiteral("Dai")), "user_context_menu", QString::fromUtf8("➕ Add Friend: Dai"));
    ASSERT_TRUE(wait_until([&] { return friends().count() == 2; }));
    EXPECT_EQ(friend_texts().at(1), QString::fromUtf8("⚫ dai01 - Offline"));
    EXPECT_EQ(friends().item(1)->foreground().color(), QColor(QStringLiteral("#888888")));
    // Without a known id: a warning, nothing sent.
    menu_entry(users(), user_item(QStringLiteral("Ghost")), "user_context_menu", QString::fromUtf8("➕"));
    ASSERT_EQ(prompts.shown().size(), 1u);
    EXPECT_EQ(prompts.last().title, "Error");
    EXPECT_EQ(prompts.last().text, "Cannot find user ID for Ghost");
    test::settle(50);
    EXPECT_EQ(sent(OnlineMsgType::FRIEND_ADD).size(), 3u);

    // A friend's login: a notice, then the list asked for again.
    list->push_back(accounts.at("eve01"));
    push(OnlineMsgType::FRIEND_NOTIFICATION, FriendNotification{"login", "Eve"}.to_payload());
    ASSERT_TRUE(wait_until([&] { return friends().count() == 3; }));
    EXPECT_TRUE(chat_text().contains(QString::fromUtf8("🟢 Eve is now online!")));
    EXPECT_EQ(friend_texts().at(2), QString::fromUtf8("🟢 Eve - Battling (Arena)"));
    EXPECT_EQ(sent(OnlineMsgType::FRIEND_LIST).size(), 1u);
    push(OnlineMsgType::FRIEND_NOTIFICATION, FriendNotification{"logout", "Eve"}.to_payload());
    test::settle(100);
    EXPECT_EQ(sent(OnlineMsgType::FRIEND_LIST).size(), 1u);

    // Double-clicking a friend who is not in the target list adds a "DM:" entry for her.
    emit friends().itemDoubleClicked(friends().item(0));
    EXPECT_TRUE(channel("DM").isChecked());
    EXPECT_EQ(dm_targets().currentText(), "DM: Cleo");
    EXPECT_EQ(dm_targets().currentData().toString(), "Cleo");
    type_and_send(QStringLiteral("hi Cleo"));
    ASSERT_TRUE(wait_sent(OnlineMsgType::CHAT));
    EXPECT_EQ(payload_text(sent(OnlineMsgType::CHAT).back().payload, "target"), "Cleo");

    // Removing, from the friend list's menu, without a question.
    menu_entry(friends(), friends().item(1), "friend_context_menu", QStringLiteral("Remove"));
    ASSERT_TRUE(wait_until([&] { return friends().count() == 2; }));
    EXPECT_EQ(payload_text(sent(OnlineMsgType::FRIEND_REMOVE).back().payload, "friend_user_id"), "dai01");
    EXPECT_EQ(prompts.shown().size(), 1u);

    // A disconnect empties the list.
    button("btn_login").click();
    ASSERT_TRUE(wait_until([&] { return friends().count() == 0; }));
}

}  // namespace
}  // namespace korvane
