// deps: korvane_graphic
// One method-stage check of a 3x3x3 state, as the 3D tab runs it after every
// move of a live solve, and the analysis of a whole 34-move replay.
#include "graphic/replay_stage_analysis.h"
#include "graphic/solve_method_analyzer.h"
#include "graphic/stage_split_recorder.h"
#include "puzzle/nxn_cube_model.h"

#include <benchmark/benchmark.h>

#include <sstream>
#include <string>
#include <vector>

namespace {

using namespace korvane;

constexpr const char* SCRAMBLE =
    "R2 U R U R' U' R' U' R' U R' U' R U2 R' U' R U' R' L U L' R' U' R L' U L R U' R' F2 R2 D'";
constexpr const char* SOLVE =
    "D R2 F2 R U R' L' U' L R' U R L U' L' R U R' U R U2 R' U R U' R U R U R U' R' U' R2";

StickerState state_after(const char* moves) {
    NxNCubeModel cube(3);
    cube.apply_scramble(moves);
    return cube.state;
}

void check_stage_of(benchmark::State& bench, const StickerState& state) {
    SolveMethodAnalyzer analyzer;
    for (auto _ : bench) {
        StageStatus s = analyzer.check_stage(state, true);
        benchmark::DoNotOptimize(s);
    }
}

void BM_check_stage_scrambled(benchmark::State& bench) { check_stage_of(bench, state_after(SCRAMBLE)); }
BENCHMARK(BM_check_stage_scrambled)->Unit(benchmark::kNanosecond);

void BM_check_stage_solved(benchmark::State& bench) { check_stage_of(bench, state_after("")); }
BENCHMARK(BM_check_stage_solved)->Unit(benchmark::kNanosecond);

// What one live move costs the tab: the check and the split rules.
void BM_check_stage_and_record(benchmark::State& bench) {
    const StickerState state = state_after("R U R'");
    SolveMethodAnalyzer analyzer;
    StageSplitRecorder recorder;
    std::int64_t t = 0;
    for (auto _ : bench) {
        auto laps = recorder.record(analyzer.check_stage(state, true), ++t);
        benchmark::DoNotOptimize(laps);
    }
}
BENCHMARK(BM_check_stage_and_record)->Unit(benchmark::kNanosecond);

void BM_analyze_replay_34_moves(benchmark::State& bench) {
    std::vector<ReplayMove> moves;
    std::istringstream in(SOLVE);
    std::int64_t t = 0;
    for (std::string m; in >> m; t += 250) moves.push_back({m, t});
    for (auto _ : bench) {
        auto splits = analyze_replay_for_method(SCRAMBLE, moves);
        benchmark::DoNotOptimize(splits);
    }
}
BENCHMARK(BM_analyze_replay_34_moves)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
