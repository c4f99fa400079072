// deps: korvane_stats
// Statistics runs of the Stats tab on a 1,000,000-row timer file: one "name: value unit" line each.
//   full_scan_*       no cache rows: every solve of the filter is read and searched six times
//   fast_path_*       all six rows current: aggregates and the newest 1,000 solves only
//   manual_one_new_*  manual mode after one new solve: the newest 10,000 solves are searched
//   auto_one_new_*    auto mode after one new solve: every solve again
//   period_*          a period over the whole file: no cache, every solve in the period
//   day_3x3_*         one day's 3x3x3 solves in the middle of the file (the Stats tab's
//                     period filter with a size): the run, and its aggregate read
//   abort_latency_*   from abort() to the end of the worker thread, a run aborted after the given delay
//   fresh_*           the statistics thread in a new process on the same file, its pages
//                     dropped from the page cache first (as on the program's first run after
//                     it starts): from restart() to calculation_finished on the GUI thread.
//                     fresh_fast_path_*: every cache row current; fresh_second_fast_path_*: the
//                     same process's next run; fresh_manual_one_new_at_once_*: manual mode after
//                     a solve made as soon as that run ended; fresh_manual_one_new_*: after one
//                     more, made once the thread had finished its work. Three processes each;
//                     the _best line is the lowest of them. The thread's runs also read what
//                     the Stats tab shows beside the statistics (the filter's ids for its log,
//                     the graph's sample), so that the tab reads nothing on the GUI thread.
//   fresh_statistics_* the statistics alone (StatsRun, without the tab's data) in a new
//                     process on the file dropped from the page cache: its first run, and
//                     manual mode after one new solve (made once the aggregates that the
//                     thread keeps after a first run were read). Three processes each.
// An optional argument gives another number of solves (10000, 100000) and
// leaves out the abort figures, to compare the runs' growth with the file's.
#include "mixed_solve_rows.h"
#include "fresh_runs.h"
#include "core/custom_stats_item.h"
#include "core/data_paths.h"
#include "stats/stat_calc_thread.h"
#include "stats/stats_run.h"
#include "storage/database_manager.h"
#include "storage/wal_checkpointer.h"
#include "storage/solve_store.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTemporaryDir>
#include <QTimer>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <limits>
#include <map>
#include <random>
#include <thread>

using namespace korvane;

namespace {

constexpr int ROWS = 1'000'000;

double ms_since(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

template <typename F>
double ms_of(F&& body) {
    const auto start = std::chrono::steady_clock::now();
    body();
    return ms_since(start);
}

void line(const std::string& name, double value, const char* unit) {
    std::printf("%s: %.1f %s\n", name.c_str(), value, unit);
    std::fflush(stdout);
}

StatsSettingsSnapshot settings(const char* mode) { return {mode, default_custom_stats_items(), true}; }

bool run_ok(DatabaseManager& db, const StatsFilter& filter, const char* mode, bool force = false) {
    const StatsRunResult r = StatsRun(&db, filter, settings(mode), force, {}).run();
    if (r.outcome != StatsRunResult::Outcome::COMPLETED) {
        std::printf("run failed: %s\n", r.html.toStdString().c_str());
        return false;
    }
    return true;
}

void add_one(DatabaseManager& db, const std::string& session, CubeSizeCode size) {
    SolveData s;
    s.timestamp = 1.7e9;
    s.time_ms = 30000;
    s.session_name = session;
    s.cube_size = size;
    db.add_solve(s);
}

// Notes when each run returned.
class TimedThread : public StatCalcThread {
public:
    using StatCalcThread::StatCalcThread;
    std::atomic<std::chrono::steady_clock::time_point> returned_at{};

protected:
    StatsRunResult compute_run(DatabaseManager* db, const StatsFilter& filter, const StatsSettingsSnapshot& settings,
                               bool force_full_scan, const StatsRun::AbortCheck& is_aborted) override {
        StatsRunResult r = StatCalcThread::compute_run(db, filter, settings, force_full_scan, is_aborted);
        returned_at = std::chrono::steady_clock::now();
        return r;
    }
};

// One run of the statistics thread, from restart() to calculation_finished; -1 when none came.
double thread_run_ms(StatCalcThread& thread, const StatsFilter& f, const char* mode) {
    QEventLoop wait;
    bool finished = false;
    const auto connection = QObject::connect(&thread, &StatCalcThread::calculation_finished, &wait, [&] {
        finished = true;
        // As the Stats tab does: its log takes the ids of the run.
        thread.take_filter_ids();
        wait.quit();
    });
    QTimer::singleShot(60000, &wait, &QEventLoop::quit);
    const auto start = std::chrono::steady_clock::now();
    thread.restart(f.start_ts, f.end_ts, f.cube_size, f.session, settings(mode));
    wait.exec();
    const double ms = ms_since(start);
    QObject::disconnect(connection);
    return finished ? ms : -1;
}

// The child process of the fresh_* figures: opens the file, runs the thread and prints its lines.
int fresh_child(const QString& path, const std::string& name, const StatsFilter& f, const std::string& session,
                CubeSizeCode size) {
    DatabaseManager db(path, "timer");
    StatCalcThread thread(&db);
    line("fresh_fast_path_" + name, thread_run_ms(thread, f, "manual"), "ms");
    line("fresh_second_fast_path_" + name, thread_run_ms(thread, f, "manual"), "ms");
    // A solve made at once, while the thread still reads the filter's solves for the
    // aggregates it keeps (the read gives way and the run reads them itself); then
    // one made after the thread has finished, as a user's next solve comes seconds later.
    add_one(db, session, size);
    line("fresh_manual_one_new_at_once_" + name, thread_run_ms(thread, f, "manual"), "ms");
    thread.wait();
    add_one(db, session, size);
    line("fresh_manual_one_new_" + name, thread_run_ms(thread, f, "manual"), "ms");
    return 0;
}

// The child process of the fresh_statistics_* figures: the runs without the thread.
int fresh_statistics_child(const QString& path, const std::string& name, const StatsFilter& f,
                           const std::string& session, CubeSizeCode size) {
    DatabaseManager db(path, "timer");
    bool ok = true;
    line("fresh_statistics_fast_path_" + name, ms_of([&] { ok = run_ok(db, f, "manual"); }), "ms");
    // What the thread reads after its first run, before the user's next solve.
    db.solves().keep_aggregates_of(f.session, f.cube_size, {});
    add_one(db, session, size);
    line("fresh_statistics_manual_one_new_" + name, ms_of([&] { ok = ok && run_ok(db, f, "manual"); }), "ms");
    return ok ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    // A measuring child: MODE PATH NAME SESSION SIZE.
    if (args.size() == 6 && (args[1] == QStringLiteral("--fresh-child") ||
                             args[1] == QStringLiteral("--fresh-statistics-child"))) {
        QTemporaryDir base;
        set_base_dir(base.path());
        StatsFilter f;
        f.session = args[4].toStdString();
        f.cube_size = args[5].toInt();
        // The solves the child adds go to a session and size of the filter.
        const std::string session = f.session.empty() ? "Main" : f.session;
        const CubeSizeCode size = f.cube_size == 0 ? 3 : f.cube_size;
        const auto child = args[1] == QStringLiteral("--fresh-child") ? fresh_child : fresh_statistics_child;
        return child(args[2], args[3].toStdString(), f, session, size);
    }
    QTemporaryDir dir;
    set_base_dir(dir.path());
    const QString path = dir.filePath(QStringLiteral("timer_solves.db"));
    const int rows = argc > 1 ? std::max(1000, std::atoi(argv[1])) : ROWS;
    if (!bench::copy_user_file(rows, path)) return 1;
    DatabaseManager db(path, "timer");
    std::printf("cores: %u\n", std::thread::hardware_concurrency());
    line("solves", rows, "rows");

    StatsFilter all;  // every session and size: 1,000,000 solves
    StatsFilter one;  // the heavy session's 3x3x3 solves: about 540,000
    one.session = "Main";
    one.cube_size = 3;
    struct Named {
        const char* name;
        StatsFilter filter;
        std::string session;
        CubeSizeCode size;
    };
    const Named filters[] = {{"all_1m", all, "", 0}, {"one_session_size", one, "Main", 3}};

    for (const Named& f : filters) {
        bool ok = true;
        line(std::string("full_scan_") + f.name, ms_of([&] { ok = run_ok(db, f.filter, "manual"); }), "ms");
        if (!ok) return 1;
        line(std::string("fast_path_") + f.name, ms_of([&] { ok = run_ok(db, f.filter, "manual"); }), "ms");
        add_one(db, f.session.empty() ? "Main" : f.session, f.size == 0 ? 3 : f.size);
        line(std::string("manual_one_new_") + f.name, ms_of([&] { ok = run_ok(db, f.filter, "manual"); }), "ms");
        add_one(db, f.session.empty() ? "Main" : f.session, f.size == 0 ? 3 : f.size);
        line(std::string("auto_one_new_") + f.name, ms_of([&] { ok = run_ok(db, f.filter, "auto"); }), "ms");
        db.clear_stats_cache(f.session, f.size);
        line(std::string("recalculate_all_") + f.name, ms_of([&] { ok = run_ok(db, f.filter, "manual", true); }),
             "ms");
        StatsFilter period = f.filter;
        period.start_ts = 1.0;
        period.end_ts = 2e9;  // past the file's last solve
        line(std::string("period_") + f.name, ms_of([&] { ok = run_ok(db, period, "manual"); }), "ms");
        if (!ok) return 1;
    }

    {
        StatsFilter day;
        day.cube_size = 3;
        day.start_ts = std::floor(bench::user_file_timestamp_at(rows, rows / 2));
        day.end_ts = day.start_ts + 86400.0;
        bool ok = true;
        line("day_3x3_run", ms_of([&] { ok = run_ok(db, day, "manual"); }), "ms");
        if (!ok) return 1;
        std::int64_t n = 0;
        line("day_3x3_read_basic_stats", ms_of([&] { n = db.get_basic_stats_sql("", 3, day.start_ts, day.end_ts).total; }),
             "ms");
        line("day_3x3_solves", static_cast<double>(n), "rows");
    }

    // The reads of a period run over the whole file.
    {
        std::size_t n = 0;
        line("period_read_basic_stats_all_1m", ms_of([&] { n += db.get_basic_stats_sql("", 0, 1.0, 2e9).total; }), "ms");
        line("period_read_newest_1000_all_1m",
             ms_of([&] { n += db.get_recent_solves_for_time_range(1000, "", 0, 1.0, 2e9).size(); }), "ms");
        line("period_read_solve_times_all_1m", ms_of([&] { n += db.solves().get_solve_times("", 0, 1.0, 2e9).size(); }), "ms");
        line("read_solve_times_all_1m", ms_of([&] { n += db.solves().get_solve_times("", 0).size(); }), "ms");
        line("read_basic_stats_all_1m", ms_of([&] { n += db.get_basic_stats_sql().total; }), "ms");
        std::fprintf(stderr, "rows read: %zu\n", n);
    }

    // The first runs of a new process. Every filter's rows are made current
    // first; each child adds one solve and brings them up to date again.
    for (const Named& f : filters) {
        if (!run_ok(db, f.filter, "manual")) return 1;
        bench::BestValues bests;
        for (int i = 1; i <= 3; ++i) {
            for (const char* child : {"--fresh-child", "--fresh-statistics-child"}) {
                db.wal_checkpointer().wait_idle();
                const QStringList arguments = {QString::fromLatin1(child), path, QString::fromLatin1(f.name),
                                               QString::fromStdString(f.session), QString::number(f.size)};
                if (!bench::run_fresh_child(path, arguments, [&](const bench::ValueLine& l) {
                        line(l.name + "_run" + std::to_string(i), l.value, "ms");
                        bests.add(l);
                    }))
                    return 1;
            }
        }
        for (const std::string& name : bests.order) line(name + "_best", bests.best[name], "ms");
    }

    if (rows != ROWS) return 0;

    // The longest stretch of a run between two polls of its abort check: the
    // abort latency of an idle machine.
    {
        db.clear_stats_cache();
        std::vector<std::chrono::steady_clock::time_point> polls;
        const auto start = std::chrono::steady_clock::now();
        StatsRun(&db, all, settings("manual"), true, [&] {
            polls.push_back(std::chrono::steady_clock::now());
            return false;
        }).run();
        polls.push_back(std::chrono::steady_clock::now());
        double gap = 0;
        auto previous = start;
        std::vector<std::pair<double, std::size_t>> gaps;
        for (std::size_t i = 0; i < polls.size(); ++i) {
            const double g = std::chrono::duration<double, std::milli>(polls[i] - previous).count();
            gaps.emplace_back(g, i);
            gap = std::max(gap, g);
            previous = polls[i];
        }
        std::sort(gaps.rbegin(), gaps.rend());
        for (std::size_t i = 0; i < 8 && i < gaps.size(); ++i)
            std::fprintf(stderr, "gap %.1f ms before poll %zu of %zu\n", gaps[i].first, gaps[i].second, polls.size());
        line("abort_poll_gap_max_full_scan_all_1m", gap, "ms");
    }

    // Abort latency on the worker thread: a forced full scan of the whole file,
    // aborted after each delay. "to_run_end" ends when the run returns, "to_thread_end"
    // when wait() does (the thread has closed its connection and ended).
    std::vector<double> to_run_end;
    std::vector<double> to_thread_end;
    for (int delay = 0; delay <= 2000; delay += 25) {
        db.clear_stats_cache();  // so that every window is searched again
        TimedThread thread(&db);
        thread.set_force_full_scan(true);
        thread.restart(0, std::numeric_limits<double>::infinity(), 0, "", settings("manual"));
        std::this_thread::sleep_for(std::chrono::milliseconds(delay));
        const bool was_running = thread.isRunning();
        const auto start = std::chrono::steady_clock::now();
        thread.abort();
        thread.wait();
        const double latency = ms_since(start);
        if (!was_running || thread.returned_at.load() < start) continue;
        to_thread_end.push_back(latency);
        to_run_end.push_back(std::chrono::duration<double, std::milli>(thread.returned_at.load() - start).count());
    }
    for (auto* figures : {&to_run_end, &to_thread_end}) {
        const std::string name = figures == &to_run_end ? "abort_latency_to_run_end" : "abort_latency_to_thread_end";
        std::sort(figures->begin(), figures->end());
        if (figures->empty()) continue;
        line(name + "_runs_aborted", static_cast<double>(figures->size()), "runs");
        line(name + "_median", (*figures)[figures->size() / 2], "ms");
        line(name + "_p90", (*figures)[figures->size() * 9 / 10], "ms");
        line(name + "_worst", figures->back(), "ms");
    }
    return 0;
}
