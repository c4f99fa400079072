// The network client against the loopback battle server: connect and login order, the
// ping loop, every fault ending in its signals within its bounds, reconnects, dispatch of
// every server message, and the sends.
#include "online/online_network_manager.h"

#include "core/settings_manager.h"
#include "core/translation_manager.h"
#include "protocol/online_codes.h"
#include "protocol/online_payloads.h"
#include "online/online_test_helpers.h"
#include "online/loopback_battle_server.h"
#include "support/temp_dir.h"
#include "support/wait_until.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QMetaMethod>
#include <QSignalSpy>
#include <QThread>
#include <QTimer>

#include <gtest/gtest.h>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <map>
#include <system_error>

namespace korvane {
namespace {

using test::settle;
using test::unused_port;
using test::elapsed_ms;
using test::EVENT_WAIT_MS;
using test::HOST;

using test::LoopbackBattleServer;
using Fault = LoopbackBattleServer::Fault;
using SteadyClock = std::chrono::steady_clock;


// Bounds short enough that each fault shows within a test's wait, in milliseconds. Fields not set
// here keep their OnlineTimings defaults. A test about one particular bound takes this result and
// overrides that field, such as connect_timeout_ms = 400 for the server that does not accept.
OnlineTimings fast_timings() {
    OnlineTimings t;
    t.connect_timeout_ms = 1000;
    t.send_timeout_ms = 300;
    t.logout_timeout_ms = 300;
    // Several tests compare the server's whole packet list with PING, LOGIN. A keep-alive falling
    // into that window would add a second PING and break the comparison.
    t.ping_interval_ms = 60000;  // out of the way unless a test is about it
    t.join_wait_ms = 2000;
    return t;
}

// Spins the event loop until pred holds or the time is up.
using test::wait_until;

// One spy per signal of the client, by name.
class SignalLog {
public:
    // Starting at methodOffset() leaves out signals inherited from QObject, such as destroyed, so
    // the sums cover the client's own signals. Create the log before the connect call, because a
    // spy records nothing raised before it was attached. The map is keyed by bare name, so of two
    // overloads the later one would replace the earlier.
    explicit SignalLog(const OnlineNetworkManager& m) {
        const QMetaObject& meta = OnlineNetworkManager::staticMetaObject;
        for (int i = meta.methodOffset(); i < meta.methodCount(); ++i) {
            const QMetaMethod method = meta.method(i);
            if (method.methodType() != QMetaMethod::Signal) continue;
            _spies[method.name().toStdString()] = std::make_unique<QSignalSpy>(&m, method);
        }
    }
    // at() throws for a name that is not a signal of the client, so a misspelt name fails the test
    // instead of reading as a count of zero.
    int count(const std::string& name) const { return static_cast<int>(_spies.at(name)->count()); }
    QSignalSpy& spy(const std::string& name) { return *_spies.at(name); }
    // Signals raised so far, summed.
    int total() const {
        // serve() waits for this sum to rise, and the dispatch tests compare it before and after a
        // message to show that one message raises one signal and no second one beside it.
        int n = 0;
        for (const auto& [name, spy] : _spies) n += static_cast<int>(spy->count());
        return n;
    }
    // Names of the signals raised at least once.
    std::vector<std::string> raised() const {
        // The names come out in the map's alphabetical order, not in the order the signals were
        // raised. Expected lists must be written sorted, and a match says nothing about which
        // signal came first.
        std::vector<std::string> out;
        for (const auto& [name, spy] : _spies)
            if (spy->count() > 0) out.push_back(name);
        return out;
    }

private:
    // QSignalSpy is a QObject and can be neither copied nor moved, so the map holds it through a
    // pointer.
    std::map<std::string, std::unique_ptr<QSignalSpy>> _spies;
};

// A fresh fixture, and so a fresh server, is made for each test. Clients are locals of the test
// body and are therefore destroyed before the server member they talk to.
class NetworkClientTest : public testing::Test {
protected:
    NetworkClientTest() {
        // Gives the settings singleton a file in this test's temporary directory, so a change such
        // as the cube colour set in the player settings test stays out of other tests.
        SettingsManager::reset_instance_for_tests(dir.file("app_settings.json"));
        // Scripts the LOGIN answer that connect_and_login() waits for. Tests that need another
        // answer replace it with on() or reply() before they connect.
        server.answer_login();
    }

    // Connects as Ayaka and waits until the server has the LOGIN and the client the LOGIN_OK.
    void connect_and_login(OnlineNetworkManager& m, SignalLog& log, LoopbackBattleServer& s) {
        // Counting from the present value instead of zero lets the helper serve a reconnect on the
        // same client, where login_ok was already raised. A failing ASSERT here leaves only this
        // helper, and the calling test runs on.
        const int before = log.count("login_ok");
        m.connect_to_server(HOST, s.port(), "Ayaka", "ayaka01", "pw");
        ASSERT_TRUE(wait_until([&] { return log.count("login_ok") > before; })) << "no LOGIN_OK";
        ASSERT_TRUE(m.is_connected());
    }

    void connect_and_login(OnlineNetworkManager& m, SignalLog& log) { connect_and_login(m, log, server); }

    // The server sends one packet to the latest connection; waits until some signal came.
    void serve(SignalLog& log, std::string_view type, const nlohmann::ordered_json& payload = {},
               const std::optional<std::string>& room = std::nullopt) {
        // Taken before the send so that the rise is measured against the state without this
        // packet. The result of the wait is not checked: if no signal comes, it simply runs out
        // and the caller's own expectations fail.
        const int before = log.total();
        // The default argument {} makes a JSON null, not an empty object, so anything that is not
        // an object is replaced by one. A missing room goes out as a null room_id.
        server.send(OnlinePacket::build(type, payload.is_object() ? payload : nlohmann::ordered_json::object(), room));
        wait_until([&] { return log.total() > before; });
    }

    test::TempDataDir dir;
    LoopbackBattleServer server;
};

// ---- connect, login order, connected state

TEST_F(NetworkClientTest, first_bytes_are_ping_then_login_and_connected_comes_first) {
    OnlineNetworkManager m(fast_timings());
    SignalLog log(m);
    bool connected_seen_before_login_ok = false;
    QThread* slot_thread = nullptr;
    // A lambda connected without a context object runs directly in the thread that emits.
    // Comparing slot_thread with the test's thread therefore shows that the client raises its
    // signals there and not on a worker thread.
    QObject::connect(&m, &OnlineNetworkManager::connected, [&] { slot_thread = QThread::currentThread(); });
    QObject::connect(&m, &OnlineNetworkManager::login_ok, [&] {
        // The order has to be recorded inside the slot. Once the wait below is over both signals
        // have been counted, and their order can no longer be told.
        connected_seen_before_login_ok = log.count("connected") == 1;
        EXPECT_EQ(m.player_name(), "Ayaka (server)");  // changed before the slot runs
    });
    // The server answers with a name other than the one sent, so the checks can tell whether
    // player_name() still comes from connect_to_server() or already from the LOGIN_OK.
    server.on(OnlineMsgType::LOGIN, [](const ReceivedPacket&) {
        return LoopbackBattleServer::Reply{OnlinePacket::build(OnlineMsgType::LOGIN_OK,
                                                               LoginOk{"Ayaka (server)", "Ayaka A.", false}.to_payload())};
    });

    m.connect_to_server(HOST, server.port(), "Ayaka", "ayaka01", "hunter2", true, "srv");
    EXPECT_EQ(m.player_name(), "Ayaka");
    ASSERT_TRUE(wait_until([&] { return log.count("login_ok") == 1; }));
    EXPECT_TRUE(connected_seen_before_login_ok);
    EXPECT_EQ(slot_thread, QThread::currentThread());
    EXPECT_TRUE(m.is_connected());
    EXPECT_EQ(m.player_name(), "Ayaka (server)");

    // Compares raw bytes, so key order, spacing and newlines count too, and nothing may come
    // before the PING or after the LOGIN.
    EXPECT_EQ(server.raw_received(), OnlinePacket::build(OnlineMsgType::PING) +
                                         OnlinePacket::build_login("Ayaka", "ayaka01", "hunter2", true, "srv"));
    EXPECT_EQ(log.raised(), (std::vector<std::string>{"connected", "login_ok"}));
}

TEST_F(NetworkClientTest, connect_while_connected_does_nothing) {
    OnlineNetworkManager m(fast_timings());
    SignalLog log(m);
    connect_and_login(m, log);
    // The second call must leave everything as it was: no new TCP connection, no second connected,
    // and the name "Other" not taken over. The settle gives a wrong effect 200 ms to show itself.
    m.connect_to_server(HOST, server.port(), "Other");
    settle(200);
    EXPECT_EQ(server.connection_count(), 1);
    EXPECT_EQ(log.count("connected"), 1);
    EXPECT_EQ(m.player_name(), "Ayaka");
}

TEST_F(NetworkClientTest, login_fail_keeps_the_connection_until_the_client_disconnects) {
    OnlineNetworkManager m(fast_timings());
    SignalLog log(m);
    // The LOGIN_FAIL carries no reason, so the "Unknown" checked below is the client's own
    // fallback text.
    server.reply(OnlineMsgType::LOGIN, OnlinePacket::build(OnlineMsgType::LOGIN_FAIL));
    m.connect_to_server(HOST, server.port(), "Ayaka");
    ASSERT_TRUE(wait_until([&] { return log.count("login_failed") == 1; }));
    EXPECT_EQ(log.spy("login_failed").at(0).at(0).toString(), "Unknown");
    // A refused login is not a lost connection. The client stays connected, and the caller has to
    // end it with disconnect_from_server().
    EXPECT_TRUE(m.is_connected());

    m.disconnect_from_server();
    EXPECT_EQ(log.count("disconnected"), 1);  // raised before disconnect_from_server returned
    EXPECT_FALSE(m.is_connected());
    // Once the server has seen the close, no more bytes can arrive, so the packet list compared
    // next is final.
    ASSERT_TRUE(server.wait_for_peer_close(EVENT_WAIT_MS));
    EXPECT_EQ(server.types(), (std::vector<std::string>{"PING", "LOGIN", "LOGOUT"}));
    settle(100);
    EXPECT_EQ(log.count("disconnected"), 1);
    m.disconnect_from_server();  // not connected: nothing
    EXPECT_EQ(log.count("disconnected"), 1);
}

// ---- faults

TEST_F(NetworkClientTest, refused_connect_raises_connection_failed_only) {
    OnlineNetworkManager m(fast_timings());
    SignalLog log(m);
    m.connect_to_server(HOST, unused_port(), "Ayaka");
    ASSERT_TRUE(wait_until([&] { return log.count("connection_failed") == 1; }));
    // The signal carries the system's text for the error. Taking the expected text from
    // std::system_category() keeps the test independent of the platform's wording.
    EXPECT_EQ(log.spy("connection_failed").at(0).at(0).toString().toStdString(),
              std::system_category().message(ECONNREFUSED));
    settle(100);
    EXPECT_EQ(log.raised(), std::vector<std::string>{"connection_failed"});
    EXPECT_FALSE(m.is_connected());
}

TEST_F(NetworkClientTest, unknown_host_raises_connection_failed) {
    OnlineNetworkManager m(fast_timings());
    SignalLog log(m);
    // The .invalid top-level domain is reserved and does not resolve. The longer wait allows for a
    // slow name lookup, and the error text depends on the resolver, so it is only checked for not
    // being empty.
    m.connect_to_server("no-such-host.invalid", 19876, "Ayaka");
    ASSERT_TRUE(wait_until([&] { return log.count("connection_failed") == 1; }, 15000));
    EXPECT_FALSE(log.spy("connection_failed").at(0).at(0).toString().isEmpty());
    EXPECT_EQ(log.raised(), std::vector<std::string>{"connection_failed"});
}

TEST_F(NetworkClientTest, server_that_never_accepts_times_out_after_the_connect_time_out) {
    LoopbackBattleServer silent({/*accept_connections=*/false, 0});
    OnlineTimings t = fast_timings();
    t.connect_timeout_ms = 400;
    OnlineNetworkManager m(t);
    SignalLog log(m);
    const auto start = SteadyClock::now();
    m.connect_to_server(HOST, silent.port(), "Ayaka");
    // While the attempt is still pending the client must not count as connected.
    EXPECT_FALSE(m.is_connected());
    ASSERT_TRUE(wait_until([&] { return log.count("connection_failed") == 1; }));
    const long long took = elapsed_ms(start);
    // The lower bound shows that the time-out itself ended the attempt and not an early refusal,
    // with 10 ms spare for clock rounding. The upper bound of 1900 ms leaves room for a loaded
    // machine.
    EXPECT_GE(took, 390);
    EXPECT_LT(took, 400 + 1500);
    EXPECT_EQ(log.spy("connection_failed").at(0).at(0).toString().toStdString(),
              std::system_category().message(ETIMEDOUT));
    EXPECT_EQ(log.raised(), std::vector<std::string>{"connection_failed"});
}

// An attempt abandoned before its connected() was delivered reports nothing at all,
// whether the TCP connect still hung or had already succeeded; a new login works after it.
TEST_F(NetworkClientTest, an_abandoned_connect_reports_nothing_more) {
    LoopbackBattleServer silent({/*accept_connections=*/false, 0});
    struct Case {
        const char* name;
        std::uint16_t port;
        // False aborts straight after the call, while the connect hangs. True first waits until
        // the server has the connection and the LOGIN, so the abort meets a finished connect that
        // the client's owner has not heard of yet.
        bool wait_for_tcp;
    };
    const Case cases[] = {
        {"connect still hanging", silent.port(), false},
        {"TCP already up", server.port(), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        OnlineTimings t = fast_timings();
        t.connect_timeout_ms = 400;
        OnlineNetworkManager m(t);
        SignalLog log(m);
        // Both cases share the fixture's server, and the first one ends with a login on it. The
        // count is therefore taken relative: the second case waits for one connection more than it
        // found.
        const int accepted = server.connection_count();
        m.connect_to_server(HOST, c.port, "Ayaka");
        if (c.wait_for_tcp) {
            // No event loop runs here, so connected() is still queued when the TCP is up.
            ASSERT_TRUE(server.wait_for_connections(accepted + 1, EVENT_WAIT_MS));
            // The LOGIN arrives although this thread is blocked, so the client writes its first
            // bytes without needing the caller's event loop.
            ASSERT_TRUE(server.wait_for_type(OnlineMsgType::LOGIN, EVENT_WAIT_MS));
        }
        m.abort_connect();
        EXPECT_FALSE(m.is_connected());
        // Waits 400 + 200 = 600 ms, past the connect time-out, so a late report from the abandoned
        // attempt would still be counted by the check below.
        settle(t.connect_timeout_ms + 200);
        EXPECT_EQ(log.total(), 0);
        if (c.wait_for_tcp) {
            EXPECT_TRUE(server.wait_for_peer_close(EVENT_WAIT_MS));
            // Closed without a LOGOUT: nothing was announced to close politely.
            EXPECT_EQ(server.types(), (std::vector<std::string>{"PING", "LOGIN"}));
        }
        m.abort_connect();  // nothing in progress: nothing
        connect_and_login(m, log);
        m.abort_connect();  // an announced connection is not abandoned
        EXPECT_TRUE(m.is_connected());
    }
}

// One way for the server to drop an established connection. The fault is handed the server of its
// own loop round, since each case runs against a fresh one.
struct ServerFaultCase {
    const char* name;
    std::function<void(LoopbackBattleServer&)> fault;
};

TEST_F(NetworkClientTest, server_faults_while_connected_end_in_one_disconnected) {
    const ServerFaultCase cases[] = {
        {"server closes", [](LoopbackBattleServer& s) { s.close(); }},
        {"server resets", [](LoopbackBattleServer& s) { s.reset(); }},
        {"server resets in the middle of a line",
         [](LoopbackBattleServer& s) {
             s.send(R"({"type": "CHAT", "room_id": null, "payload": {"mess)");
             s.reset();
         }},
        {"server closes in the middle of a line",
         [](LoopbackBattleServer& s) {
             s.send(R"({"type": "CHAT", "room_id": null, "payload": {"mess)");
             s.close();
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        LoopbackBattleServer s;
        s.answer_login();
        OnlineNetworkManager m(fast_timings());
        SignalLog log(m);
        // Holds what is_connected() returned inside each disconnected slot. Comparing it with a
        // single false checks two things at once: the signal came once, and the state had already
        // changed when the slot ran.
        std::vector<bool> connected_in_slot;
        QObject::connect(&m, &OnlineNetworkManager::disconnected, [&] { connected_in_slot.push_back(m.is_connected()); });
        connect_and_login(m, log, s);

        const auto start = SteadyClock::now();
        c.fault(s);
        ASSERT_TRUE(wait_until([&] { return log.count("disconnected") == 1; }, 2000));
        EXPECT_LT(elapsed_ms(start), 2000);
        settle(100);
        EXPECT_EQ(connected_in_slot, std::vector<bool>{false});
        EXPECT_FALSE(m.is_connected());
        EXPECT_EQ(log.count("chat_received"), 0);  // the half line never became a packet
        m.disconnect_from_server();                // already gone: nothing more
        EXPECT_EQ(log.count("disconnected"), 1);
    }
}

TEST_F(NetworkClientTest, server_closing_during_login_ends_the_connection) {
    OnlineNetworkManager m(fast_timings());
    SignalLog log(m);
    // The server takes the LOGIN, answers with nothing and closes. As connected was already
    // announced, the end is reported as disconnected and not as connection_failed.
    server.reply(OnlineMsgType::LOGIN, "", Fault::CLOSE);
    m.connect_to_server(HOST, server.port(), "Ayaka");
    ASSERT_TRUE(wait_until([&] { return log.count("disconnected") == 1; }));
    settle(100);
    EXPECT_EQ(log.raised(), (std::vector<std::string>{"connected", "disconnected"}));
    EXPECT_FALSE(m.is_connected());
}

TEST_F(NetworkClientTest, a_send_the_server_does_not_take_fails_within_the_send_time_out) {
    LoopbackBattleServer s({true, 4096});
    s.answer_login();
    OnlineNetworkManager m(fast_timings());  // send time-out 300 ms
    SignalLog log(m);
    connect_and_login(m, log, s);
    // Reading stops only after the login, because the server must still read the LOGIN to answer
    // it.
    s.stop_reading();

    // 64 KiB chat lines until the windows are full and a send runs out of time.
    const QString big(65536, QLatin1Char('x'));
    long long longest = 0;
    int sends = 0;
    // The cap of 2000 sends, 125 MiB of text, ends the loop even if no send ever fails. Nothing in
    // the loop runs events, so the condition relies on the failing send itself changing
    // is_connected().
    while (m.is_connected() && sends < 2000) {
        const auto start = SteadyClock::now();
        m.send_chat("Global", big);
        longest = std::max(longest, elapsed_ms(start));
        ++sends;
    }
    EXPECT_FALSE(m.is_connected());
    // Sends that fit into the buffers return quickly, so the longest one is the send that waited
    // for its time-out. It must last about the configured 300 ms, not much less and not a multiple
    // of it.
    EXPECT_GE(longest, 280);
    EXPECT_LT(longest, 300 + 700);
    // The state has changed by now, but the signal is delivered through the event loop, so it has
    // to be waited for.
    ASSERT_TRUE(wait_until([&] { return log.count("disconnected") == 1; }));

    // Sends after the failure are dropped at once.
    const auto start = SteadyClock::now();
    m.send_chat("Global", big);
    EXPECT_LT(elapsed_ms(start), 250);  // not the 300 ms of a send time-out
    settle(100);
    EXPECT_EQ(log.count("disconnected"), 1);
}

TEST_F(NetworkClientTest, reconnect_after_a_fault_starts_clean) {
    OnlineNetworkManager m(fast_timings());
    SignalLog log(m);
    connect_and_login(m, log);
    // Puts the client into room r1, so that the check after the fault has a room to see cleared.
    serve(log, OnlineMsgType::ROOM_UPDATE, RoomInfo{}.to_payload(), "r1");
    ASSERT_EQ(m.current_room_id(), "r1");
    // Half a packet is left in the old connection's buffer when it breaks.
    server.send(R"({"type": "CHAT", "room_id": null, "payload": {"message": "old)");
    server.reset();
    ASSERT_TRUE(wait_until([&] { return log.count("disconnected") == 1; }));
    // The room belongs to the connection. If it outlived the fault, room packets sent after the
    // reconnect would name a room from the old connection.
    EXPECT_EQ(m.current_room_id(), "");

    connect_and_login(m, log);
    EXPECT_EQ(server.connection_count(), 2);
    // Connections are numbered from 0, so index 1 is the reconnect. It must open with the same
    // PING and LOGIN as a first connection, with nothing carried over.
    EXPECT_EQ(server.types(1), (std::vector<std::string>{"PING", "LOGIN"}));
    EXPECT_EQ(log.count("connected"), 2);
    // The new connection's first packet is read on its own, not glued to the old half line.
    serve(log, OnlineMsgType::CHAT, ChatMessage{"Global", "new", "bob", 0, ""}.to_payload());
    ASSERT_EQ(log.count("chat_received"), 1);
    EXPECT_EQ(payload_text(log.spy("chat_received").at(0).at(0).value<OnlinePayload>(), "message"), "new");
    m.disconnect_from_server();
    EXPECT_EQ(log.count("disconnected"), 2);
}

TEST_F(NetworkClientTest, a_disconnect_racing_a_server_close_gives_one_disconnected) {
    // Which side closes first is up to the scheduler. Twenty rounds give both orders a chance, and
    // each of them must end in a single disconnected.
    for (int round = 0; round < 20; ++round) {
        SCOPED_TRACE(round);
        OnlineNetworkManager m(fast_timings());
        SignalLog log(m);
        connect_and_login(m, log);
        std::thread closer([&] { server.close(); });
        m.disconnect_from_server();
        // The thread uses the fixture's server and must be joined before the checks and before the
        // next round uses that server again.
        closer.join();
        settle(50);
        EXPECT_EQ(log.count("disconnected"), 1);
        EXPECT_FALSE(m.is_connected());
    }
}

TEST_F(NetworkClientTest, destroying_the_client_mid_connect_or_connected_is_bounded) {
    LoopbackBattleServer silent({false, 0});
    OnlineTimings t = fast_timings();
    // With a 5000 ms time-out, a destructor that waited for the connect to run out would miss the
    // 500 ms bound by far.
    t.connect_timeout_ms = 5000;
    {
        auto m = std::make_unique<OnlineNetworkManager>(t);
        m->connect_to_server(HOST, silent.port(), "Ayaka");
        // Gives the attempt 50 ms to get under way, so that the destructor meets a connect in
        // progress and not one that has yet to start.
        QThread::msleep(50);
        const auto start = SteadyClock::now();
        m.reset();
        EXPECT_LT(elapsed_ms(start), 500);  // the connect is cancelled, not waited out
    }
    {
        auto m = std::make_unique<OnlineNetworkManager>(t);
        // The log outlives the client here, since m.reset() destroys the client inside the block.
        // That is allowed, because Qt drops a destroyed sender's connections and the spies keep
        // what they recorded.
        SignalLog log(*m);
        connect_and_login(*m, log);
        const auto start = SteadyClock::now();
        m.reset();
        EXPECT_LT(elapsed_ms(start), 500);
        ASSERT_TRUE(server.wait_for_peer_close(EVENT_WAIT_MS));
    }
    settle(100);  // nothing queued from the dead clients may run
}

TEST_F(NetworkClientTest, a_new_connect_during_a_connect_replaces_it) {
    LoopbackBattleServer silent({false, 0});
    OnlineNetworkManager m(fast_timings());
    SignalLog log(m);
    m.connect_to_server(HOST, silent.port(), "First");
    QThread::msleep(50);
    connect_and_login(m, log);
    // The first attempt used the 1000 ms connect time-out of fast_timings(). After 1200 ms more,
    // its connection_failed would have appeared in the list compared next.
    settle(1200);  // past the first attempt's time-out
    EXPECT_EQ(log.raised(), (std::vector<std::string>{"connected", "login_ok"}));
    EXPECT_TRUE(m.is_connected());
}

// ---- ping

TEST_F(NetworkClientTest, pings_come_every_interval_and_stop_after_disconnect) {
    OnlineTimings t = fast_timings();
    t.ping_interval_ms = 150;
    OnlineNetworkManager m(t);
    SignalLog log(m);
    // Counts the PINGs on one connection by index, including the one sent ahead of the LOGIN, so
    // that the old and the new connection can be judged apart.
    const auto count_pings = [&](int connection) {
        int n = 0;
        for (const auto& type : server.types(connection)) n += type == "PING";
        return n;
    };

    connect_and_login(m, log);
    settle(1000);
    // The first PING, then one about every 150 ms: 6 more in a second, less under load.
    const int first = count_pings(0);
    EXPECT_GE(first, 4);
    EXPECT_LE(first, 9);
    EXPECT_EQ(log.count("disconnected"), 0);  // PONGs are answered and ignored

    m.disconnect_from_server();
    // Taken right after the disconnect returned. The next 500 ms cover about three intervals, so a
    // ping loop still running would raise the count.
    const int at_disconnect = count_pings(0);
    settle(500);
    EXPECT_EQ(count_pings(0), at_disconnect);

    connect_and_login(m, log);
    settle(1000);
    const int second = count_pings(1);
    EXPECT_GE(second, 4);
    // One loop gives 1 + 6 = 7 PINGs in a second. A leftover loop from the first connection
    // sending here as well would give about 13, well above the bound.
    EXPECT_LE(second, 9);  // one ping loop, not two
    EXPECT_EQ(count_pings(0), at_disconnect);
}

// ---- dispatch

struct DispatchCase {
    // The type and payload are what the server sends. A room of nullopt goes out as a null
    // room_id, and the signal must be spelled as the client declares it, because SignalLog looks
    // it up by that name.
    const char* type;
    const char* payload;
    std::optional<std::string> room;
    const char* signal;
    // For the signals that carry a text: the text; otherwise the payload is passed whole.
    const char* text;
};

TEST_F(NetworkClientTest, every_server_message_raises_its_signal) {
    // The fallback texts such as "Unknown error" are compared in English, so the language is fixed
    // here instead of left to whatever was set before.
    TranslationManager::set_language("en");
    const DispatchCase cases[] = {
        {"LOGIN_OK", R"({"player_name": "Ayaka2"})", std::nullopt, "login_ok", nullptr},
        {"LOGIN_FAIL", R"({"reason": "Banned"})", std::nullopt, "login_failed", "Banned"},
        {"LOGIN_FAIL", "{}", std::nullopt, "login_failed", "Unknown"},
        {"ROOM_UPDATE", R"({"room_name": "Speed"})", "r1", "room_updated", nullptr},
        {"CHAT", R"({"channel": "Global", "message": "hi"})", std::nullopt, "chat_received", nullptr},
        {"BATTLE_COUNTDOWN", R"({"t0": 1700000000000})", "r1", "battle_countdown", nullptr},
        {"BATTLE_INSPECTION", R"({"scramble": "R U"})", "r1", "battle_inspection", nullptr},
        {"BATTLE_START", "{}", "r1", "battle_start", nullptr},
        {"BATTLE_ABORT", "{}", "r1", "battle_abort", nullptr},
        {"MOVE", R"({"player_name": "bob", "action": "R", "timestamp": 100})", "r1", "move_received", nullptr},
        {"SOLVE_START", R"({"player_name": "bob", "timestamp": 90})", "r1", "solve_started", nullptr},
        {"FINISH", R"({"player_name": "bob", "time_ms": 9000, "timestamp": 9090})", "r1", "player_finished", nullptr},
        {"DNF", R"({"player_name": "bob"})", "r1", "player_dnf", nullptr},
        {"BATTLE_RESULT", R"({"results": []})", "r1", "battle_result", nullptr},
        {"ERROR", R"({"message": "Room is full"})", std::nullopt, "error_received", "Room is full"},
        {"ERROR", "{}", std::nullopt, "error_received", "Unknown error"},
        {"PLAYER_SETTINGS", R"({"player_name": "bob"})", "r1", "player_settings_received", nullptr},
        {"ANNOUNCEMENT", R"({"message": "hello"})", std::nullopt, "announcement_received", nullptr},
        {"ADMIN_STATUS", R"({"is_admin": true})", std::nullopt, "admin_status_received", nullptr},
        {"MATCHMAKING_FOUND", R"({"room_id": "m7"})", std::nullopt, "matchmaking_found", nullptr},
        {"MATCHMAKING_STATUS", R"({"status": "queued", "queue_count": 2})", std::nullopt, "matchmaking_status", nullptr},
        {"LOBBY_STATE", R"({"online_users": ["a"]})", std::nullopt, "lobby_state_received", nullptr},
        {"REGISTER_OK", "{}", std::nullopt, "register_ok", nullptr},
        {"REGISTER_FAIL", R"({"reason": "taken"})", std::nullopt, "register_failed", "taken"},
        {"REGISTER_FAIL", "{}", std::nullopt, "register_failed", "Unknown"},
        {"UPDATE_PROFILE_OK", R"({"display_name": "Aya"})", std::nullopt, "update_profile_ok", nullptr},
        {"STEALTH_STATUS", R"({"stealth": true})", std::nullopt, "stealth_status", nullptr},
        {"FRIEND_LIST", R"({"friends": []})", std::nullopt, "friend_list_received", nullptr},
        {"FRIEND_NOTIFICATION", R"({"event": "login", "display_name": "bob"})", std::nullopt, "friend_notification", nullptr},
        {"CHANGE_PASSWORD_OK", "{}", std::nullopt, "change_password_ok", nullptr},
        {"DELETE_ACCOUNT_OK", "{}", std::nullopt, "delete_account_ok", nullptr},
        {"ROOM_KICK", R"({"reason": "bye"})", "r1", "kicked", nullptr},
    };
    OnlineNetworkManager m(fast_timings());
    SignalLog log(m);
    connect_and_login(m, log);
    // All cases run on one connection, one after the other, so a message that broke it would fail
    // the cases after it.
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.type) + " " + c.payload);
        const int before = log.count(c.signal);
        const int total = log.total();
        serve(log, c.type, nlohmann::ordered_json::parse(c.payload), c.room);
        // Must be an ASSERT: if the signal did not come, at(before) below would read past the end
        // of the spy.
        ASSERT_EQ(log.count(c.signal), before + 1);
        EXPECT_EQ(log.total(), total + 1);
        // The count before the message is also the index of the call it caused. For the second
        // LOGIN_FAIL case one call is already on record, so before is 1 and at(1) is the new one.
        const QVariant arg = log.spy(c.signal).at(before).at(0);
        if (c.text) {
            EXPECT_EQ(arg.toString(), QString::fromUtf8(c.text));
        } else {
            // Both sides are parsed JSON, so the test checks that the whole payload is passed on,
            // whatever its spacing on the wire.
            EXPECT_EQ(arg.value<OnlinePayload>(), OnlinePayload::parse(c.payload));
        }
    }
}

TEST_F(NetworkClientTest, room_list_passes_its_rooms_and_silent_types_raise_nothing) {
    OnlineNetworkManager m(fast_timings());
    SignalLog log(m);
    connect_and_login(m, log);
    // Unlike most messages, ROOM_LIST does not pass its payload whole. The signal carries just the
    // array under "rooms".
    serve(log, OnlineMsgType::ROOM_LIST, RoomList{{RoomListEntry{}}}.to_payload());
    ASSERT_EQ(log.count("room_list_updated"), 1);
    EXPECT_EQ(log.spy("room_list_updated").at(0).at(0).value<OnlinePayload>(),
              OnlinePayload(RoomList{{RoomListEntry{}}}.to_payload()["rooms"]));
    // Here "rooms" is a string and not an array. The signal must still come, with an empty array,
    // so that receivers can always iterate over it.
    serve(log, OnlineMsgType::ROOM_LIST, nlohmann::ordered_json{{"rooms", "none"}});
    EXPECT_EQ(log.spy("room_list_updated").at(1).at(0).value<OnlinePayload>(), OnlinePayload::array());

    const int total = log.total();
    server.send(OnlinePacket::build(OnlineMsgType::PONG) + OnlinePacket::build("NO_SUCH_TYPE") +
                OnlinePacket::build("chat") + OnlinePacket::build(OnlineMsgType::LOGIN) + "not a packet\n" +
                std::string(PacketLineReader::MAX_LINE_BYTES + 10, 'j') + "\n");
    // Works as an end mark. Packets are handled in order, so once this one has raised its signal
    // the lines before it have been dealt with, and a total of one more shows that they were
    // silent.
    serve(log, OnlineMsgType::ANNOUNCEMENT, Announcement{"still here"}.to_payload());
    EXPECT_EQ(log.total(), total + 1);
    EXPECT_EQ(log.count("announcement_received"), 1);
    EXPECT_TRUE(m.is_connected());
}

// A marker PING is numbered after every PING before it (the one ahead of the LOGIN, the
// keep-alive's) and raises caught_up once the server's answers reach it; a server that
// leaves it unanswered raises nothing, and a new connection numbers from 1 again.
TEST_F(NetworkClientTest, a_marker_is_caught_up_by_the_servers_answer_to_it) {
    OnlineTimings t = fast_timings();
    // A short interval mixes keep-alive PINGs in with the markers, so that the numbering and the
    // silence of ordinary PONGs are put to the test.
    t.ping_interval_ms = 100;
    OnlineNetworkManager m(t);
    SignalLog log(m);
    connect_and_login(m, log);
    // At least one keep-alive went out and was answered, without a signal.
    ASSERT_TRUE(server.wait_for_packets(3, 3000));
    test::settle(150);
    EXPECT_EQ(log.count("caught_up"), 0);
    std::size_t pings = 0;
    for (const std::string& type : server.types()) pings += type == OnlineMsgType::PING ? 1 : 0;

    const std::optional<std::uint64_t> marker = m.send_marker();
    ASSERT_TRUE(marker);
    // PINGs are numbered from 1, so a marker's number must exceed the count the server has seen.
    // With the login PING and two keep-alives received, the marker is at least 4. Another
    // keep-alive may leave between the count and the marker, so the test does not ask for an exact
    // number.
    EXPECT_GT(*marker, pings);
    ASSERT_TRUE(wait_until([&] {
        const auto& spy = log.spy("caught_up");
        return !spy.isEmpty() && spy.back().at(0).value<std::uint64_t>() >= *marker;
    }));
    test::settle(300);  // later keep-alives raise nothing
    // About three more keep-alives are answered in the 300 ms. The last caught_up must still carry
    // the marker's own number, not that of a later PING.
    EXPECT_EQ(log.spy("caught_up").back().at(0).value<std::uint64_t>(), *marker);

    // Unanswered: nothing.
    server.on(OnlineMsgType::PING, [](const ReceivedPacket&) { return LoopbackBattleServer::Reply{}; });
    const int before = log.count("caught_up");
    // The server now leaves PINGs unanswered, keep-alives included, so no answer can reach the
    // number of this marker.
    const std::optional<std::uint64_t> unanswered = m.send_marker();
    ASSERT_TRUE(unanswered);
    test::settle(300);
    EXPECT_EQ(log.count("caught_up"), before);

    m.disconnect_from_server();
    // Without a connection there is nothing to number, so the caller gets no marker and must not
    // wait for one.
    EXPECT_EQ(m.send_marker(), std::nullopt);
    server.answer_login();
    connect_and_login(m, log);
    const std::optional<std::uint64_t> again = m.send_marker();
    ASSERT_TRUE(again);
    // On the old connection the login PING, at least one keep-alive and the first marker came
    // earlier, so unanswered is 4 or more. On the new one only the login PING and perhaps a
    // keep-alive come first, so again is normally 2. Numbering that ran on would make it larger.
    EXPECT_LT(*again, *unanswered);
}

TEST_F(NetworkClientTest, a_burst_larger_than_one_delivery_arrives_whole_in_order_over_several_loop_turns) {
    OnlineTimings t = fast_timings();
    // With at most 16 events in one delivery, 500 chats need at least 32 deliveries, which leaves
    // the zero timer many turns to be seen in between.
    t.delivery_batch_events = 16;
    OnlineNetworkManager m(t);
    SignalLog log(m);
    connect_and_login(m, log);

    // Counts the turns of the event loop that the burst is spread over: a zero timer fires
    // once per turn, between two deliveries.
    int turns_seen_during_burst = 0;
    QTimer turn;
    turn.setInterval(0);
    QObject::connect(&turn, &QTimer::timeout, [&] {
        const int got = log.count("chat_received");
        // Turns before the first chat or after the last one say nothing about batching, so only
        // those with a part of the burst delivered are counted.
        if (got > 0 && got < 500) ++turns_seen_during_burst;
    });

    std::string burst;
    // Each message is its own index as text, which lets the final loop detect a lost, doubled or
    // swapped packet.
    for (int i = 0; i < 500; ++i) {
        ChatMessage c;
        c.message = std::to_string(i);
        burst += OnlinePacket::build(OnlineMsgType::CHAT, c.to_payload());
    }
    // Everything is read before the loop turns again.
    server.send(burst);
    // Sleeping keeps the event loop still while the client reads the burst. If the loop ran now,
    // chats could be delivered as they trickled in, and turns would be seen even without batching.
    QThread::msleep(300);
    turn.start();
    ASSERT_TRUE(wait_until([&] { return log.count("chat_received") == 500; }));
    turn.stop();
    for (int i = 0; i < 500; ++i)
        ASSERT_EQ(log.spy("chat_received").at(i).at(0).value<OnlinePayload>().at("message"), std::to_string(i));
    EXPECT_GT(turns_seen_during_burst, 0);
    EXPECT_TRUE(m.is_connected());
}

TEST_F(NetworkClientTest, current_room_follows_the_server) {
    OnlineNetworkManager m(fast_timings());
    SignalLog log(m);
    QString room_in_found_slot;
    // Reads the room inside the slot, because a receiver of matchmaking_found may use the room at
    // once and it must be set before the signal is raised.
    QObject::connect(&m, &OnlineNetworkManager::matchmaking_found, [&] { room_in_found_slot = m.current_room_id(); });
    connect_and_login(m, log);

    serve(log, OnlineMsgType::ROOM_UPDATE, RoomInfo{}.to_payload(), "r1");
    EXPECT_EQ(m.current_room_id(), "r1");
    // A ROOM_UPDATE with a null or empty room id still raises its signal, hence the count of 3
    // below, but must leave the known room alone.
    serve(log, OnlineMsgType::ROOM_UPDATE, RoomInfo{}.to_payload());  // null room id
    EXPECT_EQ(m.current_room_id(), "r1");
    serve(log, OnlineMsgType::ROOM_UPDATE, RoomInfo{}.to_payload(), "");
    EXPECT_EQ(m.current_room_id(), "r1");
    serve(log, OnlineMsgType::ROOM_KICK, RoomKick{}.to_payload(), "r1");
    EXPECT_EQ(m.current_room_id(), "");
    // The new room id comes from the payload here, as the packet's own room_id is null.
    serve(log, OnlineMsgType::MATCHMAKING_FOUND, MatchmakingFound{"m7"}.to_payload());
    EXPECT_EQ(room_in_found_slot, "m7");
    EXPECT_EQ(log.count("room_updated"), 3);
    EXPECT_EQ(log.count("kicked"), 1);

    m.disconnect_from_server();
    EXPECT_EQ(m.current_room_id(), "");
}

TEST_F(NetworkClientTest, player_name_follows_profile_changes) {
    OnlineNetworkManager m(fast_timings());
    SignalLog log(m);
    m.send_update_profile("Offline name");  // not connected: nothing sent, the name still changes
    EXPECT_EQ(m.player_name(), "Offline name");
    connect_and_login(m, log);
    // The name given to connect_to_server() replaces the one set while offline.
    EXPECT_EQ(m.player_name(), "Ayaka");

    m.send_update_profile("New name");
    // The name changes with the send, before any answer. The server's UPDATE_PROFILE_OK then has
    // the last word and may set a different one.
    EXPECT_EQ(m.player_name(), "New name");
    serve(log, OnlineMsgType::UPDATE_PROFILE_OK, UpdateProfileOk{"Server name"}.to_payload());
    EXPECT_EQ(m.player_name(), "Server name");
    // Neither an empty display name nor a LOGIN_OK built from defaults may wipe the name already
    // known.
    serve(log, OnlineMsgType::UPDATE_PROFILE_OK, UpdateProfileOk{""}.to_payload());
    serve(log, OnlineMsgType::LOGIN_OK, LoginOk{}.to_payload());
    EXPECT_EQ(m.player_name(), "Server name");
    m.disconnect_from_server();
    EXPECT_EQ(m.player_name(), "Server name");  // survives the disconnect
}

// ---- sends

TEST_F(NetworkClientTest, sends_carry_the_catalogue_packets) {
    OnlineNetworkManager m(fast_timings());
    SignalLog log(m);
    connect_and_login(m, log);
    // The packets tied to a room take their room_id from the current room, so the client needs one
    // before the table runs.
    serve(log, OnlineMsgType::ROOM_UPDATE, RoomInfo{}.to_payload(), "r1");

    // The order of the rows matters. Leaving the room comes last because it clears the current
    // room, which ready, move and finish need. The two joins of r2 change nothing by themselves:
    // READY still names r1, since the room follows the server's ROOM_UPDATE.
    const struct {
        const char* name;
        std::function<void()> send;
        const char* line;  // without the newline
    } cases[] = {
        {"create room", [&] { m.send_create_room("Speed"); },
         R"({"type": "ROOM_CREATE", "room_id": null, "payload": {"room_name": "Speed", "password": "", "max_players": 4, "cube_size": 3, "comment": "", "allow_spectators": true}})"},
        {"join as spectator", [&] { m.send_join_room("r2", "pw", true); },
         R"({"type": "ROOM_JOIN", "room_id": "r2", "payload": {"password": "pw", "role": 1}})"},
        {"join as player", [&] { m.send_join_room("r2"); },
         R"({"type": "ROOM_JOIN", "room_id": "r2", "payload": {"password": "", "role": 0}})"},
        {"ready", [&] { m.send_ready(); }, R"({"type": "READY", "room_id": "r1", "payload": {}})"},
        {"unready", [&] { m.send_ready(false); }, R"({"type": "UNREADY", "room_id": "r1", "payload": {}})"},
        {"seat take", [&] { m.send_seat_take(); }, R"({"type": "SEAT_TAKE", "room_id": "r1", "payload": {}})"},
        {"seat leave", [&] { m.send_seat_leave(); }, R"({"type": "SEAT_LEAVE", "room_id": "r1", "payload": {}})"},
        {"force start", [&] { m.send_force_start(); }, R"({"type": "FORCE_START", "room_id": "r1", "payload": {}})"},
        {"move", [&] { m.send_move("R2", 15100, 15100); },
         R"({"type": "MOVE", "room_id": "r1", "payload": {"action": "R2", "timestamp": 15100, "solve_start_timestamp": 15100}})"},
        {"finish", [&] { m.send_finish(14250, 57, 29350); },
         R"({"type": "FINISH", "room_id": "r1", "payload": {"time_ms": 14250, "move_count": 57, "local_timestamp": 29350}})"},
        {"dnf", [&] { m.send_dnf(); }, R"({"type": "DNF", "room_id": "r1", "payload": {}})"},
        {"room list", [&] { m.request_room_list(); }, R"({"type": "ROOM_LIST", "room_id": null, "payload": {}})"},
        {"matchmaking", [&] { m.send_matchmaking_join(-2, 8123.0); },
         R"({"type": "MATCHMAKING_JOIN", "room_id": null, "payload": {"cube_size": -2, "avg_time_ms": 8123.0}})"},
        {"matchmaking with stages",
         [&] { m.send_matchmaking_join(3, 0.0, std::vector<MatchmakingStage>{{-1, 50, std::nullopt, std::nullopt}}, true); },
         R"({"type": "MATCHMAKING_JOIN", "room_id": null, "payload": {"cube_size": 3, "avg_time_ms": 0.0, "stages": [{"until_sec": -1, "tolerance_pct": 50}], "require_mutual": true}})"},
        {"matchmaking cancel", [&] { m.send_matchmaking_cancel(); },
         R"({"type": "MATCHMAKING_CANCEL", "room_id": null, "payload": {}})"},
        {"stealth", [&] { m.send_stealth_toggle(true); },
         R"({"type": "STEALTH_TOGGLE", "room_id": null, "payload": {"stealth": true}})"},
        {"friend add", [&] { m.send_friend_add("bob01"); },
         R"({"type": "FRIEND_ADD", "room_id": null, "payload": {"friend_user_id": "bob01"}})"},
        {"friend remove", [&] { m.send_friend_remove("bob01"); },
         R"({"type": "FRIEND_REMOVE", "room_id": null, "payload": {"friend_user_id": "bob01"}})"},
        {"friend list", [&] { m.send_request_friend_list(); },
         R"({"type": "FRIEND_LIST", "room_id": null, "payload": {}})"},
        {"change password", [&] { m.send_change_password("hunter2", "abc"); },
         R"({"type": "CHANGE_PASSWORD", "room_id": null, "payload": {"old_password": "f52fbd32b2b3b86ff88ef6c490628285f482af15ddcb29541f94bcf526a3f6c7", "new_password": "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad", "password_hashed": true}})"},
        {"delete account", [&] { m.send_delete_account("abc"); },
         R"({"type": "DELETE_ACCOUNT", "room_id": null, "payload": {"password": "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad", "password_hashed": true}})"},
        {"update profile", [&] { m.send_update_profile("Aya"); },
         R"({"type": "UPDATE_PROFILE", "room_id": null, "payload": {"display_name": "Aya"}})"},
        {"leave room", [&] { m.send_leave_room(); }, R"({"type": "ROOM_LEAVE", "room_id": "r1", "payload": {}})"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::size_t before = server.packets().size();
        c.send();
        ASSERT_TRUE(server.wait_for_packets(before + 1, EVENT_WAIT_MS));
        const std::string raw = server.raw_received();
        // Compares the tail of the raw stream with the line and its newline. With 500 bytes
        // received and a line of 60, it takes the 61 bytes from offset 439. Key order, spacing and
        // number format such as 8123.0 must therefore match exactly.
        EXPECT_EQ(raw.substr(raw.size() - std::string(c.line).size() - 1), std::string(c.line) + "\n");
    }

    // After leaving, the room packets send nothing.
    EXPECT_EQ(m.current_room_id(), "");
    const std::size_t before = server.packets().size();
    m.send_seat_take();
    m.send_ready();
    m.send_move("R", 1);
    m.send_finish(1, 1);
    m.send_dnf();
    m.send_player_settings();
    m.send_leave_room();
    m.request_room_list();  // a marker that does go out
    ASSERT_TRUE(server.wait_for_packets(before + 1, EVENT_WAIT_MS));
    settle(50);
    EXPECT_EQ(server.types().back(), "ROOM_LIST");
    // Sends keep their order, so a room packet that had gone out by mistake would have arrived
    // ahead of the ROOM_LIST and made this count larger.
    EXPECT_EQ(server.packets().size(), before + 1);
}

TEST_F(NetworkClientTest, chat_goes_out_with_the_current_name_and_a_time_stamp) {
    OnlineNetworkManager m(fast_timings());
    SignalLog log(m);
    connect_and_login(m, log);
    const std::int64_t now = QDateTime::currentMSecsSinceEpoch();
    m.send_chat("DM", "\xE3\x81\x93\xE3\x82\x93", QString("bob"));
    m.send_chat("Global", "all", QString());
    // Four packets are due: the PING and LOGIN at index 0 and 1, then the DM at 2 and the global
    // chat at 3.
    ASSERT_TRUE(server.wait_for_packets(4, EVENT_WAIT_MS));
    const auto packets = server.packets();
    const OnlinePayload& dm = packets[2].payload;
    EXPECT_EQ(payload_text(dm, "channel"), "DM");
    EXPECT_EQ(payload_text(dm, "message"), "\xE3\x81\x93\xE3\x82\x93");
    EXPECT_EQ(payload_text(dm, "player_name"), "Ayaka");
    EXPECT_EQ(payload_text(dm, "target"), "bob");
    // The stamp is in milliseconds since the epoch. The 10 seconds of tolerance absorb a slow run
    // but would still expose a stamp in seconds.
    EXPECT_NEAR(static_cast<double>(payload_int(dm, "timestamp")), static_cast<double>(now), 10000.0);
    // A null target leaves the key out of the payload altogether, instead of sending it empty.
    EXPECT_FALSE(packets[3].payload.contains("target"));
    EXPECT_NE(server.raw_received().find("\xE3\x81\x93\xE3\x82\x93"), std::string::npos);  // raw UTF-8
}

TEST_F(NetworkClientTest, player_settings_carry_the_settings_with_decimal_size_keys) {
    SettingsManager& settings = SettingsManager::instance();
    // Set to an unusual value, so that the comparison below would notice colours that were not
    // taken from the live settings.
    settings.cube_colors["U"] = "#123456";
    OnlineNetworkManager m(fast_timings());
    SignalLog log(m);
    connect_and_login(m, log);
    // Player settings go out only while the client is in a room; without one the call is dropped.
    serve(log, OnlineMsgType::ROOM_UPDATE, RoomInfo{}.to_payload(), "r1");
    m.send_player_settings();
    ASSERT_TRUE(server.wait_for_type(OnlineMsgType::PLAYER_SETTINGS, EVENT_WAIT_MS));
    // The next keep-alive is 60 seconds away, so the last packet received is the PLAYER_SETTINGS
    // just waited for.
    const ReceivedPacket sent = server.packets().back();
    EXPECT_EQ(sent.room_id, "r1");
    const PlayerSettings got = PlayerSettings::from_payload(sent.payload);
    EXPECT_EQ(got.player_name, "Ayaka");
    EXPECT_EQ(got.cube_colors, settings.cube_colors);
    EXPECT_EQ(got.key_maps_by_size, settings.key_maps_by_size);
    EXPECT_EQ(got.shift_key_map, settings.shift_key_map);
    std::vector<std::string> size_keys;
    // Read from the raw payload, because the parsed PlayerSettings no longer shows how the size
    // keys were written on the wire.
    for (auto it = sent.payload["key_maps_by_size"].begin(); it != sent.payload["key_maps_by_size"].end(); ++it)
        size_keys.push_back(it.key());
    EXPECT_EQ(size_keys, (std::vector<std::string>{"2", "3", "4", "5", "6", "7"}));
}

TEST_F(NetworkClientTest, sends_while_not_connected_are_dropped) {
    OnlineNetworkManager m(fast_timings());
    SignalLog log(m);
    m.send_chat("Global", "nobody hears");
    m.request_room_list();
    m.send_create_room("x");
    m.disconnect_from_server();
    // Neither the dropped sends nor a disconnect without a connection may raise a signal, not even
    // an error.
    EXPECT_EQ(log.total(), 0);
    connect_and_login(m, log);
    settle(50);
    // Dropped means not kept for later: after the login the server has the PING and the LOGIN, and
    // nothing of the three earlier sends.
    EXPECT_EQ(server.types(), (std::vector<std::string>{"PING", "LOGIN"}));
}

}  // namespace
}  // namespace korvane
