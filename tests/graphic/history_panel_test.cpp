// Move-list editing in the History group of the Graphic Mode tab: the text mode and
// the context menu of single moves on a stored log (written back at once, with the
// backup that undoes it), on live moves (memory only), and under the stage-time
// editor's Move Edit.
#include "graphic/history_panel.h"

#include "core/main_window_services.h"
#include "core/settings_manager.h"
#include "graphic/move_list_editor_model.h"
#include "graphic/replay_controller.h"
#include "graphic/stage_time_edit_panel.h"
#include "graphic/visualizer_tab.h"
#include "storage/database_manager.h"
#include "storage/sql_probe.h"
#include "support/counting_main_window.h"
#include "support/scripted_prompts.h"
#include "graphic/visualizer_tab_parts.h"
#include "support/tab_parts.h"
#include "support/temp_dir.h"
#include "support/test_clock.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QListWidget>
#include <QMenu>
#include <QMessageBox>
#include <QPainter>
#include <QPushButton>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTextEdit>
#include <QTest>
#include <QTreeWidget>

#include <memory>

namespace korvane {
namespace {

using Moves = std::vector<ReplayMove>;
using test::printed_by;
using testing::Contains;
using testing::HasSubstr;
using testing::Not;

using Host = test::CountingMainWindow;

class HistoryPanelTest : public testing::Test {
protected:
    HistoryPanelTest() : settings(SettingsManager::reset_instance_for_tests(dir.file("app_settings.json"))) {
        tab = std::make_unique<VisualizerTab>(db, &host, clock);
        session = tab->current_session_id();
        editor = test::part<HistoryPanel>(*tab, "history_panel");
    }
    ~HistoryPanelTest() override {
        tab.reset();
        SettingsManager::clear_instance_for_tests();
    }

    std::int64_t save(std::int64_t total, const Moves& moves, const std::vector<StageSplit>& splits) {
        return db.save_time_attack(session, 1714566896.0, total, "R U", 0, splits, moves, 3, std::nullopt);
    }
    Moves stored(std::int64_t id) { return db.get_ta_log_details(id).value().moves; }
    void click_log(std::int64_t id) { test::click_log(*tab, id); }
    std::vector<std::string> history() const {
        std::vector<std::string> rows;
        for (int r = 0; r < test::part<QListWidget>(*tab, "lst_moves")->count(); ++r) rows.push_back(test::part<QListWidget>(*tab, "lst_moves")->item(r)->text().toStdString());
        return rows;
    }
    QListWidgetItem* row(const std::string& text) const {
        for (int r = 0; r < test::part<QListWidget>(*tab, "lst_moves")->count(); ++r)
            if (test::part<QListWidget>(*tab, "lst_moves")->item(r)->text().toStdString() == text) return test::part<QListWidget>(*tab, "lst_moves")->item(r);
        ADD_FAILURE() << "no row " << text;
        return nullptr;
    }
    // The menu a right click on the row would open (absent: none), as its entries.
    std::unique_ptr<QMenu> menu_on(const std::string& text) {
        QListWidgetItem* item = row(text);
        if (!item) return nullptr;
        return std::unique_ptr<QMenu>(
            editor->moves_context_menu(test::part<QListWidget>(*tab, "lst_moves")->visualItemRect(item).center()));
    }
    // "Add Move at End" from the menu of the list's empty area, below its last row.
    void add_move_at_end() {
        QListWidget* list = test::part<QListWidget>(*tab, "lst_moves");
        QPoint below(5, 5);
        if (list->count() > 0) {
            const QRect last = list->visualItemRect(list->item(list->count() - 1));
            below = QPoint(last.center().x(), last.bottom() + 10);
        }
        ASSERT_LT(below.y(), list->viewport()->height());
        std::unique_ptr<QMenu> menu(editor->moves_context_menu(below));
        ASSERT_TRUE(menu);
        ASSERT_EQ(entries(*menu), std::vector<std::string>{"Add Move at End"});
        menu->actions().front()->trigger();
    }
    static std::vector<std::string> entries(const QMenu& menu) {
        std::vector<std::string> out;
        for (QAction* a : menu.actions()) out.push_back(a->isSeparator() ? "-" : a->text().toStdString());
        return out;
    }
    void choose(const std::string& row_text, const QString& entry) {
        std::unique_ptr<QMenu> menu = menu_on(row_text);
        ASSERT_TRUE(menu);
        for (QAction* a : menu->actions()) {
            if (a->text() == entry) {
                a->trigger();
                return;
            }
        }
        ADD_FAILURE() << "no entry " << entry.toStdString();
    }
    void show_tab() {
        // The tab is a child of the host: the host is the window that is shown.
        host.resize(1600, 1000);
        tab->resize(1600, 1000);
        host.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&host));
        QApplication::processEvents();
    }

    test::TempDataDir dir;
    SettingsManager& settings;
    test::TestClock clock;
    DatabaseManager db{dir.file("replay_data.db"), "replay"};
    Host host;
    std::unique_ptr<VisualizerTab> tab;
    HistoryPanel* editor = nullptr;
    std::int64_t session = 1;
    test::ScriptedPrompts prompts;
};

TEST_F(HistoryPanelTest, the_text_mode_saves_into_its_log_and_the_backup_undoes_it) {
    const Moves original{{"y", -1000}, {"R'", 150}, {"U", 2000}};
    const std::int64_t id = save(2000, original, {{"Cross", 2000}});
    click_log(id);

    test::part<QPushButton>(*tab, "btn_history_edit_mode")->click();
    EXPECT_TRUE(editor->is_history_inline_edit_mode());
    EXPECT_EQ(test::part<QStackedWidget>(*tab, "history_stack")->currentIndex(), 1);
    EXPECT_TRUE(test::part<QPushButton>(*tab, "btn_history_save")->isVisibleTo(tab.get()));
    EXPECT_TRUE(test::part<QPushButton>(*tab, "btn_history_cancel")->isVisibleTo(tab.get()));
    EXPECT_EQ(test::part<QPushButton>(*tab, "btn_history_edit_mode")->styleSheet(), QStringLiteral("background-color: #4CAF50; color: white;"));
    EXPECT_EQ(test::part<QTextEdit>(*tab, "txt_history_edit")->toPlainText(), QStringLiteral("-1.000 y\n0.150 R'\n2.000 U"));

    // Cancel drops the text.
    test::part<QTextEdit>(*tab, "txt_history_edit")->setPlainText(QStringLiteral("0.5 D"));
    test::part<QPushButton>(*tab, "btn_history_cancel")->click();
    EXPECT_FALSE(editor->is_history_inline_edit_mode());
    EXPECT_EQ(test::part<QStackedWidget>(*tab, "history_stack")->currentIndex(), 0);
    EXPECT_FALSE(test::part<QPushButton>(*tab, "btn_history_save")->isVisibleTo(tab.get()));
    EXPECT_TRUE(test::part<QPushButton>(*tab, "btn_history_edit_mode")->styleSheet().isEmpty());
    EXPECT_EQ(stored(id), original);
    EXPECT_FALSE(editor->last_write_backup());

    // A line with a word for a time refuses the whole text: the box names the line and
    // the reason, the text stays open to be mended, and nothing is written.
    test::part<QPushButton>(*tab, "btn_history_edit_mode")->click();
    test::part<QTextEdit>(*tab, "txt_history_edit")->setPlainText(QStringLiteral("-1.000 y\n0.150 R'\nabc D\n1.0004 F\n2.000 U\n"));
    test::part<QPushButton>(*tab, "btn_history_save")->click();
    ASSERT_FALSE(prompts.shown().empty());
    EXPECT_EQ(prompts.shown().back().kind, QStringLiteral("warning"));
    EXPECT_EQ(prompts.shown().back().title, QStringLiteral("Moves Not Saved"));
    EXPECT_THAT(prompts.shown().back().text.toStdString(), HasSubstr("Line 3: abc D\n"));
    EXPECT_TRUE(editor->is_history_inline_edit_mode());
    EXPECT_EQ(test::part<QStackedWidget>(*tab, "history_stack")->currentIndex(), 1);
    EXPECT_EQ(stored(id), original);
    EXPECT_FALSE(editor->last_write_backup());

    // Mended, the text is written back and shown.
    test::part<QTextEdit>(*tab, "txt_history_edit")->setPlainText(QStringLiteral("-1.000 y\n0.150 R'\n1.0004 F\n2.000 U\n"));
    test::part<QPushButton>(*tab, "btn_history_save")->click();
    EXPECT_FALSE(editor->is_history_inline_edit_mode());
    EXPECT_FALSE(test::part<QPushButton>(*tab, "btn_history_edit_mode")->isChecked());
    EXPECT_EQ(test::part<QStackedWidget>(*tab, "history_stack")->currentIndex(), 0);
    const Moves edited{{"y", -1000}, {"R'", 150}, {"F", 1000}, {"U", 2000}};
    EXPECT_EQ(stored(id), edited);
    EXPECT_EQ(test::shown_solve(*tab).moves_log, edited);
    EXPECT_THAT(history(), Contains("1.000s: F"));

    // A text with no line at all changes nothing and leaves the text mode; one with
    // no readable line is refused, and Cancel then leaves it.
    test::part<QPushButton>(*tab, "btn_history_edit_mode")->click();
    test::part<QTextEdit>(*tab, "txt_history_edit")->setPlainText(QStringLiteral("\n  \n"));
    test::part<QPushButton>(*tab, "btn_history_save")->click();
    EXPECT_FALSE(editor->is_history_inline_edit_mode());
    EXPECT_EQ(stored(id), edited);
    test::part<QPushButton>(*tab, "btn_history_edit_mode")->click();
    test::part<QTextEdit>(*tab, "txt_history_edit")->setPlainText(QStringLiteral("nothing to read\n\n"));
    test::part<QPushButton>(*tab, "btn_history_save")->click();
    EXPECT_TRUE(editor->is_history_inline_edit_mode());
    EXPECT_THAT(prompts.shown().back().text.toStdString(), HasSubstr("Line 1: nothing to read\n"));
    test::part<QPushButton>(*tab, "btn_history_cancel")->click();
    EXPECT_FALSE(editor->is_history_inline_edit_mode());
    EXPECT_EQ(stored(id), edited);

    // The tab's Undo puts the moves back as they were before the last write-back.
    ASSERT_TRUE(editor->last_write_backup());
    ASSERT_TRUE(test::part<QPushButton>(*tab, "btn_undo")->isEnabled());
    prompts.answer(QMessageBox::Yes);
    test::part<QPushButton>(*tab, "btn_undo")->click();
    EXPECT_EQ(stored(id), original);
    EXPECT_EQ(test::shown_solve(*tab).moves_log, stored(id)) << "the log is shown again";
    EXPECT_FALSE(test::part<QPushButton>(*tab, "btn_undo")->isEnabled());
}

TEST_F(HistoryPanelTest, a_move_the_solves_puzzle_cannot_do_is_refused_with_its_line) {
    // A 4x4x4 solve of 2.263 s: "Rw'" is a 4x4x4 move but 3.000 s is after the end,
    // "X9" is no move at all, and a text whose line breaks were lost is several moves.
    const Moves original{{"R", 0}, {"Rw", 1000}, {"U", 2263}};
    const std::int64_t id = db.save_time_attack(session, 1714566896.0, 2263, "R U F", 0, {}, original, 4, std::nullopt);
    click_log(id);
    struct Case {
        const char* text;
        const char* says;
    };
    const Case cases[] = {
        {"0.000 R\n1.000 Rw\n3.000 Rw'", "Line 3: 3.000 Rw'\n3.000 s is after the end of the solve at 2.263 s."},
        {"0.000 R\n1.000 Rw\n2.000 X9", "Line 3: 2.000 X9\n\"X9\" is not a 4x4x4 move."},
        {"0.000 R\n1.500 U\n1.000 Rw", "Line 3: 1.000 Rw\n1.000 s is before the previous move at 1.500 s."},
        {"0.000 l'0.451 D0.752 F'1.212 r1.663 U",
         "Line 1: 0.000 l'0.451 D0.752 F'1.212 r1.663 U\n\"l'0.451 D0.752 F'1.212 r1.663 U\" is more than one move"},
    };
    show_tab();
    test::part<QPushButton>(*tab, "btn_history_edit_mode")->click();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        test::part<QTextEdit>(*tab, "txt_history_edit")->setPlainText(QString::fromUtf8(c.text));
        test::part<QPushButton>(*tab, "btn_history_save")->click();
        ASSERT_FALSE(prompts.shown().empty());
        EXPECT_EQ(prompts.shown().back().title, QStringLiteral("Moves Not Saved"));
        EXPECT_THAT(prompts.shown().back().text.toStdString(), HasSubstr(c.says));
        EXPECT_TRUE(editor->is_history_inline_edit_mode());
        EXPECT_EQ(stored(id), original);
    }
    EXPECT_FALSE(editor->last_write_backup());

    if (const QByteArray shot = qgetenv("KORVANE_SHOT_DIR"); !shot.isEmpty()) {
        // The box as a user sees it, beside the text it refers to.
        QMessageBox box(QMessageBox::Warning, prompts.shown().back().title, prompts.shown().back().text,
                        QMessageBox::Ok, &host);
        box.setTextFormat(Qt::PlainText);
        box.show();
        box.move(host.mapToGlobal(QPoint(500, 300)));
        QApplication::processEvents();
        QImage image = host.grab().toImage();
        QPainter painter(&image);
        painter.drawPixmap(host.mapFromGlobal(box.mapToGlobal(QPoint(0, 0))), box.grab());
        painter.end();
        image.save(QString::fromLocal8Bit(shot) + QStringLiteral("/history-refused-line.png"));
    }

    // The same text with the moves a 4x4x4 makes is saved.
    test::part<QTextEdit>(*tab, "txt_history_edit")->setPlainText(QStringLiteral("0.000 R\n1.000 Rw'\n2.263 3Rw2"));
    test::part<QPushButton>(*tab, "btn_history_save")->click();
    EXPECT_FALSE(editor->is_history_inline_edit_mode());
    EXPECT_EQ(stored(id), (Moves{{"R", 0}, {"Rw'", 1000}, {"3Rw2", 2263}}));
}

TEST_F(HistoryPanelTest, a_square1_slice_the_shape_blocks_is_refused_as_the_replay_would_skip_it) {
    // Scrambled by (1,0) and held as the view holds it (the default "z"), one more
    // (1,0) leaves a shape the slice cannot pass: the line is named and nothing stored.
    const Moves original{{"(-1,0)", 0}, {"/", 1200}, {"/", 2513}};
    const std::int64_t id = db.save_time_attack(session, 1714566896.0, 2513, "(1,0)", 0, {}, original, -1, std::nullopt);
    click_log(id);
    show_tab();
    test::part<QPushButton>(*tab, "btn_history_edit_mode")->click();
    test::part<QTextEdit>(*tab, "txt_history_edit")->setPlainText(QStringLiteral("0.000 (1,0)\n0.500 /\n2.513 (-1,0)"));
    test::part<QPushButton>(*tab, "btn_history_save")->click();
    ASSERT_FALSE(prompts.shown().empty());
    EXPECT_EQ(prompts.shown().back().title, QStringLiteral("Moves Not Saved"));
    EXPECT_THAT(prompts.shown().back().text.toStdString(),
                HasSubstr("Line 2: 0.500 /\n\"/\" cannot be made: the Square-1's shape blocks it after the moves before it."));
    EXPECT_TRUE(editor->is_history_inline_edit_mode());
    EXPECT_EQ(stored(id), original);

    if (const QByteArray shot = qgetenv("KORVANE_SHOT_DIR"); !shot.isEmpty()) {
        QMessageBox box(QMessageBox::Warning, prompts.shown().back().title, prompts.shown().back().text,
                        QMessageBox::Ok, &host);
        box.setTextFormat(Qt::PlainText);
        box.show();
        box.move(host.mapToGlobal(QPoint(500, 300)));
        QApplication::processEvents();
        QImage image = host.grab().toImage();
        QPainter painter(&image);
        painter.drawPixmap(host.mapFromGlobal(box.mapToGlobal(QPoint(0, 0))), box.grab());
        painter.end();
        image.save(QString::fromLocal8Bit(shot) + QStringLiteral("/square1-blocked-slice.png"));
    }

    // The slice where the shape lets it pass is saved.
    test::part<QTextEdit>(*tab, "txt_history_edit")->setPlainText(QStringLiteral("0.000 (1,0)\n0.500 (-1,0)\n2.513 /"));
    test::part<QPushButton>(*tab, "btn_history_save")->click();
    EXPECT_FALSE(editor->is_history_inline_edit_mode());
    EXPECT_EQ(stored(id), (Moves{{"(1,0)", 0}, {"(-1,0)", 500}, {"/", 2513}}));
}

TEST_F(HistoryPanelTest, a_single_edit_that_leaves_a_square1_slice_blocked_is_not_made) {
    // From (1,0) in the view's hold: (1,0) then (-1,0) leaves the top one step on, where
    // the slice passes; without the (-1,0), or with (-3,0) for it, the slice is blocked.
    const Moves original{{"(1,0)", 0}, {"(-1,0)", 500}, {"/", 2513}};
    const std::int64_t id = db.save_time_attack(session, 1714566896.0, 2513, "(1,0)", 0, {}, original, -1, std::nullopt);
    click_log(id);
    show_tab();
    prompts.answer(static_cast<int>(QMessageBox::Yes));
    choose("0.500s: (-1,0)", QStringLiteral("Delete Move"));
    ASSERT_EQ(prompts.shown().back().title, QStringLiteral("Moves Not Saved"));
    EXPECT_THAT(prompts.shown().back().text.toStdString(),
                HasSubstr("Move 2: /\n\"/\" cannot be made: the Square-1's shape blocks it"));
    EXPECT_EQ(stored(id), original);
    prompts.answer(QStringLiteral("(-3,0)"));
    choose("0.500s: (-1,0)", QStringLiteral("Edit Move Notation"));
    EXPECT_EQ(prompts.shown().back().title, QStringLiteral("Moves Not Saved"));
    EXPECT_EQ(stored(id), original);

    prompts.answer(QStringLiteral("(-2,0)"));
    choose("0.500s: (-1,0)", QStringLiteral("Edit Move Notation"));
    EXPECT_EQ(stored(id), (Moves{{"(1,0)", 0}, {"(-2,0)", 500}, {"/", 2513}}));
}

TEST_F(HistoryPanelTest, loading_another_log_drops_the_text_and_writes_nothing) {
    const Moves a{{"R", 0}, {"U", 1000}};
    const Moves b{{"F", 0}, {"D", 3000}};
    const std::int64_t log_a = save(1000, a, {});
    const std::int64_t log_b = save(3000, b, {});
    click_log(log_a);
    test::part<QPushButton>(*tab, "btn_history_edit_mode")->click();
    test::part<QTextEdit>(*tab, "txt_history_edit")->setPlainText(QStringLiteral("0.000 L\n1.000 B"));

    // Showing the same log again keeps the text.
    test::part<QPushButton>(*tab, "btn_first")->click();
    EXPECT_TRUE(editor->is_history_inline_edit_mode());

    click_log(log_b);
    EXPECT_FALSE(editor->is_history_inline_edit_mode());
    EXPECT_FALSE(test::part<QPushButton>(*tab, "btn_history_edit_mode")->isChecked());
    EXPECT_EQ(test::part<QStackedWidget>(*tab, "history_stack")->currentIndex(), 0);
    test::part<QPushButton>(*tab, "btn_history_save")->click();  // hidden; a stray click does nothing either
    EXPECT_EQ(stored(log_a), a);
    EXPECT_EQ(stored(log_b), b);
    EXPECT_EQ(test::shown_solve(*tab).moves_log, b);
}

TEST_F(HistoryPanelTest, the_context_menu_edits_the_row_s_own_move_and_writes_it_back) {
    const std::int64_t id =
        save(2000, {{"y", -2000}, {"x", -1000}, {"R", 0}, {"U", 1234}, {"F", 1500}}, {{"Cross", 1234}, {"PLL", 2000}});
    click_log(id);
    show_tab();
    ASSERT_EQ(history(), (std::vector<std::string>{"--- SCRAMBLE: R U ---", "Insp (-2.00s): y", "Insp (-1.00s): x",
                                                   "0.000 --- TIMER_START ---", "0.000s: R", "1.234s: U",
                                                   "--- Cross TPS: 1.62 (2 moves) (WCA) ---", "1.500s: F",
                                                   "--- PLL TPS: 1.31 (1 moves) (WCA) ---",
                                                   "--- FINISH TPS: 1.50 (3 moves) (WCA) ---"}));

    for (const char* marker : {"--- SCRAMBLE: R U ---", "0.000 --- TIMER_START ---",
                               "--- Cross TPS: 1.62 (2 moves) (WCA) ---", "--- FINISH TPS: 1.50 (3 moves) (WCA) ---"}) {
        SCOPED_TRACE(marker);
        EXPECT_FALSE(menu_on(marker));
    }
    std::unique_ptr<QMenu> menu = menu_on("0.000s: R");
    ASSERT_TRUE(menu);
    EXPECT_EQ(entries(*menu), (std::vector<std::string>{"Edit Move Notation", "Edit Move Time", "-", "Insert Move Before",
                                                        "Insert Move After", "-", "Delete Move"}));
    const QRect last = test::part<QListWidget>(*tab, "lst_moves")->visualItemRect(test::part<QListWidget>(*tab, "lst_moves")->item(test::part<QListWidget>(*tab, "lst_moves")->count() - 1));
    ASSERT_LT(last.bottom() + 10, test::part<QListWidget>(*tab, "lst_moves")->viewport()->height());
    menu.reset(editor->moves_context_menu(QPoint(last.center().x(), last.bottom() + 10)));
    ASSERT_TRUE(menu);
    EXPECT_EQ(entries(*menu), std::vector<std::string>{"Add Move at End"});

    QSignalSpy solves_changed(tab.get(), &VisualizerTab::graphic_solves_changed);
    // The R row after two inspection moves offers R and changes R.
    prompts.answer(QStringLiteral(" R2 "));
    choose("0.000s: R", QStringLiteral("Edit Move Notation"));
    EXPECT_EQ(prompts.last().title, QStringLiteral("Edit Move Notation"));
    EXPECT_EQ(prompts.last().text, QStringLiteral("Edit move notation:"));
    EXPECT_EQ(prompts.last().initial, QStringLiteral("R"));
    EXPECT_EQ(stored(id), (Moves{{"y", -2000}, {"x", -1000}, {"R2", 0}, {"U", 1234}, {"F", 2000}}));
    ASSERT_TRUE(editor->last_write_backup());
    const TimeAttackEditBackup first_backup = *editor->last_write_backup();
    EXPECT_EQ(solves_changed.count(), 1) << "the Stats tab reads the stored totals";

    // Insert before and after the U at 1.234 s, with its time.
    prompts.answer(QStringLiteral("D"));
    choose("1.234s: U", QStringLiteral("Insert Move Before"));
    EXPECT_EQ(prompts.last().title, QStringLiteral("Insert Move"));
    EXPECT_EQ(prompts.last().text, QStringLiteral("Enter move notation (e.g., R, U', F2):"));
    prompts.answer(QStringLiteral("B"));
    choose("1.234s: U", QStringLiteral("Insert Move After"));
    EXPECT_EQ(stored(id), (Moves{{"y", -2000}, {"x", -1000}, {"R2", 0}, {"D", 1234}, {"U", 1234}, {"B", 1234},
                                 {"F", 2000}}));
    EXPECT_NE(*editor->last_write_backup(), first_backup);  // each write-back replaces the backup

    // The time of the R2 between 0 and the D at 1.234 s.
    prompts.answer(0.5);
    choose("0.000s: R2", QStringLiteral("Edit Move Time"));
    EXPECT_EQ(prompts.last().title, QStringLiteral("Edit Move Time"));
    EXPECT_EQ(prompts.last().text, QStringLiteral("Edit time for 'R2'\n(Range: 0.000s - 1.234s)"));
    EXPECT_EQ(stored(id)[2], (ReplayMove{"R2", 500}));

    // Delete asks about the row's move; No keeps it, Yes removes it.
    prompts.answer(QMessageBox::No);
    choose("0.500s: R2", QStringLiteral("Delete Move"));
    EXPECT_EQ(prompts.last().title, QStringLiteral("Delete Move"));
    EXPECT_EQ(prompts.last().text, QStringLiteral("Delete move 'R2'?"));
    EXPECT_EQ(stored(id).size(), 7u);
    prompts.answer(QMessageBox::Yes);
    choose("0.500s: R2", QStringLiteral("Delete Move"));
    EXPECT_EQ(stored(id), (Moves{{"y", -2000}, {"x", -1000}, {"D", 1234}, {"U", 1234}, {"B", 1234}, {"F", 2000}}));

    // A move added at end ends on the total; the move before it keeps its time.
    prompts.answer(QStringLiteral("L"));
    add_move_at_end();
    EXPECT_EQ(prompts.last().title, QStringLiteral("Add Move"));
    EXPECT_EQ(stored(id).back(), (ReplayMove{"L", 2000}));
    EXPECT_THAT(history(), Contains("2.000s: L"));

    // Cancelled dialogs change nothing.
    const Moves before_cancel = stored(id);
    choose("1.234s: U", QStringLiteral("Edit Move Notation"));
    choose("1.234s: U", QStringLiteral("Insert Move Before"));
    choose("1.234s: U", QStringLiteral("Edit Move Time"));
    choose("1.234s: U", QStringLiteral("Delete Move"));
    EXPECT_EQ(stored(id), before_cancel);
}

TEST_F(HistoryPanelTest, a_failed_write_back_is_reported_and_keeps_the_moves) {
    const Moves original{{"R", 0}, {"U", 1000}};
    const std::int64_t id = save(1000, original, {});
    click_log(id);
    show_tab();
    test::make_fail(*test::gui_connection(db), "ta_replay_data", "UPDATE");
    prompts.answer(QStringLiteral("F"));
    const std::string printed = printed_by([&] { choose("0.000s: R", QStringLiteral("Edit Move Notation")); });
    EXPECT_THAT(printed, HasSubstr("[Edit] Error saving log"));
    EXPECT_EQ(prompts.last().kind, QStringLiteral("critical"));
    EXPECT_EQ(prompts.last().title, QStringLiteral("Error"));
    EXPECT_EQ(test::shown_solve(*tab).moves_log, original);
    EXPECT_EQ(stored(id), original);
    EXPECT_FALSE(editor->last_write_backup());
}

TEST_F(HistoryPanelTest, under_move_edit_a_time_edit_changes_only_the_list) {
    const Moves original{{"R", 0}, {"U", 1000}, {"F", 1500}, {"D", 2000}};
    const std::int64_t id = save(2000, original, {{"Cross", 2000}});
    click_log(id);
    show_tab();
    // The stage-time editor open with Move Edit.
    test::part<QPushButton>(*tab, "btn_edit_start")->click();
    test::part<QCheckBox>(*tab, "chk_move_edit")->click();
    ASSERT_TRUE(test::part<StageTimeEditPanel>(*tab, "stage_time_edit_panel")->is_move_edit_mode());
    prompts.answer(1.2);
    choose("1.000s: U", QStringLiteral("Edit Move Time"));
    EXPECT_EQ(prompts.last().text, QStringLiteral("Edit time for 'U'\n(Range: 0.000s - 1.500s)"));
    EXPECT_EQ(stored(id), original);
    EXPECT_EQ(test::shown_solve(*tab).moves_log[1], (ReplayMove{"U", 1200}));
    // The list is rebuilt from the moves in memory.
    EXPECT_EQ(history(), (std::vector<std::string>{"--- SCRAMBLE: R U ---", "0.000s: R", "1.200s: U", "1.500s: F",
                                                   "2.000s: D"}));
    EXPECT_FALSE(editor->last_write_backup());
}

TEST_F(HistoryPanelTest, without_a_stored_log_the_edits_stay_in_memory) {
    show_tab();
    test::shown_solve(*tab).current_scramble = "F2";
    test::shown_solve(*tab).moves_log = {{"y", -500}, {"R", 0}, {"U", 800}};
    editor->show_moves(test::shown_solve(*tab).current_scramble, test::shown_solve(*tab).moves_log);
    EXPECT_EQ(history(), (std::vector<std::string>{"--- SCRAMBLE: F2 ---", "Insp (-0.50s): y", "0.000s: R", "0.800s: U"}));
    test::part<QListWidget>(*tab, "lst_moves")->setCurrentRow(2);

    prompts.answer(QStringLiteral("R'"));
    choose("0.000s: R", QStringLiteral("Edit Move Notation"));
    EXPECT_EQ(test::shown_solve(*tab).moves_log, (Moves{{"y", -500}, {"R'", 0}, {"U", 800}}));
    EXPECT_EQ(history()[2], "0.000s: R'");
    EXPECT_EQ(test::part<QListWidget>(*tab, "lst_moves")->currentRow(), 2);  // the selection survives the rebuild
    EXPECT_FALSE(editor->last_write_backup());

    // The text mode rebuilds the whole display from memory.
    test::part<QPushButton>(*tab, "btn_history_edit_mode")->click();
    test::shown_solve(*tab).controller->final_display_time = 800;
    test::part<QTextEdit>(*tab, "txt_history_edit")->setPlainText(QStringLiteral("-0.500 y\n0.000 R'\n0.400 U2\n0.800 F"));
    test::part<QPushButton>(*tab, "btn_history_save")->click();
    EXPECT_EQ(test::shown_solve(*tab).moves_log, (Moves{{"y", -500}, {"R'", 0}, {"U2", 400}, {"F", 800}}));
    EXPECT_THAT(history(), Contains("0.400s: U2"));
    EXPECT_THAT(history(), Contains("0.000 --- TIMER_START ---"));

    // A text whose moves were replaced meanwhile (a new live solve) is not written over them.
    test::part<QPushButton>(*tab, "btn_history_edit_mode")->click();
    test::part<QTextEdit>(*tab, "txt_history_edit")->setPlainText(QStringLiteral("0.000 D"));
    test::shown_solve(*tab).moves_log = {{"L", 0}, {"B", 700}};
    test::part<QPushButton>(*tab, "btn_history_save")->click();
    EXPECT_FALSE(editor->is_history_inline_edit_mode());
    EXPECT_EQ(test::shown_solve(*tab).moves_log, (Moves{{"L", 0}, {"B", 700}}));

    // An empty move list adds nothing at the end.
    test::shown_solve(*tab).moves_log.clear();
    add_move_at_end();
    EXPECT_TRUE(test::shown_solve(*tab).moves_log.empty());
    EXPECT_THAT(prompts.shown().back().title, Not(QStringLiteral("Add Move")));
}

}  // namespace
}  // namespace korvane
