// The algorithm tab's thumbnail strip: one frame per case in the grid, the
// pictures drawn as their rows come into view and cached by case look, the
// colours on the pictures, and a press that selects the case.
#include "algdb/alg_database_tree_widget.h"
#include "algdb/alg_thumbnail_geometry.h"
#include "algdb/alg_thumbnail_widget.h"
#include "algdb/algdb_tab_probe.h"
#include "algdb/algorithm_database_tab.h"
#include "algdb/case_start_state.h"
#include "core/settings_manager.h"
#include "storage/database_manager.h"
#include "support/temp_dir.h"
#include "support/test_clock.h"
#include "view3d/cube3d_canvas.h"
#include "view3d/puzzle3d_canvas.h"
#include "view3d/view_settings.h"

#include <QCoreApplication>
#include <QGridLayout>
#include <QImage>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QTableWidget>
#include <QTest>

#include <gtest/gtest.h>

#include <set>

namespace korvane {
namespace {

class Thumbnails : public testing::Test {
protected:
    void SetUp() override { saved_dark = SettingsManager::instance().dark_mode; }
    void TearDown() override { SettingsManager::instance().dark_mode = saved_dark; }

    // Adds count cases named "c0", "c1", ... to a category of a collection of
    // their own, so the built-in set stays out of the way.
    void add_cases(const std::string& size, const std::string& category, int count) {
        for (int i = 0; i < count; ++i)
            db.alg_add(size, "Test", category, QStringLiteral("c%1").arg(i).toStdString(), i % 2 ? "R U" : "R", {}, "",
                       "mine");
    }

    test::TempDataDir dir;
    test::TestClock clock;
    DatabaseManager db{QString(), "algdb", clock};
    bool saved_dark = true;
};

QColor pixel(const QPixmap& picture, QPointF at) { return picture.toImage().pixelColor(at.toPoint()); }

TEST_F(Thumbnails, one_frame_per_case_in_rows_of_the_strip_width) {
    add_cases("3x3", "forty", 40);
    AlgorithmDatabaseTab tab(&db);
    tab.browse_state().set_collection("mine");
    struct Case {
        int width, columns;
    };
    for (const Case c : {Case{700, 6}, Case{1000, 9}, Case{300, 6}}) {
        SCOPED_TRACE(c.width);
        test::thumbnail_scroll(tab)->resize(c.width, 200);
        tab._on_category_selected("3x3", "Test", "forty");
        ASSERT_EQ(test::thumbnail_grid(tab).thumbnails().size(), 40u);
        EXPECT_EQ(test::thumbnail_grid(tab).row_count(), (40 + c.columns - 1) / c.columns);
        test::thumbnail_grid(tab).ensure_rows(0, test::thumbnail_grid(tab).row_count());
        int row = 0, column = 0, rs = 0, cs = 0, last_row = 0;
        for (int i = 0; i < 40; ++i) {
            test::thumbnail_grid_layout(tab)->getItemPosition(test::thumbnail_grid_layout(tab)->indexOf(test::thumbnail_grid(tab).thumbnails()[i]), &row,
                                                       &column, &rs, &cs);
            EXPECT_EQ(row, i / c.columns);
            EXPECT_EQ(column, i % c.columns);
            last_row = row;
        }
        EXPECT_EQ(last_row + 1, (40 + c.columns - 1) / c.columns);
    }
    // 6 columns: 7 rows, the last one with 4 thumbnails.
    test::thumbnail_scroll(tab)->resize(700, 200);
    tab._on_category_selected("3x3", "Test", "forty");
    test::thumbnail_grid(tab).ensure_rows(0, test::thumbnail_grid(tab).row_count());
    int in_last_row = 0;
    for (AlgThumbnailWidget* t : test::thumbnail_grid(tab).thumbnails()) {
        int row = 0, column = 0, rs = 0, cs = 0;
        test::thumbnail_grid_layout(tab)->getItemPosition(test::thumbnail_grid_layout(tab)->indexOf(t), &row, &column, &rs, &cs);
        in_last_row += row == 6;
    }
    EXPECT_EQ(in_last_row, 4);

    const AlgThumbnailWidget* third = test::thumbnail_grid(tab).thumbnails()[2];
    EXPECT_EQ(third->objectName(), "algdb_thumb_2");
    EXPECT_EQ(third->size(), QSize(100, 120));
    EXPECT_EQ(third->cursor().shape(), Qt::PointingHandCursor);
    EXPECT_EQ(third->icon_label()->objectName(), "thumb_icon");
    EXPECT_EQ(third->icon_label()->size(), QSize(90, 80));
    EXPECT_EQ(third->name_label()->text(), "c2");
    EXPECT_EQ(third->count_label(), nullptr);
}

TEST_F(Thumbnails, only_the_first_of_several_algorithms_is_drawn_and_unnamed_ones_take_no_cell) {
    db.alg_add("3x3", "Test", "alts", "A", "R", {}, "", "mine");
    db.alg_add("3x3", "Test", "alts", "", "U", {}, "", "mine");
    db.alg_add("3x3", "Test", "alts", "A", "F", {}, "", "mine");
    db.alg_add("3x3", "Test", "alts", "<b>B</b>", "L", {}, "", "mine");
    AlgorithmDatabaseTab tab(&db);
    tab.browse_state().set_collection("mine");
    tab._on_category_selected("3x3", "Test", "alts");
    ASSERT_EQ(test::thumbnail_grid(tab).thumbnails().size(), 2u);
    EXPECT_EQ(test::thumbnail_grid(tab).thumbnails()[0]->alg().moves, "R");
    // Names from a file are shown as typed.
    EXPECT_EQ(test::thumbnail_grid(tab).thumbnails()[1]->name_label()->textFormat(), Qt::PlainText);
    EXPECT_EQ(test::thumbnail_grid(tab).thumbnails()[1]->name_label()->text(), "<b>B</b>");
    EXPECT_EQ(test::thumbnail_grid(tab).thumbnails()[1]->objectName(), "algdb_thumb_1");
}

TEST_F(Thumbnails, pictures_show_the_preview_state_at_their_sticker_centres) {
    AlgorithmDatabaseTab tab(&db);
    tab.resize(1400, 900);
    tab.show();
    struct Case {
        const char* size;
        const char* method;
        const char* category;
        const char* offset;
    };
    constexpr Case cases[] = {
        {"3x3", "CFOP", "pll", ""},
        {"3x3", "CFOP", "oll", "x2"},
        {"2x2", "Ortega", "pbl", ""},
        {"4x4", "Yau", "pll_parity", "y"},
        {"5x5+", "Reduction", "ep", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.size) + "/" + c.category);
        test::set_orientation_offset(tab, c.offset);
        tab._on_category_selected(c.size, c.method, c.category);
        ASSERT_FALSE(test::thumbnail_grid(tab).thumbnails().empty());
        AlgThumbnailWidget* first = test::thumbnail_grid(tab).thumbnails().front();
        ASSERT_TRUE(first->has_picture());
        const QPixmap picture = first->icon_label()->pixmap();
        ASSERT_EQ(picture.size(), QSize(90, 80));
        // The preview shows the same case: its model is the oracle.
        const NxNCubeModel& shown = test::cube_view(tab)->model;
        const int n = case_start::cube_order(c.size);
        const std::vector<MiniCubeSticker> stickers = mini_cube_stickers(n, 0.0, shown.state.size());
        // Every sticker of the faces in sight, U, F and R.
        for (const MiniCubeSticker& s : stickers) {
            const std::size_t face = s.index / static_cast<std::size_t>(n * n);
            if (face != 0 && face != 2 && face != 3) continue;
            EXPECT_EQ(pixel(picture, s.centre), QColor(QString::fromStdString(shown.state[s.index])))
                << "sticker " << s.index;
        }
    }
    // The PLL picture itself: U in U's colour, the middle of F greyed out.
    test::set_orientation_offset(tab, "");
    tab._on_category_selected("3x3", "CFOP", "pll");
    const QPixmap pll = test::thumbnail_grid(tab).thumbnails().front()->icon_label()->pixmap();
    EXPECT_EQ(pixel(pll, {45, 20}), QColor(QString::fromStdString(view_settings::cube_colors().at("U"))));
    EXPECT_EQ(pixel(pll, {28, 48}), QColor(case_start::MASK_COLOR));
}

TEST_F(Thumbnails, frames_take_the_theme_border_and_background) {
    for (bool dark : {true, false}) {
        SCOPED_TRACE(dark);
        SettingsManager::instance().dark_mode = dark;
        AlgorithmDatabaseTab tab(&db);
        tab.resize(1400, 900);
        tab.show();
        tab._on_category_selected("3x3", "CFOP", "pll");
        ASSERT_NE(test::thumbnail_grid(tab).thumbnails().front(), nullptr);
        const QImage frame = test::thumbnail_grid(tab).thumbnails().front()->grab().toImage();
        EXPECT_EQ(frame.pixelColor(0, 60), QColor(dark ? "#555555" : "#CCCCCC"));  // the left border
        EXPECT_EQ(frame.pixelColor(1, 110), QColor(dark ? "#2A2A2A" : "#FAFAFA"));  // inside the margin
    }
}

TEST_F(Thumbnails, the_mini_cube_is_drawn_on_the_theme_background) {
    AlgorithmDatabaseTab tab(nullptr);
    NxNCubeModel cube(3);
    cube.apply_move("R");
    for (bool dark : {true, false}) {
        SettingsManager::instance().dark_mode = dark;
        const QPixmap picture = AlgThumbnailGrid::render_mini_cube(cube, 3, SettingsManager::instance().dark_mode);
        EXPECT_EQ(pixel(picture, {0, 0}), QColor(dark ? "#1E1E1E" : "#FFFFFF"));
        EXPECT_EQ(pixel(picture, {45, 20}), QColor("#FFFFFF"));  // U centre
        EXPECT_EQ(pixel(picture, {28, 48}), QColor("#00FF00"));  // F centre
        EXPECT_EQ(pixel(picture, {61, 48}), QColor("#FF0000"));  // R centre
        // After R, F's right column carries D's yellow and U's right column F's green.
        for (const MiniCubeSticker& s : mini_cube_stickers(3, 0.0, 54)) {
            if (s.index == 20) {
                EXPECT_EQ(pixel(picture, s.centre), QColor("#FFFF00"));
            }
            if (s.index == 8) {
                EXPECT_EQ(pixel(picture, s.centre), QColor("#00FF00"));
            }
        }
    }
}

TEST_F(Thumbnails, special_puzzle_cases_get_a_view_picture_and_their_move_count) {
    db.alg_add("square1", "Test", "sq", "two", "(3,3)", {}, "", "mine");
    db.alg_add("square1", "Test", "sq", "three", "(1,0) / (-1,0)", {}, "", "mine");
    AlgorithmDatabaseTab tab(&db);
    tab.resize(1400, 900);
    tab.show();
    tab.browse_state().set_collection("mine");
    tab._on_category_selected("square1", "Test", "sq");
    ASSERT_EQ(test::thumbnail_grid(tab).thumbnails().size(), 2u);
    // (3,3) turns both layers: two moves.
    EXPECT_EQ(test::thumbnail_grid(tab).thumbnails()[0]->count_label()->text(), "2 moves");
    EXPECT_EQ(test::thumbnail_grid(tab).thumbnails()[1]->count_label()->text(), "3 moves");
    EXPECT_EQ(test::thumbnail_grid(tab).thumbnails()[0]->icon_label()->size(), QSize(90, 70));

    tab.browse_state().set_collection("default");
    tab._on_category_selected("skewb", "SarahAdv", "skewb_oll");
    ASSERT_GE(test::thumbnail_grid(tab).thumbnails().size(), 2u);
    const QImage a = test::thumbnail_grid(tab).thumbnails()[0]->icon_label()->pixmap().toImage();
    const QImage b = test::thumbnail_grid(tab).thumbnails()[1]->icon_label()->pixmap().toImage();
    ASSERT_FALSE(a.isNull());
    EXPECT_LE(a.width(), 90);
    EXPECT_LE(a.height(), 70);
    // A drawn puzzle, not the name on a plain background: many colours, and
    // two cases give two pictures.
    std::set<QRgb> colours;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) colours.insert(a.pixel(x, y));
    EXPECT_GT(colours.size(), 5u);
    EXPECT_NE(a, b);
    // The preview keeps its own view: the thumbnails use views of their own.
    EXPECT_EQ(test::puzzle_view(tab)->puzzle_type(), "skewb");
}

TEST_F(Thumbnails, frames_and_pictures_are_made_as_their_rows_scroll_into_view) {
    AlgorithmDatabaseTab tab(&db);
    tab.resize(1400, 900);
    tab.show();
    tab._on_category_selected("3x3", "ZB", "zbll");
    const auto& thumbs = test::thumbnail_grid(tab).thumbnails();
    ASSERT_EQ(thumbs.size(), static_cast<std::size_t>(tab.browse_state().pattern_names().size()));
    ASSERT_GT(thumbs.size(), 400u);
    const auto built = [&] {
        std::size_t count = 0;
        for (AlgThumbnailWidget* t : thumbs) count += t && t->has_picture();
        return count;
    };
    const std::size_t first_screen = built();
    EXPECT_GT(first_screen, 0u);
    EXPECT_LT(first_screen, 100u);
    ASSERT_NE(thumbs.front(), nullptr);
    EXPECT_TRUE(thumbs.front()->has_picture());
    EXPECT_EQ(thumbs.back(), nullptr);
    EXPECT_EQ(test::thumbnail_grid(tab).cached_pictures().size(), first_screen);
    // The grid already has the height of every row.
    QCoreApplication::processEvents();
    QScrollBar* bar = test::thumbnail_scroll(tab)->verticalScrollBar();
    ASSERT_GT(bar->maximum(), 0);
    bar->setValue(bar->maximum());
    ASSERT_NE(thumbs.back(), nullptr);
    EXPECT_TRUE(thumbs.back()->has_picture());
    EXPECT_EQ(thumbs.back()->objectName(), QStringLiteral("algdb_thumb_%1").arg(thumbs.size() - 1));
    EXPECT_GT(built(), first_screen);
    EXPECT_LT(built(), thumbs.size());
    EXPECT_EQ(test::thumbnail_grid(tab).cached_pictures().size(), built());
    // The last row sits where the holders kept its place: at the bottom of the grid.
    QCoreApplication::processEvents();
    EXPECT_EQ(thumbs.back()->geometry().top(),
              THUMB_GRID_MARGIN + (test::thumbnail_grid(tab).row_count() - 1) * (THUMB_HEIGHT + THUMB_GRID_SPACING));
}

TEST_F(Thumbnails, the_cache_keeps_pictures_by_case_look_until_an_edit_or_a_settings_change) {
    AlgorithmDatabaseTab tab(&db);
    tab.resize(1400, 900);
    tab.show();
    SettingsManager::instance().dark_mode = true;
    tab._on_category_selected("3x3", "CFOP", "pll");
    const std::size_t pll = test::thumbnail_grid(tab).cached_pictures().size();
    ASSERT_GT(pll, 0u);
    const qint64 first_key = test::thumbnail_grid(tab).thumbnails().front()->icon_label()->pixmap().cacheKey();
    tab._on_category_selected("3x3", "CFOP", "oll");
    const std::size_t both = test::thumbnail_grid(tab).cached_pictures().size();
    ASSERT_GT(both, pll);
    // Back again: the pictures come from the cache.
    tab._on_category_selected("3x3", "CFOP", "pll");
    EXPECT_EQ(test::thumbnail_grid(tab).cached_pictures().size(), both);
    EXPECT_EQ(test::thumbnail_grid(tab).thumbnails().front()->icon_label()->pixmap().cacheKey(), first_key);

    // The theme is part of the key: light pictures are drawn anew.
    SettingsManager::instance().dark_mode = false;
    tab._on_category_selected("3x3", "CFOP", "pll");
    EXPECT_EQ(test::thumbnail_grid(tab).cached_pictures().size(), both + pll);
    EXPECT_EQ(pixel(test::thumbnail_grid(tab).thumbnails().front()->icon_label()->pixmap(), {0, 0}), QColor("#FFFFFF"));

    // A reload drops the current category's pictures alone: the dark PLL
    // ones go, the dark OLL ones stay.
    const auto count = [&](const char* category, bool dark) {
        std::size_t n = 0;
        for (const auto& [key, picture] : test::thumbnail_grid(tab).cached_pictures())
            n += std::get<2>(key) == category && std::get<5>(key) == dark;
        return n;
    };
    ASSERT_GT(count("pll", true), 0u);
    const std::size_t oll_dark = count("oll", true);
    // An alternative added to the first case leaves its picture as it was.
    const std::vector<AlgRecord> all = db.alg_get_all("3x3", "CFOP", "pll", "default");
    const ThumbCacheKey key = test::thumbnail_grid(tab).thumbnails().front()->cache_key();
    const QImage before = test::thumbnail_grid(tab).thumbnails().front()->icon_label()->pixmap().toImage();
    db.alg_add("3x3", "CFOP", "pll", all.front().name, "R U R' U'", {}, "", "default");
    tab._reload_current_view();
    EXPECT_EQ(count("pll", true), 0u);
    EXPECT_EQ(count("oll", true), oll_dark);
    EXPECT_EQ(test::thumbnail_grid(tab).thumbnails().front()->cache_key(), key);
    EXPECT_EQ(test::thumbnail_grid(tab).thumbnails().front()->icon_label()->pixmap().toImage(), before);
    // An edit of the first algorithm's moves gives a new key and picture.
    db.alg_update(*all.front().id, std::nullopt, std::string("R2 U2"), std::nullopt, std::nullopt);
    tab._reload_current_view();
    EXPECT_EQ(test::thumbnail_grid(tab).thumbnails().front()->alg().moves, "R2 U2");
    EXPECT_NE(test::thumbnail_grid(tab).thumbnails().front()->cache_key(), key);
    EXPECT_NE(test::thumbnail_grid(tab).thumbnails().front()->icon_label()->pixmap().toImage(), before);

    // A settings refresh empties the cache; reselecting the current case does
    // not rebuild the strip, so nothing is drawn again.
    tab.refresh_from_settings();
    EXPECT_TRUE(test::thumbnail_grid(tab).cached_pictures().empty());
}

TEST_F(Thumbnails, a_press_on_a_thumbnail_or_its_label_selects_that_case) {
    AlgorithmDatabaseTab tab(&db);
    tab.resize(1400, 900);
    tab.show();
    tab._on_category_selected("3x3", "CFOP", "pll");
    ASSERT_GE(test::thumbnail_grid(tab).thumbnails().size(), 3u);
    ASSERT_NE(test::thumbnail_grid(tab).thumbnails()[2], nullptr);
    QTreeWidgetItem* tree_current = tab.tree()->currentItem();
    QTest::mousePress(test::thumbnail_grid(tab).thumbnails()[2]->name_label(), Qt::LeftButton);
    EXPECT_EQ(tab.browse_state().pattern(), tab.browse_state().pattern_names()[2]);
    EXPECT_EQ(test::label(tab, "lbl_current_alg")->text().section(" : ", 0, 0), tab.browse_state().pattern_names()[2]);
    EXPECT_EQ(tab.tree()->currentItem(), tree_current);
    // Any button, on the frame itself.
    QTest::mousePress(test::thumbnail_grid(tab).thumbnails()[1], Qt::RightButton);
    EXPECT_EQ(tab.browse_state().pattern(), tab.browse_state().pattern_names()[1]);
    // An index past the case names does nothing.
    test::thumbnail_grid(tab).press_case(static_cast<int>(tab.browse_state().pattern_names().size()));
    EXPECT_EQ(tab.browse_state().pattern(), tab.browse_state().pattern_names()[1]);

    // After a case node of another category, the strip still selects its own cases.
    tab._on_category_selected("3x3", "CFOP", "oll");
    const QString oll_third = tab.browse_state().pattern_names()[2];
    tab._on_pattern_selected("3x3", "CFOP", "pll", "Aa Perm");
    ASSERT_EQ(tab.browse_state().category(), "pll");
    test::thumbnail_grid(tab).press_case(2);
    EXPECT_EQ(tab.browse_state().category(), "oll");
    EXPECT_EQ(tab.browse_state().pattern(), oll_third);

    // The top page empties the strip.
    tab._show_top_page();
    EXPECT_TRUE(test::thumbnail_grid(tab).thumbnails().empty());
    EXPECT_EQ(test::thumbnail_grid_layout(tab)->count(), 0);
}

}  // namespace
}  // namespace korvane
