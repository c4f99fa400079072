#pragma once

// Users' programs against the real battle server program: each one an Online tab with its
// own replay file, logged in over loopback. The server is started by the fixture and
// stopped (or killed) by the test.
#include "core/settings_manager.h"
#include "core/translation_manager.h"
#include "online/account_registration.h"
#include "online/battle_result_dialog.h"
#include "online/battle_widget.h"
#include "online/online_network_manager.h"
#include "online/online_tab.h"
#include "protocol/online_packet.h"
#include "storage/database_manager.h"
#include "real_server_fixture.h"
#include "support/server_process.h"
#include "support/temp_dir.h"
#include "support/wait_until.h"
#include "view3d/virtual_keyboard_widget.h"

#include <QKeyEvent>
#include <QPushButton>
#include <QSignalSpy>
#include <QStackedWidget>

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>

namespace korvane::test {

// One user's program: its replay file and its Online tab.
struct Program {
    explicit Program(const QString& replay_file) : db(replay_file, "replay"), tab(&db) { tab.resize(1200, 800); }
    BattleWidget& battle() { return *tab.battle(); }
    OnlineNetworkManager& net() { return *tab.network(); }
    bool in_room() { return tab.stack()->currentWidget() == tab.battle(); }
    BattleResultDialog* result_dialog() {
        for (auto* d : battle().findChildren<BattleResultDialog*>())
            if (d->isVisible()) return d;
        return nullptr;
    }
    template <typename T>
    T& child(const char* name) {
        T* found = battle().findChild<T*>(QString::fromLatin1(name));
        if (!found) throw std::runtime_error(std::string("no widget ") + name);
        return *found;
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

class BattleProgramsTest : public RealServerTest {
protected:
    // Logs in with the account `id` (password id + "-pw").
    void log_in(Program& p, const QString& id) {
        QSignalSpy ok(&p.net(), &OnlineNetworkManager::login_ok);
        p.net().connect_to_server("127.0.0.1", server->port(), id, id, id + "-pw");
        ASSERT_TRUE(wait_until([&] { return ok.count() == 1; }, PROGRAM_WAIT_MS)) << id.toStdString();
    }
    // Registers alice and bob, starts a program for each on a replay file of its own in the
    // test's folder, and logs both in.
    void start_alice_and_bob(std::unique_ptr<Program>& alice, std::unique_ptr<Program>& bob) {
        ASSERT_TRUE(register_user(server->port(), "alice", "alice-pw"));
        ASSERT_TRUE(register_user(server->port(), "bob", "bob-pw"));
        alice = std::make_unique<Program>(dir.file("alice_replay.db"));
        bob = std::make_unique<Program>(dir.file("bob_replay.db"));
        log_in(*alice, "alice");
        log_in(*bob, "bob");
    }
    // `host` makes a room of the puzzle; each guest joins it and takes a seat.
    void meet(Program& host, std::initializer_list<Program*> guests, int seats = 2) {
        host.net().send_create_room("Duel", "", seats, 3);
        ASSERT_TRUE(wait_until([&] { return host.in_room(); }, PROGRAM_WAIT_MS));
        std::size_t seated = 1;
        for (Program* g : guests) {
            g->net().send_join_room(host.net().current_room_id());
            ++seated;
            ASSERT_TRUE(wait_until([&] { return g->in_room() && host.battle().room_info().seated_list.size() == seated; },
                                   PROGRAM_WAIT_MS));
        }
    }
    // Every program presses Ready; returns when all of them are in inspection.
    void ready_all(std::initializer_list<Program*> programs) {
        for (Program* p : programs) {
            auto& ready = p->child<QPushButton>("btn_battle_ready");
            ASSERT_TRUE(wait_until([&] { return ready.isEnabled(); }, PROGRAM_WAIT_MS));
            ready.click();
        }
        ASSERT_TRUE(wait_until([&] {
            for (Program* p : programs)
                if (p->battle().flow().phase() != BattlePhase::INSPECTION) return false;
            return true;
        }, PROGRAM_WAIT_MS));
    }
};

}  // namespace korvane::test
