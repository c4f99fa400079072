#pragma once

#include "storage/account_store.h"
#include "server/rate_budget.h"
#include "server/server_config.h"

#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <unordered_map>

namespace korvane {

// Who may register a new account now. Each registration costs a slow hash and a row in the
// account file, so there are three bounds: a rate in all, a smaller rate per address (an
// IPv6 client arrives as its /64), so that one address flooding leaves the others most of
// the total, with a reserve of the total that only an address which has not registered in
// the last few seconds may take, so that a few flooding addresses together still leave a
// newcomer its account; and a cap of accounts per address in any 24 hours, counted
// in the account file so that it holds across restarts. An address that is not known (empty
// or "#..." from the socket layer) has no cap. One thread only (the server's).
class RegistrationGate {
public:
    enum class Verdict { ADMITTED, SERVER_BUSY, ADDRESS_BUSY, DAILY_CAP };

    RegistrationGate(const ServerLimits& limits, AccountStore& accounts);

    // Charges the budgets when it admits: the address's first, the total's only after it,
    // so that a refused address takes nothing from the others. Each admission is ended by
    // one finished().
    Verdict admit(const std::string& address, std::int64_t now_ms, double wall_seconds);
    // The admitted registration of this address has been answered (made or not).
    void finished(const std::string& address);
    // What the account file keeps with an account made from this address.
    std::optional<AccountStore::Registration> registration(const std::string& address, double wall_seconds) const;

    // The key under which an address's registrations are stored: a digest, never the address.
    static std::string address_key(const std::string& address);

    // Addresses with a budget in memory (for tests of its bound).
    std::size_t tracked_addresses() const { return _addresses.size(); }

private:
    struct Address {
        RateBudget budget;
        int pending = 0;  // admitted, not yet answered
        std::int64_t admitted_ms = std::numeric_limits<std::int64_t>::min() / 2;  // the latest admission
    };
    void _sweep(std::int64_t now_ms, double wall_seconds);

    double _rate;
    double _burst;
    double _address_rate;
    double _address_burst;
    int _daily_cap;
    double _reserve;
    AccountStore& _accounts;
    RateBudget _total;
    std::unordered_map<std::string, Address> _addresses;
    std::int64_t _last_sweep_ms = 0;
    std::int64_t _last_crowded_ms = 0;
    bool _swept = false;
};

}  // namespace korvane
