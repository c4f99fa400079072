#include "server/registration_gate.h"
#include "server/server_options.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace korvane {
namespace {

using Verdict = RegistrationGate::Verdict;

constexpr double WALL = 1'700'000'000.0;

class RegistrationGateTest : public testing::Test {
protected:
    // Admits and answers at once, recording an account made, as the server does after the hash.
    Verdict register_from(RegistrationGate& gate, const std::string& address, std::int64_t now_ms, double wall) {
        const Verdict v = gate.admit(address, now_ms, wall);
        if (v == Verdict::ADMITTED) {
            const std::string id = "user" + std::to_string(++_serial);
            EXPECT_EQ(store.add({id, id, "record"}, gate.registration(address, wall)), AccountStore::AddResult::ADDED);
            gate.finished(address);
        }
        return v;
    }

    test::TempDataDir dir;
    AccountStore store{dir.file("accounts.db").toStdString()};
    ServerLimits limits;
    int _serial = 0;
};

TEST_F(RegistrationGateTest, one_address_flooding_leaves_the_total_to_the_others) {
    RegistrationGate gate(limits, store);
    // 100 tries a second from one address for 10 s; another address tries once a second.
    int flood_admitted = 0;
    int other_refused = 0;
    for (std::int64_t ms = 1000; ms <= 11000; ms += 10) {
        if (gate.admit("127.0.0.5", ms, WALL) == Verdict::ADMITTED) ++flood_admitted;
        if (ms % 1000 == 0 && gate.admit("127.0.0.6", ms, WALL) != Verdict::ADMITTED) ++other_refused;
    }
    EXPECT_EQ(other_refused, 0);
    // Its own burst, then its own rate: never more than a fifth of the server's.
    EXPECT_LE(flood_admitted, static_cast<int>(limits.address_registration_burst + limits.address_registrations_per_second * 10) + 1);
    EXPECT_GE(flood_admitted, static_cast<int>(limits.address_registration_burst + limits.address_registrations_per_second * 10) - 1);
}

TEST_F(RegistrationGateTest, a_few_flooding_addresses_leave_the_reserve_to_addresses_that_have_not_registered_lately) {
    RegistrationGate gate(limits, store);
    // 8 addresses try every 10 ms for 40 s, together more than the total; a person tries
    // once every 2 s, each time from an address it has not used before.
    int flood_admitted = 0;
    int person_admitted = 0;
    int person_tries = 0;
    for (std::int64_t ms = 1000; ms <= 41000; ms += 10) {
        for (int a = 1; a <= 8; ++a) flood_admitted += gate.admit("127.0.1." + std::to_string(a), ms, WALL) == Verdict::ADMITTED;
        if (ms % 2000 == 0) {
            ++person_tries;
            person_admitted += gate.admit("127.0.2." + std::to_string(person_tries), ms, WALL) == Verdict::ADMITTED;
        }
    }
    EXPECT_EQ(person_admitted, person_tries);
    // The flooders get what is above the reserve and the refill, and the total holds.
    const double most = limits.registration_burst - limits.registration_reserve + limits.registrations_per_second * 40;
    EXPECT_LE(flood_admitted + person_admitted, static_cast<int>(limits.registration_burst + limits.registrations_per_second * 40) + 1);
    EXPECT_LE(flood_admitted, static_cast<int>(most) + 1);
    // What the person took came out of the refill: the flooders lost that and no more.
    EXPECT_GE(flood_admitted, static_cast<int>(most) - person_tries - 2);
}

TEST_F(RegistrationGateTest, refusals_of_one_budget_do_not_charge_the_other) {
    struct Case {
        const char* name;
        std::vector<std::string> addresses;  // one try each, at one moment
        std::vector<Verdict> expected;
    };
    ServerLimits small = limits;
    small.registration_burst = 3;
    small.address_registration_burst = 2;
    small.registration_reserve = 0;
    const std::vector<Case> cases = {
        {"an address past its burst is refused on its own",
         {"127.0.0.1", "127.0.0.1", "127.0.0.1", "127.0.0.2"},
         {Verdict::ADMITTED, Verdict::ADMITTED, Verdict::ADDRESS_BUSY, Verdict::ADMITTED}},
        {"past the total every address waits",
         {"127.0.0.1", "127.0.0.2", "127.0.0.3", "127.0.0.4"},
         {Verdict::ADMITTED, Verdict::ADMITTED, Verdict::ADMITTED, Verdict::SERVER_BUSY}},
        // The refused tries of the flooding address took none of the total.
        {"refused tries keep the total",
         {"127.0.0.1", "127.0.0.1", "127.0.0.1", "127.0.0.1", "127.0.0.1", "127.0.0.2"},
         {Verdict::ADMITTED, Verdict::ADMITTED, Verdict::ADDRESS_BUSY, Verdict::ADDRESS_BUSY, Verdict::ADDRESS_BUSY,
          Verdict::ADMITTED}},
        {"an IPv6 /64 is one address",
         {"v6:20010db800000001", "v6:20010db800000001", "v6:20010db800000001", "v6:20010db800000002"},
         {Verdict::ADMITTED, Verdict::ADMITTED, Verdict::ADDRESS_BUSY, Verdict::ADMITTED}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RegistrationGate gate(small, store);
        std::vector<Verdict> got;
        for (const std::string& a : c.addresses) got.push_back(gate.admit(a, 5000, WALL));
        EXPECT_EQ(got, c.expected);
    }
}

TEST_F(RegistrationGateTest, a_busy_server_does_not_use_up_the_address_it_refused) {
    ServerLimits small = limits;
    small.registration_burst = 1;
    small.registrations_per_second = 1;
    small.address_registration_burst = 1;
    small.address_registrations_per_second = 0.1;
    RegistrationGate gate(small, store);
    EXPECT_EQ(gate.admit("127.0.0.2", 5000, WALL), Verdict::ADMITTED);
    EXPECT_EQ(gate.admit("127.0.0.1", 5000, WALL), Verdict::SERVER_BUSY);
    // A second later the total has one again; the refused address still has its own.
    EXPECT_EQ(gate.admit("127.0.0.1", 6000, WALL), Verdict::ADMITTED);
}

TEST_F(RegistrationGateTest, the_daily_cap_counts_made_and_pending_accounts_across_restarts) {
    ServerLimits capped = limits;
    capped.max_accounts_per_address_per_day = 3;
    std::int64_t ms = 10'000;
    {
        RegistrationGate gate(capped, store);
        EXPECT_EQ(register_from(gate, "127.0.0.1", ms, WALL), Verdict::ADMITTED);
        EXPECT_EQ(register_from(gate, "127.0.0.1", ms += 1000, WALL + 1), Verdict::ADMITTED);
        // Admitted, its hash not yet done: it counts already.
        EXPECT_EQ(gate.admit("127.0.0.1", ms += 1000, WALL + 2), Verdict::ADMITTED);
        EXPECT_EQ(gate.admit("127.0.0.1", ms += 1000, WALL + 3), Verdict::DAILY_CAP);
        // Answered without an account (a name taken): it no longer counts.
        gate.finished("127.0.0.1");
        EXPECT_EQ(register_from(gate, "127.0.0.1", ms += 1000, WALL + 4), Verdict::ADMITTED);
        EXPECT_EQ(gate.admit("127.0.0.2", ms, WALL + 4), Verdict::ADMITTED) << "another address has its own";
    }
    // A restarted server reads the same file: the address is still at its cap, under a
    // key that is not the address.
    RegistrationGate restarted(capped, store);
    EXPECT_EQ(restarted.admit("127.0.0.1", 1000, WALL + 100), Verdict::DAILY_CAP);
    EXPECT_EQ(store.registrations_since(RegistrationGate::address_key("127.0.0.1"), 0), 3);
    EXPECT_EQ(store.registrations_since("127.0.0.1", 0), 0);
    EXPECT_NE(RegistrationGate::address_key("127.0.0.1"), RegistrationGate::address_key("127.0.0.2"));
    // A day after the first, that one no longer counts; the sweep forgets it.
    EXPECT_EQ(restarted.admit("127.0.0.1", 100'000, WALL + 86'400.5), Verdict::ADMITTED);
    EXPECT_EQ(store.registrations_since(RegistrationGate::address_key("127.0.0.1"), 0), 2);
}

TEST_F(RegistrationGateTest, an_unknown_address_has_no_cap_and_leaves_no_row) {
    ServerLimits capped = limits;
    capped.max_accounts_per_address_per_day = 1;
    RegistrationGate gate(capped, store);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(register_from(gate, "#" + std::to_string(i), 1000 + i, WALL), Verdict::ADMITTED);
    EXPECT_FALSE(gate.registration("#1", WALL).has_value());
    EXPECT_FALSE(gate.registration("", WALL).has_value());
}

TEST_F(RegistrationGateTest, full_budgets_are_forgotten) {
    RegistrationGate gate(limits, store);
    for (int i = 0; i < 100; ++i) register_from(gate, "127.0.1." + std::to_string(i), 1000, WALL);
    EXPECT_EQ(gate.tracked_addresses(), 100u);
    // A minute later every one has filled up again, and the next try sweeps them.
    gate.admit("127.0.0.1", 61'000, WALL + 60);
    EXPECT_EQ(gate.tracked_addresses(), 1u);
}

TEST(RegistrationOptions, the_caps_are_set_from_the_command_line) {
    struct Case {
        const char* name;
        std::vector<std::string> args;
        bool ok;
        int daily_cap;
        double address_rate;
    };
    const ServerLimits defaults;
    const std::vector<Case> cases = {
        {"defaults", {}, true, 50, 1.0},
        {"daily cap", {"--max-accounts-per-address-per-day", "30"}, true, 30, 1.0},
        {"daily cap with =", {"--max-accounts-per-address-per-day=500"}, true, 500, 1.0},
        {"daily cap of zero", {"--max-accounts-per-address-per-day", "0"}, false, 0, 0},
        {"daily cap not a number", {"--max-accounts-per-address-per-day", "many"}, false, 0, 0},
        {"the total sets an address's share", {"--registrations-per-second", "20"}, true, 50, 4.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ServerOptionsResult r = parse_server_options(c.args, "/d");
        ASSERT_EQ(r.config.has_value(), c.ok) << r.message;
        if (!c.ok) {
            EXPECT_EQ(r.exit_code, 2);
            continue;
        }
        EXPECT_EQ(r.config->limits.max_accounts_per_address_per_day, c.daily_cap);
        EXPECT_DOUBLE_EQ(r.config->limits.address_registrations_per_second, c.address_rate);
        EXPECT_LT(r.config->limits.address_registrations_per_second, r.config->limits.registrations_per_second);
    }
    EXPECT_NE(server_usage().find("--max-accounts-per-address-per-day"), std::string::npos);
}

}  // namespace
}  // namespace korvane
