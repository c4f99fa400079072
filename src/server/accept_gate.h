#pragma once

#include "server/rate_budget.h"

#include <sys/socket.h>

#include <cstddef>
#include <cstdint>
#include <deque>
#include <map>
#include <set>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace korvane {

// How fast one address (an IPv4 address, an IPv6 /64) may open connections. A person opens
// one to log in and one to register; a club behind one address a few dozen at once. An
// address that reopens sockets as fast as the server closes them is refused at the door,
// before any state is made for its connection, so that its churn costs little more than
// the kernel's accept and close.
class AcceptGate {
public:
    AcceptGate(double per_second, double burst, std::size_t max_addresses = 100000)
        : _per_second(per_second), _burst(burst), _max_addresses(max_addresses) {}

    // Whether a connection from `address` may come in now; it is counted when it may.
    bool admit(const std::string& address, std::int64_t now_ms);
    // Forgets the addresses whose budget is full again (they are as good as new).
    void forget_rested(std::int64_t now_ms);
    std::size_t address_count() const { return _budgets.size(); }

private:
    double _per_second;
    double _burst;
    std::size_t _max_addresses;
    std::unordered_map<std::string, RateBudget> _budgets;
    std::int64_t _last_crowded_ms = 0;
};

// Refused connections held open, unread, for a while before they are reset: a client that
// reconnects as soon as it is closed would otherwise come back at once, and the server would
// spend its time accepting and closing. Bounded per address and in all; past the bounds a
// refused connection is reset at once. Descriptors only: no socket object is made.
class RefusedSockets {
public:
    RefusedSockets(std::int64_t hold_ms, std::size_t per_address, std::size_t in_all)
        : _hold_ms(hold_ms), _per_address(per_address), _in_all(in_all) {}
    ~RefusedSockets();
    RefusedSockets(const RefusedSockets&) = delete;
    RefusedSockets& operator=(const RefusedSockets&) = delete;

    // Takes the descriptor: holds it, or resets it now when the bounds are reached.
    void refuse(int descriptor, const std::string& address, std::int64_t now_ms);
    // Resets those whose time has come.
    void close_due(std::int64_t now_ms);
    std::size_t held() const { return _held.size(); }

    static void reset(int descriptor);

private:
    struct Held {
        int descriptor;
        std::string address;
        std::int64_t until_ms;
    };
    std::int64_t _hold_ms;
    std::size_t _per_address;
    std::size_t _in_all;
    std::deque<Held> _held;  // in the order of their times
    std::unordered_map<std::string, std::size_t> _by_address;
};

// The server's listening socket. Connections are taken off the kernel's queue by plain
// accept calls, a bounded number a turn, and judged by their peer address before anything
// is made for them: a refused one costs the server an accept and a close, less than its
// connect and reconnect cost the client. The queue itself is sized for bursts of thousands.
class ListeningSocket {
public:
    ListeningSocket() = default;
    ~ListeningSocket() { close(); }
    ListeningSocket(const ListeningSocket&) = delete;
    ListeningSocket& operator=(const ListeningSocket&) = delete;

    // Binds to the address (IPv4 or IPv6 text; port 0: any free one) and listens; false
    // with error() set.
    bool listen(const std::string& address, int port, int backlog);
    void close();
    int descriptor() const { return _fd; }
    int port() const { return _port; }
    const std::string& error() const { return _error; }

    struct Accepted {
        int descriptor = -1;  // non-blocking, close-on-exec; the caller's from here on
        sockaddr_storage peer{};
    };
    // The next waiting connection, or nothing when none waits. When the process is out of
    // descriptors, waiting connections are reset with the one kept spare for it, so that
    // they neither wait for ever nor keep the queue full and the loop spinning.
    std::optional<Accepted> accept();
    // Connections reset for want of a descriptor since the last call.
    std::size_t take_shed() { return std::exchange(_shed, 0); }

private:
    int _fd = -1;
    int _spare = -1;
    int _port = 0;
    std::size_t _shed = 0;
    std::string _error;
};

// Connections taken off the queue that have sent nothing yet, held outside the event loop's
// socket objects in one epoll set: a thousand idle sockets cost the loop one descriptor to
// poll, not a thousand, and one that has to give way costs a close. A connection becomes a
// client once it has bytes to read.
class QuietConnections {
public:
    QuietConnections();
    ~QuietConnections();
    QuietConnections(const QuietConnections&) = delete;
    QuietConnections& operator=(const QuietConnections&) = delete;

    // Readable while any of them is: the descriptor for the event loop to watch.
    int descriptor() const { return _epoll; }
    void add(int descriptor, const std::string& address, std::int64_t now_ms);

    struct Ready {
        int descriptor = -1;  // the caller's from here on
        std::string address;
        std::int64_t opened_ms = 0;
    };
    // Up to `max` of those that have bytes to read; they are no longer held. One whose peer
    // has gone without a word is closed here.
    std::vector<Ready> take_ready(std::size_t max);
    // Resets the oldest one (of the address, when given); false when there is none.
    bool reset_oldest(const std::string* address = nullptr);
    // Resets those opened at or before the time; returns how many.
    std::size_t reset_opened_by(std::int64_t at_ms);

    std::size_t size() const { return _by_age.size(); }
    std::size_t count_of(const std::string& address) const;

private:
    struct Held {
        int descriptor;
        std::string address;
        std::int64_t opened_ms;
    };
    // Forgets the entry (its descriptor is not closed).
    Held _release(std::map<std::uint64_t, Held>::iterator it);

    int _epoll = -1;
    std::uint64_t _serial = 0;
    std::map<std::uint64_t, Held> _by_age;  // serials in the order they came
    std::unordered_map<std::string, std::set<std::uint64_t>> _by_address;
};

// The key of a peer address as address_group() (battle_server.h) makes it from a
// QHostAddress: an IPv4 address (or one mapped into IPv6) as itself, an IPv6 one as "v6:"
// and its /64 network in hex.
std::string address_group(const sockaddr_storage& peer);

}  // namespace korvane
