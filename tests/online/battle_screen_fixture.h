#pragma once

// The battle screen inside an Online tab, logged in to the loopback battle server, for the
// tests of a room and its battles: the server answers the login, a test pushes packets of
// its own and waits until the screen has handled them.
#include "core/settings_manager.h"
#include "core/translation_manager.h"
#include "online/battle_widget.h"
#include "online/loopback_battle_server.h"
#include "protocol/online_codes.h"
#include "protocol/online_payloads.h"
#include "online/online_tab.h"
#include "online/stepped_timer_group.h"
#include "support/temp_dir.h"
#include "support/test_clock.h"
#include "support/wait_until.h"

#include <QSignalSpy>
#include <QStackedWidget>

#include <gtest/gtest.h>

#include <functional>
#include <initializer_list>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace korvane::test {

// A 3x3x3 room of two players, both seated.
inline RoomInfo two_seated_room(const std::string& name, const std::string& me, const std::string& other,
                                const std::string& host) {
    RoomInfo r;
    r.room_name = name;
    r.cube_size = 3;
    r.players = {me, other};
    r.seated_list = {me, other};
    r.host_name = host;
    return r;
}

// One place of a battle's results.
inline BattleResult battle_result(int rank, const std::string& player, const std::string& status, bool dnf,
                                  std::int64_t time_ms, int move_count = 0) {
    BattleResult r;
    r.rank = rank;
    r.player = player;
    r.status = status;
    r.dnf = dnf;
    r.time_ms = time_ms;
    r.move_count = move_count;
    return r;
}

class BattleScreenTest : public testing::Test {
protected:
    using PayloadSignal = void (OnlineNetworkManager::*)(const OnlinePayload&);

    // Opens the tab in English (results stored in `db`, none when null), lets `prepare` set up
    // the screen before anything arrives, and logs in as `own_name`. Packets the test sends go
    // to `room`.
    void open_logged_in(const char* own_name, const char* room, DatabaseManager* db = nullptr,
                        const std::function<void()>& prepare = {}) {
        room_id = room;
        TranslationManager::set_language("en");
        SettingsManager::reset_instance_for_tests(dir.file(QStringLiteral("app_settings.json")));
        server.answer_login();
        tab = std::make_unique<OnlineTab>(db);
        tab->resize(1400, 900);
        if (prepare) prepare();
        OnlineNetworkManager* net = tab->network();
        QSignalSpy logged_in(net, &OnlineNetworkManager::login_ok);
        net->connect_to_server(QString::fromLatin1(LoopbackBattleServer::HOST), server.port(),
                               QString::fromLatin1(own_name));
        ASSERT_TRUE(wait_until([&] { return logged_in.count() == 1; }));
    }
    void TearDown() override {
        tab.reset();
        SettingsManager::clear_instance_for_tests();
        TranslationManager::set_language("ja");
    }

    // The screen's flow on the test clock and its stepped timers.
    void use_test_timing() { battle().set_flow_timing(clock, timers.make(), timers.make(), timers.make()); }
    // Counts in `delivered` each time one of these signals reaches the screen, so that
    // deliver() knows when a packet has been handled.
    void count_deliveries(std::initializer_list<PayloadSignal> counted) {
        for (PayloadSignal signal : counted)
            QObject::connect(tab->network(), signal, [this](const OnlinePayload&) { ++delivered; });
    }

    BattleWidget& battle() const { return *tab->battle(); }
    template <typename T>
    T& child(const char* name) const {
        T* found = battle().findChild<T*>(QString::fromLatin1(name));
        if (!found) throw std::runtime_error(std::string("no widget ") + name);
        return *found;
    }

    // Sends a packet from the server and waits until the screen has handled it.
    void deliver(std::string_view type, const nlohmann::ordered_json& payload = nlohmann::ordered_json::object()) {
        const int before = delivered;
        server.send(OnlinePacket::build(type, payload, std::optional<std::string>(room_id)));
        ASSERT_TRUE(wait_until([&] { return delivered > before; })) << type;
    }
    // Enters a room as the tab does on the first update.
    void enter(const RoomInfo& r) {
        deliver(OnlineMsgType::ROOM_UPDATE, r.to_payload());
        ASSERT_EQ(tab->stack()->currentWidget(), tab->battle());
    }

    TempDataDir dir;
    LoopbackBattleServer server;
    TestClock clock;
    SteppedTimerGroup timers{clock};
    std::unique_ptr<OnlineTab> tab;
    std::string room_id;
    int delivered = 0;
};

}  // namespace korvane::test
