// Two lobbies against the real battle server program: one user keeps the other as a
// friend, and the friend list follows the friend's rename and the deletion of the
// friend's account, each done with the lobby's own buttons.
#include "online/online_lobby_widget.h"

#include "real_server_fixture.h"

#include "core/settings_manager.h"
#include "core/translation_manager.h"
#include "online/account_registration.h"
#include "online/online_network_manager.h"
#include "protocol/online_packet.h"
#include "support/scripted_prompts.h"
#include "support/temp_dir.h"
#include "support/wait_until.h"

#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSpinBox>

#include <gtest/gtest.h>

#include <memory>

namespace korvane {
namespace {

using test::wait_until;

constexpr int WAIT_MS = 15000;

struct User {
    const char* id;
    const char* password;
    const char* name;
};
constexpr User ALICE{"alice", "alice-pw", "Alice"};
constexpr User BOB{"bob", "bob-pw", "Bob"};

// One user's lobby on a client of its own.
struct Lobby {
    Lobby() : lobby(&network) {}
    template <typename T>
    T& child(const char* name) {
        T* found = lobby.findChild<T*>(QString::fromLatin1(name));
        if (!found) throw std::runtime_error(std::string("no widget ") + name);
        return *found;
    }
    QStringList friends() {
        QStringList out;
        auto& list = child<QListWidget>("friend_list");
        for (int i = 0; i < list.count(); ++i) out << list.item(i)->text();
        return out;
    }
    OnlineNetworkManager network;
    OnlineLobbyWidget lobby;
};

class LobbyFriendsServerTest : public test::RealServerTest {
protected:
    void programs_end() override {
        alice.reset();
        bob.reset();
    }

    bool register_user(const User& u) { return test::register_user(server->port(), u.id, u.password, u.name); }
    // Types the account into the connection group and presses Login.
    void log_in(Lobby& l, const User& u) {
        l.child<QLineEdit>("txt_host").setText(QStringLiteral("127.0.0.1"));
        l.child<QSpinBox>("spin_port").setValue(server->port());
        l.child<QLineEdit>("txt_user_id").setText(QString::fromLatin1(u.id));
        l.child<QLineEdit>("txt_password").setText(QString::fromLatin1(u.password));
        l.child<QLineEdit>("txt_display_name").setText(QString::fromLatin1(u.name));
        l.child<QPushButton>("btn_login").click();
        ASSERT_TRUE(wait_until([&] { return l.child<QLabel>("lbl_connection_status").text() == "Connected"; }, WAIT_MS));
    }

    test::ScriptedPrompts prompts;
    std::unique_ptr<Lobby> alice;
    std::unique_ptr<Lobby> bob;
};

TEST_F(LobbyFriendsServerTest, the_friend_list_follows_a_rename_and_drops_a_deleted_account) {
    ASSERT_TRUE(register_user(ALICE));
    ASSERT_TRUE(register_user(BOB));
    alice = std::make_unique<Lobby>();
    bob = std::make_unique<Lobby>();
    log_in(*alice, ALICE);
    log_in(*bob, BOB);

    alice->child<QLineEdit>("txt_friend_user_id").setText(QStringLiteral("bob"));
    alice->child<QPushButton>("btn_friend_add").click();
    ASSERT_TRUE(wait_until([&] { return alice->friends() == QStringList{QString::fromUtf8("🟢 Bob - Lobby")}; }, WAIT_MS))
        << alice->friends().join(" | ").toStdString();

    // Bob renames himself with the lobby's button.
    prompts.answer(QStringLiteral("Bobby <&>"));
    bob->child<QPushButton>("btn_change_name").click();
    ASSERT_TRUE(wait_until([&] { return alice->friends() == QStringList{QString::fromUtf8("🟢 Bobby <&> - Lobby")}; },
                           WAIT_MS))
        << alice->friends().join(" | ").toStdString();

    // Bob deletes his account: his password, then Yes.
    prompts.answer(QString::fromLatin1(BOB.password));
    prompts.answer(static_cast<int>(QMessageBox::Yes));
    bob->child<QPushButton>("btn_delete_account").click();
    ASSERT_TRUE(wait_until([&] { return alice->friends().isEmpty(); }, WAIT_MS))
        << alice->friends().join(" | ").toStdString();
}

}  // namespace
}  // namespace korvane
