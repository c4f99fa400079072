// The battle screen and the session it belongs to, against the loopback battle server: the
// connection ending at any point of a room or battle, the administrator badge and the
// announcement of an ended login, chat text the server would not take, the other
// competitors' time frames during inspection, the DNF button outside a battle, and names
// whose ampersands Qt would read as shortcut marks.
#include "online/remote_cube_widget.h"
#include "online/battle_widget.h"

#include "battle_screen_fixture.h"
#include "online/battle_flow_rules.h"
#include "online/chat_line.h"
#include "online/online_lobby_widget.h"
#include "online/online_test_helpers.h"
#include "online/online_widget_helpers.h"
#include "storage/battle_replay_summary.h"
#include "storage/database_manager.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTextBrowser>

#include <gtest/gtest.h>

#include <chrono>

namespace korvane {
namespace {

using test::MY_NAME;
using test::wait_until;

constexpr const char* SESSION_ROOM_ID = "room-7";
constexpr const char* BO = "Bo";

// Both seats are taken, one by the user and one by the opponent. Tests that need other roles
// overwrite the lists of the returned room before entering it.
RoomInfo duel_room(const std::string& opponent = BO) { return test::two_seated_room("Duel", MY_NAME, opponent, MY_NAME); }

// Base of the three parameterised fixtures below. Its helpers play the server's part of a battle
// one message at a time, so a test can stop at a chosen stage, and read the screen back through
// the text its widgets show.
class BattleSessionTest : public test::BattleScreenTest {
protected:
    // This logs in but enters no room. Tests of the battle screen call enter() first, while the
    // lobby chat test works straight from this state.
    void SetUp() override {
        open_logged_in(MY_NAME, SESSION_ROOM_ID, &db, [this] {
            use_test_timing();
            count_deliveries({&OnlineNetworkManager::battle_countdown, &OnlineNetworkManager::battle_inspection,
                              &OnlineNetworkManager::battle_start, &OnlineNetworkManager::battle_abort,
                              &OnlineNetworkManager::move_received, &OnlineNetworkManager::solve_started,
                              &OnlineNetworkManager::player_finished, &OnlineNetworkManager::player_dnf,
                              &OnlineNetworkManager::room_updated, &OnlineNetworkManager::battle_result,
                              &OnlineNetworkManager::admin_status_received,
                              &OnlineNetworkManager::announcement_received});
        });
    }

    QString phase_text() const { return child<QLabel>("battle_phase").text(); }
    QString own_time() const { return battle().grid().my_time_label()->text(); }
    // The lookup uses at(), so the name must belong to a competitor of the current room; a name
    // without a label does not yield an empty text.
    QString time_of(const std::string& name) const { return battle().grid().time_labels().at(name)->text(); }
    // isVisibleTo() asks whether the button would show if the battle screen did, so the answer
    // does not depend on a window being on display.
    bool dnf_shown() const { return child<QPushButton>("btn_battle_dnf").isVisibleTo(&battle()); }
    QString chat_text() const { return child<QTextBrowser>("battle_chat_display").toPlainText(); }

    void countdown(std::vector<std::string> players = {MY_NAME, BO}) {
        BattleCountdown c;
        // The start time is in milliseconds and lies 40 ms before the test's wall clock: at 100.0
        // s it is 99960. The countdown is therefore already under way when the message arrives.
        c.t0 = static_cast<std::int64_t>(clock.wall_seconds() * 1000.0) - 40;
        c.players = std::move(players);
        deliver(OnlineMsgType::BATTLE_COUNTDOWN, c.to_payload());
    }
    // The default scramble is a single turn, so the one move R' solves it. Tests that finish a
    // solve depend on that; another scramble needs other closing moves.
    void inspection(const std::string& scramble = "R") {
        BattleInspection i;
        i.scramble = scramble;
        i.scramble_source = "Random State";
        deliver(OnlineMsgType::BATTLE_INSPECTION, i.to_payload());
    }
    // The own turn as a key gives it: queued on the own view first, then timed and sent.
    void turn(const char* move) {
        battle().grid().own_animation().queue_move(move);
        battle().handle_local_move(QString::fromLatin1(move));
    }
    // The order is that of a real battle: the countdown runs for 3 s, then the inspection message
    // opens the 15 s display. On return no move has been made, so the user can still give up.
    void start_battle() {
        countdown();
        timers.advance(3000);
        inspection();
    }
    void send_result(const std::vector<BattleResult>& results) {
        BattleResults r;
        r.results = results;
        deliver(OnlineMsgType::BATTLE_RESULT, r.to_payload());
    }
    // The server goes away; the screen must say so within 3 s.
    void lose_server() {
        // This measures real time, not the hand-driven test timers, because the closed connection
        // is noticed through the event loop.
        const auto since = std::chrono::steady_clock::now();
        server.close();
        // In a void helper, a failed ASSERT ends only the helper. The calling test runs on, and
        // its later checks may then fail as a consequence.
        ASSERT_TRUE(wait_until([&] { return phase_text() == korvane::tr("online_disconnected"); }, 3000));
        EXPECT_LT(test::elapsed_ms(since), 3000);
    }

    // Kept as a member so that the screen stores into the same database the tests query for solves
    // and replays.
    DatabaseManager db{QString(), "replay"};
};

// ---- the end of the connection

enum class LostAt { ROOM, COUNTDOWN, INSPECTION, SOLVING, FINISHED, RESULT };

struct LostCase {
    // Becomes the suffix of the generated test name, so it has to be unique in its list and
    // consist of letters, digits and underscores.
    const char* name;
    LostAt at;
};

class ConnectionLostTest : public BattleSessionTest, public testing::WithParamInterface<LostCase> {};

// Plays a battle up to the given stage, closes the server and checks what is left. The stages
// build on each other, so a later case runs through the steps of the earlier ones.
TEST_P(ConnectionLostTest, the_screen_stops_the_clock_stores_nothing_and_leads_back_to_the_lobby) {
    enter(duel_room());
    const LostAt at = GetParam().at;
    if (at != LostAt::ROOM) countdown();
    // The >= comparisons rely on the order in which LostAt declares its values. A new stage has to
    // be inserted at its place in the battle, or the wrong steps would run for it.
    if (at >= LostAt::INSPECTION) {
        timers.advance(3000);
        inspection("R");
    }
    // Two seconds into the inspection the first turn starts the own solve. Bo's start is delivered
    // as well, so his panel has a solving status that the disconnection must replace.
    if (at >= LostAt::SOLVING) {
        timers.advance(2000);
        turn("U");
        deliver(OnlineMsgType::SOLVE_START, PlayerTimeEvent{BO, 5000}.to_payload());
        timers.advance(1500);
    }
    if (at >= LostAt::FINISHED) {
        // The scramble was R and U has been turned already. U' takes that back and R' undoes the
        // scramble, so the third move finishes the solve.
        turn("U'");
        turn("R'");
        ASSERT_TRUE(battle().flow().own_finished());
    }
    if (at == LostAt::RESULT) {
        send_result({test::battle_result(1, MY_NAME, "WIN", false, 3600, 3),
                     test::battle_result(2, BO, "LOSE", false, 9000, 30)});
        // The dialog stored this battle's solve; losing the server afterwards stores nothing more.
        ASSERT_EQ(db.get_graphic_solves("online").size(), 1u);
    }
    // Read before the server goes, so the comparison below catches both a label changed by the
    // disconnection itself and a clock that still runs afterwards.
    const QString time_before = own_time();

    lose_server();

    EXPECT_EQ(battle().flow().phase(), BattlePhase::IDLE);
    EXPECT_FALSE(battle().flow().is_solving());
    EXPECT_FALSE(battle().flow().countdown_timer().is_active());
    EXPECT_FALSE(battle().flow().solve_timer().is_active());
    // With the recording dropped, nothing of the broken-off battle is left to be stored later.
    EXPECT_FALSE(battle().flow().battle_replay().has_value());
    // Five more seconds on the test timers would move a countdown, inspection or solve display
    // that had not been stopped.
    timers.advance(5000);
    EXPECT_EQ(own_time(), time_before) << "the clock ran on";
    EXPECT_FALSE(dnf_shown());
    EXPECT_FALSE(child<QPushButton>("btn_battle_ready").isEnabled());
    EXPECT_FALSE(child<QPushButton>("btn_battle_seat").isEnabled());
    EXPECT_FALSE(child<QPushButton>("btn_battle_force_start").isVisibleTo(&battle()));
    EXPECT_TRUE(chat_text().contains(korvane::tr("online_disconnected")));
    // Whoever was solving can no longer be followed: no panel says "Solving" on.
    const QString bo_status = battle().grid().remote_cubes().at(BO)->status();
    EXPECT_NE(bo_status, korvane::tr("online_room_solving"));
    // In these two stages Bo had started and not finished, so his status has to change to the
    // disconnected text. In the other stages it is enough that he is not shown as solving.
    if (at == LostAt::SOLVING || at == LostAt::FINISHED) {
        EXPECT_EQ(bo_status, korvane::tr("online_disconnected"));
    }
    // A key does not turn the puzzle or send anything any more.
    battle().handle_local_move(QStringLiteral("R"));
    EXPECT_EQ(battle().flow().phase(), BattlePhase::IDLE);
    // Only the result stage has stored anything, and that was before the loss. One solve and one
    // replay there, and none elsewhere, show that the disconnection neither adds nor removes a
    // record.
    EXPECT_EQ(db.get_graphic_solves("online").size(), at == LostAt::RESULT ? 1u : 0u);
    EXPECT_EQ(db.get_battle_replay_list().size(), at == LostAt::RESULT ? 1u : 0u);

    // Leaving has to work without any answer from the server, since the connection is already
    // gone.
    child<QPushButton>("btn_battle_leave").click();
    EXPECT_EQ(tab->stack()->currentWidget(), tab->lobby());
}

// The lambda turns each case's name into the test's suffix, so a failure reads like
// ".../while_solving" instead of a bare index.
INSTANTIATE_TEST_SUITE_P(BattleSession, ConnectionLostTest,
                         testing::Values(LostCase{"in_the_room", LostAt::ROOM},
                                         LostCase{"in_the_countdown", LostAt::COUNTDOWN},
                                         LostCase{"in_the_inspection", LostAt::INSPECTION},
                                         LostCase{"while_solving", LostAt::SOLVING},
                                         LostCase{"after_the_own_finish", LostAt::FINISHED},
                                         LostCase{"after_the_result", LostAt::RESULT}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(BattleSessionTest, the_badge_and_the_announcement_of_an_ended_login_go_with_it) {
    enter(duel_room());
    deliver(OnlineMsgType::ADMIN_STATUS, AdminStatus{true}.to_payload());
    deliver(OnlineMsgType::ANNOUNCEMENT, Announcement{"Server restarts at noon"}.to_payload());
    // Both must be visible first; otherwise the checks after the loss would pass even if the
    // messages had never been shown.
    ASSERT_TRUE(child<QLabel>("battle_admin_badge").isVisibleTo(&battle()));
    ASSERT_TRUE(child<QLabel>("battle_announcement").isVisibleTo(&battle()));

    lose_server();

    EXPECT_FALSE(child<QLabel>("battle_admin_badge").isVisibleTo(&battle()));
    EXPECT_FALSE(child<QLabel>("battle_announcement").isVisibleTo(&battle()));
    // Hiding is not enough: a text left in the label could return with the next login that shows
    // it.
    EXPECT_TRUE(child<QLabel>("battle_announcement").text().isEmpty());
}

// ---- chat the server would not take

struct ChatCase {
    const char* name;
    QString text;
    // Chooses between two sets of expectations: the line is sent, shown and cleared from the
    // field, or it is kept there with a warning and nothing is sent.
    bool goes_out;
};

class ChatRefusalTest : public BattleSessionTest, public testing::WithParamInterface<ChatCase> {};

// Types the text and clicks the send button as a user would, then compares three places: the input
// field, the chat view and the packets the server received.
TEST_P(ChatRefusalTest, a_line_shows_as_sent_only_when_it_went_out_and_refused_text_stays) {
    const ChatCase& c = GetParam();
    enter(duel_room());
    const auto chat_packets = [this] {
        int n = 0;
        for (const std::string& type : server.types())
            if (type == OnlineMsgType::CHAT) ++n;
        return n;
    };
    // Counting from a baseline keeps the check about this one click, whatever chat packets came
    // before it.
    const int before = chat_packets();

    auto& input = child<QLineEdit>("battle_chat_input");
    input.setText(c.text);
    child<QPushButton>("btn_battle_chat_send").click();

    if (c.goes_out) {
        // The packet reaches the server through the event loop, so its arrival is waited for. The
        // field and the chat view are checked after that.
        ASSERT_TRUE(wait_until([&] { return chat_packets() == before + 1; }));
        EXPECT_TRUE(input.text().isEmpty());
        EXPECT_TRUE(chat_text().contains(c.text));
        return;
    }
    EXPECT_EQ(input.text(), c.text);
    EXPECT_TRUE(chat_text().contains(QString::fromUtf8("⚠ Message too long (at most 500 characters)")));
    EXPECT_FALSE(chat_text().contains(c.text));
    // A packet wrongly queued by the click gets a chance to go out before the count is compared;
    // without this the check could pass too early.
    QCoreApplication::processEvents();
    EXPECT_EQ(chat_packets(), before);
}

INSTANTIATE_TEST_SUITE_P(
    BattleSession, ChatRefusalTest,
    testing::Values(ChatCase{"at_the_limit", QString(500, QLatin1Char('a')), true},
                    ChatCase{"one_over", QString(501, QLatin1Char('a')), false},
                    ChatCase{"twelve_hundred", QString(1200, QLatin1Char('b')), false},
                    // The server counts characters: 500 emoji are 1000 UTF-16 units but pass.
                    ChatCase{"emoji_at_the_limit", QString::fromUtf8("😀").repeated(500), true},
                    ChatCase{"emoji_over", QString::fromUtf8("😀").repeated(501), false}),
    [](const auto& info) { return std::string(info.param.name); });

// Fills the allowed burst, then tries one more line and one command. The extra line must stay in
// the field, while the command goes out although the burst is used up.
TEST_F(BattleSessionTest, lines_typed_faster_than_the_server_takes_them_stay_in_the_field) {
    enter(duel_room());
    auto& input = child<QLineEdit>("battle_chat_input");
    const auto type = [&](const QString& text) {
        input.setText(text);
        child<QPushButton>("btn_battle_chat_send").click();
    };
    for (int i = 1; i <= ChatPace::BURST; ++i) type(QStringLiteral("line %1").arg(i));
    // Each setText() replaces what was there, so this proves only that the last line was taken. An
    // earlier refusal would show up in the list of sent messages at the end.
    ASSERT_TRUE(input.text().isEmpty());
    type(QStringLiteral("one too many"));
    EXPECT_EQ(input.text(), QStringLiteral("one too many"));
    EXPECT_TRUE(chat_text().contains(QString::fromUtf8("⚠ You are sending messages too fast.")));
    EXPECT_FALSE(chat_text().contains(QStringLiteral("one too many")));
    // Commands are not paced by the server.
    type(QStringLiteral("/help"));
    EXPECT_TRUE(input.text().isEmpty());
    ASSERT_TRUE(wait_until([&] {
        int n = 0;
        for (const ReceivedPacket& p : server.packets())
            if (p.type == OnlineMsgType::CHAT) ++n;
        return n == ChatPace::BURST + 1;
    }));
    // The packets are collected again after another pass of the event loop, so one that arrives
    // late appears in the list as an extra entry.
    QCoreApplication::processEvents();
    std::vector<std::string> sent;
    for (const ReceivedPacket& p : server.packets())
        if (p.type == OnlineMsgType::CHAT) sent.push_back(p.payload.value("message", ""));
    // The list is written out for a burst of five, plus the command. If ChatPace::BURST changes,
    // these entries have to change with it.
    EXPECT_EQ(sent, (std::vector<std::string>{"line 1", "line 2", "line 3", "line 4", "line 5", "/help"}));
}

TEST_F(BattleSessionTest, what_the_server_refuses_is_said_in_the_room_chat_as_plain_text) {
    // error_received is not among the signals counted in SetUp(), so the test watches it with its
    // own spy and sends the packet directly.
    QSignalSpy errors(tab->network(), &OnlineNetworkManager::error_received);
    enter(duel_room());
    server.send(OnlinePacket::build(OnlineMsgType::ERROR, ErrorMessage{"Seats do not change <b>now</b>."}.to_payload()));
    ASSERT_TRUE(wait_until([&] { return errors.count() == 1; }));
    // toPlainText() would lose the tags if the view had read the message as HTML. Finding them
    // literally shows that the server's text was inserted as plain text.
    EXPECT_TRUE(chat_text().contains(QString::fromUtf8("⚠ Seats do not change <b>now</b>.")));
}

TEST_F(BattleSessionTest, chat_typed_after_the_server_went_keeps_its_text_in_both_screens) {
    enter(duel_room());
    lose_server();
    auto& input = child<QLineEdit>("battle_chat_input");
    input.setText(QStringLiteral("still there?"));
    // click() does nothing on a disabled button, so the expectations hold whether the screen
    // disables sending or refuses the line.
    child<QPushButton>("btn_battle_chat_send").click();
    EXPECT_EQ(input.text(), QStringLiteral("still there?"));
    EXPECT_FALSE(chat_text().contains(QStringLiteral("still there?")));

    child<QPushButton>("btn_battle_leave").click();
    ASSERT_EQ(tab->stack()->currentWidget(), tab->lobby());
    // The lobby takes no chat while logged out.
    auto* lobby_send = tab->lobby()->findChild<QPushButton*>(QStringLiteral("btn_chat_send"));
    ASSERT_TRUE(lobby_send);
    EXPECT_FALSE(lobby_send->isEnabled());
}

TEST_F(BattleSessionTest, lobby_chat_keeps_an_overlong_line_in_its_field) {
    auto* input = tab->lobby()->findChild<QLineEdit*>(QStringLiteral("txt_chat_input"));
    auto* view = tab->lobby()->findChild<QTextBrowser*>(QStringLiteral("chat_display"));
    ASSERT_TRUE(input && view);
    const QString text(1200, QLatin1Char('c'));
    input->setText(text);
    tab->lobby()->findChild<QPushButton*>(QStringLiteral("btn_chat_send"))->click();
    EXPECT_EQ(input->text(), text);
    EXPECT_TRUE(view->toPlainText().contains(QString::fromUtf8("⚠ Message too long (at most 500 characters)")));
    QCoreApplication::processEvents();
    // The server has seen other packets, such as those of the login, so the test looks through the
    // types instead of expecting an empty list.
    for (const std::string& type : server.types()) EXPECT_NE(type, OnlineMsgType::CHAT);
}

// ---- the others' time frames during inspection

TEST_F(BattleSessionTest, the_opponents_frame_counts_the_inspection_and_never_keeps_a_stale_number) {
    enter(duel_room());
    countdown();
    timers.advance(3000);
    EXPECT_EQ(time_of(BO), QStringLiteral("1"));  // the countdown's last second
    inspection();
    EXPECT_EQ(time_of(BO), QStringLiteral("15"));
    // Five steps of one second take both frames from 15 down to 10 together: the opponent's number
    // follows the same inspection as the own one.
    for (int second = 14; second >= 10; --second) {
        timers.advance(1000);
        EXPECT_EQ(own_time(), QString::number(second));
        EXPECT_EQ(time_of(BO), QString::number(second));
    }
    // Bo starts: his inspection is over, his time is not known here.
    deliver(OnlineMsgType::SOLVE_START, PlayerTimeEvent{BO, 8000}.to_payload());
    // The label may hold spaces instead of being empty, so the text is trimmed before it is
    // compared.
    EXPECT_EQ(time_of(BO).trimmed(), QString());
    // One second later the own frame moves on to 9 while Bo's stays blank, so the tick of the own
    // inspection must skip a competitor who has started.
    timers.advance(1000);
    EXPECT_EQ(own_time(), QStringLiteral("9"));
    EXPECT_EQ(time_of(BO).trimmed(), QString());
    deliver(OnlineMsgType::FINISH, FinishEvent{BO, 4321, 12000}.to_payload());
    // The finish time arrives in milliseconds and is shown in seconds with three decimals: 4321
    // becomes 4.321.
    EXPECT_EQ(time_of(BO), QStringLiteral("4.321"));
}

TEST_F(BattleSessionTest, the_opponents_frame_goes_blank_when_the_own_inspection_display_ends) {
    enter(duel_room());
    start_battle();
    // Four of the 15 seconds are gone, which leaves 11 in Bo's frame. The own first turn must
    // clear that number although no message about Bo has come.
    timers.advance(4000);
    ASSERT_EQ(time_of(BO), QStringLiteral("11"));
    turn("U");  // the own solve starts
    EXPECT_EQ(time_of(BO).trimmed(), QString());
    timers.advance(3000);
    EXPECT_EQ(time_of(BO).trimmed(), QString());
    deliver(OnlineMsgType::DNF, PlayerTimeEvent{BO, 20000}.to_payload());
    EXPECT_EQ(time_of(BO), QStringLiteral("DNF"));
}

TEST_F(BattleSessionTest, a_spectator_sees_every_competitor_count_the_inspection) {
    // The room is built with the user seated, then its lists are replaced: the user stays among
    // the players but is missing from the seated ones, which makes them a spectator.
    RoomInfo r = duel_room("Cy");
    r.players = {"Cy", BO, MY_NAME};
    r.seated_list = {"Cy", BO};
    r.host_name = "Cy";
    enter(r);
    countdown({"Cy", BO});
    timers.advance(3000);
    inspection();
    timers.advance(3000);
    EXPECT_EQ(time_of("Cy"), QStringLiteral("12"));
    EXPECT_EQ(time_of(BO), QStringLiteral("12"));
    timers.advance(14000);  // 17 s: the spectator's own inspection display ends
    EXPECT_EQ(time_of("Cy").trimmed(), QString());
    EXPECT_EQ(time_of(BO).trimmed(), QString());
    // A spectator has no inspection of their own to run out: no DNF in the phase line.
    EXPECT_EQ(phase_text(), korvane::tr("online_room_solving"));
    // A DNF packet sent by mistake would need a moment to arrive, so the test waits briefly before
    // it looks through what the server received.
    test::settle(50);
    for (const ReceivedPacket& p : server.packets()) EXPECT_NE(p.type, OnlineMsgType::DNF);
}

// ---- DNF (Give up) only while the user can give up

enum class Then { ABORT, LEAVE_AND_COME_BACK, OWN_FINISH, GIVE_UP, RAN_OUT };

struct DnfCase {
    const char* name;
    Then then;
};

class DnfButtonTest : public BattleSessionTest, public testing::WithParamInterface<DnfCase> {};

// Each case takes away the possibility of giving up in another way. The button is first seen to be
// shown, and the last check, common to all cases, expects it gone.
TEST_P(DnfButtonTest, the_button_is_gone_once_giving_up_means_nothing) {
    enter(duel_room());
    start_battle();
    ASSERT_TRUE(dnf_shown());
    switch (GetParam().then) {
    case Then::ABORT:
        deliver(OnlineMsgType::BATTLE_ABORT, BattleAbort{"Bo left"}.to_payload());
        ASSERT_EQ(phase_text(), QStringLiteral("Bo left"));
        // The server's next room update while waiting brings nothing of the battle back.
        deliver(OnlineMsgType::ROOM_UPDATE, duel_room().to_payload());
        break;
    // Entering the same room again must start from a clean screen, without the button of the
    // battle that was left running.
    case Then::LEAVE_AND_COME_BACK:
        child<QPushButton>("btn_battle_leave").click();
        ASSERT_EQ(tab->stack()->currentWidget(), tab->lobby());
        enter(duel_room());
        break;
    case Then::OWN_FINISH:
        // This one move both starts and finishes the solve, because it undoes the scramble R.
        turn("R'");
        ASSERT_TRUE(battle().flow().own_finished());
        // A DNF now would show a DNF that the server never counts.
        EXPECT_FALSE(battle().flow().can_give_up());
        EXPECT_NE(own_time(), QStringLiteral("DNF"));
        break;
    case Then::GIVE_UP:
        child<QPushButton>("btn_battle_dnf").click();
        EXPECT_EQ(own_time(), QStringLiteral("DNF"));
        break;
    case Then::RAN_OUT:
        // The display counts 15 s and the DNF is expected 2 s after it reaches its end, hence 17 s
        // without a move.
        timers.advance(17000);
        EXPECT_EQ(own_time(), QStringLiteral("DNF"));
        break;
    }
    EXPECT_FALSE(dnf_shown());
}

INSTANTIATE_TEST_SUITE_P(BattleSession, DnfButtonTest,
                         testing::Values(DnfCase{"after_an_abort", Then::ABORT},
                                         DnfCase{"after_leaving_and_entering_again", Then::LEAVE_AND_COME_BACK},
                                         DnfCase{"after_the_own_finish", Then::OWN_FINISH},
                                         DnfCase{"after_giving_up", Then::GIVE_UP},
                                         DnfCase{"after_the_inspection_ran_out", Then::RAN_OUT}),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- names as they are

TEST_F(BattleSessionTest, a_name_with_ampersands_shows_as_it_is_in_every_title) {
    const std::string name = "Alice <&> \"Q\" & Co";
    const QString shown = QString::fromStdString(name);
    enter(duel_room(name));
    std::vector<const QGroupBox*> titled;
    // findChildren() also returns hidden boxes, so the keyboard box is found while the chat is
    // showing. The search word has no ampersand and matches an escaped title as well as a raw one.
    for (const QGroupBox* g : battle().findChildren<QGroupBox*>())
        if (g->title().contains(QStringLiteral("Alice"))) titled.push_back(g);
    // The opponent's panel and its keyboard box (shown while the chat is hidden).
    ASSERT_EQ(titled.size(), 2u);
    for (const QGroupBox* g : titled) {
        SCOPED_TRACE(g->objectName().toStdString());
        // Qt shows "&&" as one "&" and takes no shortcut from it.
        EXPECT_EQ(g->title(), QStringLiteral("Alice <&&> \"Q\" && Co"));
        EXPECT_TRUE(QKeySequence::mnemonic(g->title()).isEmpty());
    }
    // The name label shows the raw name; only group box titles have their ampersands doubled.
    EXPECT_EQ(battle().grid().competitor_panels().at(name).name_label->text(), shown);

    // Hiding and showing names again gives the same titles.
    child<QCheckBox>("chk_battle_hide_names").setChecked(true);
    child<QCheckBox>("chk_battle_hide_names").setChecked(false);
    // The title has to be built from the name each time. Escaping the title already shown would
    // turn each "&&" into "&&&&".
    EXPECT_EQ(battle().grid().competitor_panels().at(name).group->title(), QStringLiteral("Alice <&&> \"Q\" && Co"));
}

// Checks the escaping function alone, without a screen or server. Each ampersand is doubled on its
// own, so an existing pair becomes four and is not taken as already escaped.
TEST(LiteralTitleTest, every_ampersand_is_doubled_and_nothing_else_changes) {
    struct Case {
        const char* in;
        const char* out;
    };
    constexpr Case cases[] = {
        {"Alice <&> \"Q\"", "Alice <&&> \"Q\""},
        {"&&", "&&&&"},
        {"&", "&&"},
        {"plain", "plain"},
        {"", ""},
    };
    for (const Case& c : cases) {
        // Names the input in a failure message, since all cases share the same two checks.
        SCOPED_TRACE(c.in);
        const QString title = literal_title(QString::fromUtf8(c.in));
        EXPECT_EQ(title, QString::fromUtf8(c.out));
        EXPECT_TRUE(QKeySequence::mnemonic(title).isEmpty());
    }
}

}  // namespace
}  // namespace korvane
