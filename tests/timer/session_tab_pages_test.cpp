#include "timer/session_tab_pages.h"

#include "core/settings_manager.h"
#include "storage/database_manager.h"
#include "support/temp_dir.h"
#include "timer/session_solves.h"

#include <QCoreApplication>
#include <QHeaderView>
#include <QSignalSpy>
#include <QTabBar>
#include <QTableView>
#include <QTextDocument>

#include <gtest/gtest.h>

#include <vector>

namespace korvane {
namespace {

class SessionTabPagesTest : public testing::Test {
protected:
    SessionTabPagesTest() {
        SettingsManager::reset_instance_for_tests(dir.file("app_settings.json"));
        std::vector<BulkSolveRow> rows(6);
        for (std::size_t i = 0; i < rows.size(); ++i) {
            rows[i].time_ms = 10'000 + static_cast<int>(i);
            rows[i].session_name = i % 2 == 0 ? "A" : "B";
        }
        db.bulk_insert_solves(rows);
        solves = std::make_unique<SessionSolves>(db);
        pages = std::make_unique<SessionTabPages>(*solves);
        pages->add_page(QString::fromLatin1(SessionTabPages::CUMULATIVE));
        pages->add_page("A");
    }
    ~SessionTabPagesTest() override {
        pages.reset();
        solves.reset();
        SettingsManager::clear_instance_for_tests();
    }

    test::TempDataDir dir;
    DatabaseManager db{dir.file("timer_solves.db"), "timer"};
    std::unique_ptr<SessionSolves> solves;
    std::unique_ptr<SessionTabPages> pages;
};

// A tab shows the session name as written ('&' is no mnemonic) and is found by it,
// after a rename too.
TEST_F(SessionTabPagesTest, pages_are_known_by_the_name_as_written) {
    struct Case { const char* name; const char* label; };
    const Case cases[] = {{"Plain", "Plain"}, {"R&D", "R&&D"}, {"<b>&amp;</b>", "<b>&&amp;</b>"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int added = pages->add_page(c.name);
        EXPECT_EQ(pages->tabText(added), c.label);
        EXPECT_EQ(pages->name_at(added), c.name);
        EXPECT_EQ(pages->find(c.name), added);

        const QString renamed = QStringLiteral("%1 again").arg(c.name);
        pages->rename_page(pages->find("A"), renamed);
        EXPECT_EQ(pages->tabText(1), QStringLiteral("%1 again").arg(c.label));
        EXPECT_EQ(pages->find(renamed), 1);
        EXPECT_EQ(pages->find("A"), -1);
        EXPECT_EQ(pages->model_at(1)->rowCount(), 3);  // the list stays
        pages->rename_page(1, "A");
    }
    EXPECT_EQ(pages->session_names(), (std::vector<std::string>{"A", "Plain", "R&D", "<b>&amp;</b>"}));
}

// A long name is cut to the tab's width and read whole in the tab's tool tip; the page is
// still known by the whole name, and the tabs after it stay in view.
TEST_F(SessionTabPagesTest, long_names_are_cut_with_the_whole_name_in_the_tool_tip) {
    pages->resize(600, 300);
    pages->show();
    struct Case {
        const char* name;
        bool cut;
    };
    const Case cases[] = {
        {"Short", false},
        {"My very long session name for the weekend competition practice", true},
        {"R&D and then a great many more words for this session", true},
        {"<b>bold</b> is not markup in a name long enough to be cut", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString name = QString::fromUtf8(c.name);
        const int index = pages->add_page(name);
        pages->add_page(QStringLiteral("After"));
        QCoreApplication::processEvents();
        const QString text = pages->tabText(index);
        EXPECT_EQ(text.endsWith(QChar(0x2026)), c.cut) << text.toStdString();
        EXPECT_LE(pages->tabBar()->fontMetrics().horizontalAdvance(QString(text).replace("&&", "&")),
                  SessionTabPages::MAX_TAB_TEXT_WIDTH);
        EXPECT_EQ(pages->name_at(index), name);
        EXPECT_EQ(pages->find(name), index);
        const QString tip = pages->tabToolTip(index);
        if (c.cut) {
            QTextDocument doc;
            doc.setHtml(tip);
            EXPECT_EQ(doc.toPlainText(), name);  // whole, and markup shown as written
        } else {
            EXPECT_TRUE(tip.isEmpty());
        }
        // The page after it shows in the bar, not pushed out of it.
        const int after = pages->count() - 1;
        EXPECT_TRUE(pages->tabBar()->rect().contains(pages->tabBar()->tabRect(after))) << after;

        // A rename to a short name drops the tool tip; back to the long one brings it again.
        pages->rename_page(index, QStringLiteral("S"));
        EXPECT_EQ(pages->tabText(index), QStringLiteral("S"));
        EXPECT_TRUE(pages->tabToolTip(index).isEmpty());
        pages->rename_page(index, name);
        EXPECT_EQ(pages->tabToolTip(index), tip);
        pages->remove_page(pages->widget(after));
        pages->remove_page(pages->widget(index));
    }
}

// A right-click on a row asks for that page's row menu, at the place clicked; below the
// last row nothing is asked.
TEST_F(SessionTabPagesTest, a_right_click_on_a_row_asks_for_its_menu) {
    pages->resize(600, 400);
    pages->show();
    pages->setCurrentIndex(1);
    QCoreApplication::processEvents();
    QTableView* view = pages->view_at(1);
    QSignalSpy asked(pages.get(), &SessionTabPages::row_menu_requested);

    const QPoint on_row = view->visualRect(view->model()->index(2, 1)).center();
    emit view->customContextMenuRequested(on_row);
    ASSERT_EQ(asked.count(), 1);
    EXPECT_EQ(asked[0][0].toInt(), 1);
    EXPECT_EQ(asked[0][1].toInt(), 2);
    EXPECT_EQ(asked[0][2].toPoint(), view->viewport()->mapToGlobal(on_row));

    emit view->customContextMenuRequested(QPoint(5, view->viewport()->height() - 2));
    EXPECT_EQ(asked.count(), 1);
}

// Widths the pages set themselves (a new page, stored widths put on a new list) are not
// the user's: only a resize by hand is written to the settings and announced.
TEST_F(SessionTabPagesTest, only_a_resize_by_hand_is_kept) {
    QSignalSpy changed(pages.get(), &SessionTabPages::column_widths_changed);
    pages->add_page("B");
    EXPECT_EQ(pages->view_at(2)->columnWidth(1), SessionTabPages::DEFAULT_COLUMN_WIDTHS()[1]);
    EXPECT_FALSE(SettingsManager::instance().column_widths.contains(SessionTabPages::COLUMN_WIDTHS_KEY));
    // As another page's drag leaves them: the next list of this page takes them.
    SettingsManager::instance().column_widths = {{SessionTabPages::COLUMN_WIDTHS_KEY, {40, 150, 80, 60, 200}}};
    pages->reload_page(1);
    EXPECT_EQ(pages->view_at(1)->columnWidth(1), 150);
    EXPECT_EQ(changed.count(), 0);

    // The stretched last column follows, so one drag may announce more than once.
    pages->setCurrentIndex(1);
    pages->view_at(1)->horizontalHeader()->resizeSection(1, 111);
    EXPECT_GT(changed.count(), 0);
    EXPECT_EQ(SettingsManager::instance().column_widths[SessionTabPages::COLUMN_WIDTHS_KEY][1], 111);
    EXPECT_EQ(SettingsManager::instance().column_widths[SessionTabPages::COLUMN_WIDTHS_KEY][2], 80);
    pages->reload_page(0);
    EXPECT_EQ(pages->view_at(0)->columnWidth(1), 111);
}

}  // namespace
}  // namespace korvane
