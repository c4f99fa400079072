// deps: korvane_view3d
// One repaint of the cube view on the largest cube: building the draw list
// (rotate, project and sort 294 slots) and painting it into an 800 x 800 image,
// still and with a move part-turned, as the animation frames of the callers do.
#include "view3d/cube_geometry.h"
#include "view3d/cube_painter.h"

#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include <benchmark/benchmark.h>

#include <optional>
#include <string>
#include <vector>

namespace {

using namespace korvane;

// A fixed 7x7x7 scramble, so every run paints the same mix of colours.
NxNCubeModel scrambled_7x7x7() {
    const std::vector<std::string> names = {"U", "D", "L", "R", "F", "B", "3Uw", "3Rw", "3Fw", "2L", "2D"};
    const std::vector<std::string> suffixes = {"", "'", "2"};
    NxNCubeModel model(7);
    unsigned x = 4242;
    for (int i = 0; i < 100; ++i) {
        x = x * 1103515245u + 12345u;
        model.apply_move(names[(x >> 8) % names.size()] + suffixes[(x >> 20) % 3]);
    }
    return model;
}

void repaint(benchmark::State& state, std::optional<AnimationParams> animation) {
    const NxNCubeModel model = scrambled_7x7x7();
    const auto slots_7 = build_sticker_slots(7, 0.0);
    QImage image(800, 800, QImage::Format_ARGB32_Premultiplied);
    const ViewParams view{800, 800, 30.0, -45.0, 1.0};
    for (auto _ : state) {
        image.fill(Qt::transparent);
        QPainter painter(&image);
        paint_draw_list(painter, build_draw_list(slots_7, model.state.size(), 7, view, animation), model.state);
        painter.end();
        benchmark::DoNotOptimize(image.constBits());
    }
}

void BM_repaint_7x7x7_800px(benchmark::State& state) { repaint(state, std::nullopt); }
void BM_repaint_7x7x7_800px_part_turned(benchmark::State& state) {
    repaint(state, AnimationParams{"3Rw", 0.37});
}

void BM_draw_list_7x7x7(benchmark::State& state) {
    const auto slots_7 = build_sticker_slots(7, 0.0);
    const ViewParams view{800, 800, 30.0, -45.0, 1.0};
    for (auto _ : state) benchmark::DoNotOptimize(build_draw_list(slots_7, slots_7.size(), 7, view));
}

BENCHMARK(BM_repaint_7x7x7_800px)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_repaint_7x7x7_800px_part_turned)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_draw_list_7x7x7)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
