// The socket layer against hostile peers, in this process on loopback: long lines before
// login, senders past their byte and parse budgets, floods of friend lists, peers that
// read and peers that do not, unfinished lines held open, lines of too many values, and
// idle connections that fill the server. The server's clock is a test
// clock, so a budget refills only when the test moves it.

#include "protocol/online_packet.h"
#include "protocol/online_payloads.h"
#include "protocol/packet_line_reader.h"
#include "server/battle_server.h"
#include "server/password_hasher.h"
#include "storage/account_store.h"
#include "support/temp_dir.h"
#include "support/test_clock.h"
#include "support/wait_until.h"

#include <QTcpSocket>

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <memory>
#include <thread>

namespace korvane::test {
namespace {

// Both halves of a login use this: add_account stores its hash, and log_in and the thread peers
// send it. A test of a refused login sends another word instead.
const std::string PASSWORD = "secret";

// A peer on the test's own event loop, from a loopback address of its choice.
class Peer {
public:
    // Peer and server share one thread, so bytes move only while wait_until or settle turns the
    // event loop. Binding before connecting sets the source address, which the server's limits per
    // address go by; other 127.0.0.x addresses let one process pose as several hosts.
    Peer(quint16 port, const QString& from = "127.0.0.1") {
        _socket.bind(QHostAddress(from));
        _socket.connectToHost("127.0.0.1", port);
        wait_until([&] { return _socket.state() == QAbstractSocket::ConnectedState; });
    }
    // Returns at once, whatever the size: the socket buffers the bytes and sends them as the event
    // loop turns. A test may therefore write megabytes here without blocking the server it has to
    // run.
    void write(const std::string& bytes) { _socket.write(bytes.data(), static_cast<qint64>(bytes.size())); }
    // True at once when a packet of this type came earlier, since packets is only ever appended to
    // here. A test that waits for a second answer of the same type clears packets first.
    bool wait_for(std::string_view type, int timeout_ms = EVENT_WAIT_MS) {
        return wait_until([&] {
            read();
            return count(type) > 0;
        }, timeout_ms);
    }
    // Each turn reads before it looks at the state, so whatever the server sent ahead of the
    // close, such as its reason, is in packets by the time this returns true.
    bool wait_closed(int timeout_ms = EVENT_WAIT_MS) {
        return wait_until([&] {
            read();
            return closed();
        }, timeout_ms);
    }
    // Takes only what has already arrived; it does not turn the event loop. The reader keeps an
    // unfinished line between calls, and a line that does not parse as a packet leaves no trace in
    // packets.
    void read() {
        const QByteArray bytes = _socket.readAll();
        for (const std::string& line : _reader.feed(std::string_view(bytes.constData(), bytes.size())))
            if (auto p = OnlinePacket::parse(line)) packets.push_back(std::move(*p));
    }
    int count(std::string_view type) const {
        return static_cast<int>(std::count_if(packets.begin(), packets.end(), [&](const ReceivedPacket& p) { return p.type == type; }));
    }
    bool closed() const { return _socket.state() == QAbstractSocket::UnconnectedState; }
    // In order of arrival and with repeats, so comparing the whole vector also proves that no
    // further error came.
    std::vector<std::string> errors() const {
        std::vector<std::string> out;
        for (const auto& p : packets)
            if (p.type == "ERROR") out.push_back(payload_text(p.payload, "message"));
        return out;
    }
    std::vector<ReceivedPacket> packets;

private:
    QTcpSocket _socket;
    PacketLineReader _reader{64u * 1024u * 1024u};
};

// A peer on a thread of its own with a blocking socket, which reads everything the
// server sends while the test's thread runs the server (or, when told, never reads).
class ThreadPeer {
public:
    // receive_buffer above 0: the kernel's receive buffer, set before connecting, so that a
    // peer that does not read holds little in its own kernel.
    ThreadPeer(quint16 port, bool reads, int receive_buffer = 0) : _reads(reads) {
        _fd = ::socket(AF_INET, SOCK_STREAM, 0);
        if (receive_buffer > 0) ::setsockopt(_fd, SOL_SOCKET, SO_RCVBUF, &receive_buffer, sizeof receive_buffer);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_port = htons(port);
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        // The kernel completes the handshake from the listen queue, so this blocking call returns
        // although the server, which runs on this same thread, has not yet accepted the
        // connection.
        _connected = ::connect(_fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
        // Started last: _run uses the descriptor and the plain flags, which are not written again
        // once the thread exists.
        _thread = std::thread([this] { _run(); });
    }
    ~ThreadPeer() {
        // The order matters. The thread sees _stop after at most one 5 ms poll when nothing
        // arrives, and the descriptor is closed only after the join, so the thread cannot poll a
        // number that the system has given to another socket.
        _stop = true;
        _thread.join();
        ::close(_fd);
    }
    bool connected() const { return _connected; }
    // The server runs on the calling thread, so a blocking send into a full buffer would wait for
    // a reader that can no longer run. When the buffer is full this turns the event loop for up to
    // 5 ms and tries again from the first unsent byte.
    void write(const std::string& bytes) {
        std::size_t done = 0;
        while (done < bytes.size()) {
            const ssize_t n = ::send(_fd, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL | MSG_DONTWAIT);
            if (n > 0) done += static_cast<std::size_t>(n);
            else if (n < 0 && errno != EAGAIN) return;
            else QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        }
    }
    int friend_lists() const { return _friend_lists; }
    int chats() const { return _chats; }
    bool closed() const { return _closed; }

private:
    void _run() {
        PacketLineReader reader(64u * 1024u * 1024u);
        char buf[65536];
        while (!_stop) {
            // With no events asked for, poll still reports POLLHUP and POLLERR, so a peer that
            // does not read wakes for a broken connection but not for data. The 5 ms timeout
            // bounds how long the destructor waits.
            pollfd p{_fd, static_cast<short>(_reads ? POLLIN : 0), 0};
            if (::poll(&p, 1, 5) <= 0) {
                if (!_reads) {
                    // A peer that does not read still learns of the close.
                    char probe;
                    // Peeking leaves the byte in the queue, so the kernel's buffer stays as full
                    // as it was. Zero means that the server has closed and nothing is left unread;
                    // a reset shows up as POLLHUP or POLLERR below instead.
                    if (::recv(_fd, &probe, 1, MSG_PEEK | MSG_DONTWAIT) == 0) _closed = true;
                }
                continue;
            }
            // The loop goes on after this, so a reading peer still counts the lines that were
            // queued when the connection went down; recv returning 0 or an error ends it.
            if (p.revents & (POLLHUP | POLLERR)) _closed = true;
            const ssize_t n = ::recv(_fd, buf, sizeof buf, 0);
            if (n <= 0) {
                _closed = true;
                return;
            }
            // Lines are told apart by a text search, not parsed, so a line counts if the quoted
            // name stands anywhere in it. Keep chat texts in these tests free of both names, or
            // the counts are wrong.
            for (const std::string& line : reader.feed(std::string_view(buf, static_cast<std::size_t>(n))))
                if (line.find("\"FRIEND_LIST\"") != std::string::npos) ++_friend_lists;
                else if (line.find("\"CHAT\"") != std::string::npos) ++_chats;
        }
    }
    int _fd = -1;
    bool _reads;
    bool _connected = false;
    // Everything below that both threads touch while the thread runs is atomic: the test's thread
    // sets _stop and polls the others, which _run writes.
    std::atomic<bool> _stop{false};
    std::atomic<bool> _closed{false};
    std::atomic<int> _friend_lists{0};
    std::atomic<int> _chats{0};
    std::thread _thread;
};

class TransportTest : public testing::Test {
protected:
    // May be called again for each row of a table: the old server is replaced, while store and
    // clock carry over, so accounts are added once and the time does not go back.
    void start(ServerLimits limits) {
        ServerConfig config;
        // Port 0 lets the system pick a free port, which port() then reports. Tests can run side
        // by side, and a new server may listen before the old one is gone.
        config.port = 0;
        config.data_dir = dir.path().toStdString();
        config.limits = limits;
        server = std::make_unique<BattleServer>(config, ServerSecrets{}, store, clock);
        ASSERT_TRUE(server->listen());
    }
    void add_account(const std::string& name) {
        // The record is made over the result of _hash_password, not over the plain password. The
        // iterations are at their minimum because some tests add hundreds of accounts, and each
        // one pays for its own hash.
        store.add({name, name, PasswordHasher::make_record(OnlinePacket::_hash_password(PASSWORD), PasswordHasher::MIN_ITERATIONS)});
    }
    // An account with this many friends; its friend list is about 100 bytes a friend.
    void add_account_with_friends(const std::string& name, int friends) {
        // Every friend is an account of its own, added before the friendship that names it. With
        // 200 friends this makes 201 accounts and a list of about 20 KB.
        add_account(name);
        for (int i = 0; i < friends; ++i) {
            const std::string f = name + "-friend" + std::to_string(i);
            add_account(f);
            store.add_friend(name, f);
        }
    }
    // Leaves LOGIN_OK, and whatever else had arrived with it, in packets. Tests that count answers
    // afterwards clear packets first.
    void log_in(Peer& peer, const std::string& name) {
        peer.write(OnlinePacket::build_login(name, name, PASSWORD));
        ASSERT_TRUE(peer.wait_for("LOGIN_OK")) << name;
    }
    quint16 port() const { return server->port(); }

    // The order of these members matters. Destruction runs backwards, so the server goes before
    // the clock and the store it was given, and the store goes before the directory that holds its
    // file.
    TempDataDir dir;
    AccountStore store{dir.file("accounts.db").toStdString()};
    TestClock clock;
    std::unique_ptr<BattleServer> server;
};

// The size is that of the message alone; the packet around it makes the line somewhat longer.
std::string chat_line(std::size_t bytes) {
    return OnlinePacket::build_chat("Global", std::string(bytes, 'x'));
}

TEST_F(TransportTest, lines_are_cut_short_before_login_and_read_whole_after_it_in_order) {
    start(ServerLimits{});
    add_account("alice");
    Peer stranger(port());
    // A 100 KiB line is far beyond any login packet.
    stranger.write(chat_line(100 * 1024) + OnlinePacket::build("PING"));
    // The PONG shows that the server skipped to the end of the long line and picked up the next
    // one, with the connection still open.
    ASSERT_TRUE(stranger.wait_for("PONG"));
    EXPECT_EQ(stranger.errors(), std::vector<std::string>{"Line too long; it was dropped."});

    // Once logged in the same line is read (on a worker) and answered before the PING
    // behind it.
    Peer alice(port());
    log_in(alice, "alice");
    alice.packets.clear();
    alice.write(chat_line(100 * 1024) + OnlinePacket::build("PING"));
    ASSERT_TRUE(alice.wait_for("PONG"));
    // This is the chat rule's complaint and not the one about line length, so the whole line was
    // read and parsed before it was refused.
    ASSERT_EQ(alice.errors(), std::vector<std::string>{"Message too long (at most 500 characters)."});
    const auto error = std::find_if(alice.packets.begin(), alice.packets.end(), [](const ReceivedPacket& p) { return p.type == "ERROR"; });
    const auto pong = std::find_if(alice.packets.begin(), alice.packets.end(), [](const ReceivedPacket& p) { return p.type == "PONG"; });
    // Iterators into one vector compare by position, so this checks the order of arrival. Without
    // it, a PING that overtook the line still on a worker would go unnoticed.
    EXPECT_LT(error, pong);

    // A line just under 4 MiB is read off this thread and answered.
    alice.packets.clear();
    // The text around the x's is 39 bytes with the newline, so the line ends 61 bytes short of 4
    // MiB. Adding to the envelope eats into that margin.
    alice.write("{\"type\": \"PING\", \"payload\": {\"a\": \"" + std::string(4 * 1024 * 1024 - 100, 'x') + "\"}}\n");
    EXPECT_TRUE(alice.wait_for("PONG", 20000));
}

TEST_F(TransportTest, a_sender_past_its_read_budget_waits_while_others_are_served) {
    // The two bursts are set so that just one of them runs out in each row. A row fails if the
    // server keeps only the other budget.
    struct Case {
        const char* name;
        double connection_burst;
        double address_burst;
        int senders;  // from 127.0.0.2, each 300 KiB and then a PING
    };
    // In the first row 300 KiB meet a burst of 200 KiB, about 100 KiB too many. In the second, two
    // senders bring 600 KiB against the 400 KiB of their shared address, while each has 64 MiB of
    // its own.
    const Case cases[] = {
        {"one connection past its own budget", 200.0 * 1024, 64.0 * 1024 * 1024, 1},
        {"two connections past their address's budget", 64.0 * 1024 * 1024, 400.0 * 1024, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ServerLimits l;
        l.max_line_bytes_before_login = 64u * 1024u * 1024u;  // read whole, so that every byte counts
        l.login_deadline_ms = 1'000'000;  // they never log in while the clock moves on
        l.read_bytes_per_second = l.address_read_bytes_per_second = 100.0 * 1024;
        l.read_burst_bytes = c.connection_burst;
        l.address_read_burst_bytes = c.address_burst;
        start(l);
        std::vector<std::unique_ptr<Peer>> senders;
        for (int i = 0; i < c.senders; ++i) {
            senders.push_back(std::make_unique<Peer>(port(), "127.0.0.2"));
            // The blank line costs 300 KiB of reading, and the PING lies behind it. A PONG
            // therefore marks the moment when every byte before it has been paid for.
            senders.back()->write(std::string(300 * 1024, ' ') + "\n" + OnlinePacket::build("PING"));
        }
        // Connects from another address, so neither of the spent budgets is its own. Its answer
        // shows that a waiting sender does not hold up the rest of the server.
        Peer other(port(), "127.0.0.3");
        other.write(OnlinePacket::build("PING"));
        EXPECT_TRUE(other.wait_for("PONG"));
        // Real time passes here while the server's clock stands still, which gives the server
        // every chance to read more than the budget allows.
        settle(300);
        int answered = 0;
        for (auto& s : senders) {
            s->read();
            answered += s->count("PONG");
        }
        EXPECT_LT(answered, c.senders) << "the clock has not moved: the budget is still spent";
        // As the budget refills the rest is read.
        EXPECT_TRUE(wait_until([&] {
            // Each turn of the wait gives back one second, or 100 KiB at the rate set above. The
            // first row needs about one such step and the second about two.
            clock.advance(1000);
            int all = 0;
            for (auto& s : senders) {
                s->read();
                all += s->count("PONG");
            }
            return all == c.senders;
        }));
        // Going over the read budget only delays a sender; it must not cost it the connection.
        for (auto& s : senders) EXPECT_FALSE(s->closed());
    }
}

TEST_F(TransportTest, parsing_time_past_the_budget_makes_the_next_lines_wait) {
    ServerLimits l;
    l.parse_ms_per_second = 1.0;
    l.parse_burst_ms = 0.0;  // the first parse overdraws it
    start(l);
    Peer greedy(port(), "127.0.0.2");
    // Both lines go out in one write, so the second is already with the server while it waits.
    // What holds it back is the parsing budget and not the network.
    greedy.write(OnlinePacket::build("PING") + OnlinePacket::build("PING"));
    ASSERT_TRUE(greedy.wait_for("PONG"));
    Peer other(port(), "127.0.0.3");
    other.write(OnlinePacket::build("PING"));
    EXPECT_TRUE(other.wait_for("PONG"));
    greedy.read();
    // Exactly one: the other peer has been connected and answered in the meantime, so the server
    // had turns enough to parse the second line.
    EXPECT_EQ(greedy.count("PONG"), 1);
    // At 1 ms for each second this gives back 1 ms of parsing time, against the little that the
    // first short PING overdrew.
    clock.advance(1000);
    EXPECT_TRUE(wait_until([&] {
        greedy.read();
        return greedy.count("PONG") == 2;
    }));
}

TEST_F(TransportTest, friend_lists_wait_for_the_send_budget_and_the_askers_are_not_closed) {
    struct Case {
        const char* name;
        double connection_burst;
        double address_burst;
        double all_burst;
        std::vector<QString> askers;
    };
    // Far above anything sent here. Each row gives it to two of the three bursts, so that only the
    // remaining one can make the lists wait.
    constexpr double LOTS = 1e9;
    // Each list is about 5 KB; each asker asks three times.
    const Case cases[] = {
        {"one connection past its own budget", 4096, LOTS, LOTS, {"127.0.0.2"}},
        {"two connections past their address's budget", LOTS, 8192, LOTS, {"127.0.0.2", "127.0.0.2"}},
        {"two addresses past the budget of all", LOTS, LOTS, 8192, {"127.0.0.2", "127.0.0.3"}},
    };
    // The accounts are named greedy0 and greedy1 to match the index of the asker that logs in with
    // them below. They live in the store, so one set serves all rows.
    for (int i = 0; i < 2; ++i) add_account_with_friends("greedy" + std::to_string(i), 50);
    add_account("alice");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ServerLimits l;
        l.answer_bytes_per_second = l.address_answer_bytes_per_second = l.all_answer_bytes_per_second = 1024.0;
        l.answer_burst_bytes = c.connection_burst;
        l.address_answer_burst_bytes = c.address_burst;
        l.all_answer_burst_bytes = c.all_burst;
        start(l);
        std::vector<std::unique_ptr<Peer>> askers;
        for (std::size_t i = 0; i < c.askers.size(); ++i) {
            askers.push_back(std::make_unique<Peer>(port(), c.askers[i]));
            log_in(*askers.back(), "greedy" + std::to_string(i));
            askers.back()->packets.clear();
        }
        std::string asks;
        for (int i = 0; i < 3; ++i) asks += OnlinePacket::build("FRIEND_LIST");
        // The PING comes last, so its PONG tells whether lines behind a waiting request are held
        // back too and answers keep their order.
        for (auto& a : askers) a->write(asks + OnlinePacket::build("PING"));
        // She logs in and is answered from a third address even in the row where the budget of all
        // is spent, so small answers must not wait for the friend lists of others.
        Peer alice(port(), "127.0.0.4");
        log_in(alice, "alice");
        alice.write(OnlinePacket::build("PING"));
        EXPECT_TRUE(alice.wait_for("PONG"));
        settle(200);
        int lists = 0;
        int pongs = 0;
        for (auto& a : askers) {
            a->read();
            lists += a->count("FRIEND_LIST");
            pongs += a->count("PONG");
        }
        const int all = 3 * static_cast<int>(askers.size());
        // A list of about 5 KB is larger than the 4096 bytes of the first row, and still one is
        // expected: a budget that is not yet spent lets a whole list through and is overdrawn by
        // it.
        EXPECT_GE(lists, 1);
        EXPECT_LT(lists, all) << "the clock has not moved: the budget is still spent";
        EXPECT_LT(pongs, static_cast<int>(askers.size())) << "what came after the requests waits behind them";
        // About five seconds of budget per list.
        EXPECT_TRUE(wait_until([&] {
            clock.advance(1000);
            int done = 0;
            for (auto& a : askers) {
                a->read();
                // The condition adds 1 for an asker that has exactly three lists and one PONG. A
                // list that was dropped or sent twice would keep the sum short, and the wait would
                // fail.
                done += a->count("FRIEND_LIST") == 3 && a->count("PONG") == 1;
            }
            return done == static_cast<int>(askers.size());
        }));
        for (auto& a : askers) EXPECT_FALSE(a->closed());
        askers.clear();
        server.reset();
    }
}

TEST_F(TransportTest, a_room_member_whose_settings_spent_its_send_budget_waits_while_the_others_are_served) {
    ServerLimits l;
    // Only the budget of a single connection is made small. The two peers come from different
    // addresses, and only alice's settings run up a large bill.
    l.answer_bytes_per_second = 1024.0;
    l.answer_burst_bytes = 8192.0;
    start(l);
    for (const char* name : {"alice", "bob"}) add_account(name);
    Peer alice(port(), "127.0.0.2");
    Peer bob(port(), "127.0.0.3");
    log_in(alice, "alice");
    log_in(bob, "bob");
    alice.write(OnlinePacket::build_room_create("R", std::nullopt, 2));
    ASSERT_TRUE(alice.wait_for("ROOM_UPDATE"));
    const std::string room = *alice.packets.back().room_id;
    bob.write(OnlinePacket::build_room_join(room));
    ASSERT_TRUE(bob.wait_for("ROOM_UPDATE"));
    alice.packets.clear();
    bob.packets.clear();

    // Each costs alice its bytes for bob: about 3 KB, so the fourth is past her budget.
    PlayerSettings s;
    // The 200 entries are there for their size alone, to bring one settings packet to about 3 KB.
    for (int k = 0; k < 200; ++k) s.shift_key_map["Key" + std::to_string(k)] = "R2'";
    std::string burst;
    for (int i = 0; i < 6; ++i) {
        // The last digit numbers the versions from #000000 to #000005, so bob's copy tells which
        // of the six he got.
        s.cube_colors["U"] = "#00000" + std::to_string(i);
        burst += OnlinePacket::build("PLAYER_SETTINGS", s.to_payload(), room);
    }
    alice.write(burst + OnlinePacket::build("PING"));
    ASSERT_TRUE(bob.wait_for("PLAYER_SETTINGS"));
    bob.write(OnlinePacket::build("PING"));
    EXPECT_TRUE(bob.wait_for("PONG")) << "the others are served";
    settle(200);
    alice.read();
    // The PING went out in the same write as the settings, so a PONG now would mean that it had
    // overtaken those still waiting for budget.
    EXPECT_EQ(alice.count("PONG"), 0) << "the clock has not moved: what came after the settings waits behind them";

    EXPECT_TRUE(wait_until([&] {
        clock.advance(1000);
        alice.read();
        return alice.count("PONG") == 1;
    }));
    EXPECT_FALSE(alice.closed());
    // Bob ends with the latest, and was spared some of those in between.
    const auto latest = [&] {
        // Searches from the back for the newest settings. Until any have arrived it yields an
        // empty string, which simply does not equal the colour waited for.
        const auto it = std::find_if(bob.packets.rbegin(), bob.packets.rend(),
                                     [](const ReceivedPacket& p) { return p.type == "PLAYER_SETTINGS"; });
        return it == bob.packets.rend() ? std::string() : PlayerSettings::from_payload(it->payload).cube_colors.at("U");
    };
    EXPECT_TRUE(wait_until([&] {
        clock.advance(500);
        bob.read();
        return latest() == "#000005";
    }));
    // Fewer than six means that a version replaced by a newer one while it waited was left out.
    // Settings are a state and not a log: only the last one has to arrive.
    EXPECT_LT(bob.count("PLAYER_SETTINGS"), 6);
}

TEST_F(TransportTest, only_a_peer_that_does_not_take_its_bytes_is_closed_as_not_reading) {
    struct Case {
        const char* name;
        bool reads;
        int requests;
        bool closed;
    };
    // 200 friends: about 20 KB a list; ten lists are far past the 128 KiB allowed.
    const Case cases[] = {
        {"a peer that reads", true, 100, false},
        {"a peer that never reads", false, 1500, true},
    };
    add_account_with_friends("reader", 200);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ServerLimits l;
        // The limit under test. The rates and bursts below are raised out of the way, so that they
        // neither delay the lists nor close the peer before its queue can.
        l.max_queued_bytes = 128u * 1024u;
        l.messages_per_second = 100000;
        l.message_burst = 100000;
        l.max_dropped_packets = 100000;
        l.answer_bytes_per_second = l.address_answer_bytes_per_second = 1e12;
        l.answer_burst_bytes = l.address_answer_burst_bytes = 1e12;
        l.all_answer_bytes_per_second = l.all_answer_burst_bytes = 1e12;
        l.read_burst_bytes = l.address_read_burst_bytes = 1e12;
        l.asked_friend_lists_per_second = l.asked_friend_list_burst = 1e12;
        start(l);
        ThreadPeer peer(port(), c.reads);
        ASSERT_TRUE(peer.connected());
        peer.write(OnlinePacket::build_login("reader", "reader", PASSWORD));
        // A thread peer keeps no packets, so the login is seen from the server's side. The
        // requests wait for it because a friend list needs a session.
        ASSERT_TRUE(wait_until([&] { return server->core().session_count() == 1; }));
        std::string asks;
        for (int i = 0; i < c.requests; ++i) asks += OnlinePacket::build("FRIEND_LIST");
        peer.write(asks);
        if (c.reads) {
            // The login's own list and one per request, all at once.
            EXPECT_TRUE(wait_until([&] { return peer.friend_lists() == c.requests + 1 || peer.closed(); }, 20000));
            // Checked apart from the wait, which also ends on a close, so a failure tells how many
            // lists had come through by then.
            EXPECT_EQ(peer.friend_lists(), c.requests + 1);
            EXPECT_FALSE(peer.closed());
        } else {
            EXPECT_TRUE(wait_until([&] { return peer.closed(); }, 20000));
        }
        server.reset();
    }
}

TEST_F(TransportTest, unfinished_lines_are_capped_in_all_and_dropped_when_they_stop_growing) {
    ServerLimits l;
    // Well above the 300 KiB each peer sends, so that no line is cut for its own length and only
    // the caps on held bytes can act.
    l.max_line_bytes_before_login = 4u * 1024u * 1024u;
    l.max_held_bytes = 1024u * 1024u;
    l.max_address_held_bytes = 512u * 1024u;
    l.partial_line_idle_ms = 10000;
    l.login_deadline_ms = 1'000'000;  // they never log in while the clock moves on
    const std::string part(300 * 1024, 'x');
    struct Case {
        const char* name;
        std::vector<QString> from;  // each holds 300 KiB of one line
        int closed;
    };
    // Counted in KiB: three parts make 900, under the 1024 for all. Two from one address make 600,
    // past its 512. Four from different addresses make 1200, past the 1024 for all, though each
    // address holds only 300.
    const Case cases[] = {
        {"within the caps", {"127.0.0.2", "127.0.0.3", "127.0.0.4"}, 0},
        {"two of one address pass its cap", {"127.0.0.2", "127.0.0.2", "127.0.0.3"}, 1},
        {"four addresses pass the cap of all", {"127.0.0.2", "127.0.0.3", "127.0.0.4", "127.0.0.5"}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        start(l);
        std::vector<std::unique_ptr<Peer>> holders;
        for (const QString& from : c.from) {
            holders.push_back(std::make_unique<Peer>(port(), from));
            const std::size_t before = server->held_bytes();
            // The line is left without a newline, so the server has to go on holding it. The
            // opening text comes on top of the part, which is why the wait below asks for at least
            // the part's size.
            holders.back()->write("{\"type\": \"CHAT\", \"payload\": {\"message\": \"" + part);
            // One at a time, so that the one that passes a cap is the last.
            ASSERT_TRUE(wait_until([&] {
                holders.back()->read();
                return server->held_bytes() >= before + part.size() || holders.back()->closed();
            }));
        }
        EXPECT_TRUE(wait_until([&] {
            int closed = 0;
            for (auto& h : holders) closed += h->closed();
            return closed == c.closed;
        }));
        settle(100);
        // Counted again after a pause: the wait above ends as soon as the number is right, and one
        // close too many could still follow it.
        int closed = 0;
        for (auto& h : holders) closed += h->closed();
        EXPECT_EQ(closed, c.closed);
        EXPECT_LE(server->held_bytes(), l.max_held_bytes);

        // A line that keeps growing stays; the ones that stopped are dropped after 10 s.
        Peer& grower = *holders.front();
        clock.advance(6000);
        grower.write("more");
        // The server must read the new bytes while its clock stands at 6 s. After the next step
        // the other lines have been still for 12 s, past the limit of 10, but this one only for 6
        // s.
        settle(100);
        clock.advance(6000);
        for (std::size_t i = 1; i < holders.size(); ++i) EXPECT_TRUE(holders[i]->wait_closed()) << i;
        EXPECT_FALSE(grower.closed());
        clock.advance(10000);
        EXPECT_TRUE(grower.wait_closed());
        // Closing a connection has to give back the bytes it held; otherwise the caps would fill
        // up with lines nobody is sending any more.
        EXPECT_TRUE(wait_until([&] { return server->held_bytes() == 0; }));
        server.reset();
    }
}

TEST_F(TransportTest, a_line_of_more_values_than_any_packet_holds_is_refused_and_the_next_one_served) {
    start(ServerLimits{});
    add_account("alice");
    Peer alice(port());
    log_in(alice, "alice");
    // Builds an array of count values: the first one bare, then count - 1 more that bring their
    // own comma. The reserve covers the closing text as well, so the appends do not reallocate.
    const auto ping_of = [](const std::string& first, const std::string& more, int count) {
        std::string line = "{\"type\": \"PING\", \"payload\": {\"a\": [" + first;
        line.reserve(line.size() + more.size() * static_cast<std::size_t>(count) + 8);
        for (int i = 1; i < count; ++i) line += more;
        return line + "]}}\n";
    };
    // Both lines stay below 4 MiB, or 4,194,304 bytes: the objects take about 4,170,000 and the
    // zeros about 4,000,000. Their length alone is therefore no ground to refuse them; the number
    // of values has to be.
    const struct {
        const char* name;
        std::string line;
    } cases[] = {
        // Each parses into hundreds of megabytes, at most 4 MiB of text.
        {"1.39 million empty objects", ping_of("{}", ",{}", 1'390'000)},
        {"two million zeros", ping_of("0", ",0", 2'000'000)},
    };
    // The rows share one connection, so the second also shows that the first left it in working
    // order.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        alice.packets.clear();
        alice.write(c.line + OnlinePacket::build("PING"));
        ASSERT_TRUE(alice.wait_for("PONG", 20000));
        EXPECT_EQ(alice.errors(), std::vector<std::string>{"Malformed packet."});
        // The refused line was itself a PING. A single PONG shows that it got no answer of its own
        // and that the line behind it did.
        EXPECT_EQ(alice.count("PONG"), 1);
        EXPECT_FALSE(alice.closed());
    }
}

TEST(AddressGroup, ipv6_peers_count_by_their_64_bit_network) {
    const struct {
        const char* a;
        const char* b;
        bool same;
    } cases[] = {
        {"192.0.2.7", "192.0.2.7", true},
        {"192.0.2.7", "192.0.2.8", false},
        {"::ffff:192.0.2.7", "192.0.2.7", true},
        {"2001:db8:1:2::1", "2001:db8:1:2:ffff:ffff:ffff:ffff", true},
        {"2001:db8:1:2::1", "2001:db8:1:3::1", false},
        {"::1", "::2", true},
        {"2001:db8::1", "192.0.2.7", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.a) + " / " + c.b);
        EXPECT_EQ(address_group(QHostAddress(QString(c.a))) == address_group(QHostAddress(QString(c.b))), c.same);
    }
}

TEST_F(TransportTest, when_full_the_oldest_connection_without_a_login_gives_way_and_logged_in_ones_stay) {
    struct Entry {
        QString from;
        const char* user;  // nullptr: it never logs in
        bool wrong_password = false;  // its login is refused
    };
    struct Case {
        const char* name;
        int max_connections;
        int per_address;
        std::vector<Entry> before;  // in the order they connect
        QString newcomer_from;
        std::vector<bool> closed;  // of `before`, after the newcomer came
        bool newcomer_in;
    };
    const Case cases[] = {
        {"the server is full", 4, 32,
         {{"127.0.0.2", "alice"}, {"127.0.0.3", nullptr}, {"127.0.0.4", nullptr}, {"127.0.0.2", "bob"}}, "127.0.0.5",
         {false, true, false, false}, true},
        {"the newcomer's address is full", 100, 3,
         {{"127.0.0.3", nullptr}, {"127.0.0.2", "alice"}, {"127.0.0.2", nullptr}, {"127.0.0.2", nullptr}}, "127.0.0.2",
         {false, false, true, false}, true},
        {"everybody is logged in", 2, 32, {{"127.0.0.2", "alice"}, {"127.0.0.3", "bob"}}, "127.0.0.5", {false, false}, false},
        // A refused login leaves the connection as if it had sent none.
        {"a login was refused", 2, 32, {{"127.0.0.2", "alice"}, {"127.0.0.3", "bob", true}}, "127.0.0.5", {false, true}, true},
        {"a login was refused at the newcomer's address", 100, 2, {{"127.0.0.2", "alice"}, {"127.0.0.2", "bob", true}},
         "127.0.0.2", {false, true}, true},
    };
    for (const char* name : {"alice", "bob", "carol"}) add_account(name);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ServerLimits l;
        l.max_connections = c.max_connections;
        l.max_connections_per_address = c.per_address;
        start(l);
        std::vector<std::unique_ptr<Peer>> before;
        for (const Entry& e : c.before) {
            before.push_back(std::make_unique<Peer>(port(), e.from));
            // Waits until the server has counted each peer before the next one connects. Otherwise
            // the order in which it accepted them, which decides who is the oldest, could differ
            // from the table.
            ASSERT_TRUE(wait_until([&] { return server->connection_count() == before.size(); }));
            if (e.user && e.wrong_password) {
                before.back()->write(OnlinePacket::build_login(e.user, e.user, "wrong"));
                ASSERT_TRUE(before.back()->wait_for("LOGIN_FAIL"));
            } else if (e.user) {
                log_in(*before.back(), e.user);
            }
        }
        Peer newcomer(port(), c.newcomer_from);
        newcomer.write(OnlinePacket::build_login("carol", "carol", PASSWORD));
        if (c.newcomer_in) {
            EXPECT_TRUE(newcomer.wait_for("LOGIN_OK"));
        } else {
            // A refused newcomer is told why before the close, and that line is the only error it
            // gets.
            EXPECT_TRUE(newcomer.wait_closed());
            EXPECT_EQ(newcomer.errors(), std::vector<std::string>{"The server is full."});
        }
        settle(100);
        for (std::size_t i = 0; i < before.size(); ++i) {
            before[i]->read();
            EXPECT_EQ(before[i]->closed(), c.closed[i]) << i;
        }
        newcomer.packets.clear();
        newcomer.write(OnlinePacket::build("PING"));
        // Compares the outcome with what the row expects. Where no answer may come, a wait of 200
        // ms is enough, so that a passing test does not sit out the full timeout.
        EXPECT_EQ(newcomer.wait_for("PONG", c.newcomer_in ? EVENT_WAIT_MS : 200), c.newcomer_in);
        // The peers leave before the server does, so the next row starts with no connection left
        // over from this one.
        before.clear();
        server.reset();
    }
}

TEST_F(TransportTest, a_connection_without_a_login_or_registration_is_closed_after_the_deadline) {
    ServerLimits l;
    l.login_deadline_ms = 5000;
    // The hash made for the registration at the end stays cheap this way.
    l.hash_iterations = PasswordHasher::MIN_ITERATIONS;
    start(l);
    add_account("alice");
    const struct {
        const char* name;
        std::string sends;
        const char* answer;  // what it waits for before the time passes; nullptr: nothing
        bool closed;
    } cases[] = {
        {"silent", "", nullptr, true},
        {"only pings", OnlinePacket::build("PING"), "PONG", true},
        // Refused, it is where it was before it sent the login, and its time runs from there.
        {"a failed login", OnlinePacket::build_login("alice", "alice", "wrong"), "LOGIN_FAIL", true},
        {"logged in", OnlinePacket::build_login("alice", "alice", PASSWORD), "LOGIN_OK", false},
    };
    std::vector<std::unique_ptr<Peer>> peers;
    for (const auto& c : cases) {
        peers.push_back(std::make_unique<Peer>(port(), "127.0.0.2"));
        if (!c.sends.empty()) peers.back()->write(c.sends);
        if (c.answer) {
            // Each answer is awaited before the clock first moves, so all peers connected at the
            // same instant of the server's time and share one deadline.
            ASSERT_TRUE(peers.back()->wait_for(c.answer)) << c.name;
        }
    }
    // The two steps bracket the deadline: at 4900 ms nobody may be closed, and at exactly 5000 ms
    // those without a login must go.
    clock.advance(4900);
    settle(100);
    for (auto& p : peers) EXPECT_FALSE(p->closed());
    clock.advance(100);
    for (std::size_t i = 0; i < peers.size(); ++i) {
        SCOPED_TRACE(cases[i].name);
        if (cases[i].closed) {
            EXPECT_TRUE(peers[i]->wait_closed());
        }
    }
    // The loop above waits only for the closes it expects. After this pause all are checked, which
    // shows that the logged in peer was spared.
    settle(100);
    for (std::size_t i = 0; i < peers.size(); ++i) {
        SCOPED_TRACE(cases[i].name);
        EXPECT_EQ(peers[i]->closed(), cases[i].closed);
    }

    // A registration is answered though the deadline passes while its hash is made.
    Peer registrar(port(), "127.0.0.3");
    registrar.write(OnlinePacket::build_register("newcomer", PASSWORD, "Newcomer"));
    // Past the 5000 ms deadline before any answer has been read. The connection must live on until
    // its REGISTER_OK has been sent.
    clock.advance(6000);
    EXPECT_TRUE(registrar.wait_for("REGISTER_OK"));
}

TEST_F(TransportTest, a_logged_in_peer_that_does_not_read_chat_is_closed_while_a_reader_gets_every_line) {
    // The shipped limits: what waits for one connection is capped well under a megabyte.
    start(ServerLimits{});
    add_account("reader");
    add_account("sleeper");
    constexpr int CHATTERS = 10;
    std::vector<std::unique_ptr<Peer>> chatters;
    for (int i = 0; i < CHATTERS; ++i) {
        const std::string name = "chatter" + std::to_string(i);
        add_account(name);
        chatters.push_back(std::make_unique<Peer>(port(), "127.0.0." + QString::number(10 + i)));
        log_in(*chatters.back(), name);
    }
    ThreadPeer reader(port(), true);
    // With so small a receive buffer, little of the chat disappears into the sleeper's kernel and
    // the server's own queue for it fills early.
    ThreadPeer sleeper(port(), false, 4096);
    ASSERT_TRUE(reader.connected() && sleeper.connected());
    reader.write(OnlinePacket::build_login("reader", "reader", PASSWORD));
    sleeper.write(OnlinePacket::build_login("sleeper", "sleeper", PASSWORD));
    ASSERT_TRUE(wait_until([&] { return server->core().session_count() == CHATTERS + 2; }));
    const std::string line = OnlinePacket::build_chat("Global", std::string(500, 'z'));
    int sent = 0;
    // Five lines a chatter is each one's burst; the clock refills it. At most 10 MB in all.
    for (int round = 0; round < 400 && !sleeper.closed(); ++round) {
        for (auto& c : chatters)
            for (int i = 0; i < 5; ++i) c->write(line);
        sent += 5 * CHATTERS;
        // Both keep their connections alive past the idle limit, as the client does.
        reader.write(OnlinePacket::build("PING"));
        sleeper.write(OnlinePacket::build("PING"));
        // Waiting for the reader in every round keeps its queue short, so it cannot be mistaken
        // for a peer that does not read. It also makes sure that the lines were handled before the
        // clock refills the bursts.
        ASSERT_TRUE(wait_until([&] { return reader.chats() >= sent; })) << round;
        // The chatters receive the chat as well. Taking it off their sockets keeps them from
        // falling behind like the sleeper, and clearing keeps the test's memory small.
        for (auto& c : chatters) c->packets.clear(), c->read();
        clock.advance(5000);
    }
    EXPECT_TRUE(wait_until([&] { return sleeper.closed(); }));
    EXPECT_FALSE(reader.closed());
    // Equal and not merely at least: the reader got each line once, and closing the sleeper cost
    // it none.
    EXPECT_EQ(reader.chats(), sent);
}

}  // namespace
}  // namespace korvane::test
