#include "stats/graph_scene.h"

#include "stats/graph_fixtures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace korvane {
namespace {

using test::graph_rows;

const QSizeF SIZE(1200, 600);
// Plot inside the margins of 50 left, 20 right, 20 top and 40 bottom.
constexpr double LEFT = 50, TOP = 20, RIGHT = 1180, BOTTOM = 560, WIDTH = 1130, HEIGHT = 540;

std::vector<std::string> texts(const GraphScene& scene) {
    std::vector<std::string> out;
    for (const auto& l : scene.labels) out.push_back(l.text.toStdString());
    return out;
}

// The labels of one axis, told apart by where they sit.
std::vector<std::string> value_labels(const GraphScene& scene) {
    std::vector<std::string> out;
    for (const auto& l : scene.labels)
        if (!l.bold && l.rect.right() <= scene.plot.left()) out.push_back(l.text.toStdString());
    return out;
}
std::vector<std::string> across_labels(const GraphScene& scene) {
    std::vector<std::string> out;
    for (const auto& l : scene.labels)
        if (!l.bold && l.rect.top() >= scene.plot.bottom()) out.push_back(l.text.toStdString());
    return out;
}

void expect_positions(const std::vector<double>& got, const std::vector<double>& expected) {
    ASSERT_EQ(got.size(), expected.size());
    for (std::size_t i = 0; i < got.size(); ++i) EXPECT_NEAR(got[i], expected[i], 1e-9) << i;
}

GraphModel series(std::vector<GraphRow> rows, std::int64_t total = 0) {
    GraphModel m;
    m.set_lightweight_data(std::move(rows), GraphMode::TIME_SERIES, std::nullopt, total);
    return m;
}

TEST(GraphPalette, theme_colours) {
    EXPECT_EQ(graph_palette(true), (GraphPalette{{30, 30, 30}, {255, 255, 255}, {80, 80, 80}}));
    EXPECT_EQ(graph_palette(false), (GraphPalette{{255, 255, 255}, {0, 0, 0}, {180, 180, 180}}));
    GraphModel m;
    EXPECT_EQ(build_graph_scene(m, SIZE, true).palette, graph_palette(true));
    EXPECT_EQ(build_graph_scene(m, SIZE, false).palette, graph_palette(false));
}

TEST(GraphLabels, across_and_value_label_texts) {
    struct Case {
        GraphMode mode;
        double value;
        const char* text;
    };
    constexpr Case cases[] = {
        {GraphMode::TIME_SERIES, 0, "0"},          {GraphMode::TIME_SERIES, 12, "12"},
        {GraphMode::TIME_SERIES, 9999, "9999"},    {GraphMode::TIME_SERIES, 10000, "10K"},
        {GraphMode::TIME_SERIES, 250000, "250K"},  {GraphMode::TIME_SERIES, 1000000, "1000K"},
        {GraphMode::HISTOGRAM, 12.5, "12.5"},      {GraphMode::HISTOGRAM, 30, "30.0"},
    };
    for (const auto& c : cases) EXPECT_EQ(graph_across_label(c.mode, c.value).toStdString(), c.text) << c.value;
    EXPECT_EQ(graph_value_label(7.26).toStdString(), "7.3");
    EXPECT_EQ(graph_value_label(0).toStdString(), "0.0");
}

TEST(GraphSceneTimeSeries, plot_ticks_labels_and_titles_on_a_manual_range) {
    GraphModel m;
    m.auto_range = false;  // 0 to 30 s
    m.set_lightweight_data(test::cycled_rows(30, {10000, 12000}), GraphMode::TIME_SERIES);
    const auto scene = build_graph_scene(m, SIZE, true);

    EXPECT_EQ(scene.plot, QRectF(LEFT, TOP, WIDTH, HEIGHT));
    EXPECT_TRUE(scene.has_frame);
    // 8 value ticks over 30 s: every 5 s.
    expect_positions(scene.grid_y, {560, 470, 380, 290, 200, 110, 20});
    EXPECT_EQ(value_labels(scene), (std::vector<std::string>{"0.0", "5.0", "10.0", "15.0", "20.0", "25.0", "30.0"}));
    // 10 across ticks over 30 solves: every 2.
    ASSERT_EQ(scene.grid_x.size(), 16u);
    EXPECT_NEAR(scene.grid_x.front(), LEFT, 1e-9);
    EXPECT_NEAR(scene.grid_x[1], LEFT + 2.0 / 30.0 * WIDTH, 1e-9);
    EXPECT_NEAR(scene.grid_x.back(), RIGHT, 1e-9);
    const auto across = across_labels(scene);
    ASSERT_EQ(across.size(), 16u);
    EXPECT_EQ(across.front(), "0");
    EXPECT_EQ(across.back(), "30");

    // Value labels end left of the plot, right-aligned on their line; across labels are centred
    // under theirs.
    const auto& first_value = scene.labels.front();
    EXPECT_EQ(first_value.alignment, Qt::AlignRight | Qt::AlignVCenter);
    EXPECT_LT(first_value.rect.right(), LEFT);
    EXPECT_NEAR(first_value.rect.center().y(), BOTTOM, 1e-9);
    for (const auto& l : scene.labels) {
        if (l.bold || l.rect.top() < BOTTOM) continue;
        EXPECT_EQ(l.alignment, Qt::AlignHCenter | Qt::AlignTop);
    }

    // Titles, bold: the across-axis one centred above the plot, the value-axis one at the top left.
    const auto& across_title = scene.labels[scene.labels.size() - 2];
    const auto& value_title = scene.labels.back();
    EXPECT_EQ(across_title.text.toStdString(), "Solve #");
    EXPECT_EQ(value_title.text.toStdString(), "Time (s)");
    EXPECT_TRUE(across_title.bold && value_title.bold);
    EXPECT_EQ(across_title.alignment, Qt::AlignCenter);
    EXPECT_NEAR(across_title.rect.center().x(), (LEFT + RIGHT) / 2, 1e-9);
    EXPECT_LE(across_title.rect.bottom(), TOP);
    EXPECT_LT(value_title.rect.left(), LEFT);
    EXPECT_LE(value_title.rect.bottom(), TOP);

    // Dots at their solve number and time.
    ASSERT_EQ(scene.dots.size(), 30u);
    EXPECT_NEAR(scene.dots[0].x(), LEFT + 1.0 / 30.0 * WIDTH, 1e-9);
    EXPECT_NEAR(scene.dots[0].y(), BOTTOM - 10.0 / 30.0 * HEIGHT, 1e-9);
    EXPECT_NEAR(scene.dots[29].x(), RIGHT, 1e-9);
    EXPECT_NEAR(scene.dots[29].y(), BOTTOM - 12.0 / 30.0 * HEIGHT, 1e-9);
}

TEST(GraphSceneTimeSeries, automatic_value_axis_widens_by_a_tenth_and_stays_above_zero) {
    struct Case {
        const char* name;
        std::vector<GraphRow> rows;
        double min, max;
    };
    const Case cases[] = {
        {"one_row_plus_minus_one_second", graph_rows({{10000}}), 9.0, 11.0},
        {"one_fast_row_never_below_zero", graph_rows({{500}}), 0.0, 1.5},
        {"ten_to_twenty", graph_rows({{10000}, {20000}}), 9.0, 21.0},
        {"widening_below_zero_is_cut", graph_rows({{500}, {10500}}), 0.0, 11.5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto scene = build_graph_scene(series(c.rows), SIZE, false);
        EXPECT_DOUBLE_EQ(scene.value.min, c.min);
        EXPECT_DOUBLE_EQ(scene.value.max, c.max);
    }
}

TEST(GraphSceneTimeSeries, across_axis_runs_to_the_solve_count) {
    // 2,000 sampled rows of a million solves: the axis ends at the count, labels 0 and 100K..1000K.
    const auto scene = build_graph_scene(series(test::cycled_rows(2000, {11000, 12500}), 1'000'000), SIZE, true);
    EXPECT_DOUBLE_EQ(scene.across.min, 0.0);
    EXPECT_DOUBLE_EQ(scene.across.max, 1'000'000.0);
    EXPECT_EQ(across_labels(scene), (std::vector<std::string>{"0", "100K", "200K", "300K", "400K", "500K", "600K",
                                                              "700K", "800K", "900K", "1000K"}));

    // A single first solve still gets an axis of at least 1.
    const auto one = build_graph_scene(series(graph_rows({{10000}})), SIZE, true);
    EXPECT_DOUBLE_EQ(one.across.max, 1.0);
}

TEST(GraphSceneTimeSeries, ticks_between_solve_numbers_keep_their_grid_line_but_no_label) {
    struct Case {
        const char* name;
        std::vector<GraphRow> rows;
        std::vector<std::string> labels;
        std::size_t grid_lines;
    };
    const Case cases[] = {
        // Axis 0..1 in steps of 0.1: every label would read 0 or 1.
        {"one solve", graph_rows({{10000}}), {"0", "1"}, 11},
        // Axis 0..3 in steps of 0.2.
        {"three solves", graph_rows({{10000}, {11000}, {12000}}), {"0", "1", "2", "3"}, 16},
        // Steps of 1 and more are labelled as before.
        {"twelve solves", test::cycled_rows(12, {11000, 12500}),
         {"0", "1", "2", "3", "4", "5", "6", "7", "8", "9", "10", "11", "12"}, 13},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto scene = build_graph_scene(series(c.rows), SIZE, true);
        EXPECT_EQ(across_labels(scene), c.labels);
        EXPECT_EQ(scene.grid_x.size(), c.grid_lines);
    }
    // The histogram's seconds keep their decimal labels.
    GraphModel histogram;
    histogram.set_lightweight_data(graph_rows({{10000}, {10400}}), GraphMode::HISTOGRAM);
    for (const std::string& label : across_labels(build_graph_scene(histogram, SIZE, true)))
        EXPECT_NE(label.find('.'), std::string::npos) << label;
}

TEST(GraphSceneTimeSeries, lines_in_draw_order_and_only_while_switched_on) {
    GraphModel m;
    m.set_graph_settings({.show_ao5 = true, .show_ao12 = true, .show_mean = true});
    m.set_lightweight_data(test::cycled_rows(40, {10000, 12000, 11000, 13000}), GraphMode::TIME_SERIES);
    auto scene = build_graph_scene(m, SIZE, true);
    ASSERT_EQ(scene.lines.size(), 3u);
    const auto& mean = scene.lines[0];
    EXPECT_EQ(mean.colour, GRAPH_MEAN_COLOUR);
    EXPECT_TRUE(mean.dashed);
    EXPECT_EQ(mean.width, 1.0);
    ASSERT_EQ(mean.points.size(), 2u);
    EXPECT_EQ(mean.points[0].x(), LEFT);
    EXPECT_EQ(mean.points[1].x(), RIGHT);
    // Mean 11.5 on an axis of 9.7 .. 13.3.
    EXPECT_NEAR(mean.points[0].y(), BOTTOM - (11.5 - 9.7) / 3.6 * HEIGHT, 1e-6);
    EXPECT_EQ(scene.lines[1].colour, GRAPH_AO12_COLOUR);
    EXPECT_EQ(scene.lines[1].width, 2.0);
    EXPECT_EQ(scene.lines[1].points.size(), 29u);
    EXPECT_EQ(scene.lines[2].colour, GRAPH_AO5_COLOUR);
    EXPECT_EQ(scene.lines[2].width, 2.0);
    EXPECT_EQ(scene.lines[2].points.size(), 36u);

    // Switched off directly, without a recompute: the held lines are not drawn.
    m.show_ao12 = false;
    m.show_mean = false;
    scene = build_graph_scene(m, SIZE, true);
    ASSERT_EQ(scene.lines.size(), 1u);
    EXPECT_EQ(scene.lines[0].colour, GRAPH_AO5_COLOUR);
}

TEST(GraphSceneTimeSeries, dots_outside_a_manual_range_are_not_drawn) {
    GraphModel m;
    m.enable_outlier_filter = false;
    m.set_graph_settings({.auto_range = false, .min_val = 0.0, .max_val = 15.0});
    m.set_lightweight_data(graph_rows({{10000}, {20000}, {12000}}), GraphMode::TIME_SERIES);
    const auto scene = build_graph_scene(m, SIZE, false);
    ASSERT_EQ(scene.dots.size(), 2u);
    for (const auto& d : scene.dots) EXPECT_TRUE(scene.plot.contains(d));
}

TEST(GraphSceneTimeSeries, equal_manual_ends_map_with_a_span_of_one) {
    GraphModel m;
    m.set_graph_settings({.auto_range = false, .min_val = 10.0, .max_val = 10.0});
    m.set_lightweight_data(graph_rows({{10000}, {10500}}), GraphMode::TIME_SERIES);
    const auto scene = build_graph_scene(m, SIZE, false);
    EXPECT_TRUE(scene.has_frame);
    expect_positions(scene.grid_y, {BOTTOM});
    ASSERT_EQ(scene.dots.size(), 2u);
    EXPECT_NEAR(scene.dots[0].y(), BOTTOM, 1e-9);
    EXPECT_NEAR(scene.dots[1].y(), BOTTOM - 0.5 * HEIGHT, 1e-9);
}

TEST(GraphSceneTimeSeries, unusable_manual_ranges_leave_the_plot_empty) {
    struct Case {
        const char* name;
        double min, max;
    };
    constexpr double NaN = std::numeric_limits<double>::quiet_NaN();
    constexpr Case cases[] = {{"inverted", 40, 30}, {"nan_start", NaN, 30}, {"infinite_end", 0, HUGE_VAL}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        GraphModel m;
        m.set_graph_settings({.auto_range = false, .min_val = c.min, .max_val = c.max});
        m.set_lightweight_data(graph_rows({{10000}, {12000}}), GraphMode::TIME_SERIES);
        const auto scene = build_graph_scene(m, SIZE, true);
        EXPECT_FALSE(scene.has_frame);
        EXPECT_TRUE(scene.dots.empty());
        EXPECT_TRUE(scene.lines.empty());
        EXPECT_TRUE(scene.labels.empty());
    }
}

TEST(GraphSceneEmpty, no_data_text_in_the_time_series_and_a_blank_histogram) {
    GraphModel m;
    m.set_lightweight_data(graph_rows({test::DNF_ROW}), GraphMode::TIME_SERIES);
    auto scene = build_graph_scene(m, SIZE, true);
    ASSERT_TRUE(scene.message);
    EXPECT_EQ(scene.message->text.toStdString(), "No Data");
    EXPECT_EQ(scene.message->rect, scene.plot);
    EXPECT_EQ(scene.message->alignment, Qt::AlignCenter);
    EXPECT_FALSE(scene.has_frame);
    EXPECT_TRUE(texts(scene).empty());

    m.set_lightweight_data({}, GraphMode::HISTOGRAM);
    scene = build_graph_scene(m, SIZE, true);
    EXPECT_FALSE(scene.message);
    EXPECT_FALSE(scene.has_frame);
    EXPECT_TRUE(scene.bars.empty());

    // Too small for its margins: nothing but the background.
    m.set_lightweight_data(graph_rows({{10000}}), GraphMode::TIME_SERIES);
    scene = build_graph_scene(m, QSizeF(60, 100), true);
    EXPECT_TRUE(scene.plot.isEmpty());
    EXPECT_FALSE(scene.has_frame);
    EXPECT_TRUE(scene.dots.empty());
}

TEST(GraphSceneHistogram, bars_titles_and_axes) {
    GraphModel m;
    m.set_lightweight_data(graph_rows({{10000}, {13000}, {16000}, {22000}, {13200}}), GraphMode::HISTOGRAM);
    const auto scene = build_graph_scene(m, SIZE, false);
    // Bins of 0.5 s from 10.0; the last bin (22.0) holds a time, so the axis runs to its end.
    EXPECT_DOUBLE_EQ(scene.across.min, 10.0);
    EXPECT_DOUBLE_EQ(scene.across.max, 22.5);
    EXPECT_DOUBLE_EQ(scene.value.min, 0.0);
    EXPECT_DOUBLE_EQ(scene.value.max, 3.0);  // largest count 2, plus 1
    const auto t = texts(scene);
    EXPECT_EQ(t[t.size() - 2], "Time (s)");
    EXPECT_EQ(t.back(), "Frequency");
    const auto across = across_labels(scene);
    ASSERT_FALSE(across.empty());
    EXPECT_EQ(across.front(), "10.0");
    EXPECT_EQ(across.back(), "22.0");

    auto px = [](double s) { return LEFT + (s - 10.0) / 12.5 * WIDTH; };
    auto top = [](int count) { return BOTTOM - count / 3.0 * HEIGHT; };
    const std::vector<QRectF> expected = {
        QRectF(QPointF(px(10.0), top(1)), QPointF(px(10.5), BOTTOM)),
        QRectF(QPointF(px(13.0), top(2)), QPointF(px(13.5), BOTTOM)),
        QRectF(QPointF(px(16.0), top(1)), QPointF(px(16.5), BOTTOM)),
        QRectF(QPointF(px(22.0), top(1)), QPointF(RIGHT, BOTTOM)),
    };
    ASSERT_EQ(scene.bars.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_NEAR(scene.bars[i].left(), expected[i].left(), 1e-6) << i;
        EXPECT_NEAR(scene.bars[i].right(), expected[i].right(), 1e-6) << i;
        EXPECT_NEAR(scene.bars[i].top(), expected[i].top(), 1e-6) << i;
        EXPECT_NEAR(scene.bars[i].bottom(), BOTTOM, 1e-6) << i;
    }

    // With the last bin empty the axis ends at its start.
    m.set_lightweight_data(graph_rows({{10000}, {13000}, {21700}}), GraphMode::HISTOGRAM);
    EXPECT_DOUBLE_EQ(build_graph_scene(m, SIZE, false).across.max, m.hist_data()->max_x);
}

// No bin holds half a solve: the count axis has ticks and labels at whole counts only.
TEST(GraphSceneHistogram, the_count_axis_is_labelled_in_whole_counts) {
    struct Case {
        const char* what;
        std::vector<std::int64_t> times_ms;
        std::vector<std::string> labels;  // bottom to top
    };
    const Case cases[] = {
        {"one solve per bin", {10000, 13000, 16000}, {"0", "1", "2"}},
        {"two in a bin", {10000, 13000, 13000}, {"0", "1", "2", "3"}},
        {"five in a bin", {13000, 13000, 13000, 13000, 13000, 16000}, {"0", "1", "2", "3", "4", "5", "6"}},
        {"many in a bin", std::vector<std::int64_t>(40, 12000), {"0", "5", "10", "15", "20", "25", "30", "35", "40"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<GraphRow> rows;
        for (std::int64_t ms : c.times_ms) rows.push_back(GraphRow{static_cast<std::int64_t>(rows.size()) + 1, ms, 0});
        GraphModel m;
        m.set_lightweight_data(std::move(rows), GraphMode::HISTOGRAM);
        const auto scene = build_graph_scene(m, SIZE, false);
        EXPECT_EQ(value_labels(scene), c.labels);
        for (double y : scene.grid_y) {
            const double count = (BOTTOM - y) / HEIGHT * scene.value.span();
            EXPECT_NEAR(count, std::round(count), 1e-6) << "a grid line between two counts";
        }
    }
}

TEST(GraphSceneHistogram, manual_range_cuts_bars_at_the_right_edge_and_skips_earlier_starts) {
    GraphModel m;
    m.set_graph_settings({.auto_range = false, .min_val = 10.0, .max_val = 20.0, .bin_width = 3.0, .auto_bin = false});
    // Bins start at 9, 12, 15, 18, 21: the 9.5 s time counts in a bin that starts before the axis.
    m.set_lightweight_data(graph_rows({{9500}, {12500}, {19000}}), GraphMode::HISTOGRAM);
    const auto scene = build_graph_scene(m, SIZE, true);
    auto px = [](double s) { return LEFT + (s - 10.0) / 10.0 * WIDTH; };
    ASSERT_EQ(scene.bars.size(), 2u);
    EXPECT_NEAR(scene.bars[0].left(), px(12.0), 1e-6);
    EXPECT_NEAR(scene.bars[0].right(), px(15.0), 1e-6);
    EXPECT_NEAR(scene.bars[1].left(), px(18.0), 1e-6);
    EXPECT_NEAR(scene.bars[1].right(), RIGHT, 1e-6);
}

}  // namespace
}  // namespace korvane
