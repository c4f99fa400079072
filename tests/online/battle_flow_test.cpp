// The battle flow on the battle screen against the loopback battle server, with a test
// clock driving the countdown, the inspection, the own time display and the own view's
// turns: whole battles with +2 and DNF by inspection, the recorded timeline, the DNF
// button, aborts, kicks, other players' messages and the user's own relayed ones.
#include "online/battle_widget.h"

#include "core/settings_manager.h"
#include "core/translation_manager.h"
#include "battle_screen_fixture.h"
#include "online/skewb_wire_notation.h"
#include "puzzle/skewb_model.h"
#include "online/battle_flow_rules.h"
#include "online/loopback_battle_server.h"
#include "protocol/online_codes.h"
#include "online/online_lobby_widget.h"
#include "online/online_tab.h"
#include "online/remote_cube_widget.h"
#include "online/stepped_timer_group.h"
#include "support/scripted_prompts.h"
#include "support/temp_dir.h"
#include "support/test_clock.h"
#include "support/wait_until.h"
#include "view3d/cube3d_canvas.h"
#include "view3d/puzzle3d_canvas.h"
#include "view3d/virtual_keyboard_widget.h"
#include "online/online_test_helpers.h"

#include <QApplication>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QThread>

#include <gtest/gtest.h>

#include <chrono>

namespace korvane {
namespace {

using test::MY_NAME;

using test::LoopbackBattleServer;

constexpr const char* FLOW_ROOM_ID = "room-9";

using test::wait_until;

RoomInfo flow_room(std::vector<std::string> players, std::vector<std::string> seated, int cube_size = 3) {
    RoomInfo r;
    r.room_name = "Battle <room>";
    r.cube_size = cube_size;
    r.players = std::move(players);
    r.seated_list = std::move(seated);
    r.host_name = r.players.empty() ? "" : r.players.front();
    return r;
}

// One recorded event, flattened for comparison.
struct Ev {
    std::int64_t t;
    std::string type;
    std::string player;
    std::string val;
    std::int64_t time = -1;
    friend bool operator==(const Ev&, const Ev&) = default;
};
std::ostream& operator<<(std::ostream& os, const Ev& e) {
    return os << "{" << e.t << " " << e.type << " " << e.player << " " << e.val << " " << e.time << "}";
}

class BattleFlowTest : public test::BattleScreenTest {
protected:
    void SetUp() override {
        open_logged_in(MY_NAME, FLOW_ROOM_ID, nullptr, [this] {
            use_test_timing();
            count_deliveries({&OnlineNetworkManager::battle_countdown, &OnlineNetworkManager::battle_inspection,
                              &OnlineNetworkManager::battle_start, &OnlineNetworkManager::battle_abort,
                              &OnlineNetworkManager::move_received, &OnlineNetworkManager::solve_started,
                              &OnlineNetworkManager::player_finished, &OnlineNetworkManager::player_dnf,
                              &OnlineNetworkManager::kicked, &OnlineNetworkManager::room_updated});
        });
    }

    QLabel& phase_label() const { return child<QLabel>("battle_phase"); }
    QLabel& own_time() const { return *battle().grid().my_time_label(); }
    QString scramble_text() const { return child<QLabel>("battle_scramble").text(); }

    // The server's time zero lies 40 ms before the countdown reaches the user.
    std::int64_t t0() const { return static_cast<std::int64_t>(countdown_wall * 1000.0) - 40; }
    void countdown(std::vector<std::string> players) {
        countdown_wall = clock.wall_seconds();
        BattleCountdown c;
        c.t0 = t0();
        c.players = std::move(players);
        deliver(OnlineMsgType::BATTLE_COUNTDOWN, c.to_payload());
    }
    void inspection(const std::string& scramble, const std::string& source = "Random State") {
        BattleInspection i;
        i.scramble = scramble;
        i.scramble_source = source;
        deliver(OnlineMsgType::BATTLE_INSPECTION, i.to_payload());
    }
    // The countdown's three seconds, then the inspection.
    void start_battle(const std::string& scramble, std::vector<std::string> players = {MY_NAME, "Bo"}) {
        countdown(std::move(players));
        timers.advance(3000);
        inspection(scramble);
    }
    // The battle time of now: the 40 ms before the countdown plus the clock since.
    std::int64_t t_now() const { return 40 + (clock.now_ms() - countdown_mono); }

    // A key as the keyboard gives it; returns whether the screen consumed it.
    bool key(Qt::Key code, const QString& text, Qt::KeyboardModifiers mods = Qt::NoModifier, bool repeat = false) {
        QKeyEvent press(QEvent::KeyPress, code, mods, text, repeat);
        press.setAccepted(false);
        QCoreApplication::sendEvent(&battle(), &press);
        QKeyEvent release(QEvent::KeyRelease, code, mods, text, repeat);
        QCoreApplication::sendEvent(&battle(), &release);
        return press.isAccepted();
    }
    bool key(char letter) {
        return key(static_cast<Qt::Key>(Qt::Key_A + (letter - 'a')), QString(QChar::fromLatin1(letter)));
    }

    std::vector<ReceivedPacket> sent(std::string_view type) const {
        std::vector<ReceivedPacket> out;
        for (const ReceivedPacket& p : server.packets())
            if (p.type == type) out.push_back(p);
        return out;
    }
    // Waits until count packets of the type have reached the server, then a little more
    // to see that no further one follows.
    bool sent_exactly(std::string_view type, std::size_t count) const {
        if (!wait_until([&] { return sent(type).size() >= count; })) return false;
        wait_until([] { return false; }, 100);
        return sent(type).size() == count;
    }
    std::vector<Ev> events() const {
        std::vector<Ev> out;
        for (const BattleReplayEvent& e : battle().flow().battle_replay()->events)
            out.push_back({e.t, e.type, e.player, e.val.value_or(""), e.time.value_or(-1)});
        return out;
    }
    static std::string style_color(const QLabel& label) {
        const QString style = label.styleSheet();
        const int at = style.indexOf(QStringLiteral("color: "));
        return at < 0 ? std::string() : style.mid(at + 7, style.indexOf(';', at) - at - 7).toStdString();
    }

    double countdown_wall = 0.0;
    std::int64_t countdown_mono = clock.now_ms();
};

TEST_F(BattleFlowTest, a_whole_battle_with_plus_two_and_its_recorded_timeline) {
    enter(flow_room({MY_NAME, "Bo"}, {MY_NAME, "Bo"}));
    QLabel* bo_time = battle().grid().time_labels().at("Bo");
    countdown_mono = clock.now_ms();
    countdown({MY_NAME, "Bo"});

    // Countdown: "0.000", then "2" and "1" at one-second steps; "3" never shows.
    EXPECT_EQ(battle().flow().phase(), BattlePhase::COUNTDOWN);
    EXPECT_EQ(own_time().text(), "0.000");
    EXPECT_EQ(style_color(own_time()), "#4488FF");
    EXPECT_TRUE(own_time().styleSheet().contains("font-size: 28px"));
    EXPECT_EQ(bo_time->text(), "0.000");
    EXPECT_EQ(style_color(*bo_time), "#FF5555");
    EXPECT_FALSE(child<QPushButton>("btn_battle_ready").isEnabled());
    EXPECT_FALSE(child<QPushButton>("btn_battle_seat").isEnabled());
    timers.advance(1000);
    EXPECT_EQ(bo_time->text(), "2");
    EXPECT_EQ(style_color(*bo_time), "#FFAA00");
    timers.advance(1000);
    EXPECT_EQ(own_time().text(), "1");
    timers.advance(1000);
    EXPECT_EQ(own_time().text(), "1");
    EXPECT_FALSE(battle().flow().countdown_timer().is_active());

    inspection("R U");
    EXPECT_EQ(battle().flow().phase(), BattlePhase::INSPECTION);
    EXPECT_EQ(scramble_text(), QString::fromUtf8("Scramble: R U\n🔧 Scrambler: Random State"));
    EXPECT_EQ(phase_label().text(), "Inspection");
    EXPECT_EQ(own_time().text(), "15");
    EXPECT_TRUE(child<QPushButton>("btn_battle_dnf").isVisibleTo(&battle()));
    EXPECT_EQ(battle().grid().remote_cubes().at("Bo")->anim_queue().size(), 0u);

    // Rotations during inspection are sent and counted but start nothing.
    timers.advance(200);
    EXPECT_TRUE(key('t'));  // x
    timers.advance(100);
    EXPECT_TRUE(key('n'));  // x'
    EXPECT_FALSE(battle().flow().is_solving());
    deliver(OnlineMsgType::BATTLE_START);  // during inspection: no change
    EXPECT_EQ(battle().flow().phase(), BattlePhase::INSPECTION);
    EXPECT_EQ(phase_label().text(), "Inspection");

    // The inspection seconds on the own label, by seconds since the inspection arrived.
    struct Second {
        int at;
        const char* text;
        const char* color;
    };
    const Second seconds[] = {{1, "14", "#FFAA00"}, {6, "9", "#FFAA00"},  {7, "8", "#FF8800"},
                              {11, "4", "#FF8800"}, {12, "3", "#FF3333"}, {14, "1", "#FF3333"},
                              {15, "+2", "#FF3333"}};
    std::int64_t since_inspection = 300;
    for (const Second& s : seconds) {
        SCOPED_TRACE(s.at);
        timers.advance(s.at * 1000 - since_inspection);
        since_inspection = s.at * 1000;
        EXPECT_EQ(own_time().text(), s.text);
        EXPECT_EQ(style_color(own_time()), s.color);
    }
    EXPECT_EQ(battle().flow().inspection_penalty(), 2);

    // 15.5 s: the first turn starts the solve; its MOVE carries the start and comes 1 ms after it.
    timers.advance(500);
    const std::int64_t solve_start = t_now();
    EXPECT_TRUE(key('f'));  // U'
    EXPECT_TRUE(battle().flow().is_solving());
    EXPECT_EQ(battle().flow().phase(), BattlePhase::SOLVING);
    EXPECT_EQ(phase_label().text(), "Solving");
    EXPECT_EQ(style_color(phase_label()), "#55FF55");
    EXPECT_FALSE(battle().flow().countdown_timer().is_active());
    EXPECT_EQ(battle().flow().solve_timer().period_ms(), 16);

    // The running display counts the +2.
    timers.advance(500);
    EXPECT_EQ(own_time().text(), "2.496");
    EXPECT_EQ(style_color(own_time()), "");

    // Bo, relayed by the server.
    deliver(OnlineMsgType::SOLVE_START, PlayerTimeEvent{"Bo", 18000}.to_payload());
    deliver(OnlineMsgType::MOVE, MoveEvent{"Bo", "R'", 18100}.to_payload());
    deliver(OnlineMsgType::FINISH, FinishEvent{"Bo", 1800, 19800}.to_payload());
    EXPECT_EQ(bo_time->text(), "1.800");
    EXPECT_EQ(style_color(*bo_time), "#55FF55");
    EXPECT_EQ(battle().grid().competitor_panels().at("Bo").history_list->item(0)->text(), "18.100s: R'");

    // 1.234 s after the start the solving turn: FINISH with +2 at once.
    timers.advance(734);
    const std::int64_t finish_t = t_now();
    EXPECT_TRUE(key('k'));  // R'
    EXPECT_FALSE(battle().flow().is_solving());
    EXPECT_EQ(own_time().text(), "3.234");

    // A turn after the finish is sent and recorded but not timed.
    timers.advance(100);
    EXPECT_TRUE(key('j'));  // U
    timers.advance(1000);
    EXPECT_EQ(own_time().text(), "3.234");
    EXPECT_EQ(battle().flow().phase(), BattlePhase::SOLVING);
    EXPECT_EQ(battle().flow().move_count(), 5);

    // The user's own moves and finish relayed back change nothing in the recording.
    deliver(OnlineMsgType::MOVE, MoveEvent{MY_NAME, "U", finish_t + 100}.to_payload());
    deliver(OnlineMsgType::FINISH, FinishEvent{MY_NAME, 3234, finish_t}.to_payload());
    EXPECT_EQ(battle().grid().my_history_list()->count(), 5);
    EXPECT_EQ(own_time().text(), "3.234");

    ASSERT_TRUE(sent_exactly(OnlineMsgType::MOVE, 5));
    const auto moves = sent(OnlineMsgType::MOVE);
    const std::vector<std::string> actions = {"x", "x'", "U'", "R'", "U"};
    for (std::size_t i = 0; i < moves.size(); ++i) {
        EXPECT_EQ(moves[i].payload.at("action"), actions[i]);
        EXPECT_EQ(moves[i].room_id, FLOW_ROOM_ID);
        EXPECT_EQ(moves[i].payload.contains("solve_start_timestamp"), i == 2) << i;
    }
    EXPECT_EQ(moves[0].payload.at("timestamp"), 3240);
    EXPECT_EQ(moves[1].payload.at("timestamp"), 3340);
    EXPECT_EQ(solve_start, 18540);
    EXPECT_EQ(moves[2].payload.at("solve_start_timestamp"), solve_start);
    EXPECT_EQ(moves[2].payload.at("timestamp"), solve_start + 1);
    EXPECT_EQ(moves[3].payload.at("timestamp"), finish_t);
    ASSERT_TRUE(sent_exactly(OnlineMsgType::FINISH, 1));
    const OnlinePayload finish = sent(OnlineMsgType::FINISH).front().payload;
    EXPECT_EQ(finish.at("time_ms"), 3234);
    EXPECT_EQ(finish.at("move_count"), 4);
    EXPECT_EQ(finish.at("local_timestamp"), finish_t);
    EXPECT_TRUE(sent(OnlineMsgType::DNF).empty());

    // The timeline, in the order of arrival.
    const BattleReplayData& replay = *battle().flow().battle_replay();
    EXPECT_EQ(replay.scramble, "R U");
    EXPECT_EQ(replay.cube_size, 3);
    EXPECT_EQ(replay.room_name, "Battle <room>");
    EXPECT_DOUBLE_EQ(replay.battle_date, countdown_wall);
    ASSERT_EQ(replay.players.size(), 2u);
    EXPECT_EQ(replay.players[0].id, MY_NAME);
    EXPECT_EQ(replay.players[1].name, "Bo");
    EXPECT_EQ(replay.players[0].notation_mode, "");
    const std::vector<Ev> expected = {
        {0, "COUNTDOWN_START", "", ""},       {3000, "INSPECTION_START", "", ""},
        {3240, "MOVE", MY_NAME, "x"},              {3340, "MOVE", MY_NAME, "x'"},
        {18540, "SOLVE_START", MY_NAME, ""},       {18541, "MOVE", MY_NAME, "U'"},
        {18000, "SOLVE_START", "Bo", ""},     {18100, "MOVE", "Bo", "R'"},
        {19800, "FINISH", "Bo", "", 1800},    {finish_t, "MOVE", MY_NAME, "R'"},
        {finish_t, "FINISH", MY_NAME, "", 3234},   {finish_t + 100, "MOVE", MY_NAME, "U"},
    };
    EXPECT_EQ(finish_t, 19774);
    EXPECT_EQ(events(), expected);
    for (const Ev& e : events()) std::cout << "  timeline " << e << "\n";
}

TEST_F(BattleFlowTest, inspection_runs_out_at_17_seconds_for_a_seated_user) {
    enter(flow_room({MY_NAME, "Bo"}, {MY_NAME, "Bo"}));
    countdown_mono = clock.now_ms();
    start_battle("R");
    EXPECT_TRUE(key('t'));  // a rotation does not start the solve
    timers.advance(16'999);
    EXPECT_EQ(own_time().text(), "+2");
    EXPECT_TRUE(sent(OnlineMsgType::DNF).empty());
    timers.advance(1);
    EXPECT_EQ(own_time().text(), "DNF");
    EXPECT_EQ(style_color(own_time()), "#FF3333");
    EXPECT_EQ(battle().flow().inspection_penalty(), -1);
    EXPECT_TRUE(battle().flow().dnf_sent());
    EXPECT_EQ(battle().flow().phase(), BattlePhase::IDLE);
    EXPECT_FALSE(battle().flow().countdown_timer().is_active());

    // Later keys do nothing; a BATTLE_START does not bring the user back.
    EXPECT_FALSE(key('k'));
    timers.advance(5000);
    deliver(OnlineMsgType::BATTLE_START);
    EXPECT_EQ(battle().flow().phase(), BattlePhase::IDLE);
    EXPECT_FALSE(battle().flow().is_solving());
    EXPECT_TRUE(sent_exactly(OnlineMsgType::DNF, 1));
    EXPECT_TRUE(sent_exactly(OnlineMsgType::MOVE, 1));  // the rotation only
    // The server relays the user's DNF: shown, not recorded twice.
    deliver(OnlineMsgType::DNF, PlayerTimeEvent{MY_NAME, 20040}.to_payload());
    const std::vector<Ev> expected = {{0, "COUNTDOWN_START", "", ""},
                                      {3000, "INSPECTION_START", "", ""},
                                      {3040, "MOVE", MY_NAME, "x"},
                                      {3040 + 17'000, "DNF", MY_NAME, ""}};
    EXPECT_EQ(events(), expected);
}

TEST_F(BattleFlowTest, a_user_without_a_seat_sends_nothing_and_gives_no_dnf) {
    enter(flow_room({"Bo", MY_NAME}, {"Bo"}));
    start_battle("R", {"Bo"});
    EXPECT_FALSE(child<QPushButton>("btn_battle_dnf").isVisibleTo(&battle()));
    EXPECT_FALSE(key('k'));
    EXPECT_FALSE(key('i'));
    timers.advance(17'000);
    EXPECT_TRUE(battle().flow().dnf_sent());
    EXPECT_EQ(battle().flow().phase(), BattlePhase::IDLE);
    EXPECT_TRUE(sent_exactly(OnlineMsgType::DNF, 0));
    EXPECT_TRUE(sent(OnlineMsgType::MOVE).empty());
    ASSERT_TRUE(battle().flow().battle_replay());
    EXPECT_EQ(battle().flow().battle_replay()->events.size(), 2u);
}

TEST_F(BattleFlowTest, the_solving_key_while_five_turns_are_drawn_finishes_at_once) {
    enter(flow_room({MY_NAME, "Bo"}, {MY_NAME, "Bo"}));
    start_battle("R U R' U' R");
    timers.advance(2000);
    // R' U R U' R' typed within the same instant: every turn still waits to be drawn.
    for (const char k : std::string("kjifk")) EXPECT_TRUE(key(k));
    EXPECT_TRUE(sent_exactly(OnlineMsgType::FINISH, 1));
    EXPECT_EQ(sent(OnlineMsgType::FINISH).front().payload.at("time_ms"), 0);
    EXPECT_EQ(sent(OnlineMsgType::FINISH).front().payload.at("move_count"), 5);
    EXPECT_TRUE(battle().grid().own_animation().current_move().has_value());
    EXPECT_EQ(battle().grid().own_animation().queue().size(), 4u);
    auto* view = dynamic_cast<Cube3DCanvas*>(battle().grid().my_canvas());
    ASSERT_NE(view, nullptr);
    EXPECT_FALSE(view->model.is_solved());
    EXPECT_EQ(own_time().text(), "0.000");

    // The view finishes drawing afterwards; the time stays.
    timers.advance(3000);
    EXPECT_FALSE(battle().grid().own_animation().current_move().has_value());
    EXPECT_TRUE(battle().grid().own_animation().queue().empty());
    EXPECT_TRUE(view->model.is_solved());
    EXPECT_EQ(own_time().text(), "0.000");
}

TEST_F(BattleFlowTest, keys_repeat_shift_ignored_words_and_the_chat_line) {
    KeyMap map = SettingsManager::instance().key_maps_by_size.get(3) ? *SettingsManager::instance().key_maps_by_size.get(3)
                                                                      : KeyMap{};
    map.insert_or_assign("V", "scr");
    map.insert_or_assign("C", "Rw");
    SettingsManager::instance().key_maps_by_size.insert_or_assign(3, map);
    enter(flow_room({MY_NAME}, {MY_NAME}));
    start_battle("R", {MY_NAME});

    EXPECT_TRUE(key(Qt::Key_K, "k", Qt::NoModifier, true));  // auto-repeat: consumed, ignored
    EXPECT_TRUE(key('v'));                                    // "scr": consumed, ignored
    EXPECT_FALSE(key(Qt::Key_Z, "z"));                        // no mapping: passed on
    EXPECT_TRUE(key(Qt::Key_I, "I", Qt::ShiftModifier));      // Shift+I: r
    EXPECT_TRUE(battle().flow().is_solving());                       // r is no rotation

    // The Shift key itself sets the keyboard's shift state until released.
    QKeyEvent shift_down(QEvent::KeyPress, Qt::Key_Shift, Qt::NoModifier);
    QCoreApplication::sendEvent(&battle(), &shift_down);
    EXPECT_TRUE(battle().hidden_keyboard()->shift_pressed());
    QKeyEvent shift_up(QEvent::KeyRelease, Qt::Key_Shift, Qt::NoModifier);
    QCoreApplication::sendEvent(&battle(), &shift_up);
    EXPECT_FALSE(battle().hidden_keyboard()->shift_pressed());
    EXPECT_TRUE(key('c'));  // Rw

    ASSERT_TRUE(sent_exactly(OnlineMsgType::MOVE, 2));
    EXPECT_EQ(sent(OnlineMsgType::MOVE)[0].payload.at("action"), "r");
    EXPECT_EQ(sent(OnlineMsgType::MOVE)[1].payload.at("action"), "Rw");

    // Typing in the chat line never turns the puzzle.
    tab->show();
    tab->activateWindow();
    auto& chat = child<QLineEdit>("battle_chat_input");
    chat.setFocus();
    if (!wait_until([&] { return QApplication::focusWidget() == &chat; }, 1000))
        GTEST_SKIP() << "the platform gives no focus to the chat line";
    EXPECT_FALSE(key('k'));
    EXPECT_TRUE(sent_exactly(OnlineMsgType::MOVE, 2));
}

TEST_F(BattleFlowTest, the_dnf_button_then_an_abort_and_the_next_countdown) {
    enter(flow_room({MY_NAME, "Bo"}, {MY_NAME, "Bo"}));
    countdown_mono = clock.now_ms();
    start_battle("R");
    timers.advance(2000);
    EXPECT_TRUE(key('i'));  // R: solving
    timers.advance(500);
    child<QPushButton>("btn_battle_dnf").click();
    EXPECT_FALSE(battle().flow().is_solving());
    EXPECT_TRUE(battle().flow().dnf_sent());
    EXPECT_TRUE(battle().flow().auto_leave_seat_after_result());
    EXPECT_EQ(battle().flow().phase(), BattlePhase::SOLVING);  // the phase stays until the result
    EXPECT_EQ(own_time().text(), "DNF");
    EXPECT_EQ(style_color(own_time()), "#FF3333");
    EXPECT_EQ(phase_label().text(), "DNF - Waiting");
    EXPECT_EQ(style_color(phase_label()), "#FF5555");
    EXPECT_FALSE(child<QPushButton>("btn_battle_dnf").isVisibleTo(&battle()));
    EXPECT_FALSE(key('k'));
    timers.advance(1000);
    EXPECT_EQ(own_time().text(), "DNF");
    EXPECT_TRUE(sent_exactly(OnlineMsgType::DNF, 1));
    EXPECT_TRUE(sent_exactly(OnlineMsgType::MOVE, 1));
    EXPECT_EQ(events().back(), (Ev{3040 + 2500, "DNF", MY_NAME, ""}));

    // An abort: idle, the pending seat leave dropped, Ready usable again.
    BattleAbort abort;
    abort.reason = "Host left";
    deliver(OnlineMsgType::BATTLE_ABORT, abort.to_payload());
    EXPECT_EQ(battle().flow().phase(), BattlePhase::IDLE);
    EXPECT_FALSE(battle().flow().dnf_sent());
    EXPECT_FALSE(battle().flow().auto_leave_seat_after_result());
    EXPECT_EQ(phase_label().text(), "Host left");
    EXPECT_EQ(style_color(phase_label()), "#FF5555");
    auto& ready = child<QPushButton>("btn_battle_ready");
    EXPECT_TRUE(ready.isEnabled());
    EXPECT_FALSE(ready.isChecked());
    EXPECT_EQ(ready.text(), "Ready");
    EXPECT_TRUE(child<QPushButton>("btn_battle_seat").isEnabled());
    EXPECT_TRUE(scramble_text().isEmpty());
    EXPECT_TRUE(sent(OnlineMsgType::READY).empty());  // switched off without a click

    // With the seat kept, the pending leave does nothing when nothing is pending... and
    // the next countdown starts a fresh battle.
    countdown_mono = clock.now_ms();
    countdown({MY_NAME, "Bo"});
    EXPECT_EQ(battle().flow().move_count(), 0);
    EXPECT_EQ(battle().grid().my_history_list()->count(), 0);
    EXPECT_EQ(events().size(), 1u);
    inspection("R");
    EXPECT_TRUE(key('k'));
    EXPECT_TRUE(sent_exactly(OnlineMsgType::FINISH, 1));
}

TEST_F(BattleFlowTest, abort_without_a_reason_and_a_pending_seat_leave) {
    enter(flow_room({MY_NAME, "Bo"}, {MY_NAME, "Bo"}));
    start_battle("R");
    child<QPushButton>("btn_battle_dnf").click();
    EXPECT_TRUE(battle().flow().auto_leave_seat_after_result());
    // The result (handled elsewhere) gives the seat up later on, when its one-shot fires.
    std::unique_ptr<IntervalTimer> leave_timer = timers.make();
    IntervalTimer& leave = *leave_timer;
    battle().set_seat_leave_timer(std::move(leave_timer));
    const auto fire_leave = [&] {
        leave.start(6000);
        timers.advance(6000);
        EXPECT_FALSE(leave.is_active());  // once
    };
    fire_leave();
    EXPECT_TRUE(sent_exactly(OnlineMsgType::SEAT_LEAVE, 1));
    EXPECT_FALSE(child<QPushButton>("btn_battle_seat").isChecked());
    EXPECT_FALSE(child<QPushButton>("btn_battle_ready").isEnabled());
    fire_leave();  // the button is off now: nothing more
    EXPECT_TRUE(sent_exactly(OnlineMsgType::SEAT_LEAVE, 1));

    deliver(OnlineMsgType::BATTLE_ABORT);
    EXPECT_EQ(phase_label().text(), "Aborted");
}

TEST_F(BattleFlowTest, square1_views_show_the_scramble_after_a_z_turn) {
    enter(flow_room({MY_NAME, "Bo"}, {MY_NAME, "Bo"}, -1));
    start_battle("(1,0)/");
    auto* own = dynamic_cast<Puzzle3DCanvas*>(battle().grid().my_canvas());
    ASSERT_NE(own, nullptr);
    RemoteCubeWidget* bo = battle().grid().remote_cubes().at("Bo");
    ASSERT_NE(bo->puzzle_canvas(), nullptr);
    // The same state from a plain model: reset, z, scramble.
    std::unique_ptr<RigidPuzzleModel> expected = own->model().clone();
    expected->reset();
    expected->apply_move("z");
    expected->apply_scramble("(1,0)/");
    EXPECT_EQ(own->model().orientation_state(), expected->orientation_state());
    EXPECT_EQ(bo->puzzle_canvas()->model().orientation_state(), expected->orientation_state());
}

TEST_F(BattleFlowTest, a_kick_warns_and_returns_to_the_lobby_without_room_leave) {
    test::ScriptedPrompts prompts;
    enter(flow_room({MY_NAME, "Bo"}, {MY_NAME, "Bo"}));
    start_battle("R");
    QSignalSpy left(&battle(), &BattleWidget::leave_battle);
    deliver(OnlineMsgType::ROOM_KICK, RoomKick{"<b>bye</b>"}.to_payload());
    ASSERT_EQ(prompts.shown().size(), 1u);
    EXPECT_EQ(prompts.last().kind, "warning");
    EXPECT_EQ(prompts.last().title, "Kicked");
    EXPECT_EQ(prompts.last().text, "<b>bye</b>");
    EXPECT_EQ(left.count(), 1);
    EXPECT_EQ(battle().flow().phase(), BattlePhase::IDLE);
    EXPECT_FALSE(battle().flow().countdown_timer().is_active());
    EXPECT_FALSE(battle().flow().solve_timer().is_active());
    EXPECT_EQ(tab->stack()->currentWidget(), tab->lobby());
    EXPECT_TRUE(sent_exactly(OnlineMsgType::ROOM_LEAVE, 0));
}

TEST_F(BattleFlowTest, a_spectator_sees_moves_finishes_and_dnfs_of_the_players) {
    RoomInfo r = flow_room({"Bo", "Cy", MY_NAME}, {"Bo", "Cy"});
    r.allow_spectators = false;
    enter(r);
    start_battle("R", {"Bo", "Cy"});
    EXPECT_EQ(child<QLabel>("battle_spectate_blocked").text(), "Solving... (Spectating disabled)");
    EXPECT_EQ(scramble_text(), "Solving... (Spectating disabled)");
    // No views nor panels: only the time row and the recording follow.
    deliver(OnlineMsgType::MOVE, MoveEvent{"Bo", "R'", 4000}.to_payload());
    deliver(OnlineMsgType::FINISH, FinishEvent{"Bo", 950, 4100}.to_payload());
    deliver(OnlineMsgType::DNF, PlayerTimeEvent{"Cy", 5000}.to_payload());
    deliver(OnlineMsgType::DNF, PlayerTimeEvent{"Nobody", 5100}.to_payload());
    EXPECT_EQ(battle().grid().time_labels().at("Bo")->text(), "0.950");
    EXPECT_EQ(battle().grid().time_labels().at("Cy")->text(), "DNF");
    EXPECT_EQ(style_color(*battle().grid().time_labels().at("Cy")), "#FF5555");
    const std::vector<Ev> all = events();
    const std::vector<Ev> tail(all.begin() + 2, all.end());
    const std::vector<Ev> expected = {{4000, "MOVE", "Bo", "R'"},
                                      {4100, "FINISH", "Bo", "", 950},
                                      {5000, "DNF", "Cy", ""},
                                      {5100, "DNF", "Nobody", ""}};
    EXPECT_EQ(tail, expected);
}

TEST_F(BattleFlowTest, remote_views_follow_the_relayed_messages) {
    enter(flow_room({MY_NAME, "Bo"}, {MY_NAME, "Bo"}));
    start_battle("R");
    RemoteCubeWidget* bo = battle().grid().remote_cubes().at("Bo");
    deliver(OnlineMsgType::SOLVE_START, PlayerTimeEvent{"Bo", 3500}.to_payload());
    EXPECT_EQ(bo->findChild<QLabel*>("status_label")->text(), "Solving");
    deliver(OnlineMsgType::MOVE, MoveEvent{"Bo", "R'", 3600}.to_payload());
    EXPECT_EQ(bo->anim_current_move().value_or(""), "R'");
    deliver(OnlineMsgType::DNF, PlayerTimeEvent{"Bo", 4000}.to_payload());
    EXPECT_EQ(bo->findChild<QLabel*>("time_label")->text(), "DNF");
    EXPECT_EQ(bo->findChild<QLabel*>("status_label")->text(), "DNF");
    EXPECT_EQ(battle().grid().time_labels().at("Bo")->text(), "DNF");
}

TEST_F(BattleFlowTest, skewb_room_records_each_players_notation_and_moves_travel_in_one) {
    SettingsManager::instance().skewb_notation_mode = "wca";
    enter(flow_room({MY_NAME, "Bo"}, {MY_NAME, "Bo"}, -2));
    countdown({"Bo", MY_NAME});
    const auto& players = battle().flow().battle_replay()->players;
    ASSERT_EQ(players.size(), 2u);
    // The user's moves are recorded as typed, the others' as they arrive.
    EXPECT_EQ(players[0].notation_mode, SKEWB_WIRE_NOTATION);
    EXPECT_EQ(players[1].notation_mode, "wca");
    EXPECT_EQ(battle().flow().battle_replay()->cube_size, -2);
    timers.advance(3000);
    inspection("R U'");
    // Shown in the user's notation: the scramble is written in WCA's.
    EXPECT_TRUE(scramble_text().contains("R U'"));

    // WCA U (the up-left-back corner) goes out as Sarah's B; the recording keeps U.
    EXPECT_TRUE(key('j'));
    ASSERT_TRUE(sent_exactly(OnlineMsgType::MOVE, 1));
    EXPECT_EQ(sent(OnlineMsgType::MOVE)[0].payload.at("action"), "B");
    EXPECT_EQ(events().back(), (Ev{events().back().t, "MOVE", MY_NAME, "U"}));

    // Bo's B (Sarah's up-left-back) turns that corner on this WCA user's view, and the
    // user reads it in the own notation.
    RemoteCubeWidget* bo = battle().grid().remote_cubes().at("Bo");
    EXPECT_EQ(bo->move_notation(), std::optional<std::string>(SKEWB_WIRE_NOTATION));
    deliver(OnlineMsgType::MOVE, MoveEvent{"Bo", "B", 3600}.to_payload());
    for (int i = 0; i < 200 && (bo->anim_current_move() || !bo->anim_queue().empty()); ++i) {
        clock.advance(RemoteCubeWidget::TICK_MS);
        bo->_on_anim_tick();
    }
    SkewbModel expected;
    expected.apply_scramble("R U' U");
    EXPECT_EQ(bo->puzzle_canvas()->model().orientation_state(), expected.orientation_state());
    const auto* history = battle().grid().competitor_panels().at("Bo").history_list;
    ASSERT_GT(history->count(), 0);
    EXPECT_TRUE(history->item(history->count() - 1)->text().endsWith(": U")) << history->item(0)->text().toStdString();
}

TEST_F(BattleFlowTest, skewb_scramble_reads_in_sarahs_notation_for_a_sarah_user) {
    SettingsManager::instance().skewb_notation_mode = "sarah";
    enter(flow_room({MY_NAME, "Bo"}, {MY_NAME, "Bo"}, -2));
    start_battle("R U' L B");
    EXPECT_TRUE(scramble_text().contains("r B' l b")) << scramble_text().toStdString();
}

TEST_F(BattleFlowTest, a_room_update_during_a_battle_leaves_the_panels_and_buttons_alone) {
    enter(flow_room({MY_NAME, "Bo"}, {MY_NAME, "Bo"}));
    start_battle("R");
    const QGroupBox* own_group = battle().grid().competitor_panels().at(MY_NAME).group;
    enter(flow_room({MY_NAME, "Bo", "Cy"}, {MY_NAME, "Bo", "Cy"}));
    EXPECT_EQ(battle().grid().panel_order(), (std::vector<std::string>{MY_NAME, "Bo"}));
    EXPECT_EQ(battle().grid().competitor_panels().at(MY_NAME).group, own_group);
    EXPECT_FALSE(child<QPushButton>("btn_battle_ready").isEnabled());
    EXPECT_FALSE(child<QPushButton>("btn_battle_seat").isEnabled());
    EXPECT_EQ(battle().flow().phase(), BattlePhase::INSPECTION);
    EXPECT_EQ(own_time().text(), "15");
}

TEST_F(BattleFlowTest, the_seat_button_stays_off_when_a_countdown_begins_within_its_pause) {
    enter(flow_room({MY_NAME, "Bo"}, {"Bo"}));
    auto& seat = child<QPushButton>("btn_battle_seat");
    seat.click();
    EXPECT_FALSE(seat.isEnabled());
    countdown({"Bo"});
    // The pause is a real 500 ms one-shot.
    EXPECT_TRUE(sent_exactly(OnlineMsgType::SEAT_TAKE, 1));
    wait_until([] { return false; }, 700);
    EXPECT_FALSE(seat.isEnabled());
    EXPECT_EQ(sent(OnlineMsgType::PLAYER_SETTINGS).size(), 2u);  // on entering, and 200 ms after the seat
}

}  // namespace
}  // namespace korvane
