// Browsing the algorithm tab: every category of the tree loads into the
// table and the right preview, patterns and rows show their start states, the
// top page holds the guide, and a store that fails while a category loads
// leaves the tab as it was.
#include "algdb/alg_categories.h"
#include "algdb/alg_database_tree_widget.h"
#include "algdb/alg_top_page_guide.h"
#include "algdb/algdb_tab_probe.h"
#include "algdb/algorithm_database_tab.h"
#include "algdb/case_start_state.h"
#include "algdb/move_colors.h"
#include "core/settings_manager.h"
#include "storage/database_manager.h"
#include "support/scripted_prompts.h"
#include "support/temp_dir.h"
#include "support/test_clock.h"
#include "view3d/cube3d_canvas.h"
#include "view3d/puzzle3d_canvas.h"
#include "view3d/view_settings.h"
#include "widgets/themes.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QSplitter>
#include <QTableWidget>
#include <QTimer>

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <map>
#include <set>

namespace korvane {
namespace {

class TabBrowse : public testing::Test {
protected:
    test::TempDataDir dir;
    test::TestClock clock;
    DatabaseManager db{QString(), "algdb", clock};
};

QString q(std::string_view s) { return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())); }

TEST_F(TabBrowse, every_category_of_every_puzzle_loads_its_first_case) {
    AlgorithmDatabaseTab tab(&db);
    tab.resize(1200, 800);
    tab.show();
    int with_cases = 0;
    for (const AlgPuzzleDef& puzzle : alg_puzzles()) {
        for (const AlgMethodDef& method : puzzle.methods) {
            for (const AlgCategoryDef& category : method.categories) {
                const QString size = q(puzzle.size_key), m = q(method.key), c = q(category.key);
                SCOPED_TRACE((size + "/" + m + "/" + c).toStdString());
                tab._on_category_selected(size, m, c);
                const std::vector<AlgRecord> all =
                    db.alg_get_all(puzzle.size_key.data(), method.key.data(), category.key.data(), "default");
                ASSERT_EQ(tab.browse_state().alg_data().at(tab.browse_state().key()).size(), all.size());
                // The preview of the size: the puzzle view for special puzzles.
                if (case_start::is_special_size(puzzle.size_key)) {
                    EXPECT_TRUE(test::puzzle_view(tab)->isVisible());
                    EXPECT_FALSE(test::cube_view(tab)->isVisible());
                    EXPECT_EQ(test::puzzle_view(tab)->puzzle_type(), puzzle.size_key);
                } else {
                    EXPECT_TRUE(test::cube_view(tab)->isVisible());
                    EXPECT_EQ(test::cube_view(tab)->cube_size(), case_start::cube_order(size.toStdString()));
                }
                EXPECT_FALSE(test::child<QWidget>(tab, "top_page_widget")->isVisible());
                EXPECT_TRUE(test::button(tab, "btn_add_alg")->isEnabled());
                // The tree holds one node per case name, in first-seen order.
                QTreeWidgetItem* node = tab.tree()->category_item(size, m, c);
                ASSERT_NE(node, nullptr);
                ASSERT_EQ(node->childCount(), tab.browse_state().pattern_names().size());
                if (all.empty()) {
                    EXPECT_EQ(test::alg_table(tab)->rowCount(), 0);
                    EXPECT_EQ(test::label(tab, "lbl_current_alg")->text(),
                              c.toUpper() + QStringLiteral(" - パターンを左のツリーから選択してください"));
                    EXPECT_EQ(test::history_list(tab)->count(), 0);
                    EXPECT_FALSE(test::playback(tab).current_record().has_value());
                    continue;
                }
                ++with_cases;
                const QString first = QString::fromStdString(all.front().name);
                EXPECT_EQ(tab.browse_state().pattern_names().front(), first);
                EXPECT_EQ(tab.browse_state().pattern(), first);
                int rows = 0;
                for (const AlgRecord& r : all) rows += r.name == all.front().name;
                ASSERT_EQ(test::alg_table(tab)->rowCount(), rows);
                EXPECT_EQ(test::alg_table(tab)->item(0, 0)->text(), "1");
                EXPECT_EQ(test::alg_table(tab)->item(0, 2)->text(), QString::fromStdString(all.front().moves));
                EXPECT_EQ(test::label(tab, "lbl_current_alg")->text(), first + " : " + QString::fromStdString(all.front().moves));
                ASSERT_TRUE(test::playback(tab).current_record().has_value());
                EXPECT_EQ(test::playback(tab).current_record()->id, all.front().id);
                EXPECT_EQ(test::history_list(tab)->count(),
                          static_cast<int>(playback::history_tokens(all.front().moves, size.toStdString()).size()));
            }
        }
    }
    EXPECT_GT(with_cases, 20);
}

TEST_F(TabBrowse, patterns_and_rows_show_their_records_from_the_cache) {
    AlgorithmDatabaseTab tab(&db);
    tab._on_category_selected("3x3", "CFOP", "pll");
    ASSERT_GE(tab.browse_state().pattern_names().size(), 2);
    const QString second = tab.browse_state().pattern_names()[1];
    tab._on_pattern_selected("3x3", "CFOP", "pll", second);
    const std::vector<AlgRecord> shown = tab.browse_state().shown_records();
    ASSERT_FALSE(shown.empty());
    for (const AlgRecord& r : shown) EXPECT_EQ(QString::fromStdString(r.name), second);
    EXPECT_EQ(test::alg_table(tab)->rowCount(), static_cast<int>(shown.size()));

    // The preview holds the record's start state: the algorithm brings back
    // the last layer's masked solved cube.
    NxNCubeModel state = test::cube_view(tab)->model;
    for (const std::string& m : split_moves(shown.front().moves)) state.apply_move(m);
    NxNCubeModel masked(3, view_settings::cube_colors());
    case_start::apply_category_mask(masked, 3, "pll", "3x3", view_settings::cube_colors());
    EXPECT_EQ(state.state, masked.state);

    // A click on a row that indexes nothing changes nothing.
    const auto before = test::playback(tab).current_record();
    emit test::alg_table(tab)->cellClicked(99, 0);
    EXPECT_EQ(test::playback(tab).current_record(), before);
    // A double-click stops playback and shows the record.
    test::replay_timer(tab)->start();
    test::button(tab, "btn_play")->setText("⏸ Pause");
    emit test::alg_table(tab)->cellDoubleClicked(0, 0);
    EXPECT_FALSE(test::replay_timer(tab)->isActive());
    EXPECT_EQ(test::button(tab, "btn_play")->text(), "▶ Play");
    test::alg_table(tab)->setCurrentCell(0, 0);
    EXPECT_EQ(test::list_editor(tab).current_record(), shown.front());
}

TEST_F(TabBrowse, the_top_page_shows_the_guide_and_turns_the_record_buttons_off) {
    AlgorithmDatabaseTab tab(&db);
    tab.resize(1200, 800);
    tab.show();
    EXPECT_TRUE(test::child<QWidget>(tab, "top_page_widget")->isVisible());
    EXPECT_FALSE(test::cube_view(tab)->isVisible());
    EXPECT_FALSE(test::button(tab, "btn_play")->isVisible());
    for (QPushButton* b : {test::button(tab, "btn_add_alg"), test::button(tab, "btn_edit_alg"), test::button(tab, "btn_del_alg"), test::button(tab, "btn_color_alg"), test::button(tab, "btn_move_up"),
                           test::button(tab, "btn_move_down")})
        EXPECT_FALSE(b->isEnabled()) << b->objectName().toStdString();
    const QString guide = test::label(tab, "lbl_top_guide")->text();
    for (const char* heading : {"3x3 Cube Notation", "Pyraminx Notation", "Square-1 Notation", "Skewb Notation",
                                "Solving Methods Guide", "Advanced Methods"})
        EXPECT_TRUE(guide.contains(QString::fromUtf8(heading))) << heading;
    EXPECT_EQ(guide.count(QStringLiteral("data:image/png;base64,")), 4);

    tab._on_category_selected("2x2", "Ortega", "pbl");
    EXPECT_TRUE(test::button(tab, "btn_add_alg")->isEnabled());
    tab._show_top_page();
    EXPECT_EQ(test::alg_table(tab)->rowCount(), 0);
    // The selection stays for the operations that act on the last category.
    EXPECT_EQ(tab.browse_state().category(), "pbl");
}

// The guide's text is light on the dark side and dark on the light side; it brings its own
// ground, so it reads the same under a palette of the other side (the tab built before a
// theme's palette, or a palette another program set), and a theme change writes it again.
TEST_F(TabBrowse, the_guide_reads_on_its_own_ground_under_either_palette_and_follows_a_change) {
    const QPalette saved = QApplication::palette();
    const bool saved_dark = SettingsManager::instance().dark_mode;
    auto ground = [](QLabel* guide) {
        const QImage image = guide->grab().toImage();
        std::map<QRgb, int> counts;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) ++counts[image.pixel(x, y)];
        return QColor::fromRgb(std::max_element(counts.begin(), counts.end(), [](auto& a, auto& b) {
                                   return a.second < b.second;
                               })->first);
    };
    struct Case {
        const char* name;
        bool dark;
        const char* palette;
    };
    const Case cases[] = {{"dark guide, light palette", true, "light"},
                          {"dark guide, dark palette", true, "dark"},
                          {"light guide, dark palette", false, "dark"},
                          {"light guide, light palette", false, "light"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QApplication::setPalette(theme_palette(c.palette));
        SettingsManager::instance().dark_mode = c.dark;
        AlgorithmDatabaseTab tab(&db);
        tab.resize(1200, 800);
        tab.show();
        ASSERT_TRUE(test::child<QWidget>(tab, "top_page_widget")->isVisible());
        EXPECT_EQ(ground(test::label(tab, "lbl_top_guide")).lightness() < 128, c.dark) << ground(test::label(tab, "lbl_top_guide")).name().toStdString();

        // Then the other side's theme.
        SettingsManager::instance().dark_mode = !c.dark;
        tab.apply_theme(Theme::named(c.dark ? "light" : "ocean_blue"));
        EXPECT_EQ(test::label(tab, "lbl_top_guide")->text(), build_top_page_html(!c.dark));
        EXPECT_EQ(ground(test::label(tab, "lbl_top_guide")).lightness() < 128, !c.dark);
    }
    QApplication::setPalette(saved);
    SettingsManager::instance().dark_mode = saved_dark;
}

TEST(TopPageGuide, colours_follow_the_theme_and_diagrams_have_their_sizes) {
    EXPECT_TRUE(build_top_page_html(true).contains("#4FC3F7"));
    EXPECT_FALSE(build_top_page_html(true).contains("#1976D2"));
    EXPECT_TRUE(build_top_page_html(false).contains("#1976D2"));
    const std::pair<GuideDiagram, QSize> sizes[] = {{GuideDiagram::CUBE, {220, 170}},
                                                    {GuideDiagram::PYRAMINX, {200, 140}},
                                                    {GuideDiagram::SQUARE1, {180, 100}},
                                                    {GuideDiagram::SKEWB, {200, 120}}};
    for (auto [kind, size] : sizes) {
        const QImage image = guide_diagram(kind, true);
        EXPECT_EQ(image.size(), size);
        // Something is painted on the transparent ground.
        bool painted = false;
        for (int y = 0; y < image.height() && !painted; ++y)
            for (int x = 0; x < image.width() && !painted; ++x) painted = qAlpha(image.pixel(x, y)) != 0;
        EXPECT_TRUE(painted);
    }
}

TEST_F(TabBrowse, a_store_failure_while_a_category_loads_leaves_the_tab_as_it_was) {
    test::ScriptedPrompts prompts;
    AlgorithmDatabaseTab tab(&db);
    tab._on_category_selected("3x3", "CFOP", "oll");
    const int rows = test::alg_table(tab)->rowCount();
    const QString label = test::label(tab, "lbl_current_alg")->text();
    const auto cache = tab.browse_state().alg_data();
    const int nodes = tab.tree()->category_item("3x3", "CFOP", "oll")->childCount();

    sqlite3* raw = nullptr;
    ASSERT_EQ(sqlite3_open(db.DB_FILENAME().toUtf8().constData(), &raw), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(raw, "DROP TABLE alg_database", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(raw);

    tab._on_category_selected("3x3", "CFOP", "pll");
    ASSERT_EQ(prompts.shown().size(), 1u);
    EXPECT_EQ(prompts.last().kind, "warning");
    EXPECT_EQ(tab.browse_state().category(), "oll");
    EXPECT_EQ(test::alg_table(tab)->rowCount(), rows);
    EXPECT_EQ(test::label(tab, "lbl_current_alg")->text(), label);
    EXPECT_EQ(tab.browse_state().alg_data(), cache);
    EXPECT_EQ(tab.tree()->category_item("3x3", "CFOP", "oll")->childCount(), nodes);
    EXPECT_EQ(tab.tree()->category_item("3x3", "CFOP", "pll")->childCount(), 0);
}

TEST_F(TabBrowse, the_category_cache_is_kept_per_collection) {
    db.alg_add("3x3", "CFOP", "pll", "Mine", "R U R'", std::nullopt, "", "mine");
    AlgorithmDatabaseTab tab(&db);
    // The top page lists the store's collections after "default".
    ASSERT_EQ(test::collection_combo(tab)->count(), 2);
    EXPECT_EQ(test::collection_combo(tab)->itemText(0), "default");
    EXPECT_EQ(test::collection_combo(tab)->itemText(1), "mine");
    tab._on_category_selected("3x3", "CFOP", "oll");
    tab._on_category_selected("3x3", "CFOP", "pll");
    const QString aa = tab.browse_state().pattern_names().front();
    const std::size_t builtin = tab.browse_state().alg_data().at("3x3/CFOP/pll").size();

    // Another collection: a case node of a category opened before does not
    // show the other collection's cached records.
    tab.browse_state().set_collection("mine");
    tab._on_pattern_selected("3x3", "CFOP", "oll", tab.tree()->category_item("3x3", "CFOP", "oll")->child(0)->text(0).trimmed());
    EXPECT_EQ(test::alg_table(tab)->rowCount(), 0);
    EXPECT_TRUE(tab.browse_state().alg_data().at("3x3/CFOP/oll").empty());
    tab._on_category_selected("3x3", "CFOP", "pll");
    EXPECT_EQ(tab.browse_state().pattern_names(), QStringList{"Mine"});
    EXPECT_EQ(test::alg_table(tab)->rowCount(), 1);
    tab._show_top_page();
    EXPECT_EQ(test::collection_combo(tab)->currentText(), "mine");

    // Back to "default": its own entries are still there.
    tab.browse_state().set_collection("default");
    EXPECT_EQ(tab.browse_state().alg_data().at("3x3/CFOP/pll").size(), builtin);
    tab._on_pattern_selected("3x3", "CFOP", "pll", aa);
    EXPECT_GE(test::alg_table(tab)->rowCount(), 1);
    EXPECT_EQ(test::alg_table(tab)->item(0, 1)->text(), aa);
}

TEST(TabSettings, playback_settings_and_splitters_are_read_with_their_fallbacks) {
    test::TempDataDir dir;
    SettingsManager& settings = SettingsManager::instance();
    const auto saved = settings.splitter_sizes;
    struct Case {
        nlohmann::ordered_json speed;
        int interval;
    };
    const Case cases[] = {{0.5, 500}, {0.0, 50}, {-1.0, 50}, {"fast", 500}, {1.25, 1250}};
    for (const Case& c : cases) {
        settings.splitter_sizes = nlohmann::ordered_json::object();
        settings.splitter_sizes["algdb_anim_speed"] = c.speed;
        settings.splitter_sizes["algdb_orientation_offset"] = "y2";
        settings.splitter_sizes["algdb_main"] = {300, "wide", 200};
        settings.splitter_sizes["algdb_right"] = {100, 300};
        // Sizes written as text still read as numbers.
        settings.splitter_sizes["algdb_outer"] = {"150", " 400 "};
        AlgorithmDatabaseTab tab(nullptr);
        EXPECT_EQ(test::replay_timer(tab)->interval(), c.interval) << c.speed.dump();
        EXPECT_EQ(test::playback(tab).orientation_offset(), "y2");
        tab.resize(1200, 800);
        tab.show();
        // A list with a non-number leaves its splitter at the default sizes.
        const QList<int> main = test::child<QSplitter>(tab, "algdb_main_splitter")->sizes();
        ASSERT_EQ(main.size(), 3);
        EXPECT_NE(main[0], 300);
        const QList<int> outer = test::child<QSplitter>(tab, "algdb_outer_splitter")->sizes();
        ASSERT_EQ(outer.size(), 2);
        EXPECT_LT(outer[0], outer[1]);
    }
    // A splitter move stores all three lists.
    settings.splitter_sizes = nlohmann::ordered_json::object();
    {
        AlgorithmDatabaseTab tab(nullptr);
        emit test::child<QSplitter>(tab, "algdb_main_splitter")->splitterMoved(0, 1);
        for (const char* key : {"algdb_main", "algdb_outer", "algdb_right"})
            EXPECT_TRUE(settings.splitter_sizes.contains(key)) << key;
        EXPECT_EQ(settings.splitter_sizes["algdb_main"].size(), 3u);
    }
    settings.splitter_sizes = saved;
}

TEST(TabWithoutStore, a_category_without_records_shows_the_solved_cube_with_the_offset) {
    AlgorithmDatabaseTab tab(nullptr);
    test::set_orientation_offset(tab, "x2");
    tab._on_category_selected("4x4", "Yau", "oll_parity");
    EXPECT_EQ(test::alg_table(tab)->rowCount(), 0);
    EXPECT_EQ(test::cube_view(tab)->cube_size(), 4);
    EXPECT_EQ(test::cube_view(tab)->model.get_sticker('U', 1, 1), view_settings::cube_colors().at("D"));
    EXPECT_EQ(test::label(tab, "lbl_current_alg")->text(), QStringLiteral("OLL_PARITY - パターンを左のツリーから選択してください"));
    // The settings refresh runs the category selection again.
    test::set_orientation_offset(tab, "");
    tab.refresh_from_settings();
    EXPECT_EQ(tab.browse_state().category(), "oll_parity");
}

}  // namespace
}  // namespace korvane
