/*
 * Exercises the chat desk with no sockets and no server. A recording host holds the users, and the
 * tests pass chat payloads straight to the desk and then look at what it asked of the host:
 * packets, refusals, removals from rooms and password checks. A password check is kept together
 * with its callback, so a test decides when it ends and how. Time is whatever number a test hands
 * in, which makes the message budget exact.
 */
#include "server/chat_desk.h"

#include "protocol/online_payloads.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace korvane {
namespace {

using Json = nlohmann::ordered_json;

// The server around the desk: a few users, what each was sent, whom it removed from
// rooms, and the administrator password checks it was asked for, answered by the test.
class ChatHostRecord : public ChatDesk::Host {
public:
    void chat_send(ConnectionId id, const std::string& bytes) override {
        // The last byte is cut off as the end of the line, and the rest has to be one valid
        // packet. If it is not, the assertion fails the test and leaves this function with nothing
        // recorded.
        const auto p = OnlinePacket::parse(std::string_view(bytes).substr(0, bytes.size() - 1));
        ASSERT_TRUE(p) << bytes;
        got[id].push_back(*p);
    }
    void chat_refuse(ConnectionId id, const std::string& message) override { refusals[id].push_back(message); }
    void chat_send_to_all(const std::string& bytes, ConnectionId except) override {
        // Leaves out only the id given, so an id that belongs to no user lets the bytes reach
        // everybody.
        for (const auto& [id, u] : users)
            if (id != except) chat_send(id, bytes);
    }
    void chat_send_to_room(ConnectionId member, const std::string& bytes) override {
        for (const auto& [id, u] : users)
            if (id != member && u.room_id == users.at(member).room_id) chat_send(id, bytes);
    }
    std::optional<ChatDesk::Speaker> chat_online(std::string_view display_name) override {
        // Hidden users are found like the others. Keeping them secret from a sender is left to the
        // desk, which gets the whole Speaker to decide by.
        for (const auto& [id, u] : users)
            if (u.name == display_name) return u;
        return std::nullopt;
    }
    void chat_remove_from_room(ConnectionId id) override { removed.push_back(id); }
    void chat_check_admin_password(ConnectionId id, std::string given,
                                   std::function<void(ChatDesk::SecretCheck)> done) override {
        // Nothing is answered here. The test calls done itself, so the desk has to cope with a
        // result that comes after handle has returned.
        checks.push_back({id, std::move(given), std::move(done)});
    }

    struct Check {
        ConnectionId id;
        std::string given;
        std::function<void(ChatDesk::SecretCheck)> done;
    };
    std::map<ConnectionId, ChatDesk::Speaker> users;
    // Looking up an id with [] adds an empty entry, so an id being present does not mean that it
    // received anything. The tests check the vectors for emptiness instead.
    std::map<ConnectionId, std::vector<ReceivedPacket>> got;
    std::map<ConnectionId, std::vector<std::string>> refusals;
    std::vector<ConnectionId> removed;
    std::vector<Check> checks;
};

class ChatDeskTest : public testing::Test {
protected:
    ChatDeskTest() {
        limits.max_admin_attempts = 2;
        // Ann and Bo share room 5. Cy is hidden and in no room, which gives the tests somebody
        // whom chat by name must not admit to.
        host.users[1] = {1, "ann", "Ann", false, true, "5"};
        host.users[2] = {2, "bo", "Bo", false, true, "5"};
        host.users[3] = {3, "cy", "Cy", true, false, ""};
    }
    void say(ConnectionId from, const std::string& message, std::string channel = "Global", std::string target = {}) {
        Json p{{"channel", channel}, {"message", message}};
        if (!target.empty()) p["target"] = target;
        // Each call comes one second after the last, so the message budget refills on the way and
        // tests that are not about it do not run into it.
        desk.handle(host.users.at(from), p, now_ms += 1000, 1'700'000'000'000);
    }
    // Logs Ann in as administrator.
    void make_admin() {
        // Needs checks to be empty on entry. It empties checks and got again before it ends, so a
        // test sees only what happened after the login.
        say(1, "/login secret");
        ASSERT_EQ(host.checks.size(), 1u);
        EXPECT_EQ(host.checks[0].given, "secret");
        host.checks[0].done(ChatDesk::SecretCheck::MATCHED);
        host.checks.clear();
        host.got.clear();
    }
    std::string last_refusal(ConnectionId id) { return host.refusals[id].empty() ? "" : host.refusals[id].back(); }

    ServerLimits limits;
    ChatHostRecord host;
    // Built from limits and host, so it has to be declared after both.
    ChatDesk desk{limits, true, host};
    std::int64_t now_ms = 0;
};

TEST_F(ChatDeskTest, channels_reach_only_whom_they_name) {
    struct Case {
        const char* name;
        ConnectionId from;
        std::string channel;
        std::string target;
        // In ascending order of id, since the result is collected from a map and compared as a
        // vector. The sender is missing even from its own global message.
        std::vector<ConnectionId> reached;
        std::string refusal;
    };
    // A hidden user, the sender's own name and an empty target all get the same kind of refusal,
    // so the answer does not give away that Cy is there.
    const Case cases[] = {
        {"global", 1, "Global", "", {2, 3}, ""},
        {"room", 1, "Room", "", {2}, ""},
        {"room outside a room", 3, "Room", "", {}, "You are not in a room."},
        {"direct", 1, "DM", "Bo", {2}, ""},
        {"direct to a hidden user", 1, "DM", "Cy", {}, "Cy is not online."},
        {"direct to oneself", 1, "DM", "Ann", {}, "Ann is not online."},
        {"direct to nobody", 1, "DM", "", {}, "Nobody is not online."},
        {"unknown channel", 1, "Shouting", "", {}, "Unknown chat channel."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        host.got.clear();
        host.refusals.clear();
        say(c.from, "hello", c.channel, c.target);
        std::vector<ConnectionId> reached;
        for (const auto& [id, packets] : host.got)
            if (!packets.empty()) reached.push_back(id);
        EXPECT_EQ(reached, c.reached);
        EXPECT_EQ(last_refusal(c.from), c.refusal);
        // The payload sent in carries no name, so the one that arrives must come from the sender's
        // Speaker record.
        for (const ConnectionId id : reached) EXPECT_EQ(host.got[id][0].payload.at("player_name"), host.users[c.from].name);
    }
}

TEST_F(ChatDeskTest, a_burst_of_messages_is_cut_off_and_refills_with_time) {
    // Calls the desk directly because say would move the time. Five messages at the same instant
    // are the whole burst, and the sixth is refused.
    for (int i = 0; i < 5; ++i) desk.handle(host.users[1], Json{{"message", "hi"}}, 5000, 0);
    EXPECT_EQ(last_refusal(1), "");
    desk.handle(host.users[1], Json{{"message", "hi"}}, 5000, 0);
    EXPECT_EQ(last_refusal(1), "You are sending messages too fast.");
    host.refusals.clear();
    // One second later there is room for another message.
    desk.handle(host.users[1], Json{{"message", "hi"}}, 6000, 0);
    EXPECT_EQ(last_refusal(1), "");
    // Another connection has a budget of its own.
    desk.handle(host.users[2], Json{{"message", "hi"}}, 6000, 0);
    EXPECT_EQ(last_refusal(2), "");
}

TEST_F(ChatDeskTest, wrong_administrator_passwords_use_up_the_attempts) {
    for (int i = 0; i < limits.max_admin_attempts; ++i) {
        // With the limit of 2 set by the fixture, two wrong guesses close the way even for the
        // right password that follows.
        say(1, "/login guess");
        ASSERT_EQ(host.checks.size(), 1u);
        host.checks.back().done(ChatDesk::SecretCheck::WRONG);
        host.checks.clear();
        EXPECT_FALSE(payload_bool(host.got[1].back().payload, "is_admin"));
    }
    say(1, "/login secret");
    EXPECT_TRUE(host.checks.empty()) << "past the attempts nothing more is checked";
    EXPECT_EQ(last_refusal(1), "Too many administrator login attempts.");
    // A throttled or overlapping try uses up no attempt.
    say(2, "/login x");
    host.checks.back().done(ChatDesk::SecretCheck::THROTTLED);
    say(2, "/login x");
    host.checks.back().done(ChatDesk::SecretCheck::PENDING);
    EXPECT_EQ(last_refusal(2), "A request is already in progress.");
    say(2, "/login x");
    // Bo's third try is still passed on to the host although the limit is 2, so neither of the
    // first two was counted. checks is not cleared in between, and back() is the newest.
    host.checks.back().done(ChatDesk::SecretCheck::MATCHED);
    EXPECT_TRUE(payload_bool(host.got[2].back().payload, "is_admin"));
}

TEST_F(ChatDeskTest, an_administrator_kicks_and_announces_until_logging_out) {
    say(2, "/kick Ann");
    EXPECT_EQ(last_refusal(2), "Administrator rights are needed for /kick.");
    make_admin();
    say(1, "/kick Cy");
    EXPECT_EQ(last_refusal(1), "Cy is in no room.");
    say(1, "/kick Bo");
    // make_admin cleared what had been recorded, so the kick is the only packet Bo has.
    ASSERT_EQ(host.got[2].size(), 1u);
    EXPECT_EQ(host.got[2][0].type, "ROOM_KICK");
    EXPECT_EQ(host.got[2][0].room_id, std::optional<std::string>("5"));
    EXPECT_EQ(host.removed, std::vector<ConnectionId>{2});

    say(1, "/announce Maintenance at noon");
    EXPECT_EQ(desk.announcement(), "Maintenance at noon");
    // Unlike a chat message, an announcement goes back to the one who made it as well.
    for (const ConnectionId id : {1, 2, 3}) EXPECT_EQ(host.got[id].back().type, "ANNOUNCEMENT");

    say(1, "/logout");
    EXPECT_FALSE(payload_bool(host.got[1].back().payload, "is_admin"));
    say(1, "/announce again");
    EXPECT_EQ(last_refusal(1), "Administrator rights are needed for /announce.");
    EXPECT_EQ(desk.announcement(), "Maintenance at noon");
    // Rights belong to the connection: a new one on the same id starts without them.
    make_admin();
    // The id stays the same while the desk drops what it knew about the connection. Without this,
    // the next user of a reused id would inherit the rights.
    desk.forget(1);
    say(1, "/kick Bo");
    EXPECT_EQ(last_refusal(1), "Administrator rights are needed for /kick.");
}

// What /help lists is what a user of the program can type: text after /login is never sent
// from the chat line, so the help names none; the administrator's commands only with rights.
TEST_F(ChatDeskTest, help_lists_the_commands_as_they_are_typed) {
    const auto help_of = [&](ConnectionId id) {
        // Clears first, so that an empty result means that /help was not answered.
        host.got[id].clear();
        say(id, "/help");
        return host.got[id].empty() ? std::string() : payload_text(host.got[id].back().payload, "message");
    };
    const std::string user_help = help_of(2);
    EXPECT_EQ(user_help.find("<password>"), std::string::npos) << user_help;
    EXPECT_NE(user_help.find("/login"), std::string::npos) << user_help;
    EXPECT_EQ(user_help.find("/kick"), std::string::npos) << user_help;
    make_admin();
    EXPECT_NE(help_of(1).find("/kick <name>"), std::string::npos);
}

TEST(ChatDesk, without_an_administrator_password_login_is_refused_unchecked) {
    ServerLimits limits;
    ChatHostRecord host;
    host.users[1] = {1, "ann", "Ann", false, false, ""};
    ChatDesk desk(limits, false, host);
    desk.handle(host.users[1], Json{{"message", "/login anything"}}, 0, 0);
    EXPECT_TRUE(host.checks.empty());
    // The user gets both a packet saying that the rights were not given and the refusal with the
    // reason.
    ASSERT_EQ(host.got[1].size(), 1u);
    EXPECT_FALSE(payload_bool(host.got[1][0].payload, "is_admin"));
    EXPECT_EQ(host.refusals[1], std::vector<std::string>{"Administrator login is not enabled on this server."});
}

}  // namespace
}  // namespace korvane
