#include "stats/graph_model.h"

#include "stats/graph_fixtures.h"
#include "storage/solve_records.h"
#include "stats/stats_test_values.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numeric>
#include <string>
#include <vector>

namespace korvane {
namespace {

using test::INF;

using test::DNF_ROW;
using test::graph_rows;
using test::plus2_row;
using P = GraphPoint;

constexpr double NaN = std::numeric_limits<double>::quiet_NaN();

std::vector<P> ramp_points(std::size_t count) {
    std::vector<P> out;
    for (std::size_t i = 0; i < count; ++i) out.push_back({static_cast<double>(i), static_cast<double>(i % 7)});
    return out;
}

int total(const HistogramData& h) { return std::accumulate(h.counts.begin(), h.counts.end(), 0); }

// ---- Largest-Triangle-Three-Buckets

TEST(Lttb, keeps_the_points_of_largest_triangles) {
    // Worked by hand, and cross-checked against the reference formulation (Steinarsson 2013).
    // 10 points into 5: buckets {1,2}, {3,4,5}, {6,7,8}; the winners are 1, 3 and 7.
    const std::vector<P> ten = {{0, 0}, {1, 5}, {2, 1}, {3, 9}, {4, 2}, {5, 3}, {6, 8}, {7, 0}, {8, 4}, {9, 1}};
    EXPECT_EQ(GraphModel::_lttb_downsample(ten, 5), (std::vector<P>{{0, 0}, {1, 5}, {3, 9}, {7, 0}, {9, 1}}));

    const std::vector<double> ys = {3, 1, 4, 1, 5, 9, 2, 6, 5, 3, 5, 8};
    std::vector<P> twelve;
    for (std::size_t i = 0; i < ys.size(); ++i) twelve.push_back({static_cast<double>(i + 1), ys[i]});
    EXPECT_EQ(GraphModel::_lttb_downsample(twelve, 6),
              (std::vector<P>{{1, 3}, {2, 1}, {6, 9}, {7, 2}, {10, 3}, {12, 8}}));
}

TEST(Lttb, first_of_equal_triangles_wins) {
    // 5 into 4: the second bucket holds points 2 and 3, both 3 units of area from (1,0) and (4,0).
    const std::vector<P> points = {{0, 0}, {1, 0}, {2, 1}, {3, -1}, {4, 0}};
    EXPECT_EQ(GraphModel::_lttb_downsample(points, 4), (std::vector<P>{{0, 0}, {1, 0}, {2, 1}, {4, 0}}));
}

TEST(Lttb, short_series_and_small_thresholds_stay_as_they_are) {
    struct Case {
        const char* name;
        std::size_t count;
        std::size_t threshold;
    };
    constexpr Case cases[] = {
        {"exactly_threshold", 500, 500}, {"below_threshold", 3, 500}, {"threshold_2", 50, 2}, {"empty", 0, 500}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto points = ramp_points(c.count);
        EXPECT_EQ(GraphModel::_lttb_downsample(points, c.threshold), points);
    }
}

TEST(Lttb, one_point_over_the_threshold_gives_the_threshold_with_both_ends) {
    const auto points = ramp_points(501);
    const auto kept = GraphModel::_lttb_downsample(points, 500);
    ASSERT_EQ(kept.size(), 500u);
    EXPECT_EQ(kept.front(), points.front());
    EXPECT_EQ(kept.back(), points.back());
    for (std::size_t i = 1; i < kept.size(); ++i) EXPECT_LT(kept[i - 1].x, kept[i].x);
}

// ---- trimmed window average

TEST(CalcAoDeque, trims_and_refuses_windows_with_too_many_dnfs) {
    struct Case {
        const char* name;
        std::vector<double> window;
        std::size_t n;
        std::optional<double> expected;
    };
    std::vector<double> hundred(100);
    std::iota(hundred.begin(), hundred.end(), 1.0);  // 1..100; trim 5: mean of 6..95
    std::vector<double> hundred_dnfs = hundred;
    for (int i = 0; i < 6; ++i) hundred_dnfs[static_cast<std::size_t>(i)] = INF;
    std::vector<double> twenty_four(24, 10.0);
    twenty_four[0] = INF;
    twenty_four[1] = 34.0;  // trim 1: the DNF and one 10 go, 34 stays
    const Case cases[] = {
        {"ao5", {14, 10, 12, 11, 13}, 5, 12.0},
        {"ao5_one_dnf_trimmed", {10, 11, INF, 13, 14}, 5, (11.0 + 13.0 + 14.0) / 3.0},
        {"ao5_two_dnfs", {10, INF, 12, INF, 14}, 5, std::nullopt},
        {"ao12_one_dnf", {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, INF}, 12, 6.5},
        {"ao12_two_dnfs", {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, INF, INF}, 12, std::nullopt},
        {"ao24_trims_one", twenty_four, 24, (21 * 10.0 + 34.0) / 22.0},
        {"ao100_trims_five", hundred, 100, 50.5},
        {"ao100_six_dnfs", hundred_dnfs, 100, std::nullopt},
        {"mo3_no_trim", {1, 2, 6}, 3, 3.0},
        {"mo3_dnf", {1, INF, 6}, 3, std::nullopt},
        {"window_shorter_than_n", {1, 2, 3, 4}, 5, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto got = GraphModel::_calc_ao_deque(c.window, c.n);
        ASSERT_EQ(got.has_value(), c.expected.has_value());
        if (c.expected) {
            EXPECT_DOUBLE_EQ(*got, *c.expected);
        }
    }
}

// ---- ticks and the 1-2-5 rule

TEST(NiceStep, rounds_to_one_two_or_five) {
    struct Case {
        double raw;
        double step;
    };
    constexpr Case cases[] = {{0.4, 0.5},  {1.0, 1.0},  {1.49, 1.0},       {1.5, 2.0},       {3.49, 2.0},
                              {3.5, 5.0},  {7.0, 5.0},  {1.0 / 30.0, 0.02}, {100000.0, 100000.0}, {3.75, 5.0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.raw);
        EXPECT_DOUBLE_EQ(GraphModel::nice_step(c.raw), c.step);
    }
}

TEST(NiceTicks, run_from_the_first_multiple_up_to_the_end) {
    struct Case {
        const char* name;
        double min, max;
        int count;
        std::vector<double> ticks;
        double step;
    };
    const Case cases[] = {
        {"zero_to_thirty", 0, 30, 8, {0, 5, 10, 15, 20, 25, 30}, 5},
        {"million", 0, 1e6, 10, {0, 1e5, 2e5, 3e5, 4e5, 5e5, 6e5, 7e5, 8e5, 9e5, 1e6}, 1e5},
        {"offset_start", 9.3, 12.9, 8, {9.5, 10.0, 10.5, 11.0, 11.5, 12.0, 12.5}, 0.5},
        {"end_within_a_thousandth", 0, 9.9995, 8, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10}, 1},
        {"negative_start", -0.3, 1, 8, {-0.2, 0, 0.2, 0.4, 0.6, 0.8, 1.0}, 0.2},
        {"no_minus_zero", -0.05, 1, 8, {0, 0.1, 0.2, 0.3, 0.4, 0.5, 0.6, 0.7, 0.8, 0.9, 1.0}, 0.1},
        {"equal_ends", 5, 5, 8, {5}, 1.0},
        {"inverted_ends", 7, 3, 8, {7}, 1.0},
        {"not_a_number", NaN, 1, 8, {}, 0.0},
        {"infinite_end", 0, INF, 8, {}, 0.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto got = GraphModel::_get_nice_ticks(c.min, c.max, c.count);
        EXPECT_DOUBLE_EQ(got.step, c.step);
        ASSERT_EQ(got.ticks.size(), c.ticks.size());
        for (std::size_t i = 0; i < c.ticks.size(); ++i) {
            EXPECT_NEAR(got.ticks[i], c.ticks[i], 1e-9);
            if (c.ticks[i] >= 0.0) {
                EXPECT_FALSE(std::signbit(got.ticks[i])) << i;
            }
        }
    }
}

TEST(NiceTicks, a_step_below_the_precision_of_the_ends_still_ends) {
    // Doubles near 1e17 lie 16 apart; a step of 5 added to the last tick would never move it.
    const auto got = GraphModel::_get_nice_ticks(1e17, 1e17 + 64, 10);
    EXPECT_DOUBLE_EQ(got.step, 5.0);
    EXPECT_LE(got.ticks.size(), 22u);
}

// ---- recomputation

TEST(GraphModelRecalc, no_rows_or_only_dnfs_give_an_empty_graph) {
    GraphModel m;
    m.show_ao5 = true;
    m.set_lightweight_data({}, GraphMode::TIME_SERIES);
    EXPECT_TRUE(m.points().empty());
    EXPECT_EQ(m.total_data_count(), 0);

    m.set_lightweight_data(graph_rows({DNF_ROW, DNF_ROW, DNF_ROW, DNF_ROW, DNF_ROW}), GraphMode::HISTOGRAM);
    EXPECT_TRUE(m.points().empty());
    EXPECT_TRUE(m.ao5_line().empty());
    EXPECT_FALSE(m.hist_data().has_value());
    EXPECT_EQ(m.total_data_count(), 5);
}

TEST(GraphModelRecalc, final_times_in_seconds_at_their_solve_numbers) {
    GraphModel m;
    // A DNF keeps its place on the solve-number axis; +2 adds two seconds; an unknown penalty code
    // counts as none.
    m.set_lightweight_data(graph_rows({{10000}, DNF_ROW, plus2_row(11000), {12345, 7}}), GraphMode::TIME_SERIES);
    EXPECT_EQ(m.points(), (std::vector<P>{{1, 10.0}, {3, 13.0}, {4, 12.345}}));
    EXPECT_EQ(m.total_data_count(), 4);
    EXPECT_DOUBLE_EQ(m.mean_val(), (10.0 + 13.0 + 12.345) / 3.0);
}

TEST(GraphModelRecalc, one_row_has_no_deviation_and_no_outlier) {
    GraphModel m;
    m.set_lightweight_data(graph_rows({{9000}}), GraphMode::TIME_SERIES);
    EXPECT_EQ(m.points(), (std::vector<P>{{1, 9.0}}));
}

TEST(GraphModelRecalc, sampled_rows_spread_over_the_whole_solve_count) {
    GraphModel m;
    m.set_lightweight_data(test::cycled_rows(2000, {11000, 12000, 13000}), GraphMode::TIME_SERIES, std::nullopt,
                           1'000'000);
    EXPECT_EQ(m.total_data_count(), 1'000'000);
    ASSERT_EQ(m.points().size(), 500u);
    EXPECT_DOUBLE_EQ(m.points().front().x, 500.0);
    EXPECT_DOUBLE_EQ(m.points().back().x, 1'000'000.0);
    for (const auto& p : m.points()) EXPECT_EQ(std::fmod(p.x, 500.0), 0.0) << p.x;

    // A count that does not divide: truncated, the last row on the count itself.
    m.set_lightweight_data(graph_rows({{10000}, {10000}, {10000}}), GraphMode::TIME_SERIES, std::nullopt, 10);
    EXPECT_EQ(m.points(), (std::vector<P>{{3, 10}, {6, 10}, {10, 10}}));
    // A count not above the rows: plain numbering.
    m.set_lightweight_data(graph_rows({{10000}, {10000}, {10000}}), GraphMode::TIME_SERIES, std::nullopt, 2);
    EXPECT_EQ(m.points(), (std::vector<P>{{1, 10}, {2, 10}, {3, 10}}));
    EXPECT_EQ(m.total_data_count(), 2);
}

TEST(GraphModelRecalc, average_lines_trim_dnfs_and_skip_windows_with_too_many) {
    GraphModel m;
    m.show_ao5 = true;
    m.show_ao12 = true;
    // At 5 the window holds one DNF (trimmed); at 6 two (no point).
    m.set_lightweight_data(graph_rows({{10000}, {11000}, DNF_ROW, {13000}, {14000}, DNF_ROW}), GraphMode::TIME_SERIES);
    EXPECT_EQ(m.ao5_line(), (std::vector<P>{{5, (11.0 + 13.0 + 14.0) / 3.0}}));
    EXPECT_TRUE(m.ao12_line().empty());
    EXPECT_EQ(m.points().size(), 4u);

    std::vector<GraphRow> twelve = test::cycled_rows(12, {1000});
    for (std::size_t i = 0; i < 12; ++i) twelve[i].time_ms = static_cast<std::int64_t>(i + 1) * 1000;
    twelve[11].penalty = 2;
    m.set_lightweight_data(twelve, GraphMode::TIME_SERIES);
    EXPECT_EQ(m.ao12_line(), (std::vector<P>{{12, 6.5}}));
    ASSERT_EQ(m.ao5_line().size(), 8u);
    EXPECT_EQ(m.ao5_line().front(), (P{5, 3.0}));
    EXPECT_EQ(m.ao5_line().back(), (P{12, 10.0}));  // 8 9 10 11 DNF -> 9 10 11

    // Switched off, they are not computed at all.
    m.show_ao5 = false;
    m.show_ao12 = false;
    m._recalc_lightweight_data(std::nullopt);
    EXPECT_TRUE(m.ao5_line().empty());
    EXPECT_TRUE(m.ao12_line().empty());
}

TEST(GraphModelRecalc, long_average_lines_are_reduced_like_the_points) {
    GraphModel m;
    m.show_ao5 = true;
    m.show_ao12 = true;
    m.set_lightweight_data(test::cycled_rows(3000, {9000, 15000, 11000, 13000, 10000, 12000, 14000}),
                           GraphMode::TIME_SERIES);
    EXPECT_EQ(m.points().size(), 500u);
    ASSERT_EQ(m.ao5_line().size(), 500u);
    ASSERT_EQ(m.ao12_line().size(), 500u);
    EXPECT_DOUBLE_EQ(m.ao5_line().front().x, 5.0);
    EXPECT_DOUBLE_EQ(m.ao12_line().front().x, 12.0);
    EXPECT_DOUBLE_EQ(m.ao5_line().back().x, 3000.0);
}

// 18 times of 10-12 s, then a 100 s time and a DNF.
std::vector<GraphRow> rows_with_outlier() {
    auto rows = test::cycled_rows(18, {10000, 11000, 12000});
    rows.push_back({19, 100000, 0});
    rows.push_back({20, 0, 2});
    return rows;
}

TEST(GraphModelRecalc, an_outlier_leaves_points_and_histogram_but_stays_in_the_averages) {
    GraphModel m;
    m.show_ao5 = true;
    m.set_lightweight_data(rows_with_outlier(), GraphMode::HISTOGRAM);
    EXPECT_EQ(m.points().size(), 18u);
    for (const auto& p : m.points()) EXPECT_LT(p.y, 20.0);
    ASSERT_TRUE(m.hist_data());
    EXPECT_EQ(total(*m.hist_data()), 18);
    EXPECT_LT(m.hist_data()->max_x, 13.0);
    // 10 11 12 100 DNF: the DNF is trimmed, the 100 s time is averaged in.
    ASSERT_FALSE(m.ao5_line().empty());
    EXPECT_EQ(m.ao5_line().back(), (P{20, (11.0 + 12.0 + 100.0) / 3.0}));

    m.set_graph_settings({.outlier = false});
    EXPECT_EQ(m.points().size(), 19u);
    EXPECT_EQ(m.points().back(), (P{19, 100.0}));
    EXPECT_EQ(total(*m.hist_data()), 19);
}

TEST(TimeCounts, count_final_times_without_dnfs_and_merge_by_time) {
    const auto rows = graph_rows({{12000}, DNF_ROW, plus2_row(10000), {9000}, {12000}, {9000}});
    EXPECT_EQ(time_counts_of(rows), (TimeCounts{{9000, 2}, {12000, 3}}));
    EXPECT_TRUE(time_counts_of(graph_rows({DNF_ROW})).empty());
    EXPECT_EQ(merged_time_counts({{9000, 2}, {12000, 3}}, {{8000, 1}, {12000, 4}, {15000, 1}}),
              (TimeCounts{{8000, 1}, {9000, 2}, {12000, 7}, {15000, 1}}));
    EXPECT_EQ(merged_time_counts({}, {{8000, 1}}), (TimeCounts{{8000, 1}}));
}

TEST(TimeCounts, close_and_far_spread_times_count_alike) {
    // Times within a few seconds are tallied over their span; one forgotten timer among a
    // few solves spreads them too far for that and they are sorted: both count the same.
    const struct {
        const char* name;
        std::vector<std::int64_t> finals;
        TimeCounts counts;
    } cases[] = {
        {"one time", {15000}, {{15000, 1}}},
        {"close", {15001, 14999, 15001, 30000, 14999, 15001}, {{14999, 2}, {15001, 3}, {30000, 1}}},
        {"an hour among a few", {3600000, 12000, 9000, 12000}, {{9000, 1}, {12000, 2}, {3600000, 1}}},
        {"the ends of the range",
         {std::numeric_limits<std::int64_t>::max(), 0, std::numeric_limits<std::int64_t>::max()},
         {{0, 1}, {std::numeric_limits<std::int64_t>::max(), 2}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(time_counts_of_finals(c.finals), c.counts);
    }
}

// A sample of rows with the counts of every solve behind it: the time series draws the rows,
// the bars count every solve, and the outlier limits are the whole filter's.
TEST(GraphModelHistogram, given_counts_are_counted_instead_of_the_rows) {
    struct Case {
        const char* name;
        bool outlier;
        int expected_bars;
        int expected_max;  // 10 s and 11 s share a 2-second bin over the wider range
    };
    // 1,000 solves at 10 s, 1,000 at 11 s, 1,000 at 12 s and one at 60 s: the 60 s solve is
    // beyond 3 deviations of the counts' mean, though not of the sample's (two rows, 12 and 60).
    const auto counts = std::make_shared<const TimeCounts>(
        TimeCounts{{10000, 1000}, {11000, 1000}, {12000, 1000}, {60000, 1}});
    constexpr Case cases[] = {{"outliers_left_out", true, 3000, 1000}, {"every_solve", false, 3001, 2000}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GraphModel m;
        m.enable_outlier_filter = c.outlier;
        m.set_lightweight_data(graph_rows({{12000}, {60000}}), GraphMode::HISTOGRAM, std::nullopt, 3001, counts);
        ASSERT_TRUE(m.hist_data());
        EXPECT_EQ(total(*m.hist_data()), c.expected_bars);
        EXPECT_EQ(m.hist_data()->max_count, c.expected_max);
        EXPECT_EQ(m.points().size(), c.outlier ? 1u : 2u);
        EXPECT_EQ(m.total_data_count(), 3001);
    }
}

TEST(GraphModelRecalc, the_given_mean_sets_the_outlier_limits) {
    GraphModel m;
    m.sigma_factor = 1.0;
    // Own mean 12, deviation 4: limits 8..16 leave the 20 s time out.
    const auto rows = graph_rows({{10000}, {10000}, {10000}, {10000}, {20000}});
    m.set_lightweight_data(rows, GraphMode::TIME_SERIES);
    EXPECT_EQ(m.points().size(), 4u);
    EXPECT_DOUBLE_EQ(m.mean_val(), 12.0);

    // The whole filter's mean of 17 s: limits 13..21 keep only the 20 s time.
    m.set_lightweight_data(rows, GraphMode::TIME_SERIES, 17000.0);
    EXPECT_EQ(m.points(), (std::vector<P>{{5, 20.0}}));
    EXPECT_DOUBLE_EQ(m.mean_val(), 17.0);

    // New options recompute with the held mean.
    m.set_graph_settings({.show_mean = true});
    EXPECT_DOUBLE_EQ(m.mean_val(), 17.0);
    EXPECT_EQ(m.points(), (std::vector<P>{{5, 20.0}}));
    m.set_graph_settings({.sigma_factor = 3.0});
    EXPECT_EQ(m.points().size(), 5u);
}

TEST(GraphModelSettings, each_option_sets_its_field_and_leaves_the_others) {
    GraphModel m;
    m.set_graph_settings({.min_val = 5.0, .max_val = 25.0});
    EXPECT_EQ(m.manual_min_val, 5.0);
    EXPECT_EQ(m.manual_max_val, 25.0);
    EXPECT_TRUE(m.enable_outlier_filter);
    EXPECT_TRUE(m.auto_range);
    EXPECT_EQ(m.hist_bin_width, 1.0);

    m.set_graph_settings({.mode = GraphMode::HISTOGRAM,
                          .sigma_factor = 2.0,
                          .outlier = false,
                          .auto_range = false,
                          .bin_width = 0.5,
                          .auto_bin = false,
                          .show_ao5 = true,
                          .show_ao12 = true,
                          .show_mean = true});
    EXPECT_EQ(m.mode, GraphMode::HISTOGRAM);
    EXPECT_EQ(m.sigma_factor, 2.0);
    EXPECT_FALSE(m.enable_outlier_filter);
    EXPECT_FALSE(m.auto_range);
    EXPECT_EQ(m.hist_bin_width, 0.5);
    EXPECT_FALSE(m.auto_bin_width);
    EXPECT_TRUE(m.show_ao5 && m.show_ao12 && m.show_mean);
    EXPECT_EQ(m.manual_min_val, 5.0);
    EXPECT_EQ(m.manual_max_val, 25.0);
}

TEST(GraphModelRecalc, histogram_is_built_only_in_its_mode) {
    GraphModel m;
    m.set_lightweight_data(graph_rows({{10000}, {12000}}), GraphMode::TIME_SERIES);
    EXPECT_FALSE(m.hist_data());
    m.mode = GraphMode::HISTOGRAM;
    EXPECT_FALSE(m.hist_data());  // not until the caller recomputes
    m._recalc_lightweight_data(std::nullopt);
    EXPECT_TRUE(m.hist_data());
}

TEST(GraphModelHistogram, automatic_bin_width_follows_the_range) {
    struct Case {
        const char* name;
        std::vector<std::int64_t> times_ms;
        double width;
    };
    const Case cases[] = {
        {"range_12s", {10000, 13000, 16000, 22000}, 0.5},
        {"range_30s", {10000, 25000, 40000}, 1.0},
        {"range_60s", {10000, 70000}, 2.0},
        {"all_equal_counts_as_one_second", {12340, 12340, 12340}, 0.02},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        GraphModel m;
        m.enable_outlier_filter = false;
        std::vector<GraphRow> rows;
        for (auto ms : c.times_ms) rows.push_back({static_cast<std::int64_t>(rows.size()) + 1, ms, 0});
        m.set_lightweight_data(rows, GraphMode::HISTOGRAM);
        ASSERT_TRUE(m.hist_data());
        EXPECT_DOUBLE_EQ(m.hist_data()->step, c.width);
        EXPECT_DOUBLE_EQ(m.hist_bin_width, c.width);
        EXPECT_EQ(total(*m.hist_data()), static_cast<int>(c.times_ms.size()));
    }
}

TEST(GraphModelHistogram, bins_start_at_a_multiple_of_the_width) {
    GraphModel m;
    m.set_lightweight_data(graph_rows({{10000}, {13000}, {16000}, {22000}, {13200}}), GraphMode::HISTOGRAM);
    const auto& h = *m.hist_data();
    EXPECT_DOUBLE_EQ(h.min_x, 10.0);
    EXPECT_DOUBLE_EQ(h.max_x, 22.0);
    ASSERT_EQ(h.counts.size(), 25u);  // 10.0, 10.5, ... 22.0
    std::vector<int> expected(25, 0);
    expected[0] = 1;
    expected[6] = 2;  // 13.0 and 13.2
    expected[12] = 1;
    expected[24] = 1;  // 22.0 falls in the last bin
    EXPECT_EQ(h.counts, expected);
    EXPECT_EQ(h.max_count, 2);
}

TEST(GraphModelHistogram, manual_range_bounds_what_is_counted) {
    struct Case {
        const char* name;
        double min_val, max_val, width;
        std::vector<std::int64_t> times_ms;
        double min_x, max_x;
        std::vector<int> counts;
    };
    const Case cases[] = {
        // 9.5 lies below; 20.5 is within one bin of the end; 21.0 and 21.5 are past the last bin.
        {"ten_to_twenty", 10, 20, 1.0, {9500, 10000, 20500, 21000, 21500}, 10, 20, {1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1}},
        // The start never goes below 0 and the end is at least 0.1 s past it.
        {"start_and_end_raised", -5, 0.05, 0.25, {50, 300, 600}, 0, 0.25, {1, 1}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        GraphModel m;
        m.enable_outlier_filter = false;
        m.set_graph_settings({.auto_range = false, .min_val = c.min_val, .max_val = c.max_val, .bin_width = c.width,
                              .auto_bin = false});
        std::vector<GraphRow> rows;
        for (auto ms : c.times_ms) rows.push_back({static_cast<std::int64_t>(rows.size()) + 1, ms, 0});
        m.set_lightweight_data(rows, GraphMode::HISTOGRAM);
        ASSERT_TRUE(m.hist_data());
        EXPECT_DOUBLE_EQ(m.hist_data()->min_x, c.min_x);
        EXPECT_DOUBLE_EQ(m.hist_data()->max_x, c.max_x);
        EXPECT_EQ(m.hist_data()->counts, c.counts);
        EXPECT_EQ(m.points().size(), c.times_ms.size());  // the range limits the bins, not the points
    }
}

TEST(GraphModelHistogram, bin_count_is_capped_by_widening_the_bins) {
    struct Case {
        const char* name;
        bool auto_range;
        double width;
        std::vector<std::int64_t> times_ms;
    };
    const Case cases[] = {
        // 0 to 30 s in 1 ms bins would be 30,001 bins.
        {"tiny_typed_width", false, 0.001, {5000, 29999, 12000}},
        // One solve of 11.6 days: a million 1 s bins.
        {"huge_range", true, 1.0, {10000, 1'000'000'000, 12000}},
        // The longest time the storage can hold.
        {"largest_time", true, 0.5, {10000, std::numeric_limits<std::int64_t>::max()}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        GraphModel m;
        m.enable_outlier_filter = false;
        m.set_graph_settings({.auto_range = c.auto_range, .bin_width = c.width, .auto_bin = false});
        std::vector<GraphRow> rows;
        for (auto ms : c.times_ms) rows.push_back({static_cast<std::int64_t>(rows.size()) + 1, ms, 0});
        m.set_lightweight_data(rows, GraphMode::HISTOGRAM);
        ASSERT_TRUE(m.hist_data());
        const auto& h = *m.hist_data();
        EXPECT_LE(h.counts.size(), GraphModel::MAX_HIST_BINS);
        EXPECT_GT(h.counts.size(), GraphModel::MAX_HIST_BINS / 2);
        EXPECT_GT(h.step, c.width);
        EXPECT_EQ(total(h), static_cast<int>(c.times_ms.size()));
        EXPECT_DOUBLE_EQ(m.hist_bin_width, c.width);  // the user's width is kept for next time
    }
}

TEST(GraphModelHistogram, unusable_inputs_give_an_empty_graph) {
    struct Case {
        const char* name;
        GraphSettings settings;
        std::optional<double> mean_ms;
    };
    const Case cases[] = {
        {"zero_width", {.bin_width = 0.0, .auto_bin = false}, std::nullopt},
        {"negative_width", {.bin_width = -1.0, .auto_bin = false}, std::nullopt},
        {"nan_width", {.bin_width = NaN, .auto_bin = false}, std::nullopt},
        {"infinite_width", {.bin_width = INF, .auto_bin = false}, std::nullopt},
        {"nan_manual_start", {.auto_range = false, .min_val = NaN}, std::nullopt},
        {"infinite_manual_end", {.auto_range = false, .max_val = INF}, std::nullopt},
        {"nan_sigma", {.sigma_factor = NaN}, std::nullopt},
        {"nan_mean", {}, NaN},
        {"infinite_mean", {}, -INF},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        GraphModel m;
        m.show_ao5 = true;
        m.set_graph_settings(c.settings);
        m.set_lightweight_data(test::cycled_rows(20, {10000, 12000, 11000}), GraphMode::HISTOGRAM, c.mean_ms);
        EXPECT_FALSE(m.hist_data());
        EXPECT_TRUE(m.points().empty());
        EXPECT_TRUE(m.ao5_line().empty());
        EXPECT_EQ(m.total_data_count(), 20);
    }
}

TEST(GraphModelHistogram, a_bad_bin_width_does_not_matter_in_the_time_series) {
    GraphModel m;
    m.set_graph_settings({.bin_width = 0.0, .auto_bin = false});
    m.set_lightweight_data(graph_rows({{10000}, {12000}}), GraphMode::TIME_SERIES);
    EXPECT_EQ(m.points().size(), 2u);
}

TEST(GraphRows, come_from_storage_records_and_pages_map_to_modes) {
    const std::vector<SolveGraphRow> stored = {{7, 10500, 0}, {9, 11000, 1}, {12, 0, 2}};
    EXPECT_EQ(to_graph_rows(stored), (std::vector<GraphRow>{{7, 10500, 0}, {9, 11000, 1}, {12, 0, 2}}));
    EXPECT_EQ(graph_mode_for_page(0), GraphMode::TIME_SERIES);
    EXPECT_EQ(graph_mode_for_page(1), GraphMode::HISTOGRAM);
    EXPECT_EQ(graph_mode_for_page(5), GraphMode::HISTOGRAM);
}

}  // namespace
}  // namespace korvane
