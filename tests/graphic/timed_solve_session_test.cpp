// The timed-solve state machine on its own: inspection before the clock, the clock's
// start on the first other move, times from the injected clock, the solved check of an
// animated move, abandoning, and the scramble held in reserve.
#include "graphic/timed_solve_session.h"

#include "support/test_clock.h"

#include <gtest/gtest.h>

#include <QSignalSpy>

namespace korvane {
namespace {

using Step = TimedSolveSession::Step;

TEST(TimedSolveSession, inspection_waits_and_the_first_other_move_starts_the_clock) {
    test::TestClock clock;
    TimedSolveSession session(clock);
    EXPECT_EQ(session.enter_move("R", false).step, Step::IGNORED) << "nothing is armed";
    EXPECT_EQ(session.state(), TimeAttackState::IDLE);

    session.arm();
    EXPECT_EQ(session.state(), TimeAttackState::SCRAMBLED);
    // Four seconds pass while armed, yet the first turn below still reads 0, so the clock must
    // start at that turn and not at arm().
    clock.advance(4000);
    for (const char* rotation : {"x", "y2", "z'"}) {
        SCOPED_TRACE(rotation);
        const TimedSolveSession::MoveStep s = session.enter_move(rotation, false);
        EXPECT_EQ(s.step, Step::INSPECTION);
        // A rotation made before the clock starts has no solve time, and -1 says so; 0 is a real
        // time, the one the first move gets.
        EXPECT_EQ(s.ms, -1);
        EXPECT_FALSE(session.ticking());
    }
    const TimedSolveSession::MoveStep first = session.enter_move("R", false);
    EXPECT_EQ(first.step, Step::FIRST_MOVE);
    EXPECT_EQ(first.ms, 0) << "inspection time is not solve time";
    EXPECT_EQ(session.state(), TimeAttackState::RUNNING);
    EXPECT_TRUE(session.ticking());

    clock.advance(1234);
    const TimedSolveSession::MoveStep next = session.enter_move("y", false);
    EXPECT_EQ(next.step, Step::MOVE) << "a rotation while running is a timed move";
    EXPECT_EQ(next.ms, 1234);
    EXPECT_EQ(session.elapsed_ms(), 1234);

    // Abandoning disarms the session as well as stopping the clock, so a further move is ignored
    // until the next arm().
    session.abandon();
    EXPECT_EQ(session.state(), TimeAttackState::IDLE);
    EXPECT_FALSE(session.ticking());
    EXPECT_EQ(session.enter_move("U", false).step, Step::IGNORED);
}

TEST(TimedSolveSession, an_animated_move_is_checked_at_the_time_it_was_entered) {
    test::TestClock clock;
    TimedSolveSession session(clock);
    session.arm();
    ASSERT_EQ(session.enter_move("R", true).step, Step::FIRST_MOVE);
    // The clock reads 300 here, but the check time stays at the 0 noted when the animated first
    // move was entered.
    clock.advance(300);
    EXPECT_EQ(session.animated_check_time(), 0) << "the first turn is entered at 0";

    clock.advance(700);
    // Noted at 300 + 700 = 1000 ms. The 250 ms that follow must not be added, or a solve would be
    // charged for its last animation.
    session.note_animated_move(true);
    clock.advance(250);  // the animation
    EXPECT_EQ(session.animated_check_time(), 1000);

    session.note_animated_move(false);  // an untimed turn drops the pending time
    // With no pending time the check falls back to the running clock: 1000 + 250 = 1250.
    EXPECT_EQ(session.animated_check_time(), 1250);
    // Clearing the laps leaves the clock running from the same start, so the reading does not
    // change.
    session.reset_laps();
    EXPECT_EQ(session.animated_check_time(), 1250);
}

TEST(TimedSolveSession, laps_are_kept_until_the_next_arm) {
    test::TestClock clock;
    TimedSolveSession session(clock);
    session.arm();
    StageStatus cross;
    cross.method = METHOD_CFOP;
    cross.cross = true;
    // Only stages not lapped before are returned, and each one is remembered in done_stages(),
    // which is why the same status at 900 gives an empty list.
    const std::vector<StageSplit> laps = session.record_laps(cross, 800);
    ASSERT_EQ(laps.size(), 1u);
    EXPECT_EQ(laps[0], (StageSplit{"Cross", 800}));
    EXPECT_TRUE(session.done_stages().contains("Cross"));
    EXPECT_TRUE(session.record_laps(cross, 900).empty()) << "a stage is lapped once";
    // Arming is what forgets the finished stages, so the next solve can lap them again.
    session.arm();
    EXPECT_TRUE(session.done_stages().empty());
}

TEST(TimedSolveSession, the_next_solve_follows_a_finish_after_its_delay_unless_cancelled) {
    test::TestClock clock;
    TimedSolveSession session(clock);
    QSignalSpy due(&session, &TimedSolveSession::next_solve_due);
    session.schedule_next_solve();
    EXPECT_TRUE(session.next_solve_pending());
    EXPECT_EQ(session.next_solve_delay_ms(), 500);
    // The test clock is not advanced here: wait() runs the Qt event loop until the signal arrives,
    // and 2000 ms leaves room beyond the 500 ms delay.
    EXPECT_TRUE(due.wait(2000));
    EXPECT_EQ(due.count(), 1);

    session.schedule_next_solve();
    session.cancel_next_solve();
    EXPECT_FALSE(session.next_solve_pending());
}

TEST(TimedSolveSession, one_scramble_is_held_in_reserve) {
    test::TestClock clock;
    TimedSolveSession session(clock);
    EXPECT_FALSE(session.take_buffered_scramble());
    session.buffer_scramble("R U", StickerState(54, "W"));
    // Reading the reserve leaves it in place, so the take that follows still finds it; taking it
    // empties the slot.
    EXPECT_EQ(session.buffered_scramble(), std::optional<std::string>("R U"));
    const auto taken = session.take_buffered_scramble();
    ASSERT_TRUE(taken);
    EXPECT_EQ(taken->first, "R U");
    EXPECT_EQ(taken->second.size(), 54u);
    EXPECT_FALSE(session.buffered_scramble()) << "taken once";
    EXPECT_FALSE(session.take_buffered_scramble());

    session.buffer_scramble("F", StickerState(54, "G"));
    // Dropping discards the scramble without handing it out, so a later take finds nothing.
    session.drop_buffered_scramble();
    EXPECT_FALSE(session.take_buffered_scramble());
}

}  // namespace
}  // namespace korvane
