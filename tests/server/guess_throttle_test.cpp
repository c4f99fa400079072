#include "server/guess_throttle.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

namespace korvane {
namespace {

constexpr std::int64_t T0 = 1'000'000;

// One failed try by `who` at `target` at `now`, answered when due; returns the wait.
std::int64_t fail_once(GuessThrottle& g, const std::string& target, const std::string& who, std::int64_t& now) {
    const GuessThrottle::Ticket t = g.admit(target, {who}, now);
    EXPECT_TRUE(t.admitted);
    const std::int64_t wait = t.due_ms - now;
    now = t.due_ms;
    g.settle(t.id, true, now);
    return wait;
}

TEST(GuessThrottle, the_wait_starts_after_the_free_failures_and_doubles_to_its_cap) {
    GuessThrottle::Policy p;
    p.free_failures = 5;
    p.first_delay_ms = 250;
    p.max_delay_ms = 30000;
    GuessThrottle g(p);
    std::int64_t now = T0;
    // The wait before each try, given the failures so far.
    const std::vector<std::int64_t> waits = {0, 0, 0, 0, 0, 250, 500, 1000, 2000, 4000, 8000, 16000, 30000, 30000};
    for (std::size_t i = 0; i < waits.size(); ++i) EXPECT_EQ(fail_once(g, "account:alice", "address:a", now), waits[i]) << i;
    EXPECT_EQ(g.failures("account:alice"), static_cast<int>(waits.size()));
    EXPECT_EQ(g.failures("address:a"), static_cast<int>(waits.size()));
}

// A peer that waits only so long is told at once when to come back, and the refused try
// takes no turn: the owner from a fresh address is not queued behind tries refused so.
TEST(GuessThrottle, a_try_due_after_the_latest_time_is_refused_with_its_time_and_keeps_nothing) {
    GuessThrottle g;
    std::int64_t now = T0;
    for (int i = 0; i < 10; ++i) fail_once(g, "account:alice", "address:a", now);  // next wait 8 s
    const GuessThrottle::Ticket late = g.admit("account:alice", {"address:a"}, now, now + 5000);
    EXPECT_FALSE(late.admitted);
    EXPECT_TRUE(late.too_late);
    EXPECT_EQ(late.due_ms - now, 8000);
    EXPECT_EQ(late.id, 0u);
    // Nothing pending: the same try asked again is refused the same way, not as a second try.
    EXPECT_TRUE(g.admit("account:alice", {"address:a"}, now, now + 5000).too_late);
    const GuessThrottle::Ticket owner = g.admit("account:alice", {"address:home"}, now, now + 5000);
    ASSERT_TRUE(owner.admitted);
    EXPECT_LE(owner.due_ms - now, g.policy().trusted_max_delay_ms);
    // Once the wait is within the latest time, the try is admitted and waits as before.
    g.settle(owner.id, false, now);
    const GuessThrottle::Ticket later = g.admit("account:alice", {"address:a"}, now + 4000, now + 4000 + 5000);
    EXPECT_TRUE(later.admitted);
    EXPECT_EQ(later.due_ms, now + 8000);
}

TEST(GuessThrottle, successes_and_given_up_tries_count_nothing) {
    GuessThrottle g;
    std::int64_t now = T0;
    for (int i = 0; i < 10; ++i) {
        const auto ok = g.admit("account:alice", {"address:a"}, now);
        g.settle(ok.id, false, now);
        const auto gone = g.admit("account:alice", {"address:a"}, now);
        g.settle(gone.id, false, now);
    }
    EXPECT_EQ(g.failures("account:alice"), 0);
    EXPECT_EQ(g.key_count(), 0u) << "nothing is kept for keys without failures";
    EXPECT_EQ(g.admit("account:alice", {"address:a"}, now).due_ms, now);
}

TEST(GuessThrottle, a_burst_of_tries_at_once_gets_only_the_free_ones) {
    GuessThrottle g;
    const int free = g.policy().free_failures;
    struct Case {
        const char* name;
        std::function<std::vector<std::string>(int)> guessers;
        std::function<std::string(int)> target;
        int admitted_at_once;
    };
    const Case cases[] = {
        // One address, many connections, many accounts: its keys hold the burst back.
        {"one address", [](int) { return std::vector<std::string>{"address:a"}; },
         [](int i) { return "account:u" + std::to_string(i); }, free},
        // Many fresh addresses at one account: all are let in, but past the free ones
        // they take turns a second apart, the first of the turns at once.
        {"many addresses", [](int i) { return std::vector<std::string>{"address:" + std::to_string(i)}; },
         [](int) { return std::string("account:alice"); }, free + 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int at_once = 0;
        for (int i = 0; i < 16; ++i) {
            const auto t = g.admit(c.target(i), c.guessers(i), T0);
            if (t.admitted && t.due_ms == T0) ++at_once;
        }
        EXPECT_EQ(at_once, c.admitted_at_once);
    }
}

class BusyTarget : public testing::Test {
protected:
    // An account with 10 failures, from address b, and one more try of b pending.
    void SetUp() override {
        for (int i = 0; i < 10; ++i) fail_once(g, "account:alice", "address:b", now);
        pending = g.admit("account:alice", {"address:b"}, now);
        ASSERT_TRUE(pending.admitted);
        ASSERT_GT(pending.due_ms, now);
    }
    GuessThrottle g;
    std::int64_t now = T0;
    GuessThrottle::Ticket pending;
};

TEST_F(BusyTarget, a_suspect_guesser_waits_for_its_turn_and_a_fresh_one_does_not) {
    struct Case {
        const char* name;
        std::string target;
        std::vector<std::string> guessers;
        bool admitted;
        std::int64_t max_wait;
    };
    const Case cases[] = {
        {"the same address again", "account:alice", {"address:b"}, false, 0},
        {"the same address at another account", "account:carol", {"address:b"}, false, 0},
        {"a fresh address: the owner", "account:alice", {"address:owner"}, true, 1000},
        {"a fresh address at a fresh account", "account:dave", {"address:x"}, true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const GuessThrottle::Ticket t = g.admit(c.target, c.guessers, now);
        EXPECT_EQ(t.admitted, c.admitted);
        if (t.admitted) {
            EXPECT_LE(t.due_ms - now, c.max_wait);
            g.settle(t.id, false, now);
        }
    }
}

TEST_F(BusyTarget, a_guesser_with_failures_of_its_own_is_no_longer_trusted) {
    // Address c fails once at another account, then tries alice while b's try waits.
    fail_once(g, "account:x", "address:c", now);
    EXPECT_FALSE(g.admit("account:alice", {"address:c"}, now).admitted);
    // Once b's try is answered, c waits for alice's turn, which is far beyond a second.
    g.settle(pending.id, true, pending.due_ms);
    const GuessThrottle::Ticket t = g.admit("account:alice", {"address:c"}, pending.due_ms);
    ASSERT_TRUE(t.admitted);
    EXPECT_GE(t.due_ms - pending.due_ms, g.delay_after(11));
}

TEST_F(BusyTarget, fresh_guessers_take_turns_a_second_apart) {
    // Forty fresh addresses at once: each is trusted, but they are answered one a second.
    std::vector<std::int64_t> dues;
    for (int i = 0; i < 40; ++i) {
        const auto t = g.admit("account:alice", {"address:fresh" + std::to_string(i)}, now);
        ASSERT_TRUE(t.admitted) << i;
        dues.push_back(t.due_ms);
    }
    std::sort(dues.begin(), dues.end());
    for (std::size_t i = 1; i < dues.size(); ++i) EXPECT_GE(dues[i] - dues[i - 1], 1000) << i;
    EXPECT_LE(dues.front() - now, 1000);
}

TEST_F(BusyTarget, a_second_key_of_the_guesser_refuses_as_well) {
    // The room attacker changes addresses but keeps its account.
    for (int i = 0; i < 6; ++i) {
        const auto t = g.admit("room:7", {"room/address:" + std::to_string(i), "room/user:mallory"}, now);
        ASSERT_TRUE(t.admitted) << i;
        now = t.due_ms;
        g.settle(t.id, true, now);
    }
    const auto waiting = g.admit("room:7", {"room/address:new", "room/user:mallory"}, now);
    ASSERT_TRUE(waiting.admitted);
    EXPECT_FALSE(g.admit("room:7", {"room/address:newer", "room/user:mallory"}, now).admitted);
}

TEST(GuessThrottle, quiet_keys_are_forgotten_and_the_table_stays_bounded) {
    GuessThrottle::Policy p;
    p.forget_ms = 60000;
    p.max_keys = 1000;
    GuessThrottle g(p);
    std::int64_t now = T0;
    for (int i = 0; i < 10; ++i) fail_once(g, "account:alice", "address:a", now);
    g.forget_quiet(now + 59999);
    EXPECT_EQ(g.failures("account:alice"), 10);
    g.forget_quiet(now + 60000);
    EXPECT_EQ(g.failures("account:alice"), 0);
    EXPECT_EQ(g.key_count(), 0u);

    // A spray of made-up ids from made-up addresses never holds more than the cap.
    for (int i = 0; i < 5000; ++i) {
        const auto t = g.admit("account:u" + std::to_string(i), {"address:" + std::to_string(i)}, now);
        ASSERT_TRUE(t.admitted);
        g.settle(t.id, true, ++now);
        ASSERT_LE(g.key_count(), p.max_keys) << i;
    }
    // The newest failures are kept.
    EXPECT_EQ(g.failures("account:u4999"), 1);
}

}  // namespace
}  // namespace korvane
