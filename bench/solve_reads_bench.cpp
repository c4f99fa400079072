// deps: korvane_storage
// The full reads behind the Stats tab and the session tabs on a 1,000,000-row
// timer file (checkpointed), each timed on a thread of its own, as the program
// meets them: a new thread gets a new connection, whose first read faults in
// the file's pages. One "name: value unit" line each, per repetition:
//   <read>_cpu   the reading thread's CPU time (compare these: on a shared
//                machine the wall time is mostly waiting for a core)
//   <read>_wall  its wall time
// Reads: basic_stats (the statistics run's pass), graph_sample (every 500th /
// 450th solve), log_index (the log's row index, "#" descending), for_each (the
// session tabs' full load), each over all sizes and over 3x3 (about 90 %).
#include "mixed_solve_rows.h"
#include "core/data_paths.h"
#include "storage/database_manager.h"
#include "storage/wal_checkpointer.h"
#include "storage/solve_log_store.h"
#include "storage/solve_store.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <chrono>
#include <cstdio>
#include <ctime>
#include <functional>
#include <random>
#include <string>
#include <thread>

using namespace korvane;

namespace {

constexpr int ROWS = 1'000'000;
constexpr int REPEATS = 3;

double thread_cpu_ms() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1000.0 + static_cast<double>(t.tv_nsec) / 1e6;
}

// Runs the read on a new thread and prints its CPU and wall time.
void time_read(const std::string& name, const std::function<std::int64_t()>& read) {
    for (int i = 0; i < REPEATS; ++i) {
        double cpu = 0, wall = 0;
        std::int64_t rows = 0;
        std::thread worker([&] {
            const auto start = std::chrono::steady_clock::now();
            const double cpu_start = thread_cpu_ms();
            rows = read();
            cpu = thread_cpu_ms() - cpu_start;
            wall = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        });
        worker.join();
        std::printf("%s_cpu: %.1f ms\n%s_wall: %.1f ms (%lld rows)\n", name.c_str(), cpu, name.c_str(), wall,
                    static_cast<long long>(rows));
        std::fflush(stdout);
    }
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    set_base_dir(dir.path());
    DatabaseManager db(QString(), "timer");
    if (!bench::fill_timer_store(db, ROWS)) return 1;

    for (const CubeSizeCode size : {CubeSizeCode{0}, CubeSizeCode{3}}) {
        const std::string suffix = size == 0 ? "_all" : "_3x3";
        time_read("basic_stats" + suffix, [&] { return db.get_basic_stats_sql("", size).total; });
        const int rate = size == 0 ? 500 : 450;
        time_read("graph_sample" + suffix, [&] {
            return static_cast<std::int64_t>(db.get_solves_for_graph_filtered("", size, 0, NO_END_TIME, rate).size());
        });
        SolveLogFilter filter;
        if (size != 0) filter.cube_size = size;
        time_read("log_index" + suffix, [&] { return db.solve_log().index(filter, SolveLogOrder{}).count; });
    }
    time_read("for_each", [&] {
        std::int64_t n = 0, bytes = 0;
        db.solves().for_each_solve([&](const SolveRowView& s) {
            ++n;
            bytes += static_cast<std::int64_t>(s.scramble.size());
        });
        return bytes > 0 ? n : -1;
    });
    return 0;
}
