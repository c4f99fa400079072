// The lobby's account functions against the loopback battle server: registration with
// its checks and every way its wait ends, stealth, the display name, the password, deleting
// the account, the administrator badge, and the announcement bar stepped on a test clock.
#include "online/online_lobby_widget.h"

#include "core/credential_store.h"
#include "core/settings_manager.h"
#include "core/translation_manager.h"
#include "online/announcement_bar.h"
#include "online/announcement_marquee.h"
#include "online/online_test_helpers.h"
#include "online/loopback_battle_server.h"
#include "protocol/online_codes.h"
#include "protocol/online_payloads.h"
#include "online/stepped_interval_timer.h"
#include "support/scripted_prompts.h"
#include "support/temp_dir.h"
#include "support/wait_until.h"

#include <QApplication>
#include <QFontMetrics>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTextCursor>
#include <QThread>

#include <gtest/gtest.h>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <stdexcept>

namespace korvane {
namespace {

using test::settle;
using test::unused_port;
using test::EVENT_WAIT_MS;
using test::HOST;
using test::PASSWORD;

using test::LoopbackBattleServer;
using test::ScriptedPrompts;
using Fault = LoopbackBattleServer::Fault;

constexpr int REPLY_TIMEOUT_MS = 300;

using test::wait_until;

std::string packet(std::string_view type, const nlohmann::ordered_json& payload) {
    return OnlinePacket::build(type, payload);
}

class LobbyAccountsTest : public testing::Test {
protected:
    void SetUp() override {
        TranslationManager::set_language("en");
        store = std::make_shared<InMemoryCredentialStore>();
        store->set_entry("online_password", PASSWORD);
        const QJsonObject o{{"online_server_host", HOST},
                            {"online_server_port", server.port()},
                            {"online_user_id", QStringLiteral("ayaka01")},
                            {"online_player_name", QStringLiteral("Ayaka")},
                            {"online_chat_font_size", 13}};
        dir.write_file(QStringLiteral("app_settings.json"), QJsonDocument(o).toJson());
        SettingsManager::reset_instance_for_tests(dir.file(QStringLiteral("app_settings.json")), store);
        server.answer_login();

        OnlineTimings t;
        t.connect_timeout_ms = 1000;
        t.send_timeout_ms = 300;
        t.logout_timeout_ms = 300;
        t.ping_interval_ms = 60000;
        network = std::make_unique<OnlineNetworkManager>(t);
        lobby = std::make_unique<OnlineLobbyWidget>(network.get());
        RegistrationTimings r;
        r.connect_timeout_ms = 1000;
        r.send_timeout_ms = 1000;
        r.reply_timeout_ms = REPLY_TIMEOUT_MS;
        lobby->set_registration_timings(r);
    }
    void TearDown() override {
        lobby.reset();
        network.reset();
        SettingsManager::clear_instance_for_tests();
        TranslationManager::set_language("ja");
    }

    template <typename T>
    T& child(const char* name) const {
        T* found = lobby->findChild<T*>(QString::fromLatin1(name));
        if (!found) throw std::runtime_error(std::string("no widget ") + name);
        return *found;
    }
    QLineEdit& field(const char* name) const { return child<QLineEdit>(name); }
    QPushButton& button(const char* name) const { return child<QPushButton>(name); }
    QLabel& bar() const { return child<QLabel>("lbl_announcement"); }
    QString status() const { return child<QLabel>("lbl_connection_status").text(); }
    QString status_style() const { return child<QLabel>("lbl_connection_status").styleSheet(); }
    bool shown(const char* name) const { return child<QWidget>(name).isVisibleTo(lobby.get()); }

    void log_in() {
        button("btn_login").click();
        ASSERT_TRUE(wait_until([&] { return status() == "Connected"; })) << status().toStdString();
    }
    bool wait_for_prompt(std::size_t count = 1) {
        return wait_until([&] { return prompts.shown().size() >= count; });
    }
    // The payload of the latest packet of the type on the latest connection.
    OnlinePayload sent(std::string_view type) const {
        OnlinePayload found;
        for (const ReceivedPacket& p : server.packets())
            if (p.type == type) found = p.payload;
        return found;
    }
    std::size_t count_sent(std::string_view type) const {
        std::size_t n = 0;
        for (const std::string& t : server.types())
            if (t == type) ++n;
        return n;
    }
    // A PING round trip: every packet the client wrote before it has reached the server.
    void flush_client() {
        const std::size_t before = server.packets().size();
        network->request_room_list();
        ASSERT_TRUE(server.wait_for_packets(before + 1, EVENT_WAIT_MS));
    }

    test::TempDataDir dir;
    LoopbackBattleServer server;
    std::shared_ptr<InMemoryCredentialStore> store;
    ScriptedPrompts prompts;
    std::unique_ptr<OnlineNetworkManager> network;
    std::unique_ptr<OnlineLobbyWidget> lobby;
};

// ---- registration

TEST_F(LobbyAccountsTest, a_registration_with_fields_too_short_warns_and_opens_no_connection) {
    struct Case {
        const char* name;
        const char* user_id;
        const char* password;
        const char* warning;
    };
    const Case cases[] = {
        {"user id of two", "ab", "hunter2", "User ID must be at least 3 characters"},
        {"user id of two with blanks", "  ab ", "hunter2", "User ID must be at least 3 characters"},
        {"password of three", "ayaka01", "abc", "Password must be at least 4 characters"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        prompts.clear();
        field("txt_user_id").setText(QString::fromUtf8(c.user_id));
        field("txt_password").setText(QString::fromUtf8(c.password));
        button("btn_register").click();
        ASSERT_EQ(prompts.shown().size(), 1u);
        EXPECT_EQ(prompts.last().kind, "warning");
        EXPECT_EQ(prompts.last().title, "Error");
        EXPECT_EQ(prompts.last().text, c.warning);
        EXPECT_EQ(status(), "Disconnected");
        EXPECT_TRUE(button("btn_register").isEnabled());
    }
    settle(100);
    EXPECT_EQ(server.connection_count(), 0);
}

TEST_F(LobbyAccountsTest, an_accepted_registration_uses_its_own_connection_and_logs_nobody_in) {
    server.reply(OnlineMsgType::REGISTER, OnlinePacket::build(OnlineMsgType::REGISTER_OK));
    field("txt_user_id").setText(QStringLiteral(" newbie "));
    field("txt_password").setText(QStringLiteral("s3cret pw"));
    field("txt_display_name").setText(QString());
    const QByteArray settings_before = dir.read_file(QStringLiteral("app_settings.json"));
    testing::internal::CaptureStdout();
    button("btn_register").click();
    // While it waits: connecting, both buttons off, and no login cancel to press.
    EXPECT_EQ(status(), "Connecting...");
    EXPECT_EQ(status_style(), "font-weight: bold; color: #FFAA00;");
    EXPECT_FALSE(button("btn_login").isEnabled());
    EXPECT_FALSE(button("btn_register").isEnabled());
    EXPECT_FALSE(shown("btn_cancel_login"));
    ASSERT_TRUE(wait_for_prompt());
    const std::string console = testing::internal::GetCapturedStdout();

    EXPECT_EQ(prompts.last().kind, "information");
    EXPECT_EQ(prompts.last().title, "Success");
    EXPECT_EQ(prompts.last().text, "Registration successful! You can now login.");
    EXPECT_EQ(status(), "Disconnected");
    EXPECT_EQ(status_style(), "font-weight: bold; color: #FF5555;");
    EXPECT_TRUE(button("btn_login").isEnabled());
    EXPECT_TRUE(button("btn_register").isEnabled());
    EXPECT_FALSE(network->is_connected());

    ASSERT_TRUE(server.wait_for_peer_close(EVENT_WAIT_MS, 0));
    EXPECT_EQ(server.types(0), (std::vector<std::string>{"REGISTER"}));
    const OnlinePayload p = server.packets(0).at(0).payload;
    EXPECT_EQ(payload_text(p, "user_id"), "newbie");
    EXPECT_EQ(payload_text(p, "display_name"), "newbie");
    EXPECT_EQ(payload_text(p, "password"), OnlinePacket::_hash_password("s3cret pw"));
    // The password goes out only as its digest, and neither reaches the console or the file.
    EXPECT_EQ(server.raw_received(0).find("s3cret pw"), std::string::npos);
    EXPECT_EQ(console.find("s3cret pw"), std::string::npos) << console;
    EXPECT_EQ(console.find(OnlinePacket::_hash_password("s3cret pw")), std::string::npos) << console;
    EXPECT_EQ(dir.read_file(QStringLiteral("app_settings.json")), settings_before);

    // The same fields log in afterwards; the next registration works as well.
    prompts.clear();
    button("btn_register").click();
    ASSERT_TRUE(wait_for_prompt());
    EXPECT_EQ(prompts.last().title, "Success");
    EXPECT_EQ(server.connection_count(), 2);
}

TEST_F(LobbyAccountsTest, a_failed_registration_shows_its_reason_and_both_buttons_work_again) {
    struct Case {
        const char* name;
        std::string reply;
        Fault then;
        bool wrong_port;
        const char* text;
    };
    RegisterFail taken;
    taken.reason = "<b>newbie</b> is taken";
    const Case cases[] = {
        {"refused with a reason", packet(OnlineMsgType::REGISTER_FAIL, taken.to_payload()), Fault::NONE, false,
         "Registration failed: <b>newbie</b> is taken"},
        {"refused without a reason", OnlinePacket::build(OnlineMsgType::REGISTER_FAIL), Fault::NONE, false,
         "Registration failed: Unknown"},
        {"another packet first", packet(OnlineMsgType::ANNOUNCEMENT, Announcement{"Welcome"}.to_payload()), Fault::NONE,
         false, "Registration failed: Unexpected response"},
        {"not JSON", "Go away\n", Fault::NONE, false, "Registration failed: Invalid response"},
        {"closed without a reply", "", Fault::CLOSE, false, "Registration failed: Connection closed"},
        {"never answers", "", Fault::NONE, false, "Registration failed: No reply from the server in time"},
        {"nothing listens", "", Fault::NONE, true, "Registration failed: Connection refused"},
    };
    field("txt_user_id").setText(QStringLiteral("newbie"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        prompts.clear();
        server.reply(OnlineMsgType::REGISTER, c.reply, c.then);
        child<QSpinBox>("spin_port").setValue(c.wrong_port ? unused_port() : server.port());
        const auto started = std::chrono::steady_clock::now();
        button("btn_register").click();
        ASSERT_TRUE(wait_for_prompt());
        const auto waited = std::chrono::duration_cast<std::chrono::milliseconds>(
                                std::chrono::steady_clock::now() - started)
                                .count();
        ASSERT_EQ(prompts.shown().size(), 1u);
        EXPECT_EQ(prompts.last().kind, "warning");
        EXPECT_EQ(prompts.last().title, "Registration Failed");
        EXPECT_EQ(prompts.last().text, QString::fromUtf8(c.text));
        // Only the silent server waits out the bounded reply time; a close answers at once.
        if (std::string_view(c.name) == "never answers")
            EXPECT_GE(waited, REPLY_TIMEOUT_MS - 50);
        else
            EXPECT_LT(waited, REPLY_TIMEOUT_MS);
        EXPECT_EQ(status(), "Disconnected");
        EXPECT_TRUE(button("btn_login").isEnabled());
        EXPECT_TRUE(button("btn_register").isEnabled());
        EXPECT_TRUE(shown("btn_register"));
    }
}

TEST_F(LobbyAccountsTest, register_does_nothing_while_logged_in_and_answers_on_the_main_connection_keep_the_look) {
    log_in();
    const int connections = server.connection_count();
    button("btn_register").click();  // hidden, but a click must not start anything either
    settle(100);
    EXPECT_EQ(server.connection_count(), connections);
    EXPECT_TRUE(prompts.shown().empty());

    RegisterFail f;
    f.reason = "Already logged in";
    server.send(packet(OnlineMsgType::REGISTER_FAIL, f.to_payload()));
    ASSERT_TRUE(wait_for_prompt());
    EXPECT_EQ(prompts.last().title, "Registration Failed");
    EXPECT_EQ(prompts.last().text, "Registration failed: Already logged in");
    server.send(OnlinePacket::build(OnlineMsgType::REGISTER_OK));
    ASSERT_TRUE(wait_for_prompt(2));
    EXPECT_EQ(prompts.last().title, "Success");
    // The connection stands, so the lobby still shows it.
    EXPECT_EQ(status(), "Connected");
    EXPECT_EQ(button("btn_login").text(), "Disconnect");
    EXPECT_TRUE(network->is_connected());
}

// ---- stealth

TEST_F(LobbyAccountsTest, the_stealth_button_asks_for_the_opposite_and_changes_only_on_the_servers_word) {
    log_in();
    EXPECT_EQ(button("btn_stealth").text(), QString::fromUtf8("🟢 Online"));
    struct Step {
        bool requested;  // what the click must ask for
        const char* status_payload;
        bool now_stealth;
        const char* text;
    };
    const Step steps[] = {
        {true, R"({"stealth": true})", true, "👻 Stealth ON"},
        {false, R"({"stealth": false})", false, "🟢 Online"},
        {true, R"({})", false, "🟢 Online"},  // an answer without the key reads as off
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.status_payload);
        const QString before = button("btn_stealth").text();
        const std::size_t toggles = count_sent(OnlineMsgType::STEALTH_TOGGLE);
        button("btn_stealth").click();
        ASSERT_TRUE(wait_until([&] { return count_sent(OnlineMsgType::STEALTH_TOGGLE) == toggles + 1; }));
        EXPECT_EQ(payload_bool(sent(OnlineMsgType::STEALTH_TOGGLE), "stealth", !s.requested), s.requested);
        settle(50);
        EXPECT_EQ(button("btn_stealth").text(), before);
        server.send(packet(OnlineMsgType::STEALTH_STATUS, nlohmann::ordered_json::parse(s.status_payload)));
        ASSERT_TRUE(wait_until([&] { return lobby->is_stealth() == s.now_stealth &&
                                            button("btn_stealth").text() == QString::fromUtf8(s.text); }));
    }
    // The login check box's setting is left alone.
    EXPECT_FALSE(SettingsManager::instance().online_stealth_mode);
}

// ---- display name

TEST_F(LobbyAccountsTest, a_new_display_name_goes_out_trimmed_and_shows_literally_once_confirmed) {
    log_in();
    prompts.answer(QStringLiteral("  <b>Neo</b> & co  "));
    button("btn_change_name").click();
    ASSERT_EQ(prompts.shown().size(), 1u);
    EXPECT_EQ(prompts.last().kind, "text");
    EXPECT_EQ(prompts.last().title, "Change Display Name");
    EXPECT_EQ(prompts.last().text, "Display Name:");
    EXPECT_EQ(prompts.last().initial, "Ayaka");
    const QString name = QStringLiteral("<b>Neo</b> & co");
    // The client takes the name at once; the field waits for the server.
    EXPECT_EQ(network->player_name(), name);
    EXPECT_EQ(field("txt_display_name").text(), "Ayaka");
    ASSERT_TRUE(server.wait_for_type(OnlineMsgType::UPDATE_PROFILE, EVENT_WAIT_MS));
    EXPECT_EQ(payload_text(sent(OnlineMsgType::UPDATE_PROFILE), "display_name"), name.toStdString());

    auto& chat = child<QTextBrowser>("chat_display");
    UpdateProfileOk ok;
    ok.display_name = name.toStdString();
    server.send(packet(OnlineMsgType::UPDATE_PROFILE_OK, ok.to_payload()));
    ASSERT_TRUE(wait_until([&] { return field("txt_display_name").text() == name; }));
    EXPECT_TRUE(chat.toPlainText().endsWith(QString::fromUtf8("✅ Display name updated to: <b>Neo</b> & co")))
        << chat.toPlainText().toStdString();
    QTextCursor end(chat.document());
    end.movePosition(QTextCursor::End);
    EXPECT_EQ(end.charFormat().foreground().color(), QColor(QStringLiteral("#55FF55")));
    EXPECT_EQ(end.charFormat().font().pixelSize(), 13);
    // The stored name waits for the next login.
    EXPECT_EQ(SettingsManager::instance().online_player_name, "Ayaka");

    // An answer without a name changes nothing.
    const QString text_before = chat.toPlainText();
    server.send(OnlinePacket::build(OnlineMsgType::UPDATE_PROFILE_OK));
    flush_client();
    settle(50);
    EXPECT_EQ(chat.toPlainText(), text_before);
    EXPECT_EQ(field("txt_display_name").text(), name);
}

TEST_F(LobbyAccountsTest, a_cancelled_or_blank_display_name_sends_nothing) {
    log_in();
    const QVariant answers[] = {QVariant(), QVariant(QStringLiteral("   ")), QVariant(QString())};
    for (const QVariant& answer : answers) {
        prompts.answer(answer);
        button("btn_change_name").click();
    }
    EXPECT_EQ(prompts.shown().size(), 3u);
    flush_client();
    EXPECT_EQ(count_sent(OnlineMsgType::UPDATE_PROFILE), 0u);
    EXPECT_EQ(network->player_name(), "Ayaka");
}

// ---- password

TEST_F(LobbyAccountsTest, a_password_change_is_checked_then_sent_as_two_digests) {
    log_in();
    struct Case {
        const char* name;
        QVariant answer;
        const char* warning;  // nullptr: sent
    };
    const Case cases[] = {
        {"cancelled", QVariant(), nullptr},
        {"current empty", QStringList{QString(), QStringLiteral("n3w pass")}, "Both fields are required"},
        {"new empty", QStringList{QStringLiteral("hunter2"), QString()}, "Both fields are required"},
        {"new of three", QStringList{QStringLiteral("hunter2"), QStringLiteral("abc")},
         "New password must be at least 4 characters"},
        {"valid", QStringList{QStringLiteral("hunter2"), QStringLiteral("n3w pass")}, nullptr},
    };
    testing::internal::CaptureStdout();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        prompts.clear();
        prompts.answer(c.answer);
        button("btn_change_password").click();
        ASSERT_GE(prompts.shown().size(), 1u);
        EXPECT_EQ(prompts.shown().front().kind, "secret_texts");
        EXPECT_EQ(prompts.shown().front().title, "Change Password");
        EXPECT_EQ(prompts.shown().front().text, "Current Password:\nNew Password:");
        EXPECT_EQ(prompts.shown().front().min_width, 300);
        if (c.warning) {
            ASSERT_EQ(prompts.shown().size(), 2u);
            EXPECT_EQ(prompts.last().kind, "warning");
            EXPECT_EQ(prompts.last().title, "Error");
            EXPECT_EQ(prompts.last().text, c.warning);
        } else {
            EXPECT_EQ(prompts.shown().size(), 1u);
        }
    }
    flush_client();
    const std::string console = testing::internal::GetCapturedStdout();
    ASSERT_EQ(count_sent(OnlineMsgType::CHANGE_PASSWORD), 1u);
    const OnlinePayload p = sent(OnlineMsgType::CHANGE_PASSWORD);
    EXPECT_EQ(payload_text(p, "old_password"), OnlinePacket::_hash_password("hunter2"));
    EXPECT_EQ(payload_text(p, "new_password"), OnlinePacket::_hash_password("n3w pass"));
    EXPECT_TRUE(payload_bool(p, "password_hashed"));
    EXPECT_EQ(server.raw_received().find("n3w pass"), std::string::npos);
    EXPECT_EQ(console.find("n3w pass"), std::string::npos) << console;

    prompts.clear();
    server.send(OnlinePacket::build(OnlineMsgType::CHANGE_PASSWORD_OK));
    ASSERT_TRUE(wait_for_prompt());
    EXPECT_EQ(prompts.last().kind, "information");
    EXPECT_EQ(prompts.last().title, "Success");
    EXPECT_EQ(prompts.last().text, "Password changed successfully!");
    // The stored password stays the old one.
    EXPECT_EQ(SettingsManager::instance().online_password, PASSWORD);
}

// ---- deleting the account

TEST_F(LobbyAccountsTest, deleting_the_account_needs_a_password_and_a_yes) {
    log_in();
    const QString confirm = QStringLiteral(
        "Are you sure you want to delete your account?\nThis action cannot be undone.\nEnter your password to confirm:");
    struct Case {
        const char* name;
        QVariant password;
        QVariant confirmation;  // invalid: no question expected
        bool asks;
        bool sends;
    };
    const Case cases[] = {
        {"password dialog cancelled", QVariant(), QVariant(), false, false},
        {"empty password", QString(), QVariant(), false, false},
        {"answered No", QStringLiteral("hunter2"), int(QMessageBox::No), true, false},
        {"box closed", QStringLiteral("hunter2"), QVariant(), true, false},
        {"answered Yes", QStringLiteral("hunter2"), int(QMessageBox::Yes), true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        prompts.clear();
        prompts.answer(c.password);
        if (c.asks) prompts.answer(c.confirmation);
        const std::size_t before = count_sent(OnlineMsgType::DELETE_ACCOUNT);
        button("btn_delete_account").click();
        ASSERT_EQ(prompts.shown().size(), c.asks ? 2u : 1u);
        EXPECT_EQ(prompts.shown()[0].kind, "secret_text");
        EXPECT_EQ(prompts.shown()[0].title, "Delete Account");
        EXPECT_EQ(prompts.shown()[0].text, confirm);
        if (c.asks) {
            EXPECT_EQ(prompts.shown()[1].kind, "warning_question");
            EXPECT_EQ(prompts.shown()[1].title, "Delete Account");
            // The password was asked for: the last question does not ask for it again.
            EXPECT_EQ(prompts.shown()[1].text,
                      "Are you sure you want to delete your account?\nThis action cannot be undone.");
            EXPECT_EQ(prompts.shown()[1].default_button, QMessageBox::No);
        }
        flush_client();
        EXPECT_EQ(count_sent(OnlineMsgType::DELETE_ACCOUNT), before + (c.sends ? 1u : 0u));
    }
    const OnlinePayload p = sent(OnlineMsgType::DELETE_ACCOUNT);
    EXPECT_EQ(payload_text(p, "password"), OnlinePacket::_hash_password("hunter2"));
    EXPECT_TRUE(payload_bool(p, "password_hashed"));

    prompts.clear();
    server.send(OnlinePacket::build(OnlineMsgType::DELETE_ACCOUNT_OK));
    ASSERT_TRUE(wait_for_prompt());
    EXPECT_EQ(prompts.last().kind, "information");
    EXPECT_EQ(prompts.last().title, "Info");
    EXPECT_EQ(prompts.last().text, "Account deleted successfully.");
    // The client does not end the connection on its own, but the account is gone: its
    // User ID, display name and password are offered neither now nor after the server ends
    // the connection, nor at the next start.
    EXPECT_TRUE(network->is_connected());
    EXPECT_EQ(status(), "Connected");
    EXPECT_EQ(SettingsManager::instance().online_user_id, "");
    EXPECT_EQ(SettingsManager::instance().online_player_name, "");
    EXPECT_EQ(SettingsManager::instance().online_password, "");
    server.close();
    ASSERT_TRUE(test::wait_until([&] { return status() == "Disconnected"; }));
    for (const char* name : {"txt_user_id", "txt_display_name", "txt_password"}) {
        SCOPED_TRACE(name);
        EXPECT_TRUE(field(name).text().isEmpty());
    }
}

// ---- administrator badge

TEST_F(LobbyAccountsTest, the_admin_badge_follows_the_server_and_goes_with_the_connection) {
    log_in();
    struct Step {
        const char* payload;
        bool shown;
    };
    const Step steps[] = {{R"({"is_admin": true})", true}, {R"({})", false}, {R"({"is_admin": true})", true},
                          {R"({"is_admin": false})", false}, {R"({"is_admin": true})", true}};
    for (const Step& s : steps) {
        SCOPED_TRACE(s.payload);
        server.send(packet(OnlineMsgType::ADMIN_STATUS, nlohmann::ordered_json::parse(s.payload)));
        flush_client();
        ASSERT_TRUE(wait_until([&] { return shown("lbl_admin_badge") == s.shown; }));
    }
    EXPECT_EQ(child<QLabel>("lbl_admin_badge").text(), QString::fromUtf8("🛡️ Admin"));
    server.close();
    ASSERT_TRUE(test::wait_until([&] { return status() == "Disconnected"; }));
    EXPECT_FALSE(shown("lbl_admin_badge"));
}

// ---- announcements

class LobbyAnnouncementTest : public LobbyAccountsTest {
protected:
    void SetUp() override {
        LobbyAccountsTest::SetUp();
        auto timer = std::make_unique<test::SteppedIntervalTimer>(clock);
        marquee = timer.get();
        lobby->findChild<AnnouncementBar*>(QStringLiteral("lbl_announcement"))->set_timer(std::move(timer));
        lobby->resize(1100, 700);
        lobby->show();
        log_in();
    }

    // Sends an announcement (nothing: without a message) and waits until the bar shows it,
    // or is hidden for an empty one.
    void announce(const char* message) {
        server.send(message ? packet(OnlineMsgType::ANNOUNCEMENT, Announcement{message}.to_payload())
                            : OnlinePacket::build(OnlineMsgType::ANNOUNCEMENT));
        if (message && *message) {
            const QString expected = marquee_text(QString::fromUtf8(message));
            ASSERT_TRUE(wait_until([&] { return bar().isVisible() && bar().text() == expected; }));
        } else {
            ASSERT_TRUE(wait_until([&] { return !bar().isVisible(); }));
        }
    }
    int bar_width() const { return bar().width(); }
    int text_width() const {
        bar().ensurePolished();
        return QFontMetrics(bar().font()).horizontalAdvance(bar().text());
    }

    test::TestClock clock;
    test::SteppedIntervalTimer* marquee = nullptr;
};

TEST_F(LobbyAnnouncementTest, an_announcement_scrolls_in_from_the_right_edge_two_pixels_every_50_ms) {
    announce("<b>Maintenance</b> at 10:00");
    ASSERT_TRUE(bar().isVisible());
    EXPECT_EQ(bar().text(), QString::fromUtf8("  📢 <b>Maintenance</b> at 10:00  "));
    EXPECT_EQ(bar().textFormat(), Qt::PlainText);
    EXPECT_TRUE(marquee->is_active());
    EXPECT_EQ(marquee->period_ms(), MARQUEE_PERIOD_MS);
    EXPECT_EQ(bar().height(), 28);

    const int w = bar_width();
    const int t = text_width();
    ASSERT_GT(w, 200);
    ASSERT_GT(t, 100);
    EXPECT_EQ(bar().indent(), w);
    marquee->advance(49);
    EXPECT_EQ(bar().indent(), w);
    marquee->advance(1);
    EXPECT_EQ(bar().indent(), w - 2);
    marquee->advance(9 * 50);
    EXPECT_EQ(bar().indent(), w - 20);

    // The offset runs up to text plus bar width, so the indent goes negative (the text
    // rests at the left edge), then the next step starts again at the right edge.
    const int last_tick = (t + w) / 2;  // the last offset 2k that does not exceed t + w
    marquee->advance(static_cast<std::int64_t>(last_tick - 10) * 50);
    EXPECT_EQ(bar().indent(), w - 2 * last_tick);
    EXPECT_LT(bar().indent(), 0);
    marquee->advance(50);
    EXPECT_EQ(bar().indent(), w);
    marquee->advance(50);
    EXPECT_EQ(bar().indent(), w - 2);
    EXPECT_EQ(bar().text(), QString::fromUtf8("  📢 <b>Maintenance</b> at 10:00  "));
}

TEST_F(LobbyAnnouncementTest, a_second_announcement_restarts_from_the_right_and_an_empty_one_hides_the_bar) {
    announce("First notice");
    const int w = bar_width();
    marquee->advance(20 * 50 + 25);  // mid-scroll, halfway through a period
    EXPECT_EQ(bar().indent(), w - 40);

    announce("Second notice");
    EXPECT_EQ(bar().text(), QString::fromUtf8("  📢 Second notice  "));
    EXPECT_EQ(bar().indent(), w);
    // The timer goes on with its own beat: the next step is 25 ms away, from offset 0.
    marquee->advance(25);
    EXPECT_EQ(bar().indent(), w - 2);

    announce(nullptr);  // no message withdraws it
    EXPECT_FALSE(bar().isVisible());
    EXPECT_TRUE(bar().text().isEmpty());
    EXPECT_FALSE(marquee->is_active());

    announce("Third");
    EXPECT_TRUE(bar().isVisible());
    announce("");
    EXPECT_FALSE(bar().isVisible());
    EXPECT_FALSE(marquee->is_active());
}

TEST_F(LobbyAnnouncementTest, a_disconnect_hides_the_bar_and_the_next_announcement_shows_it_again) {
    announce("Server restarts soon");
    ASSERT_TRUE(bar().isVisible());
    button("btn_login").click();  // Disconnect
    ASSERT_TRUE(test::wait_until([&] { return status() == "Disconnected"; }));
    EXPECT_FALSE(bar().isVisible());
    EXPECT_FALSE(marquee->is_active());
    marquee->advance(500);
    EXPECT_TRUE(bar().text().isEmpty());

    log_in();
    announce("Back again");
    EXPECT_TRUE(bar().isVisible());
    EXPECT_TRUE(marquee->is_active());
    EXPECT_EQ(bar().indent(), bar_width());
}

}  // namespace
}  // namespace korvane
