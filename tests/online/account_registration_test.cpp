// What the account dialogs accept before anything is sent, how the first reply line of a
// registration reads, and the one-shot registration connection against the loopback
// server: the one packet it writes, each way its wait ends, and its cancellation.
#include "online/account_registration.h"

#include "online/online_test_helpers.h"
#include "online/loopback_battle_server.h"
#include "protocol/online_codes.h"
#include "protocol/online_payloads.h"

#include "support/wait_until.h"
#include <QCoreApplication>
#include <QObject>
#include <QThread>

#include <gtest/gtest.h>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <optional>

namespace korvane {
namespace {

using test::unused_port;
using test::EVENT_WAIT_MS;

using test::LoopbackBattleServer;
using Fault = LoopbackBattleServer::Fault;
using SteadyClock = std::chrono::steady_clock;


using test::wait_until;

// ---- field checks

TEST(RegistrationFields, short_fields_stop_the_registration_and_the_rest_is_trimmed) {
    struct Case {
        const char* name;
        const char* user_id;
        const char* password;
        const char* display_name;
        std::optional<RegistrationFieldError> error;
        const char* sent_user_id;
        const char* sent_display_name;
    };
    const Case cases[] = {
        {"two characters", "ab", "hunter2", "", RegistrationFieldError::SHORT_USER_ID, "", ""},
        {"three only with blanks", " ab  ", "hunter2", "", RegistrationFieldError::SHORT_USER_ID, "", ""},
        {"three characters", "abc", "hunt", "Abc", std::nullopt, "abc", "Abc"},
        // Three characters outside the BMP are six UTF-16 units and still three characters.
        {"three wide characters", "𝒜𝒜𝒜", "hunt", "", std::nullopt, "𝒜𝒜𝒜", "𝒜𝒜𝒜"},
        {"password of three", "ayaka01", "abc", "", RegistrationFieldError::SHORT_PASSWORD, "", ""},
        {"user id checked first", "ab", "abc", "", RegistrationFieldError::SHORT_USER_ID, "", ""},
        {"blanks count in a password", "ayaka01", "  a ", "", std::nullopt, "ayaka01", "ayaka01"},
        {"blank display name is the user id", " ayaka01 ", "hunter2", "   ", std::nullopt, "ayaka01", "ayaka01"},
        {"display name trimmed", "ayaka01", "hunter2", "  Ayaka A. ", std::nullopt, "ayaka01", "Ayaka A."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RegistrationFields f{QStringLiteral(" 127.0.0.1 "), 19876, QString::fromUtf8(c.user_id),
                             QString::fromUtf8(c.password), QString::fromUtf8(c.display_name)};
        const RegistrationCheck check = check_registration_fields(f);
        EXPECT_EQ(check.error, c.error);
        EXPECT_EQ(check.request.has_value(), !c.error.has_value());
        if (!check.request) continue;
        EXPECT_EQ(check.request->host, "127.0.0.1");
        EXPECT_EQ(check.request->port, 19876);
        EXPECT_EQ(check.request->user_id, QString::fromUtf8(c.sent_user_id));
        EXPECT_EQ(check.request->password, QString::fromUtf8(c.password));  // as typed
        EXPECT_EQ(check.request->display_name, QString::fromUtf8(c.sent_display_name));
    }
}

TEST(PasswordChange, both_fields_are_needed_and_the_new_one_has_four_characters) {
    struct Case {
        const char* name;
        const char* old_password;
        const char* new_password;
        std::optional<PasswordChangeError> error;
    };
    const Case cases[] = {
        {"old empty", "", "hunter3", PasswordChangeError::EMPTY_FIELD},
        {"new empty", "hunter2", "", PasswordChangeError::EMPTY_FIELD},
        {"both empty", "", "", PasswordChangeError::EMPTY_FIELD},
        {"new of three", "hunter2", "abc", PasswordChangeError::SHORT_NEW_PASSWORD},
        // The old password is whatever the account has; only the new one is measured.
        {"old of one", "a", "abcd", std::nullopt},
        {"new of four", "hunter2", "abcd", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(check_password_change(QString::fromUtf8(c.old_password), QString::fromUtf8(c.new_password)),
                  c.error);
    }
}

// ---- the reply line

TEST(RegistrationReply, the_first_line_gives_the_outcome) {
    struct Case {
        const char* name;
        std::string line;
        bool ok;
        const char* reason;
    };
    RegisterFail taken;
    taken.reason = "User ID already taken";
    const Case cases[] = {
        {"accepted", OnlinePacket::build(OnlineMsgType::REGISTER_OK), true, ""},
        {"refused with a reason", OnlinePacket::build(OnlineMsgType::REGISTER_FAIL, taken.to_payload()), false,
         "User ID already taken"},
        {"refused without a reason", OnlinePacket::build(OnlineMsgType::REGISTER_FAIL), false, "Unknown"},
        {"another packet", OnlinePacket::build(OnlineMsgType::ANNOUNCEMENT), false, "Unexpected response"},
        {"a login answer", OnlinePacket::build(OnlineMsgType::LOGIN_OK), false, "Unexpected response"},
        {"not JSON", "Welcome to the server", false, "Invalid response"},
        {"a JSON array", "[1, 2]", false, "Invalid response"},
        {"an object without type", R"({"payload": {}})", false, "Invalid response"},
        {"an empty line", "", false, "Invalid response"},
        {"carriage return", R"({"type": "REGISTER_OK"})"
                            "\r",
         true, ""},
        {"bad UTF-8 in the reason", "{\"type\": \"REGISTER_FAIL\", \"payload\": {\"reason\": \"bad \xff name\"}}", false,
         "bad \xEF\xBF\xBD name"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string line = c.line;
        if (!line.empty() && line.back() == '\n') line.pop_back();
        const RegistrationOutcome outcome = registration_outcome(line);
        EXPECT_EQ(outcome.ok, c.ok);
        EXPECT_EQ(outcome.reason, c.reason);
    }
}

// ---- the registration connection

class RegistrationConnectionTest : public testing::Test {
protected:
    static RegistrationTimings fast() {
        RegistrationTimings t;
        t.connect_timeout_ms = 1000;
        t.send_timeout_ms = 1000;
        t.reply_timeout_ms = 400;
        t.join_wait_ms = 1000;
        return t;
    }

    // Runs one registration to its answer; nothing when none came.
    std::optional<RegistrationOutcome> run(std::uint16_t port, RegistrationTimings timings = fast()) {
        std::optional<RegistrationOutcome> answer;
        OnlineRegistration registration(&context, timings);
        registration.start(LoopbackBattleServer::HOST, port, OnlinePacket::build_register("ayaka01", "hunter2", "Ayaka"),
                           [&](const RegistrationOutcome& o) {
                               EXPECT_EQ(QThread::currentThread(), context.thread());
                               answer = o;
                           });
        started = SteadyClock::now();
        wait_until([&] { return answer.has_value(); }, EVENT_WAIT_MS);
        elapsed_ms = std::chrono::duration_cast<std::chrono::milliseconds>(SteadyClock::now() - started).count();
        return answer;
    }

    QObject context;
    LoopbackBattleServer server;
    SteadyClock::time_point started;
    long long elapsed_ms = 0;
};

TEST_F(RegistrationConnectionTest, writes_one_register_packet_with_the_digest_and_closes_after_the_answer) {
    server.reply(OnlineMsgType::REGISTER, OnlinePacket::build(OnlineMsgType::REGISTER_OK));
    const auto answer = run(server.port());
    ASSERT_TRUE(answer);
    EXPECT_TRUE(answer->ok);
    ASSERT_TRUE(server.wait_for_peer_close(EVENT_WAIT_MS, 0));
    EXPECT_EQ(server.connection_count(), 1);
    // REGISTER alone: no PING, no LOGIN.
    EXPECT_EQ(server.types(0), (std::vector<std::string>{"REGISTER"}));
    const OnlinePayload p = server.packets(0).at(0).payload;
    EXPECT_EQ(payload_text(p, "user_id"), "ayaka01");
    EXPECT_EQ(payload_text(p, "password"), OnlinePacket::_hash_password("hunter2"));
    EXPECT_TRUE(payload_bool(p, "password_hashed"));
    EXPECT_EQ(payload_text(p, "display_name"), "Ayaka");
    EXPECT_EQ(server.raw_received(0).find("hunter2"), std::string::npos);
}

TEST_F(RegistrationConnectionTest, each_way_the_wait_ends_gives_its_reason) {
    struct Case {
        const char* name;
        std::string reply;  // written in answer to REGISTER
        Fault then;
        const char* reason;
        bool waits_out_the_reply_time;
    };
    const Case cases[] = {
        {"first line is another packet", OnlinePacket::build(OnlineMsgType::ANNOUNCEMENT) +
                                             OnlinePacket::build(OnlineMsgType::REGISTER_OK),
         Fault::NONE, "Unexpected response", false},
        {"first line is not JSON", "hello\n" + OnlinePacket::build(OnlineMsgType::REGISTER_OK), Fault::NONE,
         "Invalid response", false},
        {"closed without a reply", "", Fault::CLOSE, "Connection closed", false},
        {"closed inside the reply line", R"({"type": "REGISTER_OK")", Fault::CLOSE, "Connection closed", false},
        {"reset", "", Fault::RESET, "Connection reset by peer", false},
        {"no reply at all", "", Fault::NONE, "No reply from the server in time", true},
        {"a line that never ends", R"({"type": "REGISTER_OK", "payload": {)", Fault::NONE,
         "No reply from the server in time", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        server.reply(OnlineMsgType::REGISTER, c.reply, c.then);
        const auto answer = run(server.port());
        ASSERT_TRUE(answer);
        EXPECT_FALSE(answer->ok);
        EXPECT_EQ(answer->reason, c.reason);
        if (c.waits_out_the_reply_time) {
            EXPECT_GE(elapsed_ms, fast().reply_timeout_ms - 50);
        } else {
            EXPECT_LT(elapsed_ms, fast().reply_timeout_ms);
        }
        // The client closes its side in every case (after a reset there is no side left).
        if (c.then != Fault::RESET) {
            EXPECT_TRUE(server.wait_for_peer_close(EVENT_WAIT_MS));
        }
    }
}

TEST_F(RegistrationConnectionTest, a_connection_that_cannot_be_made_gives_the_systems_text) {
    {
        SCOPED_TRACE("nothing listens");
        const auto answer = run(unused_port());
        ASSERT_TRUE(answer);
        EXPECT_FALSE(answer->ok);
        EXPECT_EQ(answer->reason, "Connection refused");
    }
    {
        SCOPED_TRACE("connect never accepted");
        LoopbackBattleServer::Options options;
        options.accept_connections = false;
        LoopbackBattleServer silent(options);
        RegistrationTimings t = fast();
        t.connect_timeout_ms = 300;
        const auto answer = run(silent.port(), t);
        ASSERT_TRUE(answer);
        EXPECT_FALSE(answer->ok);
        EXPECT_EQ(answer->reason, "Connection timed out");
    }
}

TEST_F(RegistrationConnectionTest, destroying_it_while_it_waits_cancels_at_once_and_delivers_nothing) {
    server.on(OnlineMsgType::REGISTER, [](const ReceivedPacket&) { return LoopbackBattleServer::Reply{}; });
    bool answered = false;
    {
        RegistrationTimings t = fast();
        t.reply_timeout_ms = 60000;
        OnlineRegistration registration(&context, t);
        registration.start(LoopbackBattleServer::HOST, server.port(),
                           OnlinePacket::build_register("ayaka01", "hunter2", ""),
                           [&](const RegistrationOutcome&) { answered = true; });
        ASSERT_TRUE(server.wait_for_type(OnlineMsgType::REGISTER, EVENT_WAIT_MS));
        started = SteadyClock::now();
    }
    const auto destroy_ms =
        std::chrono::duration_cast<std::chrono::milliseconds>(SteadyClock::now() - started).count();
    EXPECT_LT(destroy_ms, 500);
    EXPECT_TRUE(server.wait_for_peer_close(EVENT_WAIT_MS));
    wait_until([] { return false; }, 100);
    EXPECT_FALSE(answered);
}

}  // namespace
}  // namespace korvane
