// deps: korvane_algdb
// The algorithm tab's thumbnail strip on the largest built-in category, 3x3 ZBLL:
//   zbll_first_screen_ms  from the category selection to the strip's first
//                         screen painted: the frames for every case are built,
//                         shown and laid out, and the pictures of the rows in
//                         view drawn (the cache empty, a new tab each run)
//   zbll_cached_ms        the same selection again, pictures from the cache
//   cube_picture_us       one 3x3 case picture: start state and drawing
// Median of several runs; one "name: value unit" line each.
// With "--shot FILE [size method category]" it saves a picture of the tab.
#include "algdb/alg_thumbnail_grid.h"
#include "algdb/alg_thumbnail_widget.h"
#include "algdb_bench_support.h"
#include "algdb/algorithm_database_tab.h"
#include "algdb/case_start_state.h"
#include "core/data_paths.h"
#include "core/settings_manager.h"
#include "puzzle/nxn_cube_model.h"
#include "storage/database_manager.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QScrollArea>
#include <QTemporaryDir>

#include <cstdio>
#include <vector>

using namespace korvane;

namespace {

constexpr int RUNS = 7;

// Selects ZBLL and lets the event loop show and lay out the strip, then paints
// the strip as the screen would; milliseconds.
double open_zbll(AlgorithmDatabaseTab& tab) {
    QElapsedTimer clock;
    clock.start();
    tab._on_category_selected("3x3", "ZB", "zbll");
    QApplication::processEvents();
    QApplication::processEvents();
    (void)tab.findChild<QScrollArea*>(QStringLiteral("thumbnail_scroll"))->grab();
    return static_cast<double>(clock.nsecsElapsed()) / 1e6;
}

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir dir;
    set_base_dir(dir.path());
    DatabaseManager db(QString(), "algdb");
    const QStringList args = QApplication::arguments();

    if (const auto shot = bench::save_tab_shot_if_asked(db, args)) return *shot;

    std::vector<double> first, cached, picture;
    for (int run = 0; run < RUNS; ++run) {
        AlgorithmDatabaseTab tab(&db);
        tab.resize(1400, 900);
        tab.show();
        QApplication::processEvents();
        first.push_back(open_zbll(tab));
        tab._on_category_selected("3x3", "CFOP", "pll");
        QApplication::processEvents();
        cached.push_back(open_zbll(tab));

        const AlgRecord alg{std::nullopt, "Case", "R U R' U R U2 R' U2 R' U' R U' R' U2 R", {}, "", std::nullopt};
        QElapsedTimer clock;
        clock.start();
        constexpr int PICTURES = 200;
        for (int i = 0; i < PICTURES; ++i) {
            NxNCubeModel model(3);
            case_start::apply_cube_start_state(model, alg.moves, "zbll", "3x3", "", NxNCubeModel::default_colors());
            (void)AlgThumbnailGrid::render_mini_cube(model, 3, SettingsManager::instance().dark_mode);
        }
        picture.push_back(static_cast<double>(clock.nsecsElapsed()) / 1e3 / PICTURES);
    }
    std::printf("zbll_first_screen_ms: %.1f ms\n", bench::median(first));
    std::printf("zbll_cached_ms: %.1f ms\n", bench::median(cached));
    std::printf("cube_picture_us: %.1f us\n", bench::median(picture));
    return 0;
}
