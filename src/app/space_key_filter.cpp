#include "app/space_key_filter.h"

#include <Qt>

namespace korvane {

namespace {

bool is_input_method_key(int key) {
    return (key >= 16781600 && key <= 16781606) || (key >= 16781616 && key <= 16781618) ||
           (key >= 16777312 && key <= 16777315);
}

// Windows virtual keys of input-method processing, Kana, Kanji, convert, non-convert,
// accept, mode change and the OEM keys of Japanese keyboards.
bool is_input_method_native_key(std::uint32_t vk) {
    switch (vk) {
    case 229: case 21: case 25: case 28: case 29: case 30: case 31: case 242: case 243: case 244:
        return true;
    default:
        return false;
    }
}

}  // namespace

SpaceKeyAction route_key_event(const KeyEventFacts& f) {
    if (f.is_input_method_event) return SpaceKeyAction::PASS;
    if (!f.is_key_press && !f.is_key_release) return SpaceKeyAction::PASS;
    if (is_input_method_key(f.key) || f.key == 0 || f.key == Qt::Key_unknown ||
        is_input_method_native_key(f.native_virtual_key) || f.focus_is_text_field)
        return SpaceKeyAction::PASS;
    if (f.key != Qt::Key_Space) return SpaceKeyAction::PASS;
    if (f.is_key_press) {
        if (f.auto_repeat) return SpaceKeyAction::SWALLOW;
        if (f.timer_tab_current && f.main_window_active) return SpaceKeyAction::TIMER_PRESS;
        return SpaceKeyAction::PASS;
    }
    if (!f.auto_repeat && f.timer_tab_current && f.main_window_active) return SpaceKeyAction::TIMER_RELEASE;
    return SpaceKeyAction::PASS;
}

bool HeldKeyGuard::press_repeats(bool flagged_auto_repeat, KeyInstant at) {
    _taken_back = false;
    bool repeats = flagged_auto_repeat;
    if (!repeats && _down && at.arrival_ms - _last_press_ms <= HELD_REPEAT_GAP_MS) repeats = true;
    if (!repeats && _last_release) {
        const KeyInstant& up = *_last_release;
        // The platform's times when both events carry one, else the moments we saw them.
        const bool timed = at.timestamp_ms != 0 && up.timestamp_ms != 0;
        const std::uint64_t apart =
            timed ? (at.timestamp_ms > up.timestamp_ms ? at.timestamp_ms - up.timestamp_ms
                                                       : up.timestamp_ms - at.timestamp_ms)
                  : static_cast<std::uint64_t>(at.arrival_ms > up.arrival_ms ? at.arrival_ms - up.arrival_ms
                                                                             : up.arrival_ms - at.arrival_ms);
        if (apart <= static_cast<std::uint64_t>(PAIR_WINDOW_MS)) repeats = _taken_back = true;
    }
    _last_release.reset();
    _down = true;
    _last_press_ms = at.arrival_ms;
    return repeats;
}

bool HeldKeyGuard::release_is_real(bool flagged_auto_repeat, KeyInstant at) {
    if (flagged_auto_repeat) return false;
    _down = false;
    _last_release = at;
    return true;
}

}  // namespace korvane
