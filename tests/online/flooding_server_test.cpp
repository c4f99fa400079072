// The lobby against a loopback server that floods it: the window keeps turning its event
// loop while thousands of lobby states arrive, the memory stays put, the chat line sent
// after the flood shows at once, and a flood that cannot be coalesced ends the connection
// instead of filling the memory.
#include "lobby_area_fixture.h"
#include "support/event_loop_gap.h"
#include "support/proc_status.h"
#include "support/sanitizers.h"

#include <QLabel>
#include <QTextBrowser>
#include <QTimer>

#include <atomic>
#include <chrono>
#include <fstream>
#include <string>
#include <thread>

namespace korvane {
namespace {

using test::LobbyAreaTest;
using test::wait_until;
using SteadyClock = std::chrono::steady_clock;

std::int64_t steady_ms() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(SteadyClock::now().time_since_epoch()).count();
}

long resident_kib() {
    return test::status_kib();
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

std::string chat_packet(const std::string& text) {
    ChatMessage m;
    m.channel = "Global";
    m.player_name = "Bo";
    m.message = text;
    return OnlinePacket::build(OnlineMsgType::CHAT, m.to_payload());
}

class FloodingServerTest : public LobbyAreaTest {
protected:
    QString chat_text() const { return child<QTextBrowser>("chat_display").toPlainText(); }
    QString status_text() const { return child<QLabel>("lbl_connection_status").text(); }
};

TEST_F(FloodingServerTest, a_lobby_state_flood_keeps_the_window_turning_and_the_next_chat_line_prompt) {
    constexpr int FLOOD_PACKETS = 10'000;
    constexpr int USERS = 200;
    constexpr int PACKETS_PER_WRITE = 50;
    log_in();
    const long rss_before = resident_kib();

    std::string batch;
    const std::string state = lobby_state_packet(USERS);
    for (int i = 0; i < PACKETS_PER_WRITE; ++i) batch += state;
    // The newest state names one user fewer, so the list shows whether the newest won.
    const std::string last_state = lobby_state_packet(USERS - 1);

    std::atomic<std::int64_t> chat_sent_at{0};
    std::thread feeder([&] {
        for (int sent = 0; sent < FLOOD_PACKETS; sent += PACKETS_PER_WRITE) server.send(batch);
        server.send(last_state);
        server.send(chat_packet("after the flood"));
        chat_sent_at = steady_ms();
    });

    // A timer of the window's own: every gap between its ticks is time the event loop
    // could not turn.
    test::EventLoopGapWatch gaps;
    gaps.start();

    const bool shown = wait_until([&] { return chat_text().contains(QStringLiteral("after the flood")); }, 15000);
    const std::int64_t shown_at = steady_ms();
    gaps.stop();
    const std::int64_t longest_gap = gaps.longest_ms();
    feeder.join();
    ASSERT_TRUE(shown);
    const long rss_after = resident_kib();

    // The target is 100 ms; the machine is shared with parallel builds, so the bound
    // leaves room for a descheduled thread while still catching a loop held for seconds.
    EXPECT_LT(longest_gap, 400 * test::SANITIZER_SLOWDOWN) << "the event loop stood still for " << longest_gap << " ms";
    EXPECT_LT(shown_at - chat_sent_at.load(), 1000 * test::SANITIZER_SLOWDOWN) << "the chat line came late";
    // Unbounded queuing of these packets grew the process by well over 100 MiB.
    if (test::RESIDENT_MEMORY_IS_MEASURABLE) {
        EXPECT_LT(rss_after - rss_before, 40 * 1024) << "from " << rss_before << " KiB to " << rss_after << " KiB";
    }
    EXPECT_TRUE(wait_until(
        [&] { return child<QLabel>("online_count_label").text() == QStringLiteral("Online: %1").arg(USERS - 1); }));
    EXPECT_EQ(status_text(), "Connected");
    RecordProperty("longest_gap_ms", static_cast<int>(longest_gap));
    RecordProperty("rss_growth_kib", static_cast<int>(rss_after - rss_before));
}

TEST_F(FloodingServerTest, a_flood_past_the_limit_ends_the_connection_with_the_disconnect_text) {
    OnlineTimings t;
    t.connect_timeout_ms = 1000;
    t.send_timeout_ms = 300;
    t.logout_timeout_ms = 300;
    t.ping_interval_ms = 60000;
    t.max_waiting_events = 100;
    network = std::make_unique<OnlineNetworkManager>(t);
    lobby = std::make_unique<OnlineLobbyWidget>(network.get());
    log_in();

    // Chat lines are never merged: with the event loop held, they pile up past the limit.
    std::string flood;
    for (int i = 0; i < 300; ++i) flood += chat_packet("flood line " + std::to_string(i));
    testing::internal::CaptureStdout();
    server.send(flood);
    const auto deadline = SteadyClock::now() + std::chrono::seconds(5);
    while (network->is_connected() && SteadyClock::now() < deadline) QThread::msleep(5);
    const bool dropped = !network->is_connected();
    ASSERT_TRUE(wait_until([&] { return status_text() == "Disconnected"; }));
    const std::string console = testing::internal::GetCapturedStdout();
    ASSERT_TRUE(dropped);

    EXPECT_NE(console.find("[Online] The server sent more than the client can take in"), std::string::npos) << console;
    EXPECT_TRUE(server.wait_for_peer_close(5000));
    // What waited of the flood went with the connection.
    EXPECT_FALSE(chat_text().contains(QStringLiteral("flood line")));
    EXPECT_EQ(button("btn_login").text(), "Login");
}

}  // namespace
}  // namespace korvane
