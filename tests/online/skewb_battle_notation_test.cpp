// A Skewb battle between two programs on the real battle server whose users write Skewb
// moves in different notations: each one's moves travel in one notation, so each user
// sees the other's cube end solved, live and in the stored replay, and the scramble reads
// in the user's own notation.

#include "battle_programs_fixture.h"
#include "online/battle_replay_competitor_views.h"
#include "online/battle_replay_viewer_widget.h"
#include "online/competitor_grid.h"
#include "online/remote_cube_widget.h"
#include "online/skewb_wire_notation.h"
#include "puzzle/rigid_puzzle_model.h"
#include "storage/battle_replay_summary.h"
#include "support/tab_parts.h"
#include "view3d/puzzle3d_canvas.h"

#include <QLabel>
#include <QSlider>
#include <QTabWidget>
#include <QTableWidget>
#include <QThread>

#include <cstdlib>
#include <sstream>

namespace korvane::test {
namespace {

// The turns that undo a Skewb scramble, in WCA notation.
std::vector<std::string> skewb_undo(const std::string& scramble) {
    std::vector<std::string> tokens;
    std::istringstream in(scramble);
    for (std::string t; in >> t;) tokens.push_back(t);
    std::vector<std::string> out;
    for (auto it = tokens.rbegin(); it != tokens.rend(); ++it)
        out.push_back(it->back() == '\'' ? it->substr(0, it->size() - 1) : *it + "'");
    return out;
}

// Types a move as the keyboard would, with Shift when only the shifted map has it
// (Sarah's lower corners).
bool type_skewb_move(Program& p, const std::string& move) {
    if (p.type_move(move)) return true;
    const VirtualKeyboardWidget* kb = p.battle().hidden_keyboard();
    for (const auto& [key, value] : kb->shift_key_map()) {
        if (value != move || key.size() != 1 || key[0] < 'A' || key[0] > 'Z') continue;
        const auto code = static_cast<Qt::Key>(Qt::Key_A + (key[0] - 'A'));
        const QString text(QChar::fromLatin1(key[0]));
        QKeyEvent press(QEvent::KeyPress, code, Qt::ShiftModifier, text);
        QCoreApplication::sendEvent(&p.battle(), &press);
        QKeyEvent release(QEvent::KeyRelease, code, Qt::ShiftModifier, text);
        QCoreApplication::sendEvent(&p.battle(), &release);
        return true;
    }
    return false;
}

void set_notation(const char* mode) { SettingsManager::instance().skewb_notation_mode = mode; }

// Lets a view's queued turns play out in real time.
bool settled(const RemoteCubeWidget& view) { return !view.anim_current_move() && view.anim_queue().empty(); }

class SkewbNotationBattleTest : public BattleProgramsTest {
protected:
    void programs_end() override {
        alice.reset();
        bob.reset();
    }
    RemoteCubeWidget& live_view_of(Program& p, const std::string& name) {
        return *p.battle().grid().remote_cubes().at(name);
    }
    // Opens the program's stored battle in its replay viewer and seeks to the end.
    BattleReplayCompetitorViews& replay_at_end(Program& p) {
        auto* viewer = p.tab.replay_viewer();
        p.tab.sub_tabs()->setCurrentWidget(viewer);
        part<QPushButton>(*viewer, "replay_refresh")->click();
        auto* table = part<QTableWidget>(*viewer, "replay_table");
        table->selectRow(0);
        Q_EMIT table->cellDoubleClicked(0, 0);
        auto* seek = part<QSlider>(*viewer, "replay_seek");
        Q_EMIT seek->sliderPressed();
        seek->setValue(seek->maximum());
        Q_EMIT seek->sliderReleased();
        return *part<BattleReplayCompetitorViews>(*viewer, "replay_competitors");
    }

    std::unique_ptr<Program> alice;
    std::unique_ptr<Program> bob;
};

TEST_F(SkewbNotationBattleTest, each_user_sees_the_other_solve_live_and_in_the_replay) {
    ASSERT_NO_FATAL_FAILURE(start_alice_and_bob(alice, bob));

    alice->net().send_create_room("Duel", "", 2, -2);
    ASSERT_TRUE(wait_until([&] { return alice->in_room(); }, PROGRAM_WAIT_MS));
    bob->net().send_join_room(alice->net().current_room_id());
    ASSERT_TRUE(wait_until([&] { return bob->in_room() && alice->battle().room_info().seated_list.size() == 2; },
                           PROGRAM_WAIT_MS));
    ready_all({alice.get(), bob.get()});
    const std::string scramble = alice->battle().flow().current_scramble();
    ASSERT_FALSE(scramble.empty());

    // Alice (Sarah's notation, the default) reads the scramble in her own notation:
    // Sarah's letters for the same corners.
    const QString sarah_scramble = QString::fromStdString(skewb_scramble_in_notation(scramble, "sarah"));
    ASSERT_NE(sarah_scramble.toStdString(), scramble);
    EXPECT_NE(alice->child<QLabel>("battle_scramble").text().indexOf(sarah_scramble), -1);

    // The two programs share one settings object here, so the notation is switched to
    // each user's while that user types, and the user's own cube has played every turn
    // before the other's turn comes. Bob writes WCA, Alice Sarah's notation.
    set_notation("wca");
    const std::vector<std::string> bob_moves = skewb_undo(scramble);
    for (const std::string& move : bob_moves) ASSERT_TRUE(type_skewb_move(*bob, move)) << move;
    QSignalSpy alice_saw_finish(&alice->net(), &OnlineNetworkManager::player_finished);
    ASSERT_TRUE(wait_until([&] { return alice_saw_finish.count() == 1; }, PROGRAM_WAIT_MS))
        << "the server counted Bob's WCA solve";
    auto* bob_own = bob->battle().findChild<Puzzle3DCanvas*>();
    ASSERT_TRUE(bob_own);
    ASSERT_TRUE(wait_until([&] { return !bob_own->anim_active() && bob_own->anim_queue().empty(); }, PROGRAM_WAIT_MS));

    set_notation("sarah");
    std::vector<std::string> alice_moves;
    for (const std::string& move : bob_moves) alice_moves.push_back(skewb_move_in_notation(move, "wca", "sarah"));
    ASSERT_NE(alice_moves, bob_moves) << "the two users type different letters";
    for (const std::string& move : alice_moves) {
        ASSERT_TRUE(type_skewb_move(*alice, move)) << move;
        QThread::msleep(60);
        QCoreApplication::processEvents();
    }
    ASSERT_TRUE(wait_until([&] { return alice->result_dialog() && bob->result_dialog(); }, PROGRAM_WAIT_MS))
        << "the server counted Alice's Sarah solve";

    // Live: each remote view has drawn every turn, read in the wire notation.
    RemoteCubeWidget& bob_seen_by_alice = live_view_of(*alice, "bob");
    RemoteCubeWidget& alice_seen_by_bob = live_view_of(*bob, "alice");
    ASSERT_TRUE(wait_until([&] { return settled(bob_seen_by_alice) && settled(alice_seen_by_bob); }, PROGRAM_WAIT_MS));
    EXPECT_TRUE(bob_seen_by_alice.puzzle_canvas()->model().is_solved());
    EXPECT_TRUE(alice_seen_by_bob.puzzle_canvas()->model().is_solved());
    // For a look by eye: Alice's screen at the result, to the PNG named by KORVANE_SKEWB_LIVE_SHOT.
    if (const char* path = std::getenv("KORVANE_SKEWB_LIVE_SHOT")) alice->tab.grab().save(QString::fromLocal8Bit(path));

    for (Program* p : {alice.get(), bob.get()})
        p->result_dialog()->findChild<QPushButton*>(QStringLiteral("btn_result_ok"))->click();
    ASSERT_TRUE(wait_until([&] { return alice->db.get_battle_replay_list().size() == 1 &&
                                        bob->db.get_battle_replay_list().size() == 1; },
                           PROGRAM_WAIT_MS));

    // In the replays: each viewer plays the other's moves in the notation they were
    // recorded in, whichever notation the viewer's own setting names now.
    for (const char* viewer_notation : {"sarah", "wca"}) {
        SCOPED_TRACE(viewer_notation);
        set_notation(viewer_notation);
        EXPECT_TRUE(replay_at_end(*alice).cubes().at("bob")->puzzle_canvas()->model().is_solved());
        EXPECT_TRUE(replay_at_end(*bob).cubes().at("alice")->puzzle_canvas()->model().is_solved());
    }
    // Alice's replay at its end, to the PNG named by KORVANE_SKEWB_REPLAY_SHOT.
    if (const char* path = std::getenv("KORVANE_SKEWB_REPLAY_SHOT")) {
        set_notation("sarah");
        replay_at_end(*alice);
        alice->tab.grab().save(QString::fromLocal8Bit(path));
    }
}

}  // namespace
}  // namespace korvane::test
