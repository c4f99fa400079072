// One connection and its threads without the Qt side: the waits that keep a disconnect
// bounded while another writer is stuck on a full window.
#include "online/online_connection.h"

#include "protocol/online_codes.h"
#include "online/online_test_helpers.h"
#include "online/loopback_battle_server.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>

namespace korvane {
namespace {

using test::elapsed_ms;

using test::LoopbackBattleServer;
using SteadyClock = std::chrono::steady_clock;

class RecordedEvents final : public OnlineConnection::Events {
public:
    void on_connected() override { bump(connected); }
    void on_connect_failed(const std::string&) override { bump(failed); }
    bool on_packet(ReceivedPacket, std::size_t) override {
        bump(packets);
        return get(packets) <= take_at_most;
    }
    void on_ended() override { bump(ended); }

    bool wait(const int& counter, int at_least, int timeout_ms) {
        std::unique_lock lock(mutex);
        return changed.wait_for(lock, std::chrono::milliseconds(timeout_ms), [&] { return counter >= at_least; });
    }
    int get(const int& counter) {
        std::lock_guard lock(mutex);
        return counter;
    }

    int connected = 0;
    int failed = 0;
    int packets = 0;
    int ended = 0;
    int take_at_most = 1'000'000;  // packets after these are refused, as by a full receiver

private:
    void bump(int& counter) {
        {
            std::lock_guard lock(mutex);
            ++counter;
        }
        changed.notify_all();
    }
    std::mutex mutex;
    std::condition_variable changed;
};

TEST(OnlineConnection, a_send_behind_a_blocked_writer_gives_up_at_its_own_deadline) {
    LoopbackBattleServer server({true, 4096});
    auto events = std::make_shared<RecordedEvents>();
    OnlineTimings timings;
    timings.ping_interval_ms = 60000;
    OnlineConnection connection(events, timings);
    connection.start(LoopbackBattleServer::HOST, server.port(), OnlinePacket::build_login("Ayaka"));
    ASSERT_TRUE(events->wait(events->connected, 1, 5000));
    ASSERT_TRUE(server.wait_for_packets(2, 5000));
    server.stop_reading();

    // 16 MiB never fit into the windows: this writer blocks, holding the send lock.
    bool big_ok = true;
    long long big_took = 0;
    std::atomic<bool> writing{false};
    std::thread writer([&] {
        const std::string big(16u << 20, 'x');
        writing = true;
        const auto start = SteadyClock::now();
        big_ok = connection.send(big, 10000, /*fail_on_error=*/true);
        big_took = elapsed_ms(start);
    });
    while (!writing) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    std::this_thread::sleep_for(std::chrono::milliseconds(300));

    // The LOGOUT of a disconnect: gives up after its 200 ms, and does not end the connection.
    auto start = SteadyClock::now();
    EXPECT_FALSE(connection.send(OnlinePacket::build(OnlineMsgType::LOGOUT), 200, /*fail_on_error=*/false));
    const long long logout_took = elapsed_ms(start);
    EXPECT_GE(logout_took, 190);
    EXPECT_LT(logout_took, 700);
    EXPECT_TRUE(connection.connected());

    // Closing wakes the blocked writer at once; its failure finds the connection already ended.
    start = SteadyClock::now();
    EXPECT_TRUE(connection.close());
    writer.join();
    EXPECT_FALSE(big_ok);
    EXPECT_LT(big_took, 2000);
    EXPECT_TRUE(connection.join(2000));
    EXPECT_LT(elapsed_ms(start), 2000);
    EXPECT_EQ(events->get(events->ended), 0);
    EXPECT_FALSE(connection.close());
}

TEST(OnlineConnection, stop_during_a_connect_reports_nothing_and_joins_at_once) {
    LoopbackBattleServer silent({false, 0});
    auto events = std::make_shared<RecordedEvents>();
    OnlineConnection connection(events, OnlineTimings{});
    connection.start(LoopbackBattleServer::HOST, silent.port(), OnlinePacket::build_login("Ayaka"));
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    const auto start = SteadyClock::now();
    connection.stop();
    EXPECT_TRUE(connection.join(2000));
    EXPECT_LT(elapsed_ms(start), 500);
    EXPECT_EQ(events->get(events->connected) + events->get(events->failed) + events->get(events->ended), 0);
}

TEST(OnlineConnection, a_failed_write_ends_the_connection_once) {
    LoopbackBattleServer server;
    auto events = std::make_shared<RecordedEvents>();
    OnlineConnection connection(events, OnlineTimings{});
    connection.start(LoopbackBattleServer::HOST, server.port(), OnlinePacket::build_login("Ayaka"));
    ASSERT_TRUE(server.wait_for_packets(2, 5000));
    server.reset();
    // The receive thread sees the reset; writes after it fail without a second report.
    ASSERT_TRUE(events->wait(events->ended, 1, 5000));
    EXPECT_FALSE(connection.send(OnlinePacket::build(OnlineMsgType::PING), 1000));
    EXPECT_FALSE(connection.connected());
    EXPECT_TRUE(connection.join(2000));
    EXPECT_EQ(events->get(events->ended), 1);
}

TEST(OnlineConnection, a_packet_the_receiver_refuses_ends_the_connection) {
    LoopbackBattleServer server;
    auto events = std::make_shared<RecordedEvents>();
    events->take_at_most = 2;
    OnlineConnection connection(events, OnlineTimings{});
    connection.start(LoopbackBattleServer::HOST, server.port(), OnlinePacket::build_login("Ayaka"));
    ASSERT_TRUE(server.wait_for_packets(2, 5000));
    std::string packets;
    for (int i = 0; i < 10; ++i) packets += OnlinePacket::build(OnlineMsgType::PONG);
    server.send(packets);
    // The third is refused; nothing after it is read.
    ASSERT_TRUE(events->wait(events->ended, 1, 5000));
    EXPECT_EQ(events->get(events->packets), 3);
    EXPECT_FALSE(connection.connected());
    EXPECT_TRUE(server.wait_for_peer_close(5000));
    EXPECT_TRUE(connection.join(2000));
    EXPECT_EQ(events->get(events->ended), 1);
}

}  // namespace
}  // namespace korvane
