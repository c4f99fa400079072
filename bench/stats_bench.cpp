// deps: korvane_stats
// Best Ao5, Ao12, Ao100, Ao1000 and Mo3 of a long history through the sliding searches, all five
// in one call that shares the history's compact values and ranking, as a statistics run asks.
//   stats_bench FILE              one solve per line: raw time in ms, or DNF
//   stats_bench --generate N SEED writes N solves (about 2 % DNFs) to standard output
// Prints the five bests in ms (DNF when no window qualifies, - when there are too few solves),
// then the elapsed ms of the five searches.
#include "stats/stats_calculator.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <random>
#include <string>
#include <vector>

using korvane::Penalty;
using korvane::SolveData;
using korvane::StatsCalculator;

namespace {

int generate(long long count, unsigned long long seed) {
    std::mt19937_64 rng(seed);
    std::normal_distribution<double> time(12000.0, 2000.0);
    std::bernoulli_distribution dnf(0.02);
    std::string out;
    for (long long i = 0; i < count; ++i) {
        if (dnf(rng)) {
            out += "DNF\n";
        } else {
            const double t = time(rng);
            out += std::to_string(static_cast<long long>(t < 3000.0 ? 3000.0 : t)) + "\n";
        }
        if (out.size() > (1 << 20)) {
            std::fwrite(out.data(), 1, out.size(), stdout);
            out.clear();
        }
    }
    std::fwrite(out.data(), 1, out.size(), stdout);
    return 0;
}

bool read_solves(const char* path, std::vector<SolveData>& solves) {
    std::ifstream in(path);
    if (!in) return false;
    std::string line;
    long long number = 0;
    while (std::getline(in, line)) {
        ++number;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty()) continue;
        SolveData s;
        if (line == "DNF") {
            s.penalty = Penalty::DNF;
        } else {
            char* end = nullptr;
            s.time_ms = std::strtoll(line.c_str(), &end, 10);
            if (end == line.c_str() || *end != '\0') {
                std::cerr << "line " << number << ": not a time in ms or DNF\n";
                return false;
            }
        }
        solves.push_back(std::move(s));
    }
    return true;
}

std::string text_of(const korvane::BestWindow& best, std::size_t count, long long n) {
    if (count < static_cast<std::size_t>(n)) return "-";
    return best.value_ms ? std::to_string(*best.value_ms) : "DNF";
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 4 && std::string(argv[1]) == "--generate")
        return generate(std::atoll(argv[2]), std::strtoull(argv[3], nullptr, 10));
    if (argc != 2) {
        std::cerr << "usage: stats_bench FILE | stats_bench --generate N SEED\n";
        return 2;
    }
    std::vector<SolveData> solves;
    if (!read_solves(argv[1], solves)) {
        std::cerr << "cannot read " << argv[1] << "\n";
        return 1;
    }
    const auto start = std::chrono::steady_clock::now();
    const korvane::BestWindowQuery queries[] = {{5, false}, {12, false}, {100, false}, {1000, false}, {3, true}};
    const auto found = StatsCalculator::calculate_best_windows(solves, queries);
    std::vector<std::string> lines;
    for (std::size_t i = 0; i < std::size(queries); ++i) lines.push_back(text_of(found[i], solves.size(), queries[i].n));
    const auto elapsed = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start);
    for (const auto& l : lines) std::cout << l << "\n";
    std::cout << static_cast<long long>(elapsed.count() + 0.5) << "\n";
    return 0;
}
