#include "stats/performance_graph_widget.h"

#include "core/settings_manager.h"

#include <QColor>
#include <QFont>
#include <QImage>
#include <QLineF>
#include <QPaintEvent>
#include <QPainter>
#include <QPen>
#include <QRegion>

#include <vector>

namespace korvane {

namespace {

// Wide lines with more points than this are drawn without antialiasing.
constexpr std::size_t SMOOTH_LINE_POINTS = 150;

QColor colour(const GraphRgb& c) { return QColor(c.r, c.g, c.b, c.a); }

// The opaque colour of top, with its alpha, laid over an opaque below.
GraphRgb blended(const GraphRgb& top, const GraphRgb& below) {
    auto mix = [&](int t, int b) { return (t * top.a + b * (255 - top.a) + 127) / 255; };
    return {mix(top.r, below.r), mix(top.g, below.g), mix(top.b, below.b)};
}

// One-pixel lines in device pixels: the raster engine draws these (dotted ones too) without
// going through the path stroker.
QPen thin_pen(const GraphRgb& c, Qt::PenStyle style = Qt::SolidLine) {
    QPen pen(colour(c), 1, style);
    pen.setCosmetic(true);
    return pen;
}

// The dot of every plotted point, drawn once. Blitting it is some fifty times faster than
// drawing 500 antialiased ellipses; the position snaps to whole pixels, which a 4-pixel dot
// does not show.
const QImage& dot_sprite() {
    static const QImage sprite = [] {
        const int side = static_cast<int>(GRAPH_POINT_DIAMETER) + 2;
        QImage image(side, side, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing, true);
        p.setPen(Qt::NoPen);
        p.setBrush(colour(GRAPH_POINT_COLOUR));
        p.drawEllipse(QPointF(side / 2.0, side / 2.0), GRAPH_POINT_DIAMETER / 2, GRAPH_POINT_DIAMETER / 2);
        return image;
    }();
    return sprite;
}

QFont label_font(bool bold) {
    QFont font(QStringLiteral("Arial"), 8);
    font.setBold(bold);
    return font;
}

}  // namespace

PerformanceGraphWidget::PerformanceGraphWidget(QWidget* parent) : QWidget(parent) {
    setMinimumHeight(MIN_HEIGHT);
    // paintEvent fills every pixel itself.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void PerformanceGraphWidget::set_lightweight_data(std::vector<GraphRow> rows, GraphMode mode,
                                                  std::optional<double> mean_ms, std::int64_t total_count, TimeCountsPtr counts) {
    model.set_lightweight_data(std::move(rows), mode, mean_ms, total_count, std::move(counts));
    update();
}

void PerformanceGraphWidget::set_time_counts(TimeCountsPtr counts) {
    model.set_time_counts(std::move(counts));
    update();
}

void PerformanceGraphWidget::set_graph_settings(const GraphSettings& settings) {
    model.set_graph_settings(settings);
    update();
}

void PerformanceGraphWidget::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    paint_graph(painter, size(), SettingsManager::instance().dark_mode);
}

void PerformanceGraphWidget::paint_graph(QPainter& painter, const QSize& size, bool dark_mode) const {
    const GraphScene scene = build_graph_scene(model, QSizeF(size), dark_mode);
    painter.save();
    // Whole-pixel rectangles take the raster engine's plain fill, a tenth of the time of the
    // same fill from a QRectF.
    painter.fillRect(QRect(QPoint(0, 0), scene.size.toSize()), colour(scene.palette.background));
    if (scene.has_frame) _draw_grid_and_labels(painter, scene);
    painter.save();
    painter.setClipRect(scene.plot.toAlignedRect());
    painter.setRenderHint(QPainter::Antialiasing, true);
    _draw_time_series(painter, scene);
    _draw_histogram(painter, scene);
    painter.restore();
    if (scene.message) {
        painter.setPen(colour(scene.palette.text));
        painter.setFont(label_font(false));
        painter.drawText(scene.message->rect, static_cast<int>(scene.message->alignment), scene.message->text);
    }
    painter.restore();
}

void PerformanceGraphWidget::_draw_grid_lines(QPainter& painter, const GraphScene& scene, const QPen& pen) {
    const QRectF& plot = scene.plot;
    painter.setPen(pen);
    for (double x : scene.grid_x) painter.drawLine(QPointF(x, plot.top()), QPointF(x, plot.bottom()));
    for (double y : scene.grid_y) painter.drawLine(QPointF(plot.left(), y), QPointF(plot.right(), y));
}

void PerformanceGraphWidget::_draw_grid_and_labels(QPainter& painter, const GraphScene& scene) {
    const QRectF& plot = scene.plot;
    painter.setRenderHint(QPainter::Antialiasing, false);
    _draw_grid_lines(painter, scene, thin_pen(scene.palette.grid, Qt::DotLine));

    painter.setPen(colour(scene.palette.text));
    const QFont plain = label_font(false);
    const QFont bold = label_font(true);
    for (const auto& label : scene.labels) {
        painter.setFont(label.bold ? bold : plain);
        painter.drawText(label.rect, static_cast<int>(label.alignment), label.text);
    }
    painter.setPen(thin_pen(scene.palette.text));
    painter.drawLine(plot.bottomLeft(), plot.bottomRight());
    painter.drawLine(plot.bottomLeft(), plot.topLeft());
}

void PerformanceGraphWidget::_draw_time_series(QPainter& painter, const GraphScene& scene) {
    std::vector<QLineF> segments;
    for (const auto& line : scene.lines) {
        if (line.width <= 1.0) {
            painter.setPen(thin_pen(line.colour, line.dashed ? Qt::DashLine : Qt::SolidLine));
            painter.drawPolyline(line.points.data(), static_cast<int>(line.points.size()));
            continue;
        }
        // A wide, jagged 500-point polyline costs the stroker over 100 ms (every join and
        // self-crossing); as separate flat-capped segments it looks the same. Smoothing those
        // still costs some 4 ms a full line, so only lines with segments long enough to show
        // their steps are smoothed.
        segments.clear();
        for (std::size_t i = 1; i < line.points.size(); ++i) segments.emplace_back(line.points[i - 1], line.points[i]);
        painter.setRenderHint(QPainter::Antialiasing, line.points.size() <= SMOOTH_LINE_POINTS);
        painter.setPen(QPen(colour(line.colour), line.width, Qt::SolidLine, Qt::FlatCap));
        painter.drawLines(segments.data(), static_cast<int>(segments.size()));
    }
    painter.setRenderHint(QPainter::Antialiasing, true);
    const QImage& dot = dot_sprite();
    const QPointF offset(dot.width() / 2.0, dot.height() / 2.0);
    for (const auto& centre : scene.dots) painter.drawImage(centre - offset, dot);
}

void PerformanceGraphWidget::_draw_histogram(QPainter& painter, const GraphScene& scene) {
    if (scene.bars.empty()) return;
    // The translucent fill lies over a flat background and the dotted grid only, so it is
    // painted as the two opaque colours it gives there: blending 24 large rectangles costs
    // several milliseconds, opaque fills next to nothing. Bars are drawn unsmoothed anyway, so
    // snapping them to whole pixels changes nothing on screen.
    painter.setRenderHint(QPainter::Antialiasing, false);
    const QColor over_background = colour(blended(GRAPH_BAR_FILL, scene.palette.background));
    std::vector<QRect> cells;
    cells.reserve(scene.bars.size());
    QRegion covered;
    for (const auto& bar : scene.bars) {
        const QRect cell(QPoint(qRound(bar.left()), qRound(bar.top())),
                         QPoint(qRound(bar.right()) - 1, qRound(bar.bottom()) - 1));
        if (cell.isEmpty()) continue;
        painter.fillRect(cell, over_background);
        covered += cell;
        cells.push_back(cell);
    }
    painter.save();
    painter.setClipRegion(covered, Qt::IntersectClip);
    _draw_grid_lines(painter, scene, thin_pen(blended(GRAPH_BAR_FILL, scene.palette.grid), Qt::DotLine));
    painter.restore();

    painter.setPen(thin_pen(GRAPH_BAR_OUTLINE));
    painter.setBrush(Qt::NoBrush);
    for (const auto& cell : cells) painter.drawRect(cell.adjusted(0, 0, -1, -1));
}

}  // namespace korvane
