#pragma once

#include <cstdint>
#include <optional>

namespace korvane {

// What the application-wide key filter does with one event.
enum class SpaceKeyAction {
    PASS,           // the event goes on to its receiver
    SWALLOW,        // consumed, nothing else happens (auto-repeated Space)
    TIMER_PRESS,    // consumed, the timer logic gets a key press
    TIMER_RELEASE,  // consumed, the timer logic gets a key release
};

struct KeyEventFacts {
    bool is_input_method_event = false;  // input-method events and queries
    bool is_key_press = false;
    bool is_key_release = false;
    int key = 0;                         // Qt key code
    std::uint32_t native_virtual_key = 0;
    bool auto_repeat = false;
    bool focus_is_text_field = false;    // line edit, text edit, plain text edit or derived
    bool timer_tab_current = false;
    bool main_window_active = true;      // a modal dialog keeps Space for itself
};

// The routing rules of the global Space key.
SpaceKeyAction route_key_event(const KeyEventFacts& facts);

// Tells a held key from real presses and releases, whatever the platform flags. An X
// server repeats a held key as release/press pairs with one timestamp, and Qt flags them
// only when it sees both at once, so an unflagged release may still be half of a repeat:
// a press whose timestamp lies within PAIR_WINDOW_MS of it (when neither carries one: that
// arrives within PAIR_WINDOW_MS of it) continues the hold. A release therefore waits RELEASE_WAIT_MS before it counts (see the window's
// key filter), and counts at the instant it arrived.
class HeldKeyGuard {
public:
    static constexpr std::int64_t PAIR_WINDOW_MS = 5;
    static constexpr std::int64_t RELEASE_WAIT_MS = 20;
    // A second press without a release between repeats the first only this soon after
    // it; later, the release was lost (it went to another window) and the press is real.
    static constexpr std::int64_t HELD_REPEAT_GAP_MS = 1000;

    struct KeyInstant {
        std::uint64_t timestamp_ms = 0;  // the platform's event time; 0 when unknown
        std::int64_t arrival_ms = 0;     // monotonic clock when the event was seen
    };

    // True when the press only repeats a key that is held down. A press that pairs with
    // the last release also takes that release back (release_taken_back()).
    bool press_repeats(bool flagged_auto_repeat, KeyInstant at);
    // True when the release is a real one: the key went up, unless a press pairs with it.
    bool release_is_real(bool flagged_auto_repeat, KeyInstant at);
    // The last press_repeats() call paired with the release before it.
    bool release_taken_back() const { return _taken_back; }
    bool is_down() const { return _down; }

private:
    bool _down = false;
    bool _taken_back = false;
    std::int64_t _last_press_ms = 0;
    std::optional<KeyInstant> _last_release;
};

}  // namespace korvane
