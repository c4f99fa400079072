// Playing an algorithm on the tab's preview. The tests but one stand in for
// both timers: they call the frame and tick slots themselves and never run the
// event loop, so the real timers (started by the buttons) never fire and
// every step is counted exactly.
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

AlgRecord record(const char* name, const char* moves) {
    AlgRecord r;
    r.name = name;
    r.moves = moves;
    return r;
}

// The cube after the first k moves of alg from its start state in category.
std::vector<std::string> cube_after(const AlgRecord& alg, const char* category, std::size_t k) {
    NxNCubeModel m(3, view_settings::cube_colors());
    case_start::apply_cube_start_state(m, alg.moves, category, "3x3", "", view_settings::cube_colors());
    const std::vector<std::string> tokens = playback::history_tokens(alg.moves, "3x3");
    for (std::size_t i = 0; i < k; ++i) m.apply_move(tokens[i]);
    return m.state;
}

// The Skewb after the start state of alg and then moves (Sarah notation).
auto skewb_after(const AlgRecord& alg, std::initializer_list<const char*> moves) {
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
        tab.show();
    }
    void show_cube_case(const AlgRecord& alg) {
        tab._set_selection("3x3", "CFOP", "pll");
        tab._setup_canvas_for_category("3x3");
        tab._show_record(alg, QString::fromStdString(alg.name));
    }
    void show_skewb_case(const AlgRecord& alg) {
        tab._set_selection("skewb", "Sarah", "skewb_oll");
        tab._setup_canvas_for_category("skewb");
        tab._show_record(alg, QString::fromStdString(alg.name));
    }
    // n frames of the 16 ms animation timer.
    void frames(int n) {
        for (int i = 0; i < n; ++i) tab._on_algdb_anim_tick();
    }
};

const AlgRecord SEXY = record("case", "R U R' U' F R");

TEST_F(TabPlayback, play_steps_one_move_per_tick_and_waits_for_each_animation) {
    show_cube_case(SEXY);
    EXPECT_EQ(rows_of(tab.history_list), (QStringList{"1. R", "2. U", "3. R'", "4. U'", "5. F", "6. R"}));

    tab.btn_play->click();
    EXPECT_EQ(tab.btn_play->text(), "⏸ Pause");
    EXPECT_TRUE(tab._replay_timer->isActive());
    EXPECT_EQ(tab._replay_timer->interval(), 600) << "one move time (0.5 s) plus 100 ms";
    EXPECT_EQ(tab._replay_index(), 0) << "the first move comes one interval after the press";

    for (std::size_t k = 1; k <= 6; ++k) {
        SCOPED_TRACE(k);
        tab._on_replay_tick();
        EXPECT_EQ(tab._replay_index(), static_cast<int>(k));
        EXPECT_EQ(tab.history_list->currentRow(), static_cast<int>(k) - 1);
        ASSERT_TRUE(tab.canvas->anim_move.has_value());
        EXPECT_EQ(*tab.canvas->anim_move, tab._replay_moves()[k - 1]);
        EXPECT_EQ(tab.canvas->model.state, cube_after(SEXY, "pll", k - 1)) << "not applied while it turns";

        frames(31);
        EXPECT_NEAR(tab.canvas->anim_progress, 31 * 0.032, 1e-9) << "the cube turns linearly";
        tab._on_replay_tick();
        EXPECT_EQ(tab._replay_index(), static_cast<int>(k)) << "a tick during a turn is dropped";

        frames(1);
        EXPECT_FALSE(tab.canvas->anim_move.has_value());
        EXPECT_FALSE(tab._algdb_anim_timer->isActive());
        EXPECT_EQ(tab.canvas->model.state, cube_after(SEXY, "pll", k));
    }
    tab._on_replay_tick();
    EXPECT_FALSE(tab._replay_timer->isActive()) << "the end of the list stops playback";
    EXPECT_EQ(tab.btn_play->text(), "▶ Play");

    // Play at the end starts over from the start state.
    tab.btn_play->click();
    EXPECT_EQ(tab._replay_index(), 0);
    EXPECT_EQ(tab.canvas->model.state, cube_after(SEXY, "pll", 0));
    tab.btn_play->click();
    EXPECT_EQ(tab.btn_play->text(), "▶ Play") << "the second press pauses";
    EXPECT_FALSE(tab._replay_timer->isActive());
}

TEST_F(TabPlayback, next_and_prev_step_with_the_running_move_completed_first) {
    show_cube_case(SEXY);
    tab.btn_prev->click();
    EXPECT_EQ(tab._replay_index(), 0) << "nothing to take back at the start";
    EXPECT_FALSE(tab._algdb_anim_timer->isActive());

    tab.btn_next->click();
    EXPECT_EQ(tab.canvas->anim_move, "R");
    frames(10);
    // ">" during a turn: R lands at once, U starts turning.
    tab.btn_next->click();
    EXPECT_EQ(tab.canvas->model.state, cube_after(SEXY, "pll", 1));
    EXPECT_EQ(tab.canvas->anim_move, "U");
    EXPECT_DOUBLE_EQ(tab.canvas->anim_progress, 0.0);
    EXPECT_EQ(tab.history_list->currentRow(), 1);

    // "<" completes U, then turns it back.
    tab.btn_prev->click();
    EXPECT_EQ(tab._replay_index(), 1);
    EXPECT_EQ(tab.canvas->anim_move, "U'");
    EXPECT_EQ(tab.history_list->currentRow(), 0);
    frames(32);
    EXPECT_EQ(tab.canvas->model.state, cube_after(SEXY, "pll", 1));
    tab.btn_prev->click();
    frames(32);
    EXPECT_EQ(tab.canvas->model.state, cube_after(SEXY, "pll", 0));
    EXPECT_EQ(tab.history_list->currentRow(), -1);

    // ">" while playing stops playback.
    tab.btn_play->click();
    tab.btn_next->click();
    EXPECT_FALSE(tab._replay_timer->isActive());
    EXPECT_EQ(tab.btn_play->text(), "▶ Play");
}

TEST_F(TabPlayback, jumps_rebuild_the_start_state_and_apply_the_moves_at_once) {
    show_cube_case(SEXY);
    tab.btn_next->click();
    frames(5);

    // Row 3 (the fourth): moves 1 to 4, and ">" then plays move 5.
    tab._on_history_move_double_clicked(tab.history_list->item(3));
    EXPECT_FALSE(tab._algdb_anim_timer->isActive());
    EXPECT_FALSE(tab.canvas->anim_move.has_value());
    EXPECT_EQ(tab.canvas->model.state, cube_after(SEXY, "pll", 4));
    EXPECT_EQ(tab._replay_index(), 4);
    tab.btn_next->click();
    EXPECT_EQ(tab.canvas->anim_move, "F");

    tab.btn_last->click();
    EXPECT_EQ(tab.canvas->model.state, cube_after(SEXY, "pll", 6));
    EXPECT_EQ(tab._replay_index(), 6);
    EXPECT_EQ(tab.history_list->currentRow(), 5);

    tab.btn_reset->click();
    EXPECT_EQ(tab.canvas->model.state, cube_after(SEXY, "pll", 0));
    EXPECT_EQ(tab._replay_index(), 0);
    EXPECT_EQ(tab.history_list->currentRow(), -1);

    tab._on_history_move_double_clicked(nullptr);
    EXPECT_EQ(tab._replay_index(), 0);
}

TEST_F(TabPlayback, a_failing_move_is_skipped_and_counted_as_played) {
    const AlgRecord typo = record("case", "R Q U");
    show_cube_case(typo);
    tab.btn_last->click();
    EXPECT_EQ(tab._replay_index(), 3);
    NxNCubeModel m(3, view_settings::cube_colors());
    case_start::apply_cube_start_state(m, typo.moves, "pll", "3x3", "", view_settings::cube_colors());
    m.apply_move("R");
    m.apply_move("U");
    EXPECT_EQ(tab.canvas->model.state, m.state);

    tab.btn_reset->click();
    tab.btn_next->click();
    frames(32);
    tab.btn_next->click();  // Q: turns nothing
    frames(32);
    EXPECT_EQ(tab._replay_index(), 2);
    EXPECT_FALSE(tab._algdb_anim_timer->isActive());
}

TEST_F(TabPlayback, the_animation_length_follows_the_speed) {
    for (auto [speed, frame_count] : {std::pair{0.05, 4}, {3.0, 188}, {0.0, 1}}) {
        SCOPED_TRACE(speed);
        tab._algdb_anim_speed = speed;
        show_cube_case(SEXY);
        tab.btn_next->click();
        frames(frame_count - 1);
        EXPECT_TRUE(tab.canvas->anim_move.has_value());
        frames(1);
        EXPECT_FALSE(tab.canvas->anim_move.has_value());
        tab.btn_play->click();
        EXPECT_EQ(tab._replay_timer->interval(), playback::play_interval_ms(speed));
        tab.btn_play->click();
    }
}

TEST_F(TabPlayback, a_skewb_shorthand_is_one_row_and_four_animated_moves) {
    const AlgRecord alg = record("1a", "S R");
    show_skewb_case(alg);
    EXPECT_EQ(rows_of(tab.history_list), (QStringList{"1. S", "2. R"}));

    tab.btn_next->click();
    EXPECT_EQ(tab._replay_index(), 1);
    const char* parts[] = {"r'", "R", "r", "R'"};
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(tab._algdb_anim_pending_move(), parts[i]);
        EXPECT_TRUE(tab.puzzle_canvas->anim_active());
        frames(16);
        // Eased: after 16 of 32 frames (t = 0.512) the turn is t (2 - t) done.
        EXPECT_NEAR(tab.puzzle_canvas->anim_angle() / tab.puzzle_canvas->anim_target_angle(), 0.512 * 1.488, 1e-9);
        frames(16);
    }
    EXPECT_FALSE(tab._algdb_anim_timer->isActive());
    EXPECT_EQ(tab.puzzle_canvas->model().orientation_state(), skewb_after(alg, {"r'", "R", "r", "R'"}));

    // "<" animates the four moves of S'.
    tab.btn_prev->click();
    EXPECT_EQ(tab._algdb_anim_pending_move(), "R");
    frames(4 * 32);
    EXPECT_EQ(tab.puzzle_canvas->model().orientation_state(), skewb_after(alg, {}));

    // ">" in the middle of the shorthand: all of S lands, then R turns.
    tab.btn_next->click();
    frames(32 + 10);
    tab.btn_next->click();
    EXPECT_EQ(tab.puzzle_canvas->model().orientation_state(), skewb_after(alg, {"r'", "R", "r", "R'"}));
    EXPECT_EQ(tab._algdb_anim_pending_move(), "R");
    EXPECT_EQ(tab._replay_index(), 2);
    frames(32);
    EXPECT_EQ(tab.puzzle_canvas->model().orientation_state(), skewb_after(alg, {"r'", "R", "r", "R'", "R"}));
}

TEST_F(TabPlayback, square1_turns_take_one_row_and_one_step_per_layer) {
    tab._set_selection("square1", "Vandenbergh", "co");
    tab._setup_canvas_for_category("square1");
    tab._show_record(record("case", "(3,3) / (1,0)"), "case");
    EXPECT_EQ(rows_of(tab.history_list), (QStringList{"1. (3,0)", "2. (0,3)", "3. /", "4. (1,0)"}));
    tab.btn_next->click();
    EXPECT_EQ(tab._algdb_anim_pending_move(), "(3,0)");
    tab.btn_next->click();
    EXPECT_EQ(tab._algdb_anim_pending_move(), "(0,3)");
}

TEST_F(TabPlayback, with_the_tab_hidden_ticks_apply_each_move_at_once) {
    show_cube_case(SEXY);
    tab.hide();
    tab.btn_play->click();
    for (int k = 1; k <= 6; ++k) tab._on_replay_tick();
    EXPECT_FALSE(tab._algdb_anim_timer->isActive());
    EXPECT_EQ(tab.canvas->model.state, cube_after(SEXY, "pll", 6));
    tab._on_replay_tick();
    EXPECT_FALSE(tab._replay_timer->isActive());
}

TEST_F(TabPlayback, empty_moves_and_no_case_have_nothing_to_play) {
    show_cube_case(record("case", ""));
    EXPECT_EQ(tab.history_list->count(), 0);
    tab.btn_play->click();
    tab._on_replay_tick();
    EXPECT_FALSE(tab._replay_timer->isActive());
    EXPECT_EQ(tab.btn_play->text(), "▶ Play");

    // A category without cases: the buttons show the solved cube.
    show_cube_case(SEXY);
    tab._clear_history_moves();
    EXPECT_FALSE(tab._replay_current_alg.has_value());
    for (QPushButton* b : {tab.btn_reset, tab.btn_last, tab.btn_play}) {
        tab.canvas->model.apply_move("R");
        b->click();
        EXPECT_TRUE(tab.canvas->model.is_solved()) << b->text().toStdString();
    }
}

// The table's current row can point at another algorithm of the case than the
// one being played (the row moved without a click). The start state of the
// algorithm being played wins, so the moves played fit the state they start from.
TEST(TabPlaybackStore, a_stale_table_row_does_not_change_the_start_state) {
    test::TempDataDir dir;
    test::TestClock clock;
    DatabaseManager db{QString(), "algdb", clock};
    AlgorithmDatabaseTab tab(&db);
    tab.resize(1200, 800);
    tab.show();
    tab._on_category_selected("3x3", "CFOP", "pll");
    const std::string first_case = tab.pattern_names().front().toStdString();
    db.alg_add("3x3", "CFOP", "pll", first_case, "R U R' U'");
    tab._reload_current_view();
    ASSERT_EQ(tab.alg_table->rowCount(), 2);

    tab.alg_table->setCurrentCell(1, 0);
    tab._on_alg_clicked(1);
    const AlgRecord played = *tab._replay_current_alg;
    ASSERT_EQ(played.moves, "R U R' U'");
    tab.alg_table->setCurrentCell(0, 0);  // keyboard, no click
    ASSERT_NE(tab._get_current_alg_for_replay()->moves, played.moves);

    tab.btn_next->click();
    tab.btn_reset->click();
    EXPECT_EQ(tab.canvas->model.state, cube_after(played, "pll", 0));
    tab.btn_last->click();
    EXPECT_EQ(tab.canvas->model.state, cube_after(played, "pll", 4));
    tab._on_history_move_double_clicked(tab.history_list->item(1));
    EXPECT_EQ(tab.canvas->model.state, cube_after(played, "pll", 2));
}

// The one place the real timers run: Play with the event loop turning, each view painted
// while a move is half done (a mistyped move and a Skewb shorthand among them), to the end.
TEST_F(TabPlayback, play_with_the_real_timers_paints_each_turn_and_reaches_the_end) {
    tab._algdb_anim_speed = 0.05;
    auto play_to_end = [this](PuzzleView* view) {
        int painted_mid_turn = 0;
        tab.btn_play->click();
        const bool ended = test::wait_until(
            [&] {
                if (tab._algdb_animating()) {
                    view->grab();  // paints now, with the turn part done
                    ++painted_mid_turn;
                }
                return !tab._replay_timer->isActive() && !tab._algdb_animating();
            },
            10000);
        EXPECT_TRUE(ended);
        EXPECT_GT(painted_mid_turn, 0);
        EXPECT_EQ(tab.btn_play->text(), "▶ Play");
    };

    const AlgRecord typo = record("case", "R Q U");
    show_cube_case(typo);
    play_to_end(tab.canvas);
    EXPECT_EQ(tab._replay_index(), 3);
    NxNCubeModel m(3, view_settings::cube_colors());
    case_start::apply_cube_start_state(m, typo.moves, "pll", "3x3", "", view_settings::cube_colors());
    m.apply_move("R");
    m.apply_move("U");
    EXPECT_EQ(tab.canvas->model.state, m.state);

    const AlgRecord skewb = record("1a", "S R");
    show_skewb_case(skewb);
    play_to_end(tab.puzzle_canvas);
    EXPECT_EQ(tab.puzzle_canvas->model().orientation_state(), skewb_after(skewb, {"r'", "R", "r", "R'", "R"}));
}

}  // namespace
}  // namespace korvane
