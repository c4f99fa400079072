// deps: korvane_online
// A battle server that floods the lobby, as a user meets it: a fresh process, the lobby
// logged in over TCP on 127.0.0.1, then N LOBBY_STATE packets of 200 users each written as
// fast as the client reads them, then one chat line. Prints, one per line:
//   flood_packets, flood_mib, flood_ms (first write to the chat line written),
//   longest_loop_gap_ms (the longest pause between ticks of a 10 ms timer of the window),
//   chat_latency_ms (chat line written to chat line shown), rss_before_mib, rss_growth_mib.
// Usage: online_flood_bench [packets=10000] [users=200]
//
// The server is the tests' stand-in battle server, compiled into this program.
#include "online/loopback_battle_server.cpp"
#include "support/event_loop_gap.h"
#include "support/proc_status.h"

#include "core/credential_store.h"
#include "core/settings_manager.h"
#include "core/translation_manager.h"
#include "online/online_lobby_widget.h"
#include "online/online_network_manager.h"

#include <QApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTextBrowser>
#include <QThread>
#include <QTimer>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <thread>

namespace {

using namespace korvane;
using SteadyClock = std::chrono::steady_clock;

std::int64_t steady_ms() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(SteadyClock::now().time_since_epoch()).count();
}

double resident_mib() {
    return test::status_mib();
}

template <typename Pred>
bool spin_until(Pred pred, int timeout_ms) {
    const auto deadline = SteadyClock::now() + std::chrono::milliseconds(timeout_ms);
    while (!pred()) {
        if (SteadyClock::now() >= deadline) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(1);
    }
    return true;
}

std::string lobby_state_packet(int users) {
    LobbyState s;
    for (int i = 0; i < users; ++i) {
        const std::string name = "player_" + std::to_string(i);
        s.online_users.push_back(name);
        s.online_user_details[name] = "account_" + std::to_string(i);
    }
    s.online_count = users;
    return OnlinePacket::build(OnlineMsgType::LOBBY_STATE, s.to_payload());
}

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int packets = argc > 1 ? std::atoi(argv[1]) : 10000;
    const int users = argc > 2 ? std::atoi(argv[2]) : 200;

    QTemporaryDir dir;
    test::LoopbackBattleServer server;
    server.answer_login();
    const QString settings_file = dir.filePath(QStringLiteral("app_settings.json"));
    {
        QFile f(settings_file);
        if (!f.open(QIODevice::WriteOnly)) return 1;
        f.write(QJsonDocument(QJsonObject{{"online_server_host", QStringLiteral("127.0.0.1")},
                                          {"online_server_port", server.port()},
                                          {"online_user_id", QStringLiteral("ayaka01")},
                                          {"online_player_name", QStringLiteral("Ayaka")}})
                    .toJson());
    }
    auto store = std::make_shared<InMemoryCredentialStore>();
    store->write("online_password", "hunter2");
    SettingsManager::reset_instance_for_tests(settings_file, store);
    TranslationManager::set_language("en");

    int rc = 0;
    {
        OnlineNetworkManager network;
        OnlineLobbyWidget lobby(&network);
        lobby.resize(1200, 800);
        lobby.show();
        auto* status = lobby.findChild<QLabel*>(QStringLiteral("lbl_connection_status"));
        auto* chat = lobby.findChild<QTextBrowser*>(QStringLiteral("chat_display"));
        lobby.findChild<QPushButton*>(QStringLiteral("btn_login"))->click();
        if (!spin_until([&] { return status->text() == QStringLiteral("Connected"); }, 5000)) {
            std::fprintf(stderr, "no login\n");
            return 1;
        }
        spin_until([] { return false; }, 200);
        const double rss_before = resident_mib();

        constexpr int PER_WRITE = 50;
        const std::string state = lobby_state_packet(users);
        std::string batch;
        for (int i = 0; i < PER_WRITE; ++i) batch += state;
        ChatMessage m;
        m.player_name = "Bo";
        m.message = "after the flood";
        const std::string chat_line = OnlinePacket::build(OnlineMsgType::CHAT, m.to_payload());

        std::atomic<std::int64_t> flood_start{0};
        std::atomic<std::int64_t> chat_written{0};
        std::thread feeder([&] {
            flood_start = steady_ms();
            for (int sent = 0; sent < packets; sent += PER_WRITE) server.send(batch);
            server.send(chat_line);
            chat_written = steady_ms();
        });

        test::EventLoopGapWatch gaps;
        gaps.start();
        const bool shown = spin_until([&] { return chat->toPlainText().contains(QStringLiteral("after the flood")); },
                                      120000);
        const std::int64_t shown_at = steady_ms();
        gaps.stop();
        const std::int64_t longest = gaps.longest_ms();
        feeder.join();
        const double rss_after = resident_mib();

        std::printf("flood_packets %d\n", packets);
        std::printf("flood_mib %.1f\n", static_cast<double>(state.size()) * packets / (1024.0 * 1024.0));
        std::printf("flood_ms %lld\n", static_cast<long long>(chat_written - flood_start));
        std::printf("longest_loop_gap_ms %lld\n", static_cast<long long>(longest));
        std::printf("chat_latency_ms %lld\n", shown ? static_cast<long long>(shown_at - chat_written) : -1LL);
        std::printf("rss_before_mib %.1f\n", rss_before);
        std::printf("rss_growth_mib %.1f\n", rss_after - rss_before);
        rc = shown ? 0 : 2;
        network.disconnect_from_server();
    }
    SettingsManager::clear_instance_for_tests();
    return rc;
}
