/*
 * Tests the steps a new connection meets at the battle server's listening port: admission by
 * address, holding of refused connections, the non-blocking listener and the waiting list of
 * connections that have not spoken yet. The tests pass times in as offsets from T0, so rates and
 * holding periods need no real waiting. The listener and waiting list run on real loopback
 * sockets, with bounded polls where the kernel needs a moment. Clients bind to different 127.0.0.x
 * addresses, so that one machine looks like several peers.
 */
#include "server/accept_gate.h"
#include "server/battle_server.h"

#include <QHostAddress>

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <optional>
#include <string>
#include <vector>

namespace korvane {
namespace {

constexpr std::int64_t T0 = 1'000'000;

TEST(AcceptGate, an_address_gets_its_burst_then_its_rate_and_others_are_not_touched) {
    AcceptGate gate(10, 40);
    int admitted = 0;
    // All 100 tries carry the same time, so no allowance grows back in between.
    for (int i = 0; i < 100; ++i) admitted += gate.admit("10.0.0.1", T0);
    EXPECT_EQ(admitted, 40) << "the burst: a club behind one address logging in at once";
    EXPECT_TRUE(gate.admit("10.0.0.2", T0)) << "another address is its own";
    // At ten a second, 50 ms earns back only half an admission.
    EXPECT_FALSE(gate.admit("10.0.0.1", T0 + 50));
    // Ten a second after the burst: one per 100 ms.
    admitted = 0;
    // These 200 tries span two seconds, so about 20 pass, and the bounds leave one either way. The
    // first tries carry times before the T0 + 50 used above, so the gate also sees its clock step
    // back.
    for (std::int64_t t = T0; t < T0 + 2000; t += 10) admitted += gate.admit("10.0.0.1", t);
    EXPECT_GE(admitted, 19);
    EXPECT_LE(admitted, 21);
}

TEST(AcceptGate, rested_addresses_are_forgotten_and_a_full_table_trusts_newcomers) {
    AcceptGate gate(10, 4, 3);
    for (const char* a : {"a", "b", "c"}) ASSERT_TRUE(gate.admit(a, T0));
    EXPECT_TRUE(gate.admit("d", T0)) << "the table is full and nobody rested: let in on trust";
    // The newcomer was let in without an entry of its own.
    EXPECT_EQ(gate.address_count(), 3u);
    // Each address spent one of its burst of four, which ten a second restores in 100 ms, so all
    // three count as rested here.
    gate.forget_rested(T0 + 1000);
    EXPECT_EQ(gate.address_count(), 0u);
    EXPECT_TRUE(gate.admit("d", T0 + 1000));
    EXPECT_EQ(gate.address_count(), 1u);
}

TEST(AcceptGate, a_full_table_is_swept_for_newcomers_at_most_once_a_second) {
    AcceptGate gate(10, 4, 3);
    for (const char* a : {"a", "b", "c"}) ASSERT_TRUE(gate.admit(a, T0));
    EXPECT_TRUE(gate.admit("d", T0)) << "swept, nobody rested: let in on trust";
    // All have rested by now, but the last sweep was half a second ago.
    EXPECT_TRUE(gate.admit("e", T0 + 500));
    // Neither d nor e got an entry, and no sweep ran for e.
    EXPECT_EQ(gate.address_count(), 3u);
    // Exactly 1000 ms after the sweep at T0 is late enough for the next one, which drops a, b and
    // c before f is entered.
    EXPECT_TRUE(gate.admit("f", T0 + 1000));
    EXPECT_EQ(gate.address_count(), 1u) << "a second on, the rested ones make room";
}

TEST(AcceptGate, a_rate_of_zero_admits_everybody) {
    // Zero turns the limit off instead of shutting everybody out, even with a burst of zero.
    AcceptGate gate(0, 0);
    for (int i = 0; i < 1000; ++i) ASSERT_TRUE(gate.admit("10.0.0.1", T0));
}

// Whether a descriptor is still open.
bool open_fd(int fd) { return ::fcntl(fd, F_GETFD) != -1; }

TEST(RefusedSockets, holds_refused_connections_for_a_while_within_its_bounds_then_resets_them) {
    std::vector<int> ends;  // the peers' ends, closed at the end
    const auto refused_end = [&] {
        int pair[2];
        // EXPECT is needed here, as ASSERT returns nothing and so does not compile in a lambda
        // that returns a descriptor.
        EXPECT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, pair), 0);
        ends.push_back(pair[1]);
        return pair[0];
    };
    // Holds each connection for 1000 ms, at most two of an address and three in all.
    RefusedSockets refused(1000, 2, 3);
    // All five are opened before the first refusal: a descriptor opened later could reuse the
    // number of a closed one and make it look open.
    const int a1 = refused_end(), a2 = refused_end(), a3 = refused_end(), b1 = refused_end(), c1 = refused_end();
    refused.refuse(a1, "a", T0);
    refused.refuse(a2, "a", T0 + 10);
    refused.refuse(a3, "a", T0 + 20);  // past the two of its address: reset at once
    refused.refuse(b1, "b", T0 + 30);
    refused.refuse(c1, "c", T0 + 40);  // past the three in all
    EXPECT_EQ(refused.held(), 3u);
    EXPECT_TRUE(open_fd(a1) && open_fd(a2) && open_fd(b1));
    EXPECT_FALSE(open_fd(a3));
    EXPECT_FALSE(open_fd(c1));
    // a1 was due at T0 + 1000, a2 is not until T0 + 1010.
    refused.close_due(T0 + 1005);
    EXPECT_FALSE(open_fd(a1));
    EXPECT_TRUE(open_fd(a2));
    // The new pair may take over the numbers of a1, a3 or c1, so those are not checked again
    // below.
    const int a4 = refused_end();
    refused.refuse(a4, "a", T0 + 1006);  // a's first went: room for one more of a
    EXPECT_TRUE(open_fd(a4));
    refused.close_due(T0 + 5000);
    EXPECT_EQ(refused.held(), 0u);
    EXPECT_FALSE(open_fd(a2) || open_fd(b1) || open_fd(a4));
    for (const int fd : ends) ::close(fd);
}

// A blocking connection to the port from a loopback address; -1 when it fails.
int connect_from(int port, const char* from) {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    ::inet_pton(AF_INET, from, &a.sin_addr);
    // The port is still zero, so the kernel picks a free source port and only the address is
    // fixed.
    if (::bind(fd, reinterpret_cast<const sockaddr*>(&a), sizeof a) != 0) return -1;
    a.sin_port = htons(static_cast<std::uint16_t>(port));
    ::inet_pton(AF_INET, "127.0.0.1", &a.sin_addr);
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&a), sizeof a) != 0) return -1;
    return fd;
}

// A connection waiting in the listener's queue, taken as the server takes it (a few tries:
// the kernel finishes the handshake on its own time).
std::optional<ListeningSocket::Accepted> accept_soon(ListeningSocket& door) {
    // Waits about two seconds at most, as poll returns early once a connection is there.
    for (int i = 0; i < 200; ++i) {
        if (auto a = door.accept()) return a;
        pollfd p{door.descriptor(), POLLIN, 0};
        ::poll(&p, 1, 10);
    }
    return std::nullopt;
}

// Whether the server closed the peer's end: with a reset or an end of stream.
bool closed_at_peer(int fd) {
    pollfd p{fd, POLLIN, 0};
    // Poll reports a hang-up or an error even when only POLLIN is asked for, so a reset ends the
    // wait too.
    if (::poll(&p, 1, 1000) <= 0) return false;
    char c = 0;
    const ssize_t n = ::recv(fd, &c, 1, MSG_DONTWAIT);
    return n == 0 || (n < 0 && errno == ECONNRESET);
}

TEST(AddressGroup, a_peer_address_is_keyed_as_from_its_qt_form) {
    for (const char* text : {"127.0.0.1", "10.1.2.3", "::ffff:10.1.2.3", "2001:db8:1:2:3:4:5:6", "2001:db8:1:2::9", "::1"}) {
        SCOPED_TRACE(text);
        sockaddr_storage peer{};
        // The IPv4-mapped text has colons as well, so it is stored as an IPv6 address and must
        // still give the same key as its Qt form.
        if (std::string(text).find(':') == std::string::npos) {
            auto* v4 = reinterpret_cast<sockaddr_in*>(&peer);
            v4->sin_family = AF_INET;
            ASSERT_EQ(::inet_pton(AF_INET, text, &v4->sin_addr), 1);
        } else {
            auto* v6 = reinterpret_cast<sockaddr_in6*>(&peer);
            v6->sin6_family = AF_INET6;
            ASSERT_EQ(::inet_pton(AF_INET6, text, &v6->sin6_addr), 1);
        }
        EXPECT_EQ(address_group(peer), address_group(QHostAddress(QString::fromLatin1(text))));
    }
}

TEST(ListeningSocket, listens_on_a_free_port_and_takes_what_waits_without_blocking) {
    ListeningSocket door;
    ASSERT_TRUE(door.listen("127.0.0.1", 0, 64)) << door.error();
    ASSERT_GT(door.port(), 0);
    EXPECT_FALSE(door.accept()) << "nothing waits";
    std::vector<int> clients;
    // Both connects succeed before anything is accepted, since the kernel completes handshakes
    // into the backlog; the queue keeps their order for the check of peers.
    for (const char* from : {"127.0.0.2", "127.0.0.3"}) clients.push_back(connect_from(door.port(), from));
    std::vector<std::string> peers;
    for (int i = 0; i < 2; ++i) {
        const auto a = accept_soon(door);
        ASSERT_TRUE(a);
        EXPECT_NE(::fcntl(a->descriptor, F_GETFL) & O_NONBLOCK, 0);
        peers.push_back(address_group(a->peer));
        ::close(a->descriptor);
    }
    EXPECT_EQ(peers, (std::vector<std::string>{"127.0.0.2", "127.0.0.3"}));
    EXPECT_FALSE(door.accept());

    ListeningSocket taken;
    EXPECT_FALSE(taken.listen("127.0.0.1", door.port(), 64));
    EXPECT_FALSE(taken.error().empty());
    ListeningSocket nowhere;
    // Only numeric addresses are taken; a host name is not looked up.
    EXPECT_FALSE(nowhere.listen("localhost", 0, 64));
    EXPECT_EQ(nowhere.error(), "Not an IP address: localhost");
    for (const int fd : clients) ::close(fd);
}

TEST(QuietConnections, hand_on_those_that_speak_and_give_way_oldest_first) {
    ListeningSocket door;
    ASSERT_TRUE(door.listen("127.0.0.1", 0, 64)) << door.error();
    QuietConnections quiet;
    struct Client {
        const char* from;
        int fd;
    };
    std::vector<Client> clients;
    std::int64_t t = T0;
    for (const char* from : {"127.0.0.2", "127.0.0.2", "127.0.0.3", "127.0.0.2", "127.0.0.3"}) {
        clients.push_back({from, connect_from(door.port(), from)});
        const auto a = accept_soon(door);
        ASSERT_TRUE(a);
        // Accepting right after each connect pairs this descriptor with the client just added. The
        // opening times run from T0 + 100 for client 0 to T0 + 500 for client 4.
        quiet.add(a->descriptor, address_group(a->peer), t += 100);
    }
    EXPECT_EQ(quiet.size(), 5u);
    EXPECT_EQ(quiet.count_of("127.0.0.2"), 3u);
    EXPECT_TRUE(quiet.take_ready(64).empty()) << "nobody has spoken";

    // The fourth speaks, the fifth goes without a word.
    ASSERT_EQ(::send(clients[3].fd, "x", 1, 0), 1);
    ::close(clients[4].fd);
    std::vector<QuietConnections::Ready> ready;
    // Size three means both changes were seen: the speaker was handed out and the closed one
    // dropped without appearing in ready.
    for (int i = 0; i < 100 && quiet.size() > 3; ++i) {
        for (auto& r : quiet.take_ready(64)) ready.push_back(std::move(r));
        ::poll(nullptr, 0, 10);
    }
    ASSERT_EQ(ready.size(), 1u);
    EXPECT_EQ(ready[0].address, "127.0.0.2");
    EXPECT_EQ(ready[0].opened_ms, T0 + 400);
    char c = 0;
    EXPECT_EQ(::recv(ready[0].descriptor, &c, 1, 0), 1) << "its bytes are still there for the client";
    ::close(ready[0].descriptor);
    EXPECT_EQ(quiet.size(), 3u);

    // The oldest of an address gives way, then the oldest of all; then the late ones.
    const std::string third = "127.0.0.3";
    EXPECT_TRUE(quiet.reset_oldest(&third));
    EXPECT_TRUE(closed_at_peer(clients[2].fd));
    // Client 4 had this address too, but left the list when it closed.
    EXPECT_FALSE(quiet.reset_oldest(&third)) << "it has no more";
    EXPECT_TRUE(quiet.reset_oldest());
    EXPECT_TRUE(closed_at_peer(clients[0].fd));
    // Only client 1 is left, opened at T0 + 200; the limit is inclusive, so the next call takes
    // it.
    EXPECT_EQ(quiet.reset_opened_by(T0 + 100), 0u);
    EXPECT_EQ(quiet.reset_opened_by(T0 + 200), 1u);
    EXPECT_TRUE(closed_at_peer(clients[1].fd));
    EXPECT_EQ(quiet.size(), 0u);
    // Client 4 was closed above, and closing its number again could hit an unrelated descriptor.
    for (std::size_t i = 0; i < 4; ++i) ::close(clients[i].fd);
}

}  // namespace
}  // namespace korvane
