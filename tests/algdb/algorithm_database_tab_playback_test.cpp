// Playing an algorithm on the tab's preview. The tests but one stand in for
// both timers: they call the frame and tick slots themselves and never run the
// event loop, so the real timers (started by the buttons) never fire and
// every step is counted exactly.
#include "algdb/algdb_tab_probe.h"
#include "algdb/algorithm_database_tab.h"
#include "algdb/case_start_state.h"
#include "puzzle/rigid_puzzle_factory.h"
#include "storage/database_manager.h"
#include "support/temp_dir.h"
#include "support/test_clock.h"
#include "support/wait_until.h"
#include "view3d/cube3d_canvas.h"
#include "view3d/puzzle3d_canvas.h"
#include "view3d/view_settings.h"

#include <QListWidget>
#include <QPushButton>
#include <QTableWidget>
#include <QTimer>

#include <gtest/gtest.h>

namespace korvane {
namespace {

// Checks the preview after each playback step against a state worked out on a separate model,
// which gets the same start state and then the moves directly. The replay index counts history
// rows whose move has been started, while the model changes when the turn's last frame has run, so
// the two differ by one move during a turn. The tests advance turns by frames and playback by
// ticks, and mix in button presses and jumps to see that a turn under way is completed, dropped or
// waited for. The shown category decides which view is examined: the cube's or the other puzzles'.
AlgRecord playback_record(const char* name, const char* moves) {
    AlgRecord r;
    r.name = name;
    r.moves = moves;
    return r;
}

// The cube after the first k moves of alg from its start state in category.
std::vector<std::string> cube_after(const AlgRecord& alg, const char* category, std::size_t k) {
    // With k = 0 the result is the start state itself. The tokens are split by the same function
    // the history rows follow, and k must not exceed their number, as the loop does not check it.
    NxNCubeModel m(3, view_settings::cube_colors());
    case_start::apply_cube_start_state(m, alg.moves, category, "3x3", "", view_settings::cube_colors());
    const std::vector<std::string> tokens = playback::history_tokens(alg.moves, "3x3");
    for (std::size_t i = 0; i < k; ++i) m.apply_move(tokens[i]);
    return m.state;
}

// The Skewb after the start state of alg and then moves (Sarah notation).
auto skewb_after(const AlgRecord& alg, std::initializer_list<const char*> moves) {
    // The moves are spelled out by the caller rather than taken from alg, because a shorthand such
    // as S has to be given as its single turns.
    auto m = make_rigid_puzzle_model("skewb");
    case_start::apply_special_start_state(*m, alg.moves, "skewb");
    for (const char* move : moves) m->apply_move(move, "sarah");
    return m->orientation_state();
}

QStringList rows_of(const QListWidget* list) {
    QStringList out;
    for (int i = 0; i < list->count(); ++i) out << list->item(i)->text();
    return out;
}

class TabPlayback : public testing::Test {
protected:
    AlgorithmDatabaseTab tab{nullptr};

    void SetUp() override {
        tab.resize(1200, 800);
        // The tab has to be visible, because a hidden one applies moves at once without animating
        // them, and the tests that count frames would find no turn.
        tab.show();
    }
    void show_cube_case(const AlgRecord& alg) {
        test::playback(tab).show_category("3x3", "pll");
        test::playback(tab).show_record(alg, QString::fromStdString(alg.name));
    }
    void show_skewb_case(const AlgRecord& alg) {
        test::playback(tab).show_category("skewb", "skewb_oll");
        test::playback(tab).show_record(alg, QString::fromStdString(alg.name));
    }
    // n frames of the 16 ms animation timer.
    void frames(int n) {
        for (int i = 0; i < n; ++i) test::playback(tab).animation_frame();
    }
};

// Six plain moves, one token and one history row each, so the replay index, the row and the number
// of moves applied can be compared directly.
const AlgRecord SEXY = playback_record("case", "R U R' U' F R");

TEST_F(TabPlayback, play_steps_one_move_per_tick_and_waits_for_each_animation) {
    show_cube_case(SEXY);
    EXPECT_EQ(rows_of(test::history_list(tab)), (QStringList{"1. R", "2. U", "3. R'", "4. U'", "5. F", "6. R"}));

    test::button(tab, "btn_play")->click();
    EXPECT_EQ(test::button(tab, "btn_play")->text(), "⏸ Pause");
    EXPECT_TRUE(test::replay_timer(tab)->isActive());
    EXPECT_EQ(test::replay_timer(tab)->interval(), 600) << "one move time (0.5 s) plus 100 ms";
    EXPECT_EQ(test::playback(tab).replay_index(), 0) << "the first move comes one interval after the press";

    for (std::size_t k = 1; k <= 6; ++k) {
        SCOPED_TRACE(k);
        test::playback(tab).playback_tick();
        // The index goes up when the move starts, not when it lands. The selected row is one less
        // than the index, so -1, no row, stands for the start state.
        EXPECT_EQ(test::playback(tab).replay_index(), static_cast<int>(k));
        EXPECT_EQ(test::history_list(tab)->currentRow(), static_cast<int>(k) - 1);
        ASSERT_TRUE(test::cube_view(tab)->anim_move.has_value());
        EXPECT_EQ(*test::cube_view(tab)->anim_move, test::playback(tab).replay_moves()[k - 1]);
        EXPECT_EQ(test::cube_view(tab)->model.state, cube_after(SEXY, "pll", k - 1)) << "not applied while it turns";

        // A frame adds 16 ms of a 500 ms turn, which is 0.032. After 31 frames progress is 0.992
        // and the turn is still running; the 32nd takes it to 1.024 and ends it.
        frames(31);
        EXPECT_NEAR(test::cube_view(tab)->anim_progress, 31 * 0.032, 1e-9) << "the cube turns linearly";
        // Were this tick not dropped, it would start the next move before the current one had
        // landed. With the timers running, 32 frames take about 512 ms, inside the 600 ms between
        // ticks.
        test::playback(tab).playback_tick();
        EXPECT_EQ(test::playback(tab).replay_index(), static_cast<int>(k)) << "a tick during a turn is dropped";

        frames(1);
        EXPECT_FALSE(test::cube_view(tab)->anim_move.has_value());
        EXPECT_FALSE(test::anim_timer(tab)->isActive());
        EXPECT_EQ(test::cube_view(tab)->model.state, cube_after(SEXY, "pll", k));
    }
    // The sixth tick started the last move, so a seventh is needed to find the list at its end and
    // stop.
    test::playback(tab).playback_tick();
    EXPECT_FALSE(test::replay_timer(tab)->isActive()) << "the end of the list stops playback";
    EXPECT_EQ(test::button(tab, "btn_play")->text(), "▶ Play");

    // Play at the end starts over from the start state.
    test::button(tab, "btn_play")->click();
    EXPECT_EQ(test::playback(tab).replay_index(), 0);
    EXPECT_EQ(test::cube_view(tab)->model.state, cube_after(SEXY, "pll", 0));
    test::button(tab, "btn_play")->click();
    EXPECT_EQ(test::button(tab, "btn_play")->text(), "▶ Play") << "the second press pauses";
    EXPECT_FALSE(test::replay_timer(tab)->isActive());
}

TEST_F(TabPlayback, next_and_prev_step_with_the_running_move_completed_first) {
    show_cube_case(SEXY);
    test::button(tab, "btn_prev")->click();
    EXPECT_EQ(test::playback(tab).replay_index(), 0) << "nothing to take back at the start";
    EXPECT_FALSE(test::anim_timer(tab)->isActive());

    test::button(tab, "btn_next")->click();
    EXPECT_EQ(test::cube_view(tab)->anim_move, "R");
    frames(10);
    // ">" during a turn: R lands at once, U starts turning.
    test::button(tab, "btn_next")->click();
    // R is applied in full although ten of its 32 frames had run, and U begins from zero progress.
    // Without that completion, U would turn a cube that lacks R.
    EXPECT_EQ(test::cube_view(tab)->model.state, cube_after(SEXY, "pll", 1));
    EXPECT_EQ(test::cube_view(tab)->anim_move, "U");
    EXPECT_DOUBLE_EQ(test::cube_view(tab)->anim_progress, 0.0);
    EXPECT_EQ(test::history_list(tab)->currentRow(), 1);

    // "<" completes U, then turns it back.
    test::button(tab, "btn_prev")->click();
    // The index drops from 2 to 1 as soon as U' starts, while the model still contains U until the
    // 32 frames below have run.
    EXPECT_EQ(test::playback(tab).replay_index(), 1);
    EXPECT_EQ(test::cube_view(tab)->anim_move, "U'");
    EXPECT_EQ(test::history_list(tab)->currentRow(), 0);
    frames(32);
    EXPECT_EQ(test::cube_view(tab)->model.state, cube_after(SEXY, "pll", 1));
    test::button(tab, "btn_prev")->click();
    frames(32);
    EXPECT_EQ(test::cube_view(tab)->model.state, cube_after(SEXY, "pll", 0));
    EXPECT_EQ(test::history_list(tab)->currentRow(), -1);

    // ">" while playing stops playback.
    test::button(tab, "btn_play")->click();
    test::button(tab, "btn_next")->click();
    EXPECT_FALSE(test::replay_timer(tab)->isActive());
    EXPECT_EQ(test::button(tab, "btn_play")->text(), "▶ Play");
}

TEST_F(TabPlayback, jumps_rebuild_the_start_state_and_apply_the_moves_at_once) {
    show_cube_case(SEXY);
    // Leaves R partly turned, so the jump has to discard a running animation. If R were still
    // applied afterwards, the state would not match the four moves.
    test::button(tab, "btn_next")->click();
    frames(5);

    // Row 3 (the fourth): moves 1 to 4, and ">" then plays move 5.
    emit test::history_list(tab)->itemDoubleClicked(test::history_list(tab)->item(3));
    EXPECT_FALSE(test::anim_timer(tab)->isActive());
    EXPECT_FALSE(test::cube_view(tab)->anim_move.has_value());
    EXPECT_EQ(test::cube_view(tab)->model.state, cube_after(SEXY, "pll", 4));
    EXPECT_EQ(test::playback(tab).replay_index(), 4);
    test::button(tab, "btn_next")->click();
    EXPECT_EQ(test::cube_view(tab)->anim_move, "F");

    // F is turning when this is pressed. The rebuilt state contains it once, as one of the six
    // moves.
    test::button(tab, "btn_last")->click();
    EXPECT_EQ(test::cube_view(tab)->model.state, cube_after(SEXY, "pll", 6));
    EXPECT_EQ(test::playback(tab).replay_index(), 6);
    EXPECT_EQ(test::history_list(tab)->currentRow(), 5);

    test::button(tab, "btn_reset")->click();
    EXPECT_EQ(test::cube_view(tab)->model.state, cube_after(SEXY, "pll", 0));
    EXPECT_EQ(test::playback(tab).replay_index(), 0);
    EXPECT_EQ(test::history_list(tab)->currentRow(), -1);

    // A null item is ignored, so the index stays where the reset put it.
    emit test::history_list(tab)->itemDoubleClicked(nullptr);
    EXPECT_EQ(test::playback(tab).replay_index(), 0);
}

TEST_F(TabPlayback, a_failing_move_is_skipped_and_counted_as_played) {
    const AlgRecord typo = playback_record("case", "R Q U");
    show_cube_case(typo);
    test::button(tab, "btn_last")->click();
    EXPECT_EQ(test::playback(tab).replay_index(), 3);
    // The expected cube is built by hand because cube_after would pass Q to apply_move as well.
    // The index still reaches 3, so it follows the history rows and not the turns that succeeded.
    NxNCubeModel m(3, view_settings::cube_colors());
    case_start::apply_cube_start_state(m, typo.moves, "pll", "3x3", "", view_settings::cube_colors());
    m.apply_move("R");
    m.apply_move("U");
    EXPECT_EQ(test::cube_view(tab)->model.state, m.state);

    test::button(tab, "btn_reset")->click();
    test::button(tab, "btn_next")->click();
    frames(32);
    test::button(tab, "btn_next")->click();  // Q: turns nothing
    // Runs a full turn's worth of frames after Q. Playback must have moved on to index 2 and left
    // no animation timer running.
    frames(32);
    EXPECT_EQ(test::playback(tab).replay_index(), 2);
    EXPECT_FALSE(test::anim_timer(tab)->isActive());
}

TEST_F(TabPlayback, the_animation_length_follows_the_speed) {
    // The frame counts come from 16 ms steps. At 0.05 s a frame adds 0.32, so three give 0.96 and
    // the fourth finishes; at 3.0 s, 187 frames make 2992 ms and the 188th passes 3000. A speed of
    // 0 still takes one frame.
    for (auto [speed, frame_count] : {std::pair{0.05, 4}, {3.0, 188}, {0.0, 1}}) {
        SCOPED_TRACE(speed);
        // Set before the case is shown and the move started, so the turn measured below runs at
        // this speed from its first frame.
        test::playback(tab).set_anim_speed(speed);
        show_cube_case(SEXY);
        test::button(tab, "btn_next")->click();
        frames(frame_count - 1);
        EXPECT_TRUE(test::cube_view(tab)->anim_move.has_value());
        frames(1);
        EXPECT_FALSE(test::cube_view(tab)->anim_move.has_value());
        // Playback is started just to read the interval for this speed, and the second press
        // pauses it before the next round.
        test::button(tab, "btn_play")->click();
        EXPECT_EQ(test::replay_timer(tab)->interval(), playback::play_interval_ms(speed));
        test::button(tab, "btn_play")->click();
    }
}

TEST_F(TabPlayback, a_skewb_shorthand_is_one_row_and_four_animated_moves) {
    const AlgRecord alg = playback_record("1a", "S R");
    show_skewb_case(alg);
    EXPECT_EQ(rows_of(test::history_list(tab)), (QStringList{"1. S", "2. R"}));

    test::button(tab, "btn_next")->click();
    // The index counts S once, when its first part starts, and stays at 1 while the four parts
    // run.
    EXPECT_EQ(test::playback(tab).replay_index(), 1);
    const char* parts[] = {"r'", "R", "r", "R'"};
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(test::playback(tab).pending_move(), parts[i]);
        EXPECT_TRUE(test::puzzle_view(tab)->anim_active());
        frames(16);
        // Eased: after 16 of 32 frames (t = 0.512) the turn is t (2 - t) done.
        EXPECT_NEAR(test::puzzle_view(tab)->anim_angle() / test::puzzle_view(tab)->anim_target_angle(), 0.512 * 1.488, 1e-9);
        // The second sixteen frames finish this part, and the next one starts without a click. The
        // following round therefore finds it pending already.
        frames(16);
    }
    EXPECT_FALSE(test::anim_timer(tab)->isActive());
    EXPECT_EQ(test::puzzle_view(tab)->model().orientation_state(), skewb_after(alg, {"r'", "R", "r", "R'"}));

    // "<" animates the four moves of S'.
    test::button(tab, "btn_prev")->click();
    // Undoing r' R r R' means inverting the parts in reverse order, which gives R r' R' r, so R
    // comes first.
    EXPECT_EQ(test::playback(tab).pending_move(), "R");
    frames(4 * 32);
    EXPECT_EQ(test::puzzle_view(tab)->model().orientation_state(), skewb_after(alg, {}));

    // ">" in the middle of the shorthand: all of S lands, then R turns.
    test::button(tab, "btn_next")->click();
    // The first part takes 32 frames and ten more go into the second. The click must then complete
    // three parts, one begun and two not yet started.
    frames(32 + 10);
    test::button(tab, "btn_next")->click();
    EXPECT_EQ(test::puzzle_view(tab)->model().orientation_state(), skewb_after(alg, {"r'", "R", "r", "R'"}));
    EXPECT_EQ(test::playback(tab).pending_move(), "R");
    EXPECT_EQ(test::playback(tab).replay_index(), 2);
    frames(32);
    EXPECT_EQ(test::puzzle_view(tab)->model().orientation_state(), skewb_after(alg, {"r'", "R", "r", "R'", "R"}));
}

TEST_F(TabPlayback, square1_turns_take_one_row_and_one_step_per_layer) {
    test::playback(tab).show_category("square1", "co");
    test::playback(tab).show_record(playback_record("case", "(3,3) / (1,0)"), "case");
    // "(3,3)" turns both layers and becomes two rows, while "(1,0)" turns one and stays whole.
    // Three written tokens so give four rows, and a step takes one of them.
    EXPECT_EQ(rows_of(test::history_list(tab)), (QStringList{"1. (3,0)", "2. (0,3)", "3. /", "4. (1,0)"}));
    test::button(tab, "btn_next")->click();
    EXPECT_EQ(test::playback(tab).pending_move(), "(3,0)");
    test::button(tab, "btn_next")->click();
    EXPECT_EQ(test::playback(tab).pending_move(), "(0,3)");
}

TEST_F(TabPlayback, with_the_tab_hidden_ticks_apply_each_move_at_once) {
    show_cube_case(SEXY);
    tab.hide();
    test::button(tab, "btn_play")->click();
    // No frames run between the ticks. If a hidden tab animated, the first turn would never end
    // and the other five ticks would be dropped.
    for (int k = 1; k <= 6; ++k) test::playback(tab).playback_tick();
    EXPECT_FALSE(test::anim_timer(tab)->isActive());
    EXPECT_EQ(test::cube_view(tab)->model.state, cube_after(SEXY, "pll", 6));
    test::playback(tab).playback_tick();
    EXPECT_FALSE(test::replay_timer(tab)->isActive());
}

TEST_F(TabPlayback, empty_moves_and_no_case_have_nothing_to_play) {
    show_cube_case(playback_record("case", ""));
    EXPECT_EQ(test::history_list(tab)->count(), 0);
    test::button(tab, "btn_play")->click();
    test::playback(tab).playback_tick();
    EXPECT_FALSE(test::replay_timer(tab)->isActive());
    EXPECT_EQ(test::button(tab, "btn_play")->text(), "▶ Play");

    // A category without cases: the buttons show the solved cube.
    show_cube_case(SEXY);
    test::playback(tab).clear_history();
    EXPECT_FALSE(test::playback(tab).current_record().has_value());
    for (QPushButton* b : {test::button(tab, "btn_reset"), test::button(tab, "btn_last"), test::button(tab, "btn_play")}) {
        // Turns the model by hand first, so that a button which did nothing would leave it
        // unsolved and be noticed.
        test::cube_view(tab)->model.apply_move("R");
        b->click();
        EXPECT_TRUE(test::cube_view(tab)->model.is_solved()) << b->text().toStdString();
    }
}

// The table's current row can point at another algorithm of the case than the
// one being played (the row moved without a click). The start state of the
// algorithm being played wins, so the moves played fit the state they start from.
TEST(TabPlaybackStore, a_stale_table_row_does_not_change_the_start_state) {
    // Needs a store to get two algorithms into one case, so it builds its own tab instead of using
    // the fixture.
    test::TempDataDir dir;
    test::TestClock clock;
    DatabaseManager db{QString(), "algdb", clock};
    AlgorithmDatabaseTab tab(&db);
    tab.resize(1200, 800);
    tab.show();
    tab._on_category_selected("3x3", "CFOP", "pll");
    // Takes whichever case comes first in the seeded category. The added algorithm joins it as the
    // second row, and the reload brings it into the table.
    const std::string first_case = tab.browse_state().pattern_names().front().toStdString();
    db.alg_add("3x3", "CFOP", "pll", first_case, "R U R' U'");
    tab._reload_current_view();
    ASSERT_EQ(test::alg_table(tab)->rowCount(), 2);

    // A real click does both of these things: it makes the row current and reports the click.
    // Emitting the signal alone would leave the current row where it was.
    test::alg_table(tab)->setCurrentCell(1, 0);
    emit test::alg_table(tab)->cellClicked(1, 0);
    // Keeps a copy, so the expected states below stay tied to this record after the table's row
    // has moved.
    const AlgRecord played = *test::playback(tab).current_record();
    ASSERT_EQ(played.moves, "R U R' U'");
    test::alg_table(tab)->setCurrentCell(0, 0);  // keyboard, no click
    // Makes sure that the two really disagree: the list editor follows the table's current row,
    // while playback keeps the record that was clicked. Otherwise the checks below would pass
    // without testing anything.
    ASSERT_NE(test::list_editor(tab).current_record()->moves, played.moves);

    test::button(tab, "btn_next")->click();
    test::button(tab, "btn_reset")->click();
    EXPECT_EQ(test::cube_view(tab)->model.state, cube_after(played, "pll", 0));
    test::button(tab, "btn_last")->click();
    EXPECT_EQ(test::cube_view(tab)->model.state, cube_after(played, "pll", 4));
    emit test::history_list(tab)->itemDoubleClicked(test::history_list(tab)->item(1));
    EXPECT_EQ(test::cube_view(tab)->model.state, cube_after(played, "pll", 2));
}

// The one place the real timers run: Play with the event loop turning, each view painted
// while a move is half done (a mistyped move and a Skewb shorthand among them), to the end.
TEST_F(TabPlayback, play_with_the_real_timers_paints_each_turn_and_reaches_the_end) {
    test::playback(tab).set_anim_speed(0.05);
    // Takes the common base class of both views, so the cube and the Skewb go through the same
    // run.
    auto play_to_end = [this](PuzzleView* view) {
        int painted_mid_turn = 0;
        test::button(tab, "btn_play")->click();
        const bool ended = test::wait_until(
            [&] {
                if (test::playback(tab).animating()) {
                    view->grab();  // paints now, with the turn part done
                    ++painted_mid_turn;
                }
                // Both conditions are needed. Between two moves nothing is animating but the
                // replay timer still runs, so looking at the animation alone could end the wait
                // too early.
                return !test::replay_timer(tab)->isActive() && !test::playback(tab).animating();
            },
            10000);
        EXPECT_TRUE(ended);
        // Guards against a run in which no turn was caught in progress, where the end would be
        // reached without a painted turn having been tested.
        EXPECT_GT(painted_mid_turn, 0);
        EXPECT_EQ(test::button(tab, "btn_play")->text(), "▶ Play");
    };

    const AlgRecord typo = playback_record("case", "R Q U");
    show_cube_case(typo);
    play_to_end(test::cube_view(tab));
    EXPECT_EQ(test::playback(tab).replay_index(), 3);
    NxNCubeModel m(3, view_settings::cube_colors());
    case_start::apply_cube_start_state(m, typo.moves, "pll", "3x3", "", view_settings::cube_colors());
    m.apply_move("R");
    m.apply_move("U");
    // The mistyped Q leaves no trace in the cube, and playback still went past it to the end by
    // itself.
    EXPECT_EQ(test::cube_view(tab)->model.state, m.state);

    const AlgRecord skewb = playback_record("1a", "S R");
    show_skewb_case(skewb);
    play_to_end(test::puzzle_view(tab));
    // Two history rows make five turns here: four for S and one for R.
    EXPECT_EQ(test::puzzle_view(tab)->model().orientation_state(), skewb_after(skewb, {"r'", "R", "r", "R'", "R"}));
}

}  // namespace
}  // namespace korvane
