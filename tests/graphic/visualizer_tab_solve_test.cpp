// The timed solve of the Graphic Mode tab, driven as a user drives it: scrambles
// arrive as the scramble thread hands them over, keys go in as key events, and the
// test clock stands in for the passing time.
#include "graphic/visualizer_tab.h"

#include "core/main_window_services.h"
#include "core/settings_manager.h"
#include "graphic/cross_hints_widget.h"
#include "graphic/timed_solve_rules.h"
#include "graphic/timed_solve_session.h"
#include "puzzle/skewb_notation.h"
#include "storage/database_manager.h"
#include "storage/sql_probe.h"
#include "support/counting_main_window.h"
#include "support/scripted_prompts.h"
#include "graphic/visualizer_tab_parts.h"
#include "support/tab_parts.h"
#include "support/temp_dir.h"
#include "support/test_clock.h"
#include "view3d/cube3d_canvas.h"
#include "view3d/puzzle3d_canvas.h"
#include "view3d/virtual_keyboard_widget.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QGuiApplication>
#include <QPushButton>
#include <QTextEdit>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>

#include <memory>

namespace korvane {
namespace {

// The window the tab sits in: it counts the graphic statistics flags.
using Host = test::CountingMainWindow;

// Works out the stickers a scramble gives on a fresh model of the given size, apart from the tab.
// deliver() hands the result over as the scramble thread would, and tests compare the tab's own
// model with it, so an expected state never comes from the tab under test.
StickerState stickers_of(int size, const std::string& scramble) {
    NxNCubeModel m(size);
    m.apply_scramble(scramble);
    return m.state;
}

// Each test gets a tab with its own temporary settings file and database, and a clock that is
// advanced by hand. Input goes in as Qt key events, as scramble results or through the shown
// solve's own calls. Results are read back from the widgets, the timed session and the database,
// so a test can follow one solve from key to stored row.
class VisualizerSolveTest : public testing::Test {
protected:
    // The tab is built last, in the body, when the settings, database, host and clock it works
    // with are ready. The extra key is put in the map before that, so the tab meets it however
    // early it reads the map.
    VisualizerSolveTest() : settings(SettingsManager::reset_instance_for_tests(dir.file("app_settings.json"))) {
        // A key for y2, so that the worked example goes in by keys alone.
        settings.key_maps_by_size.get(3)->insert_or_assign("U", "y2");
        tab = std::make_unique<VisualizerTab>(db, &host, clock);
        // As the main window does: the tab's notice marks the Graphic Mode statistics.
        QObject::connect(tab.get(), &VisualizerTab::graphic_solves_changed, &host,
                         [this] { host.mark_graphic_stats_needs_update(); });
    }
    // The tab goes first, while the settings instance is still there. Left to the ordinary
    // destruction of members, it would outlive the instance cleared on the next line.
    ~VisualizerSolveTest() override {
        tab.reset();
        SettingsManager::clear_instance_for_tests();
    }

    // Sends a press and its release straight to the tab. sendEvent delivers before it returns, so
    // the outcome can be checked on the next line. Focus plays no part in this delivery: when a
    // text field has it, leaving the key alone is up to the tab. With repeat set, both events are
    // marked as auto-repeats, as a held key sends them.
    void key(int k, Qt::KeyboardModifiers mods = Qt::NoModifier, bool repeat = false) {
        QKeyEvent press(QEvent::KeyPress, k, mods, QString(), repeat);
        QCoreApplication::sendEvent(tab.get(), &press);
        QKeyEvent release(QEvent::KeyRelease, k, mods, QString(), repeat);
        QCoreApplication::sendEvent(tab.get(), &release);
    }
    // The scramble thread's answer to the tab's request.
    void deliver(const std::string& scramble, int size = 3) {
        // The sticker state is built for size and is the argument that shows which cube the
        // scramble was computed for. A size other than the tab's current one therefore plays the
        // part of a late result.
        test::shown_solve(*tab).on_async_scramble_ready(scramble, "scramble_type", stickers_of(size, scramble));
    }
    // Takes the tab to SCRAMBLED by the asynchronous route: ask, check that the tab waits, answer.
    // A failed ASSERT leaves this helper and not the calling test, which then runs on with an
    // unarmed session, so the first failure reported is the one to look at.
    void arm(const std::string& scramble) {
        test::shown_solve(*tab).generate_scramble_auto();
        ASSERT_TRUE(session().waiting_for_immediate());
        deliver(scramble);
        ASSERT_EQ(session().state(), TimeAttackState::SCRAMBLED);
    }
    // Gives the rows from top to bottom, so comparing the whole vector also catches a row too many
    // or in the wrong place.
    std::vector<std::string> history() const {
        std::vector<std::string> rows;
        for (int r = 0; r < test::part<QListWidget>(*tab, "lst_moves")->count(); ++r) rows.push_back(test::part<QListWidget>(*tab, "lst_moves")->item(r)->text().toStdString());
        return rows;
    }
    // Joins the first three columns with spaces, for example "OLL 0.00s -" or "ALL 10.00s 0.50
    // (5)". item() gives null for a cell never filled, so every row needs all three. The fourth
    // column holds a widget instead of text, and tests reach it with cellWidget(row, 3).
    std::vector<std::string> split_rows() const {
        std::vector<std::string> rows;
        for (int r = 0; r < test::part<QTableWidget>(*tab, "tbl_splits")->rowCount(); ++r)
            rows.push_back(test::part<QTableWidget>(*tab, "tbl_splits")->item(r, 0)->text().toStdString() + " " +
                           test::part<QTableWidget>(*tab, "tbl_splits")->item(r, 1)->text().toStdString() + " " +
                           test::part<QTableWidget>(*tab, "tbl_splits")->item(r, 2)->text().toStdString());
        return rows;
    }
    TimedSolveSession& session() const { return *test::part<TimedSolveSession>(*tab, "timed_solve_session"); }
    // Asks the database and not the tab, so an empty result shows that nothing was written to the
    // tab's current session.
    std::vector<TimeAttackLogRow> logs() { return db.get_ta_logs_in_session(tab->current_session_id()); }
    // Goes through the chooser, so its change handler runs as it does for a user. Qt reports no
    // change when the entry is already current, so naming the puzzle on show does nothing. A text
    // that is not in the list gives -1, which clears the choice.
    void select_puzzle(const QString& text) { test::part<QComboBox>(*tab, "combo_puzzle")->setCurrentIndex(test::part<QComboBox>(*tab, "combo_puzzle")->findText(text)); }
    // Runs the special view's own turns to their end, as its 16 ms timer would.
    void drain_special_view() {
        // The limit of 1000 ticks keeps an animation that never ends from hanging the run; the
        // ASSERT below then reports it. The loop does not advance the test clock, so a turn takes
        // solve time only where the test says so.
        for (int i = 0; i < 1000 && test::part<Puzzle3DCanvas>(*tab, "puzzle_canvas")->anim_timer_active(); ++i) test::part<Puzzle3DCanvas>(*tab, "puzzle_canvas")->_on_tick();
        ASSERT_FALSE(test::part<Puzzle3DCanvas>(*tab, "puzzle_canvas")->anim_timer_active());
    }

    // The order of the members matters: the settings file and the database lie in this directory,
    // so it has to exist before them. Members are destroyed in reverse, so it also outlives the
    // database.
    test::TempDataDir dir;
    SettingsManager& settings;
    test::TestClock clock;
    DatabaseManager db{dir.file("replay_data.db"), "replay"};
    Host host;
    std::unique_ptr<VisualizerTab> tab;
};

// After the scramble U' L': y2 (key U) is inspection, R (key I) starts the clock and
// makes the cross with all four pairs and OLL, U (key J) 1.234 s later solves it.
TEST_F(VisualizerSolveTest, a_keyed_solve_is_stored_as_a_log_and_a_graphic_solve) {
    // U' L' is undone by L U. After y2 the left face lies on the right, so the keyed R does the
    // work of that L and the U key finishes the cube.
    arm("U' L'");
    EXPECT_EQ(history(), (std::vector<std::string>{"Scramble: U' L'"}));
    EXPECT_EQ(test::part<QLabel>(*tab, "lbl_rev_scramble")->text(), QStringLiteral("Reverse: L U"));
    EXPECT_EQ(test::part<QLabel>(*tab, "lbl_debug_status")->text(), QStringLiteral("Status: Ready"));

    key(Qt::Key_U);
    EXPECT_EQ(session().state(), TimeAttackState::SCRAMBLED) << "a rotation leaves the clock stopped";
    EXPECT_FALSE(session().ticking());
    // Three seconds of inspection. They must not show up in the solve: R is the first move that is
    // no rotation, so it sets the zero point and is logged at 0.
    clock.advance(3000);
    key(Qt::Key_I);
    EXPECT_EQ(session().state(), TimeAttackState::RUNNING);
    EXPECT_TRUE(session().ticking());
    // A time of -1 marks a move made before the clock started. The other times are milliseconds
    // counted from the starting move.
    EXPECT_EQ(test::shown_solve(*tab).moves_log, (std::vector<ReplayMove>{{"y2", -1}, {"R", 0}}));
    EXPECT_EQ(history(), (std::vector<std::string>{"Scramble: U' L'", "Insp: y2", "0.000 --- TIMER START ---",
                                                   "0.00s: R"}));
    // One move completed several stages, so each of their rows gets its time, 0. The four pairs
    // share the row "F2L All", while the session still knows single pairs such as "F2L #3".
    EXPECT_EQ(split_rows(), (std::vector<std::string>{"XXXX Cross 0.00s -", "F2L All 0.00s -", "OLL 0.00s -"}));
    EXPECT_EQ(test::part<QTableWidget>(*tab, "tbl_splits")->cellWidget(0, 3)->toolTip(), QStringLiteral("Lock this stage time"));
    EXPECT_EQ(session().f2l_completed_count(), 4);
    EXPECT_TRUE(session().done_stages().contains("F2L #3"));

    clock.advance(1234);
    // The tick is called by hand, so no real time has to pass: 1234 ms on the test clock reads
    // 1.23.
    test::shown_solve(*tab).on_ui_tick();
    EXPECT_EQ(test::part<QLabel>(*tab, "lbl_timer")->text(), QStringLiteral("1.23"));
    key(Qt::Key_J);
    EXPECT_EQ(session().state(), TimeAttackState::IDLE);
    EXPECT_FALSE(session().ticking());
    EXPECT_EQ(test::part<QLabel>(*tab, "lbl_timer")->text(), QStringLiteral("1.23")) << "the clock keeps its last tick";
    // The count comes from the connection made in the fixture's constructor, so it shows that a
    // finished solve sends its notice once.
    EXPECT_EQ(host.graphic_stats_marks, 1);
    EXPECT_EQ(test::shown_solve(*tab).controller->final_display_time, 1234);

    const std::vector<TimeAttackLogRow> stored = logs();
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(stored[0].time_str, "1.23s");
    EXPECT_EQ(stored[0].scramble, "U' L'");
    const std::optional<TimeAttackLogDetails> details = db.get_ta_log_details_extended(stored[0].id);
    ASSERT_TRUE(details);
    EXPECT_EQ(details->total_time, 1234);
    EXPECT_EQ(details->moves, (std::vector<ReplayMove>{{"y2", -1}, {"R", 0}, {"U", 1234}}));
    // Split times count from the start of the solve. PLL was the one stage still open when the
    // last move came, so its time equals the total, 1234.
    EXPECT_EQ(details->splits, (std::vector<StageSplit>{{"XXXX Cross", 0}, {"F2L All", 0}, {"OLL", 0}, {"PLL", 1234}}));
    EXPECT_EQ(details->source, "manual");
    EXPECT_EQ(details->cube_size, 3);
    EXPECT_FALSE(details->notation_mode);

    // The same solve is also kept as a graphic solve, in a list of its own. Its source there is
    // "solo", where the log says "manual", so the two values must not be mixed up in queries.
    const std::vector<GraphicSolveRow> graphic = db.get_graphic_solves();
    ASSERT_EQ(graphic.size(), 1u);
    EXPECT_EQ(graphic[0].time_ms, 1234);
    EXPECT_EQ(graphic[0].scramble, "U' L'");
    EXPECT_EQ(graphic[0].cube_size, 3);
    EXPECT_EQ(graphic[0].source, "solo");
    EXPECT_EQ(graphic[0].penalty, 0);
    EXPECT_EQ(graphic[0].session_name, "Graphic Mode");

    // The copy text of the finished solve, with the total of the solve just made;
    // its splits group the moves even while the splits box is off.
    EXPECT_EQ(test::part<QTextEdit>(*tab, "txt_copy_preview")->toPlainText().toStdString(),
              "Date: 2023-11-14 22:13:24\nPuzzle: 3x3x3\nTime: 1.23s\nScramble: U' L'\n\n"
              "y2 // inspection\nR // XXXX Cross\nU // PLL");
    // The value in brackets is the step from the stage before: PLL at 1.23 less OLL at 0.00 gives
    // +1.23. In the move lines R, at 0 ms, goes to the first of the three stages that end at 0, so
    // F2L All and OLL get no line of their own. U falls under PLL.
    test::part<QCheckBox>(*tab, "chk_copy_splits")->setChecked(true);
    EXPECT_EQ(test::part<QTextEdit>(*tab, "txt_copy_preview")->toPlainText().toStdString(),
              "Date: 2023-11-14 22:13:24\nPuzzle: 3x3x3\nTime: 1.23s\nScramble: U' L'\n\nSplits:\n"
              "  XXXX Cross: 0.00s (+0.00)\n  F2L All: 0.00s (+0.00)\n  OLL: 0.00s (+0.00)\n"
              "  PLL: 1.23s (+1.23)\n\ny2 // inspection\nR // XXXX Cross\nU // PLL");
    test::part<QPushButton>(*tab, "btn_copy_clipboard")->click();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), test::part<QTextEdit>(*tab, "txt_copy_preview")->toPlainText());
    EXPECT_EQ(test::part<QPushButton>(*tab, "btn_copy_clipboard")->text(), QString::fromUtf8("✅ Copied!"));

    // 500 ms later: the display is cleared and the reserve starts the next solve.
    ASSERT_TRUE(session().next_solve_pending());
    EXPECT_EQ(session().next_solve_delay_ms(), 500);
    // The pending start is cancelled and its work called directly below, so the test neither waits
    // for the delay nor risks a second start.
    session().cancel_next_solve();
    deliver("F2");  // the refill asked for when the solve started
    EXPECT_EQ(session().buffered_scramble(), std::optional<std::string>("F2"));
    // No request was open when F2 arrived, so it went to the reserve. This call takes it out and
    // arms it in one go, without another wait for the thread.
    test::shown_solve(*tab).scramble_and_reset();
    EXPECT_EQ(session().state(), TimeAttackState::SCRAMBLED);
    EXPECT_EQ(test::shown_solve(*tab).current_scramble, "F2");
    EXPECT_FALSE(session().buffered_scramble());
    EXPECT_TRUE(test::shown_solve(*tab).moves_log.empty());
    EXPECT_TRUE(test::shown_solve(*tab).splits.empty());
    EXPECT_EQ(test::part<QTableWidget>(*tab, "tbl_splits")->rowCount(), 0);
    EXPECT_EQ(history(), (std::vector<std::string>{"Scramble: F2"}));
    EXPECT_EQ(test::part<QLabel>(*tab, "lbl_timer")->text(), QStringLiteral("0.00"));
}

TEST_F(VisualizerSolveTest, held_keys_send_one_move_and_text_fields_keep_their_keys) {
    arm("R");
    key(Qt::Key_N, Qt::NoModifier, true);  // x', auto-repeated
    EXPECT_TRUE(test::shown_solve(*tab).moves_log.empty());

    host.show();
    // QApplication::focusWidget() is null while the application has no active window. The host
    // must be shown and activated before the field can hold the focus in a way the tab can see.
    QApplication::setActiveWindow(&host);
    test::part<QLineEdit>(*tab, "input_scramble")->setFocus();
    ASSERT_EQ(QApplication::focusWidget(), test::part<QLineEdit>(*tab, "input_scramble"));
    // K is R' and would solve this scramble. It is sent to the tab itself, so the state stays
    // SCRAMBLED only if the tab looks at the focus and leaves the key alone.
    key(Qt::Key_K);
    EXPECT_EQ(session().state(), TimeAttackState::SCRAMBLED) << "the key went to the field";
    EXPECT_TRUE(test::shown_solve(*tab).moves_log.empty());
    tab->setFocus();
    key(Qt::Key_K);  // R'
    // The same move starts and ends the solve, so the session passes straight to IDLE. Other tests
    // use such one-move scrambles as the shortest way to a finished solve.
    EXPECT_EQ(session().state(), TimeAttackState::IDLE) << "R' undid the scramble at once";
    EXPECT_EQ(logs().size(), 1u);
}

TEST_F(VisualizerSolveTest, keys_light_the_keyboard_and_shift_follows_the_shift_key) {
    arm("R");
    // Press and release are sent separately here, because key() would have released the key before
    // its light could be read.
    QKeyEvent press(QEvent::KeyPress, Qt::Key_N, Qt::NoModifier);
    QCoreApplication::sendEvent(tab.get(), &press);
    EXPECT_TRUE(test::part<VirtualKeyboardWidget>(*tab, "keyboard")->active_keys().contains("N"));
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_N, Qt::NoModifier);
    QCoreApplication::sendEvent(tab.get(), &release);
    EXPECT_FALSE(test::part<VirtualKeyboardWidget>(*tab, "keyboard")->active_keys().contains("N"));

    QKeyEvent shift(QEvent::KeyPress, Qt::Key_Shift, Qt::ShiftModifier);
    QCoreApplication::sendEvent(tab.get(), &shift);
    EXPECT_TRUE(test::part<VirtualKeyboardWidget>(*tab, "keyboard")->shift_pressed());
    QKeyEvent shift_up(QEvent::KeyRelease, Qt::Key_Shift, Qt::NoModifier);
    QCoreApplication::sendEvent(tab.get(), &shift_up);
    EXPECT_FALSE(test::part<VirtualKeyboardWidget>(*tab, "keyboard")->shift_pressed());

    // Shift+I is r: a wide turn, and it starts the clock.
    key(Qt::Key_I, Qt::ShiftModifier);
    // The x' comes from the N pressed at the start: no layer had been turned yet, so it counts as
    // inspection. The wide turn r is no rotation, so it gets time 0.
    EXPECT_EQ(test::shown_solve(*tab).moves_log, (std::vector<ReplayMove>{{"x'", -1}, {"r", 0}}));
}

TEST_F(VisualizerSolveTest, retry_restarts_the_scramble_and_stores_nothing) {
    arm("R U");
    // U' leaves R on the cube, so the clock starts but the solve does not end. The F turn below
    // takes the cube further away, which gives the retry something to undo.
    key(Qt::Key_F);  // U'
    clock.advance(400);
    key(Qt::Key_H);  // F
    ASSERT_EQ(session().state(), TimeAttackState::RUNNING);

    key(Qt::Key_Space);  // space_action "reset"
    EXPECT_EQ(session().state(), TimeAttackState::SCRAMBLED);
    EXPECT_FALSE(session().ticking());
    EXPECT_EQ(test::shown_solve(*tab).current_scramble, "R U");
    EXPECT_TRUE(test::shown_solve(*tab).moves_log.empty());
    EXPECT_EQ(history(), (std::vector<std::string>{"Scramble: R U"}));
    EXPECT_EQ(test::part<QTableWidget>(*tab, "tbl_splits")->rowCount(), 0);
    // The expected state is built apart from the tab. A retry that cleared the lists but left the
    // cube turned would fail here.
    EXPECT_EQ(test::shown_solve(*tab).logic_model.state, stickers_of(3, "R U"));
    EXPECT_EQ(test::part<Cube3DCanvas>(*tab, "canvas")->model.state, test::shown_solve(*tab).logic_model.state) << "the view shows the scramble again";
    EXPECT_TRUE(logs().empty());

    // The retried scramble is solved as usual.
    key(Qt::Key_F);
    key(Qt::Key_K);
    EXPECT_EQ(logs().size(), 1u);
}

TEST_F(VisualizerSolveTest, next_scramble_abandons_the_solve_and_starts_the_reserve) {
    arm("R U");
    // arm() has already answered the open request, so this scramble goes to the reserve and R U
    // stays on show.
    deliver("D2");  // the refill
    key(Qt::Key_F);
    key(Qt::Key_H);
    ASSERT_EQ(session().state(), TimeAttackState::RUNNING);

    // The reserve serves this at once, so D2 is armed without waiting for the thread. The
    // unfinished solve, U' and F, is dropped and leaves no log.
    key(Qt::Key_Return);  // enter_action "scr"
    EXPECT_EQ(session().state(), TimeAttackState::SCRAMBLED);
    EXPECT_EQ(test::shown_solve(*tab).current_scramble, "D2");
    EXPECT_EQ(test::part<QLineEdit>(*tab, "input_scramble")->text(), QStringLiteral("D2"));
    EXPECT_EQ(history(), (std::vector<std::string>{"Scramble: D2"}));
    EXPECT_EQ(test::part<QTableWidget>(*tab, "tbl_splits")->rowCount(), 0);
    EXPECT_TRUE(test::shown_solve(*tab).splits.empty());
    EXPECT_TRUE(logs().empty());

    // Without a reserve the tab waits for the thread.
    key(Qt::Key_Return);
    // D2 is used up and no new refill has been delivered, so the second Return can only ask and
    // wait. Until the answer comes, the field shows a placeholder while the tab keeps the old
    // scramble.
    EXPECT_TRUE(session().waiting_for_immediate());
    EXPECT_EQ(test::part<QLineEdit>(*tab, "input_scramble")->text(), QStringLiteral("Generating..."));
    EXPECT_EQ(test::shown_solve(*tab).current_scramble, "D2") << "still the old solve until the scramble arrives";
    deliver("B'");
    EXPECT_EQ(test::shown_solve(*tab).current_scramble, "B'");
    EXPECT_FALSE(session().waiting_for_immediate());
}

TEST_F(VisualizerSolveTest, shift_space_resets_to_solved_and_space_then_brings_a_scramble) {
    settings.space_action = "none";  // Shift+Space does not depend on it
    arm("R U");
    key(Qt::Key_F);
    // Unlike a retry, this also drops the scramble. That is why "reset" finds nothing to restart
    // further down and has to ask for a new one.
    key(Qt::Key_Space, Qt::ShiftModifier);
    EXPECT_EQ(session().state(), TimeAttackState::IDLE);
    EXPECT_TRUE(test::shown_solve(*tab).current_scramble.empty());
    EXPECT_TRUE(test::shown_solve(*tab).logic_model.is_solved());
    EXPECT_TRUE(test::part<Cube3DCanvas>(*tab, "canvas")->model.is_solved());
    EXPECT_EQ(test::part<QLabel>(*tab, "lbl_debug_status")->text(), QStringLiteral("Status: Solved"));
    EXPECT_TRUE(test::part<QLineEdit>(*tab, "input_scramble")->text().isEmpty());
    EXPECT_TRUE(test::part<QLabel>(*tab, "lbl_rev_scramble")->text().isEmpty());
    EXPECT_EQ(test::part<QListWidget>(*tab, "lst_moves")->count(), 0);

    key(Qt::Key_Space);
    EXPECT_FALSE(session().waiting_for_immediate()) << "the Space action none does nothing";
    // The setting is changed without refresh_from_settings(), so it takes effect only if the Space
    // action is read when the key is pressed.
    settings.space_action = "reset";
    key(Qt::Key_Space);
    EXPECT_TRUE(session().waiting_for_immediate()) << "no scramble to retry: a new one is asked for";

    key(Qt::Key_I);
    EXPECT_TRUE(test::shown_solve(*tab).moves_log.empty()) << "moves in IDLE only turn the puzzle";
    EXPECT_EQ(session().state(), TimeAttackState::IDLE);
}

TEST_F(VisualizerSolveTest, a_custom_space_move_turns_like_a_mapped_key) {
    // The action can be a move as well as a word such as "none" or "reset". R2 undoes itself, so
    // one press of Space starts and finishes this solve.
    settings.space_action = "R2";
    arm("R2");
    key(Qt::Key_Space);
    EXPECT_EQ(session().state(), TimeAttackState::IDLE);
    ASSERT_EQ(logs().size(), 1u);
}

// Turning Timer Mode off leaves a free-turning viewer: the running solve is dropped
// unstored, even a Skewb that ends solved after an animation.
TEST_F(VisualizerSolveTest, timer_mode_off_abandons_the_running_solve) {
    arm("R U");
    key(Qt::Key_F);
    ASSERT_EQ(session().state(), TimeAttackState::RUNNING);
    // Switching the mode off ends the timing but leaves the cube as it stands. After U' only R is
    // left, so the K below solves it and would store a log if the session were still running.
    test::part<QCheckBox>(*tab, "chk_timer_mode")->setChecked(false);
    EXPECT_EQ(session().state(), TimeAttackState::IDLE);
    EXPECT_FALSE(session().ticking());
    // Counted after the switch, so rows listed by the dropped solve do no harm. A row added later,
    // while turning freely, would show up as a difference.
    const int laps = test::part<QTableWidget>(*tab, "tbl_splits")->rowCount();
    key(Qt::Key_K);  // solves the cube, untimed
    EXPECT_TRUE(test::shown_solve(*tab).logic_model.is_solved());
    EXPECT_TRUE(logs().empty());
    EXPECT_TRUE(db.get_graphic_solves().empty());
    EXPECT_EQ(test::part<QTableWidget>(*tab, "tbl_splits")->rowCount(), laps) << "no laps while free-turning";
    EXPECT_NE(test::part<QLabel>(*tab, "lbl_debug_status")->text(), QStringLiteral("Status: Ready")) << "the analyzer's line shows";

    // Space with the mode off brings a new scramble, armed but not timed.
    deliver("L");
    key(Qt::Key_Space);
    EXPECT_EQ(test::shown_solve(*tab).current_scramble, "L");
    // E is L' and solves the cube on show, though no move is logged. It sets up the next step,
    // where the model has to match a solved view and not the scramble L.
    key(Qt::Key_E);
    EXPECT_TRUE(test::shown_solve(*tab).moves_log.empty());

    // Back on: the shown cube is solved and the model follows it; Space restarts the scramble.
    test::part<QCheckBox>(*tab, "chk_timer_mode")->setChecked(true);
    EXPECT_TRUE(test::shown_solve(*tab).logic_model.is_solved());
    // The scramble L outlives the switch of modes, so Space can arm it again even though the cube
    // on show was already solved.
    key(Qt::Key_Space);
    EXPECT_EQ(session().state(), TimeAttackState::SCRAMBLED);
    EXPECT_EQ(test::shown_solve(*tab).logic_model.state, stickers_of(3, "L"));
}

// A settings change shows solved views: the solve in progress ends with them.
TEST_F(VisualizerSolveTest, a_settings_change_ends_the_solve_in_progress) {
    arm("R U");
    key(Qt::Key_F);
    ASSERT_EQ(session().state(), TimeAttackState::RUNNING);
    tab->refresh_from_settings();
    EXPECT_EQ(session().state(), TimeAttackState::IDLE);
    EXPECT_FALSE(session().ticking());
    EXPECT_TRUE(test::shown_solve(*tab).logic_model.is_solved());
    EXPECT_TRUE(test::part<Cube3DCanvas>(*tab, "canvas")->model.is_solved());
    // R and then R' leave the solved state and come back to it. A session that was still running
    // would take this for a finish and store a log.
    key(Qt::Key_I);
    key(Qt::Key_K);
    EXPECT_TRUE(logs().empty());
    // The settings change ended the solve but kept its scramble, so there is an R U for Space to
    // restart.
    key(Qt::Key_Space);
    EXPECT_EQ(session().state(), TimeAttackState::SCRAMBLED);
    EXPECT_EQ(test::shown_solve(*tab).logic_model.state, stickers_of(3, "R U"));
}

TEST_F(VisualizerSolveTest, a_failed_save_warns_and_the_next_scramble_still_follows) {
    // Created before the solve that fails, so that the warning it raises is recorded here and can
    // be read below.
    test::ScriptedPrompts prompts;
    arm("R");
    deliver("U2");
    // Without the table the log cannot be written. The failure has to hold back the graphic solve
    // and the statistics notice as well, but not the next scramble, so one bad save does not stop
    // the practice.
    test::gui_connection(db)->exec("DROP TABLE ta_logs");
    key(Qt::Key_K);
    EXPECT_EQ(session().state(), TimeAttackState::IDLE);
    ASSERT_EQ(prompts.shown().size(), 1u);
    EXPECT_EQ(prompts.last().kind, QStringLiteral("warning"));
    EXPECT_TRUE(prompts.last().text.startsWith(QStringLiteral("The solve could not be saved:")));
    EXPECT_TRUE(db.get_graphic_solves().empty()) << "no graphic solve without its log";
    EXPECT_EQ(host.graphic_stats_marks, 0);
    ASSERT_TRUE(session().next_solve_pending());
    session().cancel_next_solve();
    test::shown_solve(*tab).scramble_and_reset();
    EXPECT_EQ(session().state(), TimeAttackState::SCRAMBLED);
    EXPECT_EQ(test::shown_solve(*tab).current_scramble, "U2");
}

TEST_F(VisualizerSolveTest, other_cube_sizes_finish_when_solved_and_stale_results_are_dropped) {
    select_puzzle(QStringLiteral("5x5x5"));
    EXPECT_EQ(settings.visualizer_cube_size, 5);
    EXPECT_EQ(test::shown_solve(*tab).current_cube_size, 5);
    EXPECT_EQ(test::shown_solve(*tab).logic_model.size, 5);
    EXPECT_TRUE(session().waiting_for_immediate());
    EXPECT_EQ(test::part<QLineEdit>(*tab, "input_scramble")->text(), QStringLiteral("Generating..."));
    EXPECT_EQ(test::part<QTableWidget>(*tab, "tbl_sess_stats")->rowCount(), 1);
    EXPECT_EQ(test::part<QTableWidget>(*tab, "tbl_sess_stats")->item(0, 1)->text(), QStringLiteral("3x3 only"));
    EXPECT_EQ(test::part<QTabWidget>(*tab, "tabs_analysis")->indexOf(tab->cross_hints_widget), -1);

    // "R U" would be a valid scramble for the 5x5x5 too, so the text does not give the late result
    // away, but the 3x3x3 sticker state does. It is neither shown nor put in reserve, and the tab
    // goes on waiting for the right one.
    deliver("R U", 3);  // computed for the 3x3x3 before the change
    EXPECT_EQ(session().state(), TimeAttackState::IDLE);
    EXPECT_TRUE(session().waiting_for_immediate());
    EXPECT_FALSE(session().buffered_scramble());

    // The undo is U' and then 3Rw', on the F and semicolon keys. The first starts the clock at 0,
    // and the second ends the solve at 2500 ms.
    deliver("3Rw U", 5);
    EXPECT_EQ(session().state(), TimeAttackState::SCRAMBLED);
    key(Qt::Key_F);  // U'
    EXPECT_EQ(test::part<QLabel>(*tab, "lbl_debug_status")->text(), QStringLiteral("Status: 5x5 Mode"));
    clock.advance(2500);
    key(Qt::Key_Semicolon);  // 3Rw'
    EXPECT_EQ(session().state(), TimeAttackState::IDLE);
    const std::vector<TimeAttackLogRow> stored = logs();
    ASSERT_EQ(stored.size(), 1u);
    const auto details = db.get_ta_log_details_extended(stored[0].id);
    EXPECT_EQ(details->cube_size, 5);
    EXPECT_EQ(details->moves, (std::vector<ReplayMove>{{"U'", 0}, {"3Rw'", 2500}}));
    // No stage times are recorded for this size, yet the log is stored all the same. Code that
    // reads logs must cope with an empty list of splits.
    EXPECT_TRUE(details->splits.empty());

    select_puzzle(QStringLiteral("3x3x3"));
    // indexOf() gives -1 for a widget that is not a page, which is how its removal was checked
    // above. Back on the 3x3x3 the same widget must be a page again, in last place.
    EXPECT_EQ(test::part<QTabWidget>(*tab, "tabs_analysis")->indexOf(tab->cross_hints_widget), test::part<QTabWidget>(*tab, "tabs_analysis")->count() - 1)
        << "appended as the last page";
    EXPECT_TRUE(tab->cross_hints_widget->isEnabled());
}

TEST_F(VisualizerSolveTest, a_puzzle_change_drops_the_running_solve) {
    arm("R U");
    key(Qt::Key_F);
    ASSERT_EQ(session().state(), TimeAttackState::RUNNING);
    select_puzzle(QStringLiteral("4x4x4"));
    EXPECT_EQ(session().state(), TimeAttackState::IDLE);
    EXPECT_FALSE(session().ticking());
    key(Qt::Key_I);
    key(Qt::Key_K);  // back to solved on the fresh 4x4x4: nothing is stored
    EXPECT_TRUE(logs().empty());
}

// Skewb solves are timed when the solving move is typed, not when its turn ends.
TEST_F(VisualizerSolveTest, special_puzzles_are_timed_at_input) {
    // Set before the puzzle is chosen, so the letters typed and expected below are WCA letters
    // whatever the default mode is.
    settings.skewb_notation_mode = "wca";
    select_puzzle(QStringLiteral("Skewb"));
    EXPECT_EQ(test::shown_solve(*tab).current_cube_size, -2);
    // A cube waits for the thread at this point. The Skewb already has a scramble when the
    // selection returns, but its session stays IDLE until a solve is started.
    EXPECT_EQ(session().state(), TimeAttackState::IDLE) << "scrambled but not armed";
    EXPECT_FALSE(test::shown_solve(*tab).current_scramble.empty());
    EXPECT_EQ(test::part<QLineEdit>(*tab, "input_scramble")->text(), QString::fromStdString(test::shown_solve(*tab).current_scramble));
    EXPECT_TRUE(test::part<QLabel>(*tab, "lbl_rev_scramble")->text().startsWith(QStringLiteral("Rev: ")));
    EXPECT_EQ(test::part<QLabel>(*tab, "lbl_debug_status")->text(), QStringLiteral("Status: Ready (skewb)"));
    EXPECT_FALSE(test::part<Puzzle3DCanvas>(*tab, "puzzle_canvas")->is_solved());
    EXPECT_TRUE(test::part<Puzzle3DCanvas>(*tab, "puzzle_canvas")->isVisibleTo(tab.get()));
    EXPECT_FALSE(test::part<Cube3DCanvas>(*tab, "canvas")->isVisibleTo(tab.get()));
    EXPECT_EQ(test::part<VirtualKeyboardWidget>(*tab, "keyboard")->current_puzzle_type(), "skewb");
    key(Qt::Key_I);
    EXPECT_TRUE(test::shown_solve(*tab).moves_log.empty()) << "IDLE: the key turns it untimed";
    // Lets the untimed turn run out, so no animation is left over to disturb the timed part.
    drain_special_view();

    test::part<QLineEdit>(*tab, "input_scramble")->setText(QStringLiteral("R L"));
    // Applying a typed scramble arms the session, which choosing the puzzle did not. From here on
    // moves are logged and timed.
    test::shown_solve(*tab).apply_manual_scramble();
    ASSERT_EQ(session().state(), TimeAttackState::SCRAMBLED);
    EXPECT_EQ(test::part<QLabel>(*tab, "lbl_rev_scramble")->text(), QStringLiteral("Reverse: L' R'"));
    EXPECT_FALSE(test::part<Puzzle3DCanvas>(*tab, "puzzle_canvas")->is_solved());

    key(Qt::Key_E);  // L'
    drain_special_view();
    EXPECT_EQ(test::part<QLabel>(*tab, "lbl_debug_status")->text(), QStringLiteral("Status: skewb Mode"));
    clock.advance(700);
    key(Qt::Key_K);  // R': solved once its turn has run
    EXPECT_EQ(session().state(), TimeAttackState::RUNNING) << "the solved test waits for the animation";
    // These 80 ms stand for the time the turn takes on screen. The total must still be 700 and not
    // 780, because the time is taken when R' is typed, while the solved test runs after the turn.
    clock.advance(80);
    drain_special_view();
    EXPECT_EQ(session().state(), TimeAttackState::IDLE);
    const std::vector<TimeAttackLogRow> stored = logs();
    ASSERT_EQ(stored.size(), 1u);
    const auto details = db.get_ta_log_details_extended(stored[0].id);
    EXPECT_EQ(details->total_time, 700);
    EXPECT_EQ(details->cube_size, -2);
    // The two Skewb notations use different letters for the same corner, so a Skewb log keeps the
    // mode its moves were made in. The 3x3x3 log above left this field empty.
    EXPECT_EQ(details->notation_mode, std::optional<std::string>("wca"));
    EXPECT_EQ(details->moves, (std::vector<ReplayMove>{{"L'", 0}, {"R'", 700}}));
    EXPECT_EQ(db.get_graphic_solves().at(0).cube_size, -2);
}

TEST_F(VisualizerSolveTest, a_special_puzzle_unsolved_again_before_its_turns_end_does_not_finish) {
    settings.skewb_notation_mode = "wca";
    select_puzzle(QStringLiteral("Pyraminx"));
    test::part<QLineEdit>(*tab, "input_scramble")->setText(QStringLiteral("U"));
    test::shown_solve(*tab).apply_manual_scramble();
    key(Qt::Key_F);  // U': solved
    key(Qt::Key_J);  // U: unsolved, before the first turn has ended
    // Both keys were sent without a tick between them, so by the time the view comes to rest it is
    // one U away from solved. The solve must go on, although U' alone would have ended it.
    drain_special_view();
    EXPECT_EQ(session().state(), TimeAttackState::RUNNING);
    EXPECT_TRUE(logs().empty());
    key(Qt::Key_F);
    drain_special_view();
    EXPECT_EQ(session().state(), TimeAttackState::IDLE);
    EXPECT_EQ(logs().size(), 1u);
}

TEST_F(VisualizerSolveTest, square1_scrambles_go_through_the_tokenizer) {
    select_puzzle(QStringLiteral("Square-1"));
    EXPECT_EQ(test::shown_solve(*tab).current_cube_size, -1);
    // Typed without brackets or spaces on purpose: this form has to be accepted as well as "(2,0)"
    // in the next test.
    test::part<QLineEdit>(*tab, "input_scramble")->setText(QStringLiteral("1,0/-3,2"));
    test::shown_solve(*tab).apply_manual_scramble();
    EXPECT_EQ(test::part<QLabel>(*tab, "lbl_rev_scramble")->text(), QStringLiteral("Reverse: (Square-1)"));
    EXPECT_FALSE(test::part<Puzzle3DCanvas>(*tab, "puzzle_canvas")->is_solved());
    // "/" starts the clock: it is no rotation.
    test::shown_solve(*tab).on_move_input("/");
    EXPECT_EQ(session().state(), TimeAttackState::RUNNING);
}

TEST_F(VisualizerSolveTest, a_square1_slice_the_shape_blocks_neither_starts_the_clock_nor_is_logged) {
    // In the view's hold the top two steps on blocks the slice: after the scramble
    // (2,0), and again after (-1,0) and (1,0).
    select_puzzle(QStringLiteral("Square-1"));
    test::part<QLineEdit>(*tab, "input_scramble")->setText(QStringLiteral("(2,0)"));
    test::shown_solve(*tab).apply_manual_scramble();
    ASSERT_EQ(session().state(), TimeAttackState::SCRAMBLED);
    const std::vector<std::string> armed = history();
    test::shown_solve(*tab).on_move_input("/");
    EXPECT_EQ(session().state(), TimeAttackState::SCRAMBLED) << "the clock waits for a move that turns";
    EXPECT_TRUE(test::shown_solve(*tab).moves_log.empty());
    EXPECT_EQ(history(), armed);

    // The top goes from two steps on to one. This is the first move that turns anything, so the
    // clock starts here and not at the slice refused before it.
    test::shown_solve(*tab).on_move_input("(-1,0)");
    EXPECT_EQ(session().state(), TimeAttackState::RUNNING);
    drain_special_view();
    clock.advance(500);
    // Two steps on again, so the next slice is refused while the clock is running. The log must
    // stay at two moves.
    test::shown_solve(*tab).on_move_input("(1,0)");
    drain_special_view();
    clock.advance(300);
    test::shown_solve(*tab).on_move_input("/");
    EXPECT_EQ(test::shown_solve(*tab).moves_log.size(), 2u);
    test::shown_solve(*tab).on_move_input("(-2,0)");
    drain_special_view();
    ASSERT_EQ(session().state(), TimeAttackState::IDLE);
    const std::vector<TimeAttackLogRow> stored = logs();
    ASSERT_EQ(stored.size(), 1u);
    const auto details = db.get_ta_log_details(stored[0].id);
    EXPECT_EQ(details->total_time, 800);
    // The top steps add up to 2 - 1 + 1 - 2 = 0, so the last turn solves the puzzle, at 500 + 300
    // = 800 ms. The slice refused at that same moment has left no entry.
    EXPECT_EQ(details->moves, (std::vector<ReplayMove>{{"(-1,0)", 0}, {"(1,0)", 500}, {"(-2,0)", 800}}));
}

TEST_F(VisualizerSolveTest, a_skewb_scramble_is_shown_and_typed_in_the_notation_of_the_keys) {
    // Sarah's "r" is WCA's "R": the stored scramble stays in WCA, the field, the
    // reverse line and the History show it as the keys turn it, and say so.
    settings.skewb_notation_mode = "sarah";
    select_puzzle(QStringLiteral("Skewb"));
    auto* field = test::part<QLineEdit>(*tab, "input_scramble");
    auto* notation = test::part<QLabel>(*tab, "lbl_scramble_notation");
    EXPECT_EQ(notation->text(), QStringLiteral("Notation: Sarah"));
    EXPECT_TRUE(notation->isVisibleTo(tab.get()));
    // The text of the generated scramble is not known beforehand, so the check converts the
    // letters on show back to WCA and compares them with the stored scramble.
    EXPECT_EQ(skewb_scramble_to_wca(field->text().toStdString(), "sarah"), test::shown_solve(*tab).current_scramble)
        << "the generated scramble is shown in Sarah's letters";

    field->setText(QStringLiteral("r B'"));
    // The field is read in the notation on show and converted before it becomes the current
    // scramble: r B' turns into R U'. For display it is converted back, so the field keeps what
    // was typed.
    test::shown_solve(*tab).apply_manual_scramble();
    ASSERT_EQ(session().state(), TimeAttackState::SCRAMBLED);
    EXPECT_EQ(test::shown_solve(*tab).current_scramble, "R U'");
    EXPECT_EQ(field->text(), QStringLiteral("r B'"));
    EXPECT_EQ(test::part<QLabel>(*tab, "lbl_rev_scramble")->text(), QStringLiteral("Reverse: B r'"));
    EXPECT_EQ(history().front(), "Scramble: r B'");

    // An optional picture for looking at the layout. With the variable unset or empty the block is
    // skipped, and none of the checks depend on it.
    if (const QByteArray shot = qgetenv("KORVANE_SHOT_DIR"); !shot.isEmpty()) {
        tab->resize(1500, 900);
        tab->show();
        QApplication::processEvents();
        tab->grab().save(QString::fromLocal8Bit(shot) + QStringLiteral("/skewb-scramble-notation.png"));
    }

    // The keys marked with the field's letters undo it, and the solve is stored in WCA.
    test::shown_solve(*tab).on_move_input("B");
    drain_special_view();
    clock.advance(600);
    test::shown_solve(*tab).on_move_input("r'");
    drain_special_view();
    ASSERT_EQ(session().state(), TimeAttackState::IDLE);
    ASSERT_EQ(logs().size(), 1u);
    const auto details = db.get_ta_log_details_extended(logs()[0].id);
    EXPECT_EQ(details->scramble, "R U'");
    EXPECT_EQ(details->notation_mode, std::optional<std::string>("sarah"));

    // A corner WCA has no letter for cannot be stored: nothing starts, the status says why.
    const std::string before = test::shown_solve(*tab).current_scramble;
    field->setText(QStringLiteral("r F"));
    // The r would convert, but one letter without a WCA name refuses the whole text. The previous
    // scramble then stays current, not a half-converted one.
    test::shown_solve(*tab).apply_manual_scramble();
    EXPECT_EQ(test::shown_solve(*tab).current_scramble, before);
    EXPECT_EQ(session().state(), TimeAttackState::IDLE);
    EXPECT_THAT(test::part<QLabel>(*tab, "lbl_debug_status")->text().toStdString(), testing::HasSubstr("\"F\""));
    EXPECT_EQ(field->text(), QStringLiteral("r F")) << "the typed text stays to be mended";

    // Back to WCA keys: the field follows at once.
    test::shown_solve(*tab).start_new_solve("R U'");
    settings.skewb_notation_mode = "wca";
    tab->refresh_from_settings();
    EXPECT_EQ(field->text(), QStringLiteral("R U'"));
    EXPECT_EQ(notation->text(), QStringLiteral("Notation: WCA"));
    select_puzzle(QStringLiteral("Pyraminx"));
    EXPECT_FALSE(notation->isVisibleTo(tab.get()));
}

TEST_F(VisualizerSolveTest, an_empty_manual_scramble_does_nothing_and_a_blank_retry_asks_for_one) {
    test::part<QLineEdit>(*tab, "input_scramble")->setText(QStringLiteral("   "));
    test::shown_solve(*tab).apply_manual_scramble();
    EXPECT_EQ(session().state(), TimeAttackState::IDLE);
    EXPECT_EQ(test::part<QLabel>(*tab, "lbl_debug_status")->text(), QStringLiteral("Status: Ready"));
    // The empty field above was passed over in silence. A direct start with a blank scramble does
    // tell the user what to do next.
    test::shown_solve(*tab).start_new_solve(" ");
    EXPECT_EQ(test::part<QLabel>(*tab, "lbl_debug_status")->text(),
              QStringLiteral("Status: No Scramble - Press Enter or generate new scramble"));
}

TEST_F(VisualizerSolveTest, the_copy_button_with_an_empty_preview_does_nothing) {
    // The clipboard is shared by the whole application, so the test puts in a text of its own. A
    // leftover from another test could otherwise hide an unwanted copy.
    QGuiApplication::clipboard()->setText(QStringLiteral("kept"));
    const QString label = test::part<QPushButton>(*tab, "btn_copy_clipboard")->text();
    ASSERT_TRUE(test::part<QTextEdit>(*tab, "txt_copy_preview")->toPlainText().isEmpty());
    test::part<QPushButton>(*tab, "btn_copy_clipboard")->click();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("kept"));
    EXPECT_EQ(test::part<QPushButton>(*tab, "btn_copy_clipboard")->text(), label);
}

// Stored moves without times are spread over the total for the list and the
// playback, while the tab and its copy text keep the stored times.
TEST_F(VisualizerSolveTest, untimed_moves_are_shown_spread_over_the_total) {
    const std::vector<ReplayMove> moves{{"R", 0}, {"U", 0}, {"F", 0}, {"D", 0}, {"L", 0}};
    test::shown_solve(*tab).current_scramble = "B2";
    // The total to spread over comes from the controller, so it is set before the views are
    // updated. Five moves have four gaps: 10000 / 4 = 2500 ms between rows, with the last move on
    // the total itself.
    test::shown_solve(*tab).controller->final_display_time = 10000;
    test::part<QCheckBox>(*tab, "chk_copy_timestamp")->setChecked(true);
    test::shown_solve(*tab).update_views_from_data("B2", moves, {});
    EXPECT_EQ(history(), (std::vector<std::string>{"--- SCRAMBLE: B2 ---", "0.000 --- TIMER_START ---", "0.000s: R",
                                                   "2.500s: U", "5.000s: F", "7.500s: D", "10.000s: L",
                                                   "--- FINISH TPS: 0.50 (5 moves) (WCA) ---"}));
    std::vector<std::int64_t> times;
    for (const ReplayEvent& e : test::shown_solve(*tab).controller->events) times.push_back(e.time);
    // Six times for five moves: TIMER_START comes first at 0, followed by the first move, also at
    // 0.
    EXPECT_EQ(times, (std::vector<std::int64_t>{0, 0, 2500, 5000, 7500, 10000}));
    EXPECT_EQ(test::shown_solve(*tab).moves_log, moves);
    // With no splits to list, the table shows one "ALL" row for the whole solve: 5 moves in 10 s
    // give 0.50 turns a second.
    EXPECT_EQ(split_rows(), (std::vector<std::string>{"ALL 10.00s 0.50 (5)"}));
    EXPECT_EQ(test::part<QTableWidget>(*tab, "tbl_splits")->cellWidget(0, 3)->toolTip(), QStringLiteral("Lock ALL time (uncheck to edit)"));
    EXPECT_TRUE(test::part<QTextEdit>(*tab, "txt_copy_preview")->toPlainText().endsWith(
        QStringLiteral("Reconstruction (with timestamps):\n  0.000s: R\n  0.000s: U\n  0.000s: F\n  0.000s: D\n"
                       "  0.000s: L")));
}

// The cross hints follow the puzzle: a cube of another size takes the page away and
// warns; back on the 3x3x3 the page returns and a new scramble reaches a loaded table.
TEST_F(VisualizerSolveTest, the_cross_hints_follow_the_puzzle_and_the_scramble) {
    select_puzzle(QStringLiteral("2x2x2"));
    EXPECT_LT(test::part<QTabWidget>(*tab, "tabs_analysis")->indexOf(tab->cross_hints_widget), 0);
    EXPECT_EQ(tab->cross_hints_widget->lbl_status->text().toStdString(), "Cross Hints is available for 3x3 only");
    EXPECT_FALSE(tab->cross_hints_widget->btn_generate->isEnabled());

    select_puzzle(QStringLiteral("3x3x3"));
    EXPECT_GE(test::part<QTabWidget>(*tab, "tabs_analysis")->indexOf(tab->cross_hints_widget), 0);
    EXPECT_TRUE(tab->cross_hints_widget->btn_generate->isEnabled());

    // Without a table the scramble is not handed on; with one it is.
    test::shown_solve(*tab).start_new_solve("R U");
    EXPECT_TRUE(tab->cross_hints_widget->current_scramble.isEmpty());
    // Set by hand, so no real table is needed. Nothing else differs between the two starts, so
    // this flag decides whether the hints get the scramble.
    tab->cross_hints_widget->table_loaded = true;
    test::shown_solve(*tab).start_new_solve("F2 D'");
    EXPECT_EQ(tab->cross_hints_widget->current_scramble.toStdString(), "F2 D'");
}

}  // namespace
}  // namespace korvane
