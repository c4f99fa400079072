#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>

namespace korvane {

// How often each user may change what its followers and the lobby see (hiding, its
// display name): every change costs the server a friend list per online follower, so a
// few a minute, as a person makes them, and no more. Kept per account, so that a new
// connection starts with the allowance the old one left.
class ChangeAllowance {
public:
    ChangeAllowance(double per_minute, double burst) : _per_minute(per_minute), _burst(burst) {}

    // Takes one change for the user: 0 when it may go, otherwise the milliseconds until
    // the next one may (and nothing is taken).
    std::int64_t take(const std::string& user_key, std::int64_t now_ms);
    // What take() would answer, without taking: for a change that may still be refused.
    std::int64_t wait_ms(const std::string& user_key, std::int64_t now_ms);
    // Forgets the users whose allowance is whole again, who would start anew anyway.
    void forget_rested(std::int64_t now_ms);
    std::size_t users() const { return _users.size(); }

private:
    struct Level {
        double changes = 0;
        std::int64_t at_ms = 0;
    };
    double _level(Level& l, std::int64_t now_ms) const;
    std::int64_t _wait_ms(double level) const;

    double _per_minute;
    double _burst;
    std::unordered_map<std::string, Level> _users;
};

}  // namespace korvane
