// Stepping an algorithm: the playback list, the history rows, the timer
// intervals and the frames of one animated move, Skewb shorthands included.
#include "algdb/case_playback.h"

#include <gtest/gtest.h>

namespace korvane::playback {
namespace {

// Frames of 16 ms until a move's animation ends at this speed.
int frames_for_one_move(double speed) {
    MoveAnimation anim;
    anim.start("R", "3x3");
    int frames = 0;
    // The cap stops the test from hanging if the animation never ends; the count of 10000 then
    // fails the comparison instead.
    while (anim.active() && frames < 10000) {
        ++frames;
        anim.advance(frame_step(speed));
    }
    return frames;
}

TEST(PlaybackTiming, frames_and_ticks_follow_the_speed) {
    struct Case {
        double speed;
        int frames, play_ms, settings_ms;
    };
    // The speed is the seconds one move takes, so a 16 ms frame at 0.5 adds 0.032 and the 32nd
    // frame passes 1.0. The play interval matches the move time plus 100 ms, the settings interval
    // the move time alone, both held at 50 ms or more: -1.0 would give -900 and becomes 50.
    constexpr Case cases[] = {
        {0.5, 32, 600, 500},   // the default: about 512 ms a move, a tick every 600 ms
        {0.05, 4, 150, 50},
        {3.0, 188, 3100, 3000},
        {0.0, 1, 100, 50},     // no animation time: the move ends on its first frame
        {-1.0, 1, 50, 50},     // never below 50 ms
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.speed);
        EXPECT_EQ(frames_for_one_move(c.speed), c.frames);
        EXPECT_EQ(play_interval_ms(c.speed), c.play_ms);
        EXPECT_EQ(settings_interval_ms(c.speed), c.settings_ms);
    }
}

TEST(PlaybackTiming, the_puzzle_turn_starts_fast_and_slows_down) {
    EXPECT_DOUBLE_EQ(eased_progress(0.0), 0.0);
    // Three quarters of the turn is done at half time, as in 1 - (1 - 0.5)^2; a linear turn would
    // give 0.5.
    EXPECT_DOUBLE_EQ(eased_progress(0.5), 0.75);
    EXPECT_DOUBLE_EQ(eased_progress(1.0), 1.0);
}

TEST(HistoryRows, split_the_moves_of_each_size) {
    struct Case {
        const char* size;
        const char* moves;
        std::vector<std::string> tokens;
    };
    // Repeated spaces give no empty tokens. A square1 pair splits into a top and a bottom turn,
    // and a zero half is dropped, so (1,0) stays one row. A Skewb S also stays one row here,
    // although the animation plays it as four moves.
    const Case cases[] = {
        {"3x3", "R U  R' U'", {"R", "U", "R'", "U'"}},
        {"square1", "(3,3) / (1,0) /", {"(3,0)", "(0,3)", "/", "(1,0)", "/"}},
        {"skewb", "S R H'", {"S", "R", "H'"}},
        {"3x3", "", {}},
        {"3x3", "   ", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.moves);
        EXPECT_EQ(history_tokens(c.moves, c.size), c.tokens);
    }
    // Rows count from 0 but are shown from 1.
    EXPECT_EQ(history_row_text(0, "R"), "1. R");
    EXPECT_EQ(history_row_text(11, "(0,3)"), "12. (0,3)");
}

TEST(MoveList, steps_forward_and_back_over_the_list) {
    MoveList list;
    list.load({"R", "U", "R'", "U2"});
    // The index counts the moves already played and the current row is the last of them, index -
    // 1, hence -1 at the start.
    EXPECT_EQ(list.current_row(), -1);
    EXPECT_EQ(list.step_back("3x3"), std::nullopt) << "nothing to take back at the start";
    EXPECT_EQ(list.index(), 0u);

    EXPECT_EQ(list.step_forward(), "R");
    EXPECT_EQ(list.step_forward(), "U");
    EXPECT_EQ(list.current_row(), 1);
    // Stepping back returns the inverse to apply to the puzzle, not the move that was played.
    EXPECT_EQ(list.step_back("3x3"), "U'");
    EXPECT_EQ(list.index(), 1u);
    EXPECT_EQ(list.current_row(), 0);

    // Continues from index 1, so these three moves reach the end of the four.
    for (const char* m : {"U", "R'", "U2"}) EXPECT_EQ(list.step_forward(), m);
    EXPECT_TRUE(list.at_end());
    EXPECT_EQ(list.step_forward(), std::nullopt);
    EXPECT_EQ(list.step_back("3x3"), "U2") << "a cube half turn is its own inverse";
    EXPECT_EQ(list.step_back("3x3"), "R");

    // Rewinding resets only the position; the moves stay loaded.
    list.rewind();
    EXPECT_EQ(list.index(), 0u);
    EXPECT_EQ(list.moves().size(), 4u);
}

TEST(MoveList, undoes_in_the_notation_of_the_puzzle) {
    MoveList list;
    list.load({"R2", "S", "(3,0)"});
    // Steps back run from the last move, so (3,0) is undone first. The puzzle is passed on each
    // call, which lets one list check several notations.
    list.jump_to_end();
    EXPECT_EQ(list.step_back("square1"), "(-3,0)");
    EXPECT_EQ(list.step_back("skewb"), "S'");
    EXPECT_EQ(list.step_back("skewb"), "R2'") << "a Skewb corner turns by thirds";
}

TEST(MoveList, jumps_to_a_history_row_and_to_the_end) {
    MoveList list;
    list.load({"R", "U", "R'", "U'", "F", "R"});
    // The fourth row: moves 1 to 4, and the next step plays move 5.
    EXPECT_EQ(list.jump_to_row(3), (std::vector<std::string>{"R", "U", "R'", "U'"}));
    EXPECT_EQ(list.index(), 4u);
    EXPECT_EQ(list.step_forward(), "F");

    // With six moves the valid rows are 0 to 5, so 6 is the first one past the end.
    for (int bad : {-1, 6, 100}) {
        SCOPED_TRACE(bad);
        EXPECT_EQ(list.jump_to_row(bad), std::nullopt);
        EXPECT_EQ(list.index(), 5u) << "a row outside the list changes nothing";
    }

    // All six moves come back, not just the one left after index 5, so they have to be applied
    // from the start position.
    EXPECT_EQ(list.jump_to_end().size(), 6u);
    EXPECT_TRUE(list.at_end());
    EXPECT_EQ(list.current_row(), 5);
}

TEST(MoveList, an_empty_algorithm_has_nothing_to_play) {
    MoveList list;
    list.load({});
    EXPECT_TRUE(list.at_end());
    EXPECT_EQ(list.step_forward(), std::nullopt);
    EXPECT_EQ(list.jump_to_row(0), std::nullopt);
    EXPECT_TRUE(list.jump_to_end().empty());

    list.load({"R"});
    list.step_forward();
    // Clearing must also reset the index, which is 1 here, or it would point past the empty list.
    list.clear();
    EXPECT_EQ(list.index(), 0u);
    EXPECT_TRUE(list.moves().empty());
}

TEST(MoveAnimation, applies_the_move_when_its_frames_are_done) {
    MoveAnimation anim;
    anim.start("R'", "3x3");
    EXPECT_EQ(anim.pending_move(), "R'");
    for (int frame = 1; frame < 32; ++frame) EXPECT_EQ(anim.advance(frame_step(0.5)), std::nullopt) << frame;
    // Progress is the plain sum of the steps, without easing: 31 frames reach 0.992, and the next
    // one passes 1.0 and hands out the move.
    EXPECT_NEAR(anim.progress(), 31 * 0.032, 1e-9);
    EXPECT_EQ(anim.advance(frame_step(0.5)), "R'");
    EXPECT_TRUE(anim.finished());
    EXPECT_EQ(anim.advance(frame_step(0.5)), std::nullopt) << "nothing is applied twice";
}

TEST(MoveAnimation, plays_a_skewb_shorthand_as_four_moves) {
    MoveAnimation anim;
    anim.start("S", "skewb");
    std::vector<std::string> applied;
    int frames = 0;
    while (anim.active() && frames < 1000) {
        ++frames;
        if (auto m = anim.advance(frame_step(0.05))) applied.push_back(*m);
    }
    EXPECT_EQ(applied, (std::vector<std::string>{"r'", "R", "r", "R'"}));
    // Each part starts again from zero. At 0.32 a frame it ends at 1.28, and carrying the extra
    // 0.28 over would need only 13 frames in all.
    EXPECT_EQ(frames, 4 * 4) << "each part takes a full move time";

    // Undoing S animates the four moves of S'.
    anim.start("S'", "skewb");
    // The inverse of r' R r R' is each move inverted in reverse order: R r' R' r. The first is
    // pending and the queue holds only the other three.
    EXPECT_EQ(anim.pending_move(), "R");
    EXPECT_EQ(anim.queue(), (std::vector<std::string>{"r'", "R'", "r"}));

    // S on another puzzle is one move (a slice on a cube).
    anim.start("S", "3x3");
    // The three parts still queued from S' are gone, so a new start replaces whatever was left.
    EXPECT_TRUE(anim.queue().empty());
}

TEST(MoveAnimation, finishing_hands_out_every_move_still_to_apply) {
    MoveAnimation anim;
    EXPECT_TRUE(anim.finish().empty()) << "nothing animating";

    // In the middle of the second part of H: that part and the last two.
    anim.start("H", "skewb");
    // Four frames complete the first part, whose returned move is ignored here, and two more bring
    // the second to 0.64.
    for (int frame = 0; frame < 4 + 2; ++frame) anim.advance(frame_step(0.05));
    EXPECT_EQ(anim.pending_move(), "r'");
    // The part in mid-turn has not been applied yet, so it comes first; the completed first part
    // is not repeated.
    EXPECT_EQ(anim.finish(), (std::vector<std::string>{"r'", "R'", "r"}));
    EXPECT_TRUE(anim.finished());
    EXPECT_DOUBLE_EQ(anim.progress(), 0.0);
}

}  // namespace
}  // namespace korvane::playback
