/*
 * Plays packets into a server core on a test clock and checks how it slows the guessing of login,
 * server, room and administrator passwords while the rightful owner still gets in. A table gives
 * each kind of guess its own packets and answer tests, and one parameterized test runs the same
 * simulated minute over each row. The other tests pin down single rules: what an address or
 * account has failed so far, which tries are held, refused or given up, and what an unknown id
 * costs. Answers are drained from the recording outbox, so a check sees just what arrived since
 * the last drain. Tests that swap in their own password work do so before building the core anew.
 */
#include "server/battle_server_core.h"
#include "server_core_fixture.h"

#include <nlohmann/json.hpp>

#include <functional>
#include <ostream>
#include <string>
#include <vector>

namespace korvane::test {
namespace {

std::string answer_text(const ReceivedPacket& p, const char* key) { return payload_text(p.payload, key); }

class GuessingTest : public ServerCoreTest {
protected:
    // Every account these tests make is registered before the clock moves.
    static ServerLimits limits() {
        ServerLimits l = fast_limits();
        // The parameterized test registers alice, host and the 16 guessers, 18 accounts in all,
        // before its loop first advances the clock, so the burst has to cover them.
        l.registration_burst = 100;
        return l;
    }
    void SetUp() override { make_core(limits()); }

    // login_from sends this with each login. A test whose core asks for a server password must set
    // it before the first login_from, or those logins are refused.
    std::string server_password;
    // Takes a new id for each connection, so a reconnect is never mistaken for the connection it
    // replaces. No login is sent.
    ConnectionId open_from(const std::string& address) {
        const ConnectionId id = next_id++;
        core->connection_opened(id, address);
        return id;
    }
    // Registers the account only if the store lacks it, so the same name can log in again after a
    // reconnect; its password is "pw-" plus the name. The clock is not moved while waiting, so the
    // login must be answered at once. A failed login is recorded as a test failure, but the id is
    // still returned and the caller goes on.
    ConnectionId login_from(const std::string& name, const std::string& address) {
        if (!store.find(name)) register_account(name, "pw-" + name, name);
        const ConnectionId id = open_from(address);
        send(id, OnlinePacket::build_login(name, name, "pw-" + name, false, server_password));
        const auto packets = out.take(id);
        EXPECT_FALSE(RecordingOutbox::of_type(packets, "LOGIN_OK").empty())
            << name << ": " << (packets.empty() ? std::string("no answer") : packets[0].type + " " + answer_text(packets[0], "reason"));
        return id;
    }
};

// What the attack tests share: the room some of them guess at.
struct Scene {
    // Filled in from the host's room before any guess is built, since the room row's guess and
    // right try both read it.
    std::string room;
};

// One way of guessing a secret, and its owner's way in.
struct Attack {
    // Also the suffix of the generated test name, so it must be unique and hold only letters,
    // digits and underscores.
    const char* name;
    ServerSecrets secrets;
    bool attackers_log_in;  // the secret is guessed from a session (rooms, administrator)
    bool one_address;       // all attackers share one address (else one address each)
    // n runs across all guessers, not per guesser, so two of them never send the same numbered
    // guess.
    std::function<std::string(const Scene&, int attacker, int n)> guess;
    std::function<bool(const ReceivedPacket&)> wrong;  // the answer to a guess that was checked
    // Left null where a guesser can carry on with the connection it has; the loop tests for null
    // before calling it, because calling an empty std::function throws.
    std::function<bool(const ReceivedPacket&)> start_over;  // the attacker needs a new connection
    bool owner_logs_in;  // the owner has a session first (else the right try is the login)
    std::function<std::string(const Scene&)> right;
    std::function<bool(const ReceivedPacket&)> accepted;
};

// Matches on both type and exact text, which is what keeps a checked guess apart from a refusal
// sent in the same type of packet.
bool reason_is(const ReceivedPacket& p, const char* type, const char* key, const char* text) {
    return p.type == type && payload_text(p.payload, key) == text;
}

ServerSecrets with_server_password() {
    ServerSecrets s;
    s.server_password = "letmein";
    return s;
}
ServerSecrets with_admin_password() {
    ServerSecrets s;
    s.admin_password = "hunter2";
    return s;
}

// The rows are filled by position, so their values must stay in the order of Attack's fields: the
// two booleans after the secrets are attackers_log_in and one_address, and the one after
// start_over is owner_logs_in.
const Attack ATTACKS[] = {
    {"login_at_one_account_from_16_addresses", {}, false, false,
     [](const Scene&, int, int n) { return OnlinePacket::build_login("alice", "alice", "guess" + std::to_string(n)); },
     [](const ReceivedPacket& p) { return reason_is(p, "LOGIN_FAIL", "reason", "Wrong password."); }, nullptr, false,
     [](const Scene&) { return OnlinePacket::build_login("alice", "alice", "pw-alice"); },
     [](const ReceivedPacket& p) { return p.type == "LOGIN_OK"; }},
    {"login_at_many_accounts_from_one_address", {}, false, true,
     [](const Scene&, int a, int n) {
         // Known and unknown ids alike: a spray of one password over many names.
         const std::string id = n % 2 ? "alice" : "user" + std::to_string(a) + "_" + std::to_string(n);
         // An odd n tries alice. An even n names an account nobody registered: guesser 3 with n =
         // 40 tries "user3_40".
         return OnlinePacket::build_login(id, id, "123456");
     },
     [](const ReceivedPacket& p) {
         // Either answer means a guess was checked. Counting only one of them would leave the
         // guesses at the other kind of id out of the measured rate.
         return reason_is(p, "LOGIN_FAIL", "reason", "Wrong password.") ||
                reason_is(p, "LOGIN_FAIL", "reason", "Unknown user ID.");
     },
     nullptr, false, [](const Scene&) { return OnlinePacket::build_login("alice", "alice", "pw-alice"); },
     [](const ReceivedPacket& p) { return p.type == "LOGIN_OK"; }},
    {"server_password_from_16_addresses", with_server_password(), false, false,
     [](const Scene&, int a, int n) {
         // These accounts are registered by connect and the login carries their right password, so
         // the server password is the only wrong part.
         const std::string id = "mallory" + std::to_string(a);
         return OnlinePacket::build_login(id, id, "pw-" + id, false, "guess" + std::to_string(n));
     },
     [](const ReceivedPacket& p) { return reason_is(p, "LOGIN_FAIL", "reason", "Wrong server password."); }, nullptr,
     false, [](const Scene&) { return OnlinePacket::build_login("alice", "alice", "pw-alice", false, "letmein"); },
     [](const ReceivedPacket& p) { return p.type == "LOGIN_OK"; }},
    {"room_password_from_16_addresses", {}, true, false,
     [](const Scene& s, int, int n) { return OnlinePacket::build_room_join(s.room, "guess" + std::to_string(n)); },
     [](const ReceivedPacket& p) { return reason_is(p, "ERROR", "message", "Wrong password."); }, nullptr, true,
     [](const Scene& s) { return OnlinePacket::build_room_join(s.room, std::string("sesame")); },
     [](const ReceivedPacket& p) { return p.type == "ROOM_UPDATE"; }},
    {"administrator_login_from_16_addresses", with_admin_password(), true, false,
     [](const Scene&, int, int n) { return OnlinePacket::build_chat("Global", "/login guess" + std::to_string(n)); },
     [](const ReceivedPacket& p) { return reason_is(p, "ERROR", "message", "Wrong password."); },
     [](const ReceivedPacket& p) {
         // This answer is not counted as a checked guess. It makes the loop drop the connection
         // and log in again under the same name.
         return reason_is(p, "ERROR", "message", "Too many administrator login attempts.");
     },
     true, [](const Scene&) { return OnlinePacket::build_chat("Global", "/login hunter2"); },
     [](const ReceivedPacket& p) { return p.type == "ADMIN_STATUS" && payload_bool(p.payload, "is_admin"); }},
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in Attack's namespace;
// without it a failure would print the parameter as raw bytes.
void PrintTo(const Attack& attack, std::ostream* os) { *os << attack.name; }

class GuessingAttack : public GuessingTest, public testing::WithParamInterface<Attack> {};

// 16 attackers guess as fast as the server answers them, for a minute of the test clock,
// starting a new connection whenever the server closes theirs; halfway through, the
// owner tries the right secret from an address of their own.
TEST_P(GuessingAttack, guesses_are_slowed_to_a_second_each_and_the_owner_still_gets_in) {
    const Attack& attack = GetParam();
    // Replaces the core made in SetUp, which knew nothing of this row's secrets.
    make_core(limits(), attack.secrets);
    server_password = attack.secrets.server_password;
    register_account("alice", "pw-alice", "alice");
    Scene scene;
    const ConnectionId host = login_from("host", "10.9.0.1");
    send(host, OnlinePacket::build_room_create("Locked", std::string("sesame"), 4));
    // The last packet the host received after creating the room carries the id that the room
    // guesses and the owner's join need.
    scene.room = *out.take(host).back().room_id;

    constexpr int ATTACKERS = 16;
    // 60000 / 20 gives 3000 rounds, and the owner's moment falls exactly on the start of a round,
    // since 30000 is a multiple of 20.
    constexpr std::int64_t STEP_MS = 20;
    constexpr std::int64_t RUN_MS = 60000;
    constexpr std::int64_t OWNER_AT_MS = 30000;
    struct Attacker {
        std::string address;
        ConnectionId id = 0;
        // True while a guess is unanswered; each guesser has at most one outstanding.
        bool waiting = false;
        std::int64_t next_send = 0;
    };
    std::vector<Attacker> attackers(ATTACKERS);
    // Used for the first connection and for each later one. The address and name stay the same, so
    // a guesser gains no new identity by reconnecting, and next_send is left alone, so it gains no
    // earlier turn either.
    const auto connect = [&](int i) {
        Attacker& a = attackers[static_cast<std::size_t>(i)];
        const std::string name = "mallory" + std::to_string(i);
        if (attack.attackers_log_in) {
            a.id = login_from(name, a.address);
        } else {
            // The account is made even when the guesser does not log in, because the server
            // password guesses name it in their login packets.
            if (!store.find(name)) register_account(name, "pw-" + name, name);
            a.id = open_from(a.address);
        }
        a.waiting = false;
    };
    for (int i = 0; i < ATTACKERS; ++i) {
        attackers[static_cast<std::size_t>(i)].address = attack.one_address ? "10.0.0.1" : "10.0.0." + std::to_string(i + 1);
        connect(i);
    }

    const std::int64_t start = clock.now_ms();
    std::vector<std::int64_t> wrong_at;  // test-clock times of the checked wrong guesses
    int n = 0;
    ConnectionId owner = 0;
    // -1 means not yet: owner_sent keeps the owner to a single try, and owner_in keeps the first
    // time it was accepted.
    std::int64_t owner_sent = -1, owner_in = -1;
    while (clock.now_ms() - start < RUN_MS) {
        const std::int64_t now = clock.now_ms();
        for (int i = 0; i < ATTACKERS; ++i) {
            Attacker& a = attackers[static_cast<std::size_t>(i)];
            if (a.waiting || now < a.next_send) continue;
            send(a.id, attack.guess(scene, i, n++));
            a.waiting = true;
            // With 20 ms rounds the next guess goes out 60 ms later at the earliest: sent at 0,
            // the guesser is still too early at 20 and 40 and may send again at 60.
            a.next_send = now + 50;  // within the packet budget, so that no guess is dropped unanswered
        }
        // Runs after this round's guesses are sent, so the owner's try comes in behind them.
        if (owner_sent < 0 && now - start >= OWNER_AT_MS) {
            // For a room or administrator secret the owner is a logged-in friend; otherwise the
            // connection is bare and the right try is itself alice's login.
            owner = attack.owner_logs_in ? login_from("friend", "10.7.0.1") : open_from("10.7.0.1");
            send(owner, attack.right(scene));
            owner_sent = now;
        }
        // The clock must move before the tick, so that the tick sees the new time and can answer
        // tries whose wait has ended.
        clock.advance(STEP_MS);
        core->tick();
        for (int i = 0; i < ATTACKERS; ++i) {
            Attacker& a = attackers[static_cast<std::size_t>(i)];
            // Read before reconnecting, while a.id still names the connection the server may have
            // closed.
            bool again = out.closed.count(a.id) > 0;
            for (const ReceivedPacket& p : out.take(a.id)) {
                if (attack.wrong(p)) wrong_at.push_back(clock.now_ms() - start);
                // A refusal frees the guesser just as a checked guess does, but only the answers
                // matched by wrong enter wrong_at. Other packets, such as chat, leave it waiting.
                if (p.type == "LOGIN_FAIL" || p.type == "ERROR" || p.type == "ROOM_UPDATE") a.waiting = false;
                if (attack.start_over && attack.start_over(p)) again = true;
            }
            if (again) {
                // The core is told that the old connection has ended before its replacement opens,
                // also when the server closed it itself.
                core->connection_closed(a.id);
                connect(i);
            }
        }
        // An owner of 0 means that no connection has been opened for them yet.
        if (owner && owner_in < 0) {
            for (const ReceivedPacket& p : out.take(owner))
                if (attack.accepted(p)) owner_in = clock.now_ms();
        }
    }

    // Guards against an empty pass: guessers stuck waiting for an answer would also satisfy the
    // rate limit below.
    ASSERT_GT(n, 1000) << "the attackers kept trying";
    ASSERT_GE(wrong_at.size(), 5u) << "the free tries were answered";
    // After the first 20 checked guesses, at most one a second.
    if (wrong_at.size() > 20) {
        // wrong_at[19] is the 20th checked guess. If it came at 10000 ms and there were 65 in all,
        // 45 fell in the remaining 50 s, or 0.9 a second, which passes; 75 in all would give 1.1
        // and fail.
        const double later = static_cast<double>(wrong_at.size() - 20);
        const double seconds = static_cast<double>(RUN_MS - wrong_at[19]) / 1000.0;
        EXPECT_LE(later / seconds, 1.0) << wrong_at.size() << " checked guesses; the 20th at " << wrong_at[19] << " ms";
    }
    // Must stop the test here, since the subtraction below means nothing while owner_in is still
    // -1.
    ASSERT_GE(owner_in, 0) << "the owner never got in";
    EXPECT_LE(owner_in - owner_sent, 2000);
}

INSTANTIATE_TEST_SUITE_P(Attacks, GuessingAttack, testing::ValuesIn(ATTACKS),
                         [](const testing::TestParamInfo<Attack>& info) { return std::string(info.param.name); });

TEST_F(GuessingTest, a_new_connection_does_not_skip_the_wait_of_its_address) {
    register_account("alice", "pw-alice", "alice");
    // Five failures, one connection each: the address's tries now wait.
    for (int i = 0; i < 5; ++i) {
        // A fresh connection for each failure shows that the count outlives the connection it was
        // made on.
        const ConnectionId id = open_from("10.0.0.1");
        send(id, OnlinePacket::build_login("alice", "alice", "nope"));
        ASSERT_EQ(answer_text(out.take(id).at(0), "reason"), "Wrong password.") << i;
        core->connection_closed(id);
    }
    const ConnectionId waiting = open_from("10.0.0.1");
    send(waiting, OnlinePacket::build_login("alice", "alice", "nope"));
    EXPECT_TRUE(out.take(waiting).empty()) << "answered later, not now";
    core->connection_closed(waiting);
    // Its connection has gone, but the try is still pending for the address.
    const ConnectionId next = open_from("10.0.0.1");
    send(next, OnlinePacket::build_login("alice", "alice", "nope"));
    // While one try is held for the address, another is refused at once instead of being queued
    // behind it.
    EXPECT_EQ(answer_text(out.take(next).at(0), "reason"), "Too many wrong passwords; please wait a moment and try again.");
    // The abandoned try counted nothing; once its time has passed, the next is answered.
    advance(300, 20);
    send(next, OnlinePacket::build_login("alice", "alice", "nope"));
    EXPECT_EQ(answer_text(out.take(next).at(0), "reason"), "Wrong password.");
    // Five failures at the start plus the one just answered make six; neither the abandoned try
    // nor the refused one was added.
    EXPECT_EQ(core->guesses().failures("login/address:10.0.0.1"), 6);
    // The one after it waits twice as long as the last.
    send(next, OnlinePacket::build_login("alice", "alice", "nope"));
    // The two advances bracket the wait: it is longer than 400 ms and over by 600 ms, while the
    // previous one was over within 300 ms.
    advance(400, 20);
    EXPECT_TRUE(out.take(next).empty());
    advance(200, 20);
    EXPECT_EQ(answer_text(out.take(next).at(0), "reason"), "Wrong password.");
}

// Changing a password and deleting an account both check the session's own password, so they must
// share the login's count for the account; otherwise a session could guess without the wait.
TEST_F(GuessingTest, guesses_of_a_sessions_own_password_count_as_login_guesses) {
    const ConnectionId a = login_from("alice", "10.0.0.1");
    const auto change = OnlinePacket::build_change_password("guess", "new password");
    for (int i = 0; i < 5; ++i) {
        send(a, change);
        const auto packets = out.take(a);
        ASSERT_EQ(packets.size(), 1u) << i;
        EXPECT_EQ(answer_text(packets[0], "message"), "Wrong password.") << i;
    }
    // The sixth waits, and so does a delete meant to get round it.
    send(a, change);
    EXPECT_TRUE(out.take(a).empty());
    send(a, OnlinePacket::build_delete_account("guess"));
    // Only one such request may be pending per session, so the delete gets no check of its own and
    // adds no failure.
    EXPECT_EQ(answer_text(out.take(a).at(0), "message"), "A request is already in progress.");
    advance(300, 20);
    EXPECT_EQ(answer_text(out.take(a).at(0), "message"), "Wrong password.");
    // Five failures answered at once and the held one make six.
    EXPECT_EQ(core->guesses().failures("account:alice"), 6);
    EXPECT_TRUE(store.find("alice"));
    // The owner, from an address of their own, is let in within a second.
    const ConnectionId owner = open_from("10.0.0.2");
    send(owner, OnlinePacket::build_login("alice", "alice", "pw-alice"));
    advance(1000, 20);
    EXPECT_FALSE(RecordingOutbox::of_type(out.take(owner), "LOGIN_OK").empty());
}

// Keeps the records the core asks to check, and checks them when the test says so.
class RecordingWork : public DeferredPasswordWork {
public:
    // The record has to be copied before it is moved on to the base class, which queues the check
    // and later reports through done.
    bool verify(PasswordTask task, std::string secret, std::string record, std::function<void(bool)> done) override {
        records.push_back(record);
        return DeferredPasswordWork::verify(std::move(task), std::move(secret), std::move(record), std::move(done));
    }
    std::vector<std::string> records;
};

TEST_F(GuessingTest, an_unknown_id_costs_the_hash_of_a_wrong_password) {
    register_account("alice", "pw-alice", "alice");
    RecordingWork recording;
    recording.capacity = 10;
    work = &recording;
    ServerLimits limits = fast_limits();
    // A cost unlike the usual one, so that a record made up for an unknown id can be recognised by
    // it. Alice was registered under the earlier limits, so her record keeps its own cost.
    limits.hash_iterations = 1234;
    make_core(limits);
    const std::string stored = store.find("alice")->password_record;
    struct Case {
        const char* name;
        std::string user_id;
        const char* reason;
    };
    const Case cases[] = {
        {"known id, wrong password", "alice", "Wrong password."},
        {"unknown id", "nobody", "Unknown user ID."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ConnectionId id = open_from("10.0.0.9");
        send(id, OnlinePacket::build_login(c.user_id, c.user_id, "wrong"));
        EXPECT_TRUE(out.take(id).empty()) << "no answer before the hash";
        // Exactly one check is asked for in both cases; an unknown id answered without one would
        // stand out by its speed.
        ASSERT_EQ(recording.records.size(), 1u);
        // A record of the server's own cost: "pbkdf2-sha256$<iterations>$..."
        const std::string& record = recording.records[0];
        // The first '$' is at index 13, so searching from 14 finds the one that ends the iteration
        // count. For the unknown id that is index 18, and the prefix is "pbkdf2-sha256$1234".
        // Alice's is compared with her stored record instead.
        EXPECT_EQ(record.substr(0, record.find('$', 14)), c.user_id == "alice" ? stored.substr(0, stored.find('$', 14))
                                                                               : std::string("pbkdf2-sha256$1234"));
        // Resets the count for the next case. The record reference above is invalid from here on.
        recording.records.clear();
        recording.run_all();
        const auto packets = out.take(id);
        ASSERT_EQ(packets.size(), 1u);
        EXPECT_EQ(answer_text(packets[0], "reason"), c.reason);
    }
}

TEST_F(GuessingTest, many_logins_at_once_from_one_address_wait_their_turn_unless_it_has_guessed_wrong) {
    constexpr int PEOPLE = 12;
    // Registered once, while the password work is not yet deferred; the accounts stay in the store
    // when each case builds a new core.
    for (int i = 0; i < PEOPLE; ++i) register_account("person" + std::to_string(i), "pw-person" + std::to_string(i), "");
    register_account("alice", "pw-alice", "alice");
    DeferredPasswordWork deferred;
    deferred.capacity = 100;
    work = &deferred;
    struct Case {
        const char* name;
        bool a_wrong_try_first;
        int logged_in;
        int refused;  // answered as a guess beyond the free ones
    };
    // With five free failures, the second case has one failure and room for four pending tries, so
    // 4 people log in and the other 12 - 4 = 8 are refused.
    const int free = core->guesses().policy().free_failures;
    const Case cases[] = {
        // An office or a club behind one address, all reconnecting at once.
        {"an address without failures", false, PEOPLE, 0},
        // Pending tries count as failures to come once the address has guessed wrong.
        {"an address with one failure", true, free - 1, PEOPLE - (free - 1)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new core starts with no failures, so one case cannot affect the next.
        make_core(limits());
        if (c.a_wrong_try_first) {
            const ConnectionId id = open_from("10.0.0.7");
            send(id, OnlinePacket::build_login("alice", "alice", "nope"));
            // Without this the wrong try would stay pending and not yet count as a failure when
            // the others arrive.
            deferred.run_all();
            ASSERT_EQ(answer_text(out.take(id).at(0), "reason"), "Wrong password.");
            core->connection_closed(id);
        }
        std::vector<ConnectionId> ids;
        for (int i = 0; i < PEOPLE; ++i) {
            const std::string name = "person" + std::to_string(i);
            ids.push_back(open_from("10.0.0.7"));
            send(ids.back(), OnlinePacket::build_login(name, name, "pw-" + name));
        }
        // One pass is not enough: only some logins are handed over at a time, and the held ones
        // follow once earlier ones are answered and the clock has moved.
        for (int round = 0; round < 20; ++round) {
            deferred.run_all();
            advance(60, 20);
        }
        int logged_in = 0;
        int refused = 0;
        for (ConnectionId id : ids)
            for (const ReceivedPacket& p : out.take(id)) {
                logged_in += p.type == "LOGIN_OK";
                refused += p.type == "LOGIN_FAIL" &&
                           answer_text(p, "reason") == "Too many wrong passwords; please wait a moment and try again.";
            }
        EXPECT_EQ(logged_in, c.logged_in);
        EXPECT_EQ(refused, c.refused);
        // Neither the successful logins nor the refused ones change the address's count.
        EXPECT_EQ(core->guesses().failures("login/address:10.0.0.7"), c.a_wrong_try_first ? 1 : 0);
        for (ConnectionId id : ids) core->connection_closed(id);
    }
}

TEST_F(GuessingTest, a_login_held_behind_tries_that_are_never_answered_is_told_the_server_is_busy) {
    for (int i = 0; i < 6; ++i) register_account("person" + std::to_string(i), "pw-person" + std::to_string(i), "");
    DeferredPasswordWork stuck;  // its work is never run
    stuck.capacity = 100;
    work = &stuck;
    make_core(limits());
    std::vector<ConnectionId> ids;
    // The first five logins take up the free tries and stay unanswered, so the sixth, which the
    // checks below look at, is held.
    for (int i = 0; i < 6; ++i) {
        const std::string name = "person" + std::to_string(i);
        ids.push_back(open_from("10.0.0.8"));
        send(ids.back(), OnlinePacket::build_login(name, name, "pw-" + name));
    }
    advance(9900, 100);
    EXPECT_TRUE(out.take(ids.back()).empty()) << "still waiting its turn";
    // Together the advances make 10100 ms, so the core gives up on the held login somewhere after
    // 9900 ms and no later than that.
    advance(200, 100);
    const auto packets = out.take(ids.back());
    ASSERT_EQ(packets.size(), 1u);
    EXPECT_EQ(packets[0].type, "LOGIN_FAIL");
    EXPECT_EQ(answer_text(packets[0], "reason"), "The server is busy; please try again in a moment.");
    // The refusal leaves the connection open, so the player can try again on it.
    EXPECT_FALSE(out.closed.count(ids.back()));
    EXPECT_EQ(stuck.jobs.size(), 5u) << "only the free tries were checked";
}

}  // namespace
}  // namespace korvane::test
