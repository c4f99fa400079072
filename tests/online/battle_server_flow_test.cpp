// Two Online tabs against the real battle server program: each logs in, the two meet in a
// room, both press Ready, the server's countdown and inspection reach both battle screens,
// each user solves the scramble with the keyboard, and each program stores its own solve
// and the battle's replay when the result arrives.

#include "core/settings_manager.h"
#include "core/translation_manager.h"
#include "online/account_registration.h"
#include "online/battle_result_dialog.h"
#include "online/battle_widget.h"
#include "online/online_network_manager.h"
#include "online/online_tab.h"
#include "protocol/online_packet.h"
#include "storage/battle_replay_summary.h"
#include "storage/database_manager.h"
#include "support/scramble_solution.h"
#include "support/server_process.h"
#include "support/temp_dir.h"
#include "support/wait_until.h"
#include "view3d/virtual_keyboard_widget.h"

#include <QKeyEvent>
#include <QPushButton>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QThread>

#include <gtest/gtest.h>

#include <set>

namespace korvane::test {
namespace {

constexpr int WAIT_MS = 15000;

// One user's program: its replay file and its Online tab.
struct Program {
    explicit Program(const QString& replay_file) : db(replay_file, "replay"), tab(&db) { tab.resize(1400, 900); }
    BattleWidget& battle() { return *tab.battle(); }
    OnlineNetworkManager& net() { return *tab.network(); }
    bool in_room() { return tab.stack()->currentWidget() == tab.battle(); }
    BattleResultDialog* result_dialog() {
        for (auto* d : battle().findChildren<BattleResultDialog*>())
            if (d->isVisible()) return d;
        return nullptr;
    }
    // Types a move with the key the user's key map gives it, as the keyboard would.
    bool type_move(const std::string& move) {
        const VirtualKeyboardWidget* kb = battle().hidden_keyboard();
        for (const auto& [key, value] : kb->key_map()) {
            if (value != move || key.size() != 1 || key[0] < 'A' || key[0] > 'Z') continue;
            const auto code = static_cast<Qt::Key>(Qt::Key_A + (key[0] - 'A'));
            const QString text = QString(QChar::fromLatin1(key[0])).toLower();
            QKeyEvent press(QEvent::KeyPress, code, Qt::NoModifier, text);
            QCoreApplication::sendEvent(&battle(), &press);
            QKeyEvent release(QEvent::KeyRelease, code, Qt::NoModifier, text);
            QCoreApplication::sendEvent(&battle(), &release);
            return true;
        }
        return false;
    }
    DatabaseManager db;
    OnlineTab tab;
};

bool register_user(std::uint16_t port, const std::string& id, const std::string& password) {
    QObject context;
    OnlineRegistration registration(&context);
    std::optional<bool> ok;
    registration.start("127.0.0.1", port, OnlinePacket::build_register(id, password, id),
                       [&](const RegistrationOutcome& o) { ok = o.ok; });
    return wait_until([&] { return ok.has_value(); }, WAIT_MS) && *ok;
}

class BattleServerFlowTest : public testing::Test {
protected:
    void SetUp() override {
        TranslationManager::set_language("en");
        SettingsManager::reset_instance_for_tests(dir.file(QStringLiteral("app_settings.json")));
        ASSERT_TRUE(server.start()) << server.output().toStdString();
    }
    void TearDown() override {
        alice.reset();
        bob.reset();
        server.stop();
        SettingsManager::clear_instance_for_tests();
        TranslationManager::set_language("ja");
    }
    void log_in(Program& p, const QString& id) {
        QSignalSpy ok(&p.net(), &OnlineNetworkManager::login_ok);
        p.net().connect_to_server("127.0.0.1", server.port(), id, id, id + "-pw");
        ASSERT_TRUE(wait_until([&] { return ok.count() == 1; }, WAIT_MS));
    }

    TempDataDir dir;
    ServerProcess server{QStringLiteral(KORVANE_BATTLE_SERVER_PATH), dir.file("server-data")};
    std::unique_ptr<Program> alice;
    std::unique_ptr<Program> bob;
};

TEST_F(BattleServerFlowTest, two_programs_battle_and_each_stores_its_solve_and_replay) {
    ASSERT_TRUE(register_user(server.port(), "alice", "alice-pw"));
    ASSERT_TRUE(register_user(server.port(), "bob", "bob-pw"));
    alice = std::make_unique<Program>(dir.file("alice_replay.db"));
    bob = std::make_unique<Program>(dir.file("bob_replay.db"));
    log_in(*alice, "alice");
    log_in(*bob, "bob");

    alice->net().send_create_room("Duel", "", 2, 3);
    ASSERT_TRUE(wait_until([&] { return alice->in_room(); }, WAIT_MS));
    bob->net().send_join_room(alice->net().current_room_id());
    ASSERT_TRUE(wait_until([&] { return bob->in_room() && alice->battle().room_info().seated_list.size() == 2; }, WAIT_MS));

    for (Program* p : {alice.get(), bob.get()}) {
        auto* ready = p->battle().findChild<QPushButton*>(QStringLiteral("btn_battle_ready"));
        ASSERT_TRUE(wait_until([&] { return ready->isEnabled(); }, WAIT_MS));
        ready->click();
    }
    ASSERT_TRUE(wait_until([&] {
        return alice->battle().flow().phase() == BattlePhase::INSPECTION && bob->battle().flow().phase() == BattlePhase::INSPECTION;
    }, WAIT_MS));
    const std::string scramble = alice->battle().flow().current_scramble();
    ASSERT_FALSE(scramble.empty());
    ASSERT_EQ(bob->battle().flow().current_scramble(), scramble);

    // Bob types his solution at once; Alice takes her time over each move, slower than the
    // server's fastest credited pace, so that Bob's burst still wins at the server's floor.
    for (const std::string& move : scramble_solution(scramble)) ASSERT_TRUE(bob->type_move(move)) << move;
    QSignalSpy alice_saw_finish(&alice->net(), &OnlineNetworkManager::player_finished);
    ASSERT_TRUE(wait_until([&] { return alice_saw_finish.count() == 1; }, WAIT_MS));
    for (const std::string& move : scramble_solution(scramble)) {
        ASSERT_TRUE(alice->type_move(move)) << move;
        QThread::msleep(40);
        QCoreApplication::processEvents();
    }

    ASSERT_TRUE(wait_until([&] { return alice->result_dialog() && bob->result_dialog(); }, WAIT_MS));
    for (Program* p : {alice.get(), bob.get()})
        p->result_dialog()->findChild<QPushButton*>(QStringLiteral("btn_result_ok"))->click();
    ASSERT_TRUE(wait_until([&] { return !alice->result_dialog() && !bob->result_dialog(); }, WAIT_MS));

    for (Program* p : {alice.get(), bob.get()}) {
        const bool is_bob = p == bob.get();
        SCOPED_TRACE(is_bob ? "bob" : "alice");
        const auto solves = p->db.get_graphic_solves("online");
        ASSERT_EQ(solves.size(), 1u);
        EXPECT_EQ(solves[0].scramble, scramble);
        EXPECT_EQ(solves[0].penalty, 0);
        EXPECT_GT(solves[0].time_ms, 0);
        const auto replays = p->db.get_battle_replay_list();
        ASSERT_EQ(replays.size(), 1u);
        EXPECT_EQ(replays[0].scramble, scramble);
        EXPECT_EQ(replays[0].room_name, "Duel");
        EXPECT_EQ(replays[0].winner_name, "bob");
        // The replay holds both players' moves: the own ones and the relayed ones.
        const auto replay = p->db.load_battle_replay(replays[0].id);
        ASSERT_TRUE(replay);
        std::set<std::string> movers;
        for (const auto& e : (*replay)["events"])
            if (e.value("type", "") == "MOVE") movers.insert(e.value("player", ""));
        EXPECT_EQ(movers, (std::set<std::string>{"alice", "bob"}));
    }
    // Bob was faster on both screens' results.
    EXPECT_LT(bob->db.get_graphic_solves("online")[0].time_ms, alice->db.get_graphic_solves("online")[0].time_ms);
}

}  // namespace
}  // namespace korvane::test
