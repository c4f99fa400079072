/*
 * Sorts incoming TCP connections while they are still bare descriptors. ListeningSocket takes them
 * off the kernel's queue, and address_group turns a peer address into the text key under which the
 * other classes count. AcceptGate spends a budget per key, RefusedSockets delays the reset of
 * turned-away connections, and QuietConnections keeps silent ones until they have something to
 * read. The two holders own a descriptor from the moment it is passed in until they reset or close
 * it, or take_ready hands it out. Callers supply the clock, and it must not run backwards, since
 * the holders stop at the first entry that is too young. Nothing here takes a lock.
 */
#include "server/accept_gate.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/epoll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace korvane {

bool AcceptGate::admit(const std::string& address, std::int64_t now_ms) {
    // A rate of zero or less switches the gate off: nothing is counted or remembered.
    if (_per_second <= 0) return true;
    auto it = _budgets.find(address);
    if (it == _budgets.end()) {
        // The sweep walks every address: at most once a second, or a stream of new
        // addresses would make each accept cost that walk.
        if (_budgets.size() >= _max_addresses && (_last_crowded_ms == 0 || now_ms - _last_crowded_ms >= 1000)) {
            // With the table full and a sweep at 5000 ms, a new address at 5400 skips the sweep
            // and one at 6000 runs it again. Zero means no sweep has happened yet.
            _last_crowded_ms = now_ms;
            forget_rested(now_ms);
        }
        // Still full: every address in it is busy opening connections. A new one gets no
        // memory of its own and is let in on trust, as it would be after a restart.
        if (_budgets.size() >= _max_addresses) return true;
        it = _budgets.emplace(address, RateBudget(_per_second, _burst)).first;
    }
    // Each admission costs one whole unit. A refused attempt is not charged, so trying again does
    // not push an address further into debt.
    if (it->second.level(now_ms) < 1.0) return false;
    it->second.charge(1.0, now_ms);
    return true;
}

void AcceptGate::forget_rested(std::int64_t now_ms) {
    for (auto it = _budgets.begin(); it != _budgets.end();) {
        if (it->second.level(now_ms) >= _burst)
            it = _budgets.erase(it);
        else
            ++it;
    }
}

RefusedSockets::~RefusedSockets() {
    for (const Held& h : _held) reset(h.descriptor);
}

void RefusedSockets::reset(int descriptor) {
    // Lingering switched on with a time of zero makes close drop unsent data and send a reset, so
    // the connection leaves no TIME_WAIT state on this side.
    const linger now{1, 0};
    ::setsockopt(descriptor, SOL_SOCKET, SO_LINGER, &now, sizeof now);
    ::close(descriptor);
}

void RefusedSockets::refuse(int descriptor, const std::string& address, std::int64_t now_ms) {
    std::size_t& of_address = _by_address[address];
    if (_held.size() >= _in_all || of_address >= _per_address) {
        // The lookup above creates a zero count for an unknown address. It is removed again here,
        // or every address turned away at the overall bound would leave an entry behind.
        if (of_address == 0) _by_address.erase(address);
        return reset(descriptor);
    }
    ++of_address;
    // The hold time is the same for all, so appending keeps the queue sorted by due time, which
    // close_due relies on.
    _held.push_back({descriptor, address, now_ms + _hold_ms});
}

void RefusedSockets::close_due(std::int64_t now_ms) {
    while (!_held.empty() && _held.front().until_ms <= now_ms) {
        const Held h = std::move(_held.front());
        _held.pop_front();
        reset(h.descriptor);
        const auto it = _by_address.find(h.address);
        if (it != _by_address.end() && --it->second == 0) _by_address.erase(it);
    }
}

bool ListeningSocket::listen(const std::string& address, int port, int backlog) {
    // Lets listen be called again on an open socket: the old descriptors are closed first.
    close();
    sockaddr_storage where{};
    socklen_t length = 0;
    auto* v4 = reinterpret_cast<sockaddr_in*>(&where);
    auto* v6 = reinterpret_cast<sockaddr_in6*>(&where);
    if (::inet_pton(AF_INET, address.c_str(), &v4->sin_addr) == 1) {
        v4->sin_family = AF_INET;
        v4->sin_port = htons(static_cast<std::uint16_t>(port));
        length = sizeof *v4;
    } else if (::inet_pton(AF_INET6, address.c_str(), &v6->sin6_addr) == 1) {
        v6->sin6_family = AF_INET6;
        v6->sin6_port = htons(static_cast<std::uint16_t>(port));
        length = sizeof *v6;
    } else {
        _error = "Not an IP address: " + address;
        return false;
    }
    const auto fail = [&](const char* what) {
        // The text is made before close(), which may overwrite errno.
        _error = std::string(what) + ": " + std::strerror(errno);
        close();
        return false;
    };
    _fd = ::socket(where.ss_family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (_fd < 0) return fail("Cannot make the listening socket");
    // A restarted server takes its port back at once, as Qt's listener did.
    const int on = 1;
    ::setsockopt(_fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    // "::" listens on IPv6 only, as "0.0.0.0" on IPv4 only.
    if (where.ss_family == AF_INET6) ::setsockopt(_fd, IPPROTO_IPV6, IPV6_V6ONLY, &on, sizeof on);
    if (::bind(_fd, reinterpret_cast<const sockaddr*>(&where), length) != 0) return fail("Cannot bind");
    if (::listen(_fd, backlog) != 0) return fail("Cannot listen");
    // With port 0 the kernel picks the port, so the real one is read back from the socket.
    sockaddr_storage bound{};
    socklen_t bound_length = sizeof bound;
    if (::getsockname(_fd, reinterpret_cast<sockaddr*>(&bound), &bound_length) != 0) return fail("Cannot read the port");
    _port = bound.ss_family == AF_INET ? ntohs(reinterpret_cast<const sockaddr_in*>(&bound)->sin_port)
                                       : ntohs(reinterpret_cast<const sockaddr_in6*>(&bound)->sin6_port);
    // Failing to open the spare is not an error: accept then just returns nothing when descriptors
    // run out.
    _spare = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    _error.clear();
    return true;
}

void ListeningSocket::close() {
    if (_fd >= 0) ::close(_fd);
    if (_spare >= 0) ::close(_spare);
    _fd = -1;
    _spare = -1;
    _port = 0;
}

std::optional<ListeningSocket::Accepted> ListeningSocket::accept() {
    if (_fd < 0) return std::nullopt;
    // Bounds the work of one call when many connections in a row are aborted or shed. Nothing
    // returned therefore does not prove that the queue is empty.
    for (int tries = 0; tries < 16; ++tries) {
        Accepted a;
        socklen_t length = sizeof a.peer;
        a.descriptor = ::accept4(_fd, reinterpret_cast<sockaddr*>(&a.peer), &length, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (a.descriptor >= 0) return a;
        switch (errno) {
            case EINTR:
            case ECONNABORTED:  // gone before it was taken: the next one
                continue;
            case EMFILE:
            case ENFILE:
            case ENOBUFS:
            case ENOMEM: {
                if (_spare < 0) return std::nullopt;
                ::close(_spare);
                // Closing the spare has freed one descriptor, just enough to take a waiting
                // connection and reset it. The spare is reopened after that reset, when the number
                // is free again.
                const int taken = ::accept4(_fd, nullptr, nullptr, SOCK_CLOEXEC);
                if (taken >= 0) {
                    RefusedSockets::reset(taken);
                    ++_shed;
                }
                _spare = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
                if (taken < 0) return std::nullopt;
                continue;
            }
            default:  // EAGAIN: the queue is empty
                return std::nullopt;
        }
    }
    return std::nullopt;
}

QuietConnections::QuietConnections() : _epoll(::epoll_create1(EPOLL_CLOEXEC)) {}

QuietConnections::~QuietConnections() {
    for (const auto& [serial, h] : _by_age) RefusedSockets::reset(h.descriptor);
    if (_epoll >= 0) ::close(_epoll);
}

void QuietConnections::add(int descriptor, const std::string& address, std::int64_t now_ms) {
    const std::uint64_t serial = ++_serial;
    epoll_event ev{};
    ev.events = EPOLLIN | EPOLLRDHUP;
    // Events carry the serial, not the descriptor, because the kernel reuses descriptor numbers
    // while a serial is never given twice.
    ev.data.u64 = serial;
    if (_epoll < 0 || ::epoll_ctl(_epoll, EPOLL_CTL_ADD, descriptor, &ev) != 0) {
        // The descriptor is owned here even when it cannot be watched, so the caller must not
        // close it after a failure.
        RefusedSockets::reset(descriptor);
        return;
    }
    _by_age.emplace(serial, Held{descriptor, address, now_ms});
    _by_address[address].insert(serial);
}

// Takes the entry out of both maps and the epoll set, keeping the two maps in step. The entry is
// moved out first because erasing invalidates the iterator. The explicit removal from epoll
// matters as the descriptor may live on with the caller, and would otherwise still raise events
// here.
QuietConnections::Held QuietConnections::_release(std::map<std::uint64_t, Held>::iterator it) {
    Held h = std::move(it->second);
    const auto a = _by_address.find(h.address);
    if (a != _by_address.end()) {
        a->second.erase(it->first);
        if (a->second.empty()) _by_address.erase(a);
    }
    _by_age.erase(it);
    ::epoll_ctl(_epoll, EPOLL_CTL_DEL, h.descriptor, nullptr);
    return h;
}

std::vector<QuietConnections::Ready> QuietConnections::take_ready(std::size_t max) {
    std::vector<Ready> out;
    if (_epoll < 0 || _by_age.empty()) return out;
    epoll_event events[64];
    // A zero timeout only polls. One call handles at most 64 events, whatever max says; the wait
    // is level-triggered, so the rest show up next time.
    const int n = ::epoll_wait(_epoll, events, static_cast<int>(std::min<std::size_t>(max, 64)), 0);
    for (int i = 0; i < n; ++i) {
        const auto it = _by_age.find(events[i].data.u64);
        if (it == _by_age.end()) continue;
        Held h = _release(it);
        int waiting = 0;
        // A hang-up alone is not enough to drop a connection: a peer that sent 20 bytes and then
        // closed has 20 waiting and is still handed on. Only one with nothing left to read is
        // closed.
        if ((events[i].events & (EPOLLRDHUP | EPOLLHUP | EPOLLERR)) && ::ioctl(h.descriptor, FIONREAD, &waiting) == 0 &&
            waiting == 0) {
            ::close(h.descriptor);
            continue;
        }
        out.push_back({h.descriptor, std::move(h.address), h.opened_ms});
    }
    return out;
}

bool QuietConnections::reset_oldest(const std::string* address) {
    std::map<std::uint64_t, Held>::iterator it = _by_age.end();
    if (!address) {
        it = _by_age.begin();
    } else if (const auto a = _by_address.find(*address); a != _by_address.end() && !a->second.empty()) {
        // The set is ordered and serials only grow, so its first element is the address's oldest
        // connection.
        it = _by_age.find(*a->second.begin());
    }
    if (it == _by_age.end()) return false;
    RefusedSockets::reset(_release(it).descriptor);
    return true;
}

std::size_t QuietConnections::reset_opened_by(std::int64_t at_ms) {
    std::size_t n = 0;
    // Age order is also time order as long as add gets times that never decrease, so the loop can
    // stop at the first younger one.
    while (!_by_age.empty() && _by_age.begin()->second.opened_ms <= at_ms) {
        RefusedSockets::reset(_release(_by_age.begin()).descriptor);
        ++n;
    }
    return n;
}

std::size_t QuietConnections::count_of(const std::string& address) const {
    // Uses find, so that asking about an unknown address adds no empty set.
    const auto a = _by_address.find(address);
    return a == _by_address.end() ? 0 : a->second.size();
}

std::string address_group(const sockaddr_storage& peer) {
    char text[INET6_ADDRSTRLEN] = {};
    if (peer.ss_family == AF_INET) {
        ::inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in*>(&peer)->sin_addr, text, sizeof text);
        return text;
    }
    if (peer.ss_family != AF_INET6) return "unknown";
    const in6_addr& a = reinterpret_cast<const sockaddr_in6*>(&peer)->sin6_addr;
    // A mapped IPv4 address sits in the last four bytes. Printing only those gives the client the
    // same key as over plain IPv4.
    if (IN6_IS_ADDR_V4MAPPED(&a)) {
        ::inet_ntop(AF_INET, a.s6_addr + 12, text, sizeof text);
        return text;
    }
    std::string out = "v6:";
    static constexpr char HEX[] = "0123456789abcdef";
    // The first eight bytes are the /64 network, written as 16 digits without colons: a byte 0x2a
    // adds "2" and then "a".
    for (int i = 0; i < 8; ++i) {
        out += HEX[a.s6_addr[i] >> 4];
        out += HEX[a.s6_addr[i] & 0xF];
    }
    return out;
}

}  // namespace korvane
