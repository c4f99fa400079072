// Two Online tabs against the real battle server program: each logs in, the two meet in a
// room, both press Ready, the server's countdown and inspection reach both battle screens,
// each user solves the scramble with the keyboard, and each program stores its own solve
// and the battle's replay when the result arrives.

#include "battle_programs_fixture.h"
#include "storage/battle_replay_summary.h"
#include "support/scramble_solution.h"

#include <QThread>

#include <set>

namespace korvane::test {
namespace {

class BattleServerFlowTest : public BattleProgramsTest {
protected:
    void programs_end() override {
        alice.reset();
        bob.reset();
    }

    std::unique_ptr<Program> alice;
    std::unique_ptr<Program> bob;
};

TEST_F(BattleServerFlowTest, two_programs_battle_and_each_stores_its_solve_and_replay) {
    ASSERT_NO_FATAL_FAILURE(start_alice_and_bob(alice, bob));

    alice->net().send_create_room("Duel", "", 2, 3);
    ASSERT_TRUE(wait_until([&] { return alice->in_room(); }, PROGRAM_WAIT_MS));
    bob->net().send_join_room(alice->net().current_room_id());
    ASSERT_TRUE(wait_until([&] { return bob->in_room() && alice->battle().room_info().seated_list.size() == 2; }, PROGRAM_WAIT_MS));

    for (Program* p : {alice.get(), bob.get()}) {
        auto* ready = p->battle().findChild<QPushButton*>(QStringLiteral("btn_battle_ready"));
        ASSERT_TRUE(wait_until([&] { return ready->isEnabled(); }, PROGRAM_WAIT_MS));
        ready->click();
    }
    ASSERT_TRUE(wait_until([&] {
        return alice->battle().flow().phase() == BattlePhase::INSPECTION && bob->battle().flow().phase() == BattlePhase::INSPECTION;
    }, PROGRAM_WAIT_MS));
    const std::string scramble = alice->battle().flow().current_scramble();
    ASSERT_FALSE(scramble.empty());
    ASSERT_EQ(bob->battle().flow().current_scramble(), scramble);

    // Bob types his solution at once; Alice takes her time over each move, slower than the
    // fastest pace the server credits (a burst of turns counts as turned at that pace, so
    // both at once would tie).
    for (const std::string& move : scramble_solution(scramble)) ASSERT_TRUE(bob->type_move(move)) << move;
    QSignalSpy alice_saw_finish(&alice->net(), &OnlineNetworkManager::player_finished);
    ASSERT_TRUE(wait_until([&] { return alice_saw_finish.count() == 1; }, PROGRAM_WAIT_MS));
    for (const std::string& move : scramble_solution(scramble)) {
        ASSERT_TRUE(alice->type_move(move)) << move;
        QThread::msleep(60);
        QCoreApplication::processEvents();
    }

    ASSERT_TRUE(wait_until([&] { return alice->result_dialog() && bob->result_dialog(); }, PROGRAM_WAIT_MS));
    for (Program* p : {alice.get(), bob.get()})
        p->result_dialog()->findChild<QPushButton*>(QStringLiteral("btn_result_ok"))->click();
    ASSERT_TRUE(wait_until([&] { return !alice->result_dialog() && !bob->result_dialog(); }, PROGRAM_WAIT_MS));

    for (Program* p : {alice.get(), bob.get()}) {
        const bool is_bob = p == bob.get();
        SCOPED_TRACE(is_bob ? "bob" : "alice");
        const auto solves = p->db.get_graphic_solves("online");
        ASSERT_EQ(solves.size(), 1u);
        EXPECT_EQ(solves[0].scramble, scramble);
        EXPECT_EQ(solves[0].penalty, 0);
        EXPECT_GT(solves[0].time_ms, 0);
        const auto replays = p->db.get_battle_replay_list();
        ASSERT_EQ(replays.size(), 1u);
        EXPECT_EQ(replays[0].scramble, scramble);
        EXPECT_EQ(replays[0].room_name, "Duel");
        EXPECT_EQ(replays[0].winner_name, "bob");
        // The replay holds both players' moves: the own ones and the relayed ones.
        const auto replay = p->db.load_battle_replay(replays[0].id);
        ASSERT_TRUE(replay);
        std::set<std::string> movers;
        for (const auto& e : (*replay)["events"])
            if (e.value("type", "") == "MOVE") movers.insert(e.value("player", ""));
        EXPECT_EQ(movers, (std::set<std::string>{"alice", "bob"}));
    }
    // Bob was faster on both screens' results.
    EXPECT_LT(bob->db.get_graphic_solves("online")[0].time_ms, alice->db.get_graphic_solves("online")[0].time_ms);
}

}  // namespace
}  // namespace korvane::test
