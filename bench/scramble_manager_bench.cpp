// deps: korvane_puzzle
// Round trip of the resident scramble thread: from request() on the GUI
// thread to the queued scramble_ready there, for a 7x7x7 random-move scramble
// with its 294-sticker state.
#include "puzzle/scramble_generator.h"
#include "puzzle/scramble_manager.h"

#include <QCoreApplication>
#include <QEventLoop>

#include <benchmark/benchmark.h>

namespace {

void BM_request_to_scramble_ready_7x7x7(benchmark::State& state) {
    korvane::ScrambleGenerator::set_library("random");
    korvane::ScrambleManager manager;
    QEventLoop loop;
    std::size_t stickers = 0;
    QObject::connect(&manager, &korvane::ScrambleManager::scramble_ready, &loop,
                     [&](const std::string&, const std::string&, const korvane::StickerState& s) {
                         stickers = s.size();
                         loop.quit();
                     });
    manager.start();
    for (auto _ : state) {
        manager.request(7);
        loop.exec();
    }
    manager.stop();
    if (stickers != 294) state.SkipWithError("wrong sticker count");
}
BENCHMARK(BM_request_to_scramble_ready_7x7x7)->Unit(benchmark::kMicrosecond)->UseRealTime();

void BM_generate_random_moves_7x7x7(benchmark::State& state) {
    for (auto _ : state) {
        benchmark::DoNotOptimize(korvane::ScrambleGenerator::_generate_random_moves(100, 7));
    }
}
BENCHMARK(BM_generate_random_moves_7x7x7)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
