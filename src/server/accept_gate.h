#pragma once

#include "server/rate_budget.h"

#include <cstddef>
#include <cstdint>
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
};

}  // namespace korvane
