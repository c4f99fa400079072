// deps: korvane_graphic
// A replay seek on the largest cube: jump_to_index resets the cube view's model to the
// scramble (100 moves) and replays every event up to the target (300 solve moves and the
// timer-start marker), through the real cube view on the offscreen platform. Jumps to the
// middle and to the end, as the History list and the End button make them.
#include "core/clock.h"
#include "core/settings_manager.h"
#include "graphic/replay_controller.h"
#include "graphic/replay_view_adapters.h"
#include "puzzle/random_moves.h"
#include "view3d/cube3d_canvas.h"

#include <QApplication>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace {

using namespace korvane;

struct Replay {
    std::string scramble;
    std::vector<ReplayEvent> events;
};

Replay make_replay() {
    std::mt19937_64 rng(7777);
    Replay r;
    r.scramble = random_cube_moves(rng, 100, 7);
    r.events.push_back(ReplayEvent{"log", "TIMER_START", 0, 0});
    std::istringstream in(random_cube_moves(rng, 300, 7));
    int i = 0;
    for (std::string move; in >> move; ++i) r.events.push_back(ReplayEvent{"move", move, 100 + i * 150, i + 1});
    return r;
}

void BM_ReplayJump7x7(benchmark::State& state) {
    Cube3DCanvas view(7, false);
    view.resize(600, 600);
    CubeViewTarget target(&view);
    ReplayController controller(&target, system_clock());
    controller.set_anim_duration(0.08);
    const Replay replay = make_replay();
    controller.load_replay_data(replay.scramble, replay.events);
    const int count = static_cast<int>(controller.events.size());
    const int index = state.range(0) == 0 ? count / 2 : count - 1;
    for (auto _ : state) {
        controller.jump_to_index(index);
        benchmark::DoNotOptimize(view.model.state.data());
    }
    state.SetLabel(state.range(0) == 0 ? "middle" : "end");
}
BENCHMARK(BM_ReplayJump7x7)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_ReplayJumpToEnd7x7(benchmark::State& state) {
    Cube3DCanvas view(7, false);
    CubeViewTarget target(&view);
    ReplayController controller(&target, system_clock());
    const Replay replay = make_replay();
    controller.load_replay_data(replay.scramble, replay.events);
    for (auto _ : state) {
        controller.jump_to_end();
        benchmark::DoNotOptimize(view.model.state.data());
    }
}
BENCHMARK(BM_ReplayJumpToEnd7x7)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir dir;
    SettingsManager::reset_instance_for_tests(dir.filePath(QStringLiteral("app_settings.json")));
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
