// Seats and watching with three users' programs on the real battle server: the program
// joins every room as a player, so a seat one user left is the next one's, a room whose
// seats are taken is watched, and the lobby's list counts seats only. With
// KORVANE_SCREENSHOT_DIR set, the room list and the watcher's screen are saved there.
#include "battle_programs_fixture.h"
#include "online/battle_room.h"
#include "online/online_lobby_widget.h"

#include <QElapsedTimer>
#include <QGroupBox>
#include <QTableWidget>

#include <cstdlib>

namespace korvane::test {
namespace {

class RoomSeatsProgramsTest : public BattleProgramsTest {
protected:
    void SetUp() override {
        BattleProgramsTest::SetUp();
        start_alice_and_bob(alice, bob);
        ASSERT_TRUE(register_user(server->port(), "carol", "carol-pw"));
        carol = std::make_unique<Program>(dir.file("carol_replay.db"));
        log_in(*carol, "carol");
    }
    void programs_end() override {
        carol.reset();
        bob.reset();
        alice.reset();
    }

    static QTableWidget& room_table(Program& p) {
        auto* table = p.tab.lobby()->findChild<QTableWidget*>(QStringLiteral("room_table"));
        if (!table) throw std::runtime_error("no room table");
        return *table;
    }
    // The row of the room in the program's lobby list, refreshed until its players cell
    // reads `players`; -1 when it never does.
    static int row_reading(Program& p, const QString& room_id, const QString& players) {
        QTableWidget& table = room_table(p);
        int found = -1;
        QElapsedTimer asked;
        p.net().request_room_list();
        asked.start();
        wait_until([&] {
            // The lobby's list follows changes about once a second by itself; asking often
            // would only hold up the lobby's other lists.
            if (asked.elapsed() > 3000) {
                p.net().request_room_list();
                asked.restart();
            }
            for (int row = 0; row < table.rowCount(); ++row) {
                QWidget* join = table.cellWidget(row, 6);
                if (join && join->property("room_id").toString() == room_id && table.item(row, 3) &&
                    table.item(row, 3)->text() == players) {
                    found = row;
                    return true;
                }
            }
            return false;
        }, PROGRAM_WAIT_MS);
        return found;
    }
    // Presses the row's Join Room button, as the user does.
    static void press_join(Program& p, int row) {
        auto* join = qobject_cast<QPushButton*>(room_table(p).cellWidget(row, 6));
        ASSERT_TRUE(join);
        join->click();
    }
    static void shoot(QWidget& widget, const char* name) {
        if (const char* folder = std::getenv("KORVANE_SCREENSHOT_DIR")) {
            EXPECT_TRUE(widget.grab().save(QString::fromLocal8Bit(folder) + QLatin1Char('/') + QLatin1String(name)));
        }
    }
    static std::vector<std::string> seated(Program& p) { return p.battle().room_info().seated_list; }
    static std::vector<std::string> v(std::initializer_list<const char*> names) { return {names.begin(), names.end()}; }

    std::unique_ptr<Program> alice;
    std::unique_ptr<Program> bob;
    std::unique_ptr<Program> carol;
};

TEST_F(RoomSeatsProgramsTest, a_seat_left_is_taken_by_the_next_player_and_the_list_counts_only_seats) {
    alice->net().send_create_room("Duel", "", 2, 3);
    ASSERT_TRUE(wait_until([&] { return alice->in_room(); }, PROGRAM_WAIT_MS));
    const QString room = alice->net().current_room_id();

    const int bob_row = row_reading(*bob, room, "1/2");
    ASSERT_GE(bob_row, 0);
    press_join(*bob, bob_row);
    ASSERT_TRUE(wait_until([&] { return bob->in_room() && seated(*alice) == v({"alice", "bob"}); }, PROGRAM_WAIT_MS));
    auto& seat = bob->child<QPushButton>("btn_battle_seat");
    ASSERT_TRUE(wait_until([&] { return seat.isEnabled(); }, PROGRAM_WAIT_MS));
    seat.click();  // Leave Seat
    ASSERT_TRUE(wait_until([&] { return seated(*alice) == v({"alice"}); }, PROGRAM_WAIT_MS));

    // Bob is still in the room, without a seat: the list counts one of two.
    const int carol_row = row_reading(*carol, room, "1/2");
    ASSERT_GE(carol_row, 0) << "the member who left his seat is not counted against the seats";
    shoot(carol->tab, "room-list-seat-left.png");
    press_join(*carol, carol_row);
    ASSERT_TRUE(wait_until([&] { return carol->in_room() && seated(*alice) == v({"alice", "carol"}); }, PROGRAM_WAIT_MS));
    EXPECT_TRUE(holds_seat(carol->battle().room_info(), "carol"));
    EXPECT_TRUE(bob->in_room());
    EXPECT_FALSE(holds_seat(bob->battle().room_info(), "bob"));
    EXPECT_TRUE(seat.isEnabled());
    EXPECT_EQ(seat.text().toStdString(), "Take Seat");
}

TEST_F(RoomSeatsProgramsTest, a_room_whose_seats_are_taken_is_watched_through_its_battle) {
    meet(*alice, {bob.get()});
    const QString room = alice->net().current_room_id();
    const int row = row_reading(*carol, room, "2/2");
    ASSERT_GE(row, 0);
    EXPECT_EQ(room_table(*carol).item(row, 4)->text(), QString::fromUtf8("✅"));
    shoot(carol->tab, "room-list-full.png");

    press_join(*carol, row);
    ASSERT_TRUE(wait_until([&] { return carol->in_room(); }, PROGRAM_WAIT_MS)) << "the room is watched, not refused";
    const RoomInfo watched = carol->battle().room_info();
    EXPECT_EQ(watched.seated_list, v({"alice", "bob"}));
    EXPECT_FALSE(holds_seat(watched, "carol"));
    EXPECT_FALSE(carol->child<QPushButton>("btn_battle_ready").isEnabled());
    // The list still reads two of two: a watcher holds no seat.
    ASSERT_TRUE(register_user(server->port(), "dave", "dave-pw"));
    Program dave(dir.file("dave_replay.db"));
    log_in(dave, "dave");
    EXPECT_GE(row_reading(dave, room, "2/2"), 0);

    ready_all({alice.get(), bob.get()});
    ASSERT_TRUE(wait_until([&] { return carol->battle().flow().phase() == BattlePhase::INSPECTION; }, PROGRAM_WAIT_MS));
    // Both competitors' views, side by side, and none of its own.
    int panels = 0;
    for (QGroupBox* g : carol->battle().findChildren<QGroupBox*>(QStringLiteral("battle_panel"))) panels += !g->isHidden();
    EXPECT_EQ(panels, 2);
    EXPECT_FALSE(carol->battle().findChild<QWidget*>(QStringLiteral("battle_own_panel")));
    carol->tab.show();
    QCoreApplication::processEvents();
    shoot(carol->tab, "watcher-inspection.png");
    carol->tab.hide();
}

}  // namespace
}  // namespace korvane::test
