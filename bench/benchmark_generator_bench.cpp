// deps: korvane_tools korvane_testsupport_widgets
// Tools > Benchmark Generator on 1,000,000 rows with 21-move scrambles, into a
// fresh timer file: one "name: value unit" line each.
//   scrambles_only:    1,000,000 random-move 3x3x3 scrambles of 21 moves
//   generate_only:     the rows alone, no store
//   run_timer_table:   the batches alone (generate + store, 1000-row batches in
//                      the run's open transaction, a commit per 50,000 rows)
//   commit_per_batch_timer_table: the same rows with one bulk_insert_solves,
//                      i.e. one commit, per 1000-row batch (the store before the run)
//   run_timer_table_keep_indexes: the same batches through the store's bulk run
//                      told nothing of the run's size, so that it keeps the
//                      indexes up row by row (a commit per 50,000 rows)
//   run_timer_table_batch_10000: the run with 10,000-row batches
//   run_graphic_table: the same into the replay file's graphic-solve table
//   dialog_timer_table: a whole run through the dialog, from Yes to the report,
//                       with its event-loop turns between the batches; with
//                       _longest_gui_gap: the longest wait of a 5 ms GUI-thread
//                       timer during the run (the longest the window stalls),
//                       and _gui_gaps_over_50ms: how many waits exceeded 50 ms
//   max_rss:           the process's peak resident memory after all of them
// Each timed line has a twin ending in _cpu: the process's CPU time meanwhile,
// and one ending in _peak_rss: the peak resident memory during that part alone
// (its file-backed share, pages of the database files mapped by SQLite, in
// _peak_rss_file, read at the end of the part). The runs into the timer table
// also print their longest single step (_longest_step): the longest the
// dialog's event loop waits between two turns.
// An argument runs only the parts whose name contains it (e.g. run_timer).
#include "core/data_paths.h"
#include "puzzle/random_moves.h"
#include "storage/database_manager.h"
#include "storage/solve_bulk_run.h"
#include "support/scripted_prompts.h"
#include "tools/benchmark_dialog.h"

#include <QApplication>
#include <QPushButton>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <sys/resource.h>

#include <fstream>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <random>
#include <string>

using namespace korvane;

namespace {

constexpr std::int64_t ROWS = 1'000'000;

double cpu_seconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

void line(const std::string& name, double value, const char* unit) {
    std::printf("%s: %.2f %s\n", name.c_str(), value, unit);
    std::fflush(stdout);
}

// VmHWM and RssFile of /proc/self/status in MiB.
double status_mib(const std::string& key) {
    std::ifstream in("/proc/self/status");
    std::string word;
    while (in >> word)
        if (word == key + ":") {
            double kib = 0;
            in >> kib;
            return kib / 1024.0;
        }
    return -1;
}

// Restarts the peak (VmHWM) from the present resident size.
void reset_peak_rss() { std::ofstream("/proc/self/clear_refs") << "5"; }

// Prints the wall time of body and, on a second line, the CPU time of the whole
// process meanwhile (the checkpointer's thread included): on a shared machine
// the wall time grows with the load, the CPU time much less.
std::string only;

template <typename F>
bool timed(const std::string& name, F&& body) {
    if (name.find(only) == std::string::npos) return false;
    reset_peak_rss();
    const double cpu = cpu_seconds();
    const auto start = std::chrono::steady_clock::now();
    body();
    line(name, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(), "s");
    line(name + "_cpu", cpu_seconds() - cpu, "s");
    line(name + "_peak_rss", status_mib("VmHWM"), "MiB");
    line(name + "_peak_rss_file", status_mib("RssFile"), "MiB");
    return true;
}

// Runs every step of run, then prints the longest one's wall and CPU time.
void run_all(const std::string& name, BenchmarkRun& run) {
    double longest = 0;
    double longest_cpu = 0;
    bool more = true;
    while (more) {
        const double cpu = cpu_seconds();
        const auto start = std::chrono::steady_clock::now();
        more = run.step();
        const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if (wall > longest) {
            longest = wall;
            longest_cpu = cpu_seconds() - cpu;
        }
    }
    line(name + "_longest_step", longest, "s");
    line(name + "_longest_step_cpu", longest_cpu, "s");
}

BenchmarkConfig config() {
    BenchmarkConfig c;
    c.count = ROWS;
    c.end_time = 1750000000.0;
    c.start_time = c.end_time - 31536000.0;
    return c;
}

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (argc > 1) only = argv[1];
    QTemporaryDir dir;
    set_base_dir(dir.path());

    {
        std::mt19937_64 rng(4);
        std::size_t chars = 0;
        if (timed("scrambles_only", [&] {
                for (std::int64_t i = 0; i < ROWS; ++i) chars += random_cube_moves(rng, 21, 3).size();
            }) && chars == 0) std::printf("error: no scrambles\n");
    }
    {
        BenchmarkGenerator gen(config(), 3);
        std::size_t rows = 0;
        if (timed("generate_only", [&] {
                while (!gen.done()) rows += gen.next_batch(BenchmarkRun::BATCH_ROWS).size();
            }) && rows != static_cast<std::size_t>(ROWS)) std::printf("error: made %zu\n", rows);
    }
    {
        DatabaseManager timer(dir.filePath(QStringLiteral("timer_a.db")), "timer");
        BenchmarkRun run(config(), 1, &timer);
        if (timed("run_timer_table", [&] { run_all("run_timer_table", run); }) && (run.stored() != ROWS || timer.get_solve_count() != ROWS))
            std::printf("error: stored %lld\n", (long long)run.stored());
    }
    {
        // The store as it went before the bulk run: one bulk_insert_solves,
        // i.e. one commit and one checkpoint request, per 1000-row batch.
        DatabaseManager timer(dir.filePath(QStringLiteral("timer_c.db")), "timer");
        BenchmarkGenerator gen(config(), 1);
        if (timed("commit_per_batch_timer_table", [&] {
                while (!gen.done()) timer.bulk_insert_solves(gen.next_batch(BenchmarkRun::BATCH_ROWS));
            }) && timer.get_solve_count() != ROWS)
            std::printf("error: stored %lld\n", (long long)timer.get_solve_count());
    }
    {
        DatabaseManager timer(dir.filePath(QStringLiteral("timer_d.db")), "timer");
        BenchmarkGenerator gen(config(), 1);
        std::vector<BulkSolveRow> rows;
        if (timed("run_timer_table_keep_indexes", [&] {
                auto run = timer.begin_bulk_solve_run();
                while (!gen.done()) {
                    gen.next_batch(BenchmarkRun::BATCH_ROWS, rows);
                    run->insert(rows);
                    if (run->pending_rows() >= BenchmarkRun::COMMIT_ROWS || gen.done()) run->commit();
                }
            }) && timer.get_solve_count() != ROWS)
            std::printf("error: stored %lld\n", (long long)timer.get_solve_count());
    }
    for (std::size_t batch : {10'000u}) {
        DatabaseManager timer(dir.filePath(QStringLiteral("timer_%1.db").arg(batch)), "timer");
        BenchmarkRun run(config(), 1, &timer, {}, batch);
        const std::string name = "run_timer_table_batch_" + std::to_string(batch);
        timed(name, [&] { run_all(name, run); });
    }
    {
        DatabaseManager replay(dir.filePath(QStringLiteral("replay.db")), "replay");
        BenchmarkRun run(config(), 2, &replay, "solo");
        if (timed("run_graphic_table", [&] {
                while (run.step()) {
                }
            }) && run.stored() != ROWS) std::printf("error: stored %lld\n", (long long)run.stored());
    }
    {
        DatabaseManager timer(dir.filePath(QStringLiteral("timer_b.db")), "timer");
        test::ScriptedPrompts prompts;
        BenchmarkDialog dialog(&timer);
        dialog.spin_count->setValue(static_cast<int>(ROWS));
        prompts.answer(int(QMessageBox::Yes));
        // A timer on the GUI thread: the gap between two of its turns is how
        // long the window could not repaint or take input.
        QTimer tick;
        tick.setTimerType(Qt::PreciseTimer);
        tick.setInterval(5);
        std::chrono::steady_clock::time_point last{};
        double longest_gap = 0;
        int gaps_over_50 = 0;
        QObject::connect(&tick, &QTimer::timeout, [&] {
            const auto now = std::chrono::steady_clock::now();
            if (last != std::chrono::steady_clock::time_point{}) {
                const double gap = std::chrono::duration<double, std::milli>(now - last).count();
                longest_gap = std::max(longest_gap, gap);
                if (gap > 50) ++gaps_over_50;
            }
            last = now;
        });
        if (timed("dialog_timer_table", [&] {
                dialog.btn_generate->click();
                tick.start();
                (void)QTest::qWaitFor([&] { return !dialog.is_running(); }, 900000);
                tick.stop();
            })) {
            line("dialog_timer_table_longest_gui_gap", longest_gap, "ms");
            line("dialog_timer_table_gui_gaps_over_50ms", gaps_over_50, "");
            if (timer.get_solve_count() != ROWS || prompts.last().title != QStringLiteral("Complete"))
                std::printf("error: %lld rows, %s\n", (long long)timer.get_solve_count(), qPrintable(prompts.last().title));
        }
    }
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    line("max_rss", usage.ru_maxrss / 1024.0, "MiB");
    return 0;
}
