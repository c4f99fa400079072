// deps: korvane_stats
// Reloading the graphic-mode statistics page over 100,000 graphic solves of the
// filter (plus 20,000 of other sizes and the benchmark session, read past by the
// query): from reload_data() to the page painted again. One "name: value unit"
// line each.
//   reload_*      reload_data(): rows read, log model and its sort, statistics, graph
//   painted_*     the same followed by the repaint of the whole page
//   read/stats/graph/table_*  the parts on their own, for where the time goes
//   *_cpu_median  the GUI thread's CPU time of the same runs (the wall time on a
//                 shared machine includes waiting for a core)
// With "--shot FILE" it saves a picture of the loaded page (dark theme) instead.
#include "core/data_paths.h"
#include "core/settings_manager.h"
#include "stats/graphic_mode_stats_widget.h"
#include "stats/graphic_solve_stats.h"
#include "stats/graphic_solve_table_model.h"
#include "stats/performance_graph_widget.h"
#include "storage/database_manager.h"
#include "storage/wal_checkpointer.h"
#include "widgets/themes.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTableView>
#include <QTemporaryDir>
#include <QTextBrowser>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <functional>
#include <random>
#include <string>
#include <thread>
#include <vector>

using namespace korvane;

namespace {

constexpr int ROWS = 100'000;
constexpr int OTHER_ROWS = 20'000;
constexpr int RUNS = 7;

void line(const std::string& name, double value, const char* unit) {
    std::printf("%s: %.1f %s\n", name.c_str(), value, unit);
    std::fflush(stdout);
}

// 3x3x3 solo rows with 3 % DNF and 5 % +2, then rows the default filter leaves out.
std::vector<BulkGraphicSolveRow> make_rows() {
    std::mt19937_64 rng(2024);
    std::uniform_int_distribution<int> percent(0, 99);
    std::normal_distribution<double> time(25000.0, 5000.0);
    std::vector<BulkGraphicSolveRow> rows(ROWS + OTHER_ROWS);
    for (int i = 0; i < ROWS + OTHER_ROWS; ++i) {
        BulkGraphicSolveRow& r = rows[static_cast<std::size_t>(i)];
        r.timestamp = 1.6e9 + i * 40.0;
        r.time_ms = std::max<std::int64_t>(3000, static_cast<std::int64_t>(time(rng)));
        const int p = percent(rng);
        r.penalty = p < 3 ? -1 : (p < 8 ? 2 : 0);
        r.scramble = "R U R' U' F2 D L2 B' R2 U2 F' L D2 R' B2 U F R2 D' L' B";
        // Every sixth row is one of the others, spread through the file.
        if (i % 6 == 5) {
            r.session_name = (i / 6) % 2 ? "Benchmark" : "Graphic Mode";
            r.cube_size = (i / 6) % 2 ? 3 : 4;
        }
    }
    return rows;
}

struct Figures {
    double median = 0;
    double max = 0;
    double cpu_median = 0;
};

// CPU time of this thread: on a machine shared with other builds the wall time
// also counts the time spent waiting for a core.
double thread_cpu_ms() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

Figures time_runs(const std::function<void()>& body) {
    std::vector<double> ms;
    std::vector<double> cpu;
    for (int i = 0; i < RUNS; ++i) {
        QElapsedTimer clock;
        const double cpu_start = thread_cpu_ms();
        clock.start();
        body();
        ms.push_back(static_cast<double>(clock.nsecsElapsed()) / 1e6);
        cpu.push_back(thread_cpu_ms() - cpu_start);
    }
    std::sort(ms.begin(), ms.end());
    std::sort(cpu.begin(), cpu.end());
    return {ms[ms.size() / 2], ms.back(), cpu[cpu.size() / 2]};
}

void report(const std::string& name, const Figures& f) {
    line(name + "_median", f.median, "ms");
    line(name + "_max", f.max, "ms");
    line(name + "_cpu_median", f.cpu_median, "ms");
}

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir dir;
    set_base_dir(dir.path());
    DatabaseManager db(QString(), "replay");
    const std::vector<BulkGraphicSolveRow> rows = make_rows();
    if (db.bulk_insert_graphic_solves(rows) != static_cast<int>(rows.size())) {
        std::printf("insert failed\n");
        return 1;
    }
    db.wal_checkpointer().wait_idle();
    std::printf("cores: %u\n", std::thread::hardware_concurrency());

    SettingsManager& settings = SettingsManager::instance();
    GraphicModeStatsWidget page(db);
    page.resize(1400, 900);
    const QStringList args = QApplication::arguments();
    if (const qsizetype at = args.indexOf(QStringLiteral("--shot")); at >= 0 && at + 1 < args.size()) {
        settings.theme_name = "dark";
        settings.dark_mode = true;
        QApplication::setPalette(theme_palette(settings.theme_name));
        page.apply_theme(Theme::named(settings.theme_name));
        page.show();
        QApplication::processEvents();
        // A selection as a click on Best Ao12 makes it.
        emit page.findChild<QTextBrowser*>(QStringLiteral("txt_stats"))->anchorClicked(QUrl(QStringLiteral("Best%20Ao12")));
        QApplication::processEvents();
        return page.grab().save(args[at + 1]) ? 0 : 1;
    }

    page.show();
    QApplication::processEvents();
    if (page.current_solves().size() != static_cast<std::size_t>(ROWS)) {
        std::printf("unexpected row count %zu\n", page.current_solves().size());
        return 1;
    }
    line("rows", static_cast<double>(page.current_solves().size()), "rows");

    report("reload", time_runs([&] { page.reload_data(); }));
    report("painted", time_runs([&] {
               page.reload_data();
               page.repaint();
           }));

    std::vector<GraphicSolveRow> read;
    report("read", time_runs([&] { read = db.get_graphic_solves("", 3, "", true); }));
    const StatsHtmlOptions options{settings.dark_mode, settings.custom_stats_items};
    report("stats", time_runs([&] { (void)calculate_graphic_stats(read, options); }));
    const auto shared = std::make_shared<const std::vector<GraphicSolveRow>>(read);
    report("table", time_runs([&] {
               GraphicSolveTableModel model(shared, QColor(Qt::red), QColor(Qt::yellow));
               GraphicSolveSortProxy proxy;
               proxy.setSourceModel(&model);
               proxy.sort(0, Qt::DescendingOrder);
           }));
    PerformanceGraphWidget graph;
    report("graph", time_runs([&] { graph.set_lightweight_data(graphic_graph_rows(read), GraphMode::TIME_SERIES); }));
    return 0;
}
