// Where a battle's scramble comes from: the program's own engines, made off the thread
// that relays packets.
#include "server/battle_puzzle.h"
#include "server/battle_scrambler.h"
#include "server/battle_server_core.h"
#include "server_core_fixture.h"
#include "puzzle_solutions.h"
#include "support/wait_until.h"

#include <functional>
#include <optional>
#include <sstream>

namespace korvane::test {
namespace {

// This is compared as exact text with the source an inspection reports, so it has to match the
// server's own wording to the letter. The tests below also hand it in as the source of scrambles
// they make up.
const std::string RANDOM_STATE = "Korvane Scrambler (random state)";

struct ScramblePuzzle {
    const char* name;
    int cube_size;
    std::string source;  // what the battle screen shows after "Scrambler: "
    int max_moves;       // the longest scramble the source makes
};

// Sizes 4 to 7 are expected from random moves, the others from a random state. The last number is
// an upper bound on blank-separated tokens, not an exact length, because a random state can need
// fewer moves.
const ScramblePuzzle SCRAMBLE_PUZZLES[] = {
    {"cube2", 2, RANDOM_STATE, 11},
    {"cube3", 3, RANDOM_STATE, 21},
    {"cube4", 4, "Random Move (No Library)", 40},
    {"cube5", 5, "Random Move (No Library)", 60},
    {"cube6", 6, "Random Move (No Library)", 80},
    {"cube7", 7, "Random Move (No Library)", 100},
    {"square1", -1, RANDOM_STATE, 60},
    {"skewb", -2, RANDOM_STATE, 11},
    {"pyraminx", -3, RANDOM_STATE, 15},
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// ScramblePuzzle. Without it a failing case would be printed as raw bytes.
void PrintTo(const ScramblePuzzle& p, std::ostream* os) { *os << p.name; }

// Counts by whitespace, so a run of blanks separates only once and empty text gives 0. A Square-1
// text such as "(1,0) / (-1,0)" counts as 3, the slash included.
std::size_t token_count(const std::string& text) {
    std::istringstream in(text);
    std::size_t n = 0;
    for (std::string t; in >> t;) ++n;
    return n;
}

// Keeps the requests until the test answers them.
class HeldScrambler : public BattleScrambler {
public:
    // Never calls done itself, so a battle stays without its scramble until the test calls the
    // stored function. Entry i of sizes and entry i of pending belong to the same request.
    void request(int cube_size, std::function<void(BattleScramble)> done) override {
        sizes.push_back(cube_size);
        pending.push_back(std::move(done));
    }
    std::vector<int> sizes;
    std::vector<std::function<void(BattleScramble)>> pending;
};

class ScrambleBattleTest : public ServerCoreTest {
protected:
    // Replaces the fixture's core with one that asks the given scrambler, so it must run before
    // any login: connections and rooms belong to the core that made them. The scrambler goes in as
    // a plain pointer and stays owned by the test.
    void make_room(BattleScrambler* scrambler, int cube_size) {
        core = std::make_unique<BattleServerCore>(fast_limits(), ServerSecrets{}, store, *work, out, clock, 7, scrambler);
        alice = login("alice");
        bob = login("bob");
        send(alice, OnlinePacket::build_room_create("Duel", std::nullopt, 2, cube_size));
        room = *out.take(alice).back().room_id;
        send(bob, OnlinePacket::build_room_join(room));
        out.take(alice);
        out.take(bob);
    }
    void ready_both() {
        send(alice, OnlinePacket::build_ready(room));
        send(bob, OnlinePacket::build_ready(room));
    }
    // Taking empties the connection's queue, so an inspection is returned once and other packets
    // waiting there are dropped with it. An empty result means none came since the last take.
    std::optional<BattleInspection> inspection_seen_by(ConnectionId id) {
        const auto insp = RecordingOutbox::of_type(out.take(id), "BATTLE_INSPECTION");
        if (insp.empty()) return std::nullopt;
        EXPECT_EQ(insp.size(), 1u);
        return BattleInspection::from_payload(insp[0].payload);
    }

    ConnectionId alice = 0, bob = 0;
    std::string room;
};

class EngineScrambleTest : public ScrambleBattleTest, public testing::WithParamInterface<ScramblePuzzle> {};

TEST_P(EngineScrambleTest, battles_get_the_programs_own_scrambles_and_can_be_solved) {
    const ScramblePuzzle& puzzle = GetParam();
    ThreadedBattleScrambler scrambler(2);
    make_room(&scrambler, puzzle.cube_size);
    ready_both();
    advance(ONLINE_COUNTDOWN_MS);
    // The engines may still be building their tables: the answer comes back through the
    // event loop, and the inspection starts with it.
    std::optional<BattleInspection> insp;
    // Each poll drains bob's queue, so the inspection has to be kept in a variable outside the
    // lambda: a later call would not see it again.
    ASSERT_TRUE(wait_until([&] { return (insp = inspection_seen_by(bob)).has_value(); }, 120000));
    EXPECT_EQ(insp->scramble_source, puzzle.source);
    EXPECT_EQ(inspection_seen_by(alice)->scramble, insp->scramble) << "one scramble for all";
    const std::size_t moves = token_count(insp->scramble);
    EXPECT_GE(moves, 1u);
    EXPECT_LE(moves, static_cast<std::size_t>(puzzle.max_moves)) << insp->scramble;
    // The token count alone would accept moves that cancel each other, such as "R R'", so the
    // scramble is also applied to a puzzle.
    EXPECT_FALSE(BattlePuzzle(puzzle.cube_size, insp->scramble).is_solved()) << insp->scramble;

    // The battle runs on it: its solution finishes.
    const std::vector<std::string> solution = puzzle_solution(puzzle.cube_size, insp->scramble);
    std::int64_t t = 4000;
    // Bob gives up first, so the battle has its result as soon as alice's finish is accepted.
    send(bob, OnlinePacket::build("DNF", std::nullopt, room));
    for (std::size_t i = 0; i < solution.size(); ++i) {
        ++t;
        // Only the first move carries the solve's start, one less than its own time: 4001 with
        // start 4000. The moves after it send 0.
        send(alice, OnlinePacket::build_move(solution[i], t, room, i == 0 ? t - 1 : 0));
    }
    send(alice, OnlinePacket::build("FINISH", nlohmann::ordered_json{{"time_ms", 1000}, {"move_count", 1}, {"local_timestamp", t}}, room));
    const auto results = RecordingOutbox::of_type(out.take(bob), "BATTLE_RESULT");
    ASSERT_EQ(results.size(), 1u);
    EXPECT_EQ(BattleResults::from_payload(results[0].payload).results.at(0).status, "WIN");
}

INSTANTIATE_TEST_SUITE_P(Server, EngineScrambleTest, testing::ValuesIn(SCRAMBLE_PUZZLES),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ScrambleBattleTest, packets_are_relayed_while_a_scramble_is_made_and_the_inspection_waits_for_it) {
    HeldScrambler scrambler;
    make_room(&scrambler, -2);
    ready_both();
    ASSERT_EQ(scrambler.sizes, (std::vector<int>{-2})) << "asked as the countdown starts";
    // 1000 past the countdown is still within the server's wait for a scramble. The next test
    // shows that by 5000 past it random moves have been taken instead.
    advance(ONLINE_COUNTDOWN_MS + 1000);
    EXPECT_FALSE(inspection_seen_by(bob)) << "no scramble yet";
    send(alice, OnlinePacket::build_chat("Room", "still there?"));
    EXPECT_EQ(RecordingOutbox::of_type(out.take(bob), "CHAT").size(), 1u);

    // Answers the request on the test's own thread. The inspection is expected at once, with no
    // further advance of the clock, because the countdown is already over.
    scrambler.pending[0](BattleScramble{"R U' L B", "Korvane Scrambler (random state)"});
    const auto insp = inspection_seen_by(bob);
    ASSERT_TRUE(insp) << "the inspection starts as its scramble arrives";
    EXPECT_EQ(insp->scramble, "R U' L B");
    EXPECT_EQ(insp->scramble_source, "Korvane Scrambler (random state)");
}

TEST_F(ScrambleBattleTest, a_scramble_that_is_late_or_belongs_to_an_ended_battle_is_not_used) {
    HeldScrambler scrambler;
    make_room(&scrambler, 3);
    ready_both();
    // Late: after its wait the battle takes random moves and says so.
    advance(ONLINE_COUNTDOWN_MS + 5000);
    const auto insp = inspection_seen_by(bob);
    ASSERT_TRUE(insp);
    EXPECT_EQ(insp->scramble_source, "Random Move (No Library)");
    EXPECT_EQ(token_count(insp->scramble), 21u);
    scrambler.pending[0](BattleScramble{"R", RANDOM_STATE});
    EXPECT_TRUE(out.take(bob).empty()) << "the late answer changes nothing";

    // A battle that ended during its countdown: its answer does not start the next one.
    send(alice, OnlinePacket::build("DNF", std::nullopt, room));
    send(bob, OnlinePacket::build("DNF", std::nullopt, room));
    ready_both();
    send(alice, OnlinePacket::build("DNF", std::nullopt, room));
    send(bob, OnlinePacket::build("DNF", std::nullopt, room));
    ready_both();
    ASSERT_EQ(scrambler.pending.size(), 3u);
    out.take(bob);
    // The stale answer arrives while the third battle is counting down. Were it matched by room
    // alone, "U" would become that battle's scramble and the inspection would start when the
    // countdown ends.
    scrambler.pending[1](BattleScramble{"U", RANDOM_STATE});
    advance(ONLINE_COUNTDOWN_MS);
    EXPECT_FALSE(inspection_seen_by(bob)) << "the answer of the battle before";
    scrambler.pending[2](BattleScramble{"F", RANDOM_STATE});
    const auto second = inspection_seen_by(bob);
    ASSERT_TRUE(second);
    EXPECT_EQ(second->scramble, "F");
}

TEST(ScrambleSourceName, is_the_generators_own_english_name) {
    const std::pair<const char*, const char*> cases[] = {
        {"scramble_type_random_state_333", "Korvane Scrambler (random state)"},
        {"scramble_type_pyraminx", "Korvane Scrambler (random state)"},
        {"scramble_type_rnd", "Random Move (No Library)"},
        {"scramble_type_square1_rnd", "Random Move (Square-1)"},
    };
    for (const auto& [key, name] : cases) EXPECT_EQ(scramble_source_name(key), name) << key;
}

}  // namespace
}  // namespace korvane::test
