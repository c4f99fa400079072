#include "graphic/session_stage_stats.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace korvane {
namespace {

using Rows = std::vector<SessionStatsRow>;

TEST(SessionStageStats, the_worked_example) {
    const std::vector<TimeAttackSplitsRow> logs = {
        // Cross 2.00, F2L All 7.00, OLL 3.00, PLL 3.00, ALL 15.50
        {R"([{"stage": "Cross", "time": 2000}, {"stage": "F2L All", "time": 9000},
             {"stage": "OLL", "time": 12000}, {"stage": "PLL", "time": 15000}])", 15500},
        // Stored out of order, X Cross, OLL skipped: Cross 3.00, F2L All 5.00, PLL 3.00 (from
        // the F2L end), ALL 12.00
        {R"([["PLL", 11000], ["X Cross", 3000], ["F2L All", 8000]])", 12000},
        // Count nowhere, ALL included: empty, damaged, JSON that is not a list, an empty list.
        {"", 90000},
        {"[{\"stage\": \"Cross\"", 90000},
        {R"({"stage": "Cross", "time": 1000})", 90000},
        {"[]", 90000},
    };
    const std::vector<StageSplit> current = {
        {"XX Cross", 1500}, {"F2L All", 7250}, {"OLL", 9000}, {"PLL", 11000}};
    const std::vector<ReplayMove> moves = {{"y", -1}, {"R", 100}, {"U", 11020}};
    const std::vector<SplitsTableRow> table = {
        {"XX Cross", "3.21 (5)"}, {"F2L All", "4.00 (23)"}, {"OLL", ""}, {"ALL", "3.90 (43)"}};

    EXPECT_EQ(session_stage_stats(current, moves, logs, table),
              (Rows{{"Cross", "1.50", "2.50", "2.00", "3.21"},
                    {"F2L All", "5.75", "6.00", "5.00", "4.00"},
                    {"OLL", "1.75", "3.00", "3.00", "-"},
                    {"PLL", "2.00", "3.00", "3.00", "-"},
                    {"ALL", "11.02", "13.75", "12.00", "3.90"}}));
}

TEST(SessionStageStats, edges) {
    const TimeAttackSplitsRow cross_only{R"([{"stage": "Cross", "time": 5000}, {"stage": "F2L All", "time": 5000}])",
                                         20000};
    // Without logs there are no rows at all, even with a current solve.
    EXPECT_TRUE(session_stage_stats({{"Cross", 1000}}, {{"R", 10}}, {}, {}).empty());

    // A stage of 0 s counts for Cross only; a stage without a split counts nothing.
    const Rows rows = session_stage_stats({}, {}, {cross_only}, {{"Cross", "9.99"}});
    EXPECT_EQ(rows, (Rows{{"Cross", "-", "5.00", "5.00", "-"},
                          {"F2L All", "-", "-", "-", "-"},
                          {"OLL", "-", "-", "-", "-"},
                          {"PLL", "-", "-", "-", "-"},
                          {"ALL", "-", "20.00", "20.00", "-"}}));

    // Splits without moves: no current ALL; moves all in inspection: ALL 0.
    EXPECT_EQ(session_stage_stats({{"Cross", 1000}}, {}, {cross_only}, {}).back().current, "-");
    EXPECT_EQ(session_stage_stats({{"Cross", 1000}}, {{"x", -1}}, {cross_only}, {}).back().current, "0.00");
}

TEST(StageDurations, each_stage_runs_from_the_latest_end_before_it) {
    struct Case {
        const char* name;
        std::vector<StageSplit> splits;
        std::optional<double> cross, f2l, oll, pll;
    };
    const std::vector<Case> cases = {
        {"full", {{"Cross", 1000}, {"F2L All", 6000}, {"OLL", 8000}, {"PLL", 10000}}, 1.0, 5.0, 2.0, 2.0},
        {"sorted by time first", {{"PLL", 10000}, {"OLL", 8000}, {"Cross", 1000}}, 1.0, {}, 7.0, 2.0},
        {"PLL straight after the cross", {{"Cross", 1000}, {"PLL", 4000}}, 1.0, {}, {}, 3.0},
        {"later split of a stage overwrites", {{"Cross", 1000}, {"X Cross", 2000}, {"F2L All", 6000}}, 2.0, 4.0, {}, {}},
        {"names that match nothing", {{"EOLine", 1000}, {"F2L 1", 2000}}, {}, {}, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const StageDurations d = stage_durations(c.splits);
        EXPECT_EQ(d.cross, c.cross);
        EXPECT_EQ(d.f2l_all, c.f2l);
        EXPECT_EQ(d.oll, c.oll);
        EXPECT_EQ(d.pll, c.pll);
    }
}

TEST(DescendantSessions, depth_first_and_safe_against_parent_cycles) {
    const std::map<std::int64_t, std::vector<std::int64_t>> children = {
        {1, {2, 3}}, {2, {4}}, {4, {}}, {3, {}},
        {5, {6}}, {6, {5}},  // a cycle of two
        {7, {7}},            // a session that is its own parent
        {8, {9, 9}},         // a child listed twice
    };
    auto children_of = [&](std::int64_t id) {
        const auto it = children.find(id);
        return it == children.end() ? std::vector<std::int64_t>{} : it->second;
    };
    EXPECT_EQ(descendant_session_ids(1, children_of), (std::vector<std::int64_t>{1, 2, 4, 3}));
    EXPECT_EQ(descendant_session_ids(5, children_of), (std::vector<std::int64_t>{5, 6}));
    EXPECT_EQ(descendant_session_ids(7, children_of), (std::vector<std::int64_t>{7}));
    EXPECT_EQ(descendant_session_ids(8, children_of), (std::vector<std::int64_t>{8, 9}));
    EXPECT_EQ(descendant_session_ids(42, children_of), (std::vector<std::int64_t>{42}));
}

}  // namespace
}  // namespace korvane
