// The lobby's room area against the loopback battle server: the room table and its
// rows, creating and joining rooms (locked ones through the password prompt), and random
// matchmaking with its status line on a test clock, every way a match request ends.
#include "lobby_area_fixture.h"

#include "online/room_dialogs.h"
#include "online/room_list_rows.h"
#include "storage/database_manager.h"
#include "support/test_clock.h"
#include "online/online_tab.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QHeaderView>
#include <QInputDialog>
#include <QJsonArray>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTableWidget>
#include <QTextBrowser>
#include <QPainter>
#include <QTest>
#include <QTimer>

#include <climits>
#include <cstdlib>

namespace korvane {
namespace {

using test::LobbyAreaTest;
using test::wait_until;

TEST(RoomRows, each_entry_fills_its_cells_with_the_defaults_for_missing_keys) {
    TranslationManager::set_language("en");
    struct Case {
        const char* name;
        OnlinePayload entry;
        std::array<const char*, 6> cells;
    };
    const Case cases[] = {
        {"all defaults", OnlinePayload::object(), {"", "", "3x3", "0/4", "✅", "Waiting"}},
        {"locked square-1 in countdown",
         {{"room_name", "Night"}, {"has_password", true}, {"comment", "c"}, {"cube_size", -1},
          {"player_count", 1}, {"max_players", 2}, {"allow_spectators", false}, {"state", 1}},
         {"🔒 Night", "c", "SQ-1", "1/2", "❌", "Countdown"}},
        {"skewb inspecting", {{"cube_size", -2}, {"state", 2}}, {"", "", "Skewb", "0/4", "✅", "Inspection"}},
        {"pyraminx solving", {{"cube_size", -3}, {"state", 3}}, {"", "", "Pyra", "0/4", "✅", "Solving"}},
        {"seven in result", {{"cube_size", 7}, {"state", 4}}, {"", "", "7x7", "0/4", "✅", "Result"}},
        {"unknown state", {{"state", 5}}, {"", "", "3x3", "0/4", "✅", "?"}},
        {"negative state", {{"state", -1}}, {"", "", "3x3", "0/4", "✅", "?"}},
        {"markup stays text", {{"room_name", "<b>x</b>"}}, {"<b>x</b>", "", "3x3", "0/4", "✅", "Waiting"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::array<QString, 6> cells = room_row_cells(RoomListEntry::from_payload(c.entry));
        for (int i = 0; i < 6; ++i) EXPECT_EQ(cells[i], QString::fromUtf8(c.cells[i])) << "column " << i;
    }
    TranslationManager::set_language("ja");
}

class LobbyRoomsTest : public LobbyAreaTest {
protected:
    QTableWidget& table() const { return child<QTableWidget>("room_table"); }
    QLabel& match_status() const { return child<QLabel>("lbl_match_status"); }

    void push_rooms(const std::vector<RoomListEntry>& rooms) {
        push(OnlineMsgType::ROOM_LIST, RoomList{rooms}.to_payload());
        ASSERT_TRUE(wait_until([&] { return table().rowCount() == static_cast<int>(rooms.size()); }));
    }
    QPushButton* join_button(int row) const { return qobject_cast<QPushButton*>(table().cellWidget(row, 6)); }

    template <typename Dialog>
    Dialog& open_dialog(const char* button_name, const char* dialog_name) {
        button(button_name).click();
        auto* dialog = lobby->findChild<Dialog*>(QString::fromLatin1(dialog_name));
        if (!dialog) throw std::runtime_error(std::string("no dialog ") + dialog_name);
        return *dialog;
    }
    template <typename Dialog>
    void finish(Dialog& dialog, bool ok) {
        auto* box = dialog.template findChild<QDialogButtonBox*>(QStringLiteral("buttons"));
        box->button(ok ? QDialogButtonBox::Ok : QDialogButtonBox::Cancel)->click();
        test::settle(20);  // the dialog deletes itself later
    }
    void choose_cube(QDialog& dialog, const char* text) {
        auto* combo = dialog.findChild<QComboBox*>(QStringLiteral("cmb_cube_size"));
        combo->setCurrentIndex(combo->findText(QString::fromUtf8(text)));
    }

    void request_match(const char* cube) {
        auto& dialog = open_dialog<RandomMatchDialog>("btn_random_match", "random_match_dialog");
        choose_cube(dialog, cube);
        finish(dialog, true);
    }
    bool wait_status(const QString& text) {
        return wait_until([&] { return match_status().text() == text; }, 3000);
    }
    bool idle() const {
        return shown("btn_random_match") && !shown("btn_cancel_match") && button("btn_create_room").isEnabled();
    }

    test::TestClock clock;
};

TEST_F(LobbyRoomsTest, the_room_list_fills_the_table_and_each_join_button_joins_its_room) {
    server.on(OnlineMsgType::ROOM_LIST, [](const ReceivedPacket&) {
        RoomList list;
        list.rooms.push_back(RoomListEntry::from_payload({{"room_id", "r1"}, {"room_name", "Open"}, {"player_count", 1}}));
        list.rooms.push_back(RoomListEntry::from_payload(
            {{"room_id", "r2"}, {"room_name", "Locked"}, {"has_password", true}, {"cube_size", 4}}));
        return test::LoopbackBattleServer::Reply{OnlinePacket::build(OnlineMsgType::ROOM_LIST, list.to_payload())};
    });
    log_in();
    button("btn_refresh_rooms").click();
    ASSERT_TRUE(wait_until([&] { return table().rowCount() == 2; }));
    EXPECT_EQ(table().item(0, 0)->text(), "Open");
    EXPECT_EQ(table().item(0, 3)->text(), "1/4");
    EXPECT_EQ(table().item(1, 0)->text(), QString::fromUtf8("🔒 Locked"));
    EXPECT_EQ(table().item(1, 2)->text(), "4x4");
    EXPECT_EQ(table().horizontalHeaderItem(5)->text(), "Status");
    EXPECT_EQ(table().horizontalHeader()->sectionResizeMode(1), QHeaderView::Stretch);
    EXPECT_EQ(join_button(0)->text(), "Join Room");

    // An unlocked room: no prompt, an empty password, the player role.
    join_button(0)->click();
    ASSERT_TRUE(wait_sent(OnlineMsgType::ROOM_JOIN));
    ReceivedPacket p = sent(OnlineMsgType::ROOM_JOIN).back();
    EXPECT_EQ(p.room_id, std::optional<std::string>("r1"));
    EXPECT_EQ(payload_text(p.payload, "password", "absent"), "");
    EXPECT_EQ(payload_int(p.payload, "role", -1), 0);
    EXPECT_TRUE(prompts.shown().empty());

    // A locked room asks first: cancelled sends nothing, an empty answer sends the empty
    // text, a password goes as typed.
    const auto password_prompt = [&] {
        join_button(1)->click();
        auto* prompt = lobby->findChild<QInputDialog*>(QStringLiteral("room_password_prompt"));
        if (!prompt) throw std::runtime_error("no password prompt");
        return prompt;
    };
    QInputDialog* prompt = password_prompt();
    EXPECT_EQ(prompt->windowTitle(), "Room Password");
    EXPECT_EQ(prompt->labelText(), "Room Password:");
    EXPECT_EQ(prompt->textEchoMode(), QLineEdit::Password);
    prompt->reject();
    test::settle(20);
    password_prompt()->accept();
    test::settle(20);
    prompt = password_prompt();
    prompt->setTextValue(QStringLiteral(" s3cret "));
    prompt->accept();
    ASSERT_TRUE(wait_sent(OnlineMsgType::ROOM_JOIN, 3));
    const std::vector<ReceivedPacket> joins = sent(OnlineMsgType::ROOM_JOIN);
    ASSERT_EQ(joins.size(), 3u);
    EXPECT_EQ(joins[1].room_id, std::optional<std::string>("r2"));
    EXPECT_EQ(payload_text(joins[1].payload, "password", "absent"), "");
    EXPECT_EQ(payload_text(joins[2].payload, "password"), " s3cret ");

    // A refusal arrives as an error in the chat.
    push(OnlineMsgType::ERROR, ErrorMessage{"Wrong room password"}.to_payload());
    ASSERT_TRUE(wait_until([&] {
        return child<QTextBrowser>("chat_display").toPlainText().contains(QString::fromUtf8("⚠ Wrong room password"));
    }));

    // Each list replaces the table whole; a disconnect empties it.
    push_rooms({RoomListEntry::from_payload({{"room_id", "r9"}, {"room_name", "Only"}})});
    EXPECT_EQ(table().item(0, 0)->text(), "Only");
    button("btn_login").click();
    ASSERT_TRUE(wait_until([&] { return table().rowCount() == 0; }));
}

TEST_F(LobbyRoomsTest, create_room_sends_the_dialogs_values_and_an_empty_name_becomes_the_own_room) {
    log_in();
    auto& first = open_dialog<CreateRoomDialog>("btn_create_room", "create_room_dialog");
    EXPECT_EQ(first.windowTitle(), "Create Room");
    EXPECT_EQ(first.findChild<QLineEdit*>(QStringLiteral("txt_room_name"))->placeholderText(), "Ayaka's Room");
    EXPECT_EQ(first.findChild<QLineEdit*>(QStringLiteral("txt_room_password"))->echoMode(), QLineEdit::Password);
    EXPECT_EQ(first.findChild<QLineEdit*>(QStringLiteral("txt_room_comment"))->maxLength(), 100);
    EXPECT_EQ(first.findChild<QComboBox*>(QStringLiteral("cmb_cube_size"))->currentText(), "3x3");
    EXPECT_EQ(first.findChild<QComboBox*>(QStringLiteral("cmb_cube_size"))->count(), 9);
    auto* players = first.findChild<QSpinBox*>(QStringLiteral("spin_max_players"));
    EXPECT_EQ(players->value(), 2);
    EXPECT_EQ(players->minimum(), 2);
    EXPECT_EQ(players->maximum(), 4);
    EXPECT_TRUE(first.findChild<QCheckBox*>(QStringLiteral("chk_allow_spectators"))->isChecked());
    first.findChild<QLineEdit*>(QStringLiteral("txt_room_name"))->setText(QStringLiteral("   "));
    finish(first, true);

    auto& second = open_dialog<CreateRoomDialog>("btn_create_room", "create_room_dialog");
    second.findChild<QLineEdit*>(QStringLiteral("txt_room_name"))->setText(QStringLiteral("  Speed  "));
    second.findChild<QLineEdit*>(QStringLiteral("txt_room_password"))->setText(QStringLiteral(" p w "));
    second.findChild<QLineEdit*>(QStringLiteral("txt_room_comment"))->setText(QStringLiteral("  sub-10 only "));
    choose_cube(second, "Skewb");
    second.findChild<QSpinBox*>(QStringLiteral("spin_max_players"))->setValue(4);
    second.findChild<QCheckBox*>(QStringLiteral("chk_allow_spectators"))->setChecked(false);
    finish(second, true);

    finish(open_dialog<CreateRoomDialog>("btn_create_room", "create_room_dialog"), false);

    ASSERT_TRUE(wait_sent(OnlineMsgType::ROOM_CREATE, 2));
    test::settle(50);
    const std::vector<ReceivedPacket> creates = sent(OnlineMsgType::ROOM_CREATE);
    ASSERT_EQ(creates.size(), 2u);
    // Keys read back sorted.
    EXPECT_EQ(creates[0].payload.dump(),
              R"({"allow_spectators":true,"comment":"","cube_size":3,"max_players":2,"password":"","room_name":"Ayaka's Room"})");
    EXPECT_EQ(creates[1].payload.dump(),
              R"({"allow_spectators":false,"comment":"sub-10 only","cube_size":-2,"max_players":4,"password":" p w ","room_name":"Speed"})");
}

// A name or comment with a character the server refuses in what every lobby shows stays
// in the dialog with the server's reason; nothing typed is lost and nothing is sent.
TEST_F(LobbyRoomsTest, a_name_with_an_invisible_character_is_refused_inside_the_dialog_and_nothing_is_lost) {
    log_in();
    auto& dialog = open_dialog<CreateRoomDialog>("btn_create_room", "create_room_dialog");
    auto& name = *dialog.findChild<QLineEdit*>(QStringLiteral("txt_room_name"));
    auto& comment = *dialog.findChild<QLineEdit*>(QStringLiteral("txt_room_comment"));
    auto& reason = *dialog.findChild<QLabel*>(QStringLiteral("lbl_room_error"));
    struct Case {
        const char* what;
        QString name;
        QString comment;
        const char* reason;
    };
    const Case cases[] = {
        {"zero-width space in the name", QStringLiteral("zero\u200Bwidth"), QStringLiteral("sub-10"),
         "Room names may not hold control characters or invisible characters."},
        {"right-to-left override in the comment", QStringLiteral("Speed"), QStringLiteral("abc\u202Edef"),
         "Comments may not hold control characters or invisible characters."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        name.setText(c.name);
        comment.setText(c.comment);
        choose_cube(dialog, "Pyraminx");
        dialog.findChild<QDialogButtonBox*>(QStringLiteral("buttons"))->button(QDialogButtonBox::Ok)->click();
        dialog.accept();  // Enter as well
        test::settle(20);
        ASSERT_EQ(lobby->findChild<CreateRoomDialog*>(QStringLiteral("create_room_dialog")), &dialog);
        EXPECT_TRUE(dialog.isVisible());
        EXPECT_EQ(reason.text(), c.reason);
        EXPECT_EQ(name.text(), c.name);
        EXPECT_EQ(comment.text(), c.comment);
        EXPECT_EQ(dialog.findChild<QComboBox*>(QStringLiteral("cmb_cube_size"))->currentText(), "Pyraminx");
    }
    EXPECT_TRUE(sent(OnlineMsgType::ROOM_CREATE).empty());
    // Mended, it goes out with everything else as typed.
    comment.setText(QStringLiteral("sub-10"));
    finish(dialog, true);
    ASSERT_TRUE(wait_sent(OnlineMsgType::ROOM_CREATE));
    EXPECT_EQ(payload_text(sent(OnlineMsgType::ROOM_CREATE).back().payload, "comment"), "sub-10");
    EXPECT_EQ(payload_text(sent(OnlineMsgType::ROOM_CREATE).back().payload, "room_name"), "Speed");
}

TEST_F(LobbyRoomsTest, a_random_match_shows_its_wait_and_range_each_second_until_cancelled) {
    write_settings({{"matchmaking_mode", "custom"},
                    {"matchmaking_require_mutual", true},
                    {"matchmaking_stages", QJsonArray{QJsonObject{{"until_sec", 10}, {"tolerance_pct", 29}},
                                                      QJsonObject{{"until_sec", -1}, {"tolerance_pct", -1}}}}});
    // The average comes from the replay database the lobby was given: 12.0 s and 14.0 s on 4x4.
    DatabaseManager db(QString(), "replay");
    db.add_graphic_solve(12000, "", 4);
    db.add_graphic_solve(14000, "", 4);
    make_lobby(&db);
    lobby->set_clock(&clock);
    log_in();

    request_match("4x4");
    ASSERT_TRUE(wait_sent(OnlineMsgType::MATCHMAKING_JOIN));
    const ReceivedPacket join = sent(OnlineMsgType::MATCHMAKING_JOIN).back();
    EXPECT_EQ(join.room_id, std::nullopt);
    EXPECT_EQ(join.payload.dump(),  // keys read back sorted
              R"({"avg_time_ms":13000.0,"cube_size":4,"require_mutual":true,)"
              R"("stages":[{"tolerance_pct":29,"until_sec":10},{"tolerance_pct":-1,"until_sec":-1}]})");
    // Matching at once; the full status follows with the first tick, a second later.
    EXPECT_FALSE(shown("btn_random_match"));
    EXPECT_TRUE(shown("btn_cancel_match"));
    EXPECT_TRUE(shown("lbl_match_status"));
    EXPECT_EQ(match_status().text(), "Matching...");
    EXPECT_FALSE(button("btn_create_room").isEnabled());

    clock.advance(3400);
    ASSERT_TRUE(wait_status(QString::fromUtf8("Matching... (1) [3s]  |  Range: 9.23s ~ 16.77s (±29%)  [Next: 6s→ALL]")))
        << match_status().text().toStdString();
    // The server's queue count shows at the next tick; one without a count shows 0.
    push(OnlineMsgType::MATCHMAKING_STATUS, MatchmakingStatus{"queued", 5}.to_payload());
    clock.advance(8000);
    ASSERT_TRUE(wait_status(QString::fromUtf8("Matching... (5) [11s]  |  Range: 13.00s → ALL")))
        << match_status().text().toStdString();
    push(OnlineMsgType::MATCHMAKING_STATUS, OnlinePayload{{"status", "queued"}});
    ASSERT_TRUE(wait_status(QString::fromUtf8("Matching... (0) [11s]  |  Range: 13.00s → ALL")));
    // Unknown statuses change nothing.
    push(OnlineMsgType::MATCHMAKING_STATUS, OnlinePayload{{"status", "warming up"}, {"queue_count", 9}});
    test::settle(1200);
    EXPECT_EQ(match_status().text(), QString::fromUtf8("Matching... (0) [11s]  |  Range: 13.00s → ALL"));

    button("btn_cancel_match").click();
    ASSERT_TRUE(wait_sent(OnlineMsgType::MATCHMAKING_CANCEL));
    EXPECT_TRUE(idle());
    EXPECT_FALSE(shown("lbl_match_status"));
    EXPECT_FALSE(lobby->findChild<QTimer*>(QStringLiteral("mm_timer"))->isActive());
}

TEST_F(LobbyRoomsTest, a_match_request_ends_by_the_servers_word_or_a_disconnect) {
    make_lobby();
    lobby->set_clock(&clock);
    QSignalSpy entered(lobby.get(), &OnlineLobbyWidget::matchmaking_force_enter);
    log_in();

    // Without a replay database there is no average: the server hears 0.0, the user "No data".
    request_match("Pyraminx");
    ASSERT_TRUE(wait_sent(OnlineMsgType::MATCHMAKING_JOIN));
    EXPECT_EQ(sent(OnlineMsgType::MATCHMAKING_JOIN).back().payload.dump(), R"({"avg_time_ms":0.0,"cube_size":-3})");
    clock.advance(2000);
    ASSERT_TRUE(wait_status(QStringLiteral("Matching... (1) [2s]  |  Range: ALL (No data)")));

    // Timeout: idle, with the status left up saying so.
    push(OnlineMsgType::MATCHMAKING_STATUS, MatchmakingStatus{"timeout", 0}.to_payload());
    ASSERT_TRUE(wait_until([&] { return idle(); }));
    EXPECT_TRUE(shown("lbl_match_status"));
    EXPECT_EQ(match_status().text(), "No match found (timeout)");
    test::settle(1200);  // no tick rewrites it
    EXPECT_EQ(match_status().text(), "No match found (timeout)");

    // Cancelled by the server: idle, nothing sent back.
    request_match("3x3");
    push(OnlineMsgType::MATCHMAKING_STATUS, MatchmakingStatus{"cancelled", 0}.to_payload());
    ASSERT_TRUE(wait_until([&] { return idle() && !shown("lbl_match_status"); }));
    EXPECT_TRUE(sent(OnlineMsgType::MATCHMAKING_CANCEL).empty());

    // Found: idle, the current room taken, the Online tab asked to come forward.
    request_match("3x3");
    push(OnlineMsgType::MATCHMAKING_FOUND, MatchmakingFound{"match-7"}.to_payload());
    ASSERT_TRUE(wait_until([&] { return entered.count() == 1; }));
    EXPECT_TRUE(idle());
    EXPECT_FALSE(shown("lbl_match_status"));
    EXPECT_EQ(network->current_room_id(), "match-7");

    // A cancelled dialog sends nothing.
    auto& dialog = open_dialog<RandomMatchDialog>("btn_random_match", "random_match_dialog");
    EXPECT_EQ(dialog.windowTitle(), "Random Match");
    finish(dialog, false);
    EXPECT_TRUE(idle());
    EXPECT_EQ(sent(OnlineMsgType::MATCHMAKING_JOIN).size(), 3u);

    // A disconnect while matching: the idle look with the buttons disabled, the timer off.
    request_match("3x3");
    button("btn_login").click();
    ASSERT_TRUE(wait_until([&] { return !network->is_connected(); }));
    EXPECT_TRUE(shown("btn_random_match"));
    EXPECT_FALSE(button("btn_random_match").isEnabled());
    EXPECT_FALSE(button("btn_create_room").isEnabled());
    EXPECT_FALSE(shown("btn_cancel_match"));
    EXPECT_FALSE(shown("lbl_match_status"));
    EXPECT_FALSE(lobby->findChild<QTimer*>(QStringLiteral("mm_timer"))->isActive());
}

// Whether a label shows all of its text: wrapped at its width where it wraps, the text
// takes no more room than the label has.
::testing::AssertionResult shows_whole(const QLabel& label) {
    const QRect room = label.contentsRect();
    // Measured as the label measures itself: horizontal alignment and wrapping only.
    const int flags = int(label.alignment() & ~(Qt::AlignVCenter | Qt::AlignHCenter)) |
                      (label.wordWrap() ? int(Qt::TextWordWrap) : 0);
    const QRect need = label.fontMetrics().boundingRect(QRect(0, 0, room.width(), INT_MAX / 2), flags, label.text());
    if (need.width() <= room.width() && need.height() <= room.height()) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "'" << label.text().toStdString() << "' needs " << need.width() << "x"
                                         << need.height() << ", has " << room.width() << "x" << room.height();
}

TEST_F(LobbyRoomsTest, the_match_status_line_shows_whole_in_the_lobby_of_a_1200_by_800_window) {
    struct Case {
        const char* name;
        const char* language;
        bool custom_manual;
        std::int64_t wait_ms;
    };
    // The default schedule's longest lines, a manual stage's, and the Japanese texts.
    const Case cases[] = {
        {"default, first stage", "en", false, 1000},
        {"default, last stage", "en", false, 41000},
        {"custom manual stage", "en", true, 2000},
        {"japanese, first stage", "ja", false, 1000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        lobby.reset();
        network.reset();
        TranslationManager::set_language("en");
        write_settings(c.custom_manual
                           ? QJsonObject{{"matchmaking_mode", "custom"},
                                         {"matchmaking_stages",
                                          QJsonArray{QJsonObject{{"until_sec", 10}, {"tolerance_pct", 0},
                                                                 {"manual_min", 10.5}, {"manual_max", 20.0}},
                                                     QJsonObject{{"until_sec", 20}, {"tolerance_pct", 0},
                                                                 {"manual_min", 12.0}, {"manual_max", 25.0}},
                                                     QJsonObject{{"until_sec", -1}, {"tolerance_pct", -1}}}}}
                           : QJsonObject{});
        DatabaseManager db(QString(), "replay");
        db.add_graphic_solve(123456, "", 3);  // a 3x3 average of 123.456 s: the widest figures
        make_lobby(&db);
        test::TestClock wait_clock;
        lobby->set_clock(&wait_clock);
        lobby->resize(LOBBY_WIDTH, LOBBY_HEIGHT);
        lobby->show();
        log_in();
        // The status line is built anew at each tick, in the language of the moment.
        TranslationManager::set_language(c.language);
        request_match("3x3");
        ASSERT_TRUE(wait_sent(OnlineMsgType::MATCHMAKING_JOIN));
        push(OnlineMsgType::MATCHMAKING_STATUS, MatchmakingStatus{"queued", 12}.to_payload());
        wait_clock.advance(c.wait_ms);
        ASSERT_TRUE(wait_until([&] { return match_status().text().contains(QStringLiteral("(12)")); }, 3000));
        QTest::qWait(50);  // the layout follows the new text
        EXPECT_TRUE(match_status().text().contains(QLatin1Char(']')));  // the next stage is part of it
        EXPECT_TRUE(match_status().isVisible());
        EXPECT_TRUE(shows_whole(match_status()));
        lobby->hide();
    }
    TranslationManager::set_language("en");
}

// Pictures of the lobby while a match is sought and of the Create Room dialog refusing a
// name, in a 1200 x 800 Online tab, for a person to look at: written to the folder in
// KORVANE_LOBBY_SHOT_DIR.
TEST_F(LobbyRoomsTest, screenshots) {
    const char* folder = std::getenv("KORVANE_LOBBY_SHOT_DIR");
    if (!folder) GTEST_SKIP() << "KORVANE_LOBBY_SHOT_DIR not set";
    for (const char* language : {"en", "ja"}) {
        SCOPED_TRACE(language);
        TranslationManager::set_language(language);
        const QString suffix = QString::fromLatin1(language);
        DatabaseManager db(QString(), "replay");
        db.add_graphic_solve(18420, "", 3);
        db.add_graphic_solve(21380, "", 3);
        OnlineTab tab(&db);
        tab.lobby()->set_clock(&clock);
        tab.resize(1200, 800);
        tab.show();
        auto* login = tab.lobby()->findChild<QPushButton*>(QStringLiteral("btn_login"));
        login->click();
        ASSERT_TRUE(wait_until([&] {
            return tab.lobby()->findChild<QPushButton*>(QStringLiteral("btn_create_room"))->isEnabled();
        }));
        push(OnlineMsgType::ROOM_LIST,
             RoomList{{RoomListEntry::from_payload({{"room_id", "r1"}, {"room_name", "Sub-20 practice"}, {"player_count", 1},
                                                     {"comment", "friendly"}}),
                       RoomListEntry::from_payload({{"room_id", "r2"}, {"room_name", "Alice <&> \"Q\"'s Room"},
                                                     {"has_password", true}, {"cube_size", 4}, {"player_count", 2},
                                                     {"max_players", 2}, {"state", 3}})}}
                 .to_payload());
        auto* table = tab.lobby()->findChild<QTableWidget*>(QStringLiteral("room_table"));
        ASSERT_TRUE(wait_until([&] { return table->rowCount() == 2; }));

        tab.lobby()->findChild<QPushButton*>(QStringLiteral("btn_random_match"))->click();
        auto* match = tab.lobby()->findChild<RandomMatchDialog*>(QStringLiteral("random_match_dialog"));
        ASSERT_NE(match, nullptr);
        finish(*match, true);
        push(OnlineMsgType::MATCHMAKING_STATUS, MatchmakingStatus{"queued", 3}.to_payload());
        clock.advance(1000);
        auto* status = tab.lobby()->findChild<QLabel*>(QStringLiteral("lbl_match_status"));
        ASSERT_TRUE(wait_until([&] { return status->text().contains(QStringLiteral("(3)")); }, 3000));
        QTest::qWait(100);
        const QString dir = QString::fromLocal8Bit(folder);
        EXPECT_TRUE(tab.grab().save(dir + QStringLiteral("/lobby_matchmaking_%1_1200x800.png").arg(suffix)));
        EXPECT_TRUE(shows_whole(*status));
        tab.lobby()->findChild<QPushButton*>(QStringLiteral("btn_cancel_match"))->click();

        tab.lobby()->findChild<QPushButton*>(QStringLiteral("btn_create_room"))->click();
        auto* create = tab.lobby()->findChild<CreateRoomDialog*>(QStringLiteral("create_room_dialog"));
        ASSERT_NE(create, nullptr);
        create->findChild<QLineEdit*>(QStringLiteral("txt_room_name"))
            ->setText(QStringLiteral("Sunday evening relay for the whole club, 3x3 only"));
        create->adjustSize();
        QTest::qWait(100);
        // The dialog over the tab, where the window manager would put it.
        QImage picture = tab.grab().toImage();
        {
            QPainter painter(&picture);
            const QPixmap dialog = create->grab();
            painter.drawPixmap((picture.width() - dialog.width()) / 2, (picture.height() - dialog.height()) / 2, dialog);
        }
        EXPECT_TRUE(picture.save(dir + QStringLiteral("/create_room_refusal_%1_1200x800.png").arg(suffix)));
        finish(*create, false);
    }
    TranslationManager::set_language("en");
}

}  // namespace
}  // namespace korvane
