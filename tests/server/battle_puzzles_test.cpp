// Battles on every puzzle the rooms offer: how the server times a solve and what finish it
// believes.
#include "server/battle_ranking.h"
#include "server/battle_server_core.h"
#include "server/solve_timing.h"
#include "server_core_fixture.h"
#include "puzzle_solutions.h"
#include "puzzle/skewb_model.h"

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
    // -2: turns that came all at once were made before they were sent: the solve counts from
    // the inspection's start, and never faster than its turns can be made.
    const std::int64_t FROM_INSPECTION = -2;
    const Case cases[] = {
        {"turned during inspection, started on the last move, 1 ms claimed", 1000, true, 10000, 1, 10000},
        {"an honest claim a little under the server's", 2000, false, 10000, 10000 - SLACK, 10000 - SLACK},
        {"a claim beyond the slack", 2000, false, 10000, 10000 - SLACK - 1, 10000},
        {"no claim at all", 2000, false, 10000, std::nullopt, 10000},
        {"a claim longer than the server's is the player's own", 2000, false, 10000, 10500, 10500},
        {"turned offline and sent in one burst, 1 ms claimed", 2000, false, 0, 1, FROM_INSPECTION},
        {"started within the slack after 15 s: no +2", 15000 + SLACK, false, 10000, 10000, 10000},
        {"started after 15 s, the client's own +2 kept", 15500, false, 10000, 12000, 12000},
        {"started late, +2 left out of the claim", 15000 + SLACK + 100, false, 10000, 10000, 12000},
        {"started after 17 s", 17000 + SLACK + 50, false, 10000, 10000, -1},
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
        if (c.credited_ms == -1) {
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
        const int turns = static_cast<int>(solution.size());
        if (c.credited_ms == FROM_INSPECTION) {
            // A solve of a few turns sent at once fits within what a line that stands
            // bunches (a Pyraminx's): it counts at the pace.
            const bool held_back = fastest_solve_ms(turns) > ServerLimits{}.turn_lead_allowance_ms;
            EXPECT_EQ(result->time_ms, held_back ? std::max(c.first_turn_ms, fastest_solve_ms(turns)) : fastest_solve_ms(turns));
        } else {
            EXPECT_EQ(result->time_ms, c.credited_ms);
        }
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

// The same corner turns written in the Skewb's other notation, by the corner each turns.
std::vector<std::string> in_sarah_notation(const std::vector<std::string>& wca) {
    std::vector<std::string> out;
    for (const std::string& move : wca) {
        const std::string letter = move.substr(0, 1);
        const auto axis = SkewbModel::corner_axis(letter, "wca");
        std::string sarah;
        for (const char c : SkewbModel::corner_letters("sarah")) {
            const auto other = SkewbModel::corner_axis(std::string(1, c), "sarah");
            if (axis && other && other->x == axis->x && other->y == axis->y && other->z == axis->z) sarah = std::string(1, c);
        }
        EXPECT_FALSE(sarah.empty()) << move;
        out.push_back(sarah + move.substr(1));
    }
    return out;
}

TEST_P(PuzzleBattleTest, a_finish_counts_only_when_the_relayed_moves_solve_the_scramble) {
    const std::string refused = "Your moves do not solve the scramble; the finish was not counted.";
    begin_battle();
    advance(1000);
    // A finish straight after the first turn, and one after junk a model does not know.
    turn(alice, solution[0], t);
    finish(alice, 500);
    turn(alice, "Qw9");
    finish(alice, 600);
    const auto errors = RecordingOutbox::of_type(out.take(alice), "ERROR");
    ASSERT_EQ(errors.size(), 2u);
    for (const ReceivedPacket& p : errors) EXPECT_EQ(payload_text(p.payload, "message"), refused);
    EXPECT_TRUE(RecordingOutbox::of_type(out.take(bob), "FINISH").empty());
    // All but the last move, at a person's pace: still not solved.
    for (std::size_t i = 1; i + 1 < solution.size(); ++i) {
        clock.advance(MIN_TURN_INTERVAL_MS);
        turn(alice, solution[i]);
    }
    finish(alice, 700);
    ASSERT_EQ(RecordingOutbox::of_type(out.take(alice), "ERROR").size(), 1u);
    EXPECT_TRUE(RecordingOutbox::of_type(out.take(bob), "FINISH").empty());
    // The last one solves it; moves after the finish turn nothing that matters.
    clock.advance(MIN_TURN_INTERVAL_MS);
    turn(alice, solution.back());
    finish(alice, 800);
    EXPECT_TRUE(RecordingOutbox::of_type(out.take(alice), "ERROR").empty());
    const auto fin = RecordingOutbox::of_type(out.take(bob), "FINISH");
    ASSERT_EQ(fin.size(), 1u);
    EXPECT_EQ(payload_text(fin[0].payload, "player_name"), "alice");

    // Bob's puzzle is his own: alice's moves solved alice's only.
    turn(bob, solution[0]);
    finish(bob, 900);
    const auto bob_errors = RecordingOutbox::of_type(out.take(bob), "ERROR");
    ASSERT_EQ(bob_errors.size(), 1u);
    EXPECT_EQ(payload_text(bob_errors[0].payload, "message"), refused);
}

class SkewbBattleTest : public PuzzleBattleTest {};

TEST_P(SkewbBattleTest, a_solve_counts_in_either_notation) {
    for (const bool sarah : {false, true}) {
        SCOPED_TRACE(sarah ? "sarah" : "wca");
        begin_battle();
        give_up(bob);
        const std::vector<std::string> moves = sarah ? in_sarah_notation(solution) : solution;
        if (sarah) {
            EXPECT_NE(moves, solution) << "the notations differ";
        }
        turn(alice, moves[0], t);
        for (std::size_t i = 1; i < moves.size(); ++i) turn(alice, moves[i]);
        finish(alice, 5000);
        const auto result = result_of("alice");
        ASSERT_TRUE(result);
        EXPECT_FALSE(result->dnf);
    }
}

INSTANTIATE_TEST_SUITE_P(Server, PuzzleBattleTest, testing::ValuesIn(EVERY_PUZZLE), puzzle_name);
INSTANTIATE_TEST_SUITE_P(Server, SkewbBattleTest, testing::Values(Puzzle{"skewb", -2}), puzzle_name);

}  // namespace
}  // namespace korvane::test
