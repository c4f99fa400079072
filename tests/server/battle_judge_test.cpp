#include "server/battle_judge.h"

#include "core/online_constants.h"
#include "protocol/online_payloads.h"
#include "server/solve_timing.h"
#include "support/scramble_solution.h"
#include "support/test_clock.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace korvane {
namespace {

using Json = nlohmann::ordered_json;

// One judge with its room's side recorded: every packet with whom it left out, and the
// order of the phase and end hooks among them.
class JudgeBench {
public:
    JudgeBench(bool ask_scramble = false) {
        BattleJudge::Hooks hooks;
        hooks.broadcast = [this](const std::string& bytes, ConnectionId except) {
            const auto p = OnlinePacket::parse(std::string_view(bytes).substr(0, bytes.size() - 1));
            ASSERT_TRUE(p) << bytes;
            packets.push_back({*p, except});
            events.push_back(p->type);
        };
        hooks.phase_changed = [this] { events.push_back("phase:" + std::to_string(static_cast<int>(judge->phase()))); };
        hooks.ended = [this] { events.push_back("ended"); };
        if (ask_scramble) hooks.ask_scramble = [this](int, std::uint64_t battle) { asked.push_back(battle); };
        judge = std::make_unique<BattleJudge>("7", 3, limits, clock, stalls, rng, std::move(hooks));
    }

    // Starts a battle of A (1) and B (2) and runs its countdown out.
    void start_and_inspect() {
        judge->start({{1, "A"}, {2, "B"}});
        clock.advance(ONLINE_COUNTDOWN_MS);
        judge->tick();
        ASSERT_EQ(judge->phase(), RoomState::INSPECTION);
    }
    const std::string& scramble() const {
        for (const auto& [p, except] : packets)
            if (p.type == OnlineMsgType::BATTLE_INSPECTION) return p.payload.at("scramble").get_ref<const std::string&>();
        static const std::string none;
        return none;
    }
    std::vector<std::pair<ReceivedPacket, ConnectionId>> of_type(std::string_view type) const {
        std::vector<std::pair<ReceivedPacket, ConnectionId>> out;
        for (const auto& e : packets)
            if (e.first.type == type) out.push_back(e);
        return out;
    }

    ServerLimits limits;
    test::TestClock clock;
    LoopStallMeter stalls{20, 250, 15LL * 60 * 1000};
    std::mt19937_64 rng{42};
    std::unique_ptr<BattleJudge> judge;
    std::vector<std::pair<ReceivedPacket, ConnectionId>> packets;
    std::vector<std::string> events;
    std::vector<std::uint64_t> asked;
};

// The judge reads the time since the inspection with the loop's stalls left out, both for
// the verdict on a late start and for the solve time it credits.
struct JudgeStallCase {
    const char* name;
    std::int64_t wait_ms;           // from the inspection to the first turn, on the monotonic clock
    std::int64_t inspection_stall;  // of it, milliseconds the loop stood
    std::int64_t solve_ms;          // from the first turn to the finish
    std::int64_t solve_stall;       // of it, milliseconds the loop stood
    bool started;                   // false: the first turn is a DNF
    std::int64_t credited_ms;       // without a claim of the client's
};

class JudgeStallTest : public testing::TestWithParam<JudgeStallCase> {};

TEST_P(JudgeStallTest, stalls_count_neither_as_inspection_nor_as_solve_time) {
    const JudgeStallCase& c = GetParam();
    JudgeBench b;
    b.start_and_inspect();
    if (c.inspection_stall) b.stalls.add(b.clock.now_ms() + 1, c.inspection_stall);
    b.clock.advance(c.wait_ms);
    const std::vector<std::string> solution = test::scramble_solution(b.scramble());
    ASSERT_FALSE(solution.empty());
    EXPECT_EQ(b.judge->move(1, Json{{"action", solution.front()}}), "");
    if (!c.started) {
        const auto dnfs = b.of_type(OnlineMsgType::DNF);
        ASSERT_EQ(dnfs.size(), 1u);
        EXPECT_EQ(dnfs[0].second, 0u) << "a DNF for a late start is told to the mover too";
        EXPECT_TRUE(b.of_type(OnlineMsgType::SOLVE_START).empty());
        return;
    }
    ASSERT_EQ(b.of_type(OnlineMsgType::SOLVE_START).size(), 1u);
    if (c.solve_stall) b.stalls.add(b.clock.now_ms() + 1, c.solve_stall);
    b.clock.advance(c.solve_ms);
    for (std::size_t i = 1; i < solution.size(); ++i) EXPECT_EQ(b.judge->move(1, Json{{"action", solution[i]}}), "");
    EXPECT_EQ(b.judge->finish(1, Json::object()), "");
    const auto finishes = b.of_type(OnlineMsgType::FINISH);
    ASSERT_EQ(finishes.size(), 1u);
    EXPECT_EQ(finishes[0].first.payload.at("time_ms").get<std::int64_t>(), c.credited_ms);
    EXPECT_EQ(finishes[0].second, 1u) << "the finisher is not told its own finish";
}

// Limits with the default slack of 1000 ms: +2 after 16000 ms, DNF after 18000 ms.
INSTANTIATE_TEST_SUITE_P(Judge, JudgeStallTest, testing::ValuesIn(std::vector<JudgeStallCase>{
    {"in_time", 10000, 0, 8000, 0, true, 8000},
    {"plus_two", 17000, 0, 8000, 0, true, 10000},
    {"late_but_for_a_stall", 20000, 5000, 8000, 0, true, 8000},
    {"dnf_start", 18001, 0, 0, 0, false, 0},
    {"dnf_despite_a_short_stall", 19000, 500, 0, 0, false, 0},
    {"stall_during_the_solve", 5000, 0, 9000, 4000, true, 5000},
    {"both_stalls_with_plus_two", 22000, 5000, 6000, 1000, true, 7000},
}), [](const auto& info) { return std::string(info.param.name); });

// How a solve's turns reach the judge, and what it credits. A turn made m ms after the
// inspection was sent arrives then, unless a stand covers it: the line (or the server)
// stood, and the turn arrives when it moves again, together with the others made
// meanwhile. The finish goes with the last turn, as the program sends it.
struct Stand {
    std::int64_t from_ms;
    std::int64_t to_ms;
    bool server = false;  // the server's loop stood, not the line
};

enum class Claim { TRUE_TIME, ONE_MS, JUST_UNDER_THE_PACE };
enum class Credit { CLAIM, SERVERS_READING, FROM_INSPECTION };

struct PaceCase {
    const char* name;
    std::int64_t first_turn_ms;  // when the player made it, after the inspection was sent
    std::int64_t interval_ms;    // between the turns as the player made them
    std::vector<Stand> stands;
    Claim claim;
    Credit credit;
};

void PrintTo(const PaceCase& c, std::ostream* os) { *os << c.name; }

class JudgePaceTest : public testing::TestWithParam<PaceCase> {};

TEST_P(JudgePaceTest, turns_faster_than_a_person_are_not_credited_at_that_speed) {
    const PaceCase& c = GetParam();
    JudgeBench b;
    b.start_and_inspect();
    const std::int64_t shown = b.clock.now_ms();
    const std::vector<std::string> solution = test::scramble_solution(b.scramble());
    ASSERT_GE(solution.size(), 9u);
    const int n = static_cast<int>(solution.size());
    ASSERT_LT(c.first_turn_ms + (n - 1) * c.interval_ms, 60000) << "the case's schedule fits its stands";

    std::vector<std::int64_t> arrivals;
    for (int i = 0; i < n; ++i) {
        std::int64_t at = c.first_turn_ms + i * c.interval_ms;
        for (const Stand& s : c.stands)
            if (at >= s.from_ms && at < s.to_ms) at = s.to_ms;
        arrivals.push_back(std::max(at, arrivals.empty() ? at : arrivals.back()));
    }
    const std::int64_t true_ms = (n - 1) * c.interval_ms;
    std::int64_t claimed = true_ms;
    if (c.claim == Claim::ONE_MS) claimed = 1;
    if (c.claim == Claim::JUST_UNDER_THE_PACE) claimed = fastest_solve_ms(n) - 1;

    std::vector<bool> recorded(c.stands.size(), false);
    std::string told;
    for (int i = 0; i < n; ++i) {
        b.clock.advance(shown + arrivals[i] - b.clock.now_ms());
        // The meter learns of a stall of the server's loop when the loop turns again.
        for (std::size_t s = 0; s < c.stands.size(); ++s)
            if (c.stands[s].server && !recorded[s] && c.stands[s].to_ms <= arrivals[i]) {
                b.stalls.add(shown + c.stands[s].from_ms, c.stands[s].to_ms - c.stands[s].from_ms);
                recorded[s] = true;
            }
        EXPECT_EQ(b.judge->move(1, Json{{"action", solution[i]}}), "");
    }
    told = b.judge->finish(1, Json{{"time_ms", claimed}, {"move_count", n}});
    const auto finishes = b.of_type(OnlineMsgType::FINISH);
    ASSERT_EQ(finishes.size(), 1u);
    const std::int64_t credited = finishes[0].first.payload.at("time_ms").get<std::int64_t>();
    const std::string held_back =
        "Your turns reached the server faster than a person can turn, so your time counts from the start of the inspection.";
    switch (c.credit) {
    case Credit::CLAIM:
        EXPECT_EQ(credited, claimed);
        EXPECT_EQ(told, "");
        break;
    case Credit::SERVERS_READING:
        EXPECT_EQ(credited, arrivals.back() - arrivals.front()) << "claimed " << claimed;
        EXPECT_EQ(told, "");
        break;
    case Credit::FROM_INSPECTION:
        EXPECT_EQ(credited, std::max(arrivals.back(), fastest_solve_ms(n))) << "claimed " << claimed;
        EXPECT_EQ(told, held_back);
        break;
    }
    EXPECT_TRUE(b.of_type(OnlineMsgType::DNF).empty());
}

// With the shipped allowance of 350 ms and the pace of 20 turns a second.
INSTANTIATE_TEST_SUITE_P(Judge, JudgePaceTest, testing::ValuesIn(std::vector<PaceCase>{
    {"live_at_8_a_second", 4000, 125, {}, Claim::TRUE_TIME, Credit::CLAIM},
    {"jittered_300_ms_at_the_first_turn_and_twice_mid_solve", 3000, 100,
     {{3000, 3300}, {4000, 4300}, {4700, 5000}}, Claim::TRUE_TIME, Credit::CLAIM},
    {"an_opening_at_20_a_second_bunched_by_a_350_ms_stand", 3000, 50, {{3000, 3350}}, Claim::TRUE_TIME, Credit::CLAIM},
    {"a_stand_mid_solve_of_2_s", 3000, 150, {{4000, 6000}}, Claim::TRUE_TIME, Credit::CLAIM},
    {"the_server_stood_2_s_over_the_opening", 3000, 100, {{2500, 4500, true}}, Claim::TRUE_TIME, Credit::CLAIM},
    {"the_opening_at_20_a_second_bunched_by_a_400_ms_stand", 3000, 50, {{3000, 3400}}, Claim::TRUE_TIME,
     Credit::FROM_INSPECTION},
    {"nothing_for_6_s_then_the_whole_solve_and_1_ms", 1000, 100, {{0, 6000}}, Claim::ONE_MS, Credit::FROM_INSPECTION},
    {"the_whole_solve_at_once_with_its_true_time", 1000, 100, {{0, 6000}}, Claim::TRUE_TIME, Credit::FROM_INSPECTION},
    {"a_live_first_turn_then_the_rest_at_once_and_1_ms", 1000, 100, {{1001, 6000}}, Claim::ONE_MS,
     Credit::SERVERS_READING},
    {"live_at_8_a_second_1_ms_claimed", 4000, 125, {}, Claim::ONE_MS, Credit::SERVERS_READING},
    {"live_within_the_slack_a_claim_faster_than_the_pace", 4000, 60, {}, Claim::JUST_UNDER_THE_PACE,
     Credit::SERVERS_READING},
}), [](const auto& info) { return std::string(info.param.name); });

TEST(BattleJudge, dnfs_are_told_as_they_come_and_the_battle_ends_once_everybody_is_done) {
    JudgeBench b;
    b.judge->start({{1, "A"}, {2, "B"}, {3, "C"}});
    // Leaving during the countdown is a DNF already; the others go on.
    b.judge->leave(3);
    b.judge->settle();
    EXPECT_TRUE(b.judge->running());
    EXPECT_FALSE(b.judge->competing(3));
    EXPECT_TRUE(b.judge->competing(1));
    b.judge->give_up(2);
    b.judge->give_up(2);  // once is enough
    EXPECT_TRUE(b.judge->running());
    b.clock.advance(ONLINE_COUNTDOWN_MS);
    b.judge->tick();
    // A stays silent until its inspection runs out.
    b.clock.advance(INSPECTION_DNF_MS + b.limits.network_slack_ms + 1);
    b.judge->tick();
    EXPECT_EQ(b.judge->phase(), RoomState::WAITING);
    EXPECT_FALSE(b.judge->competing(1));

    const auto dnfs = b.of_type(OnlineMsgType::DNF);
    ASSERT_EQ(dnfs.size(), 3u);
    const std::vector<std::pair<std::string, ConnectionId>> expected{{"C", 3}, {"B", 2}, {"A", 0}};
    for (std::size_t i = 0; i < dnfs.size(); ++i) {
        EXPECT_EQ(dnfs[i].first.payload.at("player_name"), expected[i].first);
        EXPECT_EQ(dnfs[i].second, expected[i].second) << "who gives up or leaves is not told; a timed-out one is";
    }
    const auto results = b.of_type(OnlineMsgType::BATTLE_RESULT);
    ASSERT_EQ(results.size(), 1u);
    const BattleResults r = BattleResults::from_payload(results[0].first.payload);
    std::vector<std::string> order;
    for (const auto& e : r.results) order.push_back(e.player);
    EXPECT_EQ(order, (std::vector<std::string>{"A", "B", "C"})) << "DNFs keep the seat order";
    // The room hears of the end after the results, and the judge waits again by then.
    const std::vector<std::string> tail(b.events.end() - 3, b.events.end());
    EXPECT_EQ(tail, (std::vector<std::string>{std::string(OnlineMsgType::BATTLE_RESULT), "ended", "phase:0"}));
}

TEST(BattleJudge, a_scramble_counts_only_for_the_battle_that_asked_for_it) {
    JudgeBench b(true);
    b.judge->start({{1, "A"}, {2, "B"}});
    b.judge->give_up(1);
    b.judge->give_up(2);
    ASSERT_EQ(b.judge->phase(), RoomState::WAITING);
    b.judge->start({{1, "A"}, {2, "B"}});
    ASSERT_EQ(b.asked.size(), 2u);
    EXPECT_NE(b.asked[0], b.asked[1]);

    b.clock.advance(ONLINE_COUNTDOWN_MS);
    b.judge->tick();
    EXPECT_EQ(b.judge->phase(), RoomState::COUNTDOWN) << "the countdown waits for its scramble";
    b.judge->scramble_arrived(b.asked[0], {"R U", "old"});
    EXPECT_EQ(b.judge->phase(), RoomState::COUNTDOWN) << "the ended battle's scramble is dropped";
    b.judge->scramble_arrived(b.asked[1], {"F2 D'", "new"});
    EXPECT_EQ(b.judge->phase(), RoomState::INSPECTION) << "a scramble after the countdown starts the inspection at once";
    EXPECT_EQ(b.scramble(), "F2 D'");
    // Nor does a second answer change the running battle.
    b.judge->scramble_arrived(b.asked[1], {"B", "again"});
    EXPECT_EQ(b.of_type(OnlineMsgType::BATTLE_INSPECTION).size(), 1u);
}

TEST(BattleJudge, a_late_scramble_gives_way_to_random_moves) {
    JudgeBench b(true);
    b.judge->start({{1, "A"}, {2, "B"}});
    b.clock.advance(ONLINE_COUNTDOWN_MS + 4999);
    b.judge->tick();
    EXPECT_EQ(b.judge->phase(), RoomState::COUNTDOWN);
    b.clock.advance(1);
    b.judge->tick();
    EXPECT_EQ(b.judge->phase(), RoomState::INSPECTION);
    EXPECT_FALSE(b.scramble().empty());
}

}  // namespace
}  // namespace korvane
