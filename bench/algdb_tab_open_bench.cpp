// deps: korvane_algdb
// Opening the algorithm tab: from construction to the first painted frame.
//   first_open_ms   a new store: the built-in set is seeded first (one bulk insert)
//   later_open_ms   the store already holds the set
//   select_category_ms  one category from the store into the table and the preview
// Median of several runs; one "name: value unit" line each.
// With "--shot FILE [size method category]" it saves a picture of the tab instead
// (the top page without a category).
#include "algdb_bench_support.h"
#include "algdb/algorithm_database_tab.h"
#include "core/data_paths.h"
#include "storage/database_manager.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <cstdio>
#include <memory>
#include <vector>

using namespace korvane;

namespace {

constexpr int RUNS = 7;

// Constructs, shows and paints one tab; the milliseconds it took.
double open_tab(DatabaseManager& db) {
    QElapsedTimer clock;
    clock.start();
    auto tab = std::make_unique<AlgorithmDatabaseTab>(&db);
    tab->resize(1400, 900);
    tab->show();
    // The first frame: grab paints the whole widget tree now.
    (void)tab->grab();
    return static_cast<double>(clock.nsecsElapsed()) / 1e6;
}

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir dir;
    set_base_dir(dir.path());
    const QStringList args = QApplication::arguments();

    if (args.contains(QStringLiteral("--shot"))) {
        DatabaseManager db(QString(), "algdb");
        return bench::save_tab_shot_if_asked(db, args).value_or(1);
    }

    std::vector<double> first, later, select;
    for (int run = 0; run < RUNS; ++run) {
        QTemporaryDir run_dir;
        set_base_dir(run_dir.path());
        DatabaseManager db(QString(), "algdb");
        first.push_back(open_tab(db));
        later.push_back(open_tab(db));
        AlgorithmDatabaseTab tab(&db);
        QElapsedTimer clock;
        clock.start();
        tab._on_category_selected("3x3", "ZB", "zbll");
        select.push_back(static_cast<double>(clock.nsecsElapsed()) / 1e6);
    }
    std::printf("first_open_ms: %.1f ms\n", bench::median(first));
    std::printf("later_open_ms: %.1f ms\n", bench::median(later));
    std::printf("select_category_ms: %.1f ms\n", bench::median(select));
    return 0;
}
