// The battle screen against a loopback server that sends what no honest server would:
// moves that are no moves of the puzzle, times no solve can take, and a colour scheme
// with a broken entry.
#include "core/clock.h"
#include "online/battle_widget.h"

#include "battle_screen_fixture.h"
#include "online/battle_replay_data.h"
#include "online/battle_run_export.h"
#include "online/remote_cube_widget.h"
#include "puzzle/nxn_cube_model.h"
#include "storage/battle_replay_summary.h"
#include "storage/database_manager.h"
#include "view3d/cube3d_canvas.h"
#include "view3d/view_settings.h"
#include "online/online_test_helpers.h"

#include <QLabel>
#include <QListWidget>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace korvane {
namespace {

using test::MY_NAME;

using test::wait_until;

constexpr const char* HOSTILE_ROOM_ID = "room-13";
constexpr const char* BO = "Bo";

RoomInfo two_player_room() { return test::two_seated_room("Hostile room", MY_NAME, BO, BO); }

// Every test starts inside a room with Bo seated opposite. The messages are then pushed in one at
// a time through the helpers below, and the checks read the screen, the running recording and the
// database.
class BattleHostileServerTest : public test::BattleScreenTest {
protected:
    void SetUp() override {
        open_logged_in(MY_NAME, HOSTILE_ROOM_ID, &db, [this] {
            use_test_timing();
            // The seat-leave timer comes from the fixture's timers, so it moves with
            // timers.advance() and not with real time.
            battle().set_seat_leave_timer(timers.make());
            count_deliveries({&OnlineNetworkManager::battle_countdown, &OnlineNetworkManager::battle_inspection,
                              &OnlineNetworkManager::move_received, &OnlineNetworkManager::solve_started,
                              &OnlineNetworkManager::player_finished, &OnlineNetworkManager::battle_result,
                              &OnlineNetworkManager::player_settings_received,
                              &OnlineNetworkManager::room_updated});
        });
        enter(two_player_room());
    }

    // Takes the screen from the room to inspection, the state each test needs before Bo's moves or
    // times arrive. The order matters: the countdown names the players, the timers run on, and
    // only then does the inspection bring the scramble.
    void start_battle(const std::string& scramble) {
        BattleCountdown c;
        // The clock gives seconds and the message carries milliseconds: 12.5 s becomes 12500.
        c.t0 = static_cast<std::int64_t>(clock.wall_seconds() * 1000.0);
        c.players = {MY_NAME, BO};
        deliver(OnlineMsgType::BATTLE_COUNTDOWN, c.to_payload());
        timers.advance(3000);
        BattleInspection i;
        i.scramble = scramble;
        deliver(OnlineMsgType::BATTLE_INSPECTION, i.to_payload());
    }
    // Bo is always the winner and the own player second, whatever times are passed, so a test can
    // pair an impossible time with a believable one.
    void send_result(std::int64_t my_time_ms, std::int64_t bo_time_ms) {
        BattleResults r;
        r.results = {test::battle_result(1, BO, "WIN", false, bo_time_ms),
                     test::battle_result(2, MY_NAME, "LOSE", false, my_time_ms)};
        deliver(OnlineMsgType::BATTLE_RESULT, r.to_payload());
    }
    // Delivers the packets, and returns what the console said meanwhile.
    std::string console_of(const std::function<void()>& deliveries) {
        // GoogleTest allows one stdout capture at a time, so calls to this helper must not be
        // nested.
        testing::internal::CaptureStdout();
        deliveries();
        return testing::internal::GetCapturedStdout();
    }
    RemoteCubeWidget& bo_view() const { return *battle().grid().remote_cubes().at(BO); }
    QStringList bo_history() const {
        QStringList out;
        const QListWidget* list = battle().grid().competitor_panels().at(BO).history_list;
        for (int i = 0; i < list->count(); ++i) out << list->item(i)->text();
        return out;
    }
    // A move event without a value is returned as an empty string instead of being skipped, so a
    // wrongly recorded blank move still makes the comparison fail.
    std::vector<std::string> recorded_moves_of(const std::string& player) const {
        std::vector<std::string> out;
        for (const BattleReplayEvent& e : battle().flow().battle_replay()->events)
            if (e.type == "MOVE" && e.player == player) out.push_back(e.val.value_or(""));
        return out;
    }

    // SetUp hands this same object to the screen, which lets the tests read back what a battle
    // stored.
    DatabaseManager db{QString(), "replay"};
};

TEST_F(BattleHostileServerTest, moves_that_are_no_moves_of_the_puzzle_are_neither_applied_recorded_nor_exported) {
    start_battle("R");
    deliver(OnlineMsgType::SOLVE_START, PlayerTimeEvent{BO, 3500}.to_payload());
    const std::string console = console_of([&] {
        for (const char* bad : {"R99", "R'''", "3Rw9", "R U", ""})
            deliver(OnlineMsgType::MOVE, MoveEvent{BO, bad, 3600}.to_payload());
        // A proper move after the bad ones shows that dropping them did not stop Bo's later moves
        // from getting through.
        deliver(OnlineMsgType::MOVE, MoveEvent{BO, "U", 3700}.to_payload());
    });
    for (const char* bad : {"\"R99\"", "\"R'''\"", "\"3Rw9\""})
        EXPECT_NE(console.find(std::string("[Online] Move ") + bad + " of \"Bo\" dropped"), std::string::npos) << console;

    // Only U reached the view, the move list and the recording.
    EXPECT_EQ(bo_view().anim_current_move().value_or(""), "U");
    // The bad moves were sent before U, so one that was accepted should show up ahead of it and
    // leave U waiting here.
    EXPECT_TRUE(bo_view().anim_queue().empty());
    // The move's own time is shown, 3700 ms as 3.700s, not the 200 ms since Bo's start at 3500.
    EXPECT_EQ(bo_history(), QStringList{QStringLiteral("3.700s: U")});
    EXPECT_EQ(recorded_moves_of(BO), std::vector<std::string>{"U"});
    // The views turn on the screen's clock: let the turn run out.
    clock.advance(1000);
    ASSERT_TRUE(wait_until([&] { return !bo_view().anim_current_move() && !bo_view().anim_timer_active(); }));
    // Bo sent no colours in this test, so his view should use the own scheme. The state is
    // compared whole, hence the same colours, the same scramble and the one accepted move.
    NxNCubeModel expected(3, view_settings::cube_colors());
    expected.apply_scramble("R");
    expected.apply_move("U");
    EXPECT_EQ(bo_view().cube_canvas()->model.state, expected.state);

    // A believable finish: started at 3500 and ended at 5300, which gives 1800 ms.
    deliver(OnlineMsgType::FINISH, FinishEvent{BO, 1800, 5300}.to_payload());
    send_result(0, 1800);
    const auto replays = db.get_battle_replay_list();
    ASSERT_EQ(replays.size(), 1u);
    const auto stored = load_stored_battle_replay(db, replays[0].id);
    ASSERT_TRUE(stored);
    const BattleRunLog log = convert_battle_run(*stored, BO);
    // The scramble's R is not counted among the moves, so U alone must remain after storing,
    // loading and converting.
    ASSERT_EQ(log.moves.size(), 1u);
    EXPECT_EQ(log.moves[0].move, "U");
}

TEST_F(BattleHostileServerTest, times_no_solve_can_take_are_not_shown_recorded_or_stored) {
    start_battle("R U");
    const QString bo_time_before = battle().grid().time_labels().at(BO)->text();
    QString bo_time_after_finish;
    const std::string console = console_of([&] {
        // 10^15 ms is more than 31,000 years.
        deliver(OnlineMsgType::FINISH, FinishEvent{BO, 1'000'000'000'000'000, 5000}.to_payload());
        // Read between the two messages, because the result that follows may change the label as
        // well.
        bo_time_after_finish = battle().grid().time_labels().at(BO)->text();
        // Here the own time is the impossible one, while Bo's 9000 ms is ordinary.
        send_result(1'000'000'000'000'000, 9000);
    });
    EXPECT_NE(console.find("Finish of \"Bo\" with a time of 1000000000000000 ms dropped"), std::string::npos)
        << console;
    EXPECT_NE(console.find("The result's time of 1000000000000000 ms is not a solve's time"), std::string::npos)
        << console;
    EXPECT_EQ(bo_time_after_finish, bo_time_before);
    // The result ends the battle; the time it dropped is not shown then either.
    EXPECT_FALSE(battle().grid().time_labels().at(BO)->text().contains(QStringLiteral("1000000000")));
    // The result named the own player, yet its refused time must not leave a solve behind.
    EXPECT_TRUE(db.get_graphic_solves("online").empty());
    // The battle itself is still kept, without the finish that was dropped.
    const auto replays = db.get_battle_replay_list();
    ASSERT_EQ(replays.size(), 1u);
    const auto stored = load_stored_battle_replay(db, replays[0].id);
    ASSERT_TRUE(stored);
    for (const BattleReplayEvent& e : stored->events) EXPECT_NE(e.type, "FINISH");
}

TEST_F(BattleHostileServerTest, a_bad_colour_of_the_opponent_falls_back_to_the_own_colour_of_that_face) {
    const std::map<std::string, std::string> local = view_settings::cube_colors();
    PlayerSettings bo;
    bo.player_name = BO;
    // Only U breaks the pattern: it is a colour name where the other five are written as # and six
    // digits.
    bo.cube_colors = {{"U", "red"},     {"L", "#101010"}, {"F", "#202020"},
                      {"R", "#303030"}, {"B", "#404040"}, {"D", "#505050"}};
    deliver(OnlineMsgType::PLAYER_SETTINGS, bo.to_payload());
    start_battle("");  // the countdown resets the views, which takes the colours

    RemoteCubeWidget& view = bo_view();
    // One bad entry must not cost the opponent's view: the cube stays visible and no notice takes
    // its place.
    EXPECT_TRUE(view.canvas()->isVisibleTo(&view));
    EXPECT_FALSE(view.findChild<QLabel*>("notice_label")->isVisibleTo(&view));
    const NxNCubeModel& model = view.cube_canvas()->model;
    EXPECT_EQ(model.get_sticker('U', 1, 1), local.at("U"));
    // The fallback is per face: F and D keep the colours Bo sent although his U was refused.
    EXPECT_EQ(model.get_sticker('F', 1, 1), "#202020");
    EXPECT_EQ(model.get_sticker('D', 0, 0), "#505050");
}

}  // namespace
}  // namespace korvane
