/*
 * Drives the replay controller by hand and checks what reaches the view and the signals. No event
 * loop runs: the fixture moves a test clock forward and calls the controller's two tick methods
 * itself, so turns and events land at known milliseconds. Fake views record the applied moves and
 * the turn being drawn, while connected lambdas collect times, selected rows and finish signals. A
 * typical test loads a replay, clears the recorded signals, makes one call such as play, step or
 * jump, and compares the records. Loading comes first, since it applies the scramble and fills the
 * events that the other calls walk through.
 */
#include "graphic/replay_controller.h"

#include "core/settings_manager.h"
#include "support/temp_dir.h"
#include "support/test_clock.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace korvane {
namespace {

// A view that keeps, as its "model", the list of what was applied since the last reset
// (moves with their notation after an "@"), and the turn it shows now.
class FakeView final : public ReplayViewTarget {
public:
    void reset_model() override {
        model.clear();
        shown.reset();
        ++resets;
    }
    // The prefix sets a whole scramble apart from single moves. An empty scramble is recorded too,
    // as "scramble " with the blank, so many models below begin with that entry.
    void apply_scramble(std::string_view text) override { model.push_back("scramble " + std::string(text)); }
    void apply_move(std::string_view move, Notation notation) override {
        std::string entry(move);
        if (notation) entry += "@" + std::string(*notation);
        model.push_back(entry);
    }
    // Only notes the turn in progress. The model changes when apply_move is called, so a move can
    // be on display and not yet in the model.
    void show_turn(std::string_view move, double progress, Notation notation) override {
        shown = std::string(move);
        shown_progress = progress;
        shown_notation = notation ? std::optional<std::string>(std::string(*notation)) : std::nullopt;
    }
    void end_turn_display() override { shown.reset(); }
    void repaint() override { ++repaints; }

    std::vector<std::string> model;
    std::optional<std::string> shown;
    double shown_progress = 0.0;
    std::optional<std::string> shown_notation;
    int resets = 0;
    int repaints = 0;
};

ReplayEvent move(const char* text, std::int64_t time, std::optional<int> row = std::nullopt) {
    return ReplayEvent{"move", text, time, row};
}
// The marker at time 0 that parts inspection from solve. It takes a place in the event list, so
// the indexes in the tests count it.
ReplayEvent timer_start(std::optional<int> row) { return ReplayEvent{"log", "TIMER_START", 0, row}; }

using Model = std::vector<std::string>;

class ReplayControllerTest : public testing::Test {
protected:
    ReplayControllerTest() : controller(&cube, clock) {
        // A fixed turn of 80 ms keeps these tests independent of the puzzle speed in the settings;
        // the waits below are measured against it.
        controller.set_anim_duration(0.08);
        // Lambdas connected without a context object run inside the emitting call, so the records
        // are complete as soon as a controller method returns.
        QObject::connect(&controller, &ReplayController::time_updated,
                         [this](const QString& text) { times.push_back(text.toStdString()); });
        QObject::connect(&controller, &ReplayController::list_scroll_requested, [this](int row) { rows.push_back(row); });
        QObject::connect(&controller, &ReplayController::replay_finished, [this] { ++finished; });
    }

    // What the event loop does: the clock moves in 5 ms steps and each timer that runs
    // fires on its own interval.
    void run_for(int ms) {
        // Intervals are counted on _elapsed, which carries over between calls, so run_for(105) and
        // then run_for(15) tick just as run_for(120) would. The active flags are read anew in each
        // step, because a tick can start or stop a timer: a move fired by a play tick starts the
        // turn that the anim ticks draw. A wait that is no multiple of 5 is rounded up, 12 to 15.
        for (int t = 0; t < ms; t += 5) {
            clock.advance(5);
            _elapsed += 5;
            if (_elapsed % ReplayController::ANIM_INTERVAL_MS == 0 && controller.anim_timer_active())
                controller._on_anim_tick();
            if (_elapsed % ReplayController::PLAY_INTERVAL_MS == 0 && controller.play_timer_active())
                controller._on_play_tick();
        }
    }
    // Plays from a loaded replay: one press.
    void start_playing() { ASSERT_TRUE(controller.toggle_play()); }
    void clear_signals() {
        times.clear();
        rows.clear();
        finished = 0;
    }

    // clock and cube must stay declared before controller, which is built with both of them;
    // members are constructed in the order of declaration.
    test::TestClock clock;
    FakeView cube;
    FakeView special;
    ReplayController controller;
    std::vector<std::string> times;
    std::vector<int> rows;
    int finished = 0;

private:
    int _elapsed = 0;
};

// The press applies the moves before the timer start without turning them, selects their rows and
// the marker's, and starts the clock at 0. The negative times are therefore not waited for.
TEST_F(ReplayControllerTest, one_play_applies_the_inspection_at_once_and_plays_the_solve) {
    struct Case {
        const char* what;
        std::vector<ReplayEvent> events;
        Model after_inspection;
        std::vector<int> rows;  // selected by the press
        Model at_end;
    };
    const Case cases[] = {
        {"with inspection moves",
         {move("x", -3, 0), move("y", -2, 1), move("z2", -1, 2), timer_start(3), move("R", 500, 4), move("U", 1000, 5)},
         {"scramble F", "x", "y", "z2"},
         {0, 1, 2, 3},
         {"scramble F", "x", "y", "z2", "R", "U"}},
        {"without any", {timer_start(0), move("R", 500, 1), move("U", 1000, 2)}, {"scramble F"}, {0}, {"scramble F", "R", "U"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        controller.load_replay_data("F", c.events);
        clear_signals();

        EXPECT_TRUE(controller.toggle_play()) << "the first press plays";
        EXPECT_EQ(cube.model, c.after_inspection);
        EXPECT_EQ(times, std::vector<std::string>{"0.00"});
        EXPECT_EQ(rows, c.rows);
        EXPECT_TRUE(controller.inspection_done());
        EXPECT_TRUE(controller.play_timer_active());
        // R is due at 500. This wait ends at 480, before it; the next one reaches 520, and with a
        // play tick every 15 ms one is sure to fall between 500 and 520, well inside the 80 ms
        // turn.
        run_for(480);
        EXPECT_FALSE(cube.shown) << "a move never fires before its time";
        run_for(40);  // the play timer's 15 ms steps
        EXPECT_EQ(cube.shown, "R");
        run_for(1000);
        EXPECT_EQ(cube.model, c.at_end);
        EXPECT_FALSE(controller.is_playing);
        EXPECT_GE(finished, 1);
    }
}

// At the end, a press rewinds instead of playing, so it returns false. The time shown is that of
// the first event, -100 ms as -0.10, and the inspection counts as pending again.
TEST_F(ReplayControllerTest, play_on_a_finished_replay_goes_back_to_the_start) {
    controller.load_replay_data("F", {move("x", -100, 0), timer_start(1), move("R", 100, 2)});
    start_playing();
    run_for(400);
    ASSERT_FALSE(controller.is_playing);
    ASSERT_EQ(cube.model, (Model{"scramble F", "x", "R"}));
    clear_signals();

    EXPECT_FALSE(controller.toggle_play());
    EXPECT_EQ(controller.current_idx, 0);
    EXPECT_FALSE(controller.inspection_done());
    EXPECT_EQ(cube.model, (Model{"scramble F"}));
    EXPECT_EQ(times, std::vector<std::string>{"-0.10"});
    EXPECT_EQ(rows, std::vector<int>{0});
    EXPECT_EQ(finished, 1);
}

TEST_F(ReplayControllerTest, the_stored_total_is_shown_when_the_last_turn_ends) {
    controller.final_display_time = 12340;
    controller.load_replay_data("", {timer_start(0), move("R", 12100, 1)});
    EXPECT_EQ(controller.total_replay_time, 12100);
    EXPECT_EQ(controller.final_display_time, 12340) << "a stored total is kept";
    start_playing();
    // 12105 is a multiple of 15, so a play tick falls right there and fires R, due at 12100. The
    // wait of 100 ms after it covers the 80 ms turn. The second finish signal and the stored total
    // come when that turn ends, not when the last move fires.
    run_for(12105);
    ASSERT_EQ(controller.current_anim_move(), "R") << "the last move is turning";
    EXPECT_TRUE(controller.is_playing);
    EXPECT_EQ(finished, 1) << "only the inspection press so far";
    run_for(100);
    EXPECT_FALSE(controller.is_playing);
    EXPECT_EQ(finished, 2);
    EXPECT_EQ(times.back(), "12.34");
    EXPECT_EQ(cube.model, (Model{"scramble ", "R"}));
}

TEST_F(ReplayControllerTest, without_a_stored_total_the_last_event_time_is_the_total) {
    controller.load_replay_data("", {timer_start(0), move("R", 2500, 1)});
    // Nothing was stored before loading, so the load fills this in from the last event.
    EXPECT_EQ(controller.final_display_time, 2500);
    controller.jump_to_end();
    EXPECT_EQ(times.back(), "2.50");
}

TEST_F(ReplayControllerTest, a_move_firing_completes_the_turn_still_in_flight) {
    controller.load_replay_data("", {timer_start(0), move("R", 100, 1), move("U", 120, 2)});
    start_playing();
    // Play ticks come at 105 and 120. R, due at 100, fires on the first and has made 15 of its 80
    // ms when U fires on the second. R must be in the model before U begins, or the moves would
    // land out of order.
    run_for(105);
    EXPECT_EQ(controller.current_anim_move(), "R");
    EXPECT_EQ(cube.model, (Model{"scramble "}));
    run_for(15);
    EXPECT_EQ(cube.model, (Model{"scramble ", "R"})) << "R jumped to its end when U fired";
    EXPECT_EQ(controller.current_anim_move(), "U");
}

TEST_F(ReplayControllerTest, the_turn_eases_out) {
    controller.push_singleshot_move("R");
    run_for(40);  // half the move time
    ASSERT_EQ(cube.shown, "R");
    // Half the time gives three quarters of the turn, as 1 - (1 - 0.5)^2 = 0.75: it starts fast
    // and slows towards its end.
    EXPECT_DOUBLE_EQ(cube.shown_progress, 0.75);
    run_for(40);
    EXPECT_FALSE(cube.shown);
    EXPECT_EQ(cube.model, Model{"R"});
    EXPECT_FALSE(controller.is_animating);
    EXPECT_FALSE(controller.anim_timer_active());
}

// Stepping back does not rebuild the model; it turns the inverse and applies it on top, so the
// inverse is the last entry. On the cube R2 gets a prime, on Square-1 both numbers change sign and
// a primed slice loses its prime.
TEST_F(ReplayControllerTest, stepping_back_animates_the_inverse_move) {
    struct Case {
        const char* puzzle;
        const char* move;
        const char* inverse;
    };
    constexpr Case cases[] = {{"cube", "R2", "R2'"}, {"square1", "(3,-1)", "(-3,1)"}, {"square1", "/'", "/"}};
    controller.set_puzzle_canvas(&special);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.move);
        controller.set_puzzle_type(c.puzzle);
        FakeView& view = std::string(c.puzzle) == "cube" ? cube : special;
        controller.load_replay_data("", {timer_start(0), move("L", 50, 1), move(c.move, 100, 2)});
        controller.jump_to_end();
        clear_signals();

        controller.step_backward();
        // Long enough for an anim tick to draw the inverse, too short for the 80 ms turn to end.
        run_for(10);
        EXPECT_EQ(view.shown, c.inverse);
        EXPECT_EQ(times, std::vector<std::string>{"0.05"}) << "the time of the event before";
        EXPECT_EQ(rows, std::vector<int>{2});
        run_for(100);
        EXPECT_EQ(view.model.back(), c.inverse);
        EXPECT_EQ(controller.current_idx, 2);
    }
}

// No event lies before x, so the start offset of -400 ms is shown. The inverse x' is still turning
// at that point and reaches the model only after the wait.
TEST_F(ReplayControllerTest, stepping_back_from_the_first_move_shows_the_start_time) {
    controller.load_replay_data("", {move("x", -400, 0), timer_start(1), move("R", 100, 2)});
    controller.step_forward();
    clear_signals();
    controller.step_backward();
    EXPECT_EQ(times, std::vector<std::string>{"-0.40"});
    EXPECT_EQ(cube.model, (Model{"scramble ", "x"})) << "the forward turn completed first";
    run_for(100);
    EXPECT_EQ(cube.model, (Model{"scramble ", "x", "x'"}));
}

// -1 ms prints as -0.00: two decimals hide the value but the sign stays. The second step completes
// x, passes the marker while still selecting its row, and starts R. Unlike a press of play or a
// jump past the marker, stepping does not mark the inspection as done.
TEST_F(ReplayControllerTest, stepping_forward_passes_over_markers_and_keeps_the_inspection_flag) {
    controller.load_replay_data("", {move("x", -1, 0), timer_start(1), move("R", 100, 2)});
    clear_signals();
    controller.step_forward();
    EXPECT_EQ(controller.current_anim_move(), "x");
    EXPECT_EQ(rows, std::vector<int>{0});
    EXPECT_EQ(times, std::vector<std::string>{"-0.00"});
    controller.step_forward();
    EXPECT_EQ(cube.model, (Model{"scramble ", "x"}));
    EXPECT_EQ(controller.current_anim_move(), "R");
    EXPECT_EQ(rows, (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(times.back(), "0.10");
    EXPECT_FALSE(controller.inspection_done());
    controller.step_forward();  // nothing left: the turn completes, nothing else
    EXPECT_EQ(cube.model, (Model{"scramble ", "x", "R"}));
    EXPECT_EQ(controller.current_idx, 3);
}

TEST_F(ReplayControllerTest, stepping_is_ignored_while_playing) {
    controller.load_replay_data("", {timer_start(0), move("R", 1000, 1)});
    start_playing();
    controller.step_forward();
    controller.step_backward();
    // No tick has run since the press, so even the marker has not fired yet; a step that got
    // through would move the index.
    EXPECT_EQ(controller.current_idx, 0);
    EXPECT_FALSE(controller.is_animating);
}

TEST_F(ReplayControllerTest, jumping_to_an_inspection_move_leaves_the_inspection_pending) {
    controller.load_replay_data("B", {move("x", -3, 0), move("y", -2, 1), timer_start(2), move("R", 100, 3)});
    start_playing();
    clear_signals();

    // The jump rebuilds the model only as far as x. y is an inspection move too and still missing,
    // so the inspection stays pending, and the next press adds y without repeating x.
    controller.jump_to_index(0);
    EXPECT_FALSE(controller.is_playing);
    EXPECT_EQ(cube.model, (Model{"scramble B", "x"}));
    EXPECT_FALSE(controller.inspection_done());
    EXPECT_EQ(times, std::vector<std::string>{"-0.00"});
    EXPECT_EQ(rows, std::vector<int>{0});
    clear_signals();

    EXPECT_TRUE(controller.toggle_play()) << "the next press applies the rest of the inspection and plays";
    EXPECT_EQ(cube.model, (Model{"scramble B", "x", "y"}));
    EXPECT_EQ(times, std::vector<std::string>{"0.00"});
    EXPECT_EQ(rows, (std::vector<int>{1, 2}));
    EXPECT_EQ(finished, 1);
}

TEST_F(ReplayControllerTest, jump_to_index_clamps_and_marks_the_inspection) {
    struct Case {
        int index;
        Model model;
        int current_idx;
        bool inspection_done;
        const char* time;
        int row;
    };
    // -5 becomes 0 and 99 becomes 2, the last event. current_idx names the next event to play, so
    // it ends one past the event jumped to.
    const std::vector<Case> cases = {
        {-5, {"scramble B", "x"}, 1, false, "-0.00", 0},
        {1, {"scramble B", "x"}, 2, true, "0.00", 0},  // the marker has no row
        {2, {"scramble B", "x", "R"}, 3, true, "0.10", 7},
        {99, {"scramble B", "x", "R"}, 3, true, "0.10", 7},
    };
    // Row 7 on the third event shows that rows come from the event itself, not from its index. The
    // marker has no row, so a jump to it selects the last row before it, 0.
    controller.load_replay_data("B", {move("x", -3, 0), timer_start(std::nullopt), move("R", 100, 7)});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.index);
        clear_signals();
        // The replay is not loaded again between cases, so each jump must start over from the
        // scramble; otherwise the moves of earlier cases would pile up.
        controller.jump_to_index(c.index);
        EXPECT_EQ(cube.model, c.model);
        EXPECT_EQ(controller.current_idx, c.current_idx);
        EXPECT_EQ(controller.inspection_done(), c.inspection_done);
        EXPECT_EQ(times, std::vector<std::string>{c.time});
        EXPECT_EQ(rows, std::vector<int>{c.row});
    }
}

TEST_F(ReplayControllerTest, first_while_a_turn_animates_leaves_exactly_the_scramble) {
    controller.load_replay_data("F R", {timer_start(0), move("U", 100, 1), move("D", 300, 2)});
    start_playing();
    run_for(120);
    ASSERT_EQ(cube.shown, "U");
    clear_signals();

    // A rewind drops the turn in flight, where a step or the next event would complete it, so U
    // must not appear in the model.
    controller.reset_to_start();
    EXPECT_EQ(cube.model, (Model{"scramble F R"}));
    EXPECT_FALSE(cube.shown);
    EXPECT_FALSE(controller.is_playing);
    EXPECT_FALSE(controller.is_animating);
    EXPECT_EQ(rows, std::vector<int>{0});
    EXPECT_EQ(finished, 1);
    // 500 ms outlasts the event at 300 and its turn, so a timer left running would show here.
    run_for(500);
    EXPECT_EQ(cube.model, (Model{"scramble F R"})) << "nothing lands late";
}

TEST_F(ReplayControllerTest, jump_to_end_applies_every_move_and_shows_the_total) {
    controller.final_display_time = 4321;
    controller.load_replay_data("", {move("y", -5, 0), timer_start(1), move("R", 100, 2), move("U", 200, 3)});
    // This move is still turning when the jump comes. It must not mix with the replay: L is
    // missing from the model below and the queue ends empty.
    controller.push_singleshot_move("L");
    clear_signals();
    controller.jump_to_end();
    EXPECT_EQ(cube.model, (Model{"scramble ", "y", "R", "U"}));
    EXPECT_TRUE(controller.inspection_done());
    EXPECT_EQ(controller.current_idx, 4);
    EXPECT_EQ(times, std::vector<std::string>{"4.32"});
    EXPECT_EQ(rows, std::vector<int>{3});
    EXPECT_TRUE(controller.execution_queue().empty());
}

TEST_F(ReplayControllerTest, skewb_replays_keep_their_recorded_notation) {
    controller.set_puzzle_canvas(&special);
    controller.set_puzzle_type("skewb");
    // The second round has no recorded notation; then none is passed to the view either, and the
    // entry carries no suffix.
    for (const std::optional<std::string>& notation : {std::optional<std::string>("sarah"), std::optional<std::string>()}) {
        SCOPED_TRACE(notation.value_or("setting"));
        controller.replay_notation_mode = notation;
        const std::string suffix = notation ? "@" + *notation : "";
        controller.load_replay_data("R U'", {timer_start(0), move("F", 100, 1)});
        // Stored scrambles are in the standard notation whatever the replay's own.
        EXPECT_EQ(special.model, (Model{"R@wca", "U'@wca"}));
        start_playing();
        run_for(130);
        EXPECT_EQ(special.shown, "F");
        EXPECT_EQ(special.shown_notation, notation);
        run_for(100);
        EXPECT_EQ(special.model.back(), "F" + suffix);
    }
    EXPECT_TRUE(cube.model.empty()) << "the cube view is left alone";
}

// The cube view takes the scramble as one text, while the special view gets it split into single
// moves, with brackets put around bare turns: 1,0 becomes (1,0). A single reset of the special
// view shows that the first load did not reach it.
TEST_F(ReplayControllerTest, special_puzzles_go_to_the_cube_view_until_their_view_is_set) {
    controller.set_puzzle_type("square1");
    controller.load_replay_data("(1,0)/(-3,2)/", {});
    EXPECT_EQ(cube.model, (Model{"scramble (1,0)/(-3,2)/"}));
    controller.set_puzzle_canvas(&special);
    controller.load_replay_data("1,0/-3,2", {});
    EXPECT_EQ(special.model, (Model{"(1,0)", "/", "(-3,2)"}));
    EXPECT_EQ(special.resets, 1);
}

// With no time to turn in, a move goes straight into the model and the anim timer stays off, both
// for a step and for a single move.
TEST_F(ReplayControllerTest, a_move_time_of_zero_or_less_turns_at_once) {
    for (double seconds : {0.0, -1.0}) {
        SCOPED_TRACE(seconds);
        controller.set_anim_duration(seconds);
        controller.load_replay_data("", {timer_start(0), move("R", 100, 1)});
        controller.step_forward();
        EXPECT_EQ(cube.model, (Model{"scramble ", "R"}));
        EXPECT_FALSE(controller.is_animating);
        EXPECT_FALSE(controller.anim_timer_active());
        controller.push_singleshot_move("U");
        EXPECT_EQ(cube.model.back(), "U");
        EXPECT_FALSE(controller.is_animating);
    }
}

// R and U share the time 500, so the sort has to be stable to keep R first. Each event takes its
// row along: the input rows 2, 1, 0, 3 come out as 0 to 3. Start offset and total match the two
// ends, -1 and 500.
TEST_F(ReplayControllerTest, events_out_of_order_are_sorted_and_keep_their_rows) {
    controller.load_replay_data("", {move("R", 500, 2), timer_start(1), move("x", -1, 0), move("U", 500, 3)});
    ASSERT_EQ(controller.events.size(), 4u);
    std::vector<std::int64_t> event_times;
    std::vector<int> event_rows;
    for (const ReplayEvent& e : controller.events) {
        event_times.push_back(e.time);
        event_rows.push_back(e.row_idx.value_or(-1));
    }
    EXPECT_EQ(event_times, (std::vector<std::int64_t>{-1, 0, 500, 500}));
    EXPECT_EQ(event_rows, (std::vector<int>{0, 1, 2, 3})) << "equal times keep their order";
    EXPECT_EQ(controller.start_offset_time, -1);
    EXPECT_EQ(controller.total_replay_time, 500);
}

TEST_F(ReplayControllerTest, an_empty_replay_plays_nothing) {
    controller.load_replay_data("F", {});
    EXPECT_EQ(controller.start_offset_time, 0);
    EXPECT_EQ(controller.total_replay_time, 0);
    clear_signals();
    // With nothing to play the press returns false, yet it still sends the time, row 0 and the
    // finish signal.
    EXPECT_FALSE(controller.toggle_play());
    EXPECT_EQ(finished, 1);
    EXPECT_EQ(rows, std::vector<int>{0});
    EXPECT_EQ(times, std::vector<std::string>{"0.00"});
    clear_signals();
    // There is no event to clamp to, so jumps and steps must return without selecting a row or
    // touching the model.
    controller.jump_to_index(3);
    controller.jump_to_end();
    controller.step_forward();
    controller.step_backward();
    EXPECT_TRUE(rows.empty());
    EXPECT_EQ(cube.model, (Model{"scramble F"}));
}

TEST_F(ReplayControllerTest, single_moves_queue_behind_each_other) {
    controller.push_singleshot_move("R");
    run_for(20);
    // A second move does not wait for the first: U completes R 20 ms into its turn and starts at
    // once.
    controller.push_singleshot_move("U");
    EXPECT_EQ(cube.model, Model{"R"}) << "the turn in flight completes at once";
    EXPECT_EQ(controller.current_anim_move(), "U");
    run_for(200);
    EXPECT_EQ(cube.model, (Model{"R", "U"}));
    EXPECT_TRUE(controller.execution_queue().empty());
    EXPECT_FALSE(controller.is_animating);
}

TEST_F(ReplayControllerTest, loading_stops_a_turn_without_applying_it) {
    controller.load_replay_data("", {timer_start(0), move("R", 100, 1)});
    start_playing();
    run_for(120);
    ASSERT_EQ(cube.shown, "R");
    // R is thrown away in mid-turn, where stepping would complete it; otherwise a move of the old
    // replay would land on the new scramble.
    controller.load_scramble("D2");
    EXPECT_FALSE(cube.shown);
    EXPECT_EQ(cube.model, Model{"scramble D2"});
    EXPECT_TRUE(controller.events.empty());
    EXPECT_FALSE(controller.is_playing);
    EXPECT_FALSE(controller.anim_timer_active());
    EXPECT_EQ(times.back(), "0.00");
    run_for(200);
    EXPECT_EQ(cube.model, Model{"scramble D2"});
}

TEST_F(ReplayControllerTest, pause_keeps_the_clock_and_play_resumes_from_it) {
    controller.load_replay_data("", {timer_start(0), move("R", 300, 1)});
    start_playing();
    run_for(150);
    EXPECT_FALSE(controller.toggle_play());
    const std::int64_t paused_at = controller.replay_current_offset;
    run_for(1000);
    EXPECT_EQ(controller.replay_current_offset, paused_at);
    EXPECT_EQ(controller.current_idx, 1) << "only the marker fired";
    EXPECT_TRUE(controller.toggle_play());
    // With a pause at 150 this wait is 135 ms and ends at 285, before R is due at 300. The next 30
    // ms lead to 315, which leaves room for a play tick at or after 300. Had the clock run on
    // through the pause, R would fire too early.
    run_for(300 - static_cast<int>(paused_at) - 15);
    EXPECT_EQ(controller.current_idx, 1);
    run_for(30);
    EXPECT_EQ(controller.current_idx, 2);
}

TEST(ReplayControllerSettings, the_move_time_comes_from_the_puzzle_speed_unless_set) {
    test::TempDataDir dir;
    // The settings instance is replaced by one on a temporary file before the controller is made,
    // so the controller reads the speed set here and the user's own settings are not involved.
    SettingsManager& settings = SettingsManager::reset_instance_for_tests(dir.file("settings.json"));
    settings.set_puzzle_move_speed("skewb", 0.3);
    test::TestClock clock;
    ReplayController controller(nullptr, clock);
    controller.set_puzzle_type("skewb");
    EXPECT_DOUBLE_EQ(controller.anim_duration(), 0.3);
    controller.set_anim_duration(0.5);
    EXPECT_DOUBLE_EQ(controller.anim_duration(), 0.5);
    // Drops the value set by hand, so the puzzle's speed of 0.3 counts again.
    controller.reset_custom_anim_duration();
    EXPECT_DOUBLE_EQ(controller.anim_duration(), 0.3);
    // Removes the shared instance, so that later tests do not meet one tied to the temporary file.
    SettingsManager::clear_instance_for_tests();
}

}  // namespace
}  // namespace korvane
