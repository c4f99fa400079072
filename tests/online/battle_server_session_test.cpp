// Online tabs against the real battle server program, as users meet it: the server killed
// in the middle of a battle, a new login after the server came back, chat the server
// refuses, a display name with ampersands, solves the server times itself (a turn during
// inspection, a late start, no start at all) and a battle that nobody finishes.
#include "battle_programs_fixture.h"
#include "online/chat_line.h"
#include "online/online_lobby_widget.h"
#include "online/stepped_timer_group.h"
#include "storage/battle_replay_summary.h"
#include "support/scramble_solution.h"
#include "support/scripted_prompts.h"
#include "support/test_clock.h"

#include <QCheckBox>
#include <QElapsedTimer>
#include <QGroupBox>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QTextBrowser>
#include <QThread>

#include <chrono>
#include <map>

namespace korvane::test {
namespace {

// Lets the programs run for a while of real time.
void run_for(int ms) {
    QElapsedTimer timer;
    timer.start();
    // Sockets and timers of the programs work only while this process handles events, so a plain
    // sleep would freeze them all. A zero or negative time returns at once, which lets callers
    // pass "target minus elapsed" even when the target has already passed.
    while (timer.elapsed() < ms) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        // The short sleep keeps the loop from using a whole processor core when there are no
        // events.
        QThread::msleep(5);
    }
}

QString phase_of(Program& p) { return p.child<QLabel>("battle_phase").text(); }
// Plain text is what the user reads: tags are gone and escaped characters are back, so tests can
// search for names and lines as they were typed.
QString chat_of(Program& p) { return p.child<QTextBrowser>("battle_chat_display").toPlainText(); }

// Tests create users with user(), bring them together with meet() and ready_all(), and then act
// through widgets or straight through a program's network manager. The programs share one event
// loop, while the server is a separate process reached over the network.
class BattleServerSessionTest : public BattleProgramsTest {
protected:
    // References returned by user() are invalid from here on.
    void programs_end() override { programs.clear(); }

    // A program logged in as `id`, registered first.
    Program& user(const std::string& id, const std::string& display_name = {}) {
        // ASSERT_TRUE leaves its function with a plain return, which a function returning a
        // reference cannot have. The lambda takes that return, so a failed registration is
        // recorded but user() carries on.
        [&] { ASSERT_TRUE(register_user(server->port(), id, id + "-pw", display_name)) << id; }();
        // Each id has its own database file, so what one program stores cannot be found in
        // another's. Calling this twice with one id would destroy the earlier Program and leave
        // references to it dangling.
        auto& p = programs[id] = std::make_unique<Program>(dir.file(QString::fromStdString(id) + "_replay.db"));
        log_in(*p, QString::fromStdString(id));
        // The map holds pointers, so this reference stays valid while more users are added.
        return *p;
    }
    // The server is a new process on the same data (accounts survive), with these options.
    void restart_server(QStringList extra_args) {
        // The old process has to end before the new one starts, since both use the same data
        // directory.
        server->stop();
        server = std::make_unique<ServerProcess>(QStringLiteral(KORVANE_BATTLE_SERVER_PATH), dir.file("server-data"),
                                                 server_args() + extra_args);
        // A failure here leaves only this function; the calling test continues unless it checks
        // for fatal failures itself.
        ASSERT_TRUE(server->start()) << server->output().toStdString();
    }

    // The held-still timers of screens whose sends the test makes itself.
    TestClock clock;
    // The group refers to the clock, so it is declared after it. The programs come last and are
    // therefore destroyed first, before the timers their screens may be using.
    SteppedTimerGroup timers{clock};
    std::map<std::string, std::unique_ptr<Program>> programs;
};

TEST_F(BattleServerSessionTest, a_server_killed_mid_battle_is_seen_on_both_screens_within_3_s) {
    Program& alice = user("alice");
    Program& bob = user("bob");
    meet(alice, {&bob});
    ready_all({&alice, &bob});
    const std::vector<std::string> solution = scramble_solution(alice.battle().flow().current_scramble());
    // With one move only, the first turn would already solve the cube and no one would be in the
    // middle of a solve.
    ASSERT_GE(solution.size(), 2u);
    // Both are solving, neither has finished.
    for (Program* p : {&alice, &bob}) {
        // The first turn typed during inspection starts the solve, so is_solving() holds directly
        // afterwards.
        ASSERT_TRUE(p->type_move(solution[0]));
        ASSERT_TRUE(p->battle().flow().is_solving());
    }
    run_for(300);

    server->kill();
    QElapsedTimer since;
    since.start();
    // Both screens have to show the loss within one shared limit of 3 s; on a timeout the message
    // prints what each of them showed instead.
    ASSERT_TRUE(wait_until([&] {
        return phase_of(alice) == korvane::tr("online_disconnected") && phase_of(bob) == korvane::tr("online_disconnected");
    }, 3000)) << phase_of(alice).toStdString() << " / " << phase_of(bob).toStdString();
    EXPECT_LT(since.elapsed(), 3000);
    // The measured time goes into the test report, where a slow drift towards the limit can be
    // seen before the test fails.
    RecordProperty("both_screens_disconnected_after_ms", static_cast<int>(since.elapsed()));

    for (Program* p : {&alice, &bob}) {
        // The label is read once, real time passes, and it is read again: a clock still running
        // would have changed it within 400 ms.
        const QString stopped_at = p->battle().grid().my_time_label()->text();
        run_for(400);
        EXPECT_EQ(p->battle().grid().my_time_label()->text(), stopped_at) << "the clock ran on";
        EXPECT_FALSE(p->battle().flow().is_solving());
        // isVisibleTo() asks whether the button would show if the battle screen did, so the answer
        // does not depend on the window being on display.
        EXPECT_FALSE(p->child<QPushButton>("btn_battle_dnf").isVisibleTo(&p->battle()));
        // A line typed now is not shown as sent; it waits in the field.
        auto& input = p->child<QLineEdit>("battle_chat_input");
        input.setText(QStringLiteral("are you there?"));
        p->child<QPushButton>("btn_battle_chat_send").click();
        EXPECT_EQ(input.text(), QStringLiteral("are you there?"));
        EXPECT_FALSE(chat_of(*p).contains(QStringLiteral("are you there?")));
        // A broken battle leaves neither a solve nor a replay in the database.
        EXPECT_TRUE(p->db.get_graphic_solves("online").empty());
        EXPECT_TRUE(p->db.get_battle_replay_list().empty());

        p->child<QPushButton>("btn_battle_leave").click();
        // There is no wait after the click: leaving must work at once, without an answer from the
        // server that is gone.
        EXPECT_FALSE(p->in_room());
        auto* status = p->tab.lobby()->findChild<QLabel*>(QStringLiteral("lbl_connection_status"));
        ASSERT_TRUE(status);
        EXPECT_EQ(status->text(), korvane::tr("online_disconnected"));
    }
}

TEST_F(BattleServerSessionTest, after_the_server_came_back_the_battle_screen_follows_the_new_login) {
    dir.write_file(QStringLiteral("admin-password"), "open-sesame\n");
    // The server is given the file's path at its start, so the file has to exist before the
    // restart, and alice is created only afterwards so that she connects to the new process.
    restart_server({QStringLiteral("--admin-password-file"), dir.file(QStringLiteral("admin-password"))});
    Program& alice = user("alice");
    alice.net().send_create_room("Alone", "", 2, 3);
    ASSERT_TRUE(wait_until([&] { return alice.in_room(); }, PROGRAM_WAIT_MS));
    auto& badge = alice.child<QLabel>("battle_admin_badge");
    auto& bar = alice.child<QLabel>("battle_announcement");
    alice.net().send_chat(QStringLiteral("Room"), QStringLiteral("/login open-sesame"));
    // The badge appears only after the server has answered, and the announcement needs the
    // administrator's rights, so the test waits here before sending it.
    ASSERT_TRUE(wait_until([&] { return badge.isVisibleTo(&alice.battle()); }, PROGRAM_WAIT_MS));
    alice.net().send_chat(QStringLiteral("Room"), QStringLiteral("/announce Old news"));
    ASSERT_TRUE(wait_until([&] { return bar.isVisibleTo(&alice.battle()); }, PROGRAM_WAIT_MS));

    server->kill();
    ASSERT_TRUE(wait_until([&] { return phase_of(alice) == korvane::tr("online_disconnected"); }, 3000));
    // Badge and announcement belong to the lost login, so they must be gone by the time the phase
    // reports the loss; there is no further wait.
    EXPECT_FALSE(badge.isVisibleTo(&alice.battle()));
    EXPECT_FALSE(bar.isVisibleTo(&alice.battle()));
    alice.child<QPushButton>("btn_battle_leave").click();
    ASSERT_FALSE(alice.in_room());

    // The server is back without an administrator password; the same user logs in again.
    restart_server({});
    // log_in() is used on the existing program instead of user(), because the account survived the
    // restart and the very same widgets must be shown to have dropped their old state.
    log_in(alice, QStringLiteral("alice"));
    alice.net().send_create_room("Again", "", 2, 3);
    ASSERT_TRUE(wait_until([&] { return alice.in_room(); }, PROGRAM_WAIT_MS));
    // That something stays hidden can only be checked after giving late packets time to arrive.
    run_for(300);
    EXPECT_EQ(phase_of(alice), korvane::tr("online_room_waiting"));
    EXPECT_FALSE(badge.isVisibleTo(&alice.battle()));
    EXPECT_FALSE(bar.isVisibleTo(&alice.battle()));
    // The text is checked besides the visibility, so an old announcement cannot reappear when the
    // bar is next shown.
    EXPECT_FALSE(bar.text().contains(QStringLiteral("Old news")));
}

// /kick, /announce and /logout, typed in the lobby chat, are confirmed only once the server
// has acted on them; one it refused shows its reason in the user's language instead.
TEST_F(BattleServerSessionTest, the_administrators_commands_are_confirmed_by_what_the_server_did) {
    // It records the message boxes, so the test can read at the end what the kicked user was told.
    ScriptedPrompts prompts;  // the kicked user's box
    dir.write_file(QStringLiteral("admin-password"), "open-sesame\n");
    restart_server({QStringLiteral("--admin-password-file"), dir.file(QStringLiteral("admin-password"))});
    Program& admin = user("admin");
    Program& bob = user("bob");
    // Kicking works on someone who is in a room, so Bob needs one before the commands are typed.
    bob.net().send_create_room("Bobs", "", 2, 3);
    ASSERT_TRUE(wait_until([&] { return bob.in_room(); }, PROGRAM_WAIT_MS));

    auto* input = admin.tab.lobby()->findChild<QLineEdit*>(QStringLiteral("txt_chat_input"));
    auto* send = admin.tab.lobby()->findChild<QPushButton*>(QStringLiteral("btn_chat_send"));
    auto* display = admin.tab.lobby()->findChild<QTextBrowser*>(QStringLiteral("chat_display"));
    ASSERT_TRUE(input && send && display);
    // Commands go through the input field and the button, so the lobby's own handling of them is
    // tested and not just the server's reply.
    const auto type = [&](const QString& line) {
        input->setText(line);
        send->click();
    };
    // Ticks are counted over the whole chat display, so the number adds up during the test: 0
    // after both refusals, 1 after the kick, 3 after the announcement and the logout.
    const auto confirmations = [&] { return display->toPlainText().count(QString::fromUtf8("✅")); };
    const QString warning = QString::fromUtf8("⚠ ");

    // Not yet an administrator: refused, in the user's language, and not confirmed.
    type(QStringLiteral("/kick bob"));
    // The expected reason is built from the client's translation with the command filled in, so
    // the server's raw wording would not match.
    const QString needed = korvane::tr("server_refusal_admin_needed").replace(QStringLiteral("{command}"), QStringLiteral("/kick"));
    ASSERT_TRUE(wait_until([&] { return display->toPlainText().contains(warning + needed); }, PROGRAM_WAIT_MS));
    // A wrong confirmation could come after the refusal, so the count is taken a little later.
    run_for(300);
    EXPECT_EQ(confirmations(), 0);
    EXPECT_TRUE(bob.in_room());

    // The login is sent directly through the network manager, so it adds no tick to the count;
    // "Global" addresses the lobby chat where "Room" addresses a room's.
    admin.net().send_chat(QStringLiteral("Global"), QStringLiteral("/login open-sesame"));
    auto* badge = admin.tab.lobby()->findChild<QLabel*>(QStringLiteral("lbl_admin_badge"));
    ASSERT_TRUE(badge);
    ASSERT_TRUE(wait_until([&] { return badge->isVisibleTo(admin.tab.lobby()); }, PROGRAM_WAIT_MS));

    type(QStringLiteral("/kick nobody"));
    const QString in_no_room = korvane::tr("server_refusal_not_in_room").replace(QStringLiteral("{name}"), QStringLiteral("nobody"));
    ASSERT_TRUE(wait_until([&] { return display->toPlainText().contains(warning + in_no_room); }, PROGRAM_WAIT_MS));
    run_for(300);
    EXPECT_EQ(confirmations(), 0);

    type(QStringLiteral("/kick bob"));
    const QString kicked = korvane::tr("online_admin_kick_done").replace(QStringLiteral("{name}"), QStringLiteral("bob"));
    ASSERT_TRUE(wait_until([&] { return display->toPlainText().contains(kicked); }, PROGRAM_WAIT_MS));
    // Bob learns of the kick through his own connection, which may be later than the confirmation
    // on the administrator's screen, hence a separate wait.
    EXPECT_TRUE(wait_until([&] { return !bob.in_room(); }, PROGRAM_WAIT_MS));
    EXPECT_EQ(confirmations(), 1);

    type(QStringLiteral("/announce Maintenance at noon"));
    ASSERT_TRUE(wait_until([&] { return display->toPlainText().contains(korvane::tr("online_admin_announce_done")); },
                           PROGRAM_WAIT_MS));
    // Logging out comes last because it gives up the rights that the commands before it need.
    type(QStringLiteral("/logout"));
    ASSERT_TRUE(wait_until([&] { return display->toPlainText().contains(korvane::tr("online_admin_logout_done")); },
                           PROGRAM_WAIT_MS));
    // No wait here: once the logout is confirmed, the badge must already be gone.
    EXPECT_FALSE(badge->isVisibleTo(admin.tab.lobby()));
    run_for(300);
    EXPECT_EQ(confirmations(), 3);
    // The kicked user read why, in the user's language.
    ASSERT_FALSE(prompts.shown().empty());
    EXPECT_EQ(prompts.last().text, korvane::tr("server_refusal_kicked"));
}

TEST_F(BattleServerSessionTest, chat_the_server_refuses_stays_with_its_sender_and_an_accepted_line_arrives) {
    Program& alice = user("alice");
    Program& bob = user("bob");
    const QString too_long(1200, QLatin1Char('x'));
    // This letter takes two bytes in UTF-8, so a limit counted in bytes instead of characters
    // would refuse the line at half its length.
    const QString longest = QString::fromUtf8("é").repeated(CHAT_MESSAGE_MAX_CHARS);

    // In the lobby.
    auto* lobby_input = alice.tab.lobby()->findChild<QLineEdit*>(QStringLiteral("txt_chat_input"));
    auto* lobby_send = alice.tab.lobby()->findChild<QPushButton*>(QStringLiteral("btn_chat_send"));
    auto* bob_lobby = bob.tab.lobby()->findChild<QTextBrowser*>(QStringLiteral("chat_display"));
    ASSERT_TRUE(lobby_input && lobby_send && bob_lobby);
    lobby_input->setText(too_long);
    lobby_send->click();
    // The field is read straight after the click, with no wait for the server, so the client has
    // to refuse the line by itself.
    EXPECT_EQ(lobby_input->text(), too_long);
    // Characters the server refuses in what others read: the line stays in the field with
    // the server's reason and is not shown as sent.
    auto* alice_lobby_display = alice.tab.lobby()->findChild<QTextBrowser*>(QStringLiteral("chat_display"));
    // The first holds a zero-width space and the second a right-to-left override, both invisible
    // to a reader.
    for (const QString& hidden : {QStringLiteral("zero\u200Bwidth"), QStringLiteral("right\u202Eleft")}) {
        lobby_input->setText(hidden);
        lobby_send->click();
        EXPECT_EQ(lobby_input->text(), hidden);
        // The search is for the text with the hidden character taken out, so a line that was
        // quietly stripped and then shown would be noticed.
        EXPECT_FALSE(alice_lobby_display->toPlainText().contains(QStringLiteral("zerowidth")));
        EXPECT_FALSE(alice_lobby_display->toPlainText().contains(QStringLiteral("rightleft")));
    }
    EXPECT_TRUE(alice_lobby_display->toPlainText().contains(
        QString::fromUtf8("⚠ ") + korvane::tr("server_refusal_hidden_in_message")));
    lobby_input->setText(QStringLiteral("hello lobby"));
    lobby_send->click();
    // This line was sent after the refused ones on the same connection. Once Bob has it, any of
    // them that had gone out would have reached him too, so the checks below need no extra wait.
    ASSERT_TRUE(wait_until([&] { return bob_lobby->toPlainText().contains(QStringLiteral("hello lobby")); },
                           PROGRAM_WAIT_MS));
    EXPECT_FALSE(bob_lobby->toPlainText().contains(QStringLiteral("xxxxxxxxxx")));
    EXPECT_FALSE(bob_lobby->toPlainText().contains(QStringLiteral("zero")));
    EXPECT_FALSE(bob_lobby->toPlainText().contains(QStringLiteral("left")));

    // In a room.
    meet(alice, {&bob});
    auto& input = alice.child<QLineEdit>("battle_chat_input");
    input.setText(too_long);
    alice.child<QPushButton>("btn_battle_chat_send").click();
    EXPECT_EQ(input.text(), too_long);
    EXPECT_TRUE(chat_of(alice).contains(QString::fromUtf8("⚠ Message too long (at most 500 characters)")));
    EXPECT_FALSE(chat_of(alice).contains(QStringLiteral("xxxxxxxxxx")));
    input.setText(QStringLiteral("room\u200Bline"));
    alice.child<QPushButton>("btn_battle_chat_send").click();
    EXPECT_EQ(input.text(), QStringLiteral("room\u200Bline"));
    EXPECT_FALSE(chat_of(alice).contains(QStringLiteral("roomline")));
    // The longest line the server takes goes out, is shown as sent and reaches Bob.
    input.setText(longest);
    alice.child<QPushButton>("btn_battle_chat_send").click();
    // An empty field is the sign that a line was sent; a refused one stays in place.
    EXPECT_TRUE(input.text().isEmpty());
    EXPECT_TRUE(chat_of(alice).contains(longest));
    ASSERT_TRUE(wait_until([&] { return chat_of(bob).contains(longest); }, PROGRAM_WAIT_MS));
    EXPECT_FALSE(chat_of(bob).contains(QStringLiteral("xxxxxxxxxx")));

    // Lines typed faster than the server takes them: what is shown as sent arrives, the
    // rest waits in the field, and the server has nothing to refuse.
    run_for(static_cast<int>(ChatPace::BURST * ChatPace::REFILL_MS));
    // Holds the number of the last line that went out. Before this, the wait gives the pace limit
    // time to refill completely, since the lines sent above used up part of it.
    int shown = 0;
    // Two more lines are typed than may go out in a row. The first BURST empty the field, the next
    // two stay, and as each new text replaces the waiting one, the field ends with number BURST +
    // 2.
    for (int i = 1; i <= ChatPace::BURST + 2; ++i) {
        input.setText(QStringLiteral("quick %1").arg(i));
        alice.child<QPushButton>("btn_battle_chat_send").click();
        if (input.text().isEmpty()) shown = i;
    }
    EXPECT_EQ(shown, ChatPace::BURST);
    EXPECT_EQ(input.text(), QStringLiteral("quick %1").arg(ChatPace::BURST + 2));
    // Lines arrive in the order they were sent, so after the last one shown has come, the earlier
    // ones can be checked without waiting.
    ASSERT_TRUE(wait_until([&] { return chat_of(bob).contains(QStringLiteral("quick %1").arg(shown)); }, PROGRAM_WAIT_MS));
    for (int i = 1; i <= shown; ++i) EXPECT_TRUE(chat_of(bob).contains(QStringLiteral("quick %1").arg(i))) << i;
    // A refusal for typing too fast would need a moment to come back from the server.
    run_for(300);
    auto* alice_lobby = alice.tab.lobby()->findChild<QTextBrowser*>(QStringLiteral("chat_display"));
    EXPECT_FALSE(alice_lobby->toPlainText().contains(QStringLiteral("too fast"))) << "the server refused a line";
}

TEST_F(BattleServerSessionTest, a_display_name_with_ampersands_shows_exactly_on_both_screens) {
    const QString name = QStringLiteral("Alice <&> \"Q\"");
    Program& alice = user("alice", name.toStdString());
    Program& bob = user("bob");
    // The server must hand the name back unchanged, because the panels below are looked up by
    // exactly this text.
    ASSERT_EQ(alice.net().player_name(), name);
    meet(alice, {&bob});
    ASSERT_TRUE(wait_until([&] { return bob.battle().grid().competitor_panels().count(name.toStdString()) == 1; },
                           PROGRAM_WAIT_MS));

    // In a group box title a single ampersand marks a shortcut letter and is not drawn. Doubling
    // it shows one ampersand, so "<&>" has to be set as "<&&>".
    const QString title = QStringLiteral("Alice <&&> \"Q\"");
    const CompetitorPanel& on_bob = bob.battle().grid().competitor_panels().at(name.toStdString());
    const CompetitorPanel& on_alice = alice.battle().grid().competitor_panels().at(name.toStdString());
    for (const QGroupBox* group : {on_bob.group, on_alice.group}) {
        EXPECT_EQ(group->title(), title);
        // An empty result shows that no letter of the title has become a shortcut.
        EXPECT_TRUE(QKeySequence::mnemonic(group->title()).isEmpty());
    }
    // Only the group title needs the doubled ampersand; the name label holds the name as it is.
    EXPECT_EQ(on_bob.name_label->text(), name);
    EXPECT_EQ(alice.child<QLabel>("battle_own_name").text(), QString::fromUtf8("👤 ") + name);
    EXPECT_TRUE(bob.child<QTextBrowser>("battle_players_display").toPlainText().contains(name));
    // Bob's keyboard box of Alice, shown while his chat is hidden.
    bob.child<QCheckBox>("chk_battle_hide_chat").setChecked(true);
    // The competitor panel has the same title and is left out of the count, so exactly one other
    // visible box must remain: the keyboard.
    int keyboard_titles = 0;
    for (const QGroupBox* g : bob.battle().findChildren<QGroupBox*>())
        if (g != on_bob.group && g->title() == title && g->isVisibleTo(&bob.battle())) ++keyboard_titles;
    EXPECT_EQ(keyboard_titles, 1);
}

// The server's own timing, with clients that claim what they like: their screens' own
// timers are held still, and the test sends their turns and finishes itself.
TEST_F(BattleServerSessionTest, the_server_times_solves_itself_from_the_first_turn_with_the_inspection_rule) {
    Program& alice = user("alice");
    Program& bob = user("bob");
    Program& carol = user("carol");
    // Nothing moves this clock forward, so the screens do not send starts or finishes of their own
    // that would mix with the packets sent below.
    for (Program* p : {&alice, &bob, &carol}) p->battle().set_flow_timing(clock, timers.make(), timers.make(), timers.make());
    meet(alice, {&bob, &carol}, 3);
    // The spy is set up before the battle begins, so the result cannot arrive unseen.
    QSignalSpy results(&alice.net(), &OnlineNetworkManager::battle_result);
    ready_all({&alice, &bob, &carol});
    QElapsedTimer inspection;
    // The later start times are measured from here, after ready_all() has returned.
    inspection.start();
    const std::vector<std::string> solution = scramble_solution(alice.battle().flow().current_scramble());
    ASSERT_GE(solution.size(), 2u);
    // Sends the turns from "from" up to but not including "to". With first_starts the first of
    // them carries 3100 as its start value and the others 0. The times are the client's claims, 10
    // ms apart, and do not match the real pauses between the calls.
    const auto send_turns = [&](Program& p, std::size_t from, std::size_t to, bool first_starts) {
        for (std::size_t i = from; i < to; ++i)
            p.net().send_move(QString::fromStdString(solution[i]), 3100 + static_cast<std::int64_t>(i) * 10,
                              first_starts && i == from ? 3100 : 0);
    };

    // Bob turns during inspection, which starts his solve; 2.5 s later he "starts" on his
    // last turn and claims 1 ms.
    send_turns(bob, 0, solution.size() - 1, false);
    // This pause is what the server should measure for Bob. It lies between his first turns and
    // his claimed start, so a result below 2 s would mean the claim had been believed.
    run_for(2500);
    send_turns(bob, solution.size() - 1, solution.size(), true);
    bob.net().send_finish(1, static_cast<int>(solution.size()), 9000);
    // Alice starts 16.5 s into the inspection and claims her time without the +2.
    run_for(static_cast<int>(16500 - inspection.elapsed()));
    // At 16.5 s Alice is past the 15 s of inspection but not past 17 s, which under the usual
    // speedcubing rule costs 2 s and is no DNF.
    send_turns(alice, 0, 1, true);
    // Her solve lasts about 1.5 s of real time from the first turn to the last.
    run_for(1500);
    send_turns(alice, 1, solution.size(), false);
    alice.net().send_finish(1400, static_cast<int>(solution.size()), 20000);
    // Carol starts after 18 s, past the inspection's end.
    run_for(static_cast<int>(18200 - inspection.elapsed()));
    // At 18.2 s the 17 s limit has passed, so a complete and correct solution must still end as a
    // DNF.
    send_turns(carol, 0, solution.size(), true);
    carol.net().send_finish(1000, static_cast<int>(solution.size()), 21000);

    ASSERT_TRUE(wait_until([&] { return results.count() == 1; }, PROGRAM_WAIT_MS));
    std::map<std::string, BattleResult> by_name;
    for (const BattleResult& r : BattleResults::from_payload(results.at(0).at(0).value<OnlinePayload>()).results)
        by_name[r.player] = r;
    // Looking up a missing name in the map would insert an empty result, so the number of entries
    // is checked before the names are used.
    ASSERT_EQ(by_name.size(), 3u);
    EXPECT_FALSE(by_name["bob"].dnf);
    EXPECT_GE(by_name["bob"].time_ms, 2000) << "the 1 ms claim was credited";
    EXPECT_FALSE(by_name["alice"].dnf);
    // The bound is 2500 ms: the 1.5 s solve plus 2 s, less 1 s of tolerance. Without the penalty
    // about 1500 ms would be measured, clearly below it.
    EXPECT_GE(by_name["alice"].time_ms, 1500 + 2000 - 1000) << "no +2 for a start after 16.5 s";
    EXPECT_TRUE(by_name["carol"].dnf) << "a start after 18 s was credited";
    // Bob's roughly 2.5 s beat Alice's 1.5 s only because of her added 2 s, so the ranking depends
    // on the penalty as well.
    EXPECT_EQ(by_name["bob"].rank, 1);

    // Alice's dialog: Bob wins, Carol's DNF has neither place nor medal.
    ASSERT_TRUE(wait_until([&] { return alice.result_dialog() != nullptr; }, PROGRAM_WAIT_MS));
    std::vector<QString> places;
    for (const QLabel* l : alice.result_dialog()->findChildren<QLabel*>(QStringLiteral("lbl_place"))) places.push_back(l->text());
    EXPECT_EQ(places, (std::vector<QString>{QStringLiteral("1st"), QStringLiteral("2nd"), QStringLiteral("-")}));
    // One medal for each of the two who finished.
    EXPECT_EQ(alice.result_dialog()->findChildren<QLabel*>(QStringLiteral("lbl_medal")).size(), 2);
}

TEST_F(BattleServerSessionTest, a_battle_that_nobody_finishes_has_no_winner_medal_or_stored_solve) {
    Program& alice = user("alice");
    Program& bob = user("bob");
    meet(alice, {&bob});
    ready_all({&alice, &bob});
    // Both give up through the button on their own screen, which ends the battle without a single
    // finish.
    for (Program* p : {&alice, &bob}) p->child<QPushButton>("btn_battle_dnf").click();

    ASSERT_TRUE(wait_until([&] { return alice.result_dialog() && bob.result_dialog(); }, PROGRAM_WAIT_MS));
    for (Program* p : {&alice, &bob}) {
        BattleResultDialog* dialog = p->result_dialog();
        EXPECT_TRUE(dialog->findChildren<QLabel*>(QStringLiteral("lbl_medal")).isEmpty());
        // All labels are searched for the winner's text, wherever the dialog might put it; place
        // and time are then picked out by object name and must read "-" and "DNF" for both
        // players.
        for (const QLabel* l : dialog->findChildren<QLabel*>()) {
            EXPECT_FALSE(l->text().contains(QStringLiteral("WINNER"))) << l->text().toStdString();
            if (l->objectName() == QStringLiteral("lbl_place")) {
                EXPECT_EQ(l->text(), QStringLiteral("-"));
            }
            if (l->objectName() == QStringLiteral("lbl_time")) {
                EXPECT_EQ(l->text(), QStringLiteral("DNF"));
            }
        }
        dialog->findChild<QPushButton*>(QStringLiteral("btn_result_ok"))->click();
        // A DNF is not stored as a solve, but the battle itself is still kept as one replay on
        // each side.
        EXPECT_TRUE(p->db.get_graphic_solves("online").empty());
        const auto replays = p->db.get_battle_replay_list();
        ASSERT_EQ(replays.size(), 1u);
        EXPECT_EQ(replays[0].winner_name, "");
    }
}

}  // namespace
}  // namespace korvane::test
