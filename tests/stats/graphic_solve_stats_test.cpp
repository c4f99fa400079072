// Statistics of graphic-mode rows: the values of a fixed fixture, the edge cases,
// and agreement with the normal tab's statistics run on the same solves.
#include "stats/graphic_solve_stats.h"

#include "stats/stats_db_fixture.h"
#include "stats/stats_test_values.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <random>

namespace korvane {
namespace {

using test::CODE_OK;
using test::CODE_P2;
using test::CODE_DNF;

using testing::ElementsAre;
using testing::IsEmpty;


struct Raw {
    std::int64_t ms;
    int penalty;
};

// Rows with ids 1, 2, ... and timestamps a minute apart.
std::vector<GraphicSolveRow> rows_of(const std::vector<Raw>& list) {
    std::vector<GraphicSolveRow> out;
    for (std::size_t i = 0; i < list.size(); ++i) {
        GraphicSolveRow r;
        r.id = static_cast<std::int64_t>(i + 1);
        r.timestamp = 1'700'000'000.0 + 60.0 * static_cast<double>(i);
        r.time_ms = list[i].ms;
        r.penalty = list[i].penalty;
        r.scramble = "R U R'";
        r.session_name = "Graphic Mode";
        r.source = "solo";
        out.push_back(r);
    }
    return out;
}

// Every label the statistics fill, in one list, so that the HTML shows each.
StatsHtmlOptions every_label() {
    StatsHtmlOptions o;
    o.custom_stats_items.clear();
    for (const char* label : {"Count", "Mean", "Median", "StdDev", "Best", "Worst", "Mo3", "Mo100", "Mo1000", "Ao5",
                              "Ao12", "Ao50", "Ao100", "Ao1000", "Best Mo3", "Best Ao5", "Best Ao12", "Best Ao50",
                              "Best Ao100", "Best Ao1000"}) {
        CustomStatsItem item;
        item.type = std::string(label) == "Count" ? "count" : "mean";
        item.label = label;
        o.custom_stats_items.push_back(item);
    }
    return o;
}

std::vector<std::int64_t> ids(const GraphicStatHighlights& h, const std::string& label) {
    const auto it = h.find(label);
    if (it == h.end() || !it->second) return {};
    return *it->second;
}

// Sixteen rows with two DNFs and two +2s. Final times, oldest first:
// 10.0 12.0 11.0(+2) DNF 11.0 8.0 13.0 9.5 12.5(+2) 9.0 14.0 DNF 10.0 11.5 9.8 9.2
// Rows 6-8 and 14-16 make two best means of 3 of the same value (30.5 s).
const std::vector<Raw> SIXTEEN = {
    {10000, CODE_OK}, {12000, CODE_OK}, {9000, CODE_P2},  {15000, CODE_DNF}, {11000, CODE_OK}, {8000, CODE_OK},  {13000, CODE_OK}, {9500, CODE_OK},
    {10500, CODE_P2}, {9000, CODE_OK},  {14000, CODE_OK}, {7000, CODE_DNF},  {10000, CODE_OK}, {11500, CODE_OK}, {9800, CODE_OK},  {9200, CODE_OK},
};

TEST(GraphicSolveStats, sixteen_rows_follow_the_normal_tab_rules) {
    const GraphicStats stats = calculate_graphic_stats(rows_of(SIXTEEN), every_label());
    struct Expected {
        const char* label;
        const char* value;
        std::vector<std::int64_t> ids;
    };
    const Expected expected[] = {
        {"Count", "16", {}},  // every row, DNFs included
        {"Mean", "10.75", {}},  // 150.5 s over the 14 rows with a time
        // Position 16 / 2 = 8 of all rows with DNFs slowest.
        {"Median", "11.00", {}},
        {"StdDev", "1.64", {}},
        {"Best", "8.00", {6}},
        {"Worst", "14.00", {11}},
        {"Mo3", "10.17", {14, 15, 16}},
        // Rows 12-16: the DNF (slowest) and 9.2 trimmed, the mean of 10.0, 11.5 and 9.8.
        {"Ao5", "10.43", {12, 13, 14, 15, 16}},
        {"Ao12", "10.95", {5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16}},
        {"Ao50", "-", {}},
        {"Mo100", "-", {}},
        {"Ao1000", "-", {}},
        // Two windows of 30.5 s: the older one wins.
        {"Best Mo3", "10.17", {6, 7, 8}},
        {"Best Ao5", "10.33", {6, 7, 8, 9, 10}},
        // The only window of 12 with at most one DNF.
        {"Best Ao12", "10.95", {5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16}},
        {"Best Ao50", "-", {}},
        {"Best Ao1000", "-", {}},
    };
    for (const Expected& e : expected) {
        SCOPED_TRACE(e.label);
        ASSERT_TRUE(stats.values.count(e.label));
        EXPECT_EQ(stats.values.at(e.label), e.value);
        EXPECT_EQ(ids(stats.highlights, e.label), e.ids);
        EXPECT_EQ(test::html_value(stats.html, e.label), e.value);
    }
    EXPECT_TRUE(stats.html.contains(QStringLiteral("<h3>Stats (16)</h3>")));
    // A best window that does not exist has a null highlight, so a click selects nothing.
    ASSERT_TRUE(stats.highlights.count("Best Ao50"));
    EXPECT_FALSE(stats.highlights.at("Best Ao50").has_value());
}

TEST(GraphicSolveStats, edge_cases) {
    struct Case {
        const char* name;
        std::vector<Raw> rows;
        std::vector<std::pair<const char*, const char*>> values;
    };
    std::vector<Raw> fifteen;
    for (int i = 0; i < 15; ++i) fifteen.push_back({10000 + 100 * i, CODE_OK});
    const Case cases[] = {
        // A +2 counts with its two seconds everywhere.
        {"plus_two", {{10000, CODE_P2}}, {{"Best", "12.00"}, {"Mean", "12.00"}, {"Worst", "12.00"}, {"StdDev", "-"}}},
        // Ao12 of 15: the newest twelve (10.3 .. 11.4), 10.3 and 11.4 trimmed.
        {"fifteen", fifteen, {{"Ao12", "10.85"}, {"Ao50", "-"}, {"Best Ao50", "-"}, {"Best Ao12", "10.55"}}},
        // Windows hold the DNFs: one DNF spoils a mean, two spoil an average of 5.
        {"dnf_in_windows",
         {{9000, CODE_OK}, {9000, CODE_OK}, {1000, CODE_DNF}, {9000, CODE_OK}, {1000, CODE_DNF}},
         {{"Mo3", "DNF"}, {"Ao5", "DNF"}, {"Best Mo3", "-"}, {"Best Ao5", "-"}, {"Count", "5"}}},
        // The middle position of all rows is a DNF: no median, as on the normal tab.
        {"median_on_a_dnf", {{9000, CODE_OK}, {1000, CODE_DNF}}, {{"Median", "-"}, {"Mean", "9.00"}, {"Count", "2"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const GraphicStats stats = calculate_graphic_stats(rows_of(c.rows), every_label());
        for (const auto& [label, value] : c.values) {
            SCOPED_TRACE(label);
            EXPECT_EQ(test::html_value(stats.html, label), value);
        }
    }
}

TEST(GraphicSolveStats, no_row_with_a_time_shows_no_solves) {
    for (const auto& list : {std::vector<Raw>{}, std::vector<Raw>{{9000, CODE_DNF}, {8000, CODE_DNF}}}) {
        const GraphicStats stats = calculate_graphic_stats(rows_of(list), every_label());
        EXPECT_EQ(stats.html, QStringLiteral("<p>No solves recorded.</p>"));
        EXPECT_THAT(stats.values, IsEmpty());
        EXPECT_THAT(stats.highlights, IsEmpty());
    }
}

TEST(GraphicSolveStats, rows_for_the_graph_and_the_calculator) {
    const std::vector<GraphicSolveRow> rows = rows_of({{10000, CODE_OK}, {10000, CODE_P2}, {10000, CODE_DNF}, {10000, 7}});
    EXPECT_THAT(graphic_graph_rows(rows),
                ElementsAre(GraphRow{1, 10000, 0}, GraphRow{2, 10000, 1}, GraphRow{3, 10000, 2}, GraphRow{4, 10000, 0}));
    EXPECT_EQ(graphic_final_time_ms(rows[1]), 12000);
    EXPECT_EQ(graphic_final_time_ms(rows[2]), std::nullopt);
    EXPECT_EQ(graphic_final_time_ms(rows[3]), 10000);  // an unknown code is no penalty
    const SolveData s = graphic_row_as_solve(rows[1]);
    EXPECT_EQ(s.id, 2);
    EXPECT_EQ(s.penalty, Penalty::PLUS_2);
    EXPECT_EQ(s.display_text(), "12.000+");
    EXPECT_EQ(s.session_name, "Graphic Mode");
}

// The same solves in the timer file through the normal tab's statistics run give the
// same panel and the same highlighted solves, row for row (ids agree: both start at 1).
TEST(GraphicSolveStats, agrees_with_the_normal_tab_run) {
    std::mt19937 rng(7);
    std::uniform_int_distribution<int> percent(0, 99);
    // Whole tenths of a second, so that equal windows (ties) occur.
    std::uniform_int_distribution<int> tenths(80, 140);
    for (const std::size_t n : {std::size_t{16}, std::size_t{1100}}) {
        SCOPED_TRACE(n);
        std::vector<Raw> list;
        if (n == 16) list = SIXTEEN;
        for (std::size_t i = list.size(); i < n; ++i) {
            const int p = percent(rng);
            list.push_back({tenths(rng) * 100LL, p < 4 ? CODE_DNF : (p < 10 ? CODE_P2 : CODE_OK)});
        }
        test::StatsDb store;
        std::vector<test::S> timer;
        for (const Raw& r : list)
            timer.push_back({r.ms, r.penalty == CODE_DNF ? Penalty::DNF : (r.penalty == CODE_P2 ? Penalty::PLUS_2 : Penalty::NONE)});
        store.add(timer);
        StatsSettingsSnapshot settings{"auto", every_label().custom_stats_items, false};
        StatsRun run(&store.db, test::main_3x3(), settings, false, {});
        const StatsRunResult normal = run.run();
        ASSERT_EQ(normal.outcome, StatsRunResult::Outcome::COMPLETED);

        StatsHtmlOptions options = every_label();
        options.dark_mode = false;
        const GraphicStats graphic = calculate_graphic_stats(rows_of(list), options);
        EXPECT_EQ(graphic.html, normal.html);
        for (const auto& [label, solves] : normal.highlights) {
            SCOPED_TRACE(label);
            ASSERT_TRUE(graphic.highlights.count(label));
            EXPECT_EQ(graphic.highlights.at(label).has_value(), solves.has_value());
            EXPECT_EQ(ids(graphic.highlights, label), test::ids_of(solves));
        }
        EXPECT_EQ(graphic.highlights.size(), normal.highlights.size());
    }
}

}  // namespace
}  // namespace korvane
