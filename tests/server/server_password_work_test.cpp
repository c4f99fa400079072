/*
 * Tests how costly password checks are queued, limited and dropped. The turn queue is tried alone
 * with plain numbers; the other tests send logins, registrations and password changes to a core
 * from chosen addresses. By default the work is done at once and the answer can be read straight
 * away. With a deferred runner it waits until the test runs it, which lets a test close
 * connections or add requests in between. A runner has to be set before make_core to serve the new
 * core, and accounts outlive make_core while allowances and counted failures start afresh.
 */
#include "server/battle_server_core.h"
#include "server/password_work.h"
#include "server_core_fixture.h"

#include <nlohmann/json.hpp>

#include <string>
#include <utility>
#include <vector>

namespace korvane::test {
namespace {

// An ERROR packet has its text under "message", the LOGIN_FAIL and REGISTER_FAIL packets under
// "reason".
std::string reason_of(const ReceivedPacket& p) {
    return payload_text(p.payload, p.type == "ERROR" ? "message" : "reason");
}

TEST(TurnQueue, takes_one_item_of_each_queue_in_turn_newcomers_first_within_its_bounds) {
    struct Push {
        std::string queue;
        int item;
        std::int64_t at_ms = 0;
    };
    struct Case {
        const char* name;
        std::size_t max_items;
        std::size_t max_per_queue;
        std::vector<Push> served_before;  // pushed and taken at once, before the case
        std::vector<Push> pushed;
        std::vector<bool> accepted;
        std::vector<int> taken;
    };
    // In the first row all three queues were served at 0, so none is new and they take turns: a,
    // b, c, then the rest of a. In the second, a was served at 1000, the time of its own pushes,
    // while b and c never were, and old had rested 6000 ms against the 5000 needed; so 3, 4 and 6
    // go before 1. The second item of b has no such lead and comes after 1. The last two rows
    // reach the limit per queue and the limit in all.
    const Case cases[] = {
        // However long the first queue, the later ones wait for one of its items only.
        {"a busy queue waits for one item of each other queue", 100, 100,
         {{"a", 0, 0}, {"b", 0, 0}, {"c", 0, 0}},
         {{"a", 1}, {"a", 2}, {"a", 3}, {"b", 4}, {"c", 5}, {"a", 6}},
         {true, true, true, true, true, true},
         {1, 4, 5, 2, 3, 6}},
        // A queue with nothing taken for the rest time goes before the busy ones.
        {"a newcomer goes first, behind earlier newcomers only", 100, 100,
         {{"a", 0, 1000}, {"old", 0, 0}},
         {{"a", 1, 1000}, {"a", 2, 1000}, {"b", 3, 1000}, {"c", 4, 1000}, {"b", 5, 1000}, {"old", 6, 6000}},
         {true, true, true, true, true, true},
         {3, 4, 6, 1, 5, 2}},
        {"a full queue refuses, the others still take", 100, 2,
         {},
         {{"a", 1}, {"a", 2}, {"a", 3}, {"b", 4}},
         {true, true, false, true},
         {1, 4, 2}},
        {"full in all, every queue refuses", 3, 10,
         {},
         {{"a", 1}, {"b", 2}, {"a", 3}, {"c", 4}},
         {true, true, true, false},
         {1, 2, 3}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The last argument is the rest time in milliseconds after which a queue counts as new
        // again.
        TurnQueue<int> queue(c.max_items, c.max_per_queue, 5000);
        int item = 0;
        // Pushing and taking at the same moment leaves the queue empty but known, with that time
        // as its last service.
        for (const Push& p : c.served_before) {
            ASSERT_TRUE(queue.push(p.queue, p.item, p.at_ms));
            ASSERT_TRUE(queue.pop(item, p.at_ms));
        }
        std::vector<bool> accepted;
        std::int64_t last = 0;
        for (const Push& p : c.pushed) {
            accepted.push_back(queue.push(p.queue, p.item, p.at_ms));
            // Items are taken at the time of the latest push, so the clock given to the queue does
            // not run backwards.
            last = std::max(last, p.at_ms);
        }
        EXPECT_EQ(accepted, c.accepted);
        std::vector<int> taken;
        while (queue.pop(item, last)) taken.push_back(item);
        EXPECT_EQ(taken, c.taken);
        // Refused items must not be counted: the size is back to zero once the accepted ones are
        // taken.
        EXPECT_EQ(queue.size(), 0u);
    }
}

// Fixture for tests of the login limits: every core it makes by default has the shipped login
// allowances, and the helpers let a test choose the address a connection comes from.
class PasswordWorkTest : public ServerCoreTest {
protected:
    // The shipped login allowances, fast hashing and registration.
    static ServerLimits limits() {
        const ServerLimits shipped;
        ServerLimits l = fast_limits();
        // Registration is set far above what the tests need, as they create whole groups of
        // accounts before the part they check.
        l.registration_burst = 1000;
        l.address_registration_burst = 1000;
        l.account_logins_per_minute = shipped.account_logins_per_minute;
        l.account_login_burst = shipped.account_login_burst;
        l.address_logins_per_minute = shipped.address_logins_per_minute;
        l.address_login_burst = shipped.address_login_burst;
        return l;
    }
    void SetUp() override { make_core(limits()); }

    // Ids come from the fixture's counter, so connections opened here do not share an id. They
    // stay open until a test closes them.
    ConnectionId open_from(const std::string& address) {
        const ConnectionId id = next_id++;
        core->connection_opened(id, address);
        return id;
    }
    // One LOGIN of `name` (its password "pw-<name>" unless given) from a new connection.
    std::vector<ReceivedPacket> login_from(const std::string& name, const std::string& address, ConnectionId* id_out = nullptr,
                                           const std::string& password = {}) {
        const ConnectionId id = open_from(address);
        if (id_out) *id_out = id;
        // An empty password stands for the default one, so an empty password cannot be tried
        // through this helper. With deferred work the returned list is empty, and the caller takes
        // the answer later by id_out.
        send(id, OnlinePacket::build_login(name, name, password.empty() ? "pw-" + name : password));
        return out.take(id);
    }
    static bool logged_in(const std::vector<ReceivedPacket>& packets) {
        return !RecordingOutbox::of_type(packets, "LOGIN_OK").empty();
    }
    // Text of the first refusal, or empty if there is none. Empty therefore also covers a request
    // still waiting for its answer.
    static std::string refusal(const std::vector<ReceivedPacket>& packets) {
        for (const ReceivedPacket& p : packets)
            if (p.type == "LOGIN_FAIL" || p.type == "ERROR" || p.type == "REGISTER_FAIL") return reason_of(p);
        return {};
    }
};

TEST_F(PasswordWorkTest, work_of_a_connection_that_has_gone_is_dropped_before_it_runs_and_costs_nothing) {
    register_account("alice", "pw-alice", "Alice");
    DeferredPasswordWork deferred;
    deferred.capacity = 100;
    work = &deferred;
    ServerLimits l = limits();
    // No refill within the test: what the dropped work took would show.
    l.account_logins_per_minute = 0.001;
    l.account_login_burst = 2;
    l.account_password_changes_per_minute = 0.001;
    l.account_password_change_burst = 1;
    make_core(l);
    struct Case {
        const char* name;
        std::function<void(ConnectionId)> ask;
        std::function<void()> then_works;  // the same request again, from a connection that stays
    };
    const auto change = [&](ConnectionId id) {
        send(id, OnlinePacket::build_change_password("pw-alice", "pw-alice"));
    };
    // Logs alice in from the given address and returns the connection, which stays open for
    // further requests.
    const auto logged_in_alice = [&](const std::string& address) {
        ConnectionId id = 0;
        login_from("alice", address, &id);
        deferred.run_all();
        EXPECT_TRUE(logged_in(out.take(id)));
        return id;
    };
    const Case cases[] = {
        {"a login", [&](ConnectionId id) { send(id, OnlinePacket::build_login("alice", "alice", "pw-alice")); },
         [&] {
             // Two logins are the whole allowance; had the dropped one been charged, the second
             // would be refused.
             logged_in_alice("10.0.0.9");
             logged_in_alice("10.0.0.8");
         }},
        {"a registration", [&](ConnectionId id) { send(id, OnlinePacket::build_register("bob", "pw-bob", "Bob")); },
         [&] {
             // The dropped request neither stored the account nor kept the id reserved, so the
             // same registration succeeds afterwards.
             EXPECT_FALSE(store.find("bob"));
             const ConnectionId id = open_from("10.0.0.9");
             send(id, OnlinePacket::build_register("bob", "pw-bob", "Bob"));
             deferred.run_all();
             EXPECT_EQ(RecordingOutbox::types(out.take(id)), std::vector<std::string>{"REGISTER_OK"});
         }},
        {"a password change",
         [&](ConnectionId id) {
             // Logged in from the connection that then asks and goes.
             send(id, OnlinePacket::build_login("alice", "alice", "pw-alice"));
             // Finishes the login first, so that the password change is the one job left when the
             // connection goes. This login and the one made afterwards together use the two
             // allowed.
             deferred.run_all();
             ASSERT_TRUE(logged_in(out.take(id)));
             change(id);
         },
         [&] {
             const ConnectionId id = logged_in_alice("10.0.0.9");
             change(id);
             // A change is two jobs in a row, the check of the old password and then the hash of
             // the new one, so the work is run twice.
             deferred.run_all();  // the old password
             deferred.run_all();  // the new record
             EXPECT_EQ(RecordingOutbox::types(out.take(id)), std::vector<std::string>{"CHANGE_PASSWORD_OK"});
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each row gets full allowances again; without this the logins of one row would count
        // against the next.
        make_core(l);
        const ConnectionId gone = open_from("10.0.0.1");
        c.ask(gone);
        ASSERT_EQ(deferred.jobs.size(), 1u);
        EXPECT_EQ(deferred.queues, std::vector<std::string>{"10.0.0.1"}) << "served in the turn of its address";
        // The connection has to go while its job is still waiting, since the test is about work
        // that has not begun.
        core->connection_closed(gone);
        // Compared with a count taken here and not with zero, because the login in the password
        // change row has already been hashed.
        const int hashed_before = deferred.hashed;
        deferred.run_all();
        EXPECT_EQ(deferred.hashed, hashed_before) << "not run";
        // Dropped work says nothing about the password, so it must not be held against the address
        // as a failed try.
        EXPECT_EQ(core->guesses().failures("login/address:10.0.0.1"), 0);
        // Nothing of the allowances was used up by it.
        c.then_works();
    }
}

TEST_F(PasswordWorkTest, successful_logins_have_an_allowance_per_account_and_per_address_that_failures_do_not_use) {
    struct Case {
        const char* name;
        int wrong_first;                // wrong passwords first, each from an address of its own
        std::vector<std::string> users;  // logged in in turn
        bool one_address;               // all from one address (else one address each)
        int logged_in;
        std::string refusal;  // of the first one refused
    };
    // The sizes are taken from the shipped limits, so the rows still fit if the bursts change. The
    // waiting times in the texts are fixed and depend on the rates.
    const ServerLimits shipped;
    const int per_account = static_cast<int>(shipped.account_login_burst);
    const int per_address = static_cast<int>(shipped.address_login_burst);
    std::vector<std::string> club;
    // One player more than the burst of an address, so the last login is the one that has to wait.
    for (int i = 0; i < per_address + 1; ++i) club.push_back("player" + std::to_string(i));
    // The wait in a refusal is the time until one login comes back, 10 s for an account and 1 s
    // for an address. In the last row three wrong passwords come first and the full number of
    // logins still succeeds.
    const Case cases[] = {
        {"one account again and again", 0, std::vector<std::string>(per_account + 1, "alice"), false, per_account,
         "Too many logins of this account just now; please try again in 10 s."},
        // A club behind one router all log in at once: past the burst the address waits.
        {"many accounts from one address", 0, club, true, per_address,
         "Too many logins from your address just now; please try again in 1 s."},
        {"wrong passwords use none of it", 3, std::vector<std::string>(per_account, "alice"), false, per_account, ""},
    };
    for (const std::string& name : club) register_account(name, "pw-" + name, name);
    register_account("alice", "pw-alice", "Alice");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        make_core(limits());
        int address = 1;
        for (int i = 0; i < c.wrong_first; ++i) {
            // An address of its own for each wrong password keeps the failures from adding up at a
            // single address and slowing the tries.
            const auto packets = login_from("alice", "10.0.1." + std::to_string(address++), nullptr, "wrong");
            EXPECT_EQ(refusal(packets), "Wrong password.");
        }
        int in = 0;
        std::string first_refusal;
        ConnectionId refused = 0;
        for (const std::string& user : c.users) {
            ConnectionId id = 0;
            const auto packets = login_from(user, c.one_address ? "10.0.2.1" : "10.0.2." + std::to_string(address++), &id);
            // The comma puts both assignments under the else, so the text and the connection id
            // belong to the same refusal, the first one.
            if (logged_in(packets)) ++in;
            else if (first_refusal.empty()) first_refusal = refusal(packets), refused = id;
        }
        EXPECT_EQ(in, c.logged_in);
        EXPECT_EQ(first_refusal, c.refusal);
        // Stays 0 in the row where nothing is refused, which skips these checks.
        if (refused) {
            EXPECT_TRUE(out.refused_logins.count(refused)) << "it gives way like a connection without a login";
            // The refusal leaves the connection open, so the player can try again on it after the
            // wait.
            EXPECT_FALSE(out.closed.count(refused));
        }
    }
    // The address's allowance comes back at its rate; another address has its own meanwhile.
    make_core(limits());
    for (int i = 0; i < per_address; ++i) ASSERT_TRUE(logged_in(login_from(club[i], "10.0.4.1"))) << i;
    EXPECT_FALSE(logged_in(login_from(club[per_address], "10.0.4.1")));
    // The very account just refused gets in from a second address, which shows that the address
    // was the limit and not the account.
    EXPECT_TRUE(logged_in(login_from(club[per_address], "10.0.4.2")));
    // One second gives the address one login back, as the refusal text above promises.
    clock.advance(1000);
    EXPECT_TRUE(logged_in(login_from(club[0], "10.0.4.1")));
}

TEST_F(PasswordWorkTest, a_password_that_is_no_digest_is_a_failed_try_without_the_hash) {
    register_account("alice", "pw-alice", "Alice");
    DeferredPasswordWork deferred;
    deferred.capacity = 100;
    work = &deferred;
    // hashed is the number of hashes the try may cost. The last password is 64 hex digits, so it
    // has the form of a digest and has to be hashed before it can be called wrong; the others are
    // refused on their form.
    const struct {
        const char* name;
        nlohmann::json password;
        int hashed;
    } cases[] = {
        {"a malformed digest", "not-a-digest", 0},
        {"an empty password", "", 0},
        {"a wrong password", std::string(64, 'a'), 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        make_core(limits());
        // The runner is shared by the rows, so its count starts again for each.
        deferred.hashed = 0;
        const ConnectionId id = open_from("10.0.0.4");
        // Built by hand to send the text as it stands while claiming that it is a digest.
        send(id, OnlinePacket::build("LOGIN", nlohmann::ordered_json{{"user_id", "alice"}, {"password", c.password}, {"password_hashed", true},
                                               {"protocol_version", ONLINE_PROTOCOL_VERSION}}));
        deferred.run_all();
        const auto packets = out.take(id);
        EXPECT_EQ(refusal(packets), "Wrong password.");
        EXPECT_EQ(deferred.hashed, c.hashed);
        // The try counts against both the address and the account, exactly as a wrong password
        // does, even where no hash was made.
        EXPECT_EQ(core->guesses().failures("login/address:10.0.0.4"), 1);
        EXPECT_EQ(core->guesses().failures("account:alice"), 1);
        EXPECT_TRUE(out.refused_logins.count(id));
    }
    // Past the free failures they wait like wrong passwords: one pending at a time.
    make_core(limits());
    const int free = core->guesses().policy().free_failures;
    // Runs one try more than the free ones, so that the address is being slowed when the loop
    // ends.
    for (int i = 0; i <= free; ++i) {
        const ConnectionId id = open_from("10.0.0.5");
        // The deferred work is not run in this loop: the failures are counted without a hash.
        send(id, OnlinePacket::build("LOGIN", nlohmann::ordered_json{{"user_id", "alice"}, {"password", "x"}, {"password_hashed", true}}));
        advance(200, 20);
        core->connection_closed(id);
    }
    // At least the free number and not an exact one, since the try past them may still be held
    // back when its connection closes.
    EXPECT_GE(core->guesses().failures("login/address:10.0.0.5"), free);
    const ConnectionId waiting = open_from("10.0.0.5");
    send(waiting, OnlinePacket::build("LOGIN", nlohmann::ordered_json{{"user_id", "alice"}, {"password", "x"}, {"password_hashed", true}}));
    // Sent while the first is still waiting, from the same address. The first gets no answer yet,
    // and the second is turned away at once instead of waiting behind it.
    const ConnectionId second = open_from("10.0.0.5");
    send(second, OnlinePacket::build("LOGIN", nlohmann::ordered_json{{"user_id", "alice"}, {"password", "x"}, {"password_hashed", true}}));
    EXPECT_TRUE(out.take(waiting).empty()) << "slowed";
    EXPECT_EQ(refusal(out.take(second)), "Too many wrong passwords; please wait a moment and try again.");
}

TEST_F(PasswordWorkTest, password_changes_have_an_allowance_and_a_held_change_is_not_called_wrong) {
    register_account("alice", "pw-alice", "Alice");
    ConnectionId alice = 0;
    ASSERT_TRUE(logged_in(login_from("alice", "10.0.0.2", &alice)));
    const auto change = [&](const std::string& old_password) {
        // The new password equals the old one, so the same change can be repeated without tracking
        // which password holds.
        send(alice, OnlinePacket::build_change_password(old_password, "pw-alice"));
        const auto packets = out.take(alice);
        return packets.empty() ? std::string("no answer") : packets[0].type == "CHANGE_PASSWORD_OK" ? "ok" : reason_of(packets[0]);
    };
    // A wrong old password takes none of the allowance.
    EXPECT_EQ(change("wrong"), "Wrong password.");
    const int burst = static_cast<int>(ServerLimits{}.account_password_change_burst);
    for (int i = 0; i < burst; ++i) EXPECT_EQ(change("pw-alice"), "ok") << i;
    // The wait is the time for one change to come back, which the 30000 ms below then let pass.
    EXPECT_EQ(change("pw-alice"), "Too many password changes just now; please try again in 30 s.");
    clock.advance(30000);
    EXPECT_EQ(change("pw-alice"), "ok");

    // Others at the address have their free tries pending: the change is held, not wrong.
    for (int i = 0; i < GuessThrottle::Policy{}.free_failures; ++i) register_account("person" + std::to_string(i), "pw-person" + std::to_string(i), "");
    DeferredPasswordWork deferred;
    deferred.capacity = 100;
    work = &deferred;
    // Registered through the core made earlier, which still does its work at once. The deferred
    // runner comes into use with the next make_core.
    register_account("bob", "pw-bob", "Bob");
    make_core(limits());
    ConnectionId bob = 0;
    login_from("bob", "10.0.0.3", &bob);
    deferred.run_all();
    ASSERT_TRUE(logged_in(out.take(bob)));
    const int free = core->guesses().policy().free_failures;
    // These logins are left waiting on purpose. Each holds one of the free tries of the address
    // until its outcome is known, and together they hold all of them.
    for (int i = 0; i < free; ++i) login_from("person" + std::to_string(i), "10.0.0.3");
    send(bob, OnlinePacket::build_change_password("pw-bob", "pw-bob2"));
    // bob's old password is right but has not been checked, so the answer asks him to wait and
    // does not say "Wrong password."
    EXPECT_EQ(refusal(out.take(bob)), "Too many password checks from your address just now; please try again in 1 s.");
    // The waiting logins succeed and give their tries back, so the same change is now accepted for
    // checking.
    deferred.run_all();
    send(bob, OnlinePacket::build_change_password("pw-bob", "pw-bob2"));
    // The first run checks the old password, the second makes the record of the new one.
    deferred.run_all();
    deferred.run_all();
    EXPECT_EQ(RecordingOutbox::types(out.take(bob)), std::vector<std::string>{"CHANGE_PASSWORD_OK"});
}

}  // namespace
}  // namespace korvane::test
