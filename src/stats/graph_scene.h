#pragma once

#include "stats/graph_model.h"

#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <Qt>

#include <optional>
#include <vector>

namespace korvane {

struct GraphRgb {
    int r = 0;
    int g = 0;
    int b = 0;
    int a = 255;
    friend bool operator==(const GraphRgb&, const GraphRgb&) = default;
};

struct GraphPalette {
    GraphRgb background;
    GraphRgb text;  // labels, titles, "No Data" and the axis lines
    GraphRgb grid;
    friend bool operator==(const GraphPalette&, const GraphPalette&) = default;
};

// The theme colours of the graph: the caller reads dark_mode from the settings on the GUI thread.
GraphPalette graph_palette(bool dark_mode);

inline constexpr GraphRgb GRAPH_MEAN_COLOUR{0, 255, 0};
inline constexpr GraphRgb GRAPH_AO12_COLOUR{255, 165, 0};
inline constexpr GraphRgb GRAPH_AO5_COLOUR{255, 50, 50};
inline constexpr GraphRgb GRAPH_POINT_COLOUR{0, 188, 212};
inline constexpr GraphRgb GRAPH_BAR_FILL{0, 188, 212, 200};
inline constexpr GraphRgb GRAPH_BAR_OUTLINE{0, 0, 0};

inline constexpr double GRAPH_MARGIN_LEFT = 50.0;
inline constexpr double GRAPH_MARGIN_RIGHT = 20.0;
inline constexpr double GRAPH_MARGIN_TOP = 20.0;
inline constexpr double GRAPH_MARGIN_BOTTOM = 40.0;
inline constexpr double GRAPH_POINT_DIAMETER = 4.0;
inline constexpr int GRAPH_VALUE_TICKS = 8;
inline constexpr int GRAPH_ACROSS_TICKS = 10;

// One end-to-end value range of an axis. Equal ends map with a span of 1.0.
struct GraphAxis {
    double min = 0.0;
    double max = 0.0;
    double span() const { return max == min ? 1.0 : max - min; }
};

struct GraphText {
    QRectF rect;
    QString text;
    Qt::Alignment alignment;
    bool bold = false;
};

struct GraphLine {
    std::vector<QPointF> points;  // pixels
    GraphRgb colour;
    double width = 1.0;
    bool dashed = false;
};

// One repaint of the graph in pixels, computed from the model without a painter: the widget only
// draws it, so placement, ticks and labels are tested as data. Draw order: background, grid,
// labels and titles, axis lines, then (clipped to the plot) mean/Ao12/Ao5 lines, dots and bars,
// then the message.
struct GraphScene {
    QSizeF size;
    GraphPalette palette;
    QRectF plot;              // inside the margins; empty when the widget is too small
    bool has_frame = false;   // grid, labels, titles and axis lines are drawn
    GraphAxis across;         // solve number (time series) or seconds (histogram)
    GraphAxis value;          // seconds (time series) or count (histogram)
    std::vector<double> grid_x;  // pixel x of each vertical dotted line
    std::vector<double> grid_y;  // pixel y of each horizontal dotted line
    std::vector<GraphText> labels;  // tick labels, then the across and the value axis title
    std::vector<GraphLine> lines;
    std::vector<QPointF> dots;      // centres, all inside the plot
    std::vector<QRectF> bars;
    std::optional<GraphText> message;  // "No Data"
};

// Across-axis tick label: whole numbers in the time series, "10K" from 10,000 on; one decimal in
// the histogram. Value-axis labels of seconds carry one decimal.
QString graph_across_label(GraphMode mode, double value);
QString graph_value_label(double value);
// The histogram's count axis: whole counts only, at most GRAPH_VALUE_TICKS of them as the
// nice ticks give, one per count where those would fall between counts; labelled without
// decimals, since no bin holds half a solve.
std::vector<double> graph_count_ticks(double min, double max);
QString graph_count_label(double value);

GraphScene build_graph_scene(const GraphModel& model, QSizeF size, bool dark_mode);

}  // namespace korvane
