// The matchmaking status line at given waits: the default schedule, custom stages
// (timed, final, manual), no average, and the percentages to the nearest whole one.
#include "online/matchmaking_display.h"

#include "core/translation_manager.h"

#include <gtest/gtest.h>

namespace korvane {
namespace {

using Stages = std::optional<std::vector<MatchmakingStage>>;

MatchmakingStage stage(long long until, long long pct, std::optional<double> min = {}, std::optional<double> max = {}) {
    return {until, pct, min, max};
}

struct StatusCase {
    const char* name;
    double wait_sec;
    int queue_count;
    double avg_ms;
    Stages stages;
    const char* expected;
};

class MatchmakingStatusTest : public testing::TestWithParam<StatusCase> {
protected:
    void SetUp() override { TranslationManager::set_language("en"); }
    void TearDown() override { TranslationManager::set_language("ja"); }
};

TEST_P(MatchmakingStatusTest, reads_as_expected) {
    const StatusCase& c = GetParam();
    EXPECT_EQ(matchmaking_status_text(c.wait_sec, c.queue_count, c.avg_ms, c.stages), QString::fromUtf8(c.expected));
}

const std::vector<MatchmakingStage> three_stages = {stage(20, 10), stage(30, 30), stage(-1, 50)};

INSTANTIATE_TEST_SUITE_P(
    Lobby, MatchmakingStatusTest,
    testing::ValuesIn(std::vector<StatusCase>{
        // The default schedule with an average of 20 s.
        {"start", 0.0, 1, 20000.0, {}, "Matching... (1) [0s]  |  Range: 16.00s ~ 24.00s (±20%)  [Next: 10s→±35%]"},
        {"three_seconds", 3.4, 1, 20000.0, {}, "Matching... (1) [3s]  |  Range: 16.00s ~ 24.00s (±20%)  [Next: 6s→±35%]"},
        {"first_widening", 10.0, 2, 20000.0, {}, "Matching... (2) [10s]  |  Range: 13.00s ~ 27.00s (±35%)  [Next: 10s→±50%]"},
        {"twenty_five", 25.0, 3, 20000.0, {}, "Matching... (3) [25s]  |  Range: 10.00s ~ 30.00s (±50%)  [Next: 5s→±65%]"},
        {"thirty_five", 35.0, 1, 20000.0, {}, "Matching... (1) [35s]  |  Range: 7.00s ~ 33.00s (±65%)  [Next: 5s→±80%]"},
        {"forty_five", 45.0, 1, 20000.0, {}, "Matching... (1) [45s]  |  Range: 4.00s ~ 36.00s (±80%)  [Next: 5s→ALL]"},
        {"last_second", 49.5, 1, 20000.0, {}, "Matching... (1) [49s]  |  Range: 4.00s ~ 36.00s (±80%)"},
        {"fifty", 50.0, 1, 20000.0, {}, "Matching... (1) [50s]  |  Range: 20.00s → ALL"},
        {"long_wait", 600.7, 1, 12345.6, {}, "Matching... (1) [600s]  |  Range: 12.35s → ALL"},
        {"empty_stage_list_is_the_default", 3.0, 1, 20000.0, std::vector<MatchmakingStage>{},
         "Matching... (1) [3s]  |  Range: 16.00s ~ 24.00s (±20%)  [Next: 7s→±35%]"},
        {"no_data", 3.0, 1, 0.0, {}, "Matching... (1) [3s]  |  Range: ALL (No data)"},
        {"queue_count_zero", 3.0, 0, 0.0, {}, "Matching... (0) [3s]  |  Range: ALL (No data)"},
        // Custom stages.
        {"custom_first", 5.0, 1, 10000.0, three_stages,
         "Matching... (1) [5s]  |  Range: 9.00s ~ 11.00s (±10%)  [Next: 15s→±30%]"},
        {"custom_towards_final", 25.0, 1, 10000.0, three_stages,
         "Matching... (1) [25s]  |  Range: 7.00s ~ 13.00s (±30%)  [Next: 5s→±50%]"},
        {"custom_final", 31.0, 1, 10000.0, three_stages, "Matching... (1) [31s]  |  Range: 5.00s ~ 15.00s (±50%)"},
        {"custom_29_percent_rounds", 1.0, 1, 10000.0, std::vector{stage(60, 29)},
         "Matching... (1) [1s]  |  Range: 7.10s ~ 12.90s (±29%)"},
        {"custom_all_passed_no_final", 15.0, 1, 20000.0, std::vector{stage(10, 20)},
         "Matching... (1) [15s]  |  Range: 20.00s → ALL"},
        {"custom_unsorted", 15.0, 1, 10000.0, std::vector{stage(30, 50), stage(10, 20)},
         "Matching... (1) [15s]  |  Range: 5.00s ~ 15.00s (±50%)"},
        {"custom_manual_without_average", 2.0, 1, 0.0, std::vector{stage(30, -1, 12.5, 20.0), stage(-1, 40)},
         "Matching... (1) [2s]  |  Range: 12.5s ~ 20.0s (Manual)  [Next: 28s→±40%]"},
        {"custom_next_manual", 4.0, 1, 10000.0, std::vector{stage(10, 20), stage(20, 0, 8.4, 15.6)},
         "Matching... (1) [4s]  |  Range: 8.00s ~ 12.00s (±20%)  [Next: 6s→8~16s]"},
        {"custom_next_all", 4.0, 1, 10000.0, std::vector{stage(10, 20), stage(-1, -1)},
         "Matching... (1) [4s]  |  Range: 8.00s ~ 12.00s (±20%)  [Next: 6s→ALL]"},
        {"custom_final_manual", 40.0, 1, 10000.0, std::vector{stage(10, 20), stage(-1, 0, 0.0, 30.0)},
         "Matching... (1) [40s]  |  Range: 0.0s ~ 30.0s (Manual)"},
        {"custom_first_final_wins", 40.0, 1, 10000.0, std::vector{stage(-1, 40), stage(10, 20), stage(-1, 90)},
         "Matching... (1) [40s]  |  Range: 6.00s ~ 14.00s (±40%)"},
        {"custom_zero_percent", 1.0, 1, 10000.0, std::vector{stage(10, 0)},
         "Matching... (1) [1s]  |  Range: 10.00s ~ 10.00s (±0%)"},
    }),
    [](const auto& info) { return std::string(info.param.name); });

TEST(MatchmakingTolerance, the_triple_carries_tolerance_next_stage_and_manual_range) {
    struct Case {
        const char* name;
        double wait;
        Stages stages;
        MatchToleranceDisplay expected;
    };
    const Case cases[] = {
        {"default start", 0.0, {}, {0.20, QString::fromUtf8("10s→±35%"), {}}},
        {"default all", 50.0, {}, {-1.0, {}, {}}},
        {"manual", 1.0, std::vector{stage(10, 5, 9.0, {})}, {0.0, {}, std::make_pair(9.0, 0.0)}},
        {"percent", 1.0, std::vector{stage(10, 29)}, {0.29, {}, {}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const MatchToleranceDisplay d = calc_mm_tolerance_display(c.wait, c.stages);
        EXPECT_NEAR(d.tolerance, c.expected.tolerance, 1e-9);
        EXPECT_EQ(d.next_stage, c.expected.next_stage);
        EXPECT_EQ(d.manual_range, c.expected.manual_range);
    }
}

}  // namespace
}  // namespace korvane
