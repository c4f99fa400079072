#include "server/loop_stall_meter.h"

#include <gtest/gtest.h>

#include <vector>

namespace korvane {
namespace {

struct StallCase {
    const char* name;
    std::vector<std::int64_t> observations;  // times at which the loop ran
    std::int64_t from_ms;
    std::int64_t to_ms;
    std::int64_t expected_ms;
};

class LoopStallMeterTest : public testing::TestWithParam<StallCase> {};

TEST_P(LoopStallMeterTest, counts_the_time_the_loop_stood_within_a_span) {
    LoopStallMeter meter(20, 250, 600000);
    for (const std::int64_t t : GetParam().observations) meter.observe(t);
    EXPECT_EQ(meter.stalled_between(GetParam().from_ms, GetParam().to_ms), GetParam().expected_ms);
}

INSTANTIATE_TEST_SUITE_P(Server, LoopStallMeterTest, testing::ValuesIn(std::vector<StallCase>{
    // A loop ticking every 20 ms, with jitter up to the threshold, never stalled.
    {"healthy_loop", {0, 20, 40, 60, 300, 320}, 0, 1000, 0},
    // Stopped for 30 s after 1 s: the 30 s less one tick are left out.
    {"stopped_process", {1000, 31000, 31020}, 0, 40000, 29980},
    // Only the part of the stall inside the span counts.
    {"span_starts_inside_the_stall", {1000, 31000}, 11020, 40000, 19980},
    {"span_ends_inside_the_stall", {1000, 31000}, 0, 6020, 5000},
    {"span_before_the_stall", {1000, 31000}, 0, 1000, 0},
    // Two stalls in one span add up.
    {"two_stalls", {0, 1000, 1020, 4020}, 0, 6000, 980 + 2980},
    // Time running backwards (a clock that does not go back is promised, but a late
    // observation of an earlier time must not make a stall).
    {"earlier_time_observed_late", {0, 20, 10, 30}, 0, 100, 0},
}), [](const auto& info) { return std::string(info.param.name); });

TEST(LoopStallMeter, forgets_stalls_older_than_it_keeps_and_merges_overlaps) {
    LoopStallMeter meter(20, 250, 10000);
    meter.add(0, 1000);
    meter.add(500, 1000);  // overlaps the first: 0..1500 in all
    EXPECT_EQ(meter.stalled_between(0, 5000), 1500);
    EXPECT_EQ(meter.total_ms(), 1500);
    meter.add(20000, 100);  // the first is now older than 10 s
    EXPECT_EQ(meter.stalled_between(0, 5000), 0);
    EXPECT_EQ(meter.stalled_between(0, 30000), 100);
}

}  // namespace
}  // namespace korvane
