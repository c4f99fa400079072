#pragma once

#include "stats/graph_model.h"
#include "stats/graph_scene.h"

#include <QWidget>

#include <cstdint>
#include <optional>
#include <vector>

class QPainter;
class QPen;

namespace korvane {

// The painted performance graph of both Stats sub-tabs. All numbers come from `model`; the widget
// only turns its scene into pixels, reading dark_mode from the settings at each repaint, so a
// theme change needs nothing but update(). No mouse interaction and no tooltips.
class PerformanceGraphWidget : public QWidget {
    Q_OBJECT

public:
    static constexpr int MIN_HEIGHT = 200;

    explicit PerformanceGraphWidget(QWidget* parent = nullptr);

    // Callers may set display options on the model directly; they then call
    // _recalc_lightweight_data and update().
    GraphModel model;

    // The model's operations followed by a repaint.
    void set_lightweight_data(std::vector<GraphRow> rows, GraphMode mode, std::optional<double> mean_ms = std::nullopt,
                              std::int64_t total_count = 0, TimeCountsPtr counts = nullptr);
    void set_graph_settings(const GraphSettings& settings);
    void set_time_counts(TimeCountsPtr counts);
    // Recomputes only; the caller asks for the repaint.
    void _recalc_lightweight_data(std::optional<double> mean_override_ms) {
        model._recalc_lightweight_data(mean_override_ms);
    }

    // One repaint on any painter covering size (the widget or an image).
    void paint_graph(QPainter& painter, const QSize& size, bool dark_mode) const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    static void _draw_grid_lines(QPainter& painter, const GraphScene& scene, const QPen& pen);
    static void _draw_grid_and_labels(QPainter& painter, const GraphScene& scene);
    static void _draw_time_series(QPainter& painter, const GraphScene& scene);
    static void _draw_histogram(QPainter& painter, const GraphScene& scene);
};

}  // namespace korvane
