/*
 * Checks the pure helper functions behind the replay viewer against fixed tables, with no window,
 * database or timer. Some cases feed on purpose what a stored record could hold: missing fields,
 * wrong types, an empty event list. The helpers answer these with a fallback text or zero.
 */
#include "online/battle_replay_viewer_rules.h"

#include <gtest/gtest.h>

namespace korvane {
namespace {

using nlohmann::ordered_json;

TEST(BattleReplayViewerRules, speeds_and_their_tick_steps) {
    // The step is 16 ms times the speed, so 1.5 gives 24. The last two rows lie just outside the
    // index range 0 to 5 and fall back to normal speed.
    constexpr struct { int index; double speed; std::int64_t step; } cases[] = {
        {0, 0.25, 4}, {1, 0.5, 8}, {2, 1.0, 16}, {3, 1.5, 24}, {4, 2.0, 32}, {5, 4.0, 64}, {-1, 1.0, 16}, {6, 1.0, 16},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.index);
        EXPECT_DOUBLE_EQ(replay_speed_of_index(c.index), c.speed);
        EXPECT_EQ(replay_tick_step_ms(replay_speed_of_index(c.index)), c.step);
    }
}

TEST(BattleReplayViewerRules, player_names_fall_back_to_the_id_then_a_question_mark) {
    EXPECT_EQ(replay_player_name({"id", "Name", {}, {}}), "Name");
    EXPECT_EQ(replay_player_name({"id", "", {}, {}}), "id");
    EXPECT_EQ(replay_player_name({"", "", {}, {}}), "?");
}

TEST(BattleReplayViewerRules, list_cells) {
    EXPECT_EQ(replay_date_text(1709987696.75), "2024-03-09 12:34");  // TZ=UTC in the test run
    EXPECT_EQ(replay_puzzle_text(-1), "Square-1");
    EXPECT_EQ(replay_puzzle_text(-2), "Skewb");
    EXPECT_EQ(replay_puzzle_text(-3), "Pyraminx");
    EXPECT_EQ(replay_puzzle_text(5), "5x5");

    // A DNF hides its time: Bob's 4000 ms never shows. Rounding goes to the nearest millisecond,
    // so 1234.6 becomes 1235 and prints as 1.235s.
    struct Case { const char* name; ordered_json results; const char* text; };
    const Case cases[] = {
        {"times and DNF",
         ordered_json::array({{{"player", "Ann"}, {"dnf", false}, {"time_ms", 9005}},
                              {{"player", "Bob"}, {"dnf", true}, {"time_ms", 4000}}}),
         "Ann: 9.005s, Bob: DNF"},
        {"a missing player and time", ordered_json::array({ordered_json::object()}), "?: 0.000s"},
        {"wrong types are read as missing",
         ordered_json::array({{{"player", 7}, {"dnf", "yes"}, {"time_ms", "1"}}, 3}), "?: 0.000s, ?: 0.000s"},
        {"a fractional time rounds", ordered_json::array({{{"player", "A"}, {"time_ms", 1234.6}}}), "A: 1.235s"},
        {"not a list", ordered_json::object(), ""},
        {"empty", ordered_json::array(), ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(replay_results_text(c.results), QString::fromUtf8(c.text));
    }
}

TEST(BattleReplayViewerRules, the_info_line_shows_a_skewb_scramble_in_the_viewers_notation) {
    struct Case {
        int cube_size;
        const char* notation;
        const char* expected;
    };
    constexpr Case cases[] = {
        {-2, "sarah", "Duel | Skewb | Scramble: r B' l b"},
        {-2, "wca", "Duel | Skewb | Scramble: R U' L B"},
        {-3, "sarah", "Duel | Pyraminx | Scramble: R U' L B"},  // only the Skewb's letters differ
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected);
        BattleReplayData r;
        r.room_name = "Duel";
        r.cube_size = c.cube_size;
        r.scramble = "R U' L B";
        EXPECT_EQ(replay_info_text(r, c.notation), QString::fromUtf8(c.expected));
    }
}

// A length of zero gives slider position 0 instead of a division by zero. Both directions drop the
// fraction: 999 of 2000 is 499.5 and gives 499, and position 500 of 2001 is 1000.5 and gives 1000.
// Position 1000 must still reach the full 2001, or the last event could not be sought.
TEST(BattleReplayViewerRules, clock_slider_and_seek) {
    EXPECT_EQ(replay_clock_text(0, 0), "0.000 / 0.000");
    EXPECT_EQ(replay_clock_text(1120, 62000), "1.120 / 62.000");
    EXPECT_EQ(replay_slider_value(500, 0), 0);
    EXPECT_EQ(replay_slider_value(999, 2000), 499);
    EXPECT_EQ(replay_slider_value(2000, 2000), 1000);
    EXPECT_EQ(replay_seek_target(500, 2001), 1000);
    EXPECT_EQ(replay_seek_target(1000, 2001), 2001);
    EXPECT_EQ(replay_seek_target(0, 2001), 0);

    BattleReplayData r;
    EXPECT_EQ(replay_max_time_ms(r.events), 0);
    // The later time is added first, so taking the last event's time would give 300 here.
    r.add_event(900, "MOVE");
    r.add_event(300, "MOVE");
    EXPECT_EQ(replay_max_time_ms(r.events), 900);
}

}  // namespace
}  // namespace korvane
