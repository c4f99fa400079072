// deps: korvane_stats
// Opening the Stats tab on a 1,000,000-row timer file: from the show event to
// the panel holding the run's statistics and the log's first page painted,
// the 50 ms deferral included. One "name: value unit" line each.
//   open_warm_*   the cache rows of the filter are current (the usual opening)
//   open_cold_*   no cache rows: the run scans every solve of the filter
//   open_warm_new_handle_*  as warm, through a handle opened just before (as
//                 the first opening after the program starts): the aggregates
//                 that a handle keeps between runs are not there yet
//   after_run_*   of that, the time from the run's end on its thread to the
//                 painted page: graph sample, log model, panel, first page
//   cpu_*         the process's CPU time over the opening (the page and its
//                 run take turns, so this is the work on the way): on a shared
//                 machine the wall time is mostly waiting for a core
//   period_3x3_*  on an opened page with the size 3x3x3, Start and End typed and
//                 Apply clicked: from the click to the panel holding the period's
//                 statistics and the log's first page painted. One day, 30 days,
//                 180 days and 365 days in the middle of the file (bench/
//                 mixed_solve_rows.h: about three years), and every solve's dates
//                 (about 900,000 3x3x3 solves). Three times each, with the part after the run
//                 (after_run_period_3x3_*) as for the openings
//   fresh_open_*  the first opening in a new process on the same file, its pages
//                 dropped from the page cache first (as on the program's first
//                 opening after it starts on a file it has not read since):
//                 fresh_open_warm_* with the filter's cache rows current (the
//                 usual case), fresh_open_cold_* without them. Three processes
//                 each, the _best line the lowest of them; fresh_handle_open_*
//                 is the child's open of the file before the tab is built. The
//                 child paints a window of plain widgets first, as the program
//                 has painted its own before the tab is chosen.
// With "--shot FILE" it saves a picture of one opened page instead; with
// "--file PATH" the timer file is kept there between runs; "--only NAME" runs the
// figures of that name alone (open_warm_all_1m, fresh_open_cold_3x3, period_3x3: the
// name without _runN), so that builds can be set side by side quickly. Under
// callgrind each opening is dumped on its own (callgrind_annotate of the dump named
// after the figure gives its instructions, every thread's).
#include "mixed_solve_rows.h"
#include "core/data_paths.h"
#include "core/settings_manager.h"
#include "fresh_runs.h"
#include "stats/advanced_stats_widget.h"
#include "stats/stat_calc_thread.h"
#include "stats/stats_run.h"
#include "stats/virtualized_solve_table_model.h"
#include "storage/database_manager.h"
#include "storage/wal_checkpointer.h"

#include <QApplication>
#include <QFile>
#include <QDateTime>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPushButton>
#include <QEventLoop>
#include <QTableView>
#include <QTemporaryDir>
#include <QTextBrowser>
#include <QTimer>
#include <QVBoxLayout>

#if __has_include(<valgrind/callgrind.h>)
#include <valgrind/callgrind.h>
#define KORVANE_CALLGRIND_ZERO() CALLGRIND_ZERO_STATS
#define KORVANE_CALLGRIND_DUMP(name) CALLGRIND_DUMP_STATS_AT(name)
#else
#define KORVANE_CALLGRIND_ZERO()
#define KORVANE_CALLGRIND_DUMP(name) ((void)(name))
#endif

#include <algorithm>
#include <cmath>
#include <atomic>
#include <cstdio>
#include <ctime>
#include <memory>
#include <random>
#include <string>
#include <thread>

using namespace korvane;

namespace {

constexpr int ROWS = 1'000'000;

void line(const std::string& name, double value, const char* unit) {
    std::printf("%s: %.1f %s\n", name.c_str(), value, unit);
    std::fflush(stdout);
}

double process_cpu_ms() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1000.0 + static_cast<double>(t.tv_nsec) / 1e6;
}

struct Opening {
    double total_ms = -1;
    double after_run_ms = -1;
    double cpu_ms = -1;
    bool ok = false;
};

// Builds a fresh page, shows it and waits until its first result is shown and
// the log has painted its first page.
Opening open_once(DatabaseManager& db, const QString& shot = QString()) {
    Opening out;
    auto host = std::make_unique<QWidget>();
    host->resize(1300, 900);
    auto* layout = new QVBoxLayout(host.get());
    auto* tab = new AdvancedStatsWidget(db, host.get());
    layout->addWidget(tab);
    QElapsedTimer clock;
    bool done = false;
    std::atomic<qint64> run_ended_ns{0};
    // On the worker thread, as the run hands over its result.
    QObject::connect(&tab->statistics_thread(), &StatCalcThread::_run_result, tab,
                     [&] { run_ended_ns = clock.nsecsElapsed(); }, Qt::DirectConnection);
    // The wait sleeps until the result (or the time-out): a loop of
    // processEvents with a time limit never sleeps, and its polling took a
    // core from the run it waits for.
    QEventLoop wait;
    QObject::connect(&tab->statistics_thread(), &StatCalcThread::calculation_finished, tab, [&] {
        done = true;
        wait.quit();
    });
    QTimer::singleShot(60000, &wait, &QEventLoop::quit);
    const double cpu_start = process_cpu_ms();
    clock.start();
    host->show();
    wait.exec();
    if (!done) return out;
    // The first page is read as the log paints.
    tab->findChild<QTableView*>(QStringLiteral("view_log"))->viewport()->repaint();
    out.total_ms = static_cast<double>(clock.nsecsElapsed()) / 1e6;
    out.cpu_ms = process_cpu_ms() - cpu_start;
    out.after_run_ms = out.total_ms - static_cast<double>(run_ended_ns.load()) / 1e6;
    if (!shot.isEmpty()) host->grab().save(shot);
    out.ok = tab->log_model() && tab->log_model()->cached_row_count() > 0 &&
             tab->findChild<QTextBrowser*>(QStringLiteral("txt_stats"))->toPlainText().startsWith(QStringLiteral("Stats ("));
    return out;
}

// On an opened page: types the period, clicks Apply and waits as open_once does.
Opening apply_period(AdvancedStatsWidget& tab, double start_ts, double end_ts) {
    Opening out;
    const auto text = [](double ts) {
        return QDateTime::fromSecsSinceEpoch(static_cast<qint64>(ts)).toString(QStringLiteral("yyyy/MM/dd HH:mm:ss"));
    };
    tab.findChild<QLineEdit*>(QStringLiteral("edit_start"))->setText(text(start_ts));
    tab.findChild<QLineEdit*>(QStringLiteral("edit_end"))->setText(text(end_ts));
    QElapsedTimer clock;
    bool done = false;
    std::atomic<qint64> run_ended_ns{0};
    const auto ended = QObject::connect(&tab.statistics_thread(), &StatCalcThread::_run_result, &tab,
                                        [&] { run_ended_ns = clock.nsecsElapsed(); }, Qt::DirectConnection);
    QEventLoop wait;
    const auto connection = QObject::connect(&tab.statistics_thread(), &StatCalcThread::calculation_finished, &tab, [&] {
        done = true;
        wait.quit();
    });
    QTimer::singleShot(60000, &wait, &QEventLoop::quit);
    const double cpu_start = process_cpu_ms();
    clock.start();
    tab.findChild<QPushButton*>(QStringLiteral("btn_apply"))->click();
    wait.exec();
    QObject::disconnect(connection);
    QObject::disconnect(ended);
    if (!done) return out;
    tab.findChild<QTableView*>(QStringLiteral("view_log"))->viewport()->repaint();
    out.total_ms = static_cast<double>(clock.nsecsElapsed()) / 1e6;
    out.cpu_ms = process_cpu_ms() - cpu_start;
    out.after_run_ms = out.total_ms - static_cast<double>(run_ended_ns.load()) / 1e6;
    out.ok = tab.log_model() &&
             tab.findChild<QTextBrowser*>(QStringLiteral("txt_stats"))->toPlainText().startsWith(QStringLiteral("Stats ("));
    return out;
}

// The child process of the fresh_open_* figures: opens the file and the page once.
int fresh_child(const QString& path, const std::string& name, CubeSizeCode size) {
    {
        // The program has painted its window before the tab is chosen: Qt's
        // fonts and styles are loaded by then, and are not the tab's cost.
        QWidget window;
        window.resize(1300, 900);
        auto* layout = new QVBoxLayout(&window);
        layout->addWidget(new QLineEdit(QStringLiteral("2026/01/01"), &window));
        layout->addWidget(new QPushButton(QStringLiteral("Apply"), &window));
        layout->addWidget(new QTextBrowser(&window));
        layout->addWidget(new QTableView(&window));
        window.show();
        window.grab();
        QApplication::processEvents();
    }
    QElapsedTimer clock;
    clock.start();
    DatabaseManager db(path, "timer");
    line("fresh_handle_open_" + name, static_cast<double>(clock.nsecsElapsed()) / 1e6, "ms");
    SettingsManager::instance().stats_tab_cube_size = size;
    const Opening o = open_once(db);
    if (!o.ok) return 1;
    line("fresh_open_" + name, o.total_ms, "ms");
    line("fresh_after_run_" + name, o.after_run_ms, "ms");
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir dir;
    set_base_dir(dir.path());
    const QStringList args = QApplication::arguments();
    if (args.size() == 5 && args[1] == QStringLiteral("--fresh-child"))
        return fresh_child(args[2], args[3].toStdString(), args[4].toInt());
    // "--file PATH" keeps the copy of the bench file between runs (it is copied on the first).
    const qsizetype file_at = args.indexOf(QStringLiteral("--file"));
    const QString file = file_at >= 0 && file_at + 1 < args.size() ? args[file_at + 1]
                                                                   : dir.filePath(QStringLiteral("timer_solves.db"));
    if (!QFile::exists(file) && !bench::copy_user_file(ROWS, file)) return 1;
    std::printf("cores: %u\n", std::thread::hardware_concurrency());
    const qsizetype only_at = args.indexOf(QStringLiteral("--only"));
    const std::string only = only_at >= 0 && only_at + 1 < args.size() ? args[only_at + 1].toStdString() : "";
    const auto wanted = [&](const std::string& name) { return only.empty() || only == name; };
    DatabaseManager db(file, "timer");
    if (const qsizetype at = args.indexOf(QStringLiteral("--shot")); at >= 0 && at + 1 < args.size()) {
        SettingsManager::instance().stats_tab_cube_size = 3;
        SettingsManager::instance().stats_tab_session = "Session 4";
        return open_once(db, args[at + 1]).ok ? 0 : 1;
    }

    if (wanted("period_3x3")) {
        SettingsManager::instance().stats_tab_cube_size = 3;
        QWidget host;
        host.resize(1300, 900);
        auto* layout = new QVBoxLayout(&host);
        auto* tab = new AdvancedStatsWidget(db, &host);
        layout->addWidget(tab);
        QEventLoop wait;
        QObject::connect(&tab->statistics_thread(), &StatCalcThread::calculation_finished, &wait, &QEventLoop::quit);
        host.show();
        wait.exec();
        const double middle = std::floor(bench::user_file_timestamp_at(ROWS, ROWS / 2));
        struct Period {
            const char* name;
            double start_ts;
            double end_ts;
        };
        const Period periods[] = {{"1_day", middle, middle + 86400.0 - 1},
                                  {"30_days", middle, middle + 30 * 86400.0 - 1},
                                  {"180_days", middle - 90 * 86400.0, middle + 90 * 86400.0 - 1},
                                  {"365_days", middle - 182 * 86400.0, middle + 183 * 86400.0 - 1},
                                  {"whole_file", bench::USER_FILE_FIRST_TS, 2e9}};
        for (const Period& p : periods)
            for (int i = 0; i < 3; ++i) {
                const Opening o = apply_period(*tab, p.start_ts, p.end_ts);
                if (!o.ok) {
                    std::printf("period %s failed\n", p.name);
                    return 1;
                }
                const std::string name = std::string("period_3x3_") + p.name;
                line(name + "_run" + std::to_string(i + 1), o.total_ms, "ms");
                line("after_run_" + name + "_run" + std::to_string(i + 1), o.after_run_ms, "ms");
                line("cpu_" + name + "_run" + std::to_string(i + 1), o.cpu_ms, "ms");
            }
    }

    struct Case {
        const char* name;
        CubeSizeCode size;
    };
    // All sizes: every one of the 1,000,000 solves; 3x3: about 900,000.
    const Case cases[] = {{"all_1m", 0}, {"3x3", 3}};
    SettingsManager& settings = SettingsManager::instance();
    for (const Case& c : cases) {
        settings.stats_tab_cube_size = c.size;
        for (const char* kind_name : {"warm_", "warm_new_handle_", "cold_"}) {
            const std::string kind = kind_name;
            const bool warm = kind != "cold_";
            if (!wanted("open_" + kind + c.name)) continue;
            for (int i = 0; i < 3; ++i) {
                db.clear_stats_cache("", c.size);
                if (warm) {
                    StatsFilter f;
                    f.cube_size = c.size;
                    StatsRun(&db, f, settings.stats_snapshot(), false, {}).run();
                }
                std::unique_ptr<DatabaseManager> fresh;
                if (kind == "warm_new_handle_") fresh = std::make_unique<DatabaseManager>(file, "timer");
                KORVANE_CALLGRIND_ZERO();
                const Opening o = open_once(fresh ? *fresh : db);
                KORVANE_CALLGRIND_DUMP(("open_" + kind + c.name + "_run" + std::to_string(i + 1)).c_str());
                if (!o.ok) {
                    std::printf("opening %s failed\n", c.name);
                    return 1;
                }
                line("open_" + kind + c.name + "_run" + std::to_string(i + 1), o.total_ms, "ms");
                line("after_run_" + kind + c.name + "_run" + std::to_string(i + 1), o.after_run_ms, "ms");
                line("cpu_" + kind + c.name + "_run" + std::to_string(i + 1), o.cpu_ms, "ms");
            }
        }
    }

    // The first opening of a new process, on the file read from the disk.
    for (const Case& c : cases) {
        for (const char* kind : {"warm_", "cold_"}) {
            const bool warm = std::string(kind) == "warm_";
            const std::string name = kind + std::string(c.name);
            if (!wanted("fresh_open_" + name)) continue;
            bench::BestValues bests;
            for (int i = 1; i <= 3; ++i) {
                // A cold child writes the cache rows it found missing: clear them for the next.
                db.clear_stats_cache("", c.size);
                if (warm) {
                    StatsFilter f;
                    f.cube_size = c.size;
                    StatsRun(&db, f, settings.stats_snapshot(), false, {}).run();
                }
                db.wal_checkpointer().wait_idle();
                const QStringList arguments = {QStringLiteral("--fresh-child"), file, QString::fromStdString(name),
                                               QString::number(c.size)};
                if (!bench::run_fresh_child(file, arguments, [&](const bench::ValueLine& l) {
                        line(l.name + "_run" + std::to_string(i), l.value, "ms");
                        bests.add(l);
                    }))
                    return 1;
            }
            for (const std::string& n : bests.order) line(n + "_best", bests.best[n], "ms");
        }
    }
    return 0;
}
