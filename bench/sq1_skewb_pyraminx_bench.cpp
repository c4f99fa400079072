// deps: korvane_puzzle
// Table sizes, build times and scramble times of the built-in random-state engines of the Skewb,
// the Pyraminx and the Square-1, one figure a line. Arguments: scrambles per puzzle (default
// 2000), builds per table (default 7). With the argument "start" instead: whether the first
// Square-1 scramble after the program's start waits for its tables, as the timer does, rather
// than falling back to random moves.
#include "puzzle/builtin_sources.h"
#include "puzzle/random_state_scrambler.h"
#include "puzzle/scramble_generator.h"
#include "puzzle/special_puzzle_solvers.h"
#include "puzzle/square1_solver.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include <unistd.h>

using namespace korvane;
using Steady = std::chrono::steady_clock;

namespace {

double ms_since(Steady::time_point start) { return std::chrono::duration<double, std::milli>(Steady::now() - start).count(); }

// CPU time of this thread: on a machine busy with other work it moves far less than the wall
// clock, so both are printed.
double thread_cpu_ms() {
    timespec ts;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) * 1000.0 + static_cast<double>(ts.tv_nsec) / 1e6;
}

// Resident memory of the process in KiB.
long resident_kib() {
    long pages = 0, resident = 0;
    if (std::FILE* f = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2) resident = 0;
        std::fclose(f);
    }
    return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

double at(std::vector<double> v, double share) {
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, static_cast<std::size_t>(share * static_cast<double>(v.size())))];
}

void print_spread(const std::string& name, const std::vector<double>& wall, const std::vector<double>& cpu) {
    std::printf("%s_median_ms %.3f\n", name.c_str(), at(wall, 0.5));
    std::printf("%s_cpu_median_ms %.3f\n", name.c_str(), at(cpu, 0.5));
    std::printf("%s_p90_ms %.3f\n", name.c_str(), at(wall, 0.9));
    std::printf("%s_p99_ms %.3f\n", name.c_str(), at(wall, 0.99));
    std::printf("%s_cpu_p99_ms %.3f\n", name.c_str(), at(cpu, 0.99));
    std::printf("%s_max_ms %.3f\n", name.c_str(), at(wall, 1.0));
}

void time_build(const std::string& name, int builds, const std::function<void()>& build) {
    std::vector<double> wall, cpu;
    for (int i = 0; i < builds; ++i) {
        const auto start = Steady::now();
        const double cpu_start = thread_cpu_ms();
        build();
        cpu.push_back(thread_cpu_ms() - cpu_start);
        wall.push_back(ms_since(start));
    }
    std::printf("%s_build_median_ms %.1f\n", name.c_str(), at(wall, 0.5));
    std::printf("%s_build_cpu_median_ms %.1f\n", name.c_str(), at(cpu, 0.5));
    std::printf("%s_build_max_ms %.1f\n", name.c_str(), at(wall, 1.0));
}

// Scrambles one after the other as the GUI thread asks for them; the length is the number of
// moves, or of slashes for the Square-1.
template <class Draw>
void time_scrambles(const std::string& name, int count, Draw draw) {
    std::mt19937_64 rng(20240715);
    std::vector<double> wall, cpu, lengths;
    int failures = 0;
    for (int i = 0; i < count; ++i) {
        const auto start = Steady::now();
        const double cpu_start = thread_cpu_ms();
        const int length = draw(rng);
        cpu.push_back(thread_cpu_ms() - cpu_start);
        wall.push_back(ms_since(start));
        if (length < 0) ++failures;
        else lengths.push_back(length);
    }
    print_spread(name + "_scramble", wall, cpu);
    std::printf("%s_length_median %.0f\n", name.c_str(), at(lengths, 0.5));
    std::printf("%s_length_max %.0f\n", name.c_str(), at(lengths, 1.0));
    std::printf("%s_failures %d\n", name.c_str(), failures);
}

int count_of(const std::string& text, std::string_view what) {
    int n = 0;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

// The program's start: the engines are handed over and their builds begin, then the timer asks
// whether the Square-1 engine is ready (while it is not, the timer shows its placeholder) and
// the scramble thread asks for the first scramble, which waits for the tables.
int first_scramble_after_start() {
    const auto start = Steady::now();
    install_builtin_scramble_sources();
    start_scramble_table_builds();
    std::printf("square1_ready_at_start %d\n", ScrambleGenerator::engine_ready("square1") ? 1 : 0);
    const GeneratedScramble first = ScrambleGenerator::generate_with_type(std::nullopt, 3, "square1");
    std::printf("square1_first_scramble_ms %.1f\n", ms_since(start));
    std::printf("square1_first_scramble_random_state %d\n", first.type_key == "scramble_type_square1" ? 1 : 0);
    std::printf("square1_first_scramble_type %s\n", first.type_key.c_str());
    // The other puzzles' builds are still under way: leave without waiting for them.
    std::fflush(stdout);
    std::_Exit(0);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc > 1 && std::string_view(argv[1]) == "start") return first_scramble_after_start();
    const int scrambles = argc > 1 ? std::atoi(argv[1]) : 2000;
    const int builds = argc > 2 ? std::atoi(argv[2]) : 7;

    // The engines' own tables, built once as at start, one after the other: what each adds to
    // the resident memory is what it holds.
    long before = resident_kib();
    SlotSolverEngine::skewb().tables();
    std::printf("skewb_tables_kib %ld\n", resident_kib() - before);
    before = resident_kib();
    SlotSolverEngine::pyraminx().tables();
    std::printf("pyraminx_tables_kib %ld\n", resident_kib() - before);
    before = resident_kib();
    Square1Engine::instance().tables();
    std::printf("square1_tables_kib %ld\n", resident_kib() - before);

    time_build("skewb", builds, [] { build_skewb_tables(); });
    time_build("pyraminx", builds, [] { build_pyraminx_tables(); });
    time_build("square1", builds, [] { Square1Tables::build(); });

    time_scrambles("skewb", scrambles, [](std::mt19937_64& rng) {
        const auto r = random_state_scramble_skewb(rng);
        return r ? count_of(r->scramble, " ") + 1 : -1;
    });
    time_scrambles("pyraminx", scrambles, [](std::mt19937_64& rng) {
        const auto r = random_state_scramble_pyraminx(rng);
        return r ? count_of(r->scramble, " ") + 1 : -1;
    });
    int zero_endings = 0;
    int zero_turns = 0;
    time_scrambles("square1", scrambles, [&](std::mt19937_64& rng) {
        SearchLimits limits;
        limits.budget_ms = 2000;  // as the generator gives each engine call
        const auto r = random_state_scramble_square1(rng, limits);
        if (r && r->scramble.size() >= 5 && r->scramble.compare(r->scramble.size() - 5, 5, "(0,0)") == 0) ++zero_endings;
        if (r) zero_turns += count_of(r->scramble, "/ (0,0)");
        return r ? count_of(r->scramble, "/") : -1;
    });
    // Endings in "(0,0)", a turn that moves nothing.
    std::printf("square1_zero_turn_endings %d\n", zero_endings);
    // Turns of zeros after a slash, at the end or between two slashes: only the pair before the
    // first slash may be "(0,0)".
    std::printf("square1_zero_turns_after_slash %d\n", zero_turns);
    return 0;
}
