// deps: korvane_graphic
// The reconstruction parser on one pasted line of 100 kB, in the shapes that
// give each reader the most work (target: 100 ms a paste), and on a typical
// web reconstruction. The import runs parse and the glued-move check on every
// preview.
#include "graphic/replay_data_parser.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

using namespace korvane;

constexpr std::size_t PASTE_BYTES = 100 * 1024;

std::string repeat(const std::string& unit, const std::string& prefix = "", const std::string& suffix = "") {
    std::string s = prefix;
    while (s.size() + suffix.size() < PASTE_BYTES) s += unit;
    return s + suffix;
}

// Glued tokens that all differ ("RU", "RUU'", "RUU'U"...) after a scramble
// line, so that the glued-move check cuts every one of them into pieces.
std::string distinct_glued_tokens() {
    std::string s = "D2 F2 R2 U' L2 B\n";
    std::string token = "R";
    for (int i = 0; s.size() + token.size() < PASTE_BYTES; ++i) {
        token += (i % 2 == 0) ? "U" : "U'";
        s += token;
        s += ' ';
    }
    return s;
}

// One line of moves; a line of "a - " (a dash everywhere, no time); a simple
// header whose name is 100 kB of "A - "; grouping parentheses before a dash
// and a bracket (the folder search); one glued token; distinct glued tokens
// after a scramble; a copy text whose move line is 100 kB; Square-1 turns.
const std::string& paste(int shape) {
    static const std::string shapes[] = {
        repeat("R U R' U' "),
        repeat("a - "),
        repeat("A - ", "", "9.59 [3x3]"),
        repeat("(R U) (R' U') - 1 [", "", "3x3]"),
        repeat("RUR'U'"),
        distinct_glued_tokens(),
        repeat("R U ", "Date: 2024-05-01 12:34:56\nPuzzle: 3x3x3\nTime: 9.59s\n\n"),
        repeat("(1,-2)/(3,0)/ "),
    };
    return shapes[shape];
}

const char* const SHAPE_NAMES[] = {"moves",   "dashes",      "simple_header", "parentheses",
                                   "glued",   "glued_after_scramble", "copy_text", "square1"};

void BM_parse_100kb_line(benchmark::State& state) {
    const std::string& text = paste(static_cast<int>(state.range(0)));
    state.SetLabel(SHAPE_NAMES[state.range(0)]);
    for (auto _ : state) {
        auto r = ReplayDataParser::parse(text);
        benchmark::DoNotOptimize(r);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_parse_100kb_line)->DenseRange(0, 7)->Unit(benchmark::kMillisecond);

void BM_detect_concatenated_100kb_line(benchmark::State& state) {
    const std::string& text = paste(static_cast<int>(state.range(0)));
    state.SetLabel(SHAPE_NAMES[state.range(0)]);
    for (auto _ : state) {
        auto pairs = ReplayDataParser::detect_concatenated_moves(text);
        benchmark::DoNotOptimize(pairs);
    }
}
BENCHMARK(BM_detect_concatenated_100kb_line)->DenseRange(0, 7)->Unit(benchmark::kMillisecond);

void BM_parse_web_reconstruction(benchmark::State& state) {
    const std::string text =
        "Cuber Name - 7.48 3x3\n"
        "[Comp] - 2024-05-06 - Spring Open 2024 - reconstruction\n"
        "D2 F2 R2 U' L2 D B2 U2 R2 U' F2 L' B' D' R F2 U' L2 B R' U'\n"
        "x2 y // inspection\n"
        "R' D' F' R U' R' D2 // xcross\n"
        "U' R U R' y U' R U R' // 2nd pair\n"
        "L U L' U' L U L' // 3rd pair\n"
        "U2 R U' R' U R U' R' // 4th pair\n"
        "r U R' U' r' F R F' // OLL\n"
        "U R U R' U' R' F R2 U' R' U' R U R' F' // PLL\n"
        "Time\t7.48\t5.10\n";
    for (auto _ : state) {
        auto r = ReplayDataParser::parse(text);
        benchmark::DoNotOptimize(r);
    }
}
BENCHMARK(BM_parse_web_reconstruction)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
