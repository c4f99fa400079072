// The end of a battle on the battle screen against the loopback battle server: the
// screen at rest, the user's solve and the battle's record stored before the result
// dialog shows, a repeated result, the manual replay choice, spectators, the server's
// record, the seat given up after a DNF, and the dialog's cards.
#include "online/battle_widget.h"

#include "battle_screen_fixture.h"
#include "core/settings_manager.h"
#include "core/translation_manager.h"
#include "online/battle_result_dialog.h"
#include "online/loopback_battle_server.h"
#include "protocol/online_codes.h"
#include "online/online_tab.h"
#include "online/stepped_timer_group.h"
#include "storage/battle_replay_summary.h"
#include "storage/database_manager.h"
#include "support/temp_dir.h"
#include "support/test_clock.h"
#include "online/online_test_helpers.h"

#include <QApplication>
#include <QCheckBox>
#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QThread>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>

namespace korvane {
namespace {

using test::MY_NAME;

using test::LoopbackBattleServer;

constexpr const char* RESULT_ROOM_ID = "room-4";

using test::wait_until;

// The first player becomes the host, so players must not be empty. A name in players but not in
// seated is a spectator.
RoomInfo result_room(std::vector<std::string> players, std::vector<std::string> seated, bool allow_spectators = true) {
    RoomInfo r;
    r.room_name = "Result room";
    r.cube_size = 3;
    r.players = std::move(players);
    r.seated_list = std::move(seated);
    // Reads the stored list, because the parameter has already been moved from.
    r.host_name = r.players.front();
    r.allow_spectators = allow_spectators;
    return r;
}

using test::battle_result;

// Returns the text colour set in a widget's own style sheet, or an empty string when it sets none
// there. Colours inherited from a parent's sheet are not seen.
std::string style_color(const QWidget& widget) {
    const QString style = widget.styleSheet();
    // The space in front of "color" matters: in "background-color: " a hyphen stands there, so a
    // background is not mistaken for the text colour.
    const int at = style.indexOf(QStringLiteral(" color: "));
    // The 8 is the length of " color: ". With the match at 10 and the next semicolon at 25, the
    // value starts at 18 and is 25 - 10 - 8 = 7 characters long, just right for "#55AAFF".
    return at < 0 ? std::string() : style.mid(at + 8, style.indexOf(';', at) - at - 8).toStdString();
}

// Drives the screen by messages and moves its timers by hand, so a wait of seconds takes no real
// time. Solves and replays are then read back through the same database handle the screen was
// given.
class BattleResultTest : public test::BattleScreenTest {
protected:
    // The seat timer is replaced by one from the stepped group; without that, the six seconds
    // before a seat is given up would have to pass for real.
    void SetUp() override {
        open_logged_in(MY_NAME, RESULT_ROOM_ID, &db, [this] {
            use_test_timing();
            battle().set_seat_leave_timer(timers.make());
            count_deliveries({&OnlineNetworkManager::battle_countdown, &OnlineNetworkManager::battle_inspection,
                              &OnlineNetworkManager::battle_result, &OnlineNetworkManager::room_updated});
        });
    }

    // Closed dialogs can remain children of the screen until they are deleted, so visibility
    // decides, not mere presence. Returns null when none is open.
    BattleResultDialog* open_dialog() const {
        for (auto* dialog : battle().findChildren<BattleResultDialog*>())
            if (dialog->isVisible()) return dialog;
        return nullptr;
    }
    // Closes by the OK button as a user would, then waits until no dialog is visible. A fatal
    // failure in here leaves only this helper; the calling test goes on.
    void close_dialog() {
        BattleResultDialog* dialog = open_dialog();
        ASSERT_NE(dialog, nullptr);
        dialog->findChild<QPushButton*>(QStringLiteral("btn_result_ok"))->click();
        ASSERT_TRUE(wait_until([&] { return open_dialog() == nullptr; }));
    }

    // Plays the opening of a battle: countdown, three stepped seconds, then inspection with the
    // scramble. This is what gives the screen an own recording of two events and the scramble that
    // a stored solve carries, so it must come before send_result wherever storing is expected.
    void start_battle(const std::string& scramble, std::vector<std::string> players) {
        BattleCountdown c;
        // The start time is sent in whole milliseconds taken from the test clock: 12.5 seconds
        // become 12500.
        c.t0 = static_cast<std::int64_t>(clock.wall_seconds() * 1000.0);
        c.players = std::move(players);
        deliver(OnlineMsgType::BATTLE_COUNTDOWN, c.to_payload());
        timers.advance(3000);
        BattleInspection i;
        i.scramble = scramble;
        i.scramble_source = "Random State";
        deliver(OnlineMsgType::BATTLE_INSPECTION, i.to_payload());
    }
    // The results travel as a payload, as from a real server. The tests look for the dialog
    // straight after this returns, so they count on the message having been handled by then.
    void send_result(const BattleResults& results) { deliver(OnlineMsgType::BATTLE_RESULT, results.to_payload()); }

    std::vector<GraphicSolveRow> online_solves() { return db.get_graphic_solves("online"); }
    // Copies out the packets of one type that the server has received. The list covers the whole
    // test so far, so the counts in the tests are totals, not what the last step added.
    std::vector<ReceivedPacket> sent(std::string_view type) const {
        std::vector<ReceivedPacket> out;
        for (const ReceivedPacket& p : server.packets())
            if (p.type == type) out.push_back(p);
        return out;
    }

    // gtest builds the fixture anew for each test, so no rows carry over from one test to another.
    // Within a test they add up, which is why later checks expect growing counts.
    DatabaseManager db{QString(), "replay"};
};

// The user comes second with 12345 ms and Bo wins; the tests look for just these values in the
// stored rows. No server record is set, so the replay has to come from the own recording.
BattleResults fixture_results() {
    BattleResults r;
    r.results = {battle_result(1, "Bo", "WIN", false, 9000, 31), battle_result(2, MY_NAME, "LOSE", false, 12345, 40)};
    return r;
}

// Follows one result through storing, the screen's reset, a repeat and a further battle. Solve and
// replay are read while the dialog is still open, which shows that neither waits for the user to
// close it.
TEST_F(BattleResultTest, a_result_stores_the_solve_and_the_replay_before_the_dialog_and_a_repeat_stores_nothing) {
    enter(result_room({MY_NAME, "Bo"}, {MY_NAME, "Bo"}));
    start_battle("R U R' F2", {MY_NAME, "Bo"});
    // The spy has to exist before the result is sent, since it counts only signals emitted during
    // its life.
    QSignalSpy saved(&battle(), &BattleWidget::replay_saved);

    send_result(fixture_results());
    // The dialog is still open, and everything is stored already.
    ASSERT_NE(open_dialog(), nullptr);
    EXPECT_TRUE(open_dialog()->isModal());
    // Time and penalty come from the user's entry in the results, the scramble from the inspection
    // message and the cube size from the room.
    const auto solves = online_solves();
    ASSERT_EQ(solves.size(), 1u);
    EXPECT_EQ(solves[0].time_ms, 12345);
    EXPECT_EQ(solves[0].penalty, 0);
    EXPECT_EQ(solves[0].scramble, "R U R' F2");
    EXPECT_EQ(solves[0].cube_size, 3);
    EXPECT_EQ(solves[0].source, "online");
    EXPECT_EQ(solves[0].session_name, "Online Mode");
    const auto replays = db.get_battle_replay_list();
    ASSERT_EQ(replays.size(), 1u);
    EXPECT_EQ(replays[0].room_name, "Result room");
    EXPECT_EQ(replays[0].scramble, "R U R' F2");
    EXPECT_EQ(replays[0].winner_name, "Bo");
    // Compares with the JSON sent by the server, so the stored results must keep their order and
    // fields unchanged.
    EXPECT_EQ(replays[0].results, fixture_results().to_payload()["results"]);
    // The list row is a summary; the events are loaded separately by the row's id.
    const auto stored = load_stored_battle_replay(db, replays[0].id);
    ASSERT_TRUE(stored);
    ASSERT_EQ(stored->events.size(), 2u);  // the own recording
    EXPECT_EQ(stored->events[1].type, "INSPECTION_START");
    EXPECT_EQ(saved.count(), 1);

    // The screen at rest.
    EXPECT_EQ(battle().flow().phase(), BattlePhase::IDLE);
    EXPECT_EQ(child<QLabel>("battle_phase").text(), "Battle Result");
    EXPECT_EQ(style_color(child<QLabel>("battle_phase")), "#55AAFF");
    // The recording is dropped with the result, so the repeat further down finds none to store.
    EXPECT_FALSE(battle().flow().battle_replay().has_value());
    EXPECT_FALSE(battle().flow().countdown_timer().is_active());
    auto& ready = child<QPushButton>("btn_battle_ready");
    EXPECT_TRUE(ready.isEnabled());
    EXPECT_FALSE(ready.isChecked());
    EXPECT_EQ(ready.text(), "Ready");
    EXPECT_TRUE(child<QPushButton>("btn_battle_seat").isEnabled());
    // isHidden asks about the button's own state and does not depend on whether its window is
    // shown.
    EXPECT_TRUE(child<QPushButton>("btn_battle_dnf").isHidden());
    EXPECT_TRUE(child<QLabel>("battle_scramble").text().isEmpty());
    close_dialog();

    // The server sends the same result again: a dialog, but no second row of either.
    send_result(fixture_results());
    ASSERT_NE(open_dialog(), nullptr);
    EXPECT_EQ(online_solves().size(), 1u);
    EXPECT_EQ(db.get_battle_replay_list().size(), 1u);
    EXPECT_EQ(saved.count(), 1);
    close_dialog();
    // This user finished the battle, so closing the dialog must neither start the seat timer nor
    // send a leave message. The DNF test below covers the opposite case.
    EXPECT_EQ(sent(OnlineMsgType::SEAT_LEAVE).size(), 0u);
    EXPECT_FALSE(battle().seat_leave_timer().is_active());

    // The next battle stores again.
    start_battle("D2 L", {MY_NAME, "Bo"});
    // These results equal the earlier ones to the last value, yet they are stored. A repeat is
    // therefore told by whether a new battle has started, not by comparing contents.
    send_result(fixture_results());
    EXPECT_EQ(online_solves().size(), 2u);
    EXPECT_EQ(db.get_battle_replay_list().size(), 2u);
    close_dialog();
}

// Runs three battles in one room: saved by the button, declined, and saved automatically after the
// setting is switched back. Solve rows grow with the battles, while a replay row appears only
// where one was wanted.
TEST_F(BattleResultTest, the_manual_choice_stores_the_replay_only_on_the_users_word) {
    SettingsManager::instance().online_replay_auto_save = false;
    enter(result_room({MY_NAME, "Bo"}, {MY_NAME, "Bo"}));
    start_battle("R U", {MY_NAME, "Bo"});
    QSignalSpy saved(&battle(), &BattleWidget::replay_saved);
    send_result(fixture_results());
    ASSERT_NE(open_dialog(), nullptr);
    EXPECT_EQ(online_solves().size(), 1u);  // the solve is stored in any case
    EXPECT_TRUE(db.get_battle_replay_list().empty());
    EXPECT_EQ(saved.count(), 0);

    // A fresh lookup in the open dialog, since each result brings its own dialog and button.
    auto* save = open_dialog()->findChild<QPushButton*>(QStringLiteral("btn_save_replay"));
    ASSERT_NE(save, nullptr);
    EXPECT_EQ(save->text(), "Save Replay");
    // The click stores the replay at once, with the dialog still open. The button is then
    // disabled, so a second click cannot add another row.
    save->click();
    EXPECT_EQ(db.get_battle_replay_list().size(), 1u);
    EXPECT_EQ(saved.count(), 1);
    EXPECT_FALSE(save->isEnabled());
    EXPECT_EQ(save->text(), "Replay saved.");
    close_dialog();

    // Declined (closed without saving): nothing stored.
    start_battle("F B", {MY_NAME, "Bo"});
    send_result(fixture_results());
    close_dialog();
    EXPECT_EQ(db.get_battle_replay_list().size(), 1u);
    // The second solve is there although its replay was declined; the choice concerns replays
    // only.
    EXPECT_EQ(online_solves().size(), 2u);

    // With the automatic choice the dialog offers nothing.
    SettingsManager::instance().online_replay_auto_save = true;
    start_battle("L2", {MY_NAME, "Bo"});
    send_result(fixture_results());
    // The setting changed between two battles on the same screen, so it has to be read for each
    // result and not once at the start.
    EXPECT_EQ(open_dialog()->findChild<QPushButton*>(QStringLiteral("btn_save_replay")), nullptr);
    close_dialog();
}

// The seat is given up in stages: the DNF button sets a flag, the result clears it, closing the
// dialog starts the timer, and the timer sends the leave message after 6000 ms. Starting it
// earlier could take the seat while the user is still reading the result.
TEST_F(BattleResultTest, a_user_who_gave_up_stores_a_dnf_and_loses_the_seat_six_seconds_after_the_dialog) {
    enter(result_room({MY_NAME, "Bo"}, {MY_NAME, "Bo"}));
    start_battle("R U", {MY_NAME, "Bo"});
    child<QPushButton>("btn_battle_dnf").click();
    ASSERT_TRUE(battle().flow().auto_leave_seat_after_result());

    BattleResults results;
    // The time given with the DNF, 4321 ms, lies in the accepted range, so a solve is stored with
    // penalty -1.
    results.results = {battle_result(1, "Bo", "WIN", false, 9000), battle_result(2, MY_NAME, "DNF", true, 4321)};
    send_result(results);
    const auto solves = online_solves();
    ASSERT_EQ(solves.size(), 1u);
    EXPECT_EQ(solves[0].time_ms, 4321);
    EXPECT_EQ(solves[0].penalty, -1);
    // The flag belongs to this battle only; left set, it would cost the user the seat after the
    // next result too.
    EXPECT_FALSE(battle().flow().auto_leave_seat_after_result());
    EXPECT_FALSE(battle().seat_leave_timer().is_active());  // counted from the dialog's close

    close_dialog();
    EXPECT_TRUE(battle().seat_leave_timer().is_active());
    // One millisecond short of the limit, then the last one: 5999 + 1 = 6000. Together the two
    // steps pin the delay exactly.
    timers.advance(5999);
    EXPECT_TRUE(sent(OnlineMsgType::SEAT_LEAVE).empty());
    timers.advance(1);
    // The timer is stepped by hand, but the packet crosses a real loopback connection, so its
    // arrival has to be awaited.
    ASSERT_TRUE(wait_until([&] { return sent(OnlineMsgType::SEAT_LEAVE).size() == 1u; }));
    EXPECT_FALSE(child<QPushButton>("btn_battle_seat").isChecked());
    EXPECT_FALSE(battle().seat_leave_timer().is_active());
    // Two more periods of six seconds pass, which would show a timer that repeats.
    timers.advance(12000);
    // The condition is never true, so this simply keeps waiting for its limit and gives a stray
    // second packet the chance to arrive.
    wait_until([] { return false; }, 100);
    EXPECT_EQ(sent(OnlineMsgType::SEAT_LEAVE).size(), 1u);

    // A DNF without a time stores no solve.
    start_battle("F", {MY_NAME, "Bo"});
    // Entry 1 is the user's; it keeps its DNF flag and loses only the time. The count of solves
    // stays at 1.
    results.results[1].time_ms = 0;
    send_result(results);
    EXPECT_EQ(online_solves().size(), 1u);
    close_dialog();
}

// The closed room has to come first because both rounds share one database: its check expects 0
// replays and the open room's then 1. In the other order the closed room would find the earlier
// row.
TEST_F(BattleResultTest, spectators_store_no_solve_and_keep_a_closed_rooms_battle_unstored) {
    for (const bool open : {false, true}) {
        SCOPED_TRACE(open ? "open room" : "closed room");
        // The user is in the room but neither seated nor among the countdown's players, and that
        // makes a spectator even though the results hold an entry with the user's name.
        enter(result_room({"Bo", "Cy", MY_NAME}, {"Bo", "Cy"}, open));
        start_battle(open ? "R" : "U", {"Bo", "Cy"});
        BattleResults results;
        results.results = {battle_result(1, "Bo", "WIN", false, 9000), battle_result(2, "Cy", "LOSE", false, 9500),
                           battle_result(3, MY_NAME, "LOSE", false, 1000)};  // a stray own entry: still a spectator
        send_result(results);
        EXPECT_TRUE(online_solves().empty());
        EXPECT_EQ(db.get_battle_replay_list().size(), open ? 1u : 0u);
        EXPECT_FALSE(battle().flow().battle_replay().has_value());
        if (!open) {
            ASSERT_NE(battle().grid().spectate_blocked_label(), nullptr);
            EXPECT_EQ(battle().grid().spectate_blocked_label()->text(), "Spectating disabled for this room.");
        }
        close_dialog();
        // The next round enters a room again, so this one must be left first; the check makes sure
        // the battle page is no longer in front.
        child<QPushButton>("btn_battle_leave").click();
        ASSERT_NE(tab->stack()->currentWidget(), tab->battle());
    }
}

// The two sources are told apart by values only one of them has: the name "Server room" and a
// third event at 5000. The events arrive as 3000, 0, 5000 and must be stored as 0, 3000, 5000.
TEST_F(BattleResultTest, the_servers_record_is_stored_in_place_of_the_own_recording) {
    enter(result_room({MY_NAME, "Bo"}, {MY_NAME, "Bo"}));
    start_battle("R U", {MY_NAME, "Bo"});
    BattleResults results = fixture_results();
    results.replay_data = OnlinePayload::parse(
        R"({"scramble":"R U","room_name":"Server room","battle_date":1700000000.5,"cube_size":3,)"
        R"("players":[{"id":"Bo","name":"Bo"},{"id":"Ayaka","name":"Ayaka"}],)"
        R"("events":[{"t":3000,"type":"INSPECTION_START"},{"t":0,"type":"COUNTDOWN_START"},)"
        R"({"t":5000,"type":"MOVE","player":"Bo","val":"R"}]})");
    send_result(results);
    const auto replays = db.get_battle_replay_list();
    ASSERT_EQ(replays.size(), 1u);
    EXPECT_EQ(replays[0].room_name, "Server room");
    EXPECT_EQ(replays[0].player_count, 2);
    const auto stored = load_stored_battle_replay(db, replays[0].id);
    ASSERT_TRUE(stored);
    ASSERT_EQ(stored->events.size(), 3u);
    EXPECT_EQ(stored->events[0].type, "COUNTDOWN_START");  // sorted by time
    EXPECT_EQ(stored->events[2].val, "R");
    close_dialog();
}

// Uses a second tab built with a null database. The result must still reach the user, but
// replay_saved must not be emitted, since nothing was saved.
TEST_F(BattleResultTest, without_a_storage_handle_nothing_is_stored_or_announced) {
    OnlineTab bare(nullptr);
    BattleWidget& screen = *bare.battle();
    QSignalSpy saved(&screen, &BattleWidget::replay_saved);
    // The bare tab has no connection; its screen's handler is driven through its client's signal.
    emit bare.network()->battle_result(fixture_results().to_payload());
    EXPECT_EQ(saved.count(), 0);
    EXPECT_EQ(screen.findChildren<BattleResultDialog*>().size(), 1);  // the results are still shown
    EXPECT_TRUE(online_solves().empty());
}

// Hidden names stay hidden at the end: each opponent's card shows the number its panel
// and time frame showed, the user's own card the user's name; with names shown the cards
// show the names. KORVANE_HIDDEN_RESULT_SHOT names a PNG of the hidden-names dialog.
TEST_F(BattleResultTest, with_hidden_names_the_result_cards_show_the_panels_numbers) {
    // The order in the room is Bo, the user, Cy, so Bo is number 1 and Cy number 3.
    enter(result_room({"Bo", MY_NAME, "Cy"}, {"Bo", MY_NAME, "Cy"}));
    child<QCheckBox>("chk_battle_hide_names").setChecked(true);
    BattleResults results;
    // A player who left the room before the end has no number on the screen.
    results.results = {battle_result(1, "Cy", "WIN", false, 9000), battle_result(2, "Bo", "LOSE", false, 11000),
                       battle_result(3, MY_NAME, "LOSE", false, 12345, 40), battle_result(4, "Dee", "DNF", true, 0)};
    struct Case {
        bool hide;
        std::vector<QString> names;
    };
    // Cy wins and yet reads "Player 3": the number follows the room's order, not the place, or a
    // card would not match the panel seen during the battle. The user's own card keeps its name in
    // both cases.
    const Case cases[] = {
        {true, {"Player 3", "Player 1", QString::fromUtf8("Ayaka  ← YOU"), "Player 4"}},
        {false, {"Cy", "Bo", QString::fromUtf8("Ayaka  ← YOU"), "Dee"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.hide ? "hidden" : "shown");
        child<QCheckBox>("chk_battle_hide_names").setChecked(c.hide);
        // The label is looked up by the real name in both modes; only the text it shows changes.
        EXPECT_EQ(battle().grid().time_row()->name_labels().at("Bo")->text(), c.hide ? "Player 1" : "Bo");
        start_battle("R U", {"Bo", MY_NAME, "Cy"});
        send_result(results);
        BattleResultDialog* dialog = open_dialog();
        ASSERT_NE(dialog, nullptr);
        std::vector<QString> shown;
        // The comparison depends on order, so the labels must come in the order of the cards,
        // which is that of the results.
        for (QLabel* name : dialog->findChildren<QLabel*>(QStringLiteral("lbl_name"))) shown.push_back(name->text());
        EXPECT_EQ(shown, c.names);
        if (const char* path = std::getenv("KORVANE_HIDDEN_RESULT_SHOT"); path && c.hide) {
            dialog->resize(520, dialog->sizeHint().height());
            EXPECT_TRUE(dialog->grab().save(QString::fromLocal8Bit(path)));
        }
        close_dialog();
    }
}

// ---- the dialog

QLabel* card_label(QWidget* card, const char* name) { return card->findChild<QLabel*>(QString::fromLatin1(name)); }

// Builds the dialog alone, without a screen or server, once for each theme. Language and settings
// are shared by the whole process, so the test sets both itself and puts them back at the end.
TEST(BattleResultDialogTest, cards_show_places_names_statuses_and_times) {
    test::TempDataDir dir;
    TranslationManager::set_language("en");
    SettingsManager::reset_instance_for_tests(dir.file(QStringLiteral("app_settings.json")));
    for (const bool dark : {true, false}) {
        SCOPED_TRACE(dark ? "dark" : "light");
        // Set before the dialog is built, as each round makes a new one and expects this theme's
        // colours in it.
        SettingsManager::instance().dark_mode = dark;
        // Carries a name and nothing else, so whatever its card shows besides comes from the
        // defaults of from_payload. The tags in the name would turn into bold text if the label
        // read it as rich text.
        OnlinePayload partial = OnlinePayload::object();
        partial["player"] = "<b>Nameless</b>";
        const std::vector<BattleResult> results = {
            battle_result(1, "Bo", "WIN", false, 9000, 31), battle_result(2, MY_NAME, "LOSE", false, 12345, 40),
            battle_result(3, "Cy", "DNF", true, 0), BattleResult::from_payload(partial)};
        BattleResultDialog dialog(results, MY_NAME);
        EXPECT_EQ(dialog.windowTitle(), "Battle Result");
        EXPECT_GE(dialog.minimumWidth(), 480);
        EXPECT_GE(dialog.minimumHeight(), 300);
        EXPECT_EQ(dialog.findChild<QLabel*>(QStringLiteral("lbl_result_title"))->text(),
                  QString::fromUtf8("⚔  Battle Result  ⚔"));

        auto* own = dialog.findChild<QFrame*>(QStringLiteral("own_result_card"));
        ASSERT_NE(own, nullptr);
        EXPECT_EQ(card_label(own, "lbl_medal")->text(), QString::fromUtf8("🥈"));
        EXPECT_EQ(card_label(own, "lbl_place")->text(), "2nd");
        EXPECT_EQ(card_label(own, "lbl_name")->text(), QString::fromUtf8("Ayaka  ← YOU"));
        EXPECT_EQ(card_label(own, "lbl_status")->text(), "LOSE");
        EXPECT_EQ(style_color(*card_label(own, "lbl_status")), "#FF5555");
        EXPECT_EQ(card_label(own, "lbl_time")->text(), "12.345s");
        // The time takes the card's accent, which differs by theme for second place, while the
        // border checked below stays #C0C0C0 in both.
        EXPECT_EQ(style_color(*card_label(own, "lbl_time")), dark ? "#C0C0C0" : "#757575");
        EXPECT_EQ(card_label(own, "lbl_moves")->text(), "40 moves");
        EXPECT_GE(own->minimumHeight(), 90);
        EXPECT_TRUE(own->styleSheet().contains(QStringLiteral("border: 3px solid #C0C0C0")));

        // The name has to match in full, so the card named own_result_card is not among these.
        // They come in the order of the results: Bo, Cy, the partial one.
        const auto others = dialog.findChildren<QFrame*>(QStringLiteral("result_card"));
        ASSERT_EQ(others.size(), 3);
        const QString dim = dark ? QStringLiteral("#666680") : QStringLiteral("#999");
        EXPECT_EQ(card_label(others[0], "lbl_place")->text(), "1st");
        EXPECT_EQ(card_label(others[0], "lbl_status")->text(), "WIN");
        EXPECT_EQ(style_color(*card_label(others[0], "lbl_status")), dim.toStdString());
        EXPECT_EQ(card_label(others[0], "lbl_moves"), nullptr);  // moves on the own card only
        EXPECT_EQ(card_label(others[1], "lbl_time")->text(), "DNF");
        EXPECT_EQ(style_color(*card_label(others[1], "lbl_time")), dim.toStdString());
        // A partial result: 99th, no medal, "?" time 0, no status; the name as plain text.
        EXPECT_EQ(card_label(others[2], "lbl_place")->text(), "99th");
        EXPECT_EQ(card_label(others[2], "lbl_medal"), nullptr);
        EXPECT_EQ(card_label(others[2], "lbl_status"), nullptr);
        EXPECT_EQ(card_label(others[2], "lbl_name")->text(), "<b>Nameless</b>");
        EXPECT_EQ(card_label(others[2], "lbl_name")->textFormat(), Qt::PlainText);
        EXPECT_EQ(card_label(others[2], "lbl_time")->text(), "0.000s");
        EXPECT_TRUE(others[2]->styleSheet().contains(QStringLiteral("border: 1px solid")));
    }
    // The own DNF in red, the winner's line.
    BattleResultDialog dnf({battle_result(1, MY_NAME, "WIN", false, 5000), battle_result(2, "Bo", "DNF", true, 0)}, MY_NAME);
    auto* own = dnf.findChild<QFrame*>(QStringLiteral("own_result_card"));
    EXPECT_EQ(card_label(own, "lbl_status")->text(), QString::fromUtf8("🏆 WINNER!"));
    // The label is left out rather than showing a zero; this result was made without a move count.
    EXPECT_EQ(card_label(own, "lbl_moves"), nullptr);  // no moves counted
    // The user's DNF carries 7000 ms to show that the time is not printed, and that the text is
    // red instead of the silver of second place.
    BattleResultDialog own_dnf({battle_result(1, "Bo", "WIN", false, 5000), battle_result(2, MY_NAME, "DNF", true, 7000)}, MY_NAME);
    own = own_dnf.findChild<QFrame*>(QStringLiteral("own_result_card"));
    EXPECT_EQ(card_label(own, "lbl_time")->text(), "DNF");
    EXPECT_EQ(style_color(*card_label(own, "lbl_time")), "#FF5555");
    EXPECT_EQ(card_label(own, "lbl_status")->text(), QString::fromUtf8("❌ DNF"));
    // Tests that run later in the process would otherwise keep these settings and the English
    // texts.
    SettingsManager::clear_instance_for_tests();
    TranslationManager::set_language("ja");
}

// Renders the dialog of a four-player result to the PNG named by KORVANE_BATTLE_RESULT_SHOT,
// for looking at it; skipped without it.
TEST(BattleResultDialogTest, result_dialog_screenshot) {
    const char* path = std::getenv("KORVANE_BATTLE_RESULT_SHOT");
    // Skipping returns from the test here, before any shared state is touched, so there is nothing
    // to restore.
    if (!path) GTEST_SKIP() << "KORVANE_BATTLE_RESULT_SHOT not set";
    test::TempDataDir dir;
    TranslationManager::set_language("en");
    SettingsManager::reset_instance_for_tests(dir.file(QStringLiteral("app_settings.json")));
    BattleResultDialog dialog({battle_result(1, "Bo", "WIN", false, 9000, 31), battle_result(2, MY_NAME, "LOSE", false, 12345, 40),
                               battle_result(3, "Cy", "LOSE", false, 15020), battle_result(4, "Dee", "DNF", true, 0)},
                              MY_NAME);
    // Only makes the save button appear in the picture; the callback is never run. It must come
    // before the resize, so that the height hint is taken with the button in place.
    dialog.offer_replay_save([] { return true; });
    dialog.resize(520, dialog.sizeHint().height());
    EXPECT_TRUE(dialog.grab().save(QString::fromLocal8Bit(path)));
    SettingsManager::clear_instance_for_tests();
    TranslationManager::set_language("ja");
}

}  // namespace
}  // namespace korvane
