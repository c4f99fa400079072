#include "server/accept_gate.h"

namespace korvane {

bool AcceptGate::admit(const std::string& address, std::int64_t now_ms) {
    if (_per_second <= 0) return true;
    auto it = _budgets.find(address);
    if (it == _budgets.end()) {
        if (_budgets.size() >= _max_addresses) forget_rested(now_ms);
        // Still full: every address in it is busy opening connections. A new one gets no
        // memory of its own and is let in on trust, as it would be after a restart.
        if (_budgets.size() >= _max_addresses) return true;
        it = _budgets.emplace(address, RateBudget(_per_second, _burst)).first;
    }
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

}  // namespace korvane
