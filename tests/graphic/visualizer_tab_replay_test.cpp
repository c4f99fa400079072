// A stored log shown on the Graphic Mode tab: picked in the tree, its puzzle taken
// over without running the chooser's handler, stage splits found and stored when it
// has none, its date in the copy text, and the playback buttons.
#include "graphic/visualizer_tab.h"

#include "core/main_window_services.h"
#include "core/settings_manager.h"
#include "storage/database_manager.h"
#include "storage/sql_probe.h"
#include "support/counting_main_window.h"
#include "graphic/visualizer_tab_parts.h"
#include "support/tab_parts.h"
#include "support/temp_dir.h"
#include "support/test_clock.h"
#include "view3d/cube3d_canvas.h"
#include "view3d/puzzle3d_canvas.h"
#include "view3d/virtual_keyboard_widget.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTableWidget>
#include <QTextEdit>
#include <QTreeWidget>

#include <memory>
#include <sstream>

namespace korvane {
namespace {

using test::printed_by;
using testing::ElementsAre;
using testing::HasSubstr;

using Host = test::CountingMainWindow;

// 2024-05-01 12:34:56 UTC (the tests run with TZ=UTC).
constexpr double MAY_1_2024 = 1714566896.0;

// A ZZ solve written backwards from the solved cube: EOLine after the second move,
// the blocks after the fifth and eighth, then a Sune that orients and permutes the
// last layer at once.
constexpr const char* ZZ_SCRAMBLE = "R U2 R' U' R U' R' R2 U R2 L2 U L2 F' R";
std::vector<ReplayMove> zz_moves() {
    const std::vector<std::int64_t> times{0, 400, 900, 1100, 1500, 2300, 2500, 2900,
                                          3600, 3700, 3900, 4000, 4200, 4300, 4700};
    std::istringstream in("R' F L2 U' L2 R2 U' R2 R U R' U R U2 R'");
    std::vector<ReplayMove> out;
    std::string m;
    for (std::int64_t t : times) {
        in >> m;
        out.push_back({m, t});
    }
    return out;
}
constexpr const char* ZZ_SPLITS_JSON =
    R"([{"stage": "EOLine", "time": 400}, {"stage": "Left Block", "time": 1500}, )"
    R"({"stage": "Right Block", "time": 2900}, {"stage": "ZZ-F2L", "time": 2900}, )"
    R"({"stage": "OLL", "time": 4700}, {"stage": "ZBLL", "time": 4700}])";

class VisualizerReplayTest : public testing::Test {
protected:
    VisualizerReplayTest() : settings(SettingsManager::reset_instance_for_tests(dir.file("app_settings.json"))) {
        tab = std::make_unique<VisualizerTab>(db, &host, clock);
        session = tab->current_session_id();
    }
    ~VisualizerReplayTest() override {
        tab.reset();
        SettingsManager::clear_instance_for_tests();
    }

    std::int64_t save(std::int64_t total, const std::string& scramble, const std::vector<ReplayMove>& moves,
                      const std::vector<StageSplit>& stage_splits = {}, CubeSizeCode size = 3,
                      const std::optional<std::string>& notation = std::nullopt) {
        return db.save_time_attack(session, MAY_1_2024, total, scramble, 0, stage_splits, moves, size, notation);
    }
    std::vector<std::string> history() const {
        std::vector<std::string> rows;
        for (int r = 0; r < test::part<QListWidget>(*tab, "lst_moves")->count(); ++r) rows.push_back(test::part<QListWidget>(*tab, "lst_moves")->item(r)->text().toStdString());
        return rows;
    }
    std::string stored_splits(std::int64_t id) {
        const auto r = test::rows(*test::gui_connection(db), "SELECT splits FROM ta_logs WHERE id = " + std::to_string(id));
        return r.empty() ? std::string() : r.front();
    }
    std::string copy_text() const { return test::part<QTextEdit>(*tab, "txt_copy_preview")->toPlainText().toStdString(); }
    void click_log(std::int64_t id) { test::click_log(*tab, id); }

    test::TempDataDir dir;
    SettingsManager& settings;
    test::TestClock clock;
    DatabaseManager db{dir.file("replay_data.db"), "replay"};
    Host host;
    std::unique_ptr<VisualizerTab> tab;
    std::int64_t session = 1;
};

// A 3x3x3 log stored without splits gets them from the analyzer: printed, written
// into its row as a save writes them, and shown in the History and splits table.
TEST_F(VisualizerReplayTest, splits_found_for_a_log_without_any_are_stored_and_shown) {
    const std::int64_t id = save(4700, ZZ_SCRAMBLE, zz_moves());
    EXPECT_EQ(stored_splits(id), "[]");
    std::string printed;
    printed = printed_by([&] { click_log(id); });
    EXPECT_EQ(test::shown_solve(*tab).active_log_id, id);
    EXPECT_EQ(printed, "[Load] Auto-detected 6 splits using analyzer\n");
    EXPECT_EQ(stored_splits(id), ZZ_SPLITS_JSON);
    EXPECT_EQ(db.get_ta_log_details(id)->splits.size(), 6u);
    EXPECT_EQ(test::shown_solve(*tab).splits.size(), 6u);
    EXPECT_EQ(test::part<QTableWidget>(*tab, "tbl_splits")->rowCount(), 7);
    EXPECT_EQ(test::part<QTableWidget>(*tab, "tbl_splits")->item(0, 0)->text(), QStringLiteral("EOLine"));
    EXPECT_EQ(history().at(4), "--- EOLine TPS: 5.00 (2 moves) (WCA) ---");
    EXPECT_EQ(test::part<QLineEdit>(*tab, "input_scramble")->text().toStdString(), ZZ_SCRAMBLE);
    EXPECT_EQ(test::shown_solve(*tab).controller->final_display_time, 4700);

    // Shown again, the stored splits are used and nothing is printed.
    EXPECT_EQ(printed_by([&] { test::shown_solve(*tab).load_replay(id); }), "");
    EXPECT_EQ(test::shown_solve(*tab).splits.size(), 6u);

    // The copy text carries the log's own date, not the clock's.
    EXPECT_THAT(copy_text(), testing::StartsWith("Date: 2024-05-01 12:34:56\nPuzzle: 3x3x3\nTime: 4.70s\n"));
}

TEST_F(VisualizerReplayTest, a_failed_split_write_is_printed_and_the_splits_still_shown) {
    const std::int64_t id = save(4700, ZZ_SCRAMBLE, zz_moves());
    test::gui_connection(db)->exec(
        "CREATE TRIGGER no_splits BEFORE UPDATE OF splits ON ta_logs BEGIN SELECT RAISE(ABORT, 'disk full'); END");
    const std::string printed = printed_by([&] { click_log(id); });
    EXPECT_THAT(printed, testing::StartsWith("[Load] Auto-detected 6 splits using analyzer\n"
                                             "[Load] Failed to save detected splits: "));
    EXPECT_THAT(printed, HasSubstr("disk full"));
    EXPECT_EQ(stored_splits(id), "[]");
    EXPECT_EQ(test::shown_solve(*tab).splits.size(), 6u);
    EXPECT_EQ(test::part<QTableWidget>(*tab, "tbl_splits")->rowCount(), 7);
}

// The analyzer runs only for a 3x3x3 log with moves and a scramble.
TEST_F(VisualizerReplayTest, no_split_search_for_other_sizes_or_without_moves) {
    const std::int64_t no_moves = save(4700, ZZ_SCRAMBLE, {});
    const std::int64_t no_scramble = save(4700, "", zz_moves());
    const std::int64_t other_size = save(4700, ZZ_SCRAMBLE, zz_moves(), {}, 4);
    for (std::int64_t id : {no_moves, no_scramble, other_size}) {
        SCOPED_TRACE(id);
        EXPECT_EQ(printed_by([&] { test::shown_solve(*tab).load_replay(id); }), "");
        EXPECT_EQ(stored_splits(id), "[]");
        EXPECT_TRUE(test::shown_solve(*tab).splits.empty());
    }
}

// The Skewb log takes over the puzzle without the chooser's handler: no new scramble
// is asked for, the saved size stays, and a later solve is a Skewb solve.
TEST_F(VisualizerReplayTest, a_skewb_log_shows_its_puzzle_and_its_sarah_notation) {
    const std::int64_t id = save(3000, "R U L'", {{"R", 0}, {"U", 1500}, {"L", 3000}}, {}, -2, std::string("sarah"));
    test::part<QLabel>(*tab, "lbl_debug_status")->setText(QStringLiteral("Status: Ready | Notation: WCA"));
    click_log(id);
    EXPECT_EQ(test::shown_solve(*tab).current_cube_size, -2);
    EXPECT_EQ(test::shown_solve(*tab).current_puzzle_type, "skewb");
    EXPECT_EQ(test::part<QComboBox>(*tab, "combo_puzzle")->currentText(), QStringLiteral("Skewb"));
    // Shown in the log's own notation, that of its moves; the stored text stays WCA.
    EXPECT_EQ(test::part<QLineEdit>(*tab, "input_scramble")->text(), QStringLiteral("r B l'"));
    EXPECT_EQ(test::shown_solve(*tab).current_scramble, "R U L'");
    EXPECT_EQ(test::part<QLabel>(*tab, "lbl_scramble_notation")->text(), QStringLiteral("Notation: Sarah"));
    EXPECT_EQ(history().at(0), "--- SCRAMBLE: r B l' ---");
    EXPECT_FALSE(test::part<Puzzle3DCanvas>(*tab, "puzzle_canvas")->isHidden());
    EXPECT_TRUE(test::part<Cube3DCanvas>(*tab, "canvas")->isHidden());
    EXPECT_EQ(test::part<VirtualKeyboardWidget>(*tab, "keyboard")->current_puzzle_type(), "skewb");
    EXPECT_EQ(test::shown_solve(*tab).controller->puzzle_type, "skewb");
    EXPECT_EQ(settings.visualizer_cube_size, 3);
    EXPECT_FALSE(test::part<Puzzle3DCanvas>(*tab, "puzzle_canvas")->is_solved()) << "the scramble is applied at once";
    EXPECT_EQ(test::part<QLabel>(*tab, "lbl_debug_status")->text(), QStringLiteral("Status: Ready | Notation: Sarah"));
    EXPECT_EQ(history().at(1), "--- Notation: Sarah ---");
    EXPECT_THAT(test::part<QLabel>(*tab, "lbl_rev_scramble")->text().toStdString(), testing::StartsWith("Reverse: "));
    EXPECT_THAT(copy_text(), HasSubstr("Puzzle: Skewb\n"));
}

TEST_F(VisualizerReplayTest, a_4x4x4_log_chosen_from_the_2x2x2_brings_its_size_and_key_map) {
    test::part<QComboBox>(*tab, "combo_puzzle")->setCurrentIndex(test::part<QComboBox>(*tab, "combo_puzzle")->findText(QStringLiteral("2x2x2")));
    ASSERT_EQ(test::shown_solve(*tab).current_cube_size, 2);
    ASSERT_EQ(test::part<VirtualKeyboardWidget>(*tab, "keyboard")->current_cube_size(), 2);
    const std::int64_t id = save(2000, "Rw U", {{"U'", 0}, {"Rw'", 2000}}, {}, 4);
    click_log(id);
    EXPECT_EQ(test::shown_solve(*tab).current_cube_size, 4);
    EXPECT_EQ(test::part<Cube3DCanvas>(*tab, "canvas")->cube_size(), 4);
    EXPECT_EQ(test::shown_solve(*tab).logic_model.n, 4);
    EXPECT_EQ(test::part<VirtualKeyboardWidget>(*tab, "keyboard")->current_cube_size(), 4);
    EXPECT_EQ(test::part<QComboBox>(*tab, "combo_puzzle")->currentText(), QStringLiteral("4x4x4"));
    EXPECT_EQ(test::part<QLabel>(*tab, "lbl_rev_scramble")->text(), QStringLiteral("Reverse: U' Rw'"));
    EXPECT_EQ(settings.visualizer_cube_size, 2);
    EXPECT_EQ(test::part<QLineEdit>(*tab, "input_scramble")->text(), QStringLiteral("Rw U")) << "the chooser's handler asks for no scramble";
}

// A puzzle chosen by hand ends the display of the log of the old puzzle: its splits,
// History and copy text do not stay beside another puzzle.
TEST_F(VisualizerReplayTest, choosing_another_puzzle_clears_the_shown_logs_analysis) {
    const char* const puzzles[] = {"Square-1", "4x4x4", "Pyraminx"};
    for (const char* puzzle : puzzles) {
        SCOPED_TRACE(puzzle);
        auto* chooser = test::part<QComboBox>(*tab, "combo_puzzle");
        chooser->setCurrentIndex(chooser->findText(QStringLiteral("3x3x3")));
        const std::int64_t id = save(4700, ZZ_SCRAMBLE, zz_moves(), {{"FB", 1500}, {"SB", 3000}, {"CMLL", 4700}});
        click_log(id);
        ASSERT_EQ(test::shown_solve(*tab).active_log_id, id);
        ASSERT_GT(test::part<QTableWidget>(*tab, "tbl_splits")->rowCount(), 0);
        ASSERT_THAT(copy_text(), HasSubstr("Puzzle: 3x3x3"));

        chooser->setCurrentIndex(chooser->findText(QString::fromLatin1(puzzle)));
        EXPECT_FALSE(test::shown_solve(*tab).active_log_id.has_value());
        EXPECT_EQ(test::part<QTableWidget>(*tab, "tbl_splits")->rowCount(), 0);
        EXPECT_TRUE(test::shown_solve(*tab).splits.empty());
        EXPECT_TRUE(test::shown_solve(*tab).moves_log.empty());
        for (const std::string& row : history()) EXPECT_EQ(row.find("FB"), std::string::npos) << row;
        EXPECT_THAT(copy_text(), testing::Not(HasSubstr("Puzzle: 3x3x3")));
        EXPECT_THAT(copy_text(), testing::Not(HasSubstr("Time:"))) << "the old solve's time stays with it";
        EXPECT_FALSE(test::shown_solve(*tab).controller->is_playing);
    }
}

// A missing log and a damaged size leave everything as it was; the damaged one says so.
TEST_F(VisualizerReplayTest, a_missing_log_or_an_unknown_size_changes_nothing) {
    const std::int64_t shown = save(2000, "R U", {{"U'", 0}, {"R'", 2000}});
    test::shown_solve(*tab).load_replay(shown);
    const std::vector<std::string> before = history();
    test::shown_solve(*tab).load_replay(shown + 100);
    EXPECT_EQ(history(), before);

    for (int damaged : {0, 9, -7}) {
        SCOPED_TRACE(damaged);
        const std::int64_t id = save(1000, "F", {{"F'", 0}});
        test::gui_connection(db)->exec("UPDATE ta_logs SET cube_size = " + std::to_string(damaged) +
                                       " WHERE id = " + std::to_string(id));
        const std::string printed = printed_by([&] { test::shown_solve(*tab).load_replay(id); });
        EXPECT_EQ(printed, "[Load] Log " + std::to_string(id) + " has an unknown puzzle size " +
                               std::to_string(damaged) + "\n");
        EXPECT_EQ(test::part<QLabel>(*tab, "lbl_debug_status")->text().toStdString(),
                  "Status: Cannot show this log (unknown puzzle size " + std::to_string(damaged) + ")");
        EXPECT_EQ(history(), before);
        EXPECT_EQ(test::shown_solve(*tab).current_cube_size, 3);
        EXPECT_EQ(test::part<QLineEdit>(*tab, "input_scramble")->text(), QStringLiteral("R U"));
    }
}

TEST_F(VisualizerReplayTest, the_copy_date_falls_back_to_now_when_the_log_date_cannot_be_read) {
    const std::int64_t id = save(2000, "R U", {{"U'", 0}, {"R'", 2000}});
    clock.set_wall(1700000000.0);  // 2023-11-14 22:13:20 UTC
    click_log(id);
    EXPECT_THAT(copy_text(), testing::StartsWith("Date: 2024-05-01 12:34:56\n"));
    test::gui_connection(db)->exec("ALTER TABLE ta_logs RENAME TO ta_logs_elsewhere");
    test::part<QCheckBox>(*tab, "chk_copy_stats")->setChecked(true);
    EXPECT_THAT(copy_text(), testing::StartsWith("Date: 2023-11-14 22:13:20\n"));
    EXPECT_THAT(copy_text(), HasSubstr("Moves: 2  TPS: 1.00"));
}

// Play, Last, First and a double-click on a History row drive the controller; the
// replay clock is coloured for the theme.
TEST_F(VisualizerReplayTest, the_playback_buttons_and_the_history_double_click) {
    settings.dark_mode = true;
    const std::int64_t id = save(2000, "R U", {{"U'", 0}, {"R'", 2000}}, {{"Cross", 2000}});
    click_log(id);
    const QString play = test::part<QPushButton>(*tab, "btn_play")->text();

    // One press plays the stored log, its inspection applied at once.
    test::part<QPushButton>(*tab, "btn_play")->click();
    EXPECT_TRUE(test::shown_solve(*tab).controller->is_playing);
    EXPECT_NE(test::part<QPushButton>(*tab, "btn_play")->text(), play);
    test::part<QPushButton>(*tab, "btn_play")->click();
    EXPECT_FALSE(test::shown_solve(*tab).controller->is_playing);
    EXPECT_EQ(test::part<QPushButton>(*tab, "btn_play")->text(), play);

    test::part<QPushButton>(*tab, "btn_last")->click();
    EXPECT_EQ(test::shown_solve(*tab).controller->current_idx, static_cast<int>(test::shown_solve(*tab).controller->events.size()));
    EXPECT_EQ(test::part<QLabel>(*tab, "lbl_timer")->text(), QStringLiteral("2.00"));
    EXPECT_EQ(test::part<QLabel>(*tab, "lbl_timer")->styleSheet(), QStringLiteral("color: cyan;"));
    EXPECT_TRUE(test::part<Cube3DCanvas>(*tab, "canvas")->model.is_solved());

    // The row "0.000s: U'" is the second event (after TIMER_START).
    int row = -1;
    for (int r = 0; r < test::part<QListWidget>(*tab, "lst_moves")->count(); ++r)
        if (test::part<QListWidget>(*tab, "lst_moves")->item(r)->text() == QStringLiteral("0.000s: U'")) row = r;
    ASSERT_GE(row, 0);
    emit test::part<QListWidget>(*tab, "lst_moves")->itemDoubleClicked(test::part<QListWidget>(*tab, "lst_moves")->item(row));
    EXPECT_EQ(test::shown_solve(*tab).controller->current_idx, 2);
    EXPECT_FALSE(test::part<Cube3DCanvas>(*tab, "canvas")->model.is_solved());
    // The scramble row carries no event and leaves the replay where it is.
    emit test::part<QListWidget>(*tab, "lst_moves")->itemDoubleClicked(test::part<QListWidget>(*tab, "lst_moves")->item(0));
    EXPECT_EQ(test::shown_solve(*tab).controller->current_idx, 2);

    settings.dark_mode = false;
    test::part<QPushButton>(*tab, "btn_first")->click();
    EXPECT_EQ(test::shown_solve(*tab).controller->current_idx, 0);
    EXPECT_EQ(test::part<QPushButton>(*tab, "btn_play")->text(), play);
    EXPECT_EQ(test::part<QLabel>(*tab, "lbl_timer")->styleSheet(), QStringLiteral("color: #0078d7;"));
}

// "WCA Opt" shows the log again with the other count; without a log the live moves
// are rebuilt.
TEST_F(VisualizerReplayTest, the_wca_box_redisplays_the_solve) {
    const std::int64_t id = save(1000, "R2", {{"R", 0}, {"R", 500}, {"U", 1000}}, {{"Cross", 500}});
    click_log(id);
    EXPECT_EQ(history().back(), "--- FINISH TPS: 2.00 (2 moves) (WCA) ---");
    test::part<QCheckBox>(*tab, "chk_wca_opt")->setChecked(false);
    EXPECT_EQ(history().back(), "--- FINISH TPS: 3.00 (3 moves) ---");

    test::shown_solve(*tab).active_log_id.reset();
    test::shown_solve(*tab).moves_log = {{"R", 0}, {"R", 500}, {"U", 1000}, {"U", 1000}};
    test::part<QCheckBox>(*tab, "chk_wca_opt")->setChecked(true);
    EXPECT_EQ(history().back(), "--- FINISH TPS: 2.00 (2 moves) (WCA) ---");
    EXPECT_EQ(test::shown_solve(*tab).moves_log.size(), 4u);

    // An armed solve with an inspection move keeps its live rows.
    test::shown_solve(*tab).start_new_solve("R U");
    test::shown_solve(*tab).on_move_input("y2");
    const std::vector<std::string> live = history();
    test::part<QCheckBox>(*tab, "chk_wca_opt")->setChecked(false);
    EXPECT_EQ(history(), live);
}

}  // namespace
}  // namespace korvane
