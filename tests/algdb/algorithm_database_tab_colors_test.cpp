// The tab's colour flow on a real store: the dialog starts from automatic or
// stored colours, OK stores the runs alone, Cancel stores nothing, and the
// stored runs come back to the table's cell and painter unchanged.
#include "algdb/algdb_tab_probe.h"
#include "algdb/algorithm_database_tab.h"

#include "algdb/alg_color_edit_dialog.h"
#include "algdb/move_colors.h"
#include "core/settings_manager.h"
#include "storage/database_manager.h"
#include "support/temp_dir.h"
#include "support/test_clock.h"

#include <QLabel>
#include <QPushButton>
#include <QTest>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace korvane {
namespace {

using testing::HasSubstr;

class TabColors : public testing::Test {
protected:
    TabColors() { SettingsManager::instance().dark_mode = false; }
    ~TabColors() override { SettingsManager::instance().dark_mode = true; }

    AlgRecord stored(std::int64_t id) {
        for (const AlgRecord& r : db.alg_get_all("3x3", "CFOP", "pll"))
            if (r.id == id) return r;
        ADD_FAILURE() << "no row " << id;
        return {};
    }
    // The dialog the tab has open, or nullptr.
    AlgColorEditDialog* open_dialog() { return tab.findChild<AlgColorEditDialog*>(); }
    // Lets the deferred delete of a closed dialog run.
    static void settle() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

    test::TempDataDir dir;
    test::TestClock clock;
    DatabaseManager db{QString(), "algdb", clock};
    AlgorithmDatabaseTab tab{&db};
};

TEST_F(TabColors, automatic_colours_follow_the_dark_mode_setting) {
    EXPECT_EQ(test::list_editor(tab).auto_colors("R U"), (MoveColorRuns{{"R ", "#D32F2F"}, {"U ", "#F9A825"}}));
    SettingsManager::instance().dark_mode = true;
    EXPECT_EQ(test::list_editor(tab).auto_colors("R U"), (MoveColorRuns{{"R ", "#FF6B6B"}, {"U ", "#FFEE58"}}));
    EXPECT_TRUE(test::list_editor(tab).auto_colors("").empty());
}

TEST_F(TabColors, ok_stores_the_edited_runs_alone_and_they_come_back_from_the_store) {
    const std::int64_t id = db.alg_add("3x3", "CFOP", "pll", "T Perm", "R U R' U'", std::nullopt, "note");
    test::list_editor(tab).edit_colors_of(stored(id));
    AlgColorEditDialog* dialog = open_dialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(dialog->isModal());
    // No colours yet: the dialog starts from the automatic light colours.
    EXPECT_EQ(dialog->get_colors(), auto_color_moves("R U R' U'", false));

    QTest::mouseClick(dialog->move_buttons()[1], Qt::LeftButton);
    for (QPushButton* b : dialog->palette_buttons())
        if (b->toolTip() == QLatin1String("Pink")) QTest::mouseClick(b, Qt::LeftButton);
    dialog->accept();
    settle();
    EXPECT_EQ(open_dialog(), nullptr);

    const MoveColorRuns expected = {{"R ", "#D32F2F"}, {"U ", "#FF80AB"}, {"R' ", "#D32F2F"}, {"U' ", "#F9A825"}};
    const AlgRecord after = stored(id);
    EXPECT_EQ(after.colors, expected);
    EXPECT_EQ(after.name, "T Perm");
    EXPECT_EQ(after.moves, "R U R' U'");
    EXPECT_EQ(after.note, "note");
    // What the table's cell would hold reads back as the same runs.
    EXPECT_EQ(move_color_runs_from_variant(move_color_runs_to_variant(after.colors)), expected);

    // A second edit starts from the stored colours; Cancel keeps them.
    test::list_editor(tab).edit_colors_of(after);
    ASSERT_NE(open_dialog(), nullptr);
    EXPECT_EQ(open_dialog()->get_colors(), expected);
    open_dialog()->select_all_button()->click();
    open_dialog()->palette_buttons()[0]->click();
    open_dialog()->reject();
    settle();
    EXPECT_EQ(stored(id).colors, expected);
}

TEST_F(TabColors, stored_runs_that_no_longer_fit_the_moves_start_from_the_default) {
    const std::int64_t id =
        db.alg_add("3x3", "CFOP", "pll", "Y Perm", "F R U'", MoveColorRuns{{"F ", "#66BB6A"}, {"R ", "#FF6B6B"}});
    test::list_editor(tab).edit_colors_of(stored(id));
    ASSERT_NE(open_dialog(), nullptr);
    EXPECT_EQ(open_dialog()->get_colors(), (MoveColorRuns{{"F ", "#333333"}, {"R ", "#333333"}, {"U' ", "#333333"}}));
    open_dialog()->reject();
    settle();
}

TEST_F(TabColors, a_record_without_moves_opens_no_dialog) {
    AlgRecord blank;
    blank.id = 1;
    blank.moves = "  \t";
    test::list_editor(tab).edit_colors_of(blank);
    EXPECT_EQ(open_dialog(), nullptr);
}

TEST_F(TabColors, moves_with_markup_round_trip_as_text) {
    const std::string hostile = "<b>R</b> U&amp; <script>";
    const std::int64_t id = db.alg_add("3x3", "CFOP", "pll", "<i>x</i>", hostile);
    test::list_editor(tab).edit_colors_of(stored(id));
    ASSERT_NE(open_dialog(), nullptr);
    EXPECT_EQ(open_dialog()->move_buttons()[0]->text().toStdString(), "<b>R</b>");
    const std::string preview = open_dialog()->preview()->text().toStdString();
    EXPECT_THAT(preview, HasSubstr("&lt;b&gt;R&lt;/b&gt;"));
    EXPECT_THAT(preview, HasSubstr("U&amp;amp;"));
    EXPECT_THAT(preview, HasSubstr("&lt;script&gt;"));
    open_dialog()->accept();
    settle();
    EXPECT_EQ(stored(id).colors,
              (MoveColorRuns{{"<b>R</b> ", "#333333"}, {"U&amp; ", "#F9A825"}, {"<script> ", "#333333"}}));
}

}  // namespace
}  // namespace korvane
