// One competitor's battle run turned into a time-attack log, and its storage.
#include "online/battle_run_export.h"

#include "core/settings_manager.h"
#include "graphic/replay_controller.h"
#include "graphic/replay_copy_text.h"
#include "graphic/replay_view_adapters.h"
#include "graphic/stage_split_recorder.h"
#include "online/battle_replay_fixture.h"
#include "storage/database_manager.h"
#include "storage/sql_probe.h"
#include "support/temp_dir.h"
#include "support/test_clock.h"
#include "view3d/cube3d_canvas.h"
#include "storage/time_attack_store.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace korvane {
namespace {

using ReplayMoves = std::vector<ReplayMove>;
using Splits = std::vector<StageSplit>;

// A 3x3x3 battle scrambled "U R": R' restores the first two layers and the
// oriented top at once, U' then solves the cube. The other player's events
// are interleaved and must change nothing.
BattleReplayData two_move_battle() {
    BattleReplayData r;
    r.scramble = "U R";
    r.cube_size = 3;
    r.room_name = "Room";
    r.battle_date = 1709987696.25;
    r.add_player("Ann", "Ann");
    r.add_player("Bob", "Bob");
    r.add_event(0, "COUNTDOWN_START");
    r.add_event(3000, "INSPECTION_START");
    r.add_event(4000, "SOLVE_START", "Ann");
    r.add_event(4100, "SOLVE_START", "Bob");
    r.add_event(4500, "MOVE", "Ann", std::string("R'"));
    r.add_event(4600, "MOVE", "Bob", std::string("L"));
    r.add_event(5200, "MOVE", "Ann", std::string("U'"));
    r.add_event(5300, "FINISH", "Ann", std::nullopt, 1300);
    return r;
}

TEST(BattleRunExport, moves_take_the_solve_clock_and_the_last_one_the_total) {
    const BattleRunLog log = convert_battle_run(two_move_battle(), "Ann");
    EXPECT_EQ(log.moves, (ReplayMoves{{"R'", 500}, {"U'", 1300}}));
    EXPECT_EQ(log.total_ms, 1300);
    // Checked by hand: after R' only the top layer is turned (cross, all four
    // pairs and the top oriented); U' completes the last layer.
    EXPECT_EQ(log.splits,
              (Splits{{"XXXX Cross", 500}, {"F2L All", 500}, {"OLL", 500}, {"PLL", 1300}}));
    EXPECT_FALSE(log.notation_mode.has_value());
}

TEST(BattleRunExport, inspection_rotations_are_kept_at_minus_one_and_turn_the_cube_before_the_analysis) {
    // Scrambled "F R", turned x2 y in inspection: the old R face is now in
    // front and the old F face on the right, so F' R' solve it.
    BattleReplayData r;
    r.scramble = "F R";
    r.add_player("Ann", "Ann");
    r.add_event(3100, "MOVE", "Ann", std::string("x2"));
    r.add_event(3200, "MOVE", "Ann", std::string("y"));
    r.add_event(4000, "SOLVE_START", "Ann");
    r.add_event(4700, "MOVE", "Ann", std::string("F'"));
    r.add_event(5100, "MOVE", "Ann", std::string("R’"));  // a typographic prime from a client
    r.add_event(5150, "FINISH", "Ann", std::nullopt, 3150);  // a +2
    const BattleRunLog log = convert_battle_run(r, "Ann");
    EXPECT_EQ(log.moves, (ReplayMoves{{"x2", -1}, {"y", -1}, {"F'", 700}, {"R’", 3150}}));
    EXPECT_EQ(log.total_ms, 3150);
    // Checked by hand: after F' only the right face is turned from solved, so
    // the left block stands and the cross does not (Roux locks); R' solves the
    // rest. Without the rotations F' R' would solve nothing.
    EXPECT_EQ(log.splits,
              (Splits{{"First Block", 700}, {"Second Block", 3150}, {"CMLL", 3150}, {"LSE", 3150}}));
}

TEST(BattleRunExport, total_time_by_what_the_run_holds) {
    struct Case {
        const char* name;
        std::vector<BattleReplayEvent> events;  // of the player "Ann"; SOLVE_START at 1000
        std::int64_t total;
        ReplayMoves moves;
    };
    auto move = [](std::int64_t t, const char* m) { return BattleReplayEvent{t, "MOVE", "Ann", std::string(m), {}}; };
    auto finish = [](std::int64_t t, std::optional<std::int64_t> time) {
        return BattleReplayEvent{t, "FINISH", "Ann", std::nullopt, time};
    };
    const std::vector<Case> cases = {
        {"finish time above the last move", {move(1400, "R"), finish(1500, 2500)}, 2500, {{"R", 2500}}},
        {"last move above the finish time", {move(1400, "R"), finish(1400, 300)}, 400, {{"R", 400}}},
        {"finish without a time", {move(1400, "R"), finish(1900, std::nullopt)}, 900, {{"R", 900}}},
        {"no finish", {move(1400, "R"), move(1700, "U")}, 700, {{"R", 400}, {"U", 700}}},
        {"only inspection moves", {move(500, "y")}, -1, {{"y", -1}}},
        {"no moves at all", {}, 0, {}},
        {"a blank move is no move", {move(1400, "")}, 0, {}},
        {"moves after the finish are not part of the solve",
         {move(1400, "R"), finish(1500, 500), move(2600, "U"), move(9000, "U'")}, 500, {{"R", 500}}},
        {"the last of two finishes counts",
         {move(1400, "R"), finish(1500, 500), move(1800, "U"), finish(1900, 900)}, 900, {{"R", 400}, {"U", 900}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BattleReplayData r;
        r.cube_size = 4;
        r.add_player("Ann", "Ann");
        r.events.push_back({1000, "SOLVE_START", "Ann", {}, {}});
        for (const auto& e : c.events) r.events.push_back(e);
        const BattleRunLog log = convert_battle_run(r, "Ann");
        EXPECT_EQ(log.total_ms, c.total);
        EXPECT_EQ(log.moves, c.moves);
        // Sizes other than 3x3x3 get the one split "complete" at the total.
        EXPECT_EQ(log.splits, (Splits{{STAGE_COMPLETE, c.total}}));
    }
}

TEST(BattleRunExport, the_last_solve_start_sets_the_solve_clock) {
    BattleReplayData r;
    r.cube_size = 2;
    r.add_player("Ann", "Ann");
    r.add_event(1000, "SOLVE_START", "Ann");
    r.add_event(1200, "MOVE", "Ann", std::string("R"));
    r.add_event(2000, "SOLVE_START", "Ann");
    r.add_event(2300, "MOVE", "Ann", std::string("U"));
    const BattleRunLog log = convert_battle_run(r, "Ann");
    EXPECT_EQ(log.moves, (ReplayMoves{{"R", -1}, {"U", 300}}));
}

TEST(BattleRunExport, a_run_without_a_solve_start_cannot_be_exported) {
    // さくら received a DNF during inspection.
    try {
        convert_battle_run(test::fixture_battle(), "さくら");
        FAIL() << "no error";
    } catch (const BattleRunExportError& e) {
        EXPECT_STREQ(e.what(), "No SOLVE_START event found for さくら");
    }
}

TEST(BattleRunExport, a_skewb_run_keeps_the_notation_of_its_player) {
    BattleReplayData r;
    r.cube_size = -2;
    r.add_player("Ann", "Ann", std::nullopt, "wca");
    r.add_player("Bob", "Bob", std::nullopt, "sarah");
    r.add_player("Bob", "Bob", std::nullopt, "wca");
    r.add_player("Cy", "Cy");
    for (const char* p : {"Ann", "Bob", "Cy"}) r.add_event(1000, "SOLVE_START", p);
    EXPECT_EQ(convert_battle_run(r, "Bob").notation_mode, "sarah");
    EXPECT_EQ(convert_battle_run(r, "Ann").notation_mode, "wca");
    EXPECT_FALSE(convert_battle_run(r, "Cy").notation_mode.has_value());
    r.cube_size = 3;
    EXPECT_FALSE(convert_battle_run(r, "Bob").notation_mode.has_value());
}

class BattleRunStoreTest : public testing::Test {
protected:
    std::vector<TimeAttackSessionRow> online_sessions() {
        std::vector<TimeAttackSessionRow> out;
        for (auto& s : db.get_ta_sessions_all())
            if (s.name == ONLINE_EXPORT_SESSION) out.push_back(s);
        return out;
    }

    test::TempDataDir dir;
    test::TestClock clock{0, 1800000000.5};
    DatabaseManager db{QString(), "replay"};
};

TEST_F(BattleRunStoreTest, the_run_is_stored_as_a_log_of_the_online_session) {
    const BattleReplayData r = two_move_battle();
    const std::int64_t id = export_battle_run(db, r, "Ann", clock);
    ASSERT_GT(id, 0);
    const auto sessions = online_sessions();
    ASSERT_EQ(sessions.size(), 1u);
    EXPECT_FALSE(sessions[0].parent_id.has_value());
    const auto logs = db.get_ta_logs_in_session(sessions[0].id);
    ASSERT_EQ(logs.size(), 1u);
    EXPECT_EQ(logs[0].id, id);

    const auto details = db.get_ta_log_details(id);
    ASSERT_TRUE(details.has_value());
    EXPECT_EQ(details->total_time, 1300);
    EXPECT_EQ(details->scramble, "U R");
    EXPECT_EQ(details->cube_size, 3);
    EXPECT_EQ(details->moves, (ReplayMoves{{"R'", 500}, {"U'", 1300}}));
    EXPECT_EQ(details->splits,
              (Splits{{"XXXX Cross", 500}, {"F2L All", 500}, {"OLL", 500}, {"PLL", 1300}}));
    EXPECT_FALSE(details->notation_mode.has_value());
    EXPECT_DOUBLE_EQ(*db.time_attack().get_ta_log_date(id), 1709987696.25);
    SQLite::Statement penalty(*test::gui_connection(db), "SELECT penalty FROM ta_logs WHERE id = ?");
    penalty.bind(1, static_cast<std::int64_t>(id));
    ASSERT_TRUE(penalty.executeStep());
    EXPECT_EQ(penalty.getColumn(0).getInt(), 0);

    // A second export goes to the same session.
    BattleReplayData undated = r;
    undated.battle_date = 0.0;
    const std::int64_t second = export_battle_run(db, undated, "Ann", clock);
    ASSERT_EQ(online_sessions().size(), 1u);
    EXPECT_EQ(db.get_ta_logs_in_session(sessions[0].id).size(), 2u);
    EXPECT_DOUBLE_EQ(*db.time_attack().get_ta_log_date(second), 1800000000.5) << "an undated battle is dated now";
}

// The stored log is what the 3D tab plays: its replay controller, on a test
// clock, takes the cube from the scramble to solved and ends at the total.
TEST_F(BattleRunStoreTest, the_stored_log_plays_to_the_solved_cube_in_the_replay_controller) {
    SettingsManager::reset_instance_for_tests(dir.file(QStringLiteral("app_settings.json")));
    const std::int64_t id = export_battle_run(db, two_move_battle(), "Ann", clock);
    const auto details = db.get_ta_log_details(id);
    ASSERT_TRUE(details.has_value());

    Cube3DCanvas view(3, false);
    const StickerState solved = view.model.state;
    CubeViewTarget target(&view);
    ReplayController controller(&target, clock);
    controller.set_anim_duration(0.0);
    int finished = 0;
    QObject::connect(&controller, &ReplayController::replay_finished, [&] { ++finished; });
    controller.final_display_time = details->total_time;
    ReplayRowsInput in;
    in.scramble = details->scramble;
    in.moves = details->moves;
    in.splits = details->splits;
    in.total_ms = details->total_time;
    controller.load_replay_data(details->scramble, build_replay_rows(in).events);
    EXPECT_NE(view.model.state, solved);

    ASSERT_TRUE(controller.toggle_play());  // applies the inspection and plays
    finished = 0;  // the inspection's end counts as one too
    for (int ms = 0; ms < 3000 && controller.play_timer_active(); ms += ReplayController::PLAY_INTERVAL_MS) {
        clock.advance(ReplayController::PLAY_INTERVAL_MS);
        controller._on_play_tick();
    }
    EXPECT_EQ(finished, 1);
    EXPECT_EQ(controller.total_replay_time, 1300);
    EXPECT_EQ(view.model.state, solved);
    SettingsManager::clear_instance_for_tests();
}

TEST_F(BattleRunStoreTest, a_failing_store_reaches_the_caller_and_stores_nothing) {
    test::gui_connection(db)->exec("DROP TABLE ta_replay_data");
    EXPECT_THROW(export_battle_run(db, two_move_battle(), "Ann", clock), DbError);
    for (const auto& s : online_sessions()) EXPECT_TRUE(db.get_ta_logs_in_session(s.id).empty());
}

TEST_F(BattleRunStoreTest, a_run_that_cannot_be_converted_stores_nothing) {
    EXPECT_THROW(export_battle_run(db, test::fixture_battle(), "さくら", clock), BattleRunExportError);
    EXPECT_TRUE(online_sessions().empty());
}

}  // namespace
}  // namespace korvane
