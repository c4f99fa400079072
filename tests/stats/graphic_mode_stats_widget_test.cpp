// The graphic-mode statistics page on a real replay file: filters, the log, the
// panel's links, status changes and deletes through the store, and its settings.
#include "stats/graphic_mode_stats_widget.h"
#include "widgets/fitted_text.h"

#include "core/settings_manager.h"
#include "stats/graphic_solve_table_model.h"
#include "stats/performance_graph_widget.h"
#include "stats/log_menu_probe.h"
#include "stats/stats_db_fixture.h"
#include "storage/database_manager.h"
#include "storage/sql_probe.h"
#include "support/scripted_prompts.h"
#include "support/temp_dir.h"
#include "stats/stats_test_values.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSplitter>
#include <QTabWidget>
#include <QTableView>
#include <QTest>
#include <QTextBrowser>

#include <gmock/gmock.h>
#include <QFontMetrics>

#include <gtest/gtest.h>

#include <memory>

namespace korvane {
namespace {

using test::CODE_OK;
using test::CODE_P2;
using test::CODE_DNF;

using testing::ElementsAre;
using testing::IsEmpty;


// 2024-01-01 00:00:00 UTC; the tests run in UTC.
constexpr double DAY0 = 1'704'067'200.0;

// Each test gets its own temporary folder, store and settings file. Rows go in through add(), the
// page reads them when it is shown or told to reload, and the helpers below compare what the page
// holds, what the log shows and what the store contains. Data added after a load stays out of the
// page until the next reload.
class GraphicStatsPage : public testing::Test {
protected:
    // The body runs after every member is constructed, so dir already exists here. The page is
    // built later, by make_page(), and so meets the temporary settings file.
    GraphicStatsPage() { SettingsManager::reset_instance_for_tests(dir.file(QStringLiteral("app_settings.json"))); }
    ~GraphicStatsPage() override {
        // Members are destroyed only after this body ends. The page is therefore dropped by hand,
        // so that it is gone before the settings instance is cleared.
        page.reset();
        SettingsManager::clear_instance_for_tests();
    }

    // One row; ids follow the order of the calls.
    void add(std::int64_t ms, int penalty = CODE_OK, const char* source = "solo", const char* session = "Graphic Mode",
             CubeSizeCode size = 3, double ts = 0.0, const char* scramble = "R U R'") {
        BulkGraphicSolveRow r;
        // Only calls without a timestamp advance the counter. The first such row lands at 00:01:00
        // on the first day and the next at 00:02:00, so id order is also time order.
        r.timestamp = ts > 0 ? ts : DAY0 + 60.0 * static_cast<double>(++_added);
        r.time_ms = ms;
        r.penalty = penalty;
        r.scramble = scramble;
        r.session_name = session;
        r.cube_size = size;
        r.source = source;
        // ASSERT in a void helper leaves only the helper. The test itself goes on, with the
        // failure recorded.
        ASSERT_EQ(db.bulk_insert_graphic_solves({r}), 1);
    }

    // Builds the page without showing it, so a test can look at the state before the first load or
    // change the page first. A second call destroys the page made before.
    GraphicModeStatsWidget& make_page() {
        page = std::make_unique<GraphicModeStatsWidget>(db);
        page->resize(1200, 800);
        return *page;
    }
    // Showing is what triggers the first load, so settings and rows that this load should see must
    // be in place before the call.
    GraphicModeStatsWidget& shown_page() {
        make_page().show();
        return *page;
    }

    // Ids in the order the page holds its rows, whatever the log's sorting. The tests expect
    // oldest first here and newest first in view_ids().
    std::vector<std::int64_t> shown_ids() const {
        std::vector<std::int64_t> ids;
        for (const auto& r : page->current_solves()) ids.push_back(r.id);
        return ids;
    }
    // Ids in view order (the table as the user sees it).
    std::vector<std::int64_t> view_ids() const {
        std::vector<std::int64_t> ids;
        // The proxy sorts the log, so a view row has to be mapped back to its source row before
        // the model can give its id.
        auto* proxy = page->log_proxy();
        for (int r = 0; r < proxy->rowCount(); ++r)
            ids.push_back(page->log_model()->row_at(proxy->mapToSource(proxy->index(r, 0)).row()).id);
        return ids;
    }
    std::vector<std::int64_t> selected_ids() const {
        std::vector<std::int64_t> ids;
        // selected_rows() gives indexes into current_solves(), not view rows, so no proxy mapping
        // is needed here.
        for (int r : page->selected_rows()) ids.push_back(page->current_solves()[static_cast<std::size_t>(r)].id);
        return ids;
    }
    // Takes view rows, counted from the top of the sorted log. With the default order and four
    // rows, view row 0 is id 4. Columns 0 to 5 are selected together so that the whole row counts
    // as chosen, and any earlier selection is replaced.
    void select_view_rows(const std::vector<int>& rows) {
        QItemSelection selection;
        for (int r : rows)
            selection.select(page->log_proxy()->index(r, 0), page->log_proxy()->index(r, 5));
        log_table()->selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect);
    }
    template <class T>
    T* child(const char* name) const {
        T* found = page->findChild<T*>(QString::fromLatin1(name));
        // EXPECT is used because ASSERT cannot return from a function that has a result. The
        // message names the object that was not found.
        EXPECT_NE(found, nullptr) << name;
        return found;
    }
    QTableView* log_table() const { return child<QTableView>("log_table"); }
    QComboBox* combo_source() const { return child<QComboBox>("combo_source"); }
    QComboBox* combo_size() const { return child<QComboBox>("combo_size"); }
    QLineEdit* edit_start() const { return child<QLineEdit>("edit_start"); }
    QLineEdit* edit_end() const { return child<QLineEdit>("edit_end"); }
    QPushButton* button(const char* name) const { return child<QPushButton>(name); }
    // Apply, as the user asks for a reload with the period typed.
    void apply() { button("btn_apply")->click(); }
    void click_link(const char* url) {
        // Emits the browser's own signal instead of clicking at a position, so the test does not
        // depend on how the text is laid out.
        emit child<QTextBrowser>("txt_stats")->anchorClicked(QUrl(QString::fromLatin1(url)));
    }
    QStringList context_menu(const QString& pick = {}) { return test::open_log_menu(*log_table(), pick); }
    std::string value(const std::string& label) const { return test::html_value(page->stats_html(), label); }
    std::string panel_text() const { return child<QTextBrowser>("txt_stats")->toPlainText().toStdString(); }
    // Reads the store directly, past the page and its models. Each result row comes back as one
    // string with its columns joined by "|", such as "2|-1".
    std::vector<std::string> sql(const std::string& q) { return test::rows(*test::gui_connection(db), q); }

    // Declared first, so it is destroyed last, after the page and the store.
    test::TempDataDir dir;
    DatabaseManager db{QString(), "replay"};
    std::unique_ptr<GraphicModeStatsWidget> page;
    test::ScriptedPrompts prompts;

private:
    int _added = 0;
};

TEST_F(GraphicStatsPage, loads_only_when_shown_or_asked_while_flagged) {
    add(10000);
    make_page();
    EXPECT_TRUE(page->needs_update());
    EXPECT_THAT(shown_ids(), IsEmpty());  // built, nothing read
    page->show();
    EXPECT_THAT(shown_ids(), ElementsAre(1));
    EXPECT_FALSE(page->needs_update());

    // A row added to the store does not set the page's flag by itself, which is why tab_shown()
    // reads nothing until mark_needs_update() is called.
    add(11000);
    page->tab_shown();  // not flagged: nothing new is read
    EXPECT_THAT(shown_ids(), ElementsAre(1));
    page->mark_needs_update();
    page->tab_shown();
    EXPECT_THAT(shown_ids(), ElementsAre(1, 2));

    page->hide();
    add(12000);
    page->reload_data();  // at once, hidden or not
    EXPECT_THAT(shown_ids(), ElementsAre(1, 2, 3));
}

TEST_F(GraphicStatsPage, source_and_size_choices) {
    add(10000, CODE_OK, "solo", "Graphic Mode");        // 1
    add(11000, CODE_OK, "online", "Online Mode");       // 2
    add(12000, CODE_OK, "solo", "Benchmark");           // 3
    add(13000, CODE_OK, "online", "Benchmark");         // 4
    add(14000, CODE_OK, "solo", "Graphic Mode", 4);     // 5
    // Sizes are codes, not always edge counts: the row with -2 is the one found under "Skewb"
    // below.
    add(15000, CODE_OK, "solo", "Graphic Mode", -2);    // 6
    shown_page();
    EXPECT_EQ(combo_size()->currentText(), QStringLiteral("3x3"));
    EXPECT_EQ(combo_source()->currentText(), QStringLiteral("All (excl. Benchmark)"));
    struct Case {
        const char* source;
        const char* size;
        std::vector<std::int64_t> ids;
    };
    const Case cases[] = {
        {"all_excl_bench", "3x3", {1, 2}},
        {"solo", "3x3", {1, 3}},  // the solo rows of the benchmark session too
        {"online", "3x3", {2, 4}},
        {"benchmark", "3x3", {3, 4}},
        {"solo", "4x4", {5}},
        {"solo", "Skewb", {6}},
        {"all_excl_bench", "All Sizes", {1, 2, 5, 6}},
    };
    // The two boxes are set one after the other, so a step may pass through a mixed choice first.
    // Going from benchmark 3x3 to solo 4x4 loads solo 3x3 on the way, and only the final state is
    // checked.
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.source << " " << c.size);
        // Each new choice reloads by itself.
        combo_source()->setCurrentIndex(combo_source()->findData(QString::fromLatin1(c.source)));
        // Sources are looked up by their stored data, sizes by their visible text. Setting the
        // index a box already has emits no change signal, so the first case checks the load made
        // by showing the page.
        combo_size()->setCurrentIndex(combo_size()->findText(QString::fromLatin1(c.size)));
        EXPECT_EQ(shown_ids(), c.ids);
    }
}

TEST_F(GraphicStatsPage, log_opens_newest_first_with_the_first_row_selected) {
    for (int i = 0; i < 5; ++i) add(10000 + i);
    shown_page();
    EXPECT_THAT(view_ids(), ElementsAre(5, 4, 3, 2, 1));
    EXPECT_THAT(selected_ids(), ElementsAre(5));
    const QHeaderView* header = log_table()->horizontalHeader();
    EXPECT_EQ(header->sortIndicatorSection(), 0);
    EXPECT_EQ(header->sortIndicatorOrder(), Qt::DescendingOrder);

    // Sorted by time ascending, a DNF goes last; a reload starts newest first again.
    db.update_graphic_solves_penalty({2}, CODE_DNF);
    page->reload_data();
    log_table()->sortByColumn(1, Qt::AscendingOrder);
    // By its raw time of 10.001 s row 2 would come second. The penalty was written straight to the
    // store, so it took the reload above to reach the log.
    EXPECT_THAT(view_ids(), ElementsAre(1, 3, 4, 5, 2));
    page->reload_data();
    EXPECT_THAT(view_ids(), ElementsAre(5, 4, 3, 2, 1));
}

TEST_F(GraphicStatsPage, period_fields_and_enter_from_a_selection) {
    add(10000, CODE_OK, "solo", "Graphic Mode", 3, DAY0 + 10.25);            // 1: 2024-01-01 00:00:10
    add(11000, CODE_OK, "solo", "Graphic Mode", 3, DAY0 + 86400 + 30.5);     // 2: 2024-01-02 00:00:30
    add(12000, CODE_OK, "solo", "Graphic Mode", 3, DAY0 + 2 * 86400 + 45.75);  // 3: 2024-01-03 00:00:45
    // Exactly midnight, the first moment after January 3. It must stay out when the end field
    // names that whole day.
    add(13000, CODE_OK, "solo", "Graphic Mode", 3, DAY0 + 3 * 86400);        // 4: 2024-01-04 00:00:00
    shown_page();
    // The 140-pixel fields show their whole placeholder.
    for (const QLineEdit* field : {edit_start(), edit_end()}) {
        EXPECT_EQ(field->width(), 140);
        EXPECT_LT(QFontMetrics(field->font()).horizontalAdvance(field->placeholderText()),
                  line_edit_text_width(*field));
    }

    edit_start()->setText(QStringLiteral("2024/01/02"));
    edit_end()->setText(QStringLiteral("2024/01/03"));  // the whole day
    QTest::mouseClick(button("btn_apply"), Qt::LeftButton);
    EXPECT_THAT(shown_ids(), ElementsAre(2, 3));
    // Row 3 lies at 00:00:45.75, inside the minute 00:00 to 00:01, so it is still found although
    // the typed time is earlier.
    edit_end()->setText(QStringLiteral("2024/01/03 00:00"));  // the whole minute
    apply();
    EXPECT_THAT(shown_ids(), ElementsAre(2, 3));
    // An end that cannot be read sets no limit, so row 4 comes in. The start field still holds
    // January 2 and keeps row 1 out.
    edit_end()->setText(QStringLiteral("nonsense"));  // open, without a word
    apply();
    EXPECT_THAT(shown_ids(), ElementsAre(2, 3, 4));
    EXPECT_THAT(prompts.shown(), IsEmpty());

    QTest::mouseClick(button("btn_reset"), Qt::LeftButton);
    EXPECT_THAT(shown_ids(), ElementsAre(1, 2, 3, 4));
    EXPECT_TRUE(edit_start()->text().isEmpty());

    // Rows 2 and 3 (view rows 2 and 1): Enter takes their period, whole seconds written,
    // and the reloaded log still holds the later one with its fraction of a second.
    select_view_rows({1, 2});
    QTest::keyClick(log_table(), Qt::Key_Return);
    EXPECT_EQ(edit_start()->text(), QStringLiteral("2024/01/02 00:00:30"));
    EXPECT_EQ(edit_end()->text(), QStringLiteral("2024/01/03 00:00:45"));
    EXPECT_THAT(shown_ids(), ElementsAre(2, 3));

    // Without a selection Enter does nothing.
    log_table()->selectionModel()->clearSelection();
    // The emptied field shows whether Enter acted, since it would have written a start there. The
    // rows stay as they are because clearing the text alone does not reload.
    edit_start()->clear();
    // Key_Enter is the keypad key and Key_Return the main one. The two checks together cover both.
    QTest::keyClick(log_table(), Qt::Key_Enter);
    EXPECT_TRUE(edit_start()->text().isEmpty());
    EXPECT_THAT(shown_ids(), ElementsAre(2, 3));
}

TEST_F(GraphicStatsPage, panel_graph_and_links) {
    // Six rows; the best Ao5 is rows 1-5, the newest five are rows 2-6.
    for (const std::int64_t ms : {9000, 9100, 9200, 9300, 9400, 20000}) add(ms);
    add(10000, CODE_P2);  // 7: 12.000 everywhere
    shown_page();
    EXPECT_EQ(value("Count"), "7");
    // Rows 1-5 lose 9.0 and 9.4, and the mean of 9.1, 9.2 and 9.3 is 9.20. Rows 2-6 give 9.30, and
    // rows 3-7, with the +2 counted as 12.0, give 10.23.
    EXPECT_EQ(value("Best Ao5"), "9.20");
    EXPECT_EQ(value("Worst"), "20.00");

    // The graph plots every row at its final time, the +2 at 12 s.
    const auto& points = page->graph_widget->model.points();
    // Stops the test on a wrong count, because back() on an empty list is undefined.
    ASSERT_EQ(points.size(), 7u);
    EXPECT_DOUBLE_EQ(points.back().y, 12.0);

    click_link("Best%20Ao5");
    EXPECT_THAT(selected_ids(), ElementsAre(5, 4, 3, 2, 1));  // view order, newest first
    EXPECT_EQ(log_table()->currentIndex().row(), 2);      // the first found row, at view row 2
    // A link may also arrive as a full URL. Both forms have to lead to the same label.
    click_link("stat:///Worst");
    EXPECT_THAT(selected_ids(), ElementsAre(6));
    // Count has no rows behind it: the selection stays.
    click_link("Count");
    // Seven rows hold no window of 50, so this label has nothing to select.
    click_link("Best%20Ao50");
    EXPECT_THAT(selected_ids(), ElementsAre(6));

    // The histogram page redraws from the same rows.
    page->graph_options->setCurrentIndex(1);
    EXPECT_EQ(page->graph_widget->model.mode, GraphMode::HISTOGRAM);
    EXPECT_TRUE(page->graph_widget->model.hist_data().has_value());
}

TEST_F(GraphicStatsPage, only_dnfs_show_no_solves_and_an_empty_graph) {
    add(9000, CODE_DNF);
    add(8000, CODE_DNF);
    shown_page();
    EXPECT_EQ(panel_text(), "No solves recorded.");
    EXPECT_THAT(page->stat_highlights(), IsEmpty());
    EXPECT_TRUE(page->graph_widget->model.points().empty());
    // The log still lists both rows. Only the panel and the graph need a row with a time.
    EXPECT_EQ(page->log_proxy()->rowCount(), 2);
}

TEST_F(GraphicStatsPage, graph_options_follow_their_fields) {
    for (int i = 0; i < 12; ++i) add(10000 + 100 * i);
    shown_page();
    GraphModel& model = page->graph_widget->model;
    EXPECT_FALSE(page->edit_min->isEnabled());
    page->chk_auto_range->setChecked(false);
    EXPECT_TRUE(page->edit_min->isEnabled());
    EXPECT_FALSE(model.auto_range);
    // setText() does not emit editingFinished, so nothing reaches the model until the signal is
    // emitted by hand. One emit from edit_min applies both limits, as the check of the maximum
    // shows.
    page->edit_max->setText(QStringLiteral("45"));
    page->edit_min->setText(QStringLiteral("abc"));  // unreadable: its value stays
    emit page->edit_min->editingFinished();
    EXPECT_DOUBLE_EQ(model.manual_max_val, 45.0);
    EXPECT_DOUBLE_EQ(model.manual_min_val, 0.0);
    page->chk_ao5->setChecked(true);
    EXPECT_TRUE(model.show_ao5);
    EXPECT_FALSE(model.ao5_line().empty());

    page->graph_options->setCurrentIndex(1);
    // A width of 0 means automatic bins, while a positive one such as 0.5 is taken as it is. Here
    // too the signal of edit_min is enough to apply the field.
    page->edit_bin_width->setText(QStringLiteral("0"));
    emit page->edit_min->editingFinished();
    EXPECT_TRUE(model.auto_bin_width);
    page->edit_bin_width->setText(QStringLiteral("0.5"));
    emit page->edit_min->editingFinished();
    EXPECT_FALSE(model.auto_bin_width);
    EXPECT_DOUBLE_EQ(model.hist_bin_width, 0.5);
    // Each page has its own Auto Range.
    EXPECT_TRUE(model.auto_range);
}

TEST_F(GraphicStatsPage, status_changes_write_the_store_and_refresh_the_numbers) {
    add(10000);  // 1
    add(20000);  // 2
    add(30000);  // 3
    shown_page();
    EXPECT_EQ(value("Mean"), "20.00");
    select_view_rows({0, 1});  // rows 3 and 2

    // The Status submenu's entries follow its title after ">".
    const QStringList texts = context_menu(QStringLiteral("Status/DNF"));
    EXPECT_EQ(texts, (QStringList{"Copy Scramble", "Copy Reverse Scramble", "-", "Status", ">OK", ">+2", ">DNF", "-",
                                  "Delete"}));
    EXPECT_THAT(sql("SELECT id, penalty FROM graphic_solves ORDER BY id"), ElementsAre("1|0", "2|-1", "3|-1"));
    // Rows 2 and 3 are now DNFs and have no time, so row 1 alone sets both the mean and the worst.
    EXPECT_EQ(value("Mean"), "10.00");
    EXPECT_EQ(value("Worst"), "10.00");

    select_view_rows({0});  // row 3
    context_menu(QStringLiteral("Status/+2"));
    EXPECT_THAT(sql("SELECT id, penalty FROM graphic_solves ORDER BY id"), ElementsAre("1|0", "2|-1", "3|2"));
    // 30 s plus the two penalty seconds. Row 2 is still a DNF and does not compete.
    EXPECT_EQ(value("Worst"), "32.00");
    // Index 2 is a source row, counted oldest first, so this is id 3 and not the third line of the
    // view. The log keeps the raw time and marks the penalty, while the panel shows the sum.
    EXPECT_EQ(page->log_model()->data(page->log_model()->index(2, 1)).toString(), QStringLiteral("30.000+2"));
    select_view_rows({0, 1, 2});
    context_menu(QStringLiteral("Status/OK"));
    EXPECT_THAT(sql("SELECT id, penalty FROM graphic_solves ORDER BY id"), ElementsAre("1|0", "2|0", "3|0"));
    EXPECT_EQ(value("Mean"), "20.00");
    EXPECT_THAT(prompts.shown(), IsEmpty());

    // The store refuses: nothing changes, the user is told, and the page reloads.
    test::gui_connection(db)->exec(
        "CREATE TRIGGER refuse BEFORE UPDATE ON graphic_solves BEGIN SELECT RAISE(ABORT, 'read-only'); END");
    select_view_rows({0, 1});
    context_menu(QStringLiteral("Status/DNF"));
    EXPECT_THAT(sql("SELECT id, penalty FROM graphic_solves ORDER BY id"), ElementsAre("1|0", "2|0", "3|0"));
    // No prompt had been shown up to the trigger, so a count of one means a single warning for the
    // whole change, not one for each of the two rows.
    ASSERT_EQ(prompts.shown().size(), 1u);
    EXPECT_EQ(prompts.last().kind, QStringLiteral("warning"));
}

TEST_F(GraphicStatsPage, delete_asks_then_removes_the_rows) {
    for (int i = 0; i < 4; ++i) add(10000 + 1000 * i);
    shown_page();
    select_view_rows({0, 2});  // rows 4 and 2

    // The answer has to be set before the menu opens, because the question is asked while the
    // menu's action runs.
    prompts.answer(QMessageBox::No);
    context_menu(QStringLiteral("Delete"));
    EXPECT_EQ(prompts.last().title, QStringLiteral("Delete"));
    EXPECT_EQ(prompts.last().text, QStringLiteral("Delete 2 solve(s)?"));
    EXPECT_THAT(sql("SELECT id FROM graphic_solves ORDER BY id"), ElementsAre("1", "2", "3", "4"));

    // The rows are not selected again, so this also shows that answering No leaves the selection
    // in place.
    prompts.answer(QMessageBox::Yes);
    context_menu(QStringLiteral("Delete"));
    EXPECT_THAT(sql("SELECT id FROM graphic_solves ORDER BY id"), ElementsAre("1", "3"));
    EXPECT_THAT(shown_ids(), ElementsAre(1, 3));
    EXPECT_EQ(value("Count"), "2");
    // Rows 1 and 3 remain, with 10 s and 12 s.
    EXPECT_EQ(value("Mean"), "11.00");
}

TEST_F(GraphicStatsPage, copy_scrambles) {
    add(10000, CODE_OK, "solo", "Graphic Mode", 3, 0.0, "R U2 F'");  // 1
    add(11000, CODE_OK, "solo", "Graphic Mode", 3, 0.0, "");         // 2
    add(12000, CODE_OK, "solo", "Graphic Mode", 3, 0.0, "D L");      // 3
    shown_page();
    select_view_rows({0, 1, 2});  // rows 3, 2, 1
    context_menu(QStringLiteral("Copy Scramble"));
    // One scramble per line in view order, so row 3 comes before row 1.
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("D L\nR U2 F'"));
    context_menu(QStringLiteral("Copy Reverse Scramble"));
    // Three rows are selected but only one is reversed, the top one. "D L" is undone by taking its
    // moves backwards and inverting each, which gives L' D'.
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("L' D'"));
    select_view_rows({1});  // no scramble: the clipboard keeps its text
    context_menu(QStringLiteral("Copy Reverse Scramble"));
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("L' D'"));
}

TEST_F(GraphicStatsPage, recalculate_clears_the_filter_and_says_so) {
    add(10000, CODE_OK, "solo", "Graphic Mode");  // 1
    add(11000, CODE_OK, "solo", "Benchmark");     // 2
    shown_page();
    combo_source()->setCurrentIndex(combo_source()->findData(QStringLiteral("benchmark")));
    // A start after every row empties the page, so any row seen after the recalculation proves
    // that the period was dropped.
    edit_start()->setText(QStringLiteral("2030/01/01"));
    apply();
    EXPECT_THAT(shown_ids(), IsEmpty());

    QTest::mouseClick(button("btn_recalc"), Qt::LeftButton);
    EXPECT_TRUE(edit_start()->text().isEmpty());
    EXPECT_EQ(combo_source()->currentData().toString(), QStringLiteral("all_excl_bench"));
    // Row 2 belongs to the benchmark session, which the restored default source leaves out.
    EXPECT_THAT(shown_ids(), ElementsAre(1));
    EXPECT_EQ(prompts.last().kind, QStringLiteral("information"));
    EXPECT_EQ(prompts.last().title, QString::fromUtf8("再計算完了"));
    EXPECT_EQ(prompts.last().text, QString::fromUtf8("全件の統計を再計算しました。"));
    EXPECT_EQ(button("btn_recalc")->toolTip(), QString::fromUtf8("全ソルブの統計を再計算します"));
}

TEST_F(GraphicStatsPage, splitters_and_columns_keep_their_sizes_in_the_settings) {
    add(10000);
    SettingsManager& settings = SettingsManager::instance();
    // Stored before the page is built, since the page takes its widths and splitter sizes from the
    // settings. The list has one width for each of the log's six columns.
    settings.column_widths["graphic_stats_log_table"] = {61, 81, 71, 101, 201, 301};
    settings.splitter_sizes["graphic_stats_main"] = {250, 450};
    shown_page();
    EXPECT_EQ(log_table()->columnWidth(0), 61);
    EXPECT_EQ(log_table()->columnWidth(4), 201);

    log_table()->horizontalHeader()->resizeSection(1, 95);
    // A resized column is written to the settings at once, and in its own place: the list keeps
    // its six entries.
    EXPECT_EQ(settings.column_widths["graphic_stats_log_table"][1].get<int>(), 95);
    EXPECT_EQ(settings.column_widths["graphic_stats_log_table"].size(), 6u);

    // Too few stored widths: the defaults.
    settings.column_widths["graphic_stats_log_table"] = {10, 10};
    // The reload applies the stored widths again. A list that does not cover all the columns is
    // dropped as a whole, so column 0 gets 60 and not the stored 10.
    page->reload_data();
    EXPECT_EQ(log_table()->columnWidth(0), 60);
    EXPECT_EQ(log_table()->columnWidth(4), 500);

    for (auto [splitter, key] : {std::pair{child<QSplitter>("graphic_stats_main_splitter"), "graphic_stats_main"},
                                 std::pair{child<QSplitter>("graphic_stats_bottom_splitter"), "graphic_stats_bottom"}}) {
        SCOPED_TRACE(key);
        splitter->setSizes({300, 300});
        // setSizes() does not emit splitterMoved, which Qt sends when the handle is moved, so the
        // signal is emitted by hand to trigger the saving.
        emit splitter->splitterMoved(300, 1);
        const auto stored = settings.splitter_sizes[key];
        ASSERT_EQ(stored.size(), 2u);
        std::vector<int> sizes;
        // The splitter fits the requested sizes to the space it really has, so the stored values
        // are compared with what it reports and not with 300 and 300.
        for (int s : splitter->sizes()) sizes.push_back(s);
        EXPECT_EQ(stored.get<std::vector<int>>(), sizes);
    }
    // Saved to the file as well.
    EXPECT_TRUE(dir.read_file(QStringLiteral("app_settings.json")).contains("graphic_stats_bottom"));
}

}  // namespace
}  // namespace korvane
