#include "stats/performance_graph_widget.h"

#include "core/settings_manager.h"
#include "stats/graph_fixtures.h"
#include "support/temp_dir.h"

#include <QColor>
#include <QImage>
#include <QPixmap>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <optional>

namespace korvane {
namespace {

using test::graph_rows;

class PerformanceGraphWidgetTest : public testing::Test {
protected:
    PerformanceGraphWidgetTest() {
        SettingsManager::reset_instance_for_tests(_dir.file(QStringLiteral("app_settings.json")));
        graph.resize(1200, 600);
    }
    ~PerformanceGraphWidgetTest() override { SettingsManager::clear_instance_for_tests(); }

    QImage shot() { return graph.grab().toImage().convertToFormat(QImage::Format_RGB32); }

    static QPoint at(const QPointF& p) { return p.toPoint(); }

    static bool near(const QColor& c, int r, int g, int b) {
        return std::abs(c.red() - r) <= 2 && std::abs(c.green() - g) <= 2 && std::abs(c.blue() - b) <= 2;
    }

    static void expect_colour(const QImage& image, QPoint p, int r, int g, int b) {
        const QColor c = image.pixelColor(p);
        EXPECT_LE(std::abs(c.red() - r), 3) << p.x() << "," << p.y();
        EXPECT_LE(std::abs(c.green() - g), 3) << p.x() << "," << p.y();
        EXPECT_LE(std::abs(c.blue() - b), 3) << p.x() << "," << p.y();
    }

    // Pixels of the rectangle that differ from the background.
    static int painted(const QImage& image, const QRect& area, QColor background) {
        int n = 0;
        for (int y = area.top(); y <= area.bottom(); ++y)
            for (int x = area.left(); x <= area.right(); ++x)
                if (image.pixelColor(x, y) != background) ++n;
        return n;
    }

    test::TempDataDir _dir;
    PerformanceGraphWidget graph;
};

TEST_F(PerformanceGraphWidgetTest, starts_with_the_documented_options) {
    EXPECT_EQ(graph.minimumHeight(), 200);
    const GraphModel& m = graph.model;
    EXPECT_EQ(m.mode, GraphMode::TIME_SERIES);
    EXPECT_EQ(m.sigma_factor, 3.0);
    EXPECT_TRUE(m.enable_outlier_filter);
    EXPECT_TRUE(m.auto_range);
    EXPECT_EQ(m.manual_min_val, 0.0);
    EXPECT_EQ(m.manual_max_val, 30.0);
    EXPECT_EQ(m.hist_bin_width, 1.0);
    EXPECT_TRUE(m.auto_bin_width);
    EXPECT_FALSE(m.show_ao5 || m.show_ao12 || m.show_mean);
    EXPECT_TRUE(m.lightweight_data().empty());
}

TEST_F(PerformanceGraphWidgetTest, renders_the_time_series_in_both_themes) {
    graph.set_graph_settings({.show_ao5 = true, .show_ao12 = true, .show_mean = true});
    graph.set_lightweight_data(test::cycled_rows(300, {9000, 14000, 11000, 12500, 10200, 13100}),
                               GraphMode::TIME_SERIES, 11633.0, 300);
    EXPECT_EQ(graph.model.mode, GraphMode::TIME_SERIES);
    const GraphScene scene = build_graph_scene(graph.model, QSizeF(graph.size()), true);
    ASSERT_FALSE(scene.dots.empty());

    for (const bool dark : {true, false}) {
        SCOPED_TRACE(dark ? "dark" : "light");
        SettingsManager::instance().dark_mode = dark;
        const QImage image = shot();
        const GraphPalette palette = graph_palette(dark);
        // Corner: background; a dot far from the lines: cyan; the frame is drawn.
        expect_colour(image, {3, 3}, palette.background.r, palette.background.g, palette.background.b);
        expect_colour(image, at(scene.dots.front()), 0, 188, 212);
        expect_colour(image, QPoint(10, 590), palette.background.r, palette.background.g, palette.background.b);
        const QColor bg(palette.background.r, palette.background.g, palette.background.b);
        EXPECT_GT(painted(image, QRect(0, 0, 50, 600), bg), 100);  // value labels and title
        EXPECT_GT(painted(image, QRect(0, 562, 1200, 38), bg), 100);  // across labels
    }
}

TEST_F(PerformanceGraphWidgetTest, renders_histogram_bars_with_their_fill) {
    SettingsManager::instance().dark_mode = true;
    graph.set_lightweight_data(test::cycled_rows(60, {10000, 10000, 12000, 15000}), GraphMode::HISTOGRAM);
    const GraphScene scene = build_graph_scene(graph.model, QSizeF(graph.size()), true);
    ASSERT_FALSE(scene.bars.empty());
    const QImage dark = shot();
    // Cyan at alpha 200 over the dark background.
    expect_colour(dark, at(scene.bars.front().center()), 6, 154, 173);

    // The dotted grid shows through the fill: on a grid row inside the tallest bar, some pixels
    // are the fill over the grid colour (80, 80, 80) rather than over the background.
    const QRectF tallest = *std::min_element(scene.bars.begin(), scene.bars.end(),
                                             [](const QRectF& a, const QRectF& b) { return a.top() < b.top(); });
    std::optional<double> grid_row;
    for (double y : scene.grid_y)
        if (y > tallest.top() + 2 && y < tallest.bottom() - 2) grid_row = y;
    ASSERT_TRUE(grid_row);
    int through = 0;
    const int row = static_cast<int>(*grid_row);
    for (int y = row - 1; y <= row + 1; ++y)
        for (int x = static_cast<int>(tallest.left()) + 2; x < static_cast<int>(tallest.right()) - 2; ++x)
            if (near(dark.pixelColor(x, y), 17, 165, 184)) ++through;
    EXPECT_GT(through, 3);

    SettingsManager::instance().dark_mode = false;
    expect_colour(shot(), at(scene.bars.front().center()), 55, 202, 221);
}

TEST_F(PerformanceGraphWidgetTest, a_theme_change_needs_only_a_repaint) {
    graph.set_lightweight_data(graph_rows({{10000}, {11000}}), GraphMode::TIME_SERIES);
    SettingsManager::instance().dark_mode = false;
    expect_colour(shot(), {3, 3}, 255, 255, 255);
    SettingsManager::instance().dark_mode = true;
    expect_colour(shot(), {3, 3}, 30, 30, 30);
}

TEST_F(PerformanceGraphWidgetTest, empty_graphs_draw_no_data_or_nothing) {
    SettingsManager::instance().dark_mode = true;
    const QColor bg(30, 30, 30);
    graph.set_lightweight_data(graph_rows({test::DNF_ROW}), GraphMode::TIME_SERIES);
    QImage image = shot();
    EXPECT_GT(painted(image, QRect(550, 270, 100, 30), bg), 10);  // "No Data" in the middle
    EXPECT_EQ(painted(image, QRect(0, 0, 1200, 600), bg), painted(image, QRect(550, 270, 100, 30), bg));

    graph.set_lightweight_data({}, GraphMode::HISTOGRAM);
    image = shot();
    EXPECT_EQ(painted(image, QRect(0, 0, 1200, 600), bg), 0);
}

TEST_F(PerformanceGraphWidgetTest, options_reach_the_model_and_recompute) {
    graph.set_lightweight_data(test::cycled_rows(20, {10000, 12000}), GraphMode::TIME_SERIES);
    EXPECT_TRUE(graph.model.ao5_line().empty());
    graph.set_graph_settings({.show_ao5 = true});
    EXPECT_EQ(graph.model.ao5_line().size(), 16u);

    graph.model.mode = GraphMode::HISTOGRAM;
    graph._recalc_lightweight_data(graph.model.mean_val() * 1000.0);
    ASSERT_TRUE(graph.model.hist_data());
    EXPECT_EQ(graph.model.hist_data()->max_count, 10);
}

}  // namespace
}  // namespace korvane
