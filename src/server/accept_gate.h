#pragma once

#include "server/rate_budget.h"

#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>
#include <unordered_map>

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

}  // namespace korvane
