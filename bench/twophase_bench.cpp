// deps: korvane_puzzle
// Table times and solve times of the built-in random-state engines, one figure a line; run it
// as a fresh process, so that the tables are read cold as at program start. The argument:
// states to solve (default 1000); a second argument "idle" also waits for the engine to give
// the exact table's pages back after its searches and prints the memory then.
#include "puzzle/pocket_cube_solver.h"
#include "puzzle/random_state_scrambler.h"
#include "puzzle/two_phase_solver.h"
#include "puzzle/two_phase_tables.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <random>
#include <string>
#include <thread>
#include <vector>

using namespace korvane;
using Steady = std::chrono::steady_clock;

static double ms_since(Steady::time_point start) {
    return std::chrono::duration<double, std::milli>(Steady::now() - start).count();
}

// CPU time of this thread: on a machine busy with other work it moves far less than the wall
// clock, so both are printed.
static double thread_cpu_ms() {
    timespec ts;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return ts.tv_sec * 1000.0 + ts.tv_nsec / 1e6;
}

// CPU time of all threads of the process: the table build runs on several.
static double process_cpu_ms() {
    timespec ts;
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return ts.tv_sec * 1000.0 + ts.tv_nsec / 1e6;
}

// Resident memory of the process, from /proc: what the tables cost while the program idles.
static double resident_mib() {
    std::FILE* f = std::fopen("/proc/self/status", "r");
    if (!f) return -1;
    char line[256];
    long kib = -1;
    while (std::fgets(line, sizeof line, f))
        if (std::sscanf(line, "VmRSS: %ld kB", &kib) == 1) break;
    std::fclose(f);
    return kib / 1024.0;
}

static void print_spread(const char* name, std::vector<double> times) {
    std::sort(times.begin(), times.end());
    std::printf("%s_median_ms %.3f\n", name, times[times.size() / 2]);
    std::printf("%s_p99_ms %.3f\n", name, times[times.size() * 99 / 100]);
    std::printf("%s_max_ms %.3f\n", name, times.back());
}

int main(int argc, char** argv) {
    const int states = argc > 1 ? std::atoi(argv[1]) : 1000;

    // What the program does at start: the tables it carries, read into memory.
    auto start = Steady::now();
    double cpu_start = process_cpu_ms();
    const TwoPhaseTables* tables = TwoPhaseEngine::instance().tables();
    std::printf("two_phase_tables_at_start_ms %.1f\n", ms_since(start));
    std::printf("two_phase_tables_at_start_cpu_ms %.1f\n", process_cpu_ms() - cpu_start);
    if (!tables) return 1;
    // 1 when the exact phase-1 distances were mapped from their file, 0 for the pair tables.
    std::printf("two_phase_phase1_exact %d\n", tables->phase1_exact ? 1 : 0);
    std::printf("rss_with_tables_mib %.1f\n", resident_mib());
    // Building them afresh, as the build does once to write them.
    start = Steady::now();
    cpu_start = process_cpu_ms();
    auto built = TwoPhaseTables::build();
    std::printf("two_phase_table_build_ms %.1f\n", ms_since(start));
    std::printf("two_phase_table_build_cpu_ms %.1f\n", process_cpu_ms() - cpu_start);
    std::printf("two_phase_tables_same %d\n", built->to_bytes() == tables->to_bytes() ? 1 : 0);
    built.reset();

    start = Steady::now();
    auto pocket = PocketCubeTables::build();
    std::printf("pocket_table_build_ms %.1f\n", ms_since(start));

    // The mapping alone, once more: part of the start above.
    start = Steady::now();
    std::printf("two_phase_phase1_map_ms %.1f\n", find_phase1_distances() ? ms_since(start) : -1.0);

    TwoPhaseSolver solver(*tables);
    std::printf("rss_before_solves_mib %.1f\n", resident_mib());
    std::mt19937_64 rng(20240601);
    std::vector<double> times, cpu_times;
    std::vector<std::string> solutions;
    int longest = 0, failures = 0;
    for (int i = 0; i < states; ++i) {
        CubieCube cube = draw_random_333(rng);
        start = Steady::now();
        const double solve_cpu_start = thread_cpu_ms();
        SolveResult r = solver.solve(cube);
        cpu_times.push_back(thread_cpu_ms() - solve_cpu_start);
        times.push_back(ms_since(start));
        if (r.status != SolveStatus::OK || !apply_moves(cube, r.moves).is_solved()) ++failures;
        longest = std::max(longest, static_cast<int>(r.moves.size()));
        solutions.push_back(r.solution);
    }
    std::printf("solve_states %d\n", states);
    std::printf("rss_after_solves_mib %.1f\n", resident_mib());
    // The first search meets the mapped pages cold.
    if (!times.empty()) std::printf("solve_first_ms %.3f\n", times.front());
    print_spread("solve", times);
    print_spread("solve_cpu", cpu_times);
    std::printf("solve_longest_moves %d\n", longest);
    std::printf("solve_failures %d\n", failures);

    start = Steady::now();
    int pocket_longest = 0;
    for (int i = 0; i < states; ++i) {
        int index = std::uniform_int_distribution<int>(0, POCKET_STATES - 1)(rng);
        pocket_longest = std::max(pocket_longest, static_cast<int>(pocket->solve(index).size()));
    }
    std::printf("pocket_solve_mean_us %.2f\n", ms_since(start) * 1000.0 / states);
    std::printf("pocket_longest_moves %d\n", pocket_longest);

    // The same states with the pair tables alone, as without the file: the solutions must not
    // change, only the time.
    if (tables->phase1_exact) {
        const std::vector<std::uint8_t> bytes = tables->to_bytes();
        const auto plain = TwoPhaseTables::from_bytes(bytes.data(), bytes.size());
        TwoPhaseSolver pair_solver(*plain);
        std::mt19937_64 again(20240601);
        std::vector<double> pair_times;
        int same = 1;
        for (int i = 0; i < states; ++i) {
            CubieCube cube = draw_random_333(again);
            start = Steady::now();
            SolveResult r = pair_solver.solve(cube);
            pair_times.push_back(ms_since(start));
            same &= r.solution == solutions[i];
        }
        print_spread("pair_solve", pair_times);
        std::printf("pair_solve_same_solutions %d\n", same);

        // The pages given back, and what the next search pays to read them in again.
        tables->phase1_exact->release_pages();
        std::printf("rss_after_release_mib %.1f\n", resident_mib());
        std::vector<double> after_release;
        for (int i = 0; i < 100; ++i) {
            const CubieCube cube = draw_random_333(again);
            tables->phase1_exact->release_pages();
            start = Steady::now();
            solver.solve(cube);
            after_release.push_back(ms_since(start));
        }
        std::printf("rss_after_one_more_solve_mib %.1f\n", resident_mib());
        print_spread("solve_after_release", after_release);
    }
    if (argc > 2 && std::string(argv[2]) == "idle") {
        TwoPhaseEngine::instance().solve(draw_random_333(rng));
        std::printf("rss_engine_after_solve_mib %.1f\n", resident_mib());
        std::this_thread::sleep_for(std::chrono::milliseconds(TwoPhaseEngine::RELEASE_AFTER_IDLE_MS + 500));
        std::printf("rss_engine_idle_mib %.1f\n", resident_mib());
    }
    return 0;
}
