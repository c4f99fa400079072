#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <unordered_map>

namespace korvane {

// How many successful logins (or password changes) one key, an account or an address, may
// have per minute, with a burst. Each costs a slow hash; a person has a few a minute, a
// script with the right password as many as it is answered. What is not known before the
// hash is whether it succeeds, so one is taken when the work is asked for and given back
// when it fails or is given up: failures are the guess throttle's business, and a guesser
// without the password cannot use up the owner's allowance. One thread only.
class PasswordAllowance {
public:
    PasswordAllowance(double per_minute, double burst) : _per_minute(per_minute), _burst(burst) {}

    // 0 when the key has one left, otherwise the milliseconds until it has.
    std::int64_t wait_ms(const std::string& key, std::int64_t now_ms);
    // Takes one (the caller asked wait_ms() first: a key may be taken below one only by
    // the few requests of one moment).
    void take(const std::string& key, std::int64_t now_ms);
    // Gives back one taken for the key (the work failed or was not done).
    void give_back(const std::string& key, std::int64_t now_ms);
    // Forgets the keys whose allowance is whole again, which would start anew anyway.
    void forget_rested(std::int64_t now_ms);
    std::size_t keys() const { return _keys.size(); }

private:
    struct Level {
        double left = 0;
        std::int64_t at_ms = 0;
    };
    Level& _level(const std::string& key, std::int64_t now_ms);

    double _per_minute;
    double _burst;
    std::unordered_map<std::string, Level> _keys;
};

}  // namespace korvane
