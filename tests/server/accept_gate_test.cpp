#include "server/accept_gate.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <vector>

namespace korvane {
namespace {

constexpr std::int64_t T0 = 1'000'000;

TEST(AcceptGate, an_address_gets_its_burst_then_its_rate_and_others_are_not_touched) {
    AcceptGate gate(10, 40);
    int admitted = 0;
    for (int i = 0; i < 100; ++i) admitted += gate.admit("10.0.0.1", T0);
    EXPECT_EQ(admitted, 40) << "the burst: a club behind one address logging in at once";
    EXPECT_TRUE(gate.admit("10.0.0.2", T0)) << "another address is its own";
    EXPECT_FALSE(gate.admit("10.0.0.1", T0 + 50));
    // Ten a second after the burst: one per 100 ms.
    admitted = 0;
    for (std::int64_t t = T0; t < T0 + 2000; t += 10) admitted += gate.admit("10.0.0.1", t);
    EXPECT_GE(admitted, 19);
    EXPECT_LE(admitted, 21);
}

TEST(AcceptGate, rested_addresses_are_forgotten_and_a_full_table_trusts_newcomers) {
    AcceptGate gate(10, 4, 3);
    for (const char* a : {"a", "b", "c"}) ASSERT_TRUE(gate.admit(a, T0));
    EXPECT_TRUE(gate.admit("d", T0)) << "the table is full and nobody rested: let in on trust";
    EXPECT_EQ(gate.address_count(), 3u);
    gate.forget_rested(T0 + 1000);
    EXPECT_EQ(gate.address_count(), 0u);
    EXPECT_TRUE(gate.admit("d", T0 + 1000));
    EXPECT_EQ(gate.address_count(), 1u);
}

TEST(AcceptGate, a_full_table_is_swept_for_newcomers_at_most_once_a_second) {
    AcceptGate gate(10, 4, 3);
    for (const char* a : {"a", "b", "c"}) ASSERT_TRUE(gate.admit(a, T0));
    EXPECT_TRUE(gate.admit("d", T0)) << "swept, nobody rested: let in on trust";
    // All have rested by now, but the last sweep was half a second ago.
    EXPECT_TRUE(gate.admit("e", T0 + 500));
    EXPECT_EQ(gate.address_count(), 3u);
    EXPECT_TRUE(gate.admit("f", T0 + 1000));
    EXPECT_EQ(gate.address_count(), 1u) << "a second on, the rested ones make room";
}

TEST(AcceptGate, a_rate_of_zero_admits_everybody) {
    AcceptGate gate(0, 0);
    for (int i = 0; i < 1000; ++i) ASSERT_TRUE(gate.admit("10.0.0.1", T0));
}

// Whether a descriptor is still open.
bool open_fd(int fd) { return ::fcntl(fd, F_GETFD) != -1; }

TEST(RefusedSockets, holds_refused_connections_for_a_while_within_its_bounds_then_resets_them) {
    std::vector<int> ends;  // the peers' ends, closed at the end
    const auto refused_end = [&] {
        int pair[2];
        EXPECT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, pair), 0);
        ends.push_back(pair[1]);
        return pair[0];
    };
    RefusedSockets refused(1000, 2, 3);
    const int a1 = refused_end(), a2 = refused_end(), a3 = refused_end(), b1 = refused_end(), c1 = refused_end();
    refused.refuse(a1, "a", T0);
    refused.refuse(a2, "a", T0 + 10);
    refused.refuse(a3, "a", T0 + 20);  // past the two of its address: reset at once
    refused.refuse(b1, "b", T0 + 30);
    refused.refuse(c1, "c", T0 + 40);  // past the three in all
    EXPECT_EQ(refused.held(), 3u);
    EXPECT_TRUE(open_fd(a1) && open_fd(a2) && open_fd(b1));
    EXPECT_FALSE(open_fd(a3));
    EXPECT_FALSE(open_fd(c1));
    refused.close_due(T0 + 1005);
    EXPECT_FALSE(open_fd(a1));
    EXPECT_TRUE(open_fd(a2));
    const int a4 = refused_end();
    refused.refuse(a4, "a", T0 + 1006);  // a's first went: room for one more of a
    EXPECT_TRUE(open_fd(a4));
    refused.close_due(T0 + 5000);
    EXPECT_EQ(refused.held(), 0u);
    EXPECT_FALSE(open_fd(a2) || open_fd(b1) || open_fd(a4));
    for (const int fd : ends) ::close(fd);
}

}  // namespace
}  // namespace korvane
