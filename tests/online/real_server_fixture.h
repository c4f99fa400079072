#pragma once

// Clients against the real battle server program over loopback: the fixture starts the
// server in a temporary folder of its own, with settings and English texts for the clients,
// and stops it after them.
#include "core/settings_manager.h"
#include "core/translation_manager.h"
#include "online/account_registration.h"
#include "protocol/online_packet.h"
#include "support/server_process.h"
#include "support/temp_dir.h"
#include "support/wait_until.h"

#include <QObject>
#include <QStringList>

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace korvane::test {

inline constexpr int PROGRAM_WAIT_MS = 15000;

// An account on the server; the display name is the id when empty.
inline bool register_user(std::uint16_t port, const std::string& id, const std::string& password,
                          const std::string& display_name = {}) {
    QObject context;
    OnlineRegistration registration(&context);
    std::optional<bool> ok;
    registration.start("127.0.0.1", port, OnlinePacket::build_register(id, password, display_name.empty() ? id : display_name),
                       [&](const RegistrationOutcome& o) { ok = o.ok; });
    return wait_until([&] { return ok.has_value(); }, PROGRAM_WAIT_MS) && *ok;
}

class RealServerTest : public testing::Test {
protected:
    void SetUp() override {
        TranslationManager::set_language("en");
        SettingsManager::reset_instance_for_tests(dir.file(QStringLiteral("app_settings.json")));
        ASSERT_TRUE(server->start()) << server->output().toStdString();
    }
    void TearDown() override {
        programs_end();
        server->stop();
        SettingsManager::clear_instance_for_tests();
        TranslationManager::set_language("ja");
    }
    // The clients go before the server and the settings they use.
    virtual void programs_end() {}

    TempDataDir dir;
    // A test registers its users in quick succession, faster than the server lets one
    // address register by default.
    static QStringList server_args() { return {QStringLiteral("--registrations-per-second"), QStringLiteral("100")}; }
    std::unique_ptr<ServerProcess> server = std::make_unique<ServerProcess>(
        QStringLiteral(KORVANE_BATTLE_SERVER_PATH), dir.file("server-data"), server_args());
};

}  // namespace korvane::test
