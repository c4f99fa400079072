#include "server/registration_gate.h"

#include <QByteArray>
#include <QCryptographicHash>

#include <algorithm>

namespace korvane {

namespace {

constexpr double DAY_SECONDS = 86400.0;
// Old registration rows are deleted, and full budgets forgotten, this often.
constexpr std::int64_t GATE_SWEEP_MS = 60'000;
// Beyond this many addresses in memory, full budgets are forgotten at once.
constexpr std::size_t MAX_TRACKED_ADDRESSES = 4096;
// An address that has had no registration admitted for this long may take from the reserve.
constexpr std::int64_t RESERVE_REST_MS = 10'000;

bool known_address(const std::string& address) { return !address.empty() && address.front() != '#'; }

}  // namespace

RegistrationGate::RegistrationGate(const ServerLimits& limits, AccountStore& accounts)
    : _rate(limits.registrations_per_second),
      _burst(limits.registration_burst),
      _address_rate(limits.address_registrations_per_second),
      _address_burst(limits.address_registration_burst),
      _daily_cap(limits.max_accounts_per_address_per_day),
      _reserve(std::clamp(limits.registration_reserve, 0.0, std::max(0.0, limits.registration_burst - 1.0))),
      _accounts(accounts),
      _total(_rate, _burst) {}

std::string RegistrationGate::address_key(const std::string& address) {
    const QByteArray bytes = QByteArray("korvane-registration:") + QByteArray::fromStdString(address);
    return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex().toStdString();
}

RegistrationGate::Verdict RegistrationGate::admit(const std::string& address, std::int64_t now_ms, double wall_seconds) {
    _sweep(now_ms, wall_seconds);
    Address& a = _addresses.try_emplace(address, Address{RateBudget(_address_rate, _address_burst)}).first->second;
    if (known_address(address) &&
        _accounts.registrations_since(address_key(address), wall_seconds - DAY_SECONDS) + a.pending >= _daily_cap)
        return Verdict::DAILY_CAP;
    if (a.budget.level(now_ms) < 1.0) return Verdict::ADDRESS_BUSY;
    // An address that has registered lately takes only what is above the reserve: a few
    // addresses registering without a pause cannot empty it. Its own budget does not tell,
    // since refusals for a busy server leave it full.
    const bool rested = now_ms - a.admitted_ms >= RESERVE_REST_MS;
    if (_total.level(now_ms) < 1.0 + (rested ? 0.0 : _reserve)) return Verdict::SERVER_BUSY;
    a.admitted_ms = now_ms;
    a.budget.charge(1.0, now_ms);
    _total.charge(1.0, now_ms);
    ++a.pending;
    return Verdict::ADMITTED;
}

void RegistrationGate::finished(const std::string& address) {
    const auto it = _addresses.find(address);
    if (it != _addresses.end() && it->second.pending > 0) --it->second.pending;
}

std::optional<AccountStore::Registration> RegistrationGate::registration(const std::string& address,
                                                                          double wall_seconds) const {
    if (!known_address(address)) return std::nullopt;
    return AccountStore::Registration{address_key(address), wall_seconds};
}

void RegistrationGate::_sweep(std::int64_t now_ms, double wall_seconds) {
    const bool due = !_swept || now_ms - _last_sweep_ms >= GATE_SWEEP_MS;
    const bool crowded = _addresses.size() >= MAX_TRACKED_ADDRESSES && now_ms - _last_crowded_ms >= 1000;
    if (!due && !crowded) return;
    if (crowded) _last_crowded_ms = now_ms;
    // A budget that has filled up again is the same as a new one.
    for (auto it = _addresses.begin(); it != _addresses.end();) {
        Address& a = it->second;
        if (a.pending == 0 && a.budget.level(now_ms) >= _address_burst && now_ms - a.admitted_ms >= RESERVE_REST_MS)
            it = _addresses.erase(it);
        else
            ++it;
    }
    if (due) {
        _accounts.forget_registrations_before(wall_seconds - DAY_SECONDS);
        _last_sweep_ms = now_ms;
        _swept = true;
    }
}

}  // namespace korvane
