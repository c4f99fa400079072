#include "server/accept_gate.h"

#include <gtest/gtest.h>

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

TEST(AcceptGate, a_rate_of_zero_admits_everybody) {
    AcceptGate gate(0, 0);
    for (int i = 0; i < 1000; ++i) ASSERT_TRUE(gate.admit("10.0.0.1", T0));
}

}  // namespace
}  // namespace korvane
