#pragma once

// A lobby logged in to the loopback battle server as "Ayaka", for the tests of the lobby's
// areas (chat, users, friends, rooms): the server answers every login, and a test scripts
// further answers and pushes packets of its own.
#include "core/credential_store.h"
#include "core/settings_manager.h"
#include "core/translation_manager.h"
#include "online/loopback_battle_server.h"
#include "protocol/online_codes.h"
#include "online/online_lobby_widget.h"
#include "protocol/online_payloads.h"
#include "support/scripted_prompts.h"
#include "support/temp_dir.h"
#include "support/wait_until.h"

#include <QCoreApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QThread>

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <stdexcept>
#include <string>

namespace korvane::test {


class LobbyAreaTest : public testing::Test {
protected:
    static constexpr const char* OWN_NAME = "Ayaka";
    // The lobby's share of a 1200 x 800 main window, less the frames of the main tab and
    // the Online tab's sub-tabs.
    static constexpr int LOBBY_WIDTH = 1160;
    static constexpr int LOBBY_HEIGHT = 740;

    void SetUp() override {
        TranslationManager::set_language("en");
        store = std::make_shared<InMemoryCredentialStore>();
        store->set_entry("online_password", "hunter2");
        write_settings({});
        server.answer_login();
    }
    void TearDown() override {
        lobby.reset();
        network.reset();
        SettingsManager::clear_instance_for_tests();
        TranslationManager::set_language("ja");
    }

    // The settings file, with extra values over the account's; loaded at once.
    void write_settings(const QJsonObject& extra) {
        QJsonObject o{{"online_server_host", QString::fromLatin1(LoopbackBattleServer::HOST)},
                      {"online_server_port", server.port()},
                      {"online_user_id", QStringLiteral("ayaka01")},
                      {"online_player_name", QString::fromLatin1(OWN_NAME)}};
        for (auto it = extra.begin(); it != extra.end(); ++it) o.insert(it.key(), it.value());
        dir.write_file(QStringLiteral("app_settings.json"), QJsonDocument(o).toJson());
        SettingsManager::reset_instance_for_tests(dir.file(QStringLiteral("app_settings.json")), store);
    }

    // The lobby on a fresh client; random matches read their averages from `db_replay`.
    OnlineLobbyWidget& make_lobby(DatabaseManager* db_replay = nullptr) {
        lobby.reset();
        OnlineTimings t;
        t.connect_timeout_ms = 1000;
        t.send_timeout_ms = 300;
        t.logout_timeout_ms = 300;
        t.ping_interval_ms = 60000;
        network = std::make_unique<OnlineNetworkManager>(t);
        lobby = std::make_unique<OnlineLobbyWidget>(network.get(), db_replay);
        return *lobby;
    }

    void log_in() {
        if (!lobby) make_lobby();
        button("btn_login").click();
        ASSERT_TRUE(wait_until([&] { return child<QLabel>("lbl_connection_status").text() == "Connected"; }));
    }

    template <typename T>
    T& child(const char* name) const {
        T* found = lobby->findChild<T*>(QString::fromLatin1(name));
        if (!found) throw std::runtime_error(std::string("no widget ") + name);
        return *found;
    }
    QLineEdit& field(const char* name) const { return child<QLineEdit>(name); }
    QPushButton& button(const char* name) const { return child<QPushButton>(name); }
    bool shown(const char* name) const { return child<QWidget>(name).isVisibleTo(lobby.get()); }

    // Sends one packet to the client; the caller waits for what it should change.
    void push(std::string_view type, const nlohmann::ordered_json& payload) {
        server.send(OnlinePacket::build(type, payload));
    }
    // The packets of a type that the client sent on the latest connection.
    std::vector<ReceivedPacket> sent(std::string_view type) const {
        std::vector<ReceivedPacket> out;
        for (const ReceivedPacket& p : server.packets())
            if (p.type == type) out.push_back(p);
        return out;
    }
    bool wait_sent(std::string_view type, std::size_t count = 1) const {
        return wait_until([&] { return sent(type).size() >= count; });
    }

    TempDataDir dir;
    LoopbackBattleServer server;
    std::shared_ptr<InMemoryCredentialStore> store;
    ScriptedPrompts prompts;
    std::unique_ptr<OnlineNetworkManager> network;
    std::unique_ptr<OnlineLobbyWidget> lobby;
};

}  // namespace korvane::test
