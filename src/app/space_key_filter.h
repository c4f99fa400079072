#pragma once

#include <cstdint>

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

}  // namespace korvane
