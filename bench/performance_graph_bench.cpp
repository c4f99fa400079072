// deps: korvane_stats
// The performance graph: one recompute of 100,000 rows (time series with the Ao5, Ao12 and mean
// lines on, and the histogram), and one repaint at 1200 x 600 of what that leaves (500 points and
// two 500-point lines, or the bars), painted into an image as the widget paints itself.
#include "stats/performance_graph_widget.h"

#include <QApplication>
#include <QImage>
#include <QPainter>

#include <benchmark/benchmark.h>

#include <random>
#include <vector>

namespace {

using namespace korvane;

// Times around 12 s with a slow drift, about 2 % DNFs, 3 % +2 and a few far outliers.
std::vector<GraphRow> history(std::size_t count) {
    std::mt19937_64 rng(20240611);
    std::normal_distribution<double> time(12500.0, 1800.0);
    std::uniform_int_distribution<int> kind(0, 999);
    std::vector<GraphRow> rows;
    rows.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        const int k = kind(rng);
        const double drift = static_cast<double>(i) * 0.02;
        GraphRow row{static_cast<std::int64_t>(i) + 1, static_cast<std::int64_t>(std::max(4000.0, time(rng) - drift)), 0};
        if (k < 20) row.penalty = 2;
        else if (k < 50) row.penalty = 1;
        else if (k < 53) row.time_ms = 60000;
        rows.push_back(row);
    }
    return rows;
}

GraphModel model_for(GraphMode mode, std::size_t rows) {
    GraphModel m;
    m.set_graph_settings({.show_ao5 = true, .show_ao12 = true, .show_mean = true});
    m.set_lightweight_data(history(rows), mode);
    return m;
}

void recalc(benchmark::State& state, GraphMode mode) {
    GraphModel m = model_for(mode, static_cast<std::size_t>(state.range(0)));
    for (auto _ : state) {
        m._recalc_lightweight_data(std::nullopt);
        benchmark::DoNotOptimize(m.points().data());
    }
}

void repaint(benchmark::State& state, GraphMode mode) {
    PerformanceGraphWidget widget;
    widget.model = model_for(mode, 100'000);
    const QSize size(1200, 600);
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        QPainter painter(&image);
        widget.paint_graph(painter, size, true);
        painter.end();
        benchmark::DoNotOptimize(image.constBits());
    }
}

void BM_recalc_time_series(benchmark::State& state) { recalc(state, GraphMode::TIME_SERIES); }
void BM_recalc_histogram(benchmark::State& state) { recalc(state, GraphMode::HISTOGRAM); }
void BM_repaint_time_series_1200x600(benchmark::State& state) { repaint(state, GraphMode::TIME_SERIES); }
void BM_repaint_histogram_1200x600(benchmark::State& state) { repaint(state, GraphMode::HISTOGRAM); }

BENCHMARK(BM_recalc_time_series)->Arg(100'000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_recalc_histogram)->Arg(100'000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_repaint_time_series_1200x600)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_repaint_histogram_1200x600)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
