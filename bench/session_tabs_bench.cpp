// deps: korvane_timer
// Session tabs on a 1,000,000-row timer file: one "name: value unit" line each.
// The file (bench/mixed_solve_rows.h) is copied first; the tabs are then timed in three new processes,
// each started after the file's pages were dropped from the page cache (as
// when the program starts on a file it has not read since), each line ending
// in _run1.._run3, and the lowest of the three in a line ending in _best.
// Each process deletes the oldest solve at its end, so the second and third
// read one and two solves fewer. "--in-process" times everything once in the
// writing process instead, after the checkpoint (its heap and the page cache
// still hold what the writing left), and "--keep-wal" the same through the
// write-ahead log of the fresh rows.
#include "fresh_runs.h"
#include "mixed_solve_rows.h"
#include "core/settings_manager.h"
#include "support/proc_status.h"
#include "storage/database_manager.h"
#include "storage/wal_checkpointer.h"
#include "timer/session_tab_manager.h"
#include "timer/tavrel_logic.h"

#include <QApplication>
#include <QFile>
#include <QTabWidget>
#include <QTableView>
#include <QTemporaryDir>
#include <QTimer>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <map>
#include <vector>
#include <ctime>
#include <cstdio>
#include <string>

using namespace korvane;

namespace {

constexpr int ROWS = 1'000'000;

// The logic needs a scramble source and a Stackmat; neither is part of this figure.
class IdleScrambleWorker final : public ScrambleWorker {
public:
    void start() override {}
    void request(int, ColorMap) override {}
    bool stop(int) override { return true; }
};


double ms_since(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

// CPU time of this thread in ms: on a shared machine the wall time of a short
// step is mostly waiting for a core, so both are printed.
double thread_cpu_ms() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1000.0 + static_cast<double>(t.tv_nsec) / 1e6;
}

double status_mib(const char* key = "VmRSS") {
    return test::status_mib(0, key);
}

double rss_mib() { return status_mib(); }

void line(const char* name, double value, const char* unit) {
    std::printf("%s: %.1f %s\n", name, value, unit);
    std::fflush(stdout);
}

int measure(DatabaseManager& db);

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir dir;
    SettingsManager::reset_instance_for_tests(dir.filePath(QStringLiteral("app_settings.json")));
    SettingsManager::instance().open_tabs = {"Session 3", "Main"};
    SettingsManager::instance().last_active_tab_index = 2;
    const QStringList args = QCoreApplication::arguments();
    if (args.size() == 3 && args[1] == QStringLiteral("--measure")) {
        DatabaseManager db(args[2], "timer");
        return measure(db);
    }

    const QString path = dir.filePath(QStringLiteral("timer_solves.db"));
    const bool keep_wal = args.contains(QStringLiteral("--keep-wal"));
    {
        if (!keep_wal && !bench::copy_user_file(ROWS, path)) return 1;
        DatabaseManager db(path, "timer");
        if (keep_wal) {  // the rows' memory goes back before anything is timed
            const auto start = std::chrono::steady_clock::now();
            if (!bench::fill_user_rows(db, ROWS, false)) return 1;
            line("insert_1m_solves", ms_since(start), "ms");
        }
        // As a user's file is when the program opens it: checkpointed, not a
        // write-ahead log of a million fresh rows that every read looks up
        // (and a background checkpoint competing with the timed steps).
        // "--keep-wal" times the reads through that log instead, as earlier
        // figures of this bench did.
        if (keep_wal) return measure(db);
        db.wal_checkpointer().wait_idle();
        if (args.contains(QStringLiteral("--in-process"))) return measure(db);
    }

    bench::BestValues bests;
    for (int i = 1; i <= 3; ++i) {
        if (!bench::run_fresh_child(path, {QStringLiteral("--measure"), path}, [&](const bench::ValueLine& l) {
                std::printf("%s_run%d: %.1f %s\n", l.name.c_str(), i, l.value, l.unit.c_str());
                bests.add(l);
            }))
            return 1;
        std::fflush(stdout);
    }
    for (const std::string& name : bests.order)
        line((name + "_best").c_str(), bests.best[name], bests.units[name].c_str());
    return 0;
}

namespace {

int measure(DatabaseManager& db) {
    TavrelLogic::Options options;
    options.scramble_worker = std::make_unique<IdleScrambleWorker>();
    options.stackmat = std::make_unique<NoStackmatInput>();
    options.cube_colors = [] { return ColorMap{}; };
    TavrelLogic logic(db, std::move(options));

    const double rss_before = rss_mib();
    const double anon_before = status_mib("RssAnon");
    const auto start = std::chrono::steady_clock::now();
    const double first_cpu_start = thread_cpu_ms();
    SessionTabManager manager(db, logic);
    manager.resize(700, 500);
    manager.show();
    // One pass of the event loop paints the first rows.
    QCoreApplication::processEvents();
    const double first_rows_ms = ms_since(start);
    const double rss_initial = rss_mib();
    line("first_1000_rows_visible", first_rows_ms, "ms");
    line("first_1000_rows_visible_cpu", thread_cpu_ms() - first_cpu_start, "ms");
    line("rows_in_cumulative_initial", manager.model_at(manager.cumulative_index())->rowCount(), "rows");

    // The full load reads on its own thread: the figures are the time until
    // its rows are shown, the GUI thread's CPU time meanwhile, and the longest
    // stretch between two turns of the event loop (a 1 ms timer notes each
    // turn), which is how long the window could not answer.
    const auto load_start = std::chrono::steady_clock::now();
    const double load_cpu_start = thread_cpu_ms();
    double longest_stall = 0;
    auto last_turn = std::chrono::steady_clock::now();
    QTimer turns;
    turns.setInterval(1);
    QObject::connect(&turns, &QTimer::timeout, [&] {
        const auto now = std::chrono::steady_clock::now();
        longest_stall = std::max(longest_stall, std::chrono::duration<double, std::milli>(now - last_turn).count());
        last_turn = now;
    });
    turns.start();
    manager._on_full_load();
    while (!manager.full_load_done()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    const double full_ms = ms_since(load_start);
    const double full_cpu_ms = thread_cpu_ms() - load_cpu_start;
    QCoreApplication::processEvents();
    turns.stop();
    longest_stall = std::max(longest_stall, ms_since(last_turn));
    const double shown_ms = ms_since(load_start);
    line("full_load", full_ms, "ms");
    line("full_load_gui_thread_cpu", full_cpu_ms, "ms");
    line("full_load_and_repaint", shown_ms, "ms");
    line("full_load_longest_gui_stall", longest_stall, "ms");
    line("rows_in_cumulative_full", manager.model_at(manager.cumulative_index())->rowCount(), "rows");
    line("rss_before", rss_before, "MiB");
    line("rss_after_initial", rss_initial, "MiB");
    line("rss_after_full_load", rss_mib(), "MiB");
    line("rss_growth_full_load", rss_mib() - rss_before, "MiB");
    line("rss_anon_growth_full_load", status_mib("RssAnon") - anon_before, "MiB");

    // A new solve on a fully loaded table.
    SolveData solve;
    solve.id = ROWS + 1;
    solve.time_ms = 9'999;
    solve.session_name = "Main";
    const auto append_start = std::chrono::steady_clock::now();
    const double append_cpu_start = thread_cpu_ms();
    manager.refresh_data(solve);
    line("refresh_data_1m", ms_since(append_start), "ms");
    line("refresh_data_1m_cpu", thread_cpu_ms() - append_cpu_start, "ms");

    // Deleting the oldest solve renumbers every row.
    SolveTableModel* cumulative = manager.model_at(manager.cumulative_index());
    const auto oldest = cumulative->get_solve_at_index(cumulative->index(cumulative->rowCount() - 1, 0));
    const auto delete_start = std::chrono::steady_clock::now();
    const double delete_cpu_start = thread_cpu_ms();
    manager.delete_solve_entry(oldest);
    line("delete_solve_1m", ms_since(delete_start), "ms");
    line("delete_solve_1m_cpu", thread_cpu_ms() - delete_cpu_start, "ms");
    return 0;
}

}  // namespace
