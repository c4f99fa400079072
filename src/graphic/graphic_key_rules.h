#pragma once

// What a key does on the Graphic Mode tab, without widgets: the tab hands over the
// key event's facts and the key maps shown, and gets back one action to carry out.
// Key maps are keyed by the upper-case text of the unshifted key; with Shift held Qt
// reports the shifted symbol's code, which the unmap table turns back into the key
// the user pressed.

#include "core/settings_manager.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace korvane {

// The text of the physical key under a shifted symbol ("!" -> "1"), or nothing when
// the code is no shifted symbol of the table. The table covers a US layout and the
// Japanese one at once (Key_Plus is Shift+; there, Key_Equal stands for itself).
std::optional<std::string> shift_unmapped_key(int qt_key);

// The key text that key maps use for a key event: the unmapped key with Shift held,
// else Qt's portable text of the code in upper case ("A", ";", "F1").
std::string resolve_physical_key(int qt_key, bool shift_held);

// The ten codes left to the default widget handling: the Right arrow and the
// input-method keys.
bool is_pass_through_key(int qt_key);

enum class GraphicKeyKind {
    IGNORED,          // an auto-repeat: nothing at all
    PASS_ON,          // default widget handling (text focus, pass-through codes)
    TREE_MOVE_UP,     // F1 with a current tree item
    TREE_MOVE_DOWN,   // F2
    TREE_MOVE_OUT,    // F3
    SHIFT_ON,         // the keyboard's Shift state on
    RESET_TO_SOLVED,  // "scr'" and Shift+Space
    RETRY,            // "reset"
    NEXT_SCRAMBLE,    // "scr"
    NOTHING,          // "none", an empty action, an unmapped key
    MOVE,             // a puzzle move, in `move`
};

struct GraphicKeyAction {
    GraphicKeyKind kind = GraphicKeyKind::NOTHING;
    std::string move;
    // The key to light on the on-screen keyboard, when the press looked one up.
    std::optional<std::string> lit_key;
    friend bool operator==(const GraphicKeyAction&, const GraphicKeyAction&) = default;
};

// The facts of one key event that decide its meaning.
struct GraphicKeyEvent {
    int key = 0;                       // Qt::Key code
    bool shift = false;                // Shift in the event's modifiers
    bool auto_repeat = false;
    bool text_focus = false;           // a text field or editor holds the focus
    bool tree_has_current_item = false;
};

// The maps and actions that a press is looked up in.
struct GraphicKeyBindings {
    KeyMap key_map;
    KeyMap shift_key_map;
    std::vector<std::string> shift_keys;
    std::string space_action = "reset";
    std::string enter_action = "scr";
    bool keyboard_shift_pressed = false;  // the on-screen keyboard's own Shift state
};

// The bindings of a puzzle from the settings: cubes by size, Skewb by the settings'
// notation, and the Space and Enter actions.
GraphicKeyBindings graphic_key_bindings(const SettingsValues& settings, const std::string& puzzle_type,
                                        int cube_size);

// A KeyAction word as a kind. Key-map words match in any letter case, the Space and
// Enter actions only as written; "none" and an empty text do nothing, anything else
// is a move.
GraphicKeyAction action_for_word(const std::string& word, bool any_case);

GraphicKeyAction resolve_key_press(const GraphicKeyEvent& event, const GraphicKeyBindings& bindings);

// A release: the key to unlight (absent for auto-repeats and for the Shift key
// itself) and whether the keyboard's Shift state goes off.
struct GraphicKeyRelease {
    std::optional<std::string> unlit_key;
    bool shift_off = false;
    friend bool operator==(const GraphicKeyRelease&, const GraphicKeyRelease&) = default;
};
GraphicKeyRelease resolve_key_release(const GraphicKeyEvent& event, const GraphicKeyBindings& bindings);

}  // namespace korvane
