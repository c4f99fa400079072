/*
 * Checks the timer logic from key presses, Stackmat frames and scramble results through to the
 * emitted events and the rows in the solve file. A test usually readies a scramble, picks a mode,
 * moves the test clock between inputs, and compares the events taken from the recorder with an
 * exact list, so the order of signals is part of what is checked. Taking the events also clears
 * them, which is why many steps take and drop them before the one under test. Later tests make the
 * storage refuse solves and follow how these are kept and stored afterwards.
 */
#include "core/clock.h"
#include "tavrel_fixture.h"
#include "timer/stackmat_thread.h"

#include "storage/sql_probe.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace korvane {
namespace {

using test::TavrelFixture;
using Events = std::vector<std::string>;

// Adds timing relative to a fixed origin. Because the helpers compute the advance from the current
// clock value, a chain of calls with the same origin gathers no drift: elapsed 6990 and then 7000
// moves the clock by 10 ms the second time.
class TavrelLogicTest : public TavrelFixture {
protected:
    // Moves the clock to `elapsed` ms after `origin`, ticks, and returns what was emitted.
    Events tick_at(std::int64_t origin, std::int64_t elapsed) {
        clock.advance(origin + elapsed - clock.now_ms());
        logic->_on_tick();
        return rec->take();
    }
    // No tick happens here, so the logic learns of the new time only from the next input. Tests
    // use it to put a key event between two ticks.
    void move_to(std::int64_t origin, std::int64_t elapsed) { clock.advance(origin + elapsed - clock.now_ms()); }

    // Reads the rows back from the database, so a test sees what was written and not just what was
    // announced.
    std::vector<SolveData> stored() { return db.get_all_solves(); }
};

TEST_F(TavrelLogicTest, constructor_starts_the_worker_and_waits_idle) {
    EXPECT_TRUE(worker->started);
    // Starting the worker asks for no scramble; a request has to come from a later call.
    EXPECT_TRUE(worker->requests.empty());
    EXPECT_EQ(logic->state(), TimerState::IDLE);
    EXPECT_EQ(logic->mode(), TimerMode::WCA_INSPECTION);
    EXPECT_EQ(logic->cube_size(), 3);
    EXPECT_EQ(logic->current_puzzle_type(), "cube");
    EXPECT_EQ(logic->current_session_name, "Main");
    EXPECT_TRUE(logic->current_scramble().empty());
    EXPECT_EQ(logic->timer().interval(), TavrelLogic::TICK_INTERVAL_MS);
    EXPECT_FALSE(logic->timer().isActive());
}

TEST_F(TavrelLogicTest, wca_solve_with_plus_two_shows_each_text_and_stores_the_row) {
    // The first scramble belongs to this solve and is the one expected in the row; the second
    // waits in the buffer and shows up after the finish.
    ready_scramble("R U R' U'", "F2 D");
    logic->current_session_name = "Speed";

    logic->on_key_press();
    EXPECT_EQ(rec->take(), Events{});  // IDLE: the release starts inspection
    logic->on_key_release();
    EXPECT_EQ(rec->take(), (Events{"state:INSPECTION"}));
    EXPECT_TRUE(logic->timer().isActive());
    const std::int64_t insp = clock.now_ms();

    // The countdown rounds the remaining time up to whole seconds: 14.99 s left shows 15, 8.01 s
    // shows 9, and exactly 8 s shows 8. The warning level rises to 1 at 7000 ms and to 2 at 12000
    // ms, each limit included.
    EXPECT_EQ(tick_at(insp, 10), (Events{"time:15", "warn:0"}));
    EXPECT_EQ(tick_at(insp, 6990), (Events{"time:9", "warn:0"}));
    EXPECT_EQ(tick_at(insp, 7000), (Events{"time:8", "warn:1"}));
    EXPECT_EQ(tick_at(insp, 12000), (Events{"time:3", "warn:2"}));
    // Exactly 15000 ms still counts as in time; the +2 begins only past it, as the next tick at
    // 15010 shows.
    EXPECT_EQ(tick_at(insp, 15000), (Events{"time:0", "warn:2"}));
    EXPECT_EQ(tick_at(insp, 15010), (Events{"time:+2"}));
    EXPECT_EQ(logic->current_penalty(), Penalty::PLUS_2);

    move_to(insp, 15500);
    logic->on_key_press();
    EXPECT_EQ(rec->take(), (Events{"state:HOLDING"}));
    // The key went down at 15500, so this tick is 290 ms into the hold and the next one is at 300
    // ms, the first instant that arms the timer. The inspection text goes on during the hold, but
    // no warning level is sent.
    EXPECT_EQ(tick_at(insp, 15790), (Events{"time:+2"}));
    EXPECT_EQ(tick_at(insp, 15800), (Events{"state:READY", "time:+2"}));

    move_to(insp, 15900);
    logic->on_key_release();
    // The warning is cleared before the state changes to RUNNING.
    EXPECT_EQ(rec->take(), (Events{"warn:0", "state:RUNNING"}));
    const std::int64_t start = clock.now_ms();
    // Running times are cut to hundredths, not rounded: 5678 ms gives 5.67 and 65409 ms gives
    // 1:05.40.
    EXPECT_EQ(tick_at(start, 5678), (Events{"time:5.67"}));
    EXPECT_EQ(tick_at(start, 65409), (Events{"time:1:05.40"}));

    move_to(start, 65432);
    // Taken before the press because the row's timestamp is the wall time at the end of the solve,
    // not at its start.
    const double wall_at_end = clock.wall_seconds();
    logic->on_key_press();
    // The final time comes first, then the state, then the stored solve, and last the buffered
    // scramble, whose 54 stickers are 6 * 3 * 3.
    EXPECT_EQ(rec->take(), (Events{"time:1:05.43", "state:FINISHED", "solve", "scramble:F2 D|scramble_type_test|54"}));
    EXPECT_FALSE(logic->timer().isActive());
    EXPECT_EQ(logic->state(), TimerState::FINISHED);

    const std::vector<SolveData> rows = stored();
    ASSERT_EQ(rows.size(), 1u);
    // The raw time is stored without the two penalty seconds; the penalty has its own field.
    EXPECT_EQ(rows[0].time_ms, 65432);
    EXPECT_EQ(rows[0].penalty, Penalty::PLUS_2);
    EXPECT_EQ(rows[0].session_name, "Speed");
    EXPECT_EQ(rows[0].cube_size, 3);
    EXPECT_EQ(rows[0].scramble, "R U R' U'");
    EXPECT_NEAR(rows[0].timestamp, wall_at_end, 1e-3);
    ASSERT_EQ(rec->solves.size(), 1u);
    EXPECT_EQ(rec->solves[0].id, rows[0].id);
    EXPECT_EQ(rec->solves[0].penalty, Penalty::PLUS_2);

    // The next solve begins from FINISHED with a press (to IDLE) and a release.
    logic->on_key_press();
    EXPECT_EQ(rec->take(), (Events{"state:IDLE"}));
    logic->on_key_release();
    EXPECT_EQ(rec->take(), (Events{"state:INSPECTION"}));
    // A new inspection clears the PLUS_2 left by the solve before.
    EXPECT_EQ(logic->current_penalty(), Penalty::NONE);
}

// The penalty is the one of the instant the solve starts, even when the last
// tick came just before a limit.
struct StartCase {
    const char* name;
    std::int64_t start_elapsed_ms;
    Penalty penalty;
};
// GoogleTest finds this by argument-dependent lookup and prints the case name in failure messages
// instead of the raw bytes of the struct.
void PrintTo(const StartCase& c, std::ostream* os) { *os << c.name; }

// WithParamInterface adds only the parameter. TestWithParam would bring in a second testing::Test
// base next to the one from the fixture.
class InspectionStartTest : public TavrelLogicTest, public testing::WithParamInterface<StartCase> {};

TEST_P(InspectionStartTest, stores_the_penalty_of_the_start_and_the_raw_time) {
    const StartCase& c = GetParam();
    ready_scramble();
    logic->on_key_release();
    const std::int64_t insp = clock.now_ms();
    // Pressing 305 ms before the start makes the tick at 5 ms before it fall exactly 300 ms into
    // the hold, so the logic is READY with no later tick before the release.
    move_to(insp, c.start_elapsed_ms - 305);
    logic->on_key_press();
    rec->take();
    // Only the first event is compared, since the inspection text that follows it differs from
    // case to case.
    EXPECT_EQ(tick_at(insp, c.start_elapsed_ms - 5).front(), "state:READY");  // the last tick before the start
    move_to(insp, c.start_elapsed_ms);
    // The release itself has to work out the penalty. For 15004 the last tick was at 14999, still
    // without penalty, yet the solve gets PLUS_2; for 17004 it was at 16999, still +2, and the
    // solve gets DNF.
    logic->on_key_release();
    EXPECT_EQ(logic->state(), TimerState::RUNNING);  // even after 17 s the solve runs
    tick_after(1234);
    logic->on_key_press();

    const std::vector<SolveData> rows = stored();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].penalty, c.penalty);
    EXPECT_EQ(rows[0].time_ms, 1234);
}

// Both limits are tested on the exact millisecond and just past it: 15000 gives no penalty and
// 17000 still gives PLUS_2. The names become parts of test names, so they hold only letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(Wca, InspectionStartTest,
                         testing::ValuesIn(std::vector<StartCase>{
                             {"at_15_0", 15000, Penalty::NONE},
                             {"between_ticks_after_15", 15004, Penalty::PLUS_2},
                             {"at_16", 16000, Penalty::PLUS_2},
                             {"at_17_0", 17000, Penalty::PLUS_2},
                             {"between_ticks_after_17", 17004, Penalty::DNF},
                             {"at_20", 20000, Penalty::DNF},
                         }),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(TavrelLogicTest, inspection_left_alone_counts_down_to_dnf_and_keeps_running) {
    ready_scramble();
    logic->on_key_release();
    rec->take();
    run_for(17000);
    // The last of these ticks falls on exactly 17000 ms, which still belongs to the +2 range; the
    // next one, at 17010, turns it into a DNF.
    EXPECT_EQ(rec->take().back(), "time:+2");
    EXPECT_EQ(logic->current_penalty(), Penalty::PLUS_2);
    run_for(10);
    EXPECT_EQ(rec->take(), (Events{"time:DNF"}));
    EXPECT_EQ(logic->current_penalty(), Penalty::DNF);
    EXPECT_EQ(logic->state(), TimerState::INSPECTION);  // a DNF stops nothing
    EXPECT_TRUE(logic->timer().isActive());
}

TEST_F(TavrelLogicTest, no_inspection_solve_holds_runs_and_stores_without_penalty) {
    ready_scramble();
    logic->set_mode(TimerMode::NO_INSPECTION);
    rec->take();

    logic->on_key_press();
    EXPECT_EQ(rec->take(), (Events{"state:HOLDING", "time:0.00"}));
    EXPECT_TRUE(logic->timer().isActive());
    // One tick at 290 ms and one at 300 ms enclose the hold limit. Without inspection a tick
    // during the hold shows no text.
    tick_after(290);
    EXPECT_EQ(rec->take(), Events{});
    tick_after(10);
    EXPECT_EQ(rec->take(), (Events{"state:READY"}));
    logic->on_key_release();
    EXPECT_EQ(rec->take(), (Events{"warn:0", "state:RUNNING"}));
    tick_after(4321);
    EXPECT_EQ(rec->take(), (Events{"time:4.32"}));
    // The clock moves without a tick, so the last shown time is 4.32 while the solve is at 4421
    // ms. The press has to read the clock itself to end with 4.42 and to store 4421.
    clock.advance(100);
    logic->on_key_press();
    EXPECT_EQ(rec->take().front(), "time:4.42");
    logic->on_key_release();  // the release after the stopping press changes nothing
    EXPECT_EQ(logic->state(), TimerState::FINISHED);

    const std::vector<SolveData> rows = stored();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].time_ms, 4421);
    EXPECT_EQ(rows[0].penalty, Penalty::NONE);

    // From FINISHED the next press holds at once.
    logic->on_key_press();
    EXPECT_EQ(rec->take(), (Events{"state:HOLDING", "time:0.00"}));
}

TEST_F(TavrelLogicTest, no_inspection_after_a_plus_two_wca_solve_stores_none) {
    ready_scramble();
    // Leaves PLUS_2 behind as the penalty of the last solve. The following solve has no inspection
    // to work out a new one, so the old value must not reach its row.
    wca_solve(16000, 1000);
    logic->set_mode(TimerMode::NO_INSPECTION);
    worker->deliver(3, "U2");  // the next scramble
    logic->on_key_press();
    run_for(300);
    logic->on_key_release();
    run_for(2000);
    logic->on_key_press();

    const std::vector<SolveData> rows = stored();
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].penalty, Penalty::PLUS_2);
    EXPECT_EQ(rows[1].penalty, Penalty::NONE);
    EXPECT_EQ(rows[1].time_ms, 2000);
}

TEST_F(TavrelLogicTest, wall_clock_step_during_a_solve_changes_only_the_timestamp) {
    ready_scramble();
    logic->set_mode(TimerMode::NO_INSPECTION);
    logic->on_key_press();
    run_for(300);
    logic->on_key_release();
    run_for(1000);
    // Only the wall clock jumps. The duration comes from the other clock, so the parts before and
    // after the step add up to 1000 + 1500 = 2500 ms, while the timestamp follows the new wall
    // time.
    clock.set_wall(clock.wall_seconds() - 3600.0);  // the system clock is set back an hour
    run_for(1500);
    logic->on_key_press();

    const std::vector<SolveData> rows = stored();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].time_ms, 2500);
    EXPECT_NEAR(rows[0].timestamp, clock.wall_seconds(), 1e-3);
}

TEST_F(TavrelLogicTest, hold_shorter_than_the_hold_time_goes_back) {
    ready_scramble();

    // No inspection: back to IDLE with "0.00" and the tick stopped.
    logic->set_mode(TimerMode::NO_INSPECTION);
    rec->take();
    logic->on_key_press();
    // 200 ms is under the 300 ms limit, so the release drops the hold instead of starting a solve.
    tick_after(200);
    logic->on_key_release();
    EXPECT_EQ(rec->take(), (Events{"state:HOLDING", "time:0.00", "state:IDLE", "time:0.00"}));
    EXPECT_FALSE(logic->timer().isActive());

    // WCA: back to INSPECTION; the countdown goes on and the warning level
    // does not change while the key is down.
    logic->set_mode(TimerMode::WCA_INSPECTION);
    // A release alone starts the inspection from IDLE; the press before it would change nothing.
    logic->on_key_release();
    const std::int64_t insp = clock.now_ms();
    rec->take();
    EXPECT_EQ(tick_at(insp, 6900), (Events{"time:9", "warn:0"}));
    logic->on_key_press();
    EXPECT_EQ(rec->take(), (Events{"state:HOLDING"}));
    // At 7100 ms the level is due to become 1, but the key is down and only the text is sent. The
    // change shows at the first tick after the hold was dropped, at 7160.
    EXPECT_EQ(tick_at(insp, 7100), (Events{"time:8"}));
    move_to(insp, 7150);
    logic->on_key_release();
    EXPECT_EQ(rec->take(), (Events{"state:INSPECTION"}));
    EXPECT_EQ(tick_at(insp, 7160), (Events{"time:8", "warn:1"}));
    EXPECT_TRUE(stored().empty());
}

TEST_F(TavrelLogicTest, a_release_handed_on_late_counts_at_the_instant_it_came) {
    ready_scramble();
    // WCA: the inspection starts when the key came up, not when the release arrived.
    logic->on_key_press();
    const std::int64_t up = clock.now_ms();
    clock.advance(20);
    // The release is passed with its own time, 20 ms before the current one. At 1000 ms after that
    // time 14 s are left; counted from the arrival it would be 980 ms, and the text would be 15.
    logic->on_key_release(up);
    ASSERT_EQ(logic->state(), TimerState::INSPECTION);
    rec->take();
    EXPECT_EQ(tick_at(up, 1000), (Events{"time:14", "warn:0"}));

    // A hold of 290 ms whose release arrives after the tick that armed the timer: the hold
    // was too short, so the inspection goes on and no solve starts.
    logic->on_key_press();
    const std::int64_t down = clock.now_ms();
    // This tick arms the timer since no release is known yet. The release that arrives at 310 ms
    // carries the time 290, and that hold length decides, so READY goes back to INSPECTION.
    tick_at(down, 300);
    ASSERT_EQ(logic->state(), TimerState::READY);
    move_to(down, 310);
    rec->take();
    logic->on_key_release(down + 290);
    EXPECT_EQ(rec->take(), (Events{"state:INSPECTION"}));

    // A real hold; the solve counts from the release, 20 ms before it arrived.
    logic->on_key_press();
    const std::int64_t held = clock.now_ms();
    tick_at(held, 400);
    ASSERT_EQ(logic->state(), TimerState::READY);
    move_to(held, 520);
    logic->on_key_release(held + 500);
    ASSERT_EQ(logic->state(), TimerState::RUNNING);
    // The solve is measured from 500, when the key came up, and not from 520, when the logic heard
    // of it; that would give 2325 instead of 2345.
    move_to(held, 500 + 2345);
    logic->on_key_press();
    const std::vector<SolveData> rows = stored();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].time_ms, 2345);
    EXPECT_EQ(rows[0].penalty, Penalty::NONE);
}

TEST_F(TavrelLogicTest, mode_change_during_a_solve_returns_to_idle_and_stores_nothing) {
    ready_scramble();
    struct Case {
        const char* name;
        TimerMode from;
        TimerState reached;
        TimerMode to;
    };
    // Each case names a mode, the state to reach in it and the mode to switch to. The case "wca
    // running" sets the mode that is already active, which has to abort the solve just the same.
    constexpr Case cases[] = {
        {"wca inspection", TimerMode::WCA_INSPECTION, TimerState::INSPECTION, TimerMode::NO_INSPECTION},
        {"wca holding", TimerMode::WCA_INSPECTION, TimerState::HOLDING, TimerMode::NO_INSPECTION},
        {"wca running", TimerMode::WCA_INSPECTION, TimerState::RUNNING, TimerMode::WCA_INSPECTION},
        {"plain ready", TimerMode::NO_INSPECTION, TimerState::READY, TimerMode::MANUAL_INPUT},
        {"plain running", TimerMode::NO_INSPECTION, TimerState::RUNNING, TimerMode::WCA_INSPECTION},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        logic->set_mode(c.from);
        // Drives the logic to the state of the case. With inspection a release starts the
        // countdown, and the HOLDING case stops right after the press; without inspection the
        // press begins the hold, and 300 ms bring READY.
        if (c.from == TimerMode::WCA_INSPECTION) {
            logic->on_key_release();
            run_for(1000);
            if (c.reached != TimerState::INSPECTION) logic->on_key_press();
            if (c.reached == TimerState::RUNNING) {
                run_for(300);
                logic->on_key_release();
            }
        } else {
            logic->on_key_press();
            run_for(300);
            if (c.reached == TimerState::RUNNING) logic->on_key_release();
        }
        if (c.reached == TimerState::RUNNING) run_for(500);
        ASSERT_EQ(logic->state(), c.reached);
        rec->take();

        logic->set_mode(c.to);
        // The events are the same for each state that was left: IDLE, a zeroed time and a cleared
        // warning.
        EXPECT_EQ(rec->take(), (Events{"state:IDLE", "time:0.00", "warn:0"}));
        EXPECT_EQ(logic->mode(), c.to);
        // Ticks called by hand after the reset must emit nothing, so no part of the aborted solve
        // is still counting. As no case finishes a solve, the one scramble from the start serves
        // them all.
        run_for(1000);
        EXPECT_EQ(rec->take(), Events{});
        EXPECT_TRUE(stored().empty());
    }
}

TEST_F(TavrelLogicTest, space_does_nothing_in_manual_and_stackmat_modes) {
    ready_scramble();
    for (TimerMode mode : {TimerMode::MANUAL_INPUT, TimerMode::STACKMAT}) {
        SCOPED_TRACE(static_cast<int>(mode));
        logic->set_mode(mode);
        rec->take();
        for (int i = 0; i < 3; ++i) {
            logic->on_key_press();
            // 400 ms is longer than the hold limit, so these presses would arm and start a solve
            // in a mode that uses the key.
            tick_after(400);
            logic->on_key_release();
            tick_after(400);
        }
        EXPECT_EQ(rec->take(), Events{});
        EXPECT_EQ(logic->state(), TimerState::IDLE);
    }
    EXPECT_TRUE(stored().empty());
}

TEST_F(TavrelLogicTest, presses_without_a_scramble_are_ignored) {
    // Before the first scramble and while the placeholder shows.
    for (int step = 0; step < 2; ++step) {
        // Step 0 has no scramble at all. Step 1 has asked for one and shows the placeholder, which
        // has text but no stickers and must not count as a scramble.
        SCOPED_TRACE(step);
        if (step == 1) {
            logic->generate_new_scramble();
            EXPECT_EQ(rec->take(), (Events{"scramble:Generating...|scramble_loading|0"}));
        }
        for (TimerMode mode : {TimerMode::WCA_INSPECTION, TimerMode::NO_INSPECTION}) {
            logic->set_mode(mode);
            rec->take();
            logic->on_key_press();
            tick_after(500);
            logic->on_key_release();
            tick_after(500);
            EXPECT_EQ(rec->take(), Events{});
            EXPECT_EQ(logic->state(), TimerState::IDLE);
        }
    }

    // FINISHED with an empty buffer: the placeholder follows the solve.
    logic->set_mode(TimerMode::NO_INSPECTION);
    // This answers the request from step 1 and is shown directly, leaving the buffer empty. The
    // finish below therefore has nothing to show but the placeholder.
    worker->deliver(3, "R2");
    logic->on_key_press();
    run_for(300);
    logic->on_key_release();
    run_for(1000);
    logic->on_key_press();
    ASSERT_EQ(rec->take().back(), "scramble:Generating...|scramble_loading|0");
    // Ends the press that stopped the solve; the press after it is the one that has to be ignored,
    // with the state staying FINISHED.
    logic->on_key_release();
    logic->on_key_press();
    EXPECT_EQ(rec->take(), Events{});
    EXPECT_EQ(logic->state(), TimerState::FINISHED);

    // As soon as a scramble arrives, a press from FINISHED holds again; no other input is needed
    // in between.
    worker->deliver(3, "L2");
    rec->take();
    logic->on_key_press();
    EXPECT_EQ(rec->take(), (Events{"state:HOLDING", "time:0.00"}));
}

TEST_F(TavrelLogicTest, a_solve_finished_under_the_placeholder_stores_no_placeholder_text) {
    ready_scramble();
    logic->set_mode(TimerMode::NO_INSPECTION);
    logic->on_key_press();
    run_for(300);
    logic->on_key_release();
    run_for(500);
    // Changing the size takes the shown scramble away but does not stop the solve, whose time
    // still comes to 500 + 500 = 1000 ms.
    logic->set_cube_size(4);  // the placeholder shows while the solve runs
    run_for(500);
    logic->on_key_press();

    const std::vector<SolveData> rows = stored();
    ASSERT_EQ(rows.size(), 1u);
    // The row holds an empty scramble: neither the placeholder text nor the scramble that was
    // shown at the start.
    EXPECT_EQ(rows[0].scramble, "");
    EXPECT_EQ(rows[0].time_ms, 1000);
}

TEST_F(TavrelLogicTest, stackmat_frames_drive_ready_running_and_the_stored_time) {
    ready_scramble();
    logic->set_mode(TimerMode::STACKMAT);
    EXPECT_TRUE(stackmat->listening);
    rec->take();

    // The arguments are the time in ms, whether the device is running and whether its light is
    // green. A green frame at rest arms the timer; the same frame again emits nothing.
    stackmat->frame(0, false, true);
    EXPECT_EQ(rec->take(), (Events{"state:READY", "time:0.00"}));
    stackmat->frame(0, false, true);
    EXPECT_EQ(rec->take(), Events{});

    stackmat->frame(10, true, false);
    EXPECT_EQ(rec->take(), (Events{"warn:0", "state:RUNNING", "time:0.01"}));
    tick_after(500);  // between frames the logic's own clock shows
    EXPECT_EQ(rec->take(), (Events{"time:0.50"}));
    // A frame replaces the time that the ticks count between frames, so the text goes from the
    // logic's 0.50 to the device's 0.52.
    stackmat->frame(520, true, false);
    EXPECT_EQ(rec->take(), (Events{"time:0.52"}));

    // The logic's clock is now 12500 ms past the first running frame, but the device reports
    // 12345, and that is the value shown and stored.
    clock.advance(12000);
    stackmat->frame(12345, false, false);
    EXPECT_EQ(rec->take(),
              (Events{"time:12.34", "state:FINISHED", "solve", "scramble:F2 D|scramble_type_test|54", "time:12.34"}));
    // Repeating the stopped frame must not store the solve a second time, which the single row
    // below confirms.
    stackmat->frame(12345, false, false);
    EXPECT_EQ(rec->take(), Events{});
    stackmat->frame(0, false, true);
    EXPECT_EQ(rec->take(), (Events{"state:READY", "time:0.00"}));

    const std::vector<SolveData> rows = stored();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].time_ms, 12345);
    EXPECT_EQ(rows[0].penalty, Penalty::NONE);

    // Frames outside the Stackmat mode are ignored, and listening stops.
    logic->set_mode(TimerMode::WCA_INSPECTION);
    EXPECT_FALSE(stackmat->listening);
    rec->take();
    stackmat->frame(100, true, false);
    EXPECT_EQ(rec->take(), Events{});
}

TEST_F(TavrelLogicTest, storage_failure_is_reported_and_the_timer_goes_on) {
    ready_scramble();
    // Without the table the insert fails, while the rest of the logic has what it needs to finish
    // the solve.
    test::gui_connection(db)->exec("DROP TABLE solves");
    logic->set_mode(TimerMode::NO_INSPECTION);
    logic->on_key_press();
    run_for(300);
    logic->on_key_release();
    run_for(1000);
    rec->take();

    testing::internal::CaptureStdout();
    logic->on_key_press();
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("Logic Solve Error: "), std::string::npos) << out;
    // The "solve" event is absent because nothing was stored, yet the state still becomes FINISHED
    // and the next scramble appears.
    EXPECT_EQ(rec->take(), (Events{"time:1.00", "state:FINISHED", "scramble:F2 D|scramble_type_test|54"}));
    EXPECT_TRUE(rec->solves.empty());
}

// A solve that cannot be stored stays in memory, and the ones after it wait behind it, so
// that the file keeps the order of solving once it can be written again.
class TavrelUnsavedTest : public TavrelLogicTest {
protected:
    // Listens to solve_not_stored here because the recorder does not connect to it; refused solves
    // therefore leave no text in its events.
    void SetUp() override {
        QObject::connect(logic.get(), &TavrelLogic::solve_not_stored, &_context,
                         [this](const SolveData& solve, const QString& reason) {
                             not_stored.push_back(solve.time_ms);
                             reasons.push_back(reason.toStdString());
                         });
        ready_scramble();
        logic->set_mode(TimerMode::NO_INSPECTION);
    }
    // One solve of `ms`, then the next scramble arrives to refill the buffer.
    void solve(std::int64_t ms) {
        logic->on_key_press();
        run_for(300);
        logic->on_key_release();
        run_for(ms);
        logic->on_key_press();
        // Each finish uses up the buffered scramble. Without this delivery the buffer would run
        // dry, and presses under the placeholder are ignored.
        worker->deliver(3, "L2 B");
    }
    // Only inserts fail, with the message "boom"; the table stays readable, so stored_times()
    // works while stores are refused. The trigger that does this is the one allow_stores() drops
    // by name.
    void refuse_stores() { test::make_fail(*test::gui_connection(db), "solves", "INSERT"); }
    void allow_stores() { test::gui_connection(db)->exec("DROP TRIGGER fail_solves_INSERT"); }
    std::vector<std::int64_t> kept() const {
        std::vector<std::int64_t> out;
        for (const SolveData& s : logic->unsaved_solves()) out.push_back(s.time_ms);
        return out;
    }
    std::vector<std::int64_t> stored_times() {
        std::vector<std::int64_t> out;
        for (const SolveData& s : stored()) out.push_back(s.time_ms);
        return out;
    }

    std::vector<std::int64_t> not_stored;
    std::vector<std::string> reasons;

private:
    // Declared after the vectors and so destroyed before them, which cuts the connection while
    // they still exist.
    QObject _context;
};

TEST_F(TavrelUnsavedTest, a_refused_solve_is_kept_announced_and_stored_first_at_the_next_solve) {
    refuse_stores();
    testing::internal::CaptureStdout();
    // The second solve is kept behind the first, and each is announced once. Neither has an id,
    // since that comes with the stored row.
    solve(1000);
    solve(2000);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("Logic Solve Error: boom"), std::string::npos) << out;
    EXPECT_EQ(not_stored, (std::vector<std::int64_t>{1000, 2000}));
    ASSERT_EQ(reasons.size(), 2u);
    EXPECT_NE(reasons[0].find("boom"), std::string::npos);
    EXPECT_EQ(kept(), (std::vector<std::int64_t>{1000, 2000}));
    for (const SolveData& s : logic->unsaved_solves()) EXPECT_FALSE(s.id.has_value());
    EXPECT_TRUE(rec->solves.empty());
    EXPECT_TRUE(stored_times().empty());

    allow_stores();
    // This one solve stores three rows, the two kept ones first, and announces them in the same
    // order: 1000, 2000, 3000. The list of refusals stays at two.
    solve(3000);
    EXPECT_EQ(stored_times(), (std::vector<std::int64_t>{1000, 2000, 3000}));
    ASSERT_EQ(rec->solves.size(), 3u);
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(rec->solves[i].time_ms, static_cast<std::int64_t>(1000 * (i + 1)));
        EXPECT_TRUE(rec->solves[i].id.has_value());
    }
    EXPECT_TRUE(kept().empty());
    EXPECT_EQ(not_stored.size(), 2u);
}

TEST_F(TavrelUnsavedTest, retry_stores_the_kept_solves_or_keeps_them_with_the_new_reason) {
    refuse_stores();
    testing::internal::CaptureStdout();
    solve(1500);
    // The return value is the number of solves stored: 0 while inserts fail, 1 once they work, and
    // 0 again when nothing is left to store. A failed retry keeps the solve and its reason.
    EXPECT_EQ(logic->retry_unsaved_solves(), 0);
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(kept(), (std::vector<std::int64_t>{1500}));
    EXPECT_NE(logic->last_store_error().toStdString().find("boom"), std::string::npos);

    allow_stores();
    EXPECT_EQ(logic->retry_unsaved_solves(), 1);
    EXPECT_TRUE(kept().empty());
    EXPECT_EQ(stored_times(), (std::vector<std::int64_t>{1500}));
    ASSERT_EQ(rec->solves.size(), 1u);
    // The announced solve carries the id of its row, although it was stored by a retry and not at
    // its finish.
    EXPECT_EQ(rec->solves[0].id, stored()[0].id);
    EXPECT_EQ(logic->retry_unsaved_solves(), 0);
}

TEST(TavrelLogicDefaults, the_stackmat_input_is_the_audio_one) {
    test::TempDataDir dir;
    DatabaseManager db{dir.file("timer_solves.db"), "timer"};
    // No Stackmat is given, so the logic has to make its own. The mode is left alone, so this test
    // does not ask it to listen.
    TavrelLogic::Options options;
    options.scramble_worker = std::make_unique<test::ScriptedScrambleWorker>();
    options.cube_colors = [] { return ColorMap{}; };
    TavrelLogic logic(db, std::move(options));
    // A dynamic_cast on a pointer gives null for another type, so a wrong default fails the check
    // instead of throwing.
    EXPECT_NE(dynamic_cast<StackmatThread*>(&logic.stackmat_thread()), nullptr);
}

TEST(TavrelLogicDefaults, stackmat_stand_in_offers_nothing_and_never_listens) {
    test::TempDataDir dir;
    DatabaseManager db{dir.file("timer_solves.db"), "timer"};
    test::TestClock clock;
    TavrelLogic::Options options;
    options.clock = &clock;
    options.scramble_worker = std::make_unique<test::ScriptedScrambleWorker>();
    options.stackmat = std::make_unique<NoStackmatInput>();
    options.cube_colors = [] { return ColorMap{}; };
    TavrelLogic logic(db, std::move(options));

    EXPECT_FALSE(logic.stackmat_thread().is_available());
    EXPECT_TRUE(logic.stackmat_thread().get_input_devices().empty());
    // Choosing the Stackmat mode is what starts listening on the scripted input; with this one the
    // mode can still be set, but nothing listens and the state stays IDLE.
    logic.set_mode(TimerMode::STACKMAT);
    EXPECT_FALSE(logic.stackmat_thread().is_listening());
    EXPECT_EQ(logic.state(), TimerState::IDLE);
}

}  // namespace
}  // namespace korvane
