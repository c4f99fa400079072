// deps: korvane_storage
// Start-up as a user meets it: the built program is started as a fresh process, offscreen, in
// a base folder of its own (a link to the executable beside a "data" folder), and timed from
// the moment this bench starts it to the first paint of its window (the line the program
// prints with KORVANE_TEST_FIRST_PAINT_STAMP). Rounds alternate with a bare Qt window of six
// empty tabs (bench/bare_tabs_window) started the same way, once with English titles and once
// with the titles the program shows in its first language (Japanese: their glyphs come from
// a font of their own, which either window loads before it paints), and with the program on
// a 1,000,000-solve timer file. Then the resident memory of the program, read from
// /proc/<pid>/status, while it idles on an empty file, and on the million-solve file first on
// the Timer tab and then after the Stats tab was shown. The million-solve start is timed both
// after a clean close of the run before and as after a crash (the record of the clean close
// removed), and the first start on the file as the version before left it (see
// copy_user_file_of_older_version), a new copy each round, dropped from the page cache as
// a file not read for days is. One "name: value unit" line each.
//   startup_bench [--rounds N] [--korvane PATH] [--bare PATH] [--no-million]
//   [--settle-ms MS] [--first-open-only]
//   startup_bench --prepare DIR   only writes the million-solve data folder into DIR/data
//                                 (for a profiler's runs) and ends
//   startup_bench --prepare-first-open DIR   the same with the file as the version before left
//                                 it, and the program linked in as DIR/korvane: the first open
//                                 of the file, once (callgrind --dump-before='*FirstPaintStamp*lambda*'
//                                 counts the instructions to the first paint)
#include "fresh_runs.h"
#include "mixed_solve_rows.h"
#include "support/proc_status.h"
#include "core/constants.h"
#include "core/translation_manager.h"
#include "storage/database_manager.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

using namespace korvane;

namespace {

constexpr int ROWS = 1'000'000;

void line(const std::string& name, double value, const char* unit) {
    std::printf("%s: %.1f %s\n", name.c_str(), value, unit);
    std::fflush(stdout);
}

void text_line(const std::string& name, const QString& value) {
    std::printf("%s: %s\n", name.c_str(), value.toUtf8().constData());
    std::fflush(stdout);
}

std::int64_t steady_ns() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

QString load_average() {
    QFile f(QStringLiteral("/proc/loadavg"));
    if (!f.open(QIODevice::ReadOnly)) return QStringLiteral("?");
    return QString::fromLatin1(f.readAll()).section(QLatin1Char(' '), 0, 2);
}

// VmRSS of a process in MiB; negative when it cannot be read (the process has ended).
double rss_mib(qint64 pid) {
    return test::status_mib(static_cast<long>(pid));
}

// A base folder for the program: the executable (hard-linked, or copied when a link is not
// possible) and a data folder whose settings have the terms accepted.
struct BaseFolder {
    QTemporaryDir dir;
    QString exe;

    bool prepare(const QString& program, const QByteArray& settings_json) {
        if (!dir.isValid() || !QDir(dir.path()).mkpath(QStringLiteral("data"))) return false;
        exe = dir.filePath(QStringLiteral("korvane"));
        if (::link(QFile::encodeName(program).constData(), QFile::encodeName(exe).constData()) != 0 &&
            !QFile::copy(program, exe))
            return false;
        QFile settings(dir.filePath(QStringLiteral("data/app_settings.json")));
        if (!settings.open(QIODevice::WriteOnly)) return false;
        settings.write(settings_json);
        return true;
    }
    QString data_file(const char* name) const { return dir.filePath(QStringLiteral("data/") + QLatin1String(name)); }
};

struct Sample {
    double after_paint_ms;
    double rss;
};

struct RunResult {
    std::optional<double> first_paint_ms;  // from the start of the process
    std::vector<Sample> samples;           // RSS over the run, from the first paint on
    double peak_rss = -1;
};

// Starts `exe` in its own folder and waits for its first-paint line. With `watch_ms` > 0 the
// RSS is then sampled every 50 ms for that long. The run ends by the program's own quit hook
// (KORVANE_TEST_QUIT_AFTER_MS), or is killed when it outlives it by far.
RunResult run_program(const QString& exe, const QString& screen_config, int quit_after_ms, int watch_ms,
                      const std::vector<std::pair<QString, QString>>& extra = {}, const QStringList& arguments = {}) {
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen:configfile=") + screen_config);
    env.insert(QStringLiteral("KORVANE_TEST_FIRST_PAINT_STAMP"), QStringLiteral("1"));
    env.insert(QStringLiteral("KORVANE_TEST_QUIT_AFTER_MS"), QString::number(quit_after_ms));
    env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), QStringLiteral("unix:path=/nonexistent"));
    env.remove(QStringLiteral("APPIMAGE"));
    for (const auto& [name, value] : extra) env.insert(name, value);
    p.setProcessEnvironment(env);
    p.setWorkingDirectory(QFileInfo(exe).absolutePath());
    p.setProcessChannelMode(QProcess::MergedChannels);

    RunResult result;
    const std::int64_t start_ns = steady_ns();
    p.start(exe, arguments);
    if (!p.waitForStarted(10000)) return result;
    const qint64 pid = p.processId();
    QByteArray pending;
    std::optional<std::int64_t> paint_ns;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(quit_after_ms + 60000);
    while (std::chrono::steady_clock::now() < deadline) {
        if (!paint_ns) {
            p.waitForReadyRead(20);
        } else {
            QThread::msleep(50);
        }
        pending += p.readAll();
        qsizetype nl;
        while (!paint_ns && (nl = pending.indexOf('\n')) >= 0) {
            const QByteArray l = pending.left(nl);
            pending.remove(0, nl + 1);
            if (l.startsWith("[Startup] First paint at ")) {
                paint_ns = l.mid(25).split(' ').first().toLongLong();
                result.first_paint_ms = static_cast<double>(*paint_ns - start_ns) / 1e6;
            }
        }
        if (p.state() == QProcess::NotRunning) break;
        if (paint_ns) {
            const double since = static_cast<double>(steady_ns() - *paint_ns) / 1e6;
            if (since > watch_ms) break;
            const double rss = rss_mib(pid);
            if (rss > 0) {
                result.samples.push_back({since, rss});
                result.peak_rss = std::max(result.peak_rss, rss);
            }
        }
    }
    if (!p.waitForFinished(quit_after_ms + 30000)) {
        p.kill();
        p.waitForFinished(5000);
    }
    return result;
}

// The last sample at or before `ms` after the first paint.
double rss_at(const RunResult& r, double ms) {
    double value = -1;
    for (const Sample& s : r.samples)
        if (s.after_paint_ms <= ms) value = s.rss;
    return value;
}

double peak_between(const RunResult& r, double from_ms, double to_ms) {
    double value = -1;
    for (const Sample& s : r.samples)
        if (s.after_paint_ms >= from_ms && s.after_paint_ms <= to_ms) value = std::max(value, s.rss);
    return value;
}

double best(const std::vector<double>& v) { return v.empty() ? -1 : *std::min_element(v.begin(), v.end()); }
double worst(const std::vector<double>& v) { return v.empty() ? -1 : *std::max_element(v.begin(), v.end()); }
double median(std::vector<double> v) {
    if (v.empty()) return -1;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

void report_times(const std::string& name, const std::vector<double>& v) {
    line(name + "_best", best(v), "ms");
    line(name + "_median", median(v), "ms");
    line(name + "_worst", worst(v), "ms");
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    auto option = [&](const char* name, const QString& fallback) {
        const qsizetype i = args.indexOf(QLatin1String(name));
        return i >= 0 && i + 1 < args.size() ? args[i + 1] : fallback;
    };
    const QString bench_dir = QCoreApplication::applicationDirPath();
    const QString korvane = option("--korvane", bench_dir + QStringLiteral("/../src/app/korvane"));
    const QString bare = option("--bare", bench_dir + QStringLiteral("/bare_tabs_window"));
    const int rounds = option("--rounds", QStringLiteral("5")).toInt();
    const int settle_ms = option("--settle-ms", QStringLiteral("6000")).toInt();
    const bool million = !args.contains(QStringLiteral("--no-million"));
    for (const QString& program : {korvane, bare}) {
        if (!QFileInfo(program).isExecutable()) {
            std::printf("not found: %s\n", program.toUtf8().constData());
            return 1;
        }
    }

    const QString prepare = option("--prepare", QString());
    const QString prepare_first_open = option("--prepare-first-open", QString());
    if (!prepare.isEmpty() || !prepare_first_open.isEmpty()) {
        const QString folder = prepare.isEmpty() ? prepare_first_open : prepare;
        if (!QDir(folder).mkpath(QStringLiteral("data"))) return 1;
        QFile settings(folder + QStringLiteral("/data/app_settings.json"));
        if (!settings.open(QIODevice::WriteOnly)) return 1;
        settings.write(R"({"terms_accepted": true, "terms_accepted_version": "1.0",)"
                       R"( "open_tabs": ["Session 3", "Main"], "last_active_tab_index": 2})");
        settings.close();
        const QString file = folder + QStringLiteral("/data/timer_solves.db");
        if (prepare.isEmpty()) {
            const QString exe = folder + QStringLiteral("/korvane");
            QFile::remove(exe);
            if (::link(QFile::encodeName(korvane).constData(), QFile::encodeName(exe).constData()) != 0 &&
                !QFile::copy(korvane, exe))
                return 1;
            return bench::copy_user_file_of_older_version(ROWS, file) ? 0 : 1;
        }
        return bench::copy_user_file(ROWS, file) ? 0 : 1;
    }

    std::printf("cores: %u\n", std::thread::hardware_concurrency());
    text_line("load_at_start", load_average());

    QTemporaryDir scratch;
    const QString screen_config = scratch.filePath(QStringLiteral("screen.json"));
    {
        QFile f(screen_config);
        if (!f.open(QIODevice::WriteOnly)) return 1;
        f.write(R"({"screens": [{"name": "Desktop", "x": 0, "y": 0, "width": 1920, "height": 1080,)"
                R"( "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1}]})");
    }

    const QByteArray accepted = R"({"terms_accepted": true, "terms_accepted_version": "1.0"})";
    BaseFolder empty;
    if (!empty.prepare(korvane, accepted)) return 1;
    BaseFolder full;
    BaseFolder older;
    if (million && !older.prepare(korvane, R"({"terms_accepted": true, "terms_accepted_version": "1.0",)"
                                           R"( "open_tabs": ["Session 3", "Main"], "last_active_tab_index": 2})"))
        return 1;
    if (million) {
        // Two session tabs open besides Cumulative, the second (Main) current, as a
        // long-time user leaves them.
        if (!full.prepare(korvane, R"({"terms_accepted": true, "terms_accepted_version": "1.0",)"
                                   R"( "open_tabs": ["Session 3", "Main"], "last_active_tab_index": 2})"))
            return 1;
        if (!bench::copy_user_file(ROWS, full.data_file("timer_solves.db"))) return 1;
    }

    // A first run of each program, not counted, reads the executables and libraries into the
    // page cache, as they are on a machine where the program was started before.
    // The million-solve program's first run also leaves the record of its clean close, as
    // every ordinary run does.
    run_program(bare, screen_config, 300, 0);
    run_program(empty.exe, screen_config, 300, 0);
    if (million) run_program(full.exe, screen_config, 300, 0);
    const QString closed_record = full.data_file("timer_solves.db") + QStringLiteral("-closed");

    // The tabs and menus of the program's window as a new user's first start shows them.
    QStringList tab_titles;
    for (const char* key : {"tab_timer", "tab_stats", "tab_3d"}) tab_titles << korvane::tr(key);
    if (DATABASE_TAB_ENABLED) tab_titles << korvane::tr("tab_database");
    tab_titles << korvane::tr("settings");
    if (ONLINE_FEATURE_ENABLED) tab_titles << korvane::tr("tab_online");
    // The Tools menu keeps one title in every language.
    const QStringList menu_titles = {korvane::tr("menu_file"), QStringLiteral("Tools / ツール"), korvane::tr("menu_lang")};
    const QStringList same_titles = {QStringLiteral("--tabs"), tab_titles.join(QLatin1Char('|')),
                                     QStringLiteral("--menus"), menu_titles.join(QLatin1Char('|'))};
    run_program(bare, screen_config, 300, 0, {}, same_titles);

    std::vector<double> bare_ms, bare_titled_ms, empty_ms, million_ms, million_unclean_ms, first_open_ms;
    if (million) {
        for (int r = 0; r < rounds; ++r) {
            const QString file = older.data_file("timer_solves.db");
            if (!bench::copy_user_file_of_older_version(ROWS, file)) return 1;
            for (const char* suffix : {"", "-wal", "-shm"}) bench::drop_from_page_cache(file + QLatin1String(suffix));
            if (auto t = run_program(older.exe, screen_config, 300, 0).first_paint_ms) first_open_ms.push_back(*t);
        }
        report_times("first_paint_1m_first_open_by_this_version", first_open_ms);
        if (args.contains(QStringLiteral("--first-open-only"))) return 0;
    }
    for (int r = 0; r < rounds; ++r) {
        if (auto t = run_program(bare, screen_config, 300, 0).first_paint_ms) bare_ms.push_back(*t);
        if (auto t = run_program(bare, screen_config, 300, 0, {}, same_titles).first_paint_ms)
            bare_titled_ms.push_back(*t);
        if (auto t = run_program(empty.exe, screen_config, 300, 0).first_paint_ms) empty_ms.push_back(*t);
        if (million) {
            // After a clean close of the previous run, then as after a crash (no record: every
            // page of the file is checked before the window).
            if (auto t = run_program(full.exe, screen_config, 300, 0).first_paint_ms) million_ms.push_back(*t);
            QFile::remove(closed_record);
            if (auto t = run_program(full.exe, screen_config, 300, 0).first_paint_ms)
                million_unclean_ms.push_back(*t);
        }
    }
    line("rounds", rounds, "");
    report_times("bare_window_first_paint", bare_ms);
    report_times("bare_window_program_titles_first_paint", bare_titled_ms);
    report_times("first_paint", empty_ms);
    line("first_paint_ratio_best", best(empty_ms) / best(bare_ms), "x");
    line("first_paint_ratio_median", median(empty_ms) / median(bare_ms), "x");
    line("first_paint_ratio_to_program_titles_best", best(empty_ms) / best(bare_titled_ms), "x");
    line("first_paint_ratio_to_program_titles_median", median(empty_ms) / median(bare_titled_ms), "x");
    if (million) {
        report_times("first_paint_1m", million_ms);
        report_times("first_paint_1m_after_unclean_close", million_unclean_ms);
    }

    // Memory: the RSS half a second after the first paint, when the start has settled, and
    // its peak over that time.
    // The program quits well after the watch ends, so that no sample falls into its shut-down.
    const RunResult idle = run_program(empty.exe, screen_config, settle_ms + 3000, settle_ms);
    line("idle_rss_at_500ms", rss_at(idle, 500), "MiB");
    line("idle_rss_settled", rss_at(idle, settle_ms), "MiB");
    line("idle_rss_peak", idle.peak_rss, "MiB");

    if (million) {
        // Timer tab for settle_ms, then the Stats tab for as long again.
        const RunResult r = run_program(full.exe, screen_config, 2 * settle_ms + 3000, 2 * settle_ms,
                                        {{QStringLiteral("KORVANE_TEST_SHOW_TAB"),
                                          QStringLiteral("1@%1").arg(settle_ms)}});
        line("rss_1m_timer_tab_at_500ms", rss_at(r, 500), "MiB");
        line("rss_1m_timer_tab_settled", rss_at(r, settle_ms - 300), "MiB");
        line("rss_1m_timer_tab_peak", peak_between(r, 0, settle_ms - 300), "MiB");
        line("rss_1m_stats_tab_settled", rss_at(r, 2 * settle_ms), "MiB");
        line("rss_1m_stats_tab_peak", peak_between(r, settle_ms, 2 * settle_ms), "MiB");
    }
    text_line("load_at_end", load_average());
    return 0;
}
