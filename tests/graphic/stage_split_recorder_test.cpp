#include "graphic/stage_split_recorder.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <set>
#include <string>
#include <vector>

namespace korvane {
namespace {

struct RecordedStep {
    StageStatus status;
    std::int64_t time;
};

struct SplitCase {
    const char* name;
    std::vector<RecordedStep> steps;
    std::vector<StageSplit> expected;
};

void PrintTo(const SplitCase& c, std::ostream* os) { *os << c.name; }

// CFOP statuses by their cross and pair count, with OLL and PLL on request.
StageStatus cfop(bool cross, int pairs, bool oll = false, bool pll = false, const char* method = METHOD_CFOP) {
    StageStatus s;
    s.method = method;
    s.cross = cross;
    s.f2l_count = pairs;
    s.f2l_all = pairs == 4;
    s.oll = oll;
    s.pll = pll;
    return s;
}

StageStatus zz(bool eoline, bool left, bool right, bool oll = false, bool pll = false) {
    StageStatus s = cfop(left && right, left && right ? 4 : 0, oll, pll, METHOD_ZZ);
    s.eo = s.eoline = eoline;
    s.zz_left_block = left;
    s.zz_right_block = right;
    s.zz_f2l = left && right;
    return s;
}

StageStatus roux(bool fb, bool sb, bool cmll = false, bool lse = false, bool cross = false) {
    StageStatus s = cfop(cross, 0, false, false, METHOD_ROUX);
    s.first_block = fb;
    s.second_block = sb;
    s.cmll = cmll;
    s.lse = lse;
    return s;
}

class StageSplitRules : public testing::TestWithParam<SplitCase> {};

TEST_P(StageSplitRules, turn_statuses_into_splits) {
    StageSplitRecorder recorder;
    std::vector<StageSplit> returned;
    for (const RecordedStep& step : GetParam().steps) {
        for (const StageSplit& s : recorder.record(step.status, step.time)) {
            EXPECT_EQ(s.time, step.time) << s.stage;
            returned.push_back(s);
        }
    }
    EXPECT_EQ(recorder.splits(), GetParam().expected);
    EXPECT_EQ(returned, GetParam().expected) << "each move hands back exactly its own splits";
}

INSTANTIATE_TEST_SUITE_P(
    Graphic, StageSplitRules,
    testing::ValuesIn(std::vector<SplitCase>{
        {"cfop_stage_by_stage",
         {{cfop(false, 0), 0}, {cfop(true, 0), 900}, {cfop(true, 1), 2100}, {cfop(true, 2), 3300},
          {cfop(true, 3), 4400}, {cfop(true, 4), 5600}, {cfop(true, 4, true), 7000},
          {cfop(true, 4, true, true), 8200}},
         {{"Cross", 900}, {"F2L #1", 2100}, {"F2L #2", 3300}, {"F2L #3", 4400}, {"F2L #4", 5600},
          {"F2L All", 5600}, {"OLL", 7000}, {"PLL", 8200}}},
        {"x_cross_then_the_next_pair_is_number_two",
         {{cfop(true, 1), 1500}, {cfop(true, 2), 2600}},
         {{"X Cross", 1500}, {"F2L #2", 2600}}},
        {"xx_cross_then_number_three",
         {{cfop(false, 0), 100}, {cfop(true, 2), 1800}, {cfop(true, 3), 2900}},
         {{"XX Cross", 1800}, {"F2L #3", 2900}}},
        {"xxxx_cross_with_f2l_all",
         {{cfop(true, 4), 3000}, {cfop(true, 4, true, true), 4100}},
         {{"XXXX Cross", 3000}, {"F2L All", 3000}, {"OLL", 4100}, {"PLL", 4100}}},
        {"count_jumping_from_one_to_three_shares_the_time",
         {{cfop(true, 0), 500}, {cfop(true, 1), 1000}, {cfop(true, 3), 1700}},
         {{"Cross", 500}, {"F2L #1", 1000}, {"F2L #2", 1700}, {"F2L #3", 1700}}},
        {"broken_and_rebuilt_records_nothing_new",
         {{cfop(true, 0), 500}, {cfop(true, 2), 1000}, {cfop(false, 0), 1200}, {cfop(true, 1), 1300},
          {cfop(true, 2), 1400}, {cfop(true, 0), 1500}, {cfop(true, 3), 1600}},
         {{"Cross", 500}, {"F2L #1", 1000}, {"F2L #2", 1000}, {"F2L #3", 1600}}},
        {"oll_broken_and_back_is_kept_once",
         {{cfop(true, 4), 100}, {cfop(true, 4, true), 200}, {cfop(true, 2), 300}, {cfop(true, 4, true), 400},
          {cfop(true, 4, true, true), 500}},
         {{"XXXX Cross", 100}, {"F2L All", 100}, {"OLL", 200}, {"PLL", 500}}},
        {"one_move_solve_gives_every_cfop_split_at_once",
         {{cfop(true, 4, true, true), 0}},
         {{"XXXX Cross", 0}, {"F2L All", 0}, {"OLL", 0}, {"PLL", 0}}},
        {"no_method_yet_uses_cfop_names",
         {{cfop(false, 0, false, false, METHOD_UNKNOWN), 0}, {cfop(true, 0, false, false, METHOD_UNKNOWN), 700}},
         {{"Cross", 700}}},
        {"zz_last_layer_in_one_move_records_oll_before_zbll",
         {{zz(false, false, false), 0}, {zz(true, false, false), 1200}, {zz(true, true, false), 3000},
          {zz(true, true, true), 4500}, {zz(true, true, true, true, true), 6100}},
         {{"EOLine", 1200}, {"Left Block", 3000}, {"Right Block", 4500}, {"ZZ-F2L", 4500}, {"OLL", 6100},
          {"ZBLL", 6100}}},
        {"zz_right_block_first",
         {{zz(true, false, false), 800}, {zz(true, false, true), 2000}, {zz(true, true, true), 3100},
          {zz(true, true, true, true), 3600}, {zz(true, true, true, true, true), 4000}},
         {{"EOLine", 800}, {"Right Block", 2000}, {"Left Block", 3100}, {"ZZ-F2L", 3100}, {"OLL", 3600},
          {"ZBLL", 4000}}},
        {"zz_eoline_broken_and_back_is_kept_once",
         {{zz(true, false, false), 800}, {zz(false, false, false), 900}, {zz(true, false, false), 1000}},
         {{"EOLine", 800}}},
        {"roux_stage_by_stage_ignores_a_cross",
         {{roux(true, false), 1400}, {roux(true, false, false, false, true), 1600}, {roux(true, true), 3200},
          {roux(true, true, true), 4100}, {roux(false, false), 4300}, {roux(true, true, true, true, true), 5900}},
         {{"First Block", 1400}, {"Second Block", 3200}, {"CMLL", 4100}, {"LSE", 5900}}},
        {"nothing_before_a_milestone",
         {{StageStatus{}, 0}, {StageStatus{}, 300}},
         {}},
    }),
    [](const auto& info) { return std::string(info.param.name); });

TEST(StageSplitRecorder, keeps_done_stages_and_the_pair_count_until_reset) {
    StageSplitRecorder recorder;
    recorder.record(cfop(true, 2), 1000);
    EXPECT_EQ(recorder.done_stages(), (std::set<std::string>{"Cross", "XX Cross", "F2L #1", "F2L #2"}));
    EXPECT_EQ(recorder.f2l_completed_count(), 2);
    recorder.record(cfop(true, 1), 1100);
    EXPECT_EQ(recorder.f2l_completed_count(), 2) << "the highest count never falls";

    recorder.reset();
    EXPECT_TRUE(recorder.splits().empty());
    EXPECT_TRUE(recorder.done_stages().empty());
    EXPECT_EQ(recorder.f2l_completed_count(), 0);
    EXPECT_EQ(recorder.record(cfop(true, 0), 50), (std::vector<StageSplit>{{"Cross", 50}}));
}

}  // namespace
}  // namespace korvane
