// The battle replay viewer: its list, the playback of every competitor on the
// shared clock (ticks driven by hand, the views' animations on a test clock),
// seeking, and the export of one run to the 3D tab's logs through its dialogs.
#include "online/battle_replay_viewer_widget.h"

#include "core/settings_manager.h"
#include "core/translation_manager.h"
#include "online/battle_replay_competitor_views.h"
#include "online/battle_replay_fixture.h"
#include "online/battle_replay_list_panel.h"
#include "online/battle_replay_playback_bar.h"
#include "online/battle_widget.h"
#include "online/online_tab.h"
#include "online/remote_cube_widget.h"
#include "puzzle/nxn_cube_model.h"
#include "puzzle/rigid_puzzle_factory.h"
#include "storage/battle_replay_summary.h"
#include "storage/database_manager.h"
#include "storage/sql_probe.h"
#include "support/scripted_prompts.h"
#include "support/tab_parts.h"
#include "support/temp_dir.h"
#include "support/test_clock.h"
#include "view3d/cube3d_canvas.h"
#include "view3d/puzzle3d_canvas.h"
#include "view3d/view_settings.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QSignalSpy>
#include <QSlider>
#include <QSplitter>
#include <QTableWidget>
#include <QTest>

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace korvane {
namespace {

using nlohmann::ordered_json;
using Moves = std::vector<std::string>;

// Rank and status are the same for every entry, since the tests look at the player, the DNF flag
// and the time.
ordered_json result(const char* player, bool dnf, std::int64_t time_ms) {
    return ordered_json{{"rank", 1}, {"player", player}, {"status", "WIN"}, {"dnf", dnf}, {"time_ms", time_ms}};
}

// Two players on a 3x3x3 over 2 s: Ann turns R at 1.0 s and U at 1.5 s and
// finishes (+2) at 1.6 s; Bob turns L at 1.2 s and gives up at 2.0 s.
BattleReplayData race() {
    BattleReplayData r;
    r.scramble = "F2 D";
    r.cube_size = 3;
    r.room_name = "Room <b>1</b>";
    r.battle_date = 1709987696.25;  // 2024-03-09 12:34:56 UTC
    r.add_player("Ann", "Ann");
    r.add_player("Bob", "");  // no name: the id stands in
    r.add_event(0, "COUNTDOWN_START");
    r.add_event(100, "INSPECTION_START");
    r.add_event(500, "SOLVE_START", "Ann");
    r.add_event(600, "SOLVE_START", "Bob");
    r.add_event(1000, "MOVE", "Ann", std::string("R"));
    r.add_event(1200, "MOVE", "Bob", std::string("L"));
    r.add_event(1500, "MOVE", "Ann", std::string("U"));
    // The stored result is not the clock time. Ann solves from 500 to 1600 ms, which is 1100 ms,
    // and the +2 penalty makes it 3100. The tests use this gap to tell a label that shows the
    // result from one that still counts.
    r.add_event(1600, "FINISH", "Ann", std::nullopt, 3100);
    r.add_event(1700, "MOVE", "Nobody", std::string("R"));  // no such view: ignored
    r.add_event(1800, "WAVE", "Ann");                       // an unknown type: ignored
    r.add_event(2000, "DNF", "Bob");
    return r;
}

// Builds one viewer per test over its own database and settings file, and reaches its parts by
// object name. Time moves in two separate ways: ticks() steps the playback clock, while the turn
// animations follow the test clock, which settle_views() advances. A test that compares cube
// states after normal playback therefore has to settle the views first; after a load, a stop or a
// seek it need not.
class BattleReplayViewerTest : public testing::Test {
protected:
    void SetUp() override {
        // The language and the settings file are set before the viewer is built, because the tests
        // compare English texts and must not touch the user's own settings.
        TranslationManager::set_language("en");
        SettingsManager::reset_instance_for_tests(dir.file(QStringLiteral("app_settings.json")));
        viewer = std::make_unique<BattleReplayViewerWidget>(&db, nullptr, clock);
    }
    void TearDown() override {
        // The viewer goes first, so that it is no longer alive when the settings instance is
        // cleared. The language is process-wide and is put to "ja" for the tests that follow.
        viewer.reset();
        SettingsManager::clear_instance_for_tests();
        TranslationManager::set_language("ja");
    }

    std::int64_t store(const BattleReplayData& r, const ordered_json& results = ordered_json::array()) {
        return store_battle_replay(db, r, results);
    }
    // Stores the record, lists it and selects its row (the only one).
    void store_and_select(const BattleReplayData& r) {
        // A failed ASSERT in a helper leaves just the helper, not the test that called it. The
        // test then runs on, and its later checks fail as well.
        ASSERT_GT(store(r), 0);
        refresh();
        table()->selectRow(0);
    }
    void load(const BattleReplayData& r) {
        store_and_select(r);
        open_selected();
        ASSERT_TRUE(viewer->replay_data().has_value());
    }
    // The parts and widgets of the viewer, as a user finds them.
    QTableWidget* table() const { return test::part<QTableWidget>(*viewer, "replay_table"); }
    BattleReplayListPanel& list() const { return *test::part<BattleReplayListPanel>(*viewer, "replay_list_group"); }
    BattleReplayCompetitorViews& views() const {
        return *test::part<BattleReplayCompetitorViews>(*viewer, "replay_competitors");
    }
    BattleReplayPlaybackBar& playback() const { return *test::part<BattleReplayPlaybackBar>(*viewer, "replay_playback"); }
    QLabel* info_label() const { return test::part<QLabel>(*viewer, "replay_info"); }
    QLabel* time_label() const { return test::part<QLabel>(*viewer, "replay_time"); }
    QPushButton* button(const char* name) const { return test::part<QPushButton>(*viewer, name); }
    QSlider* seek_slider() const { return test::part<QSlider>(*viewer, "replay_seek"); }
    void click(const char* name) const { button(name)->click(); }
    void refresh() const { click("replay_refresh"); }
    // A double-click on the selected row.
    void open_selected() const { Q_EMIT table()->cellDoubleClicked(table()->currentRow(), 0); }
    void play_pause() const { click("replay_play"); }
    void stop() const { click("replay_stop"); }
    // The cell must hold an item: item() returns null for a cell that was never filled.
    QString cell(int row, int column) const { return table()->item(row, column)->text(); }
    // The views are keyed by the name on display, not by the player id. at() throws for a name
    // without a view, so a misspelt player ends the test with an exception instead of passing
    // unnoticed.
    QString label(const char* player) const { return views().time_labels().at(QString::fromUtf8(player))->text(); }
    QStringList history(const char* player) const {
        QStringList out;
        const QListWidget* list = views().history_lists().at(QString::fromUtf8(player));
        for (int i = 0; i < list->count(); ++i) out << list->item(i)->text();
        return out;
    }
    RemoteCubeWidget* cube(const char* player) const { return views().cubes().at(QString::fromUtf8(player)); }
    // Draws every queued turn to its end, as the views' timers would.
    void settle_views() {
        for (auto& [name, w] : views().cubes()) {
            // A view is busy while a turn is being drawn or others wait in its queue, so both are
            // checked. The bound of 10000 rounds turns an animation that never ends into a failed
            // comparison rather than a hanging test.
            for (int i = 0; i < 10000 && (w->anim_current_move() || !w->anim_queue().empty()); ++i) {
                // The clock has to move before the tick, because the tick would otherwise see no
                // time gone by and the turn would make no progress.
                clock.advance(RemoteCubeWidget::TICK_MS);
                w->_on_anim_tick();
            }
        }
    }
    // Works out the expected stickers on a fresh model with the same colours, independent of the
    // viewer. It is fixed to size 3, so it suits race() as it stands but not the variants with
    // another puzzle.
    static StickerState cube_after(const std::string& scramble, const Moves& moves) {
        NxNCubeModel model(3, view_settings::cube_colors());
        model.apply_scramble(scramble);
        for (const auto& m : moves) model.apply_move(m);
        return model.state;
    }
    void ticks(int n) {
        // Calling the tick directly makes the clock exact: at normal speed n ticks are n times 16
        // ms. The real play timer adds nothing in between as long as the test does not run the
        // event loop.
        for (int i = 0; i < n; ++i) playback().tick();
    }

    // Members are destroyed in reverse order, so the viewer, which holds a pointer to the database
    // and uses the clock, has to stay below both.
    test::TempDataDir dir;
    test::TestClock clock;
    DatabaseManager db{QString(), "replay"};
    std::unique_ptr<BattleReplayViewerWidget> viewer;
};

TEST_F(BattleReplayViewerTest, lists_the_newest_hundred_battles_newest_first) {
    BattleReplayData sq1 = race();
    sq1.cube_size = -1;
    sq1.room_name = "Newest";
    sq1.battle_date = 1709990000.0;  // 13:13:20
    // The newer battle is stored first, so an order by row id would put it second; the list has to
    // go by the battle date. The third result has neither player nor time and must still print.
    const std::int64_t newest = store(sq1, ordered_json::array({result("Ann", false, 12345), result("Bob", true, 0),
                                                                 ordered_json{{"dnf", false}}}));
    const std::int64_t older = store(race(), ordered_json::array({result("Ann", false, 3100)}));
    refresh();

    QTableWidget* const table = this->table();
    ASSERT_EQ(table->rowCount(), 2);
    EXPECT_EQ(list().replay_ids(), (std::vector<std::int64_t>{newest, older}));
    const QStringList headers = {"Date", "Room", "Cube Size", "Players", "Winner", ""};
    for (int c = 0; c < 6; ++c) EXPECT_EQ(table->horizontalHeaderItem(c)->text(), headers[c]);
    EXPECT_EQ(cell(0, 0), "2024-03-09 13:13");
    EXPECT_EQ(cell(0, 1), "Newest");
    EXPECT_EQ(cell(0, 2), "Square-1");
    // The count is that of the record's two players, although three results were stored with it.
    EXPECT_EQ(cell(0, 3), "2");
    EXPECT_EQ(cell(0, 5), "Ann: 12.345s, Bob: DNF, ?: 0.000s");
    EXPECT_EQ(cell(1, 0), "2024-03-09 12:34");
    EXPECT_EQ(cell(1, 1), "Room <b>1</b>");
    EXPECT_EQ(cell(1, 2), "3x3");
    EXPECT_EQ(cell(1, 5), "Ann: 3.100s");
    EXPECT_FALSE(table->verticalHeader()->isVisible());
    EXPECT_EQ(table->editTriggers(), QAbstractItemView::NoEditTriggers);

    for (int i = 0; i < 100; ++i) {
        BattleReplayData r = race();
        r.room_name = "Later " + std::to_string(i);
        // All of these dates lie after the first two battles. With 102 battles stored, the limit
        // of 100 drops exactly those two, which leaves "Later 0" in the last row.
        r.battle_date = 1710000000.0 + i;
        ASSERT_GT(store(r), 0);
    }
    refresh();
    ASSERT_EQ(table->rowCount(), 100);
    EXPECT_EQ(cell(0, 1), "Later 99");
    EXPECT_EQ(cell(99, 1), "Later 0");
}

TEST_F(BattleReplayViewerTest, delete_asks_first_and_leaves_the_loaded_replay_playing) {
    load(race());
    test::ScriptedPrompts prompts;
    // The answer is queued before the click, because the click does not return until the question
    // has been dealt with.
    prompts.answer(static_cast<int>(QMessageBox::No));
    click("replay_delete");
    ASSERT_EQ(prompts.shown().size(), 1u);
    EXPECT_EQ(prompts.last().kind, "question");
    EXPECT_EQ(prompts.last().title, "Delete");
    EXPECT_EQ(prompts.last().text, "Delete this replay?");
    EXPECT_EQ(table()->rowCount(), 1);

    prompts.answer(static_cast<int>(QMessageBox::Yes));
    click("replay_delete");
    EXPECT_EQ(table()->rowCount(), 0);
    EXPECT_TRUE(db.get_battle_replay_list().empty());
    // Deleting removes the stored row and the list entry. The loaded replay is held in memory, so
    // its data and both views stay.
    EXPECT_TRUE(viewer->replay_data().has_value());
    EXPECT_EQ(views().cubes().size(), 2u);

    // The deletion left the table empty and so without a selection. The count stays at the two
    // questions asked before, one answered No and one Yes.
    click("replay_delete");  // nothing selected: no question
    EXPECT_EQ(prompts.shown().size(), 2u);
}

TEST_F(BattleReplayViewerTest, loading_builds_a_view_per_player_at_the_scramble) {
    load(race());
    ASSERT_EQ(views().cubes().size(), 2u);
    EXPECT_EQ(info_label()->text(), "Room <b>1</b> | 3x3 | Scramble: F2 D");
    // A room name is free text. With the label's automatic format, the tags in it would be taken
    // as rich text and would vanish from the display.
    EXPECT_EQ(info_label()->textFormat(), Qt::PlainText);
    EXPECT_TRUE(button("replay_play")->isEnabled());
    EXPECT_TRUE(button("replay_stop")->isEnabled());
    EXPECT_EQ(time_label()->text(), "0.000 / 2.000");
    EXPECT_EQ(playback().max_time_ms(), 2000);
    for (const char* p : {"Ann", "Bob"}) {
        SCOPED_TRACE(p);
        EXPECT_EQ(label(p), "0.000");
        EXPECT_TRUE(history(p).isEmpty());
        EXPECT_EQ(cube(p)->cube_canvas()->model.state, cube_after("F2 D", {}));
    }
    // Loading another battle leaves nothing of the first one.
    BattleReplayData other = race();
    // Ann alone remains. The date ten seconds later puts this battle in row 0, which is the row
    // selected below.
    other.players.resize(1);
    other.room_name = "Other";
    other.battle_date += 10;
    ASSERT_GT(store(other), 0);
    refresh();
    table()->selectRow(0);
    open_selected();
    EXPECT_EQ(views().cubes().size(), 1u);
    // Counting the child widgets, and not just the map entries, shows that the old views have left
    // the widget tree. No event loop runs between the load and this check, so they must be gone by
    // the time the load returns.
    EXPECT_EQ(viewer->findChildren<RemoteCubeWidget*>().size(), 1);
    EXPECT_EQ(viewer->findChildren<QListWidget*>().size(), 1);
}

TEST_F(BattleReplayViewerTest, playback_steps_sixteen_ms_per_tick_times_the_speed) {
    load(race());
    struct Case { int index; std::int64_t step; };
    for (const Case c : {Case{0, 4}, Case{1, 8}, Case{2, 16}, Case{3, 24}, Case{4, 32}, Case{5, 64}}) {
        SCOPED_TRACE(c.index);
        // Each round starts from zero, so three ticks alone account for the time. The last round
        // is left playing at 64 ms a tick, which gives the 192 ms that the pause checks below rely
        // on.
        stop();
        test::part<QComboBox>(*viewer, "replay_speed")->setCurrentIndex(c.index);
        play_pause();
        ticks(3);
        EXPECT_EQ(playback().current_time_ms(), 3 * c.step);
    }
    EXPECT_EQ(button("replay_play")->text(), "⏸ Pause");
    EXPECT_TRUE(playback().play_timer().isActive());
    play_pause();
    EXPECT_EQ(button("replay_play")->text(), "▶ Play");
    EXPECT_FALSE(playback().play_timer().isActive());
    ticks(5);  // paused: the clock stands
    EXPECT_EQ(playback().current_time_ms(), 192);
}

TEST_F(BattleReplayViewerTest, playback_runs_each_players_time_and_keeps_finish_and_dnf) {
    load(race());
    play_pause();
    // The tick counts add up over the test: 1, 7, 32, 70, 102, 112 and 132 ticks. Times 16 ms,
    // these give the clock times noted beside them. A running label shows the clock less that
    // player's own start, so at 1120 ms Ann has 620 and Bob, who started at 600, has 520.
    ticks(1);  // 16 ms: the countdown
    EXPECT_EQ(label("Ann"), "⏳");
    ticks(6);  // 112 ms: inspection
    EXPECT_EQ(label("Bob"), "Inspection");
    ticks(25);  // 512 ms: Ann started at 500
    EXPECT_EQ(label("Ann"), "0.012");
    EXPECT_EQ(label("Bob"), "Inspection");
    EXPECT_EQ(cube("Ann")->findChild<QLabel*>(QStringLiteral("status_label"))->text(), "Solving");
    ticks(38);  // 1120 ms
    EXPECT_EQ(label("Ann"), "0.620");
    EXPECT_EQ(label("Bob"), "0.520");
    // The history gives times on the shared clock, not within the solve: R stands at 1.000s
    // although Ann was then 0.5 s into her run. The countdown and the inspection leave no line.
    EXPECT_EQ(history("Ann"), (QStringList{"--- SOLVE START (0.500s) ---", "1.000s: R"}));
    EXPECT_EQ(seek_slider()->value(), 560);
    EXPECT_EQ(time_label()->text(), "1.120 / 2.000");
    ticks(32);  // 1632 ms: Ann finished with a +2
    // From the finish on, the label holds the stored result. If it went on counting it would show
    // 1.132 here.
    EXPECT_EQ(label("Ann"), "3.100");
    EXPECT_EQ(label("Bob"), "1.032");
    EXPECT_EQ(history("Ann").last(), "✅ FINISH: 3.100s");
    ticks(10);  // 1792 ms
    EXPECT_EQ(label("Ann"), "3.100");
    EXPECT_EQ(label("Bob"), "1.192");
    // The 13th of these ticks lands on 2000, since 125 times 16 is 2000. Playback stops there and
    // the other seven change nothing.
    ticks(20);  // reaches the end at 2000: stops there
    EXPECT_EQ(playback().current_time_ms(), 2000);
    EXPECT_FALSE(playback().is_playing());
    EXPECT_FALSE(playback().play_timer().isActive());
    EXPECT_EQ(button("replay_play")->text(), "▶ Play");
    EXPECT_EQ(label("Bob"), "DNF");
    EXPECT_EQ(history("Bob"), (QStringList{"--- SOLVE START (0.600s) ---", "1.200s: L", "❌ DNF"}));
    // All eleven events are passed, including the move of an unknown player and the unknown type.
    // An ignored event must still advance the index, or playback would get stuck on it.
    EXPECT_EQ(viewer->event_index(), viewer->replay_data()->events.size());
    EXPECT_EQ(seek_slider()->value(), 1000);

    // The views animated the moves; once drawn the models agree with them.
    settle_views();
    EXPECT_EQ(cube("Ann")->cube_canvas()->model.state, cube_after("F2 D", {"R", "U"}));
    EXPECT_EQ(cube("Bob")->cube_canvas()->model.state, cube_after("F2 D", {"L"}));

    // Play at the end stops again at the next tick.
    play_pause();
    ticks(1);
    EXPECT_FALSE(playback().is_playing());
    EXPECT_EQ(playback().current_time_ms(), 2000);

    stop();
    EXPECT_EQ(playback().current_time_ms(), 0);
    EXPECT_EQ(viewer->event_index(), 0u);
    EXPECT_EQ(seek_slider()->value(), 0);
    EXPECT_EQ(label("Bob"), "0.000");
    EXPECT_TRUE(history("Ann").isEmpty());
    // The start times have to be forgotten as well, or the labels would count from the earlier run
    // before its solve start comes round again.
    EXPECT_TRUE(views().solve_start_t().empty());
    EXPECT_EQ(cube("Ann")->cube_canvas()->model.state, cube_after("F2 D", {}));
}

TEST_F(BattleReplayViewerTest, a_replay_of_events_at_zero_ends_at_the_first_tick) {
    BattleReplayData r = race();
    // The total length becomes zero, so the first tick is already past the end. It must handle all
    // the due events before it stops, and in their stored order, so that Ann's finish follows her
    // start.
    for (auto& e : r.events) e.t = 0;
    load(r);
    EXPECT_EQ(time_label()->text(), "0.000 / 0.000");
    play_pause();
    ticks(1);
    EXPECT_FALSE(playback().is_playing());
    EXPECT_EQ(viewer->event_index(), r.events.size());
    EXPECT_EQ(label("Ann"), "3.100");
    EXPECT_EQ(label("Bob"), "DNF");
}

TEST_F(BattleReplayViewerTest, seeking_replays_the_events_up_to_the_target_without_animation) {
    load(race());
    play_pause();
    ticks(3);
    // Holding the slider stops the timer but keeps the playing state. That state is what lets the
    // release resume a replay that was running when the slider was pressed.
    Q_EMIT seek_slider()->sliderPressed();
    EXPECT_FALSE(playback().play_timer().isActive());
    EXPECT_TRUE(playback().is_playing());
    // Position 650 of 1000 on a length of 2000 ms is 1300 ms. Until the release, the clock keeps
    // the 48 ms of the three ticks.
    seek_slider()->setValue(650);  // 1300 ms
    EXPECT_EQ(playback().current_time_ms(), 48) << "only the release seeks";
    Q_EMIT seek_slider()->sliderReleased();
    EXPECT_TRUE(playback().play_timer().isActive());
    EXPECT_EQ(playback().current_time_ms(), 1300);
    // Six events lie at or before 1300 ms: those at 0, 100, 500, 600, 1000 and 1200.
    EXPECT_EQ(viewer->event_index(), 6u);
    for (const char* p : {"Ann", "Bob"}) {
        // A seek applies the moves straight to the models. That is why the states below can be
        // compared without settle_views(), and a turn left over in a queue would be applied on top
        // of them.
        EXPECT_FALSE(cube(p)->anim_current_move().has_value());
        EXPECT_TRUE(cube(p)->anim_queue().empty());
    }
    EXPECT_EQ(cube("Ann")->cube_canvas()->model.state, cube_after("F2 D", {"R"}));
    EXPECT_EQ(cube("Bob")->cube_canvas()->model.state, cube_after("F2 D", {"L"}));
    EXPECT_EQ(history("Ann"), (QStringList{"--- SOLVE START (0.500s) ---", "1.000s: R"}));
    EXPECT_EQ(label("Ann"), "0.800");
    EXPECT_EQ(time_label()->text(), "1.300 / 2.000");

    // Back to 50 %: a second seek starts again from the scramble.
    playback().seek_to(1000);
    EXPECT_EQ(cube("Bob")->cube_canvas()->model.state, cube_after("F2 D", {}));
    EXPECT_EQ(history("Bob"), (QStringList{"--- SOLVE START (0.600s) ---"}));
    EXPECT_EQ(label("Bob"), "0.400");
    playback().seek_to(50);  // before any solve start: the whole-battle events are skipped
    EXPECT_EQ(label("Ann"), "0.000");
    EXPECT_TRUE(views().solve_start_t().empty());
}

TEST_F(BattleReplayViewerTest, a_square1_view_turns_z_before_the_scramble_after_load_and_seek) {
    BattleReplayData r = race();
    r.cube_size = -1;
    r.scramble = "(1,0) / (-3,3) / (2,-1) /";
    // Keeps the first four events, up to both solve starts, and drops the face turns, which are no
    // Square-1 moves. The slash added next is then the one move and also the end of the replay.
    r.events.erase(r.events.begin() + 4, r.events.end());
    r.add_event(1000, "MOVE", "Ann", std::string("/"));
    load(r);
    auto expected = [&](const Moves& moves) {
        auto model = make_rigid_puzzle_model("square1");
        // The order matters: the same scramble applied before the z would leave the pieces in
        // other orientations. The seek rebuilds the puzzle from the start and so has to repeat
        // this turn too.
        model->apply_move("z");
        model->apply_scramble(r.scramble);
        for (const auto& m : moves) model->apply_move(m);
        return model->orientation_state();
    };
    EXPECT_EQ(cube("Ann")->puzzle_canvas()->model().orientation_state(), expected({}));
    // The slash is at exactly 1000 ms, so this also shows that a seek includes an event at its
    // target time.
    playback().seek_to(1000);
    EXPECT_EQ(cube("Ann")->puzzle_canvas()->model().orientation_state(), expected({"/"}));
    EXPECT_EQ(cube("Bob")->puzzle_canvas()->model().orientation_state(), expected({}));
}

TEST_F(BattleReplayViewerTest, one_click_on_a_stored_battle_loads_it_and_the_viewer_says_what_it_did) {
    BattleReplayData evening = race();
    evening.room_name = "Evening";
    evening.cube_size = 4;
    // An hour earlier, so "Evening" is in row 1 although it was stored last.
    evening.battle_date -= 3600;
    ASSERT_GT(store(race()), 0);
    ASSERT_GT(store(evening), 0);
    viewer->resize(1200, 800);
    // Real mouse and key events need a visible widget with a layout, unlike the signals emitted by
    // hand in other tests.
    viewer->show();
    refresh();
    ASSERT_EQ(table()->rowCount(), 2);
    EXPECT_EQ(info_label()->text(), "No replay data available.");
    QLabel* hint = test::part<QLabel>(*viewer, "replay_hint");
    EXPECT_EQ(hint->text(), "Click a battle in the list to load it.");
    EXPECT_FALSE(viewer->replay_data().has_value());

    const auto click_row = [&](int row) {
        const QRect cell = table()->visualRect(table()->model()->index(row, 1));
        // The click goes to the viewport, the child widget that receives a table's mouse events
        // and in whose coordinates visualRect() answers.
        QTest::mouseClick(table()->viewport(), Qt::LeftButton, Qt::NoModifier, cell.center());
    };
    click_row(1);
    ASSERT_TRUE(viewer->replay_data().has_value());
    EXPECT_EQ(viewer->replay_data()->room_name, "Evening");
    EXPECT_EQ(info_label()->text(), "Evening | 4x4 | Scramble: F2 D");
    EXPECT_EQ(hint->text(), "Loaded: press ▶ Play to watch it, or drag the slider.");
    EXPECT_TRUE(button("replay_play")->isEnabled());
    EXPECT_EQ(views().cubes().size(), 2u);

    // Another row, by a click or by the arrow keys, replaces it.
    click_row(0);
    EXPECT_EQ(viewer->replay_data()->room_name, "Room <b>1</b>");
    QTest::keyClick(table(), Qt::Key_Down);
    EXPECT_EQ(viewer->replay_data()->room_name, "Evening");
    // A double-click still loads, and the list read again leaves the loaded battle in place.
    play_pause();
    ticks(10);
    // The ten ticks had brought the clock to 160 ms. Loading the same battle again starts it over
    // at zero.
    open_selected();
    EXPECT_EQ(playback().current_time_ms(), 0);
    refresh();
    EXPECT_EQ(viewer->replay_data()->room_name, "Evening");
}

TEST_F(BattleReplayViewerTest, a_name_with_an_ampersand_titles_its_groups_as_written) {
    BattleReplayData r = race();
    const QString name = QString::fromUtf8("Alice <&> \"Q\"");
    r.players.clear();
    r.add_player("alice01", name.toStdString());
    r.add_player("bob01", "R&D");
    load(r);
    QStringList titles;
    for (const QGroupBox* group : views().findChildren<QGroupBox*>()) titles << group->title();
    // Each player has two group boxes, so each title appears twice. Sorting makes the comparison
    // independent of the order in which the boxes were created.
    titles.sort();
    // A group-box title takes "&" as a shortcut mark: "&&" shows one "&" and marks nothing.
    EXPECT_EQ(titles, (QStringList{"Alice <&&> \"Q\"", "Alice <&&> \"Q\"", "R&&D", "R&&D"}));
    // The doubled "&" belongs to the title alone. The key keeps the plain name, since the label
    // has to be found by the name as written.
    EXPECT_EQ(views().time_labels().count(name), 1u);
    // A label without a buddy shows "&" as it is: there the name stays undoubled.
    int labels_with_names = 0;
    for (const QLabel* label : views().findChildren<QLabel*>()) {
        if (!label->text().contains(QLatin1Char('&'))) continue;
        SCOPED_TRACE(label->text().toStdString());
        EXPECT_TRUE(label->text() == name || label->text() == "R&D");
        EXPECT_EQ(label->buddy(), nullptr);
        ++labels_with_names;
    }
    EXPECT_GE(labels_with_names, 2);  // at least the time row's
}

TEST_F(BattleReplayViewerTest, a_damaged_replay_leaves_the_player_as_it_was) {
    load(race());
    BattleReplayData other = race();
    other.battle_date += 100;
    other.room_name = "Damaged";
    const std::int64_t id = store(other);
    // Overwrites just the packed replay of a battle that was stored correctly. Its date and room
    // name stay intact, so it is still listed and the trouble starts when it is opened.
    SQLite::Statement damage(*test::gui_connection(db),
                             "UPDATE online_battle_replays SET replay_compressed = x'1f8b0800' WHERE id = ?");
    damage.bind(1, static_cast<std::int64_t>(id));
    damage.exec();
    refresh();
    ASSERT_EQ(cell(0, 1), "Damaged");
    table()->selectRow(0);
    open_selected();
    EXPECT_EQ(viewer->replay_data()->room_name, "Room <b>1</b>");
    EXPECT_EQ(views().cubes().size(), 2u);

    test::ScriptedPrompts prompts;
    QSignalSpy exported(viewer.get(), &BattleReplayViewerWidget::export_completed);
    // The export reads the selected battle, not the loaded one, and so it fails although a good
    // replay is on display. It fails before a player can be chosen: the warning is the single
    // prompt.
    click("replay_export_graphic");
    ASSERT_EQ(prompts.shown().size(), 1u);
    EXPECT_EQ(prompts.last().kind, "warning");
    EXPECT_EQ(prompts.last().title, "Export to Graphic Mode");
    EXPECT_EQ(prompts.last().text, "Export failed.");
    EXPECT_EQ(exported.count(), 0);
}

TEST_F(BattleReplayViewerTest, splitter_sizes_come_from_the_settings_and_are_saved_when_moved) {
    SettingsManager& settings = SettingsManager::instance();
    settings.online_replay_main_splitter_sizes = {300, 900};
    settings.online_replay_splitter_sizes = {600, 200};
    // The viewer from SetUp was built before these sizes were set, so a second one is needed to
    // see them applied.
    viewer = std::make_unique<BattleReplayViewerWidget>(&db, nullptr, clock);
    viewer->resize(1240, 700);
    viewer->show();
    // The sizes are real only once the window is shown and laid out. They are compared as a ratio
    // because the handle and the minimum widths take their share of the space.
    QCoreApplication::processEvents();
    const QList<int> main_sizes = test::part<QSplitter>(*viewer, "replay_main_splitter")->sizes();
    ASSERT_EQ(main_sizes.size(), 2);
    EXPECT_LT(main_sizes[0] * 2, main_sizes[1]) << "the stored 1:3 split, not an even one";

    QSplitter* inner_splitter = test::part<QSplitter>(*viewer, "replay_inner_splitter");
    inner_splitter->setSizes({500, 300});
    // Emptying the setting first means that the value found afterwards can come only from the
    // handler. setSizes() does not emit splitterMoved, so the signal is sent by hand.
    settings.online_replay_splitter_sizes.clear();
    Q_EMIT inner_splitter->splitterMoved(500, 1);
    const std::vector<int> inner = {inner_splitter->sizes()[0], inner_splitter->sizes()[1]};
    EXPECT_EQ(settings.online_replay_splitter_sizes, inner);
    EXPECT_EQ(settings.online_replay_main_splitter_sizes.size(), 2u);
    // Saved to the file at once.
    SettingsManager::reset_instance_for_tests(dir.file(QStringLiteral("app_settings.json")));
    EXPECT_EQ(SettingsManager::instance().online_replay_splitter_sizes, inner);
}

class BattleReplayExportFlowTest : public BattleReplayViewerTest {
protected:
    // Counts the logs in the session named "online". A missing session counts as zero, so the
    // tests need not care whether an export has created it yet.
    std::size_t online_logs() {
        for (const auto& s : db.get_ta_sessions_all())
            if (s.name == "online") return db.get_ta_logs_in_session(s.id).size();
        return 0;
    }
};

TEST_F(BattleReplayExportFlowTest, the_chosen_players_run_is_stored_and_announced) {
    store_and_select(race());
    test::ScriptedPrompts prompts;
    QSignalSpy exported(viewer.get(), &BattleReplayViewerWidget::export_completed);
    prompts.answer(QStringLiteral("Ann"));
    click("replay_export_graphic");
    ASSERT_EQ(prompts.shown().size(), 2u);
    EXPECT_EQ(prompts.shown()[0].kind, "item");
    EXPECT_EQ(prompts.shown()[0].title, "Export to Graphic Mode");
    EXPECT_EQ(prompts.shown()[0].text, "Select player to export:");
    EXPECT_EQ(prompts.last().kind, "information");
    EXPECT_EQ(prompts.last().text, "Replay exported to Graphic Mode (online folder).");
    EXPECT_EQ(exported.count(), 1);
    ASSERT_EQ(online_logs(), 1u);

    // Cancelled: nothing stored, nothing said.
    prompts.clear();
    // With no answer queued, the player choice counts as cancelled. The choice itself is the one
    // prompt shown.
    click("replay_export_graphic");
    EXPECT_EQ(prompts.shown().size(), 1u);
    EXPECT_EQ(exported.count(), 1);
    EXPECT_EQ(online_logs(), 1u);
}

TEST_F(BattleReplayExportFlowTest, failures_are_shown_with_their_reason_and_nothing_is_emitted) {
    test::ScriptedPrompts prompts;
    QSignalSpy exported(viewer.get(), &BattleReplayViewerWidget::export_completed);
    click("replay_export_graphic");  // nothing selected
    ASSERT_EQ(prompts.shown().size(), 1u);
    EXPECT_EQ(prompts.last().kind, "information");
    EXPECT_EQ(prompts.last().text, "No replay data available.");

    store_and_select(test::fixture_battle());
    prompts.clear();
    prompts.answer(QStringLiteral("さくら"));  // gave up in inspection: no solve start
    click("replay_export_graphic");
    EXPECT_EQ(prompts.last().kind, "warning");
    EXPECT_EQ(prompts.last().text, "Export failed.\nNo SOLVE_START event found for さくら");

    // Without this table the run cannot be stored. The reason then comes from the database and its
    // wording is not fixed, so the checks ask for the opening line and for some text after it.
    test::gui_connection(db)->exec("DROP TABLE ta_replay_data");
    prompts.clear();
    prompts.answer(QStringLiteral("Alice"));
    click("replay_export_graphic");
    EXPECT_EQ(prompts.last().kind, "warning");
    EXPECT_TRUE(prompts.last().text.startsWith("Export failed.\n")) << prompts.last().text.toStdString();
    EXPECT_GT(prompts.last().text.size(), QStringLiteral("Export failed.\n").size());
    EXPECT_EQ(exported.count(), 0);
    // The failed store must leave nothing half done: no log may remain in the folder without its
    // replay.
    EXPECT_EQ(online_logs(), 0u);
}

TEST(BattleReplayViewerTab, a_stored_battle_reaches_the_list_200_ms_later) {
    test::TempDataDir dir;
    TranslationManager::set_language("en");
    SettingsManager::reset_instance_for_tests(dir.file(QStringLiteral("app_settings.json")));
    DatabaseManager db{QString(), "replay"};
    {
        // The inner block destroys the tab, and the viewer in it, before the settings instance is
        // cleared below.
        OnlineTab tab(&db);
        BattleReplayViewerWidget* viewer = tab.replay_viewer();
        ASSERT_NE(viewer, nullptr);
        EXPECT_EQ(tab.sub_tabs()->widget(1), viewer);
        ASSERT_GT(store_battle_replay(db, race()), 0);
        // Sends the signal that normally follows a stored battle, since none is played here. The
        // list is not read at once; the signal starts a timer.
        Q_EMIT tab.battle()->replay_saved();
        EXPECT_TRUE(tab.replay_refresh_timer().isActive());
        EXPECT_EQ(tab.replay_refresh_timer().interval(), 200);
        QTableWidget* table = test::part<QTableWidget>(*viewer, "replay_table");
        // Runs the event loop until the row appears, which lets the timer fire. The limit of 5 s
        // is far above the 200 ms interval to allow for a slow machine.
        QTRY_COMPARE_WITH_TIMEOUT(table->rowCount(), 1, 5000);
    }
    SettingsManager::clear_instance_for_tests();
    TranslationManager::set_language("ja");
}

// Renders a loaded two-player battle halfway through to the PNG named by
// KORVANE_REPLAY_VIEWER_SHOT, to look at by hand.
TEST_F(BattleReplayViewerTest, screenshot) {
    const char* path = std::getenv("KORVANE_REPLAY_VIEWER_SHOT");
    // An ordinary run skips this, as the picture is for the eye and no check compares it.
    if (!path) GTEST_SKIP() << "KORVANE_REPLAY_VIEWER_SHOT not set";
    store(race(), ordered_json::array({result("Ann", false, 3100), result("Bob", true, 0)}));
    BattleReplayData older = race();
    older.battle_date -= 3600;
    older.room_name = "Evening";
    older.cube_size = 4;
    store(older, ordered_json::array({result("Ann", false, 41230)}));
    refresh();
    table()->selectRow(0);
    open_selected();
    // At 1700 ms the two players differ: Ann has finished with 3.100 while Bob is still solving at
    // 1.100.
    playback().seek_to(1700);
    viewer->resize(1400, 800);
    viewer->show();
    QTest::qWait(200);
    EXPECT_TRUE(viewer->grab().save(QString::fromLocal8Bit(path)));
}

}  // namespace
}  // namespace korvane
