// deps: korvane_graphic korvane_testsupport
// Rebuilding the Graphic Mode session tree over 100 sessions (ten roots with nine
// sub-sessions each) and 10,000 logs of mixed puzzles, so every session shows size
// groups (two each): _load_sessions_to_tree() from the storage reads to the restored expansion and
// the Session Stats refresh. One "name: value unit" line each.
//   rebuild_median / rebuild_max   wall time of 7 rebuilds
//   items_log / items_size_group   what the last rebuild shows
// With "--shot FILE" it also saves a picture of the tab after the rebuilds; with
// "--logs N" the store holds N logs instead (5000, 50000: the rebuild should
// grow with them, not faster).
#include "core/settings_manager.h"
#include "graphic/visualizer_tab.h"
#include "storage/database_manager.h"
#include "support/temp_dir.h"
#include "support/test_clock.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTreeWidget>

#include <algorithm>
#include <cstdlib>
#include <cstdio>
#include <vector>

using namespace korvane;

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    test::TempDataDir dir;
    SettingsManager::reset_instance_for_tests(dir.file("app_settings.json"));
    {
        DatabaseManager db{dir.file("replay_data.db"), "replay"};
        for (int root = 0; root < 10; ++root) {
            db.create_ta_session("Root " + std::to_string(root));
            const std::int64_t root_id = db.get_ta_sessions_all().back().id;
            for (int sub = 0; sub < 9; ++sub) db.create_ta_session("Sub " + std::to_string(sub), root_id);
        }
        const std::vector<TimeAttackSessionRow> sessions = db.get_ta_sessions_all();
        const CubeSizeCode sizes[] = {3, 3, 3, 2, 4, -1, -2, -3};
        int log_count = 10'000;
        for (int a = 1; a + 1 < argc; ++a)
            if (QString::fromLocal8Bit(argv[a]) == QLatin1String("--logs")) log_count = std::atoi(argv[a + 1]);
        for (int i = 0; i < log_count; ++i) {
            const std::int64_t session = sessions[static_cast<std::size_t>(i % 100)].id;
            db.save_time_attack(session, 1.7e9 + i, 5000 + i % 9000, "R U R' U'", 0, {}, {}, sizes[i % 8]);
        }
        test::TestClock clock;
        VisualizerTab tab(db, nullptr, clock);
        std::vector<double> ms;
        for (int run = 0; run < 7; ++run) {
            QElapsedTimer t;
            t.start();
            tab._load_sessions_to_tree();
            ms.push_back(static_cast<double>(t.nsecsElapsed()) / 1e6);
        }
        std::sort(ms.begin(), ms.end());
        // What the rebuild made, so the figure is known to cover the whole store.
        int logs = 0, groups = 0;
        std::vector<QTreeWidgetItem*> stack{tab.findChild<SessionTreeWidget*>(QStringLiteral("tree"))->invisibleRootItem()};
        while (!stack.empty()) {
            QTreeWidgetItem* item = stack.back();
            stack.pop_back();
            const QString kind = item->data(0, SessionTreeWidget::KIND_ROLE).toString();
            logs += kind == QLatin1String("log");
            groups += kind == QLatin1String("size_group");
            for (int i = 0; i < item->childCount(); ++i) stack.push_back(item->child(i));
        }
        std::printf("items_log: %d\nitems_size_group: %d\n", logs, groups);
        if (argc == 3 && QString::fromLocal8Bit(argv[1]) == QLatin1String("--shot")) {
            tab.resize(1500, 900);
            tab.show();
            QApplication::processEvents();
            tab.grab().save(QString::fromLocal8Bit(argv[2]));
        }
        std::printf("rebuild_median: %.1f ms\nrebuild_max: %.1f ms\n", ms[3], ms.back());
    }
    SettingsManager::clear_instance_for_tests();
    return 0;
}
