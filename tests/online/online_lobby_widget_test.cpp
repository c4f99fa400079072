// The lobby's connection group against the loopback battle server: where its fields come
// from, every way a login ends (accepted, refused, no answer, cancelled, connection
// refused or closed), what a disconnect clears, the hide toggles and the splitters.
#include "online/online_lobby_widget.h"

#include "core/credential_store.h"
#include "core/settings_manager.h"
#include "core/translation_manager.h"
#include "online/online_test_helpers.h"
#include "online/loopback_battle_server.h"
#include "protocol/online_codes.h"
#include "protocol/online_payloads.h"
#include "support/scripted_prompts.h"
#include "support/temp_dir.h"
#include "support/wait_until.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPushButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QSplitter>
#include <QTableWidget>
#include <QTextBrowser>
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

// Shorter than the 1000 ms connect time-out in lobby_timings(), so a connect that hangs is ended
// by the login bound and not by the network manager.
constexpr int LOGIN_TIMEOUT_MS = 300;

// The account the test server knows, and its server password.
const std::string USER_ID = "ayaka01";
// Some tests spell the two passwords out as "door 42" and "hunter2", so a change here or to
// PASSWORD has to be made in those literals too.
const std::string SERVER_PASSWORD = "door 42";

// The three styles are compared with the label's whole style sheet, so even a changed space or
// property order in the widget fails the tests.
const QString RED_STATUS = QStringLiteral("font-weight: bold; color: #FF5555;");
const QString ORANGE_STATUS = QStringLiteral("font-weight: bold; color: #FFAA00;");
const QString GREEN_STATUS = QStringLiteral("font-weight: bold; color: #55FF55;");

using test::wait_until;

// The ping interval of 60 s keeps periodic pings out of the recorded packets, which tests compare
// with exact lists such as PING, LOGIN, LOGOUT. The send and logout bounds are short so that a
// stuck step costs a test little.
OnlineTimings lobby_timings() {
    OnlineTimings t;
    t.connect_timeout_ms = 1000;
    t.send_timeout_ms = 300;
    t.logout_timeout_ms = 300;
    t.ping_interval_ms = 60000;
    return t;
}

// A server with one account behind a server password, as a real one answers: LOGIN_FAIL
// with its reason for a wrong server password or account password, else LOGIN_OK with
// the account's display name.
void serve_account(LoopbackBattleServer& server, const std::string& display_name = "Ayaka A.",
                   bool is_stealth = false) {
    // Tests see a PING ahead of the LOGIN on a connection, so the server has to answer it as well.
    server.reply(OnlineMsgType::PING, OnlinePacket::build(OnlineMsgType::PONG));
    // The handler stays in the server after this function returns, so it captures its values by
    // copy. A second serve_account() call replaces the first one's handler, which is how tests
    // change the display name or undo a canned refusal.
    server.on(OnlineMsgType::LOGIN, [display_name, is_stealth](const ReceivedPacket& p) {
        const auto fail = [](const char* reason) {
            LoginFail f;
            f.reason = reason;
            return LoopbackBattleServer::Reply{OnlinePacket::build(OnlineMsgType::LOGIN_FAIL, f.to_payload())};
        };
        // The server password is checked first, so a login with both passwords wrong is told
        // "Invalid server password".
        if (payload_text(p.payload, "server_password") != SERVER_PASSWORD) return fail("Invalid server password");
        // The client sends a digest, so the known password is hashed before the comparison. An
        // unknown id gets the same answer as a wrong password: "typo01" with the right password
        // still gives "Wrong password".
        if (payload_text(p.payload, "user_id") != USER_ID ||
            payload_text(p.payload, "password") != OnlinePacket::_hash_password(PASSWORD))
            return fail("Wrong password");
        // The player name is echoed from the LOGIN, while the display name is the server's own.
        // Tests keep the two different to see which one the lobby takes over.
        LoginOk ok{payload_text(p.payload, "player_name"), display_name, is_stealth};
        return LoopbackBattleServer::Reply{OnlinePacket::build(OnlineMsgType::LOGIN_OK, ok.to_payload())};
    });
}

// Gives each test its own server, settings file and credential store. The lobby is not built in
// SetUp(), so a test can change settings or server answers first and then call make_lobby().
class LobbyTest : public testing::Test {
protected:
    // The order matters: the file needs the port of the server, which is already running as a
    // member, and the settings instance is reset after both the file and the store are filled, so
    // that it starts from them.
    void SetUp() override {
        // The tests compare button, status and message texts in English.
        TranslationManager::set_language("en");
        store = std::make_shared<InMemoryCredentialStore>();
        store->set_entry("online_password", PASSWORD);
        store->set_entry("online_server_password", SERVER_PASSWORD);
        write_settings(server.port());
        SettingsManager::reset_instance_for_tests(settings_path(), store);
        serve_account(server);
    }
    // The lobby holds a plain pointer to the network manager, so it goes first. The settings
    // instance is cleared once no widget is left that could use it.
    void TearDown() override {
        lobby.reset();
        network.reset();
        SettingsManager::clear_instance_for_tests();
        // The language is set through a static call and would otherwise carry over into the next
        // test in the same process.
        TranslationManager::set_language("ja");
    }

    QString settings_path() const { return dir.file(QStringLiteral("app_settings.json")); }

    // The stored name "Ayaka" differs from the server's "Ayaka A.", so a check on the name tells
    // where it came from. No password is written, which lets tests look for one in the file later.
    void write_settings(int port) {
        const QJsonObject o{{"online_server_host", HOST},
                            {"online_server_port", port},
                            {"online_user_id", QString::fromStdString(USER_ID)},
                            {"online_player_name", QStringLiteral("Ayaka")},
                            {"online_stealth_mode", false}};
        dir.write_file(QStringLiteral("app_settings.json"), QJsonDocument(o).toJson());
    }

    // Reads the file anew at each call, so it shows what was really saved and not what the
    // settings instance holds. A missing or unreadable file gives an empty object.
    QJsonObject settings_on_disk() const {
        return QJsonDocument::fromJson(dir.read_file(QStringLiteral("app_settings.json"))).object();
    }

    // Replaces both the lobby and its manager, the old lobby first because it points at the old
    // manager. References from child() and signal spies on the earlier pair are no use after this
    // call, so tests take them afterwards.
    OnlineLobbyWidget& make_lobby(OnlineTimings timings = lobby_timings()) {
        lobby.reset();
        network = std::make_unique<OnlineNetworkManager>(timings);
        lobby = std::make_unique<OnlineLobbyWidget>(network.get());
        lobby->set_login_timeout_ms(LOGIN_TIMEOUT_MS);
        return *lobby;
    }

    // Finds a widget by object name and type at any depth. A missing one throws with its name,
    // which fails the test at once instead of crashing on a null pointer.
    template <typename T>
    T& child(const char* name) const {
        T* found = lobby->findChild<T*>(QString::fromLatin1(name));
        if (!found) throw std::runtime_error(std::string("no widget ") + name);
        return *found;
    }
    QLineEdit& field(const char* name) const { return child<QLineEdit>(name); }
    QPushButton& button(const char* name) const { return child<QPushButton>(name); }
    QString status() const { return child<QLabel>("lbl_connection_status").text(); }
    QString status_style() const { return child<QLabel>("lbl_connection_status").styleSheet(); }
    // Visible within the lobby (the lobby itself is never shown in most tests).
    bool shown(const char* name) const { return child<QWidget>(name).isVisibleTo(lobby.get()); }

    // QPushButton::click() does nothing on a disabled button, so a login button wrongly left
    // disabled shows up as a status that does not change.
    void click_login() { button("btn_login").click(); }
    bool wait_for_status(const QString& text, int timeout_ms = EVENT_WAIT_MS) {
        return wait_until([&] { return status() == text; }, timeout_ms);
    }
    // A failed ASSERT leaves only this helper, not the test that called it, so the test goes on
    // and its later checks fail too.
    void log_in() {
        click_login();
        ASSERT_TRUE(wait_for_status(QStringLiteral("Connected"))) << status().toStdString();
    }
    // The LOGIN packet the server received.
    OnlinePayload login_payload() const {
        // Takes the first LOGIN in the list, so it suits tests that look at a single login.
        for (const ReceivedPacket& p : server.packets())
            if (p.type == OnlineMsgType::LOGIN) return p.payload;
        // ASSERT macros need a void function, so the failure is recorded here and an empty payload
        // returned.
        ADD_FAILURE() << "no LOGIN";
        return {};
    }

    // Members are destroyed in reverse order: the lobby, then the manager it points at, and the
    // server and the directory last. Keep network above lobby for that reason.
    test::TempDataDir dir;
    LoopbackBattleServer server;
    std::shared_ptr<InMemoryCredentialStore> store;
    ScriptedPrompts prompts;
    std::unique_ptr<OnlineNetworkManager> network;
    std::unique_ptr<OnlineLobbyWidget> lobby;
};

// ---- where the fields come from

TEST_F(LobbyTest, starts_logged_out_with_the_fields_from_the_settings_and_the_passwords_from_the_store) {
    // Nothing is typed in this test, so each value below comes from SetUp()'s file or store, or is
    // the lobby's own start value.
    make_lobby();
    EXPECT_EQ(field("txt_host").text(), HOST);
    EXPECT_EQ(child<QSpinBox>("spin_port").value(), server.port());
    EXPECT_EQ(field("txt_user_id").text(), "ayaka01");
    EXPECT_EQ(field("txt_display_name").text(), "Ayaka");
    EXPECT_FALSE(child<QCheckBox>("chk_stealth").isChecked());
    // The passwords come from the credential store and are masked.
    EXPECT_EQ(field("txt_password").text(), "hunter2");
    EXPECT_EQ(field("txt_server_password").text(), "door 42");
    EXPECT_EQ(field("txt_password").echoMode(), QLineEdit::Password);
    EXPECT_EQ(field("txt_server_password").echoMode(), QLineEdit::Password);
    // Taking the passwords from the store must not copy them into the file.
    EXPECT_FALSE(settings_on_disk().contains("online_password"));

    EXPECT_EQ(status(), "Disconnected");
    EXPECT_EQ(status_style(), RED_STATUS);
    EXPECT_EQ(button("btn_login").text(), "Login");
    EXPECT_TRUE(button("btn_login").isEnabled());
    EXPECT_TRUE(shown("btn_register"));
    EXPECT_FALSE(shown("btn_cancel_login"));
    for (const char* hidden : {"lbl_admin_badge", "btn_stealth", "btn_change_name", "btn_change_password",
                               "btn_delete_account", "lbl_announcement", "btn_cancel_match", "lbl_match_status"})
        EXPECT_FALSE(shown(hidden)) << hidden;
    for (const char* disabled :
         {"btn_create_room", "btn_random_match", "btn_refresh_rooms", "btn_chat_send"})
        EXPECT_FALSE(button(disabled).isEnabled()) << disabled;
    EXPECT_FALSE(field("txt_chat_input").isEnabled());
    // No lobby state has arrived yet, so the count starts from zero.
    EXPECT_EQ(child<QLabel>("online_count_label").text(), "Online: 0");
}

// ---- login clicks that never reach the server

TEST_F(LobbyTest, an_empty_user_id_or_password_warns_and_opens_no_connection) {
    // One login attempt that has to stop at the lobby itself, with the warning it should give.
    struct Case {
        const char* name;
        const char* user_id;
        const char* password;
        const char* warning;
    };
    // Each row has just one field at fault. The blank id "   " is trimmed to nothing and so gets
    // the same warning as the empty one.
    const Case cases[] = {
        {"empty user id", "", "hunter2", "Enter your User ID to log in."},
        {"blank user id", "   ", "hunter2", "Enter your User ID to log in."},
        {"empty password", "ayaka01", "", "Enter your password to log in."},
    };
    make_lobby();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // One lobby serves all rows, so the earlier warning is dropped to let the count below be
        // exactly one.
        prompts.clear();
        field("txt_user_id").setText(QString::fromUtf8(c.user_id));
        field("txt_password").setText(QString::fromUtf8(c.password));
        click_login();
        // There is no wait before this check: the warning has to come from within the click.
        ASSERT_EQ(prompts.shown().size(), 1u);
        EXPECT_EQ(prompts.last().kind, "warning");
        EXPECT_EQ(prompts.last().title, "Error");
        EXPECT_EQ(prompts.last().text, c.warning);
        EXPECT_EQ(status(), "Disconnected");
        EXPECT_TRUE(button("btn_login").isEnabled());
    }
    // A connection opened by mistake would reach the server a little later, so the count is read
    // after a pause. It covers all three rows.
    settle(100);
    EXPECT_EQ(server.connection_count(), 0);
}

// ---- accepted

TEST_F(LobbyTest, an_accepted_login_shows_the_logged_in_look_and_stores_the_servers_display_name) {
    // Replaces the handler from SetUp(). The settings say stealth is off, so the stealth look
    // checked below can only come from the server's answer.
    serve_account(server, "Ayaka A.", /*is_stealth=*/true);
    make_lobby();
    // The capture covers the login from the click to "Connected", so a password printed at any
    // step in between is found below.
    testing::internal::CaptureStdout();
    // The checks after the click run before the test waits for events, so they see the lobby as
    // the click itself left it.
    click_login();
    // Until the server answers: connecting, both buttons disabled, the wait cancellable.
    EXPECT_EQ(status(), "Connecting...");
    EXPECT_EQ(status_style(), ORANGE_STATUS);
    EXPECT_FALSE(button("btn_login").isEnabled());
    EXPECT_FALSE(button("btn_register").isEnabled());
    EXPECT_TRUE(shown("btn_cancel_login"));
    ASSERT_TRUE(wait_for_status(QStringLiteral("Connected")));
    const std::string console = testing::internal::GetCapturedStdout();

    EXPECT_EQ(status_style(), GREEN_STATUS);
    EXPECT_EQ(button("btn_login").text(), "Disconnect");
    EXPECT_TRUE(button("btn_login").isEnabled());
    EXPECT_FALSE(shown("btn_register"));
    EXPECT_FALSE(shown("btn_cancel_login"));
    for (const char* enabled : {"btn_create_room", "btn_random_match", "btn_refresh_rooms", "btn_chat_send"})
        EXPECT_TRUE(button(enabled).isEnabled()) << enabled;
    EXPECT_TRUE(field("txt_chat_input").isEnabled());
    EXPECT_FALSE(field("txt_user_id").isEnabled());
    EXPECT_FALSE(field("txt_password").isEnabled());
    EXPECT_FALSE(shown("chk_stealth"));
    // The LOGIN asked for no stealth and the server answered with stealth on: the answer wins.
    EXPECT_TRUE(lobby->is_stealth());
    EXPECT_EQ(button("btn_stealth").text(), QString::fromUtf8("👻 Stealth ON"));
    for (const char* account : {"btn_stealth", "btn_change_name", "btn_change_password", "btn_delete_account"})
        EXPECT_TRUE(shown(account)) << account;
    EXPECT_FALSE(shown("lbl_admin_badge"));

    // What went out: PING, then LOGIN with the password's digest and the server password.
    EXPECT_EQ(server.types(), (std::vector<std::string>{"PING", "LOGIN"}));
    const OnlinePayload login = login_payload();
    EXPECT_EQ(payload_text(login, "player_name"), "Ayaka");
    EXPECT_EQ(payload_text(login, "user_id"), USER_ID);
    EXPECT_EQ(payload_text(login, "password"), OnlinePacket::_hash_password(PASSWORD));
    EXPECT_EQ(payload_text(login, "server_password"), SERVER_PASSWORD);
    // The fallback is true, so a LOGIN that lacks the key would fail here. The key has to be there
    // and be false.
    EXPECT_FALSE(payload_bool(login, "stealth", true));

    // The server's display name replaces the field and the stored name, and is saved; the
    // passwords stay out of the file and out of the console.
    EXPECT_EQ(field("txt_display_name").text(), "Ayaka A.");
    // The name is checked in three places because each can go wrong alone: the field on screen,
    // the settings in memory and the file.
    EXPECT_EQ(SettingsManager::instance().online_player_name, "Ayaka A.");
    const QJsonObject disk = settings_on_disk();
    EXPECT_EQ(disk.value("online_player_name").toString(), "Ayaka A.");
    EXPECT_FALSE(disk.contains("online_password"));
    EXPECT_FALSE(disk.contains("online_server_password"));
    // Searching the raw bytes also finds a password saved under some other key, which the two key
    // checks above would miss.
    const QByteArray raw = dir.read_file(QStringLiteral("app_settings.json"));
    EXPECT_FALSE(raw.contains("hunter2"));
    EXPECT_FALSE(raw.contains("door 42"));
    EXPECT_EQ(console.find(PASSWORD), std::string::npos) << console;
    EXPECT_EQ(console.find(SERVER_PASSWORD), std::string::npos) << console;
    EXPECT_TRUE(prompts.shown().empty());
}

TEST_F(LobbyTest, typed_fields_are_trimmed_and_an_empty_display_name_logs_in_as_the_user_id) {
    // The account exists but has no display name, so LOGIN_OK carries an empty one.
    serve_account(server, /*display_name=*/"");
    make_lobby();
    // The host is checked only through the login that follows, which has to reach the server in
    // spite of the spaces.
    field("txt_host").setText(QStringLiteral("  127.0.0.1 "));
    field("txt_user_id").setText(QStringLiteral(" ayaka01 "));
    // Three spaces are trimmed to an empty name, and the LOGIN then carries the id "ayaka01" as
    // the player name.
    field("txt_display_name").setText(QStringLiteral("   "));
    child<QCheckBox>("chk_stealth").setChecked(true);
    log_in();
    const OnlinePayload login = login_payload();
    EXPECT_EQ(payload_text(login, "player_name"), USER_ID);
    EXPECT_EQ(payload_text(login, "user_id"), USER_ID);
    EXPECT_TRUE(payload_bool(login, "stealth"));
    // An accepted login without a display name leaves the stored one alone, and nothing
    // typed in the group is saved.
    EXPECT_EQ(SettingsManager::instance().online_player_name, "Ayaka");
    EXPECT_EQ(settings_on_disk().value("online_player_name").toString(), "Ayaka");
    EXPECT_FALSE(lobby->is_stealth());  // the server's answer decides
    EXPECT_EQ(button("btn_stealth").text(), QString::fromUtf8("🟢 Online"));
}

// ---- refused by the server

TEST_F(LobbyTest, a_refused_login_closes_the_connection_then_shows_the_reason) {
    // One refusal: the passwords typed, how the server refuses, and the text the box has to show.
    struct Case {
        const char* name;
        const char* password;
        const char* server_password;
        bool bare_refusal;  // LOGIN_FAIL without a reason
        const char* reason;
    };
    // The first two rows are refused by serve_account()'s own checks, the other two by a fixed
    // reply although both passwords are right. The markup row must come through character for
    // character, with "&amp;" still written out.
    const Case cases[] = {
        {"wrong password", "hunter3", "door 42", false, "Wrong password"},
        {"wrong server password", "hunter2", "", false, "Invalid server password"},
        {"no reason given", "hunter2", "door 42", true, "Unknown"},
        {"reason with markup", "hunter2", "door 42", false, "<b>Banned</b> &amp; gone"},
    };
    // The rows share one lobby, so each one also shows that a refusal leaves it fit for another
    // attempt.
    make_lobby();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.bare_refusal) {
            server.reply(OnlineMsgType::LOGIN, OnlinePacket::build(OnlineMsgType::LOGIN_FAIL));
        } else if (std::string_view(c.reason).find('<') != std::string_view::npos) {
            // serve_account() has no reason with markup in it, so this one is sent as a fixed
            // LOGIN_FAIL whatever was typed.
            LoginFail f;
            f.reason = c.reason;
            server.reply(OnlineMsgType::LOGIN, OnlinePacket::build(OnlineMsgType::LOGIN_FAIL, f.to_payload()));
        } else {
            // The refusal now follows from what is typed: "hunter3" has another digest, and the
            // empty server password is not "door 42".
            serve_account(server);
        }
        prompts.clear();
        // While the box is up the connection is already closed and the lobby usable again.
        bool closed_before_box = false;
        // Filled by the callback while the box is up. Looking only after the box is gone could not
        // show which came first, the closing or the message.
        QString status_at_box;
        prompts.on_shown = [&](const ScriptedPrompts::Shown&) {
            closed_before_box = !network->is_connected();
            status_at_box = status();
        };
        field("txt_password").setText(QString::fromUtf8(c.password));
        field("txt_server_password").setText(QString::fromUtf8(c.server_password));
        // A display name typed for this login only, unlike the stored one.
        field("txt_display_name").setText(QStringLiteral("Typed Name"));
        // The count before the click is the index of the connection about to open: 0 for the first
        // row, 1 for the second. The packet check below then looks at this row's connection only.
        const int connection = server.connection_count();
        click_login();
        ASSERT_TRUE(wait_until([&] { return !prompts.shown().empty(); }));
        ASSERT_EQ(prompts.shown().size(), 1u);
        EXPECT_EQ(prompts.last().kind, "warning");
        EXPECT_EQ(prompts.last().title, "Login Failed");
        EXPECT_EQ(prompts.last().text, QString::fromUtf8(c.reason));
        EXPECT_TRUE(closed_before_box);
        EXPECT_EQ(status_at_box, "Disconnected");
        // What was typed serves the next attempt.
        EXPECT_EQ(field("txt_display_name").text(), "Typed Name");
        EXPECT_EQ(status_style(), RED_STATUS);
        EXPECT_EQ(button("btn_login").text(), "Login");
        EXPECT_TRUE(button("btn_login").isEnabled());
        EXPECT_TRUE(button("btn_register").isEnabled());
        EXPECT_TRUE(shown("btn_register"));
        ASSERT_TRUE(server.wait_for_peer_close(EVENT_WAIT_MS, connection));
        // A refused login still says LOGOUT before the connection closes.
        EXPECT_EQ(server.types(connection), (std::vector<std::string>{"PING", "LOGIN", "LOGOUT"}));
        // The callback refers to locals of this loop pass, so it is removed before they go out of
        // scope.
        prompts.on_shown = nullptr;
    }
    // The right password gets in afterwards.
    serve_account(server);
    field("txt_password").setText(QStringLiteral("hunter2"));
    field("txt_server_password").setText(QStringLiteral("door 42"));
    log_in();
}

// ---- no connection, no answer, cancelled, closed

TEST_F(LobbyTest, a_refused_connection_shows_connection_failed_and_the_user_may_try_again_at_once) {
    make_lobby();
    // Nothing listens on this port, so the system refuses the connection right away, long before
    // any time-out.
    child<QSpinBox>("spin_port").setValue(unused_port());
    click_login();
    ASSERT_TRUE(wait_for_status(QStringLiteral("Connection Failed")));
    EXPECT_EQ(status_style(), RED_STATUS);
    EXPECT_EQ(button("btn_login").text(), "Login");
    EXPECT_TRUE(button("btn_login").isEnabled());
    EXPECT_TRUE(button("btn_register").isEnabled());
    EXPECT_FALSE(shown("btn_cancel_login"));
    EXPECT_TRUE(prompts.shown().empty());  // the system's text is not shown

    // The same lobby and manager are used again, so the failed attempt must have left nothing
    // behind that blocks a new one.
    child<QSpinBox>("spin_port").setValue(server.port());
    log_in();
}

TEST_F(LobbyTest, a_server_that_never_answers_the_login_ends_in_connection_failed) {
    // An empty Reply sends nothing and keeps the connection open. The PING is still answered, so
    // only the login's answer is missing.
    server.on(OnlineMsgType::LOGIN, [](const ReceivedPacket&) { return LoopbackBattleServer::Reply{}; });
    make_lobby();
    // The count stays at 0 because the wait is ended by the lobby's own bound, and not by a
    // failure the network manager reports.
    QSignalSpy failed(network.get(), &OnlineNetworkManager::connection_failed);
    // Taken before the click, so the measured time covers the whole wait. The check below asks for
    // at least 270 of the 300 ms.
    const auto start = std::chrono::steady_clock::now();
    click_login();
    ASSERT_TRUE(server.wait_for_type(OnlineMsgType::LOGIN, EVENT_WAIT_MS));
    ASSERT_TRUE(wait_for_status(QStringLiteral("Connection Failed")));
    // Not before the bound (a coarse Qt timer may fire up to 5 % early).
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(LOGIN_TIMEOUT_MS * 9 / 10));
    EXPECT_EQ(status_style(), RED_STATUS);
    EXPECT_TRUE(button("btn_login").isEnabled());
    EXPECT_TRUE(button("btn_register").isEnabled());
    EXPECT_FALSE(network->is_connected());
    // The unanswered connection is closed politely.
    ASSERT_TRUE(server.wait_for_peer_close(EVENT_WAIT_MS));
    EXPECT_EQ(server.types(), (std::vector<std::string>{"PING", "LOGIN", "LOGOUT"}));
    EXPECT_TRUE(prompts.shown().empty());
    EXPECT_EQ(failed.count(), 0);
}

TEST_F(LobbyTest, a_connect_that_hangs_past_the_login_bound_is_abandoned) {
    // This server does not accept, so the connect stays pending: it neither succeeds nor is
    // refused.
    LoopbackBattleServer silent(LoopbackBattleServer::Options{/*accept_connections=*/false});
    make_lobby();
    // Both signals must stay silent: once the lobby has given up, the late end of the connect must
    // not be reported as a success or as a failure.
    QSignalSpy connected(network.get(), &OnlineNetworkManager::connected);
    QSignalSpy failed(network.get(), &OnlineNetworkManager::connection_failed);
    child<QSpinBox>("spin_port").setValue(silent.port());
    click_login();
    ASSERT_TRUE(wait_for_status(QStringLiteral("Connection Failed")));
    // The connect's own time-out (1000 ms) passes without a trace of the attempt.
    settle(lobby_timings().connect_timeout_ms + 300);
    // About 1600 ms have passed since the click, 300 up to the login bound and 1300 in the pause,
    // so the connect's 1000 ms are over.
    EXPECT_EQ(status(), "Connection Failed");
    EXPECT_EQ(connected.count(), 0);
    EXPECT_EQ(failed.count(), 0);
    EXPECT_TRUE(button("btn_login").isEnabled());
}

TEST_F(LobbyTest, cancel_ends_the_wait_and_returns_to_the_logged_out_look) {
    // Says which of the two waits is cancelled: the one for the login's answer or the one for the
    // connect.
    struct Case {
        const char* name;
        bool server_accepts;
    };
    const Case cases[] = {{"waiting for the answer", true}, {"waiting for the connect", false}};
    // The login would stay unanswered, so what ends the wait here is the cancel click.
    server.on(OnlineMsgType::LOGIN, [](const ReceivedPacket&) { return LoopbackBattleServer::Reply{}; });
    LoopbackBattleServer silent(LoopbackBattleServer::Options{/*accept_connections=*/false});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new lobby and manager for each row, so a late event from the first row cannot be
        // counted in the second.
        make_lobby();
        QSignalSpy failed(network.get(), &OnlineNetworkManager::connection_failed);
        child<QSpinBox>("spin_port").setValue(c.server_accepts ? server.port() : silent.port());
        click_login();
        if (c.server_accepts) {
            ASSERT_TRUE(server.wait_for_type(OnlineMsgType::LOGIN, EVENT_WAIT_MS));
            // The server may have the LOGIN before the manager reports itself connected, so both
            // are awaited and the cancel falls in the wait for the answer.
            ASSERT_TRUE(wait_until([&] { return network->is_connected(); }));
            settle(20);
        }
        button("btn_cancel_login").click();
        // Checked straight after the click with no wait: cancelling has to restore the look at
        // once, even while the connect is still pending.
        EXPECT_EQ(status(), "Disconnected");
        EXPECT_EQ(status_style(), RED_STATUS);
        EXPECT_EQ(button("btn_login").text(), "Login");
        EXPECT_TRUE(button("btn_login").isEnabled());
        EXPECT_TRUE(button("btn_register").isEnabled());
        EXPECT_FALSE(shown("btn_cancel_login"));
        EXPECT_FALSE(network->is_connected());
        if (c.server_accepts) {
            // Only the first row opens a connection on this server, so no index is needed.
            ASSERT_TRUE(server.wait_for_peer_close(EVENT_WAIT_MS));
            EXPECT_EQ(server.types(), (std::vector<std::string>{"PING", "LOGIN", "LOGOUT"}));
        }
        // Neither the bound nor the connect's own time-out brings the attempt back.
        settle(lobby_timings().connect_timeout_ms + 300);
        EXPECT_EQ(status(), "Disconnected");
        EXPECT_EQ(failed.count(), 0);
        EXPECT_TRUE(prompts.shown().empty());
    }
}

TEST_F(LobbyTest, a_connection_that_closes_returns_to_the_logged_out_look_without_a_message) {
    // How the connection ends, and whether that happens in place of the login's answer or after a
    // finished login.
    struct Case {
        const char* name;
        Fault fault;
        bool during_login;
    };
    const Case cases[] = {
        {"closed instead of an answer", Fault::CLOSE, true},
        {"reset instead of an answer", Fault::RESET, true},
        {"closed while logged in", Fault::CLOSE, false},
        {"reset while logged in", Fault::RESET, false},
    };
    make_lobby();
    // The reference holds for the whole test because make_lobby() is called once. Another call
    // would destroy the widget behind it.
    auto& chat = child<QTextBrowser>("chat_display");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.during_login) {
            // The fault is copied into the handler, which stays in the server after this loop
            // pass.
            server.on(OnlineMsgType::LOGIN, [f = c.fault](const ReceivedPacket&) {
                return LoopbackBattleServer::Reply{{}, f};
            });
            click_login();
            ASSERT_TRUE(server.wait_for_type(OnlineMsgType::LOGIN, EVENT_WAIT_MS));
        } else {
            // Puts back a handler that accepts logins, since the rows before left one that ends
            // the connection.
            serve_account(server);
            log_in();
            // Stands for chat received so far. The checks below want it kept, unlike the account
            // buttons, which go.
            chat.setPlainText(QStringLiteral("Global chat so far"));
            c.fault == Fault::CLOSE ? server.close() : server.reset();
        }
        // The click or the login moved the status away from "Disconnected", so seeing it again
        // means that the loss was noticed.
        ASSERT_TRUE(wait_for_status(QStringLiteral("Disconnected")));
        EXPECT_EQ(status_style(), RED_STATUS);
        EXPECT_EQ(button("btn_login").text(), "Login");
        EXPECT_TRUE(button("btn_login").isEnabled());
        EXPECT_TRUE(shown("btn_register"));
        EXPECT_TRUE(button("btn_register").isEnabled());
        EXPECT_TRUE(prompts.shown().empty());
        // In the first two rows the login never finished, so there was no logged-in look to take
        // back.
        if (!c.during_login) {
            for (const char* gone : {"lbl_admin_badge", "btn_stealth", "btn_change_name", "btn_change_password",
                                     "btn_delete_account"})
                EXPECT_FALSE(shown(gone)) << gone;
            EXPECT_TRUE(field("txt_user_id").isEnabled());
            EXPECT_TRUE(field("txt_password").isEnabled());
            EXPECT_TRUE(shown("chk_stealth"));
            EXPECT_FALSE(button("btn_create_room").isEnabled());
            EXPECT_FALSE(field("txt_chat_input").isEnabled());
            // The public chat stays.
            EXPECT_EQ(chat.toPlainText(), "Global chat so far");
        }
    }
}

// ---- disconnect by the user

TEST_F(LobbyTest, disconnect_logs_out_and_the_fields_come_back_from_the_settings) {
    make_lobby();
    // The login has to work with this typed host, while the stored one stays HOST and comes back
    // after the logout.
    field("txt_host").setText(QStringLiteral(" localhost "));
    // Three names tell the sources apart: "Typed" from the field, "Ayaka" from the file and "Ayaka
    // A." from the server.
    field("txt_display_name").setText(QStringLiteral("Typed"));
    field("txt_password").setText(QStringLiteral("hunter2"));
    log_in();
    EXPECT_EQ(payload_text(login_payload(), "player_name"), "Typed");
    // LOGIN_OK carried the display name, which is now the stored one.
    field("txt_host").setText(QStringLiteral("typed.example"));
    // Changed while logged in, so the logout has to overwrite it with the stored port.
    child<QSpinBox>("spin_port").setValue(2000);
    field("txt_server_password").setText(QStringLiteral("typed server pw"));

    // The login button serves as the disconnect button while logged in.
    button("btn_login").click();
    // disconnected() ran before the click returned.
    EXPECT_EQ(status(), "Disconnected");
    EXPECT_FALSE(network->is_connected());
    ASSERT_TRUE(server.wait_for_peer_close(EVENT_WAIT_MS));
    EXPECT_EQ(server.types(), (std::vector<std::string>{"PING", "LOGIN", "LOGOUT"}));
    // Neither " localhost " nor "typed.example" survives: what was typed for one login was not
    // saved.
    EXPECT_EQ(field("txt_host").text(), HOST);
    EXPECT_EQ(child<QSpinBox>("spin_port").value(), server.port());
    EXPECT_EQ(field("txt_display_name").text(), "Ayaka A.");
    EXPECT_EQ(field("txt_user_id").text(), "ayaka01");
    // The password fields keep what they hold.
    EXPECT_EQ(field("txt_server_password").text(), "typed server pw");
    EXPECT_EQ(field("txt_password").text(), "hunter2");
    EXPECT_EQ(button("btn_login").text(), "Login");
    EXPECT_TRUE(button("btn_login").isEnabled());
}

TEST_F(LobbyTest, a_typed_user_id_stays_and_a_changed_setting_reaches_the_field_at_once) {
    // The reference stays good because this test does not reset the settings instance.
    SettingsManager& settings = SettingsManager::instance();
    make_lobby();
    // A refused login keeps what was typed, and so does a settings change that is not the id's.
    field("txt_user_id").setText(QStringLiteral("typo01"));
    click_login();
    ASSERT_TRUE(wait_until([&] { return !prompts.shown().empty(); }, EVENT_WAIT_MS));
    ASSERT_TRUE(wait_for_status(QStringLiteral("Disconnected")));
    EXPECT_EQ(field("txt_user_id").text(), "typo01");
    // The stored id is still "ayaka01", so this refresh brings no change of id and must leave
    // "typo01" alone.
    lobby->refresh_from_settings();
    EXPECT_EQ(field("txt_user_id").text(), "typo01");
    EXPECT_EQ(settings.online_user_id, USER_ID) << "a refused id is not stored";

    // A User ID set in the settings shows at once, even over a typed one.
    settings.online_user_id = "";
    // Going from "ayaka01" to empty counts as a change, so the field is overwritten even though
    // the new value is blank.
    lobby->refresh_from_settings();
    EXPECT_EQ(field("txt_user_id").text(), "");

    // A new user types the id and logs in: it becomes the setting and outlives the logout.
    field("txt_user_id").setText(QString::fromStdString(USER_ID));
    log_in();
    EXPECT_EQ(settings_on_disk().value("online_user_id").toString().toStdString(), USER_ID);
    // While logged in the field shows the id in use; a change waits for the logout.
    settings.online_user_id = "other01";
    // The stored id has changed, but the running session still belongs to "ayaka01", so the field
    // must not follow yet.
    lobby->refresh_from_settings();
    EXPECT_EQ(field("txt_user_id").text().toStdString(), USER_ID);
    button("btn_login").click();
    ASSERT_TRUE(wait_for_status(QStringLiteral("Disconnected")));
    // The change held back during the session shows once the logout is done.
    EXPECT_EQ(field("txt_user_id").text(), "other01");

    // The server knows only this account, so the id is put back for the second login.
    settings.online_user_id = USER_ID;
    lobby->refresh_from_settings();
    log_in();
    // Here the server ends the session instead of the user. The stored id is the one in use, so
    // the field must not change.
    server.close();
    ASSERT_TRUE(wait_for_status(QStringLiteral("Disconnected")));
    EXPECT_EQ(field("txt_user_id").text().toStdString(), USER_ID) << "a dropped connection keeps the id";
}

TEST_F(LobbyTest, the_refresh_button_asks_for_the_room_list) {
    make_lobby();
    log_in();
    button("btn_refresh_rooms").click();
    ASSERT_TRUE(server.wait_for_type(OnlineMsgType::ROOM_LIST, EVENT_WAIT_MS));
    // The request has to be the last packet, so nothing else is sent after it.
    EXPECT_EQ(server.types().back(), "ROOM_LIST");
}

// ---- users and the hide toggles

QStringList item_texts(const QListWidget& list) {
    // Collects the texts in row order, so a comparison checks the order as well as the names.
    QStringList texts;
    for (int i = 0; i < list.count(); ++i) texts << list.item(i)->text();
    return texts;
}

TEST_F(LobbyTest, users_online_follow_the_hide_toggles_and_go_at_disconnect) {
    make_lobby();
    log_in();
    LobbyState state;
    // The user is listed as "Ayaka", the name sent at login, and not under the display name "Ayaka
    // A.". The details tie that name to the id "ayaka01".
    state.online_users = {"Ayaka", "Abby", "<b>crab</b>", "Zed"};
    state.online_user_details = {{"Ayaka", "ayaka01"}, {"Abby", "abby"}, {"<b>crab</b>", "crab"}, {"Zed", "zed"}};
    state.online_count = 4;
    server.send(OnlinePacket::build(OnlineMsgType::LOBBY_STATE, state.to_payload()));
    auto& users = child<QListWidget>("user_list");
    // Four users less the own one leaves three rows, while the label below still counts all four.
    ASSERT_TRUE(wait_until([&] { return users.count() == 3; }));
    EXPECT_EQ(child<QLabel>("online_count_label").text(), "Online: 4");
    // The own name is left out; names are shown as they are, markup included.
    EXPECT_EQ(item_texts(users), (QStringList{"Abby", "<b>crab</b>", "Zed"}));
    // The tooltip is rich text, so the name must be escaped there. The list item holds the same
    // name unescaped.
    EXPECT_EQ(users.item(1)->toolTip(), "<qt>Double-click to DM &lt;b&gt;crab&lt;/b&gt;</qt>");
    // The three other users and the entry for the whole channel make four.
    EXPECT_EQ(child<QComboBox>("cmb_dm_target").count(), 4);

    auto& hide_names = child<QCheckBox>("chk_hide_names");
    hide_names.click();
    EXPECT_EQ(item_texts(users), (QStringList{"Player 1", "Player 2", "Player 3"}));
    // A tooltip would give away the name that the row now hides.
    EXPECT_TRUE(users.item(0)->toolTip().isEmpty());
    EXPECT_TRUE(settings_on_disk().value("online_hide_names").toBool());
    // The filter is trimmed, ignores case and works on the real names even while they are hidden:
    // "ab" is in "Abby" and "crab" but not in "Zed". The remaining rows are numbered again from 1.
    child<QLineEdit>("txt_user_filter").setText(QStringLiteral(" AB "));
    EXPECT_EQ(item_texts(users), (QStringList{"Player 1", "Player 2"}));  // Abby and crab, in order
    // The filter still applies, so "Zed" stays out when the names return.
    hide_names.click();
    EXPECT_EQ(item_texts(users), (QStringList{"Abby", "<b>crab</b>"}));
    EXPECT_FALSE(settings_on_disk().value("online_hide_names").toBool());

    auto& hide_chat = child<QCheckBox>("chk_hide_chat");
    hide_chat.click();
    EXPECT_FALSE(shown("chat_user_splitter"));
    // Both toggles must lie outside the hidden splitter, or the user could not bring the chat
    // back.
    EXPECT_TRUE(shown("chk_hide_chat"));
    EXPECT_TRUE(shown("chk_hide_names"));
    EXPECT_TRUE(settings_on_disk().value("online_hide_chat").toBool());
    hide_chat.click();
    EXPECT_TRUE(shown("chat_user_splitter"));

    server.close();
    ASSERT_TRUE(wait_for_status(QStringLiteral("Disconnected")));
    EXPECT_EQ(users.count(), 0);
    EXPECT_EQ(child<QLabel>("online_count_label").text(), "Online: 0");
    auto& targets = child<QComboBox>("cmb_dm_target");
    // Only the entry for the whole channel is left. Its data is empty, as it stands for no single
    // user.
    ASSERT_EQ(targets.count(), 1);
    EXPECT_EQ(targets.itemText(0), "-- All (Channel) --");
    EXPECT_TRUE(targets.itemData(0).toString().isEmpty());
}

TEST_F(LobbyTest, stored_hide_toggles_apply_at_start_and_the_tab_can_set_them) {
    // Set before the lobby is built, because the toggles are taken from the settings at the start.
    SettingsManager::instance().online_hide_chat = true;
    make_lobby();
    EXPECT_TRUE(child<QCheckBox>("chk_hide_chat").isChecked());
    EXPECT_FALSE(shown("chat_user_splitter"));
    // The first value is for the chat and the second for the names. The call has to change the
    // check boxes, the view and the settings together.
    lobby->set_hide_toggles(false, true);
    EXPECT_TRUE(shown("chat_user_splitter"));
    EXPECT_TRUE(child<QCheckBox>("chk_hide_names").isChecked());
    EXPECT_FALSE(SettingsManager::instance().online_hide_chat);
    EXPECT_TRUE(SettingsManager::instance().online_hide_names);
}

TEST_F(LobbyTest, channel_buttons_select_one_channel_and_the_dm_row_shows_only_on_dm) {
    // Set before the lobby is built, so it plays the part of a channel remembered from an earlier
    // run.
    SettingsManager::instance().online_last_channel = "DM";
    make_lobby();
    // A stored DM channel selects no button at start.
    for (const char* name : {"btn_channel_Global", "btn_channel_JP", "btn_channel_EN", "btn_channel_DM"})
        EXPECT_FALSE(button(name).isChecked()) << name;
    EXPECT_FALSE(shown("dm_row"));
    // One channel click with the channel it must store and whether the direct message row shows
    // afterwards.
    struct Step {
        const char* button;
        const char* channel;
        bool dm_row;
    };
    // DM stands between two other channels, so its row has to appear on the way in and go again on
    // the way out.
    const Step steps[] = {{"btn_channel_EN", "EN", false},
                          {"btn_channel_DM", "DM", true},
                          {"btn_channel_Global", "Global", false}};
    for (const Step& step : steps) {
        SCOPED_TRACE(step.channel);
        button(step.button).click();
        for (const char* name : {"btn_channel_Global", "btn_channel_JP", "btn_channel_EN", "btn_channel_DM"})
            EXPECT_EQ(button(name).isChecked(), std::string_view(name) == step.button) << name;
        EXPECT_EQ(shown("dm_row"), step.dm_row);
        EXPECT_EQ(SettingsManager::instance().online_last_channel, step.channel);
        // Only the selected DM button is purple.
        EXPECT_EQ(button("btn_channel_DM").styleSheet().contains("#663399"), step.dm_row);
    }
}

// ---- splitters

// Drags a splitter's handle by dx pixels, as the mouse does.
void drag_handle(QSplitter& splitter, int dx) {
    // Handle 1 lies between the first two panes. QSplitter keeps handle 0 hidden, so it cannot be
    // dragged.
    QWidget* handle = splitter.handle(1);
    const QPointF local(handle->width() / 2.0, handle->height() / 2.0);
    const auto send = [&](QEvent::Type type, QPointF at, Qt::MouseButtons buttons) {
        // A mouse event carries a local and a global position, and both must name the same point
        // for the drag to move the right distance. sendEvent() delivers at once, so the drag is
        // complete when drag_handle() returns.
        QMouseEvent event(type, at, handle->mapToGlobal(at), Qt::LeftButton, buttons, Qt::NoModifier);
        QApplication::sendEvent(handle, &event);
    };
    send(QEvent::MouseButtonPress, local, Qt::LeftButton);
    send(QEvent::MouseMove, local + QPointF(dx, 0), Qt::LeftButton);
    // By the time of a release no button is held any more, hence NoButton.
    send(QEvent::MouseButtonRelease, local + QPointF(dx, 0), Qt::NoButton);
}

void show_laid_out(QWidget& w) {
    // The fixed size makes pane widths comparable between one lobby and the next.
    w.resize(1200, 700);
    w.show();
    // Polish and lay out first, so the panes' minimum sizes hold from here on.
    settle(50);
}

TEST_F(LobbyTest, splitter_positions_chosen_by_the_user_come_back_after_a_restart) {
    make_lobby();
    show_laid_out(*lobby);
    auto& outer = child<QSplitter>("lobby_splitter");
    auto& inner = child<QSplitter>("chat_user_splitter");
    // Kept to prove below that the drag moved something. Without that, a restart that merely gives
    // the start sizes would pass.
    const QList<int> start_outer = outer.sizes();
    drag_handle(outer, 80);
    drag_handle(inner, -40);
    // These are copies, so they can still be compared after make_lobby() has destroyed the
    // splitters they came from.
    const QList<int> outer_sizes = outer.sizes();
    const QList<int> inner_sizes = inner.sizes();
    ASSERT_NE(outer_sizes, start_outer);
    // The settings keep the sizes as std::vector, and Qt returns a QList.
    const std::vector<int> stored_outer(outer_sizes.begin(), outer_sizes.end());
    const std::vector<int> stored_inner(inner_sizes.begin(), inner_sizes.end());
    EXPECT_EQ(SettingsManager::instance().online_lobby_splitter_sizes, stored_outer);
    EXPECT_EQ(SettingsManager::instance().online_lobby_chat_user_splitter_sizes, stored_inner);

    SettingsManager::reset_instance_for_tests(settings_path(), store);  // a restart reads the file
    make_lobby();
    show_laid_out(*lobby);
    // The splitters are looked up again because outer and inner belonged to the lobby that is
    // gone.
    EXPECT_EQ(child<QSplitter>("lobby_splitter").sizes(), outer_sizes);
    EXPECT_EQ(child<QSplitter>("chat_user_splitter").sizes(), inner_sizes);
}

TEST_F(LobbyTest, stored_splitter_sizes_that_do_not_fit_give_the_start_sizes) {
    make_lobby();
    show_laid_out(*lobby);
    // No sizes are stored at this point, so these are the start sizes each bad value has to fall
    // back to.
    const QList<int> start = child<QSplitter>("lobby_splitter").sizes();
    // The three bad values are a wrong number of sizes, a negative size and sizes that are all
    // zero.
    for (const std::vector<int>& stored : {std::vector<int>{300, 200, 100}, std::vector<int>{-5, 400},
                                           std::vector<int>{0, 0}}) {
        // Stored before the lobby is rebuilt, so that it meets the bad value while it sets up its
        // splitter.
        SettingsManager::instance().online_lobby_splitter_sizes = stored;
        make_lobby();
        show_laid_out(*lobby);
        EXPECT_EQ(child<QSplitter>("lobby_splitter").sizes(), start) << stored.size();
    }
}

}  // namespace
}  // namespace korvane
