// The stage-time editor on the Graphic Mode tab, driven as a user drives it: the
// buttons clicked, values typed into the splits table's cells, Lock boxes, a double
// click for the quick lap edit, the prompts answered by a script. What a save and an
// undo leave in the store is read back from it.
#include "graphic/visualizer_tab.h"

#include "core/main_window_services.h"
#include "core/settings_manager.h"
#include "core/translation_manager.h"
#include "graphic/stage_time_edit_panel.h"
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

#include <QCheckBox>
#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>

#include <memory>

namespace korvane {
namespace {

using test::printed_by;
using testing::HasSubstr;

using Host = test::CountingMainWindow;

constexpr double MAY_1 = 1714566896.0;

// Four stages of two moves each and an inspection rotation: Cross 2.00, F2L #1
// 5.00, OLL 8.00, PLL 10.00, total 10.00.
const std::vector<StageSplit> FOUR_STAGES{{"Cross", 2000}, {"F2L #1", 5000}, {"OLL", 8000}, {"PLL", 10000}};
const std::vector<ReplayMove> FOUR_STAGE_MOVES{{"x", -500}, {"R", 500},  {"U", 1500}, {"R'", 3000}, {"U'", 5000},
                                               {"F", 6000}, {"R", 8000}, {"U", 9000}, {"R'", 10000}};

class VisualizerEditTest : public testing::Test {
protected:
    VisualizerEditTest() : settings(SettingsManager::reset_instance_for_tests(dir.file("app_settings.json"))) {
        TranslationManager::set_language("en");
        host.resize(1500, 950);
        tab = std::make_unique<VisualizerTab>(db, &host, clock);
        // As the main window does: the tab's notice marks the Graphic Mode statistics.
        QObject::connect(tab.get(), &VisualizerTab::graphic_solves_changed, &host,
                         [this] { host.mark_graphic_stats_needs_update(); });
        tab->resize(host.size());
        host.show();
        session = tab->current_session_id();
        log_a = db.save_time_attack(session, MAY_1, 10000, "R U R' U'", 0, FOUR_STAGES, FOUR_STAGE_MOVES, 3);
        log_b = db.save_time_attack(session, MAY_1, 7000, "F R U", 0, {{"Cross", 3000}, {"PLL", 7000}},
                                    {{"F", 1000}, {"R", 7000}}, 3);
    }
    ~VisualizerEditTest() override {
        tab.reset();
        SettingsManager::clear_instance_for_tests();
        TranslationManager::set_language(language);
    }

    void open_log(std::int64_t id) {
        test::shown_solve(*tab).active_log_id = id;
        test::shown_solve(*tab).load_replay(id);
    }
    void click(QPushButton* button) { QTest::mouseClick(button, Qt::LeftButton); }
    StageTimeEditPanel& editor() { return *test::part<StageTimeEditPanel>(*tab, "stage_time_edit_panel"); }
    QTableWidget& table() { return *test::part<QTableWidget>(*tab, "tbl_splits"); }
    int row_of(const QString& stage) {
        for (int r = 0; r < table().rowCount(); ++r)
            if (table().item(r, 0) && table().item(r, 0)->text() == stage) return r;
        return -1;
    }
    QString cell(const QString& stage, int col) { return table().item(row_of(stage), col)->text(); }
    QCheckBox* lock(const QString& stage) { return qobject_cast<QCheckBox*>(table().cellWidget(row_of(stage), 3)); }
    bool editable(const QString& stage, int col) {
        return (table().item(row_of(stage), col)->flags() & Qt::ItemIsEditable) != 0;
    }
    QColor background(const QString& stage, int col) { return table().item(row_of(stage), col)->background().color(); }
    // Types into a cell through its editor and commits with Return (or leaves the
    // editor open), as a user does; false when the cell offers no editor.
    bool type_into(const QString& stage, int col, const QString& text, bool press_return = true) {
        QTableWidgetItem* item = table().item(row_of(stage), col);
        if (item == nullptr || !(item->flags() & Qt::ItemIsEditable)) return false;
        table().setCurrentItem(item);
        table().editItem(item);
        auto* editor = table().viewport()->findChild<QLineEdit*>();
        if (editor == nullptr) return false;
        editor->selectAll();
        QTest::keyClicks(editor, text);
        if (!press_return) return true;
        QTest::keyClick(editor, Qt::Key_Return);
        // The delegate commits and closes the editor through a queued call.
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return true;
    }
    void double_click(const QString& stage, int col) {
        QTableWidgetItem* item = table().item(row_of(stage), col);
        table().scrollToItem(item);
        const QPoint at = table().visualItemRect(item).center();
        // A double click's second press, as the window system delivers it after the first click.
        QTest::mouseClick(table().viewport(), Qt::LeftButton, {}, at);
        QTest::mouseDClick(table().viewport(), Qt::LeftButton, {}, at);
    }
    std::vector<std::string> stored(std::int64_t id) {
        return test::rows(*test::gui_connection(db),
                          "SELECT l.time_ms, l.splits, hex(d.moves_compressed) FROM ta_logs l LEFT JOIN ta_replay_data d "
                          "ON d.log_id = l.id WHERE l.id = " + std::to_string(id));
    }
    std::vector<ReplayMove> stored_moves(std::int64_t id) { return db.get_ta_log_details(id)->moves; }
    std::vector<StageSplit> stored_splits(std::int64_t id) { return db.get_ta_log_details(id)->splits; }
    std::vector<QString> shown_kinds() const {
        std::vector<QString> kinds;
        for (const auto& s : prompts.shown()) kinds.push_back(s.kind + ":" + s.title);
        return kinds;
    }

    const std::string language = TranslationManager::current_lang();
    test::TempDataDir dir;
    SettingsManager& settings;
    test::TestClock clock;
    DatabaseManager db{dir.file("replay_data.db"), "replay"};
    test::ScriptedPrompts prompts;
    Host host;
    std::unique_ptr<VisualizerTab> tab;
    std::int64_t session = 1;
    std::int64_t log_a = 0;
    std::int64_t log_b = 0;
};

// The editor opens only on a stored log with something to edit.
TEST_F(VisualizerEditTest, opening_without_data_or_without_a_stored_log_warns) {
    click(test::part<QPushButton>(*tab, "btn_edit_start"));
    ASSERT_EQ(prompts.shown().size(), 1u);
    EXPECT_EQ(prompts.last().title, QStringLiteral("Warning"));
    EXPECT_EQ(prompts.last().text, QStringLiteral("No data to edit. Please select a replay log."));

    // A live solve's moves, not stored as a log on display.
    test::shown_solve(*tab).moves_log = {{"R", 500}, {"U", 900}};
    click(test::part<QPushButton>(*tab, "btn_edit_start"));
    ASSERT_EQ(prompts.shown().size(), 2u);
    EXPECT_EQ(prompts.last().title, QStringLiteral("Warning"));
    EXPECT_EQ(prompts.last().text, korvane::tr("edit_mode_select_log"));
    EXPECT_EQ(prompts.last().text, QStringLiteral("Please select a replay log to edit."));
    EXPECT_FALSE(editor().is_time_edit_mode());
    EXPECT_FALSE(test::part<QPushButton>(*tab, "btn_edit_save")->isVisible());
}

// Opening: the buttons swap, Time and TPS cells of the stages become editable in
// their colours, "F2L All" and the total stay fixed until the "ALL" box is cleared.
TEST_F(VisualizerEditTest, edit_mode_makes_stage_cells_editable_in_their_colours) {
    const std::int64_t with_f2l_all = db.save_time_attack(
        session, MAY_1, 10000, "R U", 0,
        {{"Cross", 2000}, {"F2L #1", 5000}, {"F2L #4", 7000}, {"F2L All", 7000}, {"PLL", 10000}},
        {{"R", 1000}, {"U", 4000}, {"R'", 6000}, {"U'", 9000}}, 3);
    open_log(with_f2l_all);
    EXPECT_EQ(table().editTriggers(), QAbstractItemView::NoEditTriggers);  // outside the editor nothing is typed
    click(test::part<QPushButton>(*tab, "btn_edit_start"));
    ASSERT_TRUE(editor().is_time_edit_mode());
    EXPECT_TRUE(prompts.shown().empty());
    EXPECT_FALSE(test::part<QPushButton>(*tab, "btn_edit_start")->isVisible());
    EXPECT_TRUE(test::part<QPushButton>(*tab, "btn_edit_save")->isVisible());
    EXPECT_TRUE(test::part<QPushButton>(*tab, "btn_edit_cancel")->isVisible());
    EXPECT_TRUE(test::part<QCheckBox>(*tab, "chk_move_edit")->isVisible());
    EXPECT_FALSE(test::part<QCheckBox>(*tab, "chk_move_edit")->isChecked());
    EXPECT_TRUE(test::part<QLabel>(*tab, "lbl_edit_info")->isVisible());
    EXPECT_EQ(test::part<QLabel>(*tab, "lbl_edit_info")->text(), QStringLiteral("Target: 10.00s | Free(4): ~2.50s each"));

    EXPECT_NE(table().editTriggers(), QAbstractItemView::NoEditTriggers);
    for (const QString& stage : {QStringLiteral("Cross"), QStringLiteral("F2L #4"), QStringLiteral("PLL")}) {
        SCOPED_TRACE(stage.toStdString());
        EXPECT_FALSE(editable(stage, 0));
        EXPECT_TRUE(editable(stage, 1));
        EXPECT_TRUE(editable(stage, 2));
        EXPECT_EQ(background(stage, 1), QColor(60, 60, 80));
        EXPECT_EQ(background(stage, 2), QColor(60, 80, 60));
    }
    EXPECT_FALSE(editable(QStringLiteral("F2L All"), 1));
    EXPECT_FALSE(type_into(QStringLiteral("F2L All"), 1, QStringLiteral("9")));
    EXPECT_FALSE(editable(QStringLiteral("ALL"), 1));
    EXPECT_EQ(background(QStringLiteral("ALL"), 1), QColor(0, 0, 0, 0));

    lock(QStringLiteral("ALL"))->click();
    EXPECT_TRUE(editable(QStringLiteral("ALL"), 1));
    EXPECT_EQ(background(QStringLiteral("ALL"), 1), QColor(80, 60, 60));
    EXPECT_FALSE(editable(QStringLiteral("ALL"), 2));
    lock(QStringLiteral("ALL"))->click();
    EXPECT_FALSE(editable(QStringLiteral("ALL"), 1));

    // Typing "F2L #4" 8 moves "F2L All" along in the display.
    ASSERT_TRUE(type_into(QStringLiteral("F2L #4"), 1, QStringLiteral("8")));
    // (the typed cumulative time less the laps before it: 3.00 s; the three free laps share 7.00 s)
    EXPECT_EQ(cell(QStringLiteral("F2L #4"), 1), QStringLiteral("7.67s (+3.00)"));
    EXPECT_EQ(cell(QStringLiteral("F2L All"), 1), QStringLiteral("7.67s (+5.33)"));

    // KORVANE_EDIT_SHOT=<file.png> saves a picture of the tab in this state, to look at.
    if (const QByteArray shot = qgetenv("KORVANE_EDIT_SHOT"); !shot.isEmpty())
        host.grab().save(QString::fromLocal8Bit(shot));
}

// Typed values reach the work data; the information line, the cells and the Lock
// boxes follow. A text that is not a number leaves everything as it was.
TEST_F(VisualizerEditTest, typed_values_update_the_line_the_cells_and_the_locks) {
    open_log(log_a);
    lock(QStringLiteral("OLL"))->click();  // set outside the editor: the work data starts unlocked
    click(test::part<QPushButton>(*tab, "btn_edit_start"));
    EXPECT_FALSE(lock(QStringLiteral("OLL"))->isChecked());

    ASSERT_TRUE(type_into(QStringLiteral("F2L #1"), 1, QStringLiteral("+3")));
    EXPECT_EQ(test::part<QLabel>(*tab, "lbl_edit_info")->text(), QStringLiteral("Target: 10.00s | Rel(1): +3.00s | Free(3): ~2.33s each"));
    EXPECT_EQ(test::part<QLabel>(*tab, "lbl_edit_info")->styleSheet(), QStringLiteral("color: #888; font-size: 10px;"));
    EXPECT_TRUE(lock(QStringLiteral("F2L #1"))->isChecked());
    EXPECT_EQ(cell(QStringLiteral("F2L #1"), 1), QStringLiteral("5.33s (+3.00)"));
    EXPECT_EQ(cell(QStringLiteral("Cross"), 1), QStringLiteral("2.33s (~2.33)"));

    ASSERT_TRUE(type_into(QStringLiteral("Cross"), 2, QStringLiteral("0.5")));  // 2 moves at 0.5 TPS: 4.00 s
    EXPECT_EQ(cell(QStringLiteral("Cross"), 1), QStringLiteral("4.00s (+4.00)"));
    EXPECT_EQ(cell(QStringLiteral("Cross"), 2), QStringLiteral("0.50(2)"));
    EXPECT_TRUE(lock(QStringLiteral("Cross"))->isChecked());

    const QString before = test::part<QLabel>(*tab, "lbl_edit_info")->text();
    ASSERT_TRUE(type_into(QStringLiteral("OLL"), 1, QStringLiteral("soon")));
    EXPECT_EQ(test::part<QLabel>(*tab, "lbl_edit_info")->text(), before);
    EXPECT_EQ(cell(QStringLiteral("OLL"), 1), QStringLiteral("8.50s (~1.50)"));
    EXPECT_FALSE(lock(QStringLiteral("OLL"))->isChecked());

    // Clearing a box frees the stage again.
    lock(QStringLiteral("Cross"))->click();
    EXPECT_EQ(test::part<QLabel>(*tab, "lbl_edit_info")->text(), QStringLiteral("Target: 10.00s | Rel(1): +3.00s | Free(3): ~2.33s each"));
    // Locked laps beyond the target turn the line red.
    ASSERT_TRUE(type_into(QStringLiteral("Cross"), 1, QStringLiteral("+8")));
    EXPECT_EQ(test::part<QLabel>(*tab, "lbl_edit_info")->styleSheet(), QStringLiteral("color: red; font-size: 10px;"));
}

// A smart cube records a half turn as two quarter turns. The editor counts every
// turn of a stage, the splits table (with WCA Opt on) counts such a pair once: after
// a save both show the stage's new time, and the counts differ by the pairs only.
TEST_F(VisualizerEditTest, a_saved_xxxx_cross_shows_its_time_and_both_counts) {
    const std::vector<std::string> cross_turns{"R", "R", "U'", "F", "F", "D'", "L", "L", "B'", "U", "U",
                                               "R'", "D", "D", "F'", "B", "B", "L'", "R", "R", "D",
                                               "L", "L", "U'", "D", "D", "B", "F'", "R'"};
    ASSERT_EQ(cross_turns.size(), 29u);  // 9 pairs and 11 single turns: 20 by the WCA rule
    std::vector<ReplayMove> moves{{"y", -300}};
    for (std::size_t i = 0; i < cross_turns.size(); ++i)
        moves.push_back({cross_turns[i], static_cast<std::int64_t>(4000 * (i + 1) / cross_turns.size())});
    for (const ReplayMove& m : std::vector<ReplayMove>{{"R", 4800}, {"U", 5400}, {"R'", 6000},
                                                       {"F", 6800}, {"U'", 7400}, {"F'", 8000}})
        moves.push_back(m);
    const std::int64_t log = db.save_time_attack(
        session, MAY_1, 8000, "L2 U2 L2 F D2 F L2 U2 F D2 B2 F D L D F2 D' R' B' L2", 0,
        {{"XXXX Cross", 4000}, {"F2L All", 4000}, {"OLL", 6000}, {"PLL", 8000}}, moves, 3);
    open_log(log);
    const QString xxxx = QStringLiteral("XXXX Cross");
    EXPECT_EQ(cell(xxxx, 2), QStringLiteral("5.00 (20)"));  // 20 turns by the WCA rule in 4.00 s

    click(test::part<QPushButton>(*tab, "btn_edit_start"));
    ASSERT_TRUE(type_into(xxxx, 1, QStringLiteral("3.00")));
    EXPECT_EQ(cell(xxxx, 1), QStringLiteral("3.00s (+3.00)"));
    EXPECT_EQ(cell(xxxx, 2), QStringLiteral("9.67(29)"));  // the editor counts every turn
    click(test::part<QPushButton>(*tab, "btn_edit_save"));
    ASSERT_EQ(prompts.last().title, QStringLiteral("Saved"));

    const std::vector<StageSplit> splits = stored_splits(log);
    ASSERT_EQ(splits.size(), 4u);
    EXPECT_EQ(splits[0], (StageSplit{"XXXX Cross", 3000}));
    EXPECT_EQ(splits[1], (StageSplit{"F2L All", 3000}));
    // Every turn of the stage is still inside it, at its new time.
    const std::vector<ReplayMove> saved = stored_moves(log);
    ASSERT_EQ(saved.size(), moves.size());
    for (std::size_t i = 1; i <= cross_turns.size(); ++i) {
        EXPECT_EQ(saved[i].move, cross_turns[i - 1]);
        EXPECT_GT(saved[i].time, 0);
        EXPECT_LE(saved[i].time, 3000);
    }
    EXPECT_EQ(cell(xxxx, 1), QStringLiteral("3.00s (+3.00)"));
    EXPECT_EQ(cell(xxxx, 2), QStringLiteral("6.67 (20)"));  // the WCA rule: each pair once
    test::part<QCheckBox>(*tab, "chk_wca_opt")->setChecked(false);
    EXPECT_EQ(cell(xxxx, 2), QStringLiteral("9.67 (29)"));  // every turn, as the editor counted
}

// Save writes the split times and the spread moves into the log, reloads it and says
// so; Undo asks, then puts every byte back.
TEST_F(VisualizerEditTest, save_writes_the_log_and_undo_puts_the_rows_back) {
    const std::vector<std::string> before = stored(log_a);
    const std::vector<std::string> other = stored(log_b);
    open_log(log_a);
    click(test::part<QPushButton>(*tab, "btn_edit_start"));
    ASSERT_TRUE(type_into(QStringLiteral("Cross"), 1, QStringLiteral("4")));
    click(test::part<QPushButton>(*tab, "btn_edit_save"));

    ASSERT_EQ(prompts.shown().size(), 1u);
    EXPECT_EQ(prompts.last().kind, QStringLiteral("information"));
    EXPECT_EQ(prompts.last().title, QStringLiteral("Saved"));
    EXPECT_EQ(prompts.last().text, QStringLiteral("Lap times have been saved successfully."));
    EXPECT_EQ(stored_splits(log_a),
              (std::vector<StageSplit>{{"Cross", 4000}, {"F2L #1", 6000}, {"OLL", 8000}, {"PLL", 10000}}));
    // Each stage's two moves at its middle and its end; the inspection turn stays.
    EXPECT_EQ(stored_moves(log_a), (std::vector<ReplayMove>{{"x", -500}, {"R", 2000}, {"U", 4000}, {"R'", 5000},
                                                            {"U'", 6000}, {"F", 7000}, {"R", 8000}, {"U", 9000},
                                                            {"R'", 10000}}));
    EXPECT_EQ(db.get_ta_log_details(log_a)->total_time, 10000);
    EXPECT_EQ(stored(log_b), other);
    EXPECT_EQ(host.graphic_stats_marks, 1);  // the Stats tab reads the stored totals
    // Closed and shown again from the store.
    EXPECT_FALSE(editor().is_time_edit_mode());
    EXPECT_TRUE(test::part<QPushButton>(*tab, "btn_edit_start")->isVisible());
    EXPECT_FALSE(test::part<QPushButton>(*tab, "btn_edit_save")->isVisible());
    EXPECT_FALSE(test::part<QLabel>(*tab, "lbl_edit_info")->isVisible());
    EXPECT_EQ(table().editTriggers(), QAbstractItemView::NoEditTriggers);
    EXPECT_EQ(test::shown_solve(*tab).splits, stored_splits(log_a));
    EXPECT_EQ(cell(QStringLiteral("Cross"), 0), QStringLiteral("Cross"));
    EXPECT_THAT(cell(QStringLiteral("Cross"), 1).toStdString(), testing::StartsWith("4.00"));
    EXPECT_TRUE(test::part<QPushButton>(*tab, "btn_undo")->isEnabled());

    // Undo, answered No first: nothing changes.
    prompts.clear();
    prompts.answer(QMessageBox::No);
    click(test::part<QPushButton>(*tab, "btn_undo"));
    EXPECT_EQ(shown_kinds(), (std::vector<QString>{"question:Confirm Undo"}));
    EXPECT_EQ(prompts.last().text, QStringLiteral("Restore the data to the state before last save?"));
    EXPECT_NE(stored(log_a), before);

    prompts.clear();
    prompts.answer(QMessageBox::Yes);
    click(test::part<QPushButton>(*tab, "btn_undo"));
    EXPECT_EQ(shown_kinds(), (std::vector<QString>{"question:Confirm Undo", "information:Undo"}));
    EXPECT_EQ(prompts.last().text, QStringLiteral("Changes have been undone."));
    EXPECT_EQ(stored(log_a), before);  // total, splits text and the move blob's hex
    EXPECT_EQ(test::shown_solve(*tab).splits, FOUR_STAGES);
    EXPECT_FALSE(test::part<QPushButton>(*tab, "btn_undo")->isEnabled());
    EXPECT_EQ(host.graphic_stats_marks, 2);

    prompts.clear();
    click(test::part<QPushButton>(*tab, "btn_undo"));  // disabled: the click does nothing
    EXPECT_TRUE(prompts.shown().empty());
    // Even with the button enabled, there is nothing to undo.
    test::part<QPushButton>(*tab, "btn_undo")->setEnabled(true);
    test::part<QPushButton>(*tab, "btn_undo")->click();
    EXPECT_EQ(prompts.last().text, QStringLiteral("No changes to undo."));
}

// The total typed into the "ALL" row, and Move Edit, which keeps move times as
// they were edited in memory.
TEST_F(VisualizerEditTest, a_new_total_and_move_edit_are_saved) {
    open_log(log_a);
    click(test::part<QPushButton>(*tab, "btn_edit_start"));
    lock(QStringLiteral("ALL"))->click();
    ASSERT_TRUE(type_into(QStringLiteral("ALL"), 1, QStringLiteral("1:05.4")));
    EXPECT_EQ(cell(QStringLiteral("ALL"), 1), QStringLiteral("65.40s"));
    ASSERT_TRUE(type_into(QStringLiteral("ALL"), 1, QStringLiteral("1:05.5")));
    EXPECT_EQ(cell(QStringLiteral("ALL"), 1), QStringLiteral("65.50s"));
    click(test::part<QPushButton>(*tab, "btn_edit_save"));
    EXPECT_EQ(db.get_ta_log_details(log_a)->total_time, 65500);
    EXPECT_EQ(stored_splits(log_a),
              (std::vector<StageSplit>{{"Cross", 16375}, {"F2L #1", 32750}, {"OLL", 49125}, {"PLL", 65500}}));

    // A value left in an open cell editor is taken by Save (the click moves the focus
    // to the tab, and the editor commits as it loses it).
    prompts.clear();
    click(test::part<QPushButton>(*tab, "btn_edit_start"));
    lock(QStringLiteral("ALL"))->click();
    ASSERT_TRUE(type_into(QStringLiteral("ALL"), 1, QStringLiteral("70"), false));
    click(test::part<QPushButton>(*tab, "btn_edit_save"));
    EXPECT_EQ(shown_kinds(), (std::vector<QString>{"information:Saved"}));
    EXPECT_EQ(db.get_ta_log_details(log_a)->total_time, 70000);
    EXPECT_EQ(stored_splits(log_a),
              (std::vector<StageSplit>{{"Cross", 17500}, {"F2L #1", 35000}, {"OLL", 52500}, {"PLL", 70000}}));

    prompts.clear();
    click(test::part<QPushButton>(*tab, "btn_edit_start"));
    test::part<QCheckBox>(*tab, "chk_move_edit")->click();
    ASSERT_TRUE(editor().is_move_edit_mode());
    EXPECT_EQ(test::part<QLabel>(*tab, "lbl_edit_info")->text(), QStringLiteral("Move Edit Mode: Edit individual move times in History"));
    for (const QString& stage : {QStringLiteral("Cross"), QStringLiteral("PLL"), QStringLiteral("ALL")}) {
        EXPECT_TRUE(lock(stage)->isChecked());
        EXPECT_FALSE(lock(stage)->isEnabled());
    }
    test::shown_solve(*tab).moves_log[2].time = 9000;  // as the History list's editor sets one move
    click(test::part<QPushButton>(*tab, "btn_edit_save"));
    EXPECT_EQ(prompts.last().title, QStringLiteral("Saved"));
    const std::vector<ReplayMove> moves = stored_moves(log_a);
    ASSERT_EQ(moves.size(), 9u);
    EXPECT_EQ(moves[2], (ReplayMove{"U", 9000}));  // not spread again
    EXPECT_EQ(moves.back().time, 70000);
    EXPECT_EQ(stored_splits(log_a).back().time, 70000);

    // Move Edit off again: the boxes come back, the stages stay locked.
    click(test::part<QPushButton>(*tab, "btn_edit_start"));
    test::part<QCheckBox>(*tab, "chk_move_edit")->click();
    test::part<QCheckBox>(*tab, "chk_move_edit")->click();
    EXPECT_TRUE(lock(QStringLiteral("Cross"))->isEnabled());
    EXPECT_TRUE(lock(QStringLiteral("Cross"))->isChecked());
    EXPECT_EQ(test::part<QLabel>(*tab, "lbl_edit_info")->text(), QStringLiteral("Target: 70.00s | Abs: 70.00s"));
}

// A log without splits: the total alone is typed, and every solve move is scaled.
TEST_F(VisualizerEditTest, a_log_without_splits_scales_its_moves_to_the_new_total) {
    // A 2x2x2 log: no stage detection fills in splits for it.
    const std::int64_t id =
        db.save_time_attack(session, MAY_1, 4000, "R U", 0, {}, {{"R", 1000}, {"U", 2000}, {"R'", 4000}}, 2);
    open_log(id);
    click(test::part<QPushButton>(*tab, "btn_edit_start"));
    ASSERT_TRUE(editor().is_time_edit_mode());
    lock(QStringLiteral("ALL"))->click();
    ASSERT_TRUE(type_into(QStringLiteral("ALL"), 1, QStringLiteral("8")));
    click(test::part<QPushButton>(*tab, "btn_edit_save"));
    EXPECT_EQ(prompts.last().title, QStringLiteral("Saved"));
    EXPECT_EQ(db.get_ta_log_details(id)->total_time, 8000);
    EXPECT_EQ(stored_moves(id), (std::vector<ReplayMove>{{"R", 2000}, {"U", 4000}, {"R'", 8000}}));
}

// Save refuses locked laps beyond the target and stays open; a save with nothing
// edited writes nothing and claims nothing; Cancel shows the stored log again.
TEST_F(VisualizerEditTest, refused_unchanged_and_cancelled_saves_write_nothing) {
    const std::vector<std::string> before = stored(log_a);
    open_log(log_a);
    const QString stored_cross = cell(QStringLiteral("Cross"), 1);
    click(test::part<QPushButton>(*tab, "btn_edit_start"));
    ASSERT_TRUE(type_into(QStringLiteral("Cross"), 1, QStringLiteral("+6")));
    ASSERT_TRUE(type_into(QStringLiteral("F2L #1"), 1, QStringLiteral("+5")));
    click(test::part<QPushButton>(*tab, "btn_edit_save"));
    EXPECT_EQ(shown_kinds(), (std::vector<QString>{"warning:Error"}));
    EXPECT_EQ(prompts.last().text, QStringLiteral("Locked time (11.00s) exceeds target (10.00s).\nReduce locked stage times."));
    EXPECT_TRUE(editor().is_time_edit_mode());
    EXPECT_EQ(cell(QStringLiteral("Cross"), 1), QStringLiteral("6.00s (+6.00)"));
    EXPECT_EQ(stored(log_a), before);

    click(test::part<QPushButton>(*tab, "btn_edit_cancel"));
    EXPECT_FALSE(editor().is_time_edit_mode());
    EXPECT_EQ(cell(QStringLiteral("Cross"), 1), stored_cross);
    EXPECT_FALSE(lock(QStringLiteral("Cross"))->isChecked());
    EXPECT_EQ(table().editTriggers(), QAbstractItemView::NoEditTriggers);
    EXPECT_EQ(test::shown_solve(*tab).splits, FOUR_STAGES);
    EXPECT_EQ(test::shown_solve(*tab).moves_log, FOUR_STAGE_MOVES);
    EXPECT_EQ(stored(log_a), before);

    prompts.clear();
    click(test::part<QPushButton>(*tab, "btn_edit_start"));
    click(test::part<QPushButton>(*tab, "btn_edit_save"));
    EXPECT_TRUE(prompts.shown().empty());
    EXPECT_FALSE(editor().is_time_edit_mode());
    EXPECT_FALSE(test::part<QPushButton>(*tab, "btn_undo")->isEnabled());
    EXPECT_EQ(stored(log_a), before);
}

// Another log loaded while the editor is open closes it: the first log's laps never
// reach the second, and Undo refuses while another log is on display.
TEST_F(VisualizerEditTest, loading_another_log_closes_the_editor) {
    const std::vector<std::string> a = stored(log_a);
    const std::vector<std::string> b = stored(log_b);
    open_log(log_a);
    click(test::part<QPushButton>(*tab, "btn_edit_start"));
    ASSERT_TRUE(type_into(QStringLiteral("Cross"), 1, QStringLiteral("4")));
    open_log(log_b);
    EXPECT_FALSE(editor().is_time_edit_mode());
    EXPECT_FALSE(editor().edit_model());
    EXPECT_TRUE(test::part<QPushButton>(*tab, "btn_edit_start")->isVisible());
    EXPECT_FALSE(test::part<QPushButton>(*tab, "btn_edit_save")->isVisible());
    EXPECT_FALSE(test::part<QCheckBox>(*tab, "chk_move_edit")->isVisible());
    test::part<QPushButton>(*tab, "btn_edit_save")->click();  // hidden, nothing open: nothing to save
    EXPECT_EQ(stored(log_a), a);
    EXPECT_EQ(stored(log_b), b);
    EXPECT_TRUE(prompts.shown().empty());

    open_log(log_a);
    click(test::part<QPushButton>(*tab, "btn_edit_start"));
    ASSERT_TRUE(type_into(QStringLiteral("Cross"), 1, QStringLiteral("4")));
    click(test::part<QPushButton>(*tab, "btn_edit_save"));
    open_log(log_b);
    prompts.clear();
    click(test::part<QPushButton>(*tab, "btn_undo"));
    EXPECT_EQ(shown_kinds(), (std::vector<QString>{"warning:Undo"}));
    EXPECT_EQ(prompts.last().text, QStringLiteral("Cannot undo: different log is selected."));
    EXPECT_NE(stored(log_a), a);
    EXPECT_TRUE(test::part<QPushButton>(*tab, "btn_undo")->isEnabled());
}

// The quick lap edit: a double click on the last stage's time, the dialog limited to
// the neighbouring splits, the stage's moves stretched and the total following.
TEST_F(VisualizerEditTest, quick_lap_edit_writes_the_new_time_back) {
    const std::vector<std::string> before = stored(log_a);
    open_log(log_a);
    double_click(QStringLiteral("PLL"), 1);  // cancelled
    ASSERT_EQ(prompts.shown().size(), 1u);
    EXPECT_EQ(prompts.last().kind, QStringLiteral("double"));
    EXPECT_EQ(prompts.last().title, QStringLiteral("Edit Lap Time"));
    EXPECT_EQ(prompts.last().text, QStringLiteral("Enter new cumulative time for 'PLL' (seconds):"));
    EXPECT_EQ(prompts.last().initial, QStringLiteral("10.000 in 8.000..9999.990, 3 decimals"));
    prompts.answer(10.0004);  // within a millisecond: no change
    double_click(QStringLiteral("PLL"), 1);
    double_click(QStringLiteral("PLL"), 2);  // only the Time column reacts
    double_click(QStringLiteral("ALL"), 1);
    EXPECT_EQ(prompts.shown().size(), 2u);
    EXPECT_EQ(stored(log_a), before);
    EXPECT_FALSE(test::part<QPushButton>(*tab, "btn_undo")->isEnabled());

    prompts.answer(11.0);
    double_click(QStringLiteral("PLL"), 1);
    EXPECT_EQ(stored_splits(log_a),
              (std::vector<StageSplit>{{"Cross", 2000}, {"F2L #1", 5000}, {"OLL", 8000}, {"PLL", 11000}}));
    EXPECT_EQ(db.get_ta_log_details(log_a)->total_time, 11000);
    const std::vector<ReplayMove> moves = stored_moves(log_a);
    EXPECT_EQ(std::vector<ReplayMove>(moves.end() - 2, moves.end()),
              (std::vector<ReplayMove>{{"U", 9500}, {"R'", 11000}}));
    EXPECT_EQ(std::vector<ReplayMove>(moves.begin(), moves.end() - 2),
              std::vector<ReplayMove>(FOUR_STAGE_MOVES.begin(), FOUR_STAGE_MOVES.end() - 2));
    EXPECT_EQ(test::shown_solve(*tab).controller->final_display_time, 11000);  // shown again from the store
    EXPECT_TRUE(test::part<QPushButton>(*tab, "btn_undo")->isEnabled());

    // Inside the editor a double click edits the cell instead.
    click(test::part<QPushButton>(*tab, "btn_edit_start"));
    prompts.clear();
    double_click(QStringLiteral("PLL"), 1);
    EXPECT_TRUE(prompts.shown().empty());
    click(test::part<QPushButton>(*tab, "btn_edit_cancel"));

    prompts.answer(QMessageBox::Yes);
    click(test::part<QPushButton>(*tab, "btn_undo"));
    EXPECT_EQ(stored(log_a), before);

    // A stage name from a file that looks like markup reaches the dialog escaped.
    open_log(db.save_time_attack(session, MAY_1, 2000, "R", 0, {{"<i>Cross</i>", 2000}}, {{"R", 2000}}, 3));
    prompts.clear();
    double_click(QStringLiteral("<i>Cross</i>"), 1);
    ASSERT_EQ(prompts.shown().size(), 1u);
    EXPECT_THAT(prompts.last().text.toStdString(), HasSubstr("'&lt;i&gt;Cross&lt;/i&gt;'"));
}

// A failing write-back or undo is printed and shown; nothing is half written, the
// editor stays open for another try, and the undo backup is kept.
TEST_F(VisualizerEditTest, failed_write_back_and_undo_are_reported) {
    const std::vector<std::string> before = stored(log_a);
    open_log(log_a);
    click(test::part<QPushButton>(*tab, "btn_edit_start"));
    ASSERT_TRUE(type_into(QStringLiteral("Cross"), 1, QStringLiteral("4")));
    test::make_fail(*test::gui_connection(db), "ta_replay_data", "UPDATE");
    const std::string printed = printed_by([&] { click(test::part<QPushButton>(*tab, "btn_edit_save")); });
    EXPECT_THAT(printed, HasSubstr("[Edit] Failed to save log " + std::to_string(log_a) + ": "));
    EXPECT_THAT(printed, HasSubstr("boom"));
    EXPECT_EQ(shown_kinds(), (std::vector<QString>{"critical:Error"}));
    EXPECT_THAT(prompts.last().text.toStdString(), HasSubstr("Could not save the log. Nothing was changed."));
    EXPECT_EQ(stored(log_a), before);  // the splits and total went back with the moves
    EXPECT_TRUE(editor().is_time_edit_mode());
    EXPECT_EQ(cell(QStringLiteral("Cross"), 1), QStringLiteral("4.00s (+4.00)"));
    EXPECT_FALSE(test::part<QPushButton>(*tab, "btn_undo")->isEnabled());

    test::gui_connection(db)->exec("DROP TRIGGER fail_ta_replay_data_UPDATE");
    prompts.clear();
    click(test::part<QPushButton>(*tab, "btn_edit_save"));
    EXPECT_EQ(shown_kinds(), (std::vector<QString>{"information:Saved"}));
    const std::vector<std::string> saved = stored(log_a);

    test::make_fail(*test::gui_connection(db), "ta_logs", "UPDATE");
    prompts.clear();
    prompts.answer(QMessageBox::Yes);
    const std::string undo_printed = printed_by([&] { click(test::part<QPushButton>(*tab, "btn_undo")); });
    EXPECT_THAT(undo_printed, HasSubstr("[Edit] Undo of log " + std::to_string(log_a) + " failed: "));
    EXPECT_EQ(shown_kinds(), (std::vector<QString>{"question:Confirm Undo", "critical:Error"}));
    EXPECT_EQ(stored(log_a), saved);
    EXPECT_TRUE(test::part<QPushButton>(*tab, "btn_undo")->isEnabled());

    test::gui_connection(db)->exec("DROP TRIGGER fail_ta_logs_UPDATE");
    prompts.answer(QMessageBox::Yes);
    click(test::part<QPushButton>(*tab, "btn_undo"));
    EXPECT_EQ(stored(log_a), before);

    // A stage name from a file that looks like markup reaches the dialog escaped.
    open_log(db.save_time_attack(session, MAY_1, 2000, "R", 0, {{"<i>Cross</i>", 2000}}, {{"R", 2000}}, 3));
    prompts.clear();
    double_click(QStringLiteral("<i>Cross</i>"), 1);
    ASSERT_EQ(prompts.shown().size(), 1u);
    EXPECT_THAT(prompts.last().text.toStdString(), HasSubstr("'&lt;i&gt;Cross&lt;/i&gt;'"));
}

}  // namespace
}  // namespace korvane
