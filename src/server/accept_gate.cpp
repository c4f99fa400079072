#include "server/accept_gate.h"

#include <sys/socket.h>
#include <unistd.h>

namespace korvane {

bool AcceptGate::admit(const std::string& address, std::int64_t now_ms) {
    if (_per_second <= 0) return true;
    auto it = _budgets.find(address);
    if (it == _budgets.end()) {
        // The sweep walks every address: at most once a second, or a stream of new
        // addresses would make each accept cost that walk.
        if (_budgets.size() >= _max_addresses && (_last_crowded_ms == 0 || now_ms - _last_crowded_ms >= 1000)) {
            _last_crowded_ms = now_ms;
            forget_rested(now_ms);
        }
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

RefusedSockets::~RefusedSockets() {
    for (const Held& h : _held) reset(h.descriptor);
}

void RefusedSockets::reset(int descriptor) {
    const linger now{1, 0};
    ::setsockopt(descriptor, SOL_SOCKET, SO_LINGER, &now, sizeof now);
    ::close(descriptor);
}

void RefusedSockets::refuse(int descriptor, const std::string& address, std::int64_t now_ms) {
    std::size_t& of_address = _by_address[address];
    if (_held.size() >= _in_all || of_address >= _per_address) {
        if (of_address == 0) _by_address.erase(address);
        return reset(descriptor);
    }
    ++of_address;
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

}  // namespace korvane
