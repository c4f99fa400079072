// The battle screen inside the Online tab, against the loopback battle server: entering
// a room, room updates with seats and ready marks, leaving and kicks, panels and their
// caps, hidden names, the room chat, announcements and other players' settings.
#include "online/battle_widget.h"

#include "admin_login_chat_check.h"
#include "battle_screen_fixture.h"
#include "core/settings_manager.h"
#include "core/translation_manager.h"
#include "online/admin_login_dialog.h"
#include "online/announcement_bar.h"
#include "online/battle_chat_panel.h"
#include "online/battle_keyboard_area.h"
#include "online/loopback_battle_server.h"
#include "protocol/online_codes.h"
#include "online/online_lobby_widget.h"
#include "online/online_tab.h"
#include "online/remote_cube_widget.h"
#include "online/stepped_interval_timer.h"
#include "support/scripted_prompts.h"
#include "support/temp_dir.h"
#include "support/test_clock.h"
#include "support/wait_until.h"
#include "view3d/virtual_keyboard_widget.h"

#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSignalSpy>
#include <QSplitter>
#include <QStackedWidget>
#include <QTextBrowser>
#include <QTest>
#include <QThread>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <set>

namespace korvane {
namespace {

// "P3" and the like. (Built with QString: g++ 12 at -O3 warns falsely on
// std::string concatenation with to_string.)
std::string seat_name(const char* prefix, int n) {
    return (QString::fromLatin1(prefix) + QString::number(n)).toStdString();
}

using test::LoopbackBattleServer;

// The one room id of these tests: it goes to open_logged_in, is the default on pushed packets, and
// is what a SEAT_TAKE from the client must carry.
constexpr const char* ROOM_ID = "room-7";

using test::wait_until;

// The lists are independent: someone in players but not in seated is in the room without a seat.
// room({"Bo", OWN_NAME}, {"Bo"}) makes Bo the seated host and the user an onlooker. The order of
// both lists is kept, since some tests put them in different orders on purpose.
RoomInfo room(std::vector<std::string> players, std::vector<std::string> seated, int cube_size = 3) {
    RoomInfo r;
    // The angle brackets are there so that escaping or markup handling would change the name. The
    // room label must give it back unaltered.
    r.room_name = "Sunday <Cubing>";
    r.cube_size = cube_size;
    r.players = std::move(players);
    r.seated_list = std::move(seated);
    // Reads r.players, not the parameter, which has been moved from by now. The empty check comes
    // first because front() on an empty vector is undefined.
    r.host_name = r.players.empty() ? "" : r.players.front();
    return r;
}

// Works in two directions over the loopback connection. push(), update() and enter() play the
// server and wait until the screen has caught up; sent() and wait_sent() look at what the client
// has sent. Widgets are found by object name, so renaming one in the screen breaks the lookups
// here.
class BattleWidgetTest : public test::BattleScreenTest {
protected:
    static constexpr const char* OWN_NAME = "Ayaka";

    void SetUp() override { open_logged_in(OWN_NAME, ROOM_ID); }

    QPushButton& button(const char* name) const { return child<QPushButton>(name); }
    BattleKeyboardArea& keyboards() const { return child<BattleKeyboardArea>("battle_kb_outer_splitter"); }

    // A null room_id builds a packet that carries no room. Chat, announcements and settings pushed
    // with the default carry ROOM_ID like the room updates do.
    void push(std::string_view type, const nlohmann::ordered_json& payload, const char* room_id = ROOM_ID) {
        server.send(OnlinePacket::build(type, payload, room_id ? std::optional<std::string>(room_id) : std::nullopt));
    }
    // Pushes a ROOM_UPDATE and waits until the screen holds it.
    void update(const RoomInfo& r) {
        // The ASSERT below returns from this helper, not from the test that called it, so after a
        // failure the test goes on. GoogleTest also requires functions with ASSERT in them to
        // return void.
        push(OnlineMsgType::ROOM_UPDATE, r.to_payload());
        // Compares the whole RoomInfo, so the wait tells this update from the one before as long
        // as r differs in some field. Tests that repeat an update with the same seats therefore
        // change the ready list.
        ASSERT_TRUE(wait_until([&] { return battle().room_info() == r; }));
        QCoreApplication::processEvents();
    }
    // Enters a room as the tab does on the first update.
    void enter(const RoomInfo& r) {
        update(r);
        // Arriving data is not enough: the tab must also have turned its stack to the battle page.
        ASSERT_EQ(tab->stack()->currentWidget(), tab->battle());
    }
    // Returns copies of the packets received so far, in the order the server holds them. The
    // result may be empty, so wait with wait_sent() before taking front().
    std::vector<ReceivedPacket> sent(std::string_view type) const {
        std::vector<ReceivedPacket> out;
        for (const ReceivedPacket& p : server.packets())
            if (p.type == type) out.push_back(p);
        return out;
    }
    // The count runs from the start of the test, not from the last call, and more packets than
    // asked for also pass. To see a second PLAYER_SETTINGS, ask for 2, not for 1 again.
    bool wait_sent(std::string_view type, std::size_t count = 1) const {
        return wait_until([&] { return sent(type).size() >= count; });
    }
    // The time-row name label of a competitor.
    QString time_name(const std::string& name) const {
        // A name without a panel makes at() throw, which fails the test, so ask for seated players
        // within the panel cap.
        return battle().grid().competitor_panels().at(name).name_label->text();
    }
    // Plain text is what the user reads: markup that took effect is gone from it, while escaped
    // markup appears as its own characters.
    QString chat_text() const { return child<QTextBrowser>("battle_chat_display").toPlainText(); }
    BattleChatPanel& chat_panel() const { return child<BattleChatPanel>("battle_chat_box"); }

};

// One long walk in which each stage starts from the state the last one left: onlooker, seated,
// ready, host, unready, gone, and then in a second room. Moving a stage changes the packet counts
// and button states that the later ones expect.
TEST_F(BattleWidgetTest, a_rooms_life_update_seat_ready_leave) {
    // Joined without a seat: the first update brings the screen, as a spectator.
    enter(room({"Bo", OWN_NAME}, {"Bo"}));
    EXPECT_EQ(child<QLabel>("battle_room_name").text(), "Sunday <Cubing>");
    EXPECT_EQ(child<QLabel>("battle_own_name").text(), QString::fromUtf8("👤 Ayaka"));
    EXPECT_EQ(child<QLabel>("battle_phase").text(), "Waiting");
    // Entering alone sends the user's settings, before any seat is taken. This is the first of the
    // two packets counted further down.
    EXPECT_TRUE(wait_sent(OnlineMsgType::PLAYER_SETTINGS));
    // Panels follow the seats, not the people in the room: the user is among the players but gets
    // no panel yet.
    EXPECT_EQ(battle().grid().panel_order(), (std::vector<std::string>{"Bo"}));
    EXPECT_FALSE(button("btn_battle_ready").isEnabled());
    EXPECT_EQ(button("btn_battle_seat").text(), "Take Seat");
    ASSERT_NE(battle().grid().my_time_label(), nullptr);  // hidden placeholder for the battle flow
    EXPECT_FALSE(battle().grid().my_time_label()->isVisibleTo(&battle()));

    // A line of chat survives later updates: they do not enter the room again.
    push(OnlineMsgType::CHAT, ChatMessage{"Room", "hi", "Bo", 0, {}}.to_payload());
    ASSERT_TRUE(wait_until([&] { return chat_text().contains("hi"); }));

    // Take a seat: SEAT_TAKE at once, PLAYER_SETTINGS again a little later; the button waits.
    button("btn_battle_seat").click();
    EXPECT_TRUE(wait_sent(OnlineMsgType::SEAT_TAKE));
    EXPECT_FALSE(button("btn_battle_seat").isEnabled());
    EXPECT_TRUE(wait_sent(OnlineMsgType::PLAYER_SETTINGS, 2));
    // The button comes back by itself. The test has pushed no new room update at this point, so a
    // lost answer cannot leave the button disabled for good.
    EXPECT_TRUE(wait_until([&] { return button("btn_battle_seat").isEnabled(); }));
    EXPECT_EQ(sent(OnlineMsgType::SEAT_TAKE).front().room_id, ROOM_ID);

    RoomInfo seated = room({"Bo", OWN_NAME}, {"Bo", OWN_NAME});
    seated.can_force_start = true;
    update(seated);
    // The user's panel is put first although Bo comes first in the seat list.
    EXPECT_EQ(battle().grid().panel_order(), (std::vector<std::string>{OWN_NAME, "Bo"}));
    EXPECT_TRUE(battle().grid().competitor_panels().at(OWN_NAME).is_me);
    EXPECT_NE(battle().grid().my_canvas(), nullptr);
    // The user's own cube is my_canvas and is not counted among the remote cubes, which leaves
    // Bo's.
    EXPECT_EQ(battle().grid().remote_cubes().size(), 1u);
    EXPECT_TRUE(button("btn_battle_seat").isChecked());
    EXPECT_EQ(button("btn_battle_seat").text(), "Leave Seat");
    EXPECT_TRUE(button("btn_battle_ready").isEnabled());
    // can_force_start is already true here, so the flag alone does not bring the button. It
    // appears below, once host_name is the user as well.
    EXPECT_FALSE(button("btn_battle_force_start").isVisibleTo(&battle()));  // Bo is the host
    EXPECT_TRUE(chat_text().contains("hi"));

    button("btn_battle_ready").click();
    EXPECT_TRUE(wait_sent(OnlineMsgType::READY));
    // The text changes on the click itself, before any update lists the user as ready. The update
    // pushed next must agree with it and leave the button checked.
    EXPECT_EQ(button("btn_battle_ready").text(), "Cancel Ready");
    seated.ready_list = {OWN_NAME};
    seated.host_name = OWN_NAME;
    update(seated);
    EXPECT_TRUE(button("btn_battle_ready").isChecked());
    // The marks stand in a fixed order before the name: ready first, then the host's crown.
    EXPECT_TRUE(child<QTextBrowser>("battle_players_display").toPlainText().contains(QString::fromUtf8("✅ 👑 Ayaka")));
    EXPECT_TRUE(button("btn_battle_force_start").isVisibleTo(&battle()));
    button("btn_battle_ready").click();
    EXPECT_TRUE(wait_sent(OnlineMsgType::UNREADY));
    EXPECT_EQ(button("btn_battle_ready").text(), "Ready");

    // The same competitors again: the panels stand.
    const QWidget* own_group = battle().grid().competitor_panels().at(OWN_NAME).group;
    // Clearing the list makes this RoomInfo differ from the last, so update() waits for the new
    // packet while the seats stay as they were. The group box must then be the very same object,
    // not an equal one built anew.
    seated.ready_list.clear();
    update(seated);
    EXPECT_EQ(battle().grid().competitor_panels().at(OWN_NAME).group, own_group);

    // The spy has to exist before the click: the signal is emitted during click(), and the count
    // is read straight after it.
    QSignalSpy left(&battle(), &BattleWidget::leave_battle);
    button("btn_battle_leave").click();
    EXPECT_EQ(left.count(), 1);
    EXPECT_TRUE(wait_sent(OnlineMsgType::ROOM_LEAVE));
    EXPECT_EQ(tab->stack()->currentWidget(), tab->lobby());
    EXPECT_TRUE(tab->network()->current_room_id().isEmpty());

    // The next room starts afresh: new name, empty chat, no stale panels.
    RoomInfo next = room({"Cy", OWN_NAME}, {"Cy"});
    next.room_name = "Next";
    enter(next);
    EXPECT_EQ(child<QLabel>("battle_room_name").text(), "Next");
    EXPECT_FALSE(chat_text().contains("hi"));
    EXPECT_EQ(battle().grid().panel_order(), (std::vector<std::string>{"Cy"}));
}

TEST_F(BattleWidgetTest, a_kick_shows_the_lobby_once) {
    // Set up before the kick arrives so that the warning lands in its record, where the test can
    // count it.
    test::ScriptedPrompts prompts;
    enter(room({OWN_NAME}, {OWN_NAME}));
    // Created after enter(), so the turn to the battle page is not counted and the kick accounts
    // for the one change expected.
    QSignalSpy changes(tab->stack(), &QStackedWidget::currentChanged);
    push(OnlineMsgType::ROOM_KICK, RoomKick{"bye"}.to_payload());
    ASSERT_TRUE(wait_until([&] { return tab->stack()->currentWidget() == tab->lobby(); }));
    // Gives a second page change or a second warning, if one were queued, the chance to happen
    // before the counts are read.
    QCoreApplication::processEvents();
    EXPECT_EQ(changes.count(), 1);
    ASSERT_EQ(prompts.shown().size(), 1u);
    EXPECT_EQ(prompts.last().kind, "warning");
}

TEST_F(BattleWidgetTest, competitor_colours_and_hidden_names_keep_their_numbers) {
    // The seats are listed in the reverse of the player order. B sits first but is still Player 3,
    // so numbers and colours do not come from the seat order. The user holds number 2 without
    // showing it, which is why no Player 2 appears.
    enter(room({"A", OWN_NAME, "B"}, {"B", OWN_NAME, "A"}));
    const auto& panels = battle().grid().competitor_panels();
    EXPECT_EQ(panels.at("A").color, "#4488FF");
    EXPECT_EQ(panels.at(OWN_NAME).color, "#FF5555");
    EXPECT_EQ(panels.at("B").color, "#55CC55");
    EXPECT_EQ(time_name(OWN_NAME), QString::fromUtf8("🎮 Ayaka"));

    auto& hide = child<QCheckBox>("chk_battle_hide_names");
    // The second round starts from names that were hidden and restored once, so it shows that
    // toggling neither renumbers anyone nor loses a real name.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        hide.setChecked(true);
        EXPECT_TRUE(SettingsManager::instance().online_hide_names);
        EXPECT_EQ(time_name("A"), "Player 1");
        EXPECT_EQ(time_name("B"), "Player 3");
        EXPECT_EQ(panels.at("B").group->title(), "Player 3");
        // The user's own name stays readable with hiding on, mark included.
        EXPECT_EQ(time_name(OWN_NAME), QString::fromUtf8("🎮 Ayaka"));
        const QString list = child<QTextBrowser>("battle_players_display").toPlainText();
        // Looks for "A" at the end of a line, because a bare "A" would also match the "Ayaka" that
        // rightly stays in the list.
        EXPECT_TRUE(list.contains("Player 1") && list.contains("Player 3") && !list.contains("A\n"));
        hide.setChecked(false);
        EXPECT_EQ(time_name("B"), "B");
        EXPECT_EQ(panels.at("A").group->title(), "A");
    }
    // The keyboard boxes follow the panels: hidden names are hidden there too, after a
    // toggle and when the screen is built with names hidden.
    const auto kb_titles = [&] {
        QStringList titles;
        for (auto* g : battle().findChildren<QGroupBox*>(QStringLiteral("battle_kb_player"))) titles << g->title();
        // findChildren returns the boxes in object tree order, which the test does not care about.
        // Sorting gives a fixed order to compare with.
        titles.sort();
        return titles;
    };
    hide.setChecked(true);
    EXPECT_EQ(kb_titles(), (QStringList{"Ayaka", "Player 1", "Player 3"}));
    enter(room({"A", OWN_NAME, "B"}, {"B", OWN_NAME, "A"}));
    EXPECT_EQ(kb_titles(), (QStringList{"Ayaka", "Player 1", "Player 3"}));
    // Hiding the chat brings the keyboards into view, so the picture below shows their titles too.
    child<QCheckBox>("chk_battle_hide_chat").setChecked(true);
    // For a look by eye: the screen with names hidden, to the PNG named by KORVANE_HIDDEN_NAMES_SHOT.
    if (const char* path = std::getenv("KORVANE_HIDDEN_NAMES_SHOT")) {
        tab->resize(1200, 800);
        tab->show();
        QCoreApplication::processEvents();
        tab->grab().save(QString::fromLocal8Bit(path));
    }
    hide.setChecked(false);
    EXPECT_EQ(kb_titles(), (QStringList{"A", "Ayaka", "B"}));
}

TEST_F(BattleWidgetTest, a_spectator_sees_a_grid_of_two_columns_or_the_notice) {
    enter(room({"A", "B", "C", OWN_NAME}, {"A", "B", "C"}));
    auto* area = child<QWidget>("battle_opponents_area").layout();
    auto* grid = qobject_cast<QGridLayout*>(area);
    // The cell lambda uses grid without a check, so the test must stop here if the area has some
    // other layout.
    ASSERT_NE(grid, nullptr);
    const auto cell = [&](const std::string& name) {
        // Starts at -1 because getItemPosition leaves its outputs alone when indexOf finds
        // nothing. A panel missing from the grid then reads as cell (-1, -1) and fails the
        // comparison.
        int row = -1, col = -1, rs = 0, cs = 0;
        grid->getItemPosition(grid->indexOf(battle().grid().competitor_panels().at(name).group), &row, &col, &rs, &cs);
        return std::pair{row, col};
    };
    // Cells fill row by row, two to a row: the third panel, index 2, lands in row 2 / 2 = 1,
    // column 2 % 2 = 0.
    EXPECT_EQ(cell("A"), (std::pair{0, 0}));
    EXPECT_EQ(cell("B"), (std::pair{0, 1}));
    EXPECT_EQ(cell("C"), (std::pair{1, 0}));

    // Leave and enter a room that forbids watching.
    button("btn_battle_leave").click();
    RoomInfo closed = room({"A", "B", OWN_NAME}, {"A", "B"});
    closed.allow_spectators = false;
    enter(closed);
    ASSERT_NE(battle().grid().spectate_blocked_label(), nullptr);
    EXPECT_EQ(battle().grid().spectate_blocked_label()->text(), "Spectating disabled for this room.");
    EXPECT_TRUE(battle().grid().remote_cubes().empty());
    // Forbidding spectators takes away the cubes, not the list of people.
    const QString list = child<QTextBrowser>("battle_players_display").toPlainText();
    EXPECT_TRUE(list.contains("A") && list.contains("B") && list.contains("Ayaka"));
    // A repeated update with the same people keeps the notice standing.
    const QLabel* notice = battle().grid().spectate_blocked_label();
    // A ready mark changes the RoomInfo without touching seats or permissions, so the label must
    // be the same object afterwards.
    closed.ready_list = {"A"};
    update(closed);
    EXPECT_EQ(battle().grid().spectate_blocked_label(), notice);
}

TEST_F(BattleWidgetTest, panels_stop_at_eight_and_a_size_without_a_view_shows_a_notice) {
    std::vector<std::string> names{OWN_NAME};
    // Makes P1 to P9, ten competitors with the user, which is more than BATTLE_MAX_PANELS.
    for (int i = 1; i < 10; ++i) names.push_back(seat_name("P", i));
    enter(room(names, names));
    EXPECT_EQ(battle().grid().panel_order().size(), static_cast<std::size_t>(BATTLE_MAX_PANELS));
    EXPECT_EQ(battle().grid().time_labels().size(), static_cast<std::size_t>(BATTLE_MAX_PANELS));
    EXPECT_EQ(keyboards().player_keyboards().size(), static_cast<std::size_t>(BATTLE_MAX_PANELS));
    // One of the capped panels is the user's, and it has a canvas instead of a remote cube, hence
    // one fewer.
    EXPECT_EQ(battle().grid().remote_cubes().size(), static_cast<std::size_t>(BATTLE_MAX_PANELS - 1));
    // The cap is on panels alone: P9 has none but is still listed among the players.
    EXPECT_TRUE(child<QTextBrowser>("battle_players_display").toPlainText().contains("P9"));

    button("btn_battle_leave").click();
    // The last argument is the cube size, here one without a view. Both players still get their
    // panels, with a notice in place of the user's canvas and a remote cube that holds no puzzle.
    enter(room({OWN_NAME, "Bo"}, {OWN_NAME, "Bo"}, 9));
    EXPECT_EQ(battle().grid().my_canvas(), nullptr);
    EXPECT_TRUE(child<QLabel>("battle_my_canvas_notice").text().contains("size code 9"));
    ASSERT_EQ(battle().grid().remote_cubes().count("Bo"), 1u);
    EXPECT_FALSE(battle().grid().remote_cubes().at("Bo")->has_puzzle());
    // The user is seated, which would otherwise enable the button, but cannot get ready without a
    // cube to turn.
    EXPECT_FALSE(button("btn_battle_ready").isEnabled());
}

TEST_F(BattleWidgetTest, hidden_chat_counts_unread_lines_and_shows_keyboards) {
    enter(room({OWN_NAME, "Bo"}, {OWN_NAME, "Bo"}));
    child<QCheckBox>("chk_battle_hide_chat").setChecked(true);
    EXPECT_FALSE(child<QWidget>("battle_chat_box").isVisibleTo(&battle()));
    EXPECT_TRUE(child<QSplitter>("battle_kb_outer_splitter").isVisibleTo(&battle()));

    auto& notice = child<QLabel>("battle_chat_notice");
    // Waits for each line before pushing the next, so the notice is seen at 1 and then at 2, not
    // just at its final value.
    for (int n = 1; n <= 2; ++n) {
        push(OnlineMsgType::CHAT, ChatMessage{"Room", seat_name("line", n), "Bo", 0, {}}.to_payload());
        ASSERT_TRUE(wait_until([&] { return chat_panel().unread_chat_count() == n; }));
        EXPECT_EQ(notice.text(), QString::fromUtf8("💬") + QString::number(n));
    }
    // Other channels and the user's own echo do not count.
    push(OnlineMsgType::CHAT, ChatMessage{"Global", "lobby", "Bo", 0, {}}.to_payload());
    push(OnlineMsgType::CHAT, ChatMessage{"Room", "echo", OWN_NAME, 0, {}}.to_payload());
    // Packets arrive in the order they were pushed, so once "last" is counted the two lines before
    // it have been handled as well. The count goes from 2 to 3, not to 5.
    push(OnlineMsgType::CHAT, ChatMessage{"Room", "last", "Bo", 0, {}}.to_payload());
    ASSERT_TRUE(wait_until([&] { return chat_panel().unread_chat_count() == 3; }));
    EXPECT_FALSE(chat_text().contains("lobby"));
    // The user's line is put on screen when it is sent, so showing the server's echo too would
    // print it twice.
    EXPECT_FALSE(chat_text().contains("echo"));

    // Opening the chat again resets the count and hides the notice. The lines that came in
    // meanwhile were kept and are now readable.
    child<QCheckBox>("chk_battle_hide_chat").setChecked(false);
    EXPECT_TRUE(child<QWidget>("battle_chat_box").isVisibleTo(&battle()));
    EXPECT_EQ(chat_panel().unread_chat_count(), 0);
    EXPECT_FALSE(notice.isVisibleTo(&battle()));
    EXPECT_TRUE(chat_text().contains("line1") && chat_text().contains("line2") && chat_text().contains("last"));
}

TEST_F(BattleWidgetTest, the_hide_chat_choice_made_in_the_lobby_reaches_the_screen) {
    // Set before the room is entered: the screen must take the choice over into its own check box
    // and layout on entry.
    tab->lobby()->set_hide_toggles(true, false);
    enter(room({OWN_NAME}, {OWN_NAME}));
    EXPECT_TRUE(child<QCheckBox>("chk_battle_hide_chat").isChecked());
    EXPECT_FALSE(child<QWidget>("battle_chat_box").isVisibleTo(&battle()));
}

TEST_F(BattleWidgetTest, room_chat_sends_plain_text_and_keeps_the_login_command_out) {
    enter(room({OWN_NAME}, {OWN_NAME}));
    auto& input = child<QLineEdit>("battle_chat_input");
    struct Case {
        const char* typed;
        bool opens_dialog;
    };
    // The command is recognised in any letter case and with words after it, but not as the start
    // of a longer word: "/loginx" goes out as ordinary chat.
    const Case cases[] = {{"/LOGIN", true}, {"/Login secret words", true}, {"/loginx", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        input.setText(QString::fromLatin1(c.typed));
        button("btn_battle_chat_send").click();
        // click() has already returned while the dialog is visible, so the dialog must be opened
        // without blocking. One that ran its own event loop would hold the test here.
        auto* dialog = battle().findChild<QDialog*>(QStringLiteral("admin_login_dialog"));
        EXPECT_EQ(dialog != nullptr && dialog->isVisible(), c.opens_dialog);
        // The line is emptied in each case, so words typed after the command do not stay in view
        // behind the dialog.
        EXPECT_TRUE(input.text().isEmpty());
        if (dialog) {
            dialog->findChild<QLineEdit*>(QStringLiteral("txt_admin_password"))->setText(QStringLiteral("pw1"));
            dialog->accept();
            // Carries out the deletion posted when the dialog closed. Otherwise findChild could
            // return the old dialog in the next round.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
    }
    input.setText(QStringLiteral("<i>hi</i> & bye"));
    // Emits the Enter signal directly, to cover the second way to send besides the button.
    input.returnPressed();
    ASSERT_TRUE(wait_until([&] {
        for (const ReceivedPacket& p : sent(OnlineMsgType::CHAT))
            if (payload_text(p.payload, "message") == "<i>hi</i> & bye") return true;
        return false;
    }));
    std::vector<std::string> messages;
    for (const ReceivedPacket& p : sent(OnlineMsgType::CHAT)) {
        EXPECT_EQ(payload_text(p.payload, "channel"), "Room");
        messages.push_back(payload_text(p.payload, "message"));
    }
    // The full list shows what was left out as well: for "/Login secret words" the server gets the
    // dialog's password, and the typed words appear nowhere.
    EXPECT_EQ(messages, (std::vector<std::string>{"/login pw1", "/login pw1", "/loginx", "<i>hi</i> & bye"}));
    EXPECT_TRUE(chat_text().contains("<i>hi</i> & bye"));
    EXPECT_TRUE(chat_text().contains(QString::fromUtf8("🔐 Admin login attempt sent.")));
    // The notice of the attempt takes the place of the command in the display, so the password is
    // not shown there.
    EXPECT_FALSE(chat_text().contains("pw1"));

    // The sender's name comes from outside just like the message, so both carry tags. If either
    // were rendered, its tags would be missing from the plain text.
    push(OnlineMsgType::CHAT, ChatMessage{"Room", "<b>bold</b>", "<u>Bo</u>", 0, {}}.to_payload());
    ASSERT_TRUE(wait_until([&] { return chat_text().contains("<b>bold</b>"); }));
    EXPECT_TRUE(chat_text().contains("<u>Bo</u>"));
}

TEST_F(BattleWidgetTest, a_line_typed_after_login_with_text_goes_to_the_room_chat_and_not_into_the_admin_dialog) {
    enter(room({OWN_NAME}, {OWN_NAME}));
    // Keys go to the focused widget of the active window, so where the typed line ends up can be
    // judged only after the tab is shown and active.
    tab->show();
    tab->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(tab.get()));
    // The shared check knows nothing of this fixture: it reads and waits for chat packets through
    // the two lambdas.
    test::check_admin_login_keeps_the_chat_line(
        battle(), child<QLineEdit>("battle_chat_input"), child<QTextBrowser>("battle_chat_display"),
        QStringLiteral("hello room"), [&] { return sent(OnlineMsgType::CHAT); },
        [&](std::size_t n) { return wait_sent(OnlineMsgType::CHAT, n); });
    for (const ReceivedPacket& p : sent(OnlineMsgType::CHAT)) EXPECT_EQ(payload_text(p.payload, "channel"), "Room");
}

TEST_F(BattleWidgetTest, announcements_stand_scroll_or_hide) {
    test::TestClock clock;
    // The bar takes ownership in the next line. The raw pointer stays usable for stepping the
    // timer as long as the bar keeps it.
    auto* timer = new test::SteppedIntervalTimer(clock);
    child<AnnouncementBar>("battle_announcement").set_timer(std::unique_ptr<IntervalTimer>(timer));
    enter(room({OWN_NAME}, {OWN_NAME}));
    auto& bar = child<QLabel>("battle_announcement");

    push(OnlineMsgType::ANNOUNCEMENT, Announcement{"short"}.to_payload());
    ASSERT_TRUE(wait_until([&] { return bar.isVisibleTo(&battle()); }));
    EXPECT_EQ(bar.text(), QString::fromUtf8("  📢 short  "));
    timer->advance(50);
    EXPECT_FALSE(timer->is_active());  // it fits: it stands still
    // A negative indent is QLabel's default, meaning that no scroll offset has been applied.
    EXPECT_LT(bar.indent(), 0);

    push(OnlineMsgType::ANNOUNCEMENT, Announcement{std::string(400, 'x')}.to_payload());
    ASSERT_TRUE(wait_until([&] { return timer->is_active(); }));
    // Each 50 ms step moves the text 2 pixels to the left, starting from the right edge. In a bar
    // 300 wide the indent is 298 after the first step and 296 after the second.
    timer->advance(50);
    const int first = bar.indent();
    timer->advance(50);
    EXPECT_EQ(bar.indent(), first - 2);
    EXPECT_EQ(first, bar.width() - 2);

    // An empty announcement is how the server takes one down: the bar hides, the scrolling stops
    // and the old text is dropped.
    push(OnlineMsgType::ANNOUNCEMENT, Announcement{""}.to_payload());
    ASSERT_TRUE(wait_until([&] { return !bar.isVisibleTo(&battle()); }));
    EXPECT_FALSE(timer->is_active());
    EXPECT_TRUE(bar.text().isEmpty());

    push(OnlineMsgType::ADMIN_STATUS, AdminStatus{true}.to_payload());
    ASSERT_TRUE(wait_until([&] { return child<QLabel>("battle_admin_badge").isVisibleTo(&battle()); }));
}

TEST_F(BattleWidgetTest, other_players_settings_reach_their_view_and_keyboard) {
    enter(room({OWN_NAME, "Bo", "Cy"}, {OWN_NAME, "Bo", "Cy"}));
    // A copy taken before any settings arrive. At this point Bo's keyboard shows the user's own
    // maps, which is what Cy's must still show later.
    const KeyMap own_map = keyboards().player_keyboards().at("Bo")->key_map();

    PlayerSettings bo;
    bo.player_name = "Bo";
    bo.cube_colors = FaceColorMap{{"U", "#111111"}, {"D", "#222222"}, {"F", "#333333"},
                                  {"B", "#444444"}, {"L", "#555555"}, {"R", "#666666"}};
    // Filed under size 3, the size of this room, so it applies at once. The shift map is kept
    // apart: its E does not turn up in key_map() below.
    bo.key_maps_by_size[3] = KeyMap{{"Q", "R"}, {"W", "R"}};
    bo.shift_key_map = KeyMap{{"E", "R2"}};
    push(OnlineMsgType::PLAYER_SETTINGS, bo.to_payload());
    ASSERT_TRUE(wait_until([&] { return battle().grid().remote_player_settings().count("Bo") == 1; }));
    EXPECT_TRUE(battle().grid().remote_cubes().at("Bo")->custom_colors().has_value());
    EXPECT_EQ(keyboards().player_keyboards().at("Bo")->key_map(), (KeyMap{{"Q", "R"}, {"W", "R"}}));

    // Maps for another size only: Cy's keyboard stays on the user's maps.
    PlayerSettings cy;
    cy.player_name = "Cy";
    cy.key_maps_by_size[4] = KeyMap{{"Q", "Rw"}};
    push(OnlineMsgType::PLAYER_SETTINGS, cy.to_payload());
    ASSERT_TRUE(wait_until([&] { return battle().grid().remote_player_settings().count("Cy") == 1; }));
    EXPECT_EQ(keyboards().player_keyboards().at("Cy")->key_map(), own_map);

    // The user's own settings coming back are no other player's.
    PlayerSettings me = bo;
    me.player_name = OWN_NAME;
    push(OnlineMsgType::PLAYER_SETTINGS, me.to_payload());
    push(OnlineMsgType::PLAYER_SETTINGS, cy.to_payload());
    QCoreApplication::processEvents();
    // The condition is never true, so this simply runs the event loop for 100 ms. That something
    // does not arrive cannot be waited for directly.
    wait_until([] { return false; }, 100);
    EXPECT_EQ(battle().grid().remote_player_settings().count(OWN_NAME), 0u);

    // A highlight lights the first key of the map, then goes out.
    keyboards().update_kb_display(QStringLiteral("R"), QStringLiteral("Bo"));
    EXPECT_EQ(keyboards().player_keyboards().at("Bo")->active_keys(), (std::set<std::string>{"Q"}));
    keyboards().update_kb_display(QStringLiteral("R"), QStringLiteral("Nobody"));  // no keyboard: nothing
    EXPECT_TRUE(wait_until([&] { return keyboards().player_keyboards().at("Bo")->active_keys().empty(); }, 2000));

    // Histories go to the named panel only.
    battle().grid().add_opp_history_entry(QStringLiteral("Bo"), QStringLiteral("R'"), 12345);
    battle().grid().add_opp_history_entry(QStringLiteral("Nobody"), QStringLiteral("U"), 1);
    battle().grid().add_my_history_entry(QStringLiteral("U"), 500);
    EXPECT_EQ(battle().grid().competitor_panels().at("Bo").history_list->item(0)->text(), "12.345s: R'");
    EXPECT_EQ(battle().grid().my_history_list()->item(0)->text(), "0.500s: U");

    // Settings known before a panel build are used by it.
    RoomInfo more = room({OWN_NAME, "Bo", "Cy", "Dee"}, {OWN_NAME, "Bo", "Cy", "Dee"});
    update(more);
    EXPECT_TRUE(battle().grid().remote_cubes().at("Bo")->custom_colors().has_value());
    EXPECT_EQ(keyboards().player_keyboards().at("Bo")->key_map(), (KeyMap{{"Q", "R"}, {"W", "R"}}));
}

TEST_F(BattleWidgetTest, local_colours_when_the_setting_says_mine) {
    // Set before the room is entered, so the choice is in force when Bo's colours arrive.
    SettingsManager::instance().online_opponent_colors = "mine";
    enter(room({OWN_NAME, "Bo"}, {OWN_NAME, "Bo"}));
    PlayerSettings bo;
    bo.player_name = "Bo";
    bo.cube_colors = FaceColorMap{{"U", "#111111"}};
    push(OnlineMsgType::PLAYER_SETTINGS, bo.to_payload());
    ASSERT_TRUE(wait_until([&] { return battle().grid().remote_player_settings().count("Bo") == 1; }));
    // The settings were received and stored, as the wait above shows; they are just not applied to
    // the cube.
    EXPECT_FALSE(battle().grid().remote_cubes().at("Bo")->custom_colors().has_value());
}

// Renders a four-player room to the PNG named by KORVANE_BATTLE_SHOT, for a look by eye.
TEST_F(BattleWidgetTest, four_player_room_screenshot) {
    const char* path = std::getenv("KORVANE_BATTLE_SHOT");
    if (!path) GTEST_SKIP() << "set KORVANE_BATTLE_SHOT to a PNG path";
    // Watcher is among the players without a seat, and Eve comes in through the spectator list, so
    // the picture shows both kinds of onlooker.
    RoomInfo r = room({"Bo", OWN_NAME, "Cy", "Dee", "Watcher"}, {"Bo", OWN_NAME, "Cy", "Dee"});
    r.ready_list = {"Bo", "Dee"};
    r.spectators = {"Eve"};
    enter(r);
    push(OnlineMsgType::CHAT, ChatMessage{"Room", "good luck <3", "Bo", 1700000000000, {}}.to_payload());
    push(OnlineMsgType::ANNOUNCEMENT, Announcement{"Weekly race at 20:00"}.to_payload());
    ASSERT_TRUE(wait_until([&] { return chat_text().contains("good luck"); }));
    battle().grid().add_opp_history_entry(QStringLiteral("Cy"), QStringLiteral("R"), 1234);
    tab->show();
    // Runs the event loop for 300 ms so that layout and painting settle before the picture is
    // taken.
    wait_until([] { return false; }, 300);
    ASSERT_TRUE(tab->grab().save(QString::fromLocal8Bit(path)));
}

}  // namespace
}  // namespace korvane
