/*
 * Turns the derived state of a GraphModel and a widget size into a GraphScene: pixel positions of
 * grid, labels, lines, dots and bars, with no painting. build_graph_scene sets the plot rectangle
 * inside the margins and passes the scene to time_series or histogram according to the model's
 * mode. Each of these picks its two axes, stops if either is unusable, and otherwise adds the
 * frame before its own marks through one shared Mapper. The model is only read, so it must have
 * been recalculated for its current mode beforehand.
 */
#include "stats/graph_scene.h"

#include <algorithm>
#include <cmath>

namespace korvane {

namespace {

// An axis the plot can be mapped onto. Ends that are not numbers, or a start past the end (a
// manual range typed the wrong way round), leave the plot empty rather than drawn mirrored.
bool usable(const GraphAxis& axis) {
    // The comparison alone would let infinite ends through, since -inf <= 5 holds, so both ends
    // are tested for being finite first.
    return std::isfinite(axis.min) && std::isfinite(axis.max) && axis.min <= axis.max;
}

// Linear map from axis values to pixels. Pixel y grows downwards, so values are measured up from
// the bottom: with bottom 200, height 100 and an axis from 0 with span 10, the value 2.5 lands at
// 175. Nothing is clamped; a value off the axis maps outside the plot and the callers decide what
// to do with it.
struct Mapper {
    QRectF plot;
    GraphAxis across;
    GraphAxis value;
    double x(double v) const { return plot.left() + (v - across.min) / across.span() * plot.width(); }
    double y(double v) const { return plot.bottom() - (v - value.min) / value.span() * plot.height(); }
    QPointF point(const GraphPoint& p) const { return {x(p.x), y(p.y)}; }
};

constexpr double LABEL_HEIGHT = 16.0;
constexpr double LABEL_GAP = 5.0;
constexpr double ACROSS_LABEL_WIDTH = 80.0;

// _draw_grid_and_labels: dotted grid at every tick inside the plot (1 pixel of slack for
// rounding at the edges), labels beside them, then the two titles.
void add_frame(GraphScene& scene, const Mapper& map, GraphMode mode, const QString& across_title,
               const QString& value_title) {
    const QRectF& plot = scene.plot;
    scene.has_frame = true;
    const bool counts = mode == GraphMode::HISTOGRAM;
    // Frequencies are whole numbers, so the histogram takes ticks that never fall between two
    // counts, while times may have fractional ticks.
    const std::vector<double> value_ticks = counts ? graph_count_ticks(scene.value.min, scene.value.max)
                                                   : GraphModel::_get_nice_ticks(scene.value.min, scene.value.max,
                                                                                 GRAPH_VALUE_TICKS).ticks;
    for (double t : value_ticks) {
        const double y = map.y(t);
        if (y < plot.top() - 1.0 || y > plot.bottom() + 1.0) continue;
        scene.grid_y.push_back(y);
        // The label box is centred on its grid line and ends LABEL_GAP pixels left of the plot.
        scene.labels.push_back({QRectF(0.0, y - LABEL_HEIGHT / 2, plot.left() - LABEL_GAP, LABEL_HEIGHT),
                                counts ? graph_count_label(t) : graph_value_label(t), Qt::AlignRight | Qt::AlignVCenter});
    }
    for (double t : GraphModel::_get_nice_ticks(scene.across.min, scene.across.max, GRAPH_ACROSS_TICKS).ticks) {
        const double x = map.x(t);
        if (x < plot.left() - 1.0 || x > plot.right() + 1.0) continue;
        scene.grid_x.push_back(x);
        // Solve numbers are whole and their labels carry no decimals: a tick between two
        // solve numbers (a series of one or a few solves) keeps its grid line, unlabelled,
        // rather than a label that names the wrong number.
        if (mode == GraphMode::TIME_SERIES && std::abs(t - std::round(t)) > 1e-6) continue;
        scene.labels.push_back({QRectF(x - ACROSS_LABEL_WIDTH / 2, plot.bottom() + 4.0, ACROSS_LABEL_WIDTH, LABEL_HEIGHT),
                                graph_across_label(mode, t), Qt::AlignHCenter | Qt::AlignTop});
    }
    scene.labels.push_back({QRectF(plot.left(), 0.0, plot.width(), plot.top()), across_title, Qt::AlignCenter, true});
    // This box runs past the plot's left edge, so the title is not confined to the width of the
    // left margin.
    scene.labels.push_back({QRectF(4.0, 0.0, plot.left() + 100.0, plot.top()), value_title,
                            Qt::AlignLeft | Qt::AlignVCenter, true});
}

// Points outside the plot are kept, because dropping one would join its neighbours with a segment
// the data does not have.
void add_line(GraphScene& scene, const Mapper& map, const std::vector<GraphPoint>& line, GraphRgb colour) {
    if (line.empty()) return;
    GraphLine out{{}, colour, 2.0, false};
    out.points.reserve(line.size());
    for (const auto& p : line) out.points.push_back(map.point(p));
    scene.lines.push_back(std::move(out));
}

// _draw_time_series
void time_series(const GraphModel& model, GraphScene& scene) {
    const auto& points = model.points();
    if (points.empty()) {
        scene.message = GraphText{scene.plot, QStringLiteral("No Data"), Qt::AlignCenter};
        return;
    }
    // The value range comes from the plotted points alone; the average and mean lines do not widen
    // it.
    double largest_x = points.front().x;
    double low = points.front().y;
    double high = points.front().y;
    for (const auto& p : points) {
        largest_x = std::max(largest_x, p.x);
        low = std::min(low, p.y);
        high = std::max(high, p.y);
    }
    const auto extent = static_cast<double>(model.total_data_count());
    // The axis reaches the filter's full solve count even if the last plotted point comes earlier:
    // largest x 1198 of 1200 solves gives 0 to 1200. A count of 0 falls back to the largest x, and
    // the floor of 1 keeps the span above zero.
    scene.across = {0.0, std::max(1.0, extent > 0.0 ? std::max(largest_x, extent) : largest_x)};
    if (model.auto_range) {
        // A tenth of the range is added at both ends: times from 10 to 20 give an axis from 9 to
        // 21. Equal times get 1 second instead, so 12 alone gives 11 to 13. The lower end stops at
        // 0.
        const double pad = high > low ? (high - low) * 0.1 : 1.0;
        scene.value = {std::max(0.0, low - pad), high + pad};
    } else {
        scene.value = {model.manual_min_val, model.manual_max_val};
    }
    if (!usable(scene.across) || !usable(scene.value)) return;

    const Mapper map{scene.plot, scene.across, scene.value};
    add_frame(scene, map, GraphMode::TIME_SERIES, QStringLiteral("Solve #"), QStringLiteral("Time (s)"));
    if (model.show_mean) {
        const double y = map.y(model.mean_val());
        scene.lines.push_back({{QPointF(scene.plot.left(), y), QPointF(scene.plot.right(), y)}, GRAPH_MEAN_COLOUR, 1.0, true});
    }
    // Lines are stored as mean, Ao12, Ao5, so drawing them in order puts Ao5 on top.
    if (model.show_ao12) add_line(scene, map, model.ao12_line(), GRAPH_AO12_COLOUR);
    if (model.show_ao5) add_line(scene, map, model.ao5_line(), GRAPH_AO5_COLOUR);
    scene.dots.reserve(points.size());
    for (const auto& p : points) {
        const QPointF at = map.point(p);
        // A manual range can leave points outside, and those get no dot. Points exactly on the
        // edge count as inside, which keeps a newest solve that sits at the right end of the axis.
        if (scene.plot.contains(at)) scene.dots.push_back(at);
    }
}

// _draw_histogram
void histogram(const GraphModel& model, GraphScene& scene) {
    const auto& hist = model.hist_data();
    if (!hist || hist->counts.empty()) return;
    if (model.auto_range) {
        // The last bin starts at max_x, so an axis ending there would cut its bar to nothing;
        // it only holds a count when the slowest time is a whole multiple of the bin width.
        const bool last_bin_used = hist->counts.back() > 0;
        // With bins of width 1 from 10 to a last start of 15, the axis ends at 16 if that bin
        // holds a solve and at 15 if not.
        scene.across = {hist->min_x, last_bin_used ? hist->max_x + hist->step : hist->max_x};
    } else {
        scene.across = {model.manual_min_val, model.manual_max_val};
    }
    // One count of headroom keeps the tallest bar below the top: with a maximum of 9 it fills nine
    // tenths of the height.
    scene.value = {0.0, static_cast<double>(hist->max_count) + 1.0};
    if (!usable(scene.across) || !usable(scene.value)) return;

    const Mapper map{scene.plot, scene.across, scene.value};
    add_frame(scene, map, GraphMode::HISTOGRAM, QStringLiteral("Time (s)"), QStringLiteral("Frequency"));
    // Bin starts are computed as min_x + i * step and may miss an axis end by a rounding error;
    // this tolerance, a tiny part of a bin, keeps such bins.
    const double slack = hist->step * 1e-9;
    const double full = static_cast<double>(hist->max_count) + 1.0;
    for (std::size_t i = 0; i < hist->counts.size(); ++i) {
        const int count = hist->counts[i];
        if (count <= 0) continue;
        const double start = hist->min_x + static_cast<double>(i) * hist->step;
        if (start < scene.across.min - slack || start > scene.across.max + slack) continue;
        const double left = map.x(start);
        const double right = std::min(map.x(start + hist->step), scene.plot.right());
        // A bin that starts right at the plot's right edge is cut to no width and gets no bar.
        if (right <= left) continue;
        const double top = scene.plot.bottom() - count / full * scene.plot.height();
        scene.bars.push_back(QRectF(QPointF(left, top), QPointF(right, scene.plot.bottom())));
    }
}

}  // namespace

GraphPalette graph_palette(bool dark_mode) {
    if (dark_mode) return {{30, 30, 30}, {255, 255, 255}, {80, 80, 80}};
    return {{255, 255, 255}, {0, 0, 0}, {180, 180, 180}};
}

QString graph_across_label(GraphMode mode, double value) {
    if (mode == GraphMode::HISTOGRAM) return QString::number(value, 'f', 1);
    // From 10000 on, solve numbers are shortened to thousands: 9000 stays "9000" and 12000 becomes
    // "12K".
    if (value >= 10000.0) return QString::number(value / 1000.0, 'f', 0) + QLatin1Char('K');
    return QString::number(value, 'f', 0);
}

QString graph_value_label(double value) { return QString::number(value, 'f', 1); }

// Both ends must be finite, as the loop below would not end with an infinite max; histogram checks
// this with usable before the frame is built.
std::vector<double> graph_count_ticks(double min, double max) {
    const NiceTicks nice = GraphModel::_get_nice_ticks(min, max, GRAPH_VALUE_TICKS);
    // Steps of 1, 2, 5, 10 ... are whole already; a finer step would put ticks between counts.
    if (nice.step >= 1.0) return nice.ticks;
    std::vector<double> ticks;
    // For 0 to 3 this gives 0, 1, 2, 3. The small allowance keeps a tick at max despite rounding.
    for (double t = std::ceil(min); t <= max + 1e-9; t += 1.0) ticks.push_back(t);
    return ticks;
}

QString graph_count_label(double value) { return QString::number(std::llround(value)); }

GraphScene build_graph_scene(const GraphModel& model, QSizeF size, bool dark_mode) {
    GraphScene scene;
    scene.size = size;
    scene.palette = graph_palette(dark_mode);
    const double width = size.width() - GRAPH_MARGIN_LEFT - GRAPH_MARGIN_RIGHT;
    const double height = size.height() - GRAPH_MARGIN_TOP - GRAPH_MARGIN_BOTTOM;
    // Written as a negation so that a NaN size is refused too. The scene returned here already has
    // its size and palette, but no plot.
    if (!(width > 0.0 && height > 0.0)) return scene;
    scene.plot = QRectF(GRAPH_MARGIN_LEFT, GRAPH_MARGIN_TOP, width, height);
    if (model.mode == GraphMode::TIME_SERIES)
        time_series(model, scene);
    else
        histogram(model, scene);
    return scene;
}

}  // namespace korvane
