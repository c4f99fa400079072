// Battles on every puzzle the rooms offer: how the server times a solve and what finish it
// believes.
#include "server/battle_ranking.h"
#include "server/battle_server_core.h"
#include "server_core_fixture.h"
#include "puzzle_solutions.h"

#include <nlohmann/json.hpp>

#include <optional>

namespace korvane::test {
namespace {

struct Puzzle {
    const char* name;
    int cube_size;
};

const Puzzle EVERY_PUZZLE[] = {{"cube2", 2},   {"cube3", 3},    {"cube4", 4}, {"cube5", 5},
                               {"cube6", 6},   {"cube7", 7},    {"square1", -1}, {"skewb", -2},
                               {"pyraminx", -3}};

std::string puzzle_name(const testing::TestParamInfo<Puzzle>& info) { return info.param.name; }
void PrintTo(const Puzzle& p, std::ostream* os) { *os << p.name; }

const std::int64_t SLACK = ServerLimits{}.network_slack_ms;

// Alice and bob seated in a room of one puzzle; bob usually gives up at once, so that
// each battle's result follows alice's finish or DNF.
class PuzzleBattleTest : public ServerCoreTest, public testing::WithParamInterface<Puzzle> {
protected:
    void SetUp() override {
        ServerCoreTest::SetUp();
        alice = login("alice");
        bob = login("bob");
        send(alice, OnlinePacket::build_room_create("Duel", std::nullopt, 2, GetParam().cube_size));
        room = *out.take(alice).back().room_id;
        send(bob, OnlinePacket::build_room_join(room));
        out.take(alice);
        out.take(bob);
    }
    // Runs the countdown; returns with the clock at the inspection's start.
    void begin_battle() {
        send(alice, OnlinePacket::build_ready(room));
        send(bob, OnlinePacket::build_ready(room));
        advance(ONLINE_COUNTDOWN_MS);
        const auto insp = RecordingOutbox::of_type(out.take(bob), "BATTLE_INSPECTION");
        ASSERT_EQ(insp.size(), 1u);
        scramble = payload_text(insp[0].payload, "scramble");
        solution = puzzle_solution(GetParam().cube_size, scramble);
        ASSERT_FALSE(solution.empty()) << scramble;
        out.take(alice);
    }
    void turn(ConnectionId who, const std::string& token, std::int64_t start = 0) {
        send(who, OnlinePacket::build_move(token, ++t, room, start));
    }
    void give_up(ConnectionId who) { send(who, OnlinePacket::build("DNF", std::nullopt, room)); }
    void finish(ConnectionId who, std::optional<std::int64_t> claimed_ms) {
        nlohmann::ordered_json p{{"move_count", 1}, {"local_timestamp", ++t}};
        if (claimed_ms) p["time_ms"] = *claimed_ms;
        send(who, OnlinePacket::build("FINISH", p, room));
    }
    std::optional<BattleResult> result_of(const std::string& player) {
        const auto r = RecordingOutbox::of_type(out.take(bob), "BATTLE_RESULT");
        if (r.size() != 1) return std::nullopt;
        for (const BattleResult& x : BattleResults::from_payload(r[0].payload).results)
            if (x.player == player) return x;
        return std::nullopt;
    }

    ConnectionId alice = 0, bob = 0;
    std::string room;
    std::string scramble;
    std::vector<std::string> solution;
    std::int64_t t = 3000;
};

TEST_P(PuzzleBattleTest, the_server_times_the_solve_from_its_first_turn_after_inspection) {
    struct Case {
        const char* name;
        std::int64_t first_turn_ms;  // after the inspection was sent
        bool claims_start_on_last_move;  // the attack: the solve is turned, then "started"
        std::int64_t solve_ms;           // from the first turn to the finish, on the server's clock
        std::optional<std::int64_t> claimed_ms;
        std::int64_t credited_ms;  // -1: a DNF
    };
    const Case cases[] = {
        {"turned during inspection, started on the last move, 1 ms claimed", 1000, true, 4000, 1, 4000},
        {"an honest claim a little under the server's", 2000, false, 6000, 6000 - SLACK, 6000 - SLACK},
        {"a claim beyond the slack", 2000, false, 6000, 6000 - SLACK - 1, 6000},
        {"no claim at all", 2000, false, 6000, std::nullopt, 6000},
        {"a claim longer than the server's is the player's own", 2000, false, 6000, 6500, 6500},
        {"started within the slack after 15 s: no +2", 15000 + SLACK, false, 3000, 3000, 3000},
        {"started after 15 s, the client's own +2 kept", 15500, false, 3000, 5000, 5000},
        {"started late, +2 left out of the claim", 15000 + SLACK + 100, false, 3000, 3000, 5000},
        {"started after 17 s", 17000 + SLACK + 50, false, 3000, 3000, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        begin_battle();
        give_up(bob);
        // Rotations (a whole-puzzle turn) never start the solve.
        advance(200);
        turn(alice, "y");
        turn(alice, "y'");
        EXPECT_TRUE(RecordingOutbox::of_type(out.take(bob), "SOLVE_START").empty());
        // Moves reach the server between two of its ticks, as they do over the network.
        advance((c.first_turn_ms - 200) / 100 * 100);
        clock.advance((c.first_turn_ms - 200) % 100);
        turn(alice, solution[0], c.claims_start_on_last_move ? 0 : t);
        if (c.credited_ms < 0) {
            const auto result = result_of("alice");
            ASSERT_TRUE(result);
            EXPECT_TRUE(result->dnf);
            EXPECT_EQ(result->status, "DNF");
            continue;
        }
        EXPECT_EQ(RecordingOutbox::of_type(out.take(bob), "SOLVE_START").size(), 1u) << "the first turn starts the solve";
        clock.advance(c.solve_ms);
        for (std::size_t i = 1; i < solution.size(); ++i)
            turn(alice, solution[i], c.claims_start_on_last_move && i + 1 == solution.size() ? t : 0);
        finish(alice, c.claimed_ms);
        const auto result = result_of("alice");
        ASSERT_TRUE(result);
        EXPECT_FALSE(result->dnf);
        EXPECT_EQ(result->status, "WIN");
        EXPECT_EQ(result->time_ms, c.credited_ms);
    }
}

TEST_P(PuzzleBattleTest, an_inspection_without_any_turn_is_a_dnf_once_its_slack_has_passed) {
    begin_battle();
    give_up(bob);
    advance(17000 + SLACK);
    EXPECT_FALSE(result_of("alice")) << "still within the slack";
    advance(100);
    const auto result = result_of("alice");
    ASSERT_TRUE(result);
    EXPECT_TRUE(result->dnf);
}

INSTANTIATE_TEST_SUITE_P(Server, PuzzleBattleTest, testing::ValuesIn(EVERY_PUZZLE), puzzle_name);

}  // namespace
}  // namespace korvane::test
