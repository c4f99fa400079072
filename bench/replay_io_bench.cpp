// deps: korvane_graphic korvane_testsupport_widgets
// Exporting and importing 1,000 replays: 700 3x3x3 solves with a 20-move scramble
// and 20 timed solve moves undoing it (so the stage analyzer runs on every one of
// them at import), 150 4x4x4 and 150 Skewb logs with an inspection rotation, in 10
// folders.
// One "name: value unit" line each.
//   export_median / export_max   the checked logs read from the store, their records
//                                built and the file text written (the export dialog's work)
//   import_median / import_max   the file read and checked, every record prepared and
//                                stored in one transaction, the tree rebuilt and the last
//                                replay shown (VisualizerTab::_import_replays), each run
//                                into a fresh replay file
//   file_bytes / imported_logs   what was moved
//   analysed_logs                imported logs whose splits came from the analyzer
// With "--shot DIR" it also saves pictures of the two dialogs on these replays.
#include "core/settings_manager.h"
#include "graphic/replay_export_dialog.h"
#include "graphic/replay_export_file.h"
#include "graphic/replay_import_dialog.h"
#include "graphic/replay_import_file.h"
#include "graphic/visualizer_tab.h"
#include "storage/database_manager.h"
#include "support/scripted_prompts.h"
#include "support/temp_dir.h"
#include "support/test_clock.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QListWidget>
#include <QPixmap>
#include <QTabWidget>
#include <QTreeWidget>

#include <algorithm>
#include <cstdio>
#include <random>
#include <vector>

using namespace korvane;

namespace {

const char* const FACES[] = {"R", "L", "U", "D", "F", "B"};
const char* const SUFFIX[] = {"", "'", "2"};

std::string invert(const std::string& move) {
    if (move.size() > 1 && move.back() == '\'') return move.substr(0, move.size() - 1);
    if (move.size() > 1 && move.back() == '2') return move;
    return move + "'";
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    test::TempDataDir dir;
    SettingsManager::reset_instance_for_tests(dir.file("app_settings.json"));
    test::ScriptedPrompts prompts;
    test::TestClock clock;

    DatabaseManager source{dir.file("source.db"), "replay"};
    std::vector<ReplayExportEntry> entries;
    {
        std::mt19937 rng(7);
        std::vector<std::int64_t> folders;
        for (int f = 0; f < 10; ++f) folders.push_back(source.get_or_create_session("Folder " + std::to_string(f)));
        for (int i = 0; i < 1000; ++i) {
            const CubeSizeCode size = i % 20 < 14 ? 3 : (i % 2 == 0 ? 4 : -2);
            std::vector<std::string> scramble;
            int last = -1;
            while (scramble.size() < 20) {
                const int face = static_cast<int>(rng() % 6);
                if (face == last) continue;
                last = face;
                scramble.push_back(std::string(FACES[face]) + SUFFIX[rng() % 3]);
            }
            std::string scramble_text;
            for (const std::string& m : scramble) scramble_text += (scramble_text.empty() ? "" : " ") + m;
            // A whole-cube turn in inspection would leave the inverse scramble unsolved.
            std::vector<ReplayMove> moves;
            if (size != 3) moves.push_back({"y", -1});
            std::int64_t t = 0;
            for (auto it = scramble.rbegin(); it != scramble.rend(); ++it) {
                t += 150 + static_cast<std::int64_t>(rng() % 400);
                moves.push_back({invert(*it), t});
            }
            const std::int64_t folder = folders[static_cast<std::size_t>(i % 10)];
            const std::int64_t id = source.save_time_attack_extended(
                folder, 1.7e9 + i, t, scramble_text, 0, {{"cross", t / 4}}, moves, "manual",
                "Cuber " + std::to_string(i % 37) + " - " + import_seconds_text(t), std::nullopt, size);
            entries.push_back({id, "Folder " + std::to_string(i % 10)});
        }
    }

    std::vector<double> export_ms;
    std::string text;
    for (int run = 0; run < 5; ++run) {
        QElapsedTimer timer;
        timer.start();
        const double now = clock.wall_seconds();
        const auto records = build_export_records(
            entries, [&](std::int64_t id) { return source.get_ta_log_details_extended(id); }, export_day_text(now));
        text = write_replay_export_file(records, export_date_text(now));
        export_ms.push_back(static_cast<double>(timer.nsecsElapsed()) / 1e6);
    }

    std::vector<double> import_ms;
    std::size_t imported = 0;
    std::size_t analysed = 0;
    for (int run = 0; run < 3; ++run) {
        DatabaseManager target{dir.file(QStringLiteral("target%1.db").arg(run)), "replay"};
        VisualizerTab tab(target, nullptr, clock);
        QElapsedTimer timer;
        timer.start();
        const ReplayImportFile file = read_replay_import_file(text);
        const auto last = tab._import_replays(file.records);
        import_ms.push_back(static_cast<double>(timer.nsecsElapsed()) / 1e6);
        if (!last) std::printf("error: the import stored nothing\n");
        imported = 0;
        analysed = 0;
        for (const TimeAttackSessionRow& s : target.get_ta_sessions_all()) {
            for (const TimeAttackLogRow& log : target.get_ta_logs_in_session(s.id)) {
                ++imported;
                // The source stored one "cross" split; the analyzer finds every stage.
                const auto details = target.get_ta_log_details(log.id);
                if (details && details->splits.size() > 1) ++analysed;
            }
        }
    }

    for (int i = 1; i + 1 < argc; ++i) {
        if (std::string(argv[i]) != "--shot") continue;
        const QString out = QString::fromLocal8Bit(argv[i + 1]);
        const QString file = dir.file("export.json");
        QFile f(file);
        if (f.open(QIODevice::WriteOnly)) f.write(text.data(), static_cast<qint64>(text.size()));
        f.close();
        ReplayImportDialog import_dialog(nullptr, clock);
        import_dialog.tabs->setCurrentIndex(ReplayImportDialog::FILE_TAB);
        import_dialog._load_file(file);
        import_dialog.lst_replays->item(1)->setSelected(true);
        import_dialog.resize(700, 600);
        import_dialog.show();
        app.processEvents();
        import_dialog.grab().save(out + "/replay_import_dialog.png");
        ReplayExportDialog export_dialog(source, nullptr, clock);
        export_dialog.tree->topLevelItem(1)->setCheckState(0, Qt::Checked);
        QTreeWidgetItem* first = export_dialog.tree->topLevelItem(0);
        first->setCheckState(0, Qt::Checked);
        first->child(2)->setCheckState(0, Qt::Unchecked);
        export_dialog.resize(700, 600);
        export_dialog.show();
        app.processEvents();
        export_dialog.grab().save(out + "/replay_export_dialog.png");
    }

    std::printf("export_median: %.1f ms\n", median(export_ms));
    std::printf("export_max: %.1f ms\n", *std::max_element(export_ms.begin(), export_ms.end()));
    std::printf("import_median: %.1f ms\n", median(import_ms));
    std::printf("import_max: %.1f ms\n", *std::max_element(import_ms.begin(), import_ms.end()));
    std::printf("file_bytes: %zu bytes\n", text.size());
    std::printf("imported_logs: %zu logs\n", imported);
    std::printf("analysed_logs: %zu logs\n", analysed);
    return 0;
}
