#include "server_core_fixture.h"

#include <string>

namespace korvane::test {
namespace {

class ServerRegistrationTest : public ServerCoreTest {
protected:
    // One registration over its own connection from this address; the reply's type and reason.
    std::pair<std::string, std::string> register_from(const std::string& address, const std::string& user_id) {
        const ConnectionId id = next_id++;
        core->connection_opened(id, address);
        send(id, OnlinePacket::build_register(user_id, "pw-" + user_id, ""));
        const auto packets = out.take(id);
        core->connection_closed(id);
        if (packets.empty()) return {"", ""};
        return {packets[0].type, payload_text(packets[0].payload, "reason")};
    }
    int serial = 0;
    std::string next_user() { return "user" + std::to_string(++serial); }
};

TEST_F(ServerRegistrationTest, a_user_elsewhere_registers_at_once_while_one_address_floods) {
    // The flood: 20 registrations every 100 ms from one address for 5 s, each answered.
    int flood_ok = 0;
    int flood_refused = 0;
    std::vector<std::string> other_replies;
    for (int step = 0; step < 50; ++step) {
        for (int i = 0; i < 20; ++i) {
            const auto [type, reason] = register_from("127.0.0.7", next_user());
            if (type == "REGISTER_OK") {
                ++flood_ok;
            } else {
                ++flood_refused;
                EXPECT_EQ(reason, "Too many new accounts from your address just now; please wait a moment and try again.");
            }
        }
        // A user at another address tries once a second, and gets in each time.
        if (step % 10 == 5) other_replies.push_back(register_from("127.0.0.8", next_user()).first);
        clock.advance(100);
    }
    EXPECT_EQ(other_replies, std::vector<std::string>(5, "REGISTER_OK"));
    EXPECT_LE(flood_ok, 11);  // its burst of 5 and 1 a second
    EXPECT_GT(flood_refused, 900);
}

TEST_F(ServerRegistrationTest, clients_of_one_ipv6_64_share_one_budget) {
    // The socket layer gives every address of a /64 the same key.
    for (int i = 0; i < 5; ++i) EXPECT_EQ(register_from("v6:20010db8000000aa", next_user()).first, "REGISTER_OK") << i;
    EXPECT_EQ(register_from("v6:20010db8000000aa", next_user()).second,
              "Too many new accounts from your address just now; please wait a moment and try again.");
    EXPECT_EQ(register_from("v6:20010db8000000ab", next_user()).first, "REGISTER_OK");
}

TEST_F(ServerRegistrationTest, the_daily_cap_per_address_holds_across_a_restart_and_ends_after_a_day) {
    ServerLimits limits = fast_limits();
    limits.max_accounts_per_address_per_day = 3;
    make_core(limits);
    const std::string refusal = "No more new accounts from your address today (at most 3 a day); please try again tomorrow.";
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(register_from("127.0.0.9", next_user()).first, "REGISTER_OK") << i;
        clock.advance(2000);
    }
    EXPECT_EQ(register_from("127.0.0.9", next_user()).second, refusal);
    // A refused name does not use up the cap of another address.
    EXPECT_EQ(register_from("127.0.0.10", next_user()).first, "REGISTER_OK");

    make_core(limits);  // the server restarted on the same file
    EXPECT_EQ(register_from("127.0.0.9", next_user()).second, refusal);
    clock.advance(86'400'000);
    EXPECT_EQ(register_from("127.0.0.9", next_user()).first, "REGISTER_OK");
}

TEST_F(ServerRegistrationTest, a_registration_that_fails_after_its_admission_does_not_count_against_the_cap) {
    ServerLimits limits = fast_limits();
    limits.max_accounts_per_address_per_day = 2;
    make_core(limits);
    ASSERT_EQ(register_from("127.0.0.11", "taken").first, "REGISTER_OK");
    // Another address takes the name while this one's hash runs.
    DeferredPasswordWork deferred;
    work = &deferred;
    make_core(limits);
    const ConnectionId id = next_id++;
    core->connection_opened(id, "127.0.0.11");
    send(id, OnlinePacket::build_register("late", "pw-late", "Late"));
    ASSERT_EQ(deferred.jobs.size(), 1u);
    store.add({"LATE", "someone", "record"});
    deferred.run_all();
    const auto packets = out.take(id);
    ASSERT_EQ(packets.size(), 1u);
    EXPECT_EQ(payload_text(packets[0].payload, "reason"), "This user ID is already taken.");
    core->connection_closed(id);
    work = &inline_work;
    make_core(limits);
    EXPECT_EQ(register_from("127.0.0.11", next_user()).first, "REGISTER_OK");
}

}  // namespace
}  // namespace korvane::test
