// deps: korvane_puzzle
// Applying scrambles to the cube model: a 100-move 7x7x7 scramble and single
// 3x3x3 moves, the two sizes that the scramble thread and the views hit most.
#include "puzzle/nxn_cube_model.h"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace {

using korvane::NxNCubeModel;

// A fixed 7x7x7 scramble of 100 moves in the random-move alphabet of the size.
std::string scramble_7x7x7() {
    const std::vector<std::string> names = {"U", "D", "L", "R", "F", "B", "Uw", "Dw", "Lw", "Rw",
                                            "Fw", "Bw", "3Uw", "3Dw", "3Lw", "3Rw", "3Fw", "3Bw"};
    const std::vector<std::string> suffixes = {"", "'", "2"};
    std::string text;
    unsigned x = 12345;
    for (int i = 0; i < 100; ++i) {
        x = x * 1103515245u + 12345u;
        if (!text.empty()) text += ' ';
        text += names[(x >> 8) % names.size()] + suffixes[(x >> 20) % 3];
    }
    return text;
}

void BM_apply_scramble_7x7x7_100_moves(benchmark::State& state) {
    const std::string text = scramble_7x7x7();
    NxNCubeModel model(7);
    for (auto _ : state) {
        model.apply_scramble(text);
        benchmark::DoNotOptimize(model.state.data());
    }
}
BENCHMARK(BM_apply_scramble_7x7x7_100_moves)->Unit(benchmark::kMicrosecond);

void BM_new_model_and_scramble_7x7x7(benchmark::State& state) {
    const std::string text = scramble_7x7x7();
    for (auto _ : state) {
        NxNCubeModel model(7);
        model.apply_scramble(text);
        benchmark::DoNotOptimize(model.state.data());
    }
}
BENCHMARK(BM_new_model_and_scramble_7x7x7)->Unit(benchmark::kMicrosecond);

void BM_apply_move_3x3x3(benchmark::State& state) {
    static const char* tokens[] = {"R", "U'", "F2", "Rw", "M'", "x", "D", "B'"};
    NxNCubeModel model(3);
    std::size_t i = 0;
    for (auto _ : state) {
        model.apply_move(tokens[i++ & 7]);
        benchmark::DoNotOptimize(model.state.data());
    }
}
BENCHMARK(BM_apply_move_3x3x3)->Unit(benchmark::kNanosecond);

}  // namespace

BENCHMARK_MAIN();
