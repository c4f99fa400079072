#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>
#include <string>
#include <unordered_map>
#include <vector>

namespace korvane {

// The refusal of a try that the throttle did not admit, whatever the secret.
inline constexpr const char* TOO_MANY_WRONG_PASSWORDS = "Too many wrong passwords; please wait a moment and try again.";

// Slows down the guessing of secrets: account passwords, room passwords, the server
// password, the administrator password. Each try names the secret it aims at (its target:
// "this account", "this room") and who makes it (its guessers: the peer's address, the
// account it is logged in with). Failures are counted per target and per guesser; past a
// few free ones every further try is answered later, the wait doubling with each failure
// up to a cap, and a key over its free failures has one try pending at a time: a second
// one meanwhile is refused at once. Tries are never answered early by opening more
// connections, since the keys are not connections.
//
// A per-target wait alone would lock the owner out of an account under attack. So a
// guesser with no failure of its own (a fresh address: the owner's phone, the owner's
// home) waits at most `trusted_max_delay_ms` for the target and is not refused by the
// target's pending try. An attacker's address is trusted only until its first failure;
// and on a target past its free failures the tries of trusted guessers take turns a
// `trusted_max_delay_ms` apart, so that many fresh addresses still make no more than
// one guess a second there.
//
// It only decides when a try may be answered; the caller waits (a timer, never a blocked
// thread) and reports the outcome with settle(). Time is the caller's monotonic clock.
class GuessThrottle {
public:
    struct Policy {
        int free_failures = 5;             // failures of one key before any wait
        std::int64_t first_delay_ms = 250;  // after the first failure past them; doubles
        std::int64_t max_delay_ms = 30000;
        int trusted_below = 1;             // a guesser with fewer failures is trusted
        std::int64_t trusted_max_delay_ms = 1000;
        std::int64_t forget_ms = 3600000;  // a key with no failure for this long is forgotten
        std::size_t max_keys = 200000;     // beyond it the keys quiet the longest go first
    };
    struct Ticket {
        bool admitted = false;
        std::int64_t due_ms = 0;  // the answer is not given before
        std::uint64_t id = 0;     // for settle(); 0 when refused
        // Refused only because keys without a failure have their free tries pending (many
        // people behind one address logging in at once): the try may be asked again once
        // those are answered, instead of being answered as a guess.
        bool held = false;
        // Refused, and nothing kept, only because it could not be answered before the
        // caller's latest time: due_ms says when it would have been.
        bool too_late = false;
    };

    GuessThrottle();
    explicit GuessThrottle(Policy policy);

    // One try at `target` by `guessers`. Refused (and nothing kept) while one of the keys
    // has tries pending that, with its failures, reach its free failures (held when none of
    // those keys has a failure and the target does not refuse); otherwise admitted and
    // pending until settled.
    // A try that would be due after `latest_due_ms` is refused as too late, with nothing
    // kept, so that a caller whose peer would not wait that long can say when to come back.
    Ticket admit(const std::string& target, const std::vector<std::string>& guessers, std::int64_t now_ms,
                 std::int64_t latest_due_ms = INT64_MAX);
    // The outcome of an admitted try: a failure counts for its target and every guesser;
    // a success, or a try given up without an answer, counts for nothing.
    void settle(std::uint64_t ticket, bool failed, std::int64_t now_ms);
    // Forgets the keys with nothing pending and no failure for forget_ms.
    void forget_quiet(std::int64_t now_ms);

    // Failures counted for one key (tests, the bench's checks).
    int failures(const std::string& key) const;
    std::size_t key_count() const { return _keys.size(); }
    const Policy& policy() const { return _policy; }
    // The wait after so many failures of one key.
    std::int64_t delay_after(int failures) const;

private:
    struct Key {
        int failures = 0;
        int pending = 0;
        int gated_pending = 0;  // tries on a target by guessers that were not trusted
        std::int64_t last_failure_ms = 0;
        std::int64_t next_ms = 0;  // no answer before this
        std::int64_t trusted_next_ms = 0;  // no trusted guesser's answer before this
    };
    struct Try {
        std::string target;
        std::vector<std::string> guessers;
        bool gated = false;
    };

    Key* _find(const std::string& key);
    void _release(const std::string& key, bool failed, bool gated, std::int64_t now_ms);
    void _make_room(std::int64_t now_ms);

    Policy _policy;
    std::unordered_map<std::string, Key> _keys;
    std::unordered_map<std::uint64_t, Try> _tries;
    std::uint64_t _next_ticket = 1;
};

}  // namespace korvane
