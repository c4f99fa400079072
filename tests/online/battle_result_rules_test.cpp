// The battle result's rules without widgets: places, card colours, status and time
// texts, the user's own solve and the record a result stores.
#include "online/battle_result_rules.h"

#include "battle_screen_fixture.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

namespace korvane {
namespace {

using test::battle_result;

// The ending follows the last two digits of the number, not just the last one: 11, 12 and 13 take
// "th", and so do 111 and 112, while 21 and 101 go back to "st". The sign plays no part, so -1
// reads "-1st", and 0 falls to "th".
TEST(BattleResultRules, places_read_as_english_ordinals) {
    struct Case {
        int n;
        const char* text;
    };
    const Case cases[] = {{1, "1st"},   {2, "2nd"},   {3, "3rd"},   {4, "4th"},     {11, "11th"},
                          {12, "12th"}, {13, "13th"}, {21, "21st"}, {22, "22nd"},   {23, "23rd"},
                          {99, "99th"}, {101, "101st"}, {111, "111th"}, {112, "112th"}, {0, "0th"},
                          {-1, "-1st"}};
    for (const Case& c : cases) EXPECT_EQ(ordinal_text(c.n), QString::fromLatin1(c.text)) << c.n;
}

// An empty string means "no medal". FairResultsTest below relies on this for rank 0, the place a
// DNF gets, so a medal for 0 would break both tests.
TEST(BattleResultRules, only_the_first_three_places_get_a_medal) {
    EXPECT_EQ(place_medal(1), QString::fromUtf8("🥇"));
    EXPECT_EQ(place_medal(2), QString::fromUtf8("🥈"));
    EXPECT_EQ(place_medal(3), QString::fromUtf8("🥉"));
    for (int rank : {0, 4, 11, 99, -1}) EXPECT_TRUE(place_medal(rank).isEmpty()) << rank;
}

// Each triple is accent, background, border. The accent changes with the theme while a medal place
// keeps its border: gold is #B8860B on light but bordered #FFD700 in both. Places 4 and 99 share
// the blue set. For another player's card the place plays no part: ranks 1 and 5 give the same dim
// triple in the dark theme.
TEST(BattleResultRules, the_own_card_is_coloured_by_its_place_and_the_others_are_dim) {
    struct Case {
        int rank;
        bool own;
        bool dark;
        ResultCardColors colors;
    };
    const Case cases[] = {
        {1, true, true, {"#FFD700", "#3d3520", "#FFD700"}},   {1, true, false, {"#B8860B", "#FFFDE7", "#FFD700"}},
        {2, true, true, {"#C0C0C0", "#30303a", "#C0C0C0"}},   {2, true, false, {"#757575", "#F5F5F5", "#C0C0C0"}},
        {3, true, true, {"#CD7F32", "#352a20", "#CD7F32"}},   {3, true, false, {"#8D6E34", "#FFF3E0", "#CD7F32"}},
        {4, true, true, {"#55AAFF", "#1a2a40", "#55AAFF"}},   {99, true, false, {"#2266CC", "#E3F2FD", "#2266CC"}},
        {1, false, true, {"#666680", "#22223a", "#333350"}},  {1, false, false, {"#999", "#e8e8e8", "#d0d0d0"}},
        {5, false, true, {"#666680", "#22223a", "#333350"}},
    };
    for (const Case& c : cases) {
        const ResultCardColors got = result_card_colors(c.rank, c.own, c.dark);
        EXPECT_EQ(got, c.colors) << c.rank << " own " << c.own << " dark " << c.dark << ": "
                                 << got.accent.toStdString() << " " << got.background.toStdString() << " "
                                 << got.border.toStdString();
    }
}

// The status is matched exactly, case included, so "win", an empty string and an unknown word give
// no line at all. On another player's card the word stays bare and takes the dim accent of that
// card, #666680 on dark and #999 on light, even for a win.
TEST(BattleResultRules, status_lines_differ_for_the_own_card) {
    struct Case {
        const char* status;
        bool own;
        bool dark;
        const char* text;  // null: no line
        const char* color;
    };
    const Case cases[] = {
        {"WIN", true, true, "🏆 WINNER!", "#FFD700"}, {"LOSE", true, false, "LOSE", "#FF5555"},
        {"DRAW", true, true, "🤝 DRAW", "#55AAFF"},   {"DNF", true, true, "❌ DNF", "#FF5555"},
        {"WIN", false, true, "WIN", "#666680"},       {"LOSE", false, false, "LOSE", "#999"},
        {"DRAW", false, true, "DRAW", "#666680"},     {"DNF", false, false, "DNF", "#999"},
        {"", true, true, nullptr, nullptr},           {"win", true, true, nullptr, nullptr},
        {"PENDING", false, true, nullptr, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.status) + (c.own ? " own" : " other"));
        const auto line = result_status_line(c.status, c.own, c.dark);
        // A null text marks a case without a line; the continue keeps that null away from the
        // comparisons below.
        if (!c.text) {
            EXPECT_FALSE(line.has_value());
            continue;
        }
        // Fatal on purpose, since the next two lines dereference the optional.
        ASSERT_TRUE(line.has_value());
        EXPECT_EQ(line->text, QString::fromUtf8(c.text));
        EXPECT_EQ(line->color, QString::fromLatin1(c.color));
    }
}

// A result as the dialog shows it: player, place, status.
struct Placed {
    // Holds just the three fields that the ranking may change, so a case need not repeat times and
    // flags. The defaulted comparison lets whole vectors be compared, order included.
    std::string player;
    int rank;
    std::string status;
    friend bool operator==(const Placed&, const Placed&) = default;
};
// gtest finds this by argument lookup and prints a failing list as readable entries such as {A 0
// DNF} instead of raw bytes.
std::ostream& operator<<(std::ostream& os, const Placed& p) {
    return os << "{" << p.player << " " << p.rank << " " << p.status << "}";
}

// The name becomes part of the test's name, so it must be unique in the list and hold only
// letters, digits and underscores. The order of both lists matters: sent is the server's order,
// shown the order expected on the screen.
struct FairCase {
    const char* name;
    std::vector<BattleResult> sent;
    std::vector<Placed> shown;
};

class FairResultsTest : public testing::TestWithParam<FairCase> {};

// Checks the rewritten list twice: once against the expected order, places and statuses, then to
// see that each result flagged as a DNF has a rank that place_medal answers with nothing.
TEST_P(FairResultsTest, no_dnf_is_placed_or_honoured_ahead_of_a_finisher) {
    std::vector<Placed> shown;
    for (const BattleResult& r : fair_battle_results(GetParam().sent)) shown.push_back({r.player, r.rank, r.status});
    EXPECT_EQ(shown, GetParam().shown);
    for (const BattleResult& r : fair_battle_results(GetParam().sent)) {
        if (r.dnf) {
            EXPECT_TRUE(place_medal(r.rank).isEmpty()) << r.player;
        }
    }
}

// A DNF gets place 0 and status DNF and goes behind the finishers, who close up. With A first but
// DNF and B second in 12000 ms, B becomes 1 with WIN and A follows with 0. Equal times share a
// place and the next one is skipped: two at 8000 ms are both 1, and 9000 ms is 3.
INSTANTIATE_TEST_SUITE_P(
    BattleResultRules, FairResultsTest,
    testing::ValuesIn(std::vector<FairCase>{
        {"a_fair_result_stays",
         {battle_result(1, "A", "WIN", false, 9000), battle_result(2, "B", "DNF", true, 0)},
         {{"A", 1, "WIN"}, {"B", 0, "DNF"}}},
        {"both_dnf_have_no_winner",
         {battle_result(1, "A", "WIN", true, 4000), battle_result(1, "B", "WIN", true, 0)},
         {{"A", 0, "DNF"}, {"B", 0, "DNF"}}},
        {"a_dnf_sent_first_goes_behind_the_finisher",
         {battle_result(1, "A", "WIN", true, 1), battle_result(2, "B", "LOSE", false, 12000)},
         {{"B", 1, "WIN"}, {"A", 0, "DNF"}}},
        {"the_dnf_status_alone_counts",
         {battle_result(1, "A", "DNF", false, 0), battle_result(2, "B", "LOSE", false, 12000)},
         {{"B", 1, "WIN"}, {"A", 0, "DNF"}}},
        {"equal_times_share_the_first_place",
         {battle_result(1, "A", "DRAW", false, 8000), battle_result(1, "B", "DRAW", false, 8000),
          battle_result(3, "C", "LOSE", false, 9000), battle_result(4, "D", "DNF", true, 0)},
         {{"A", 1, "DRAW"}, {"B", 1, "DRAW"}, {"C", 3, "LOSE"}, {"D", 0, "DNF"}}},
        {"a_status_unknown_here_is_kept",
         {battle_result(1, "A", "FORFEIT", false, 8000)},
         {{"A", 1, "FORFEIT"}}},
        {"no_results", {}, {}},
    }),
    [](const auto& info) { return std::string(info.param.name); });

// Place 0 is what fair_battle_results gives a DNF. ordinal_text would turn it into "0th", so
// place_text has to catch it first.
TEST(BattleResultRules, a_result_without_a_place_shows_a_dash) {
    EXPECT_EQ(place_text(0), QStringLiteral("-"));
    EXPECT_EQ(place_text(1), QStringLiteral("1st"));
    EXPECT_EQ(place_text(99), QStringLiteral("99th"));
}

// Milliseconds are padded to three digits, so 7 reads "0.007s" and not "0.7s". The DNF flag wins
// over a time that is present: 12345 ms with the flag set still reads "DNF".
TEST(BattleResultRules, times_read_in_seconds_or_dnf) {
    EXPECT_EQ(result_time_text(battle_result(1, "a", "WIN", false, 12345)), "12.345s");
    EXPECT_EQ(result_time_text(battle_result(1, "a", "WIN", false, 0)), "0.000s");
    EXPECT_EQ(result_time_text(battle_result(1, "a", "WIN", false, 7)), "0.007s");
    EXPECT_EQ(result_time_text(battle_result(2, "a", "DNF", true, 12345)), "DNF");
}

// Two entries carry the name Ayaka, and the earlier one counts: 12345 ms is taken, not 50000.
// find_own_result returns a pointer into the vector it was given, so the vector must outlive that
// pointer.
TEST(BattleResultRules, the_own_solve_is_the_first_result_of_the_name_with_a_time) {
    const std::vector<BattleResult> results = {battle_result(1, "Bo", "WIN", false, 9000),
                                               battle_result(2, "Ayaka", "LOSE", false, 12345, 40),
                                               battle_result(3, "Ayaka", "LOSE", false, 50000)};
    EXPECT_EQ(find_own_result(results, "Ayaka"), &results[1]);
    EXPECT_EQ(find_own_result(results, "Cy"), nullptr);
    // The second member is the penalty, 0 for a finished solve and -1 for a DNF. The outer
    // parentheses are needed because the preprocessor would otherwise split the macro's arguments
    // at the comma inside the braces.
    EXPECT_EQ(own_battle_solve(results, "Ayaka"), (OwnBattleSolve{12345, 0}));
    EXPECT_FALSE(own_battle_solve(results, "Cy"));

    // A DNF with a time is stored as a DNF; a DNF without one stores nothing.
    EXPECT_EQ(own_battle_solve({battle_result(2, "Ayaka", "DNF", true, 4321)}, "Ayaka"), (OwnBattleSolve{4321, -1}));
    EXPECT_FALSE(own_battle_solve({battle_result(2, "Ayaka", "DNF", true, 0)}, "Ayaka"));
    EXPECT_FALSE(own_battle_solve({battle_result(2, "Ayaka", "LOSE", false, -5)}, "Ayaka"));
}

// The accepted range is 1 to 86,400,000 ms, both ends included; the upper end is 24 hours (24 × 60
// × 60 × 1000). One millisecond more is refused, and a DNF is held to the same range. The extreme
// int64 values must be refused as well.
TEST(BattleResultRules, a_time_no_solve_can_take_stores_nothing) {
    struct Case {
        std::int64_t time_ms;
        bool dnf;
        bool stored;
    };
    constexpr Case cases[] = {
        {1, false, true},
        {86'400'000, false, true},
        {86'400'000, true, true},
        {86'400'001, false, false},
        {86'400'001, true, false},
        {1'000'000'000'000'000, false, false},
        {std::numeric_limits<std::int64_t>::max(), false, false},
        {0, false, false},
        {-1, true, false},
        {std::numeric_limits<std::int64_t>::min(), false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.time_ms);
        // Only one capture of stdout may be active, so it is ended right after the call and before
        // any check. Ending it first also keeps gtest's own failure messages out of the captured
        // text.
        testing::internal::CaptureStdout();
        const auto solve = own_battle_solve({battle_result(1, "Ayaka", "WIN", c.dnf, c.time_ms)}, "Ayaka");
        const std::string console = testing::internal::GetCapturedStdout();
        EXPECT_EQ(solve.has_value(), c.stored);
        if (solve) {
            EXPECT_EQ(solve->time_ms, c.time_ms);
            EXPECT_EQ(solve->penalty, c.dnf ? -1 : 0);
        }
        // A refusal says so on the console.
        EXPECT_EQ(console.find(std::to_string(c.time_ms) + " ms is not a solve's time") != std::string::npos, !c.stored)
            << console;
    }
}

// Stands for what the user's client recorded. Its room name, date and player differ from the
// server's record in the tests, so a value taken from the wrong source shows up.
BattleReplayData recording() {
    BattleReplayData r;
    r.scramble = "R U";
    r.room_name = "Room";
    r.battle_date = 1000.0;
    r.add_player("Ayaka", "Ayaka");
    r.add_event(0, "COUNTDOWN_START");
    r.add_event(3000, "INSPECTION_START");
    r.add_event(5000, "MOVE", "Ayaka", "R");
    // Added after the move at 5000 although it is earlier, so that the fallback test can see the
    // stored events sorted.
    r.add_event(4000, "MOVE", "Bo", "U");
    return r;
}

std::vector<std::int64_t> event_times(const BattleReplayData& replay) {
    std::vector<std::int64_t> times;
    for (const BattleReplayEvent& e : replay.events) times.push_back(e.t);
    return times;
}

// The server's record is taken whole, not merged. It names no cube size, players or date, and the
// result shows the defaults 3, none and 0.0 instead of the recording's player and its date of
// 1000.0.
TEST(BattleResultRules, the_servers_record_wins_over_the_own_recording) {
    BattleResults results;
    results.replay_data = OnlinePayload::parse(
        R"({"scramble":"F2","room_name":"Server","events":[{"t":20,"type":"MOVE","player":"Bo","val":"F"},)"
        R"({"t":10,"type":"MOVE","player":"Bo","val":"F'"},{"t":10,"type":"SOLVE_START","player":"Bo"}]})");
    const auto replay = replay_to_store(results, recording());
    ASSERT_TRUE(replay);
    EXPECT_EQ(replay->scramble, "F2");
    EXPECT_EQ(replay->room_name, "Server");
    EXPECT_EQ(replay->cube_size, 3);
    EXPECT_TRUE(replay->players.empty());
    EXPECT_EQ(replay->battle_date, 0.0);
    // Sorted by time, events of one time in their order.
    EXPECT_EQ(event_times(*replay), (std::vector<std::int64_t>{10, 10, 20}));
    // The two events at 10 arrived as the F' move and then SOLVE_START. The sort must be stable,
    // or a replay could swap events of the same instant.
    EXPECT_EQ(replay->events[0].val, "F'");
    EXPECT_EQ(replay->events[1].type, "SOLVE_START");
}

// An unset record, an empty object and one whose events are no list all lead to the own recording,
// which is sorted on the way: 5000 before 4000 comes out as 4000, 5000.
TEST(BattleResultRules, the_own_recording_stands_in_for_an_empty_missing_or_unreadable_record) {
    BattleResults none;
    BattleResults empty;
    empty.replay_data = OnlinePayload::object();
    BattleResults broken;
    broken.replay_data = OnlinePayload::parse(R"({"events":"not a list"})");
    for (const BattleResults* results : {&none, &empty, &broken}) {
        const auto replay = replay_to_store(*results, recording());
        ASSERT_TRUE(replay);
        EXPECT_EQ(replay->room_name, "Room");
        EXPECT_EQ(event_times(*replay), (std::vector<std::int64_t>{0, 3000, 4000, 5000}));
    }
    // With neither source usable the answer is an empty optional, not a replay without events.
    EXPECT_FALSE(replay_to_store(none, std::nullopt));
    EXPECT_FALSE(replay_to_store(broken, std::nullopt));
}

// On a 3x3 the moves R99, R''', 3Rw9 and the one without a val are dropped one by one; the rest of
// the record survives, leaving times 1, 6 and 7. FINISH is no move and is not filtered. No own
// recording is passed, so the events can only come from the server's record.
TEST(BattleResultRules, the_servers_record_keeps_only_moves_of_its_puzzle) {
    BattleResults results;
    results.replay_data = OnlinePayload::parse(
        R"({"scramble":"R","cube_size":3,"events":[{"t":1,"type":"MOVE","player":"Bo","val":"R"},)"
        R"({"t":2,"type":"MOVE","player":"Bo","val":"R99"},{"t":3,"type":"MOVE","player":"Bo","val":"R'''"},)"
        R"({"t":4,"type":"MOVE","player":"Bo","val":"3Rw9"},{"t":5,"type":"MOVE","player":"Bo"},)"
        R"({"t":6,"type":"MOVE","player":"Bo","val":"U'"},{"t":7,"type":"FINISH","player":"Bo","time":6}]})");
    const auto replay = replay_to_store(results, std::nullopt);
    ASSERT_TRUE(replay);
    EXPECT_EQ(event_times(*replay), (std::vector<std::int64_t>{1, 6, 7}));
}

}  // namespace
}  // namespace korvane
