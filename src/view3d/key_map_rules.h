#pragma once

// The rules of the on-screen keyboard's key maps, without widgets: which keys act as
// Shift, what a key turns, what SPACE and ENTER do, what a key shows, and how the
// answers of the key-map editor change the user's maps. The keyboard widget uses them,
// and so can the 3D tab, the battle screen and the Settings tab.

#include "core/settings_manager.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace korvane {

// A key name as the maps hold it: upper case ("q" -> "Q", ";" stays). Every lookup
// goes through it.
std::string key_name(std::string_view text);

// Text without leading and trailing white space, as the editor's fields are taken.
std::string stripped(std::string_view text);

// The puzzle types a keyboard shows maps for: "cube", "square1", "skewb", "pyraminx".
bool is_keyboard_puzzle_type(std::string_view puzzle_type);

// True for "SHIFT", for a key that key_map maps to "shift" in any letter case, and for a
// key listed in shift_keys.
bool is_shift_key(std::string_view key, const KeyMap& key_map, const std::vector<std::string>& shift_keys);

// Nothing for a Shift key. With with_shift and a key that shift_key_map holds, that
// map's move; otherwise key_map's move, or nothing. A key held with an empty move (a
// default key the user cleared) gives nothing.
std::optional<std::string> move_for_key(std::string_view key, bool with_shift, const KeyMap& key_map,
                                        const KeyMap& shift_key_map,
                                        const std::vector<std::string>& shift_keys);

// space_action for "SPACE", enter_action for "ENTER", nothing for any other key.
std::optional<std::string> action_for_special_key(std::string_view key, const std::string& space_action,
                                                  const std::string& enter_action);

// What SPACE or ENTER shows for its action: "Reset", "Scramble", "Scr'", "(none)", or a
// custom move as it stands.
std::string action_caption(const std::string& action);

// The small texts a key shows beside its name. SPACE and ENTER show their action; a
// Shift key shows nothing; any other key shows its move (unless empty or "shift") and
// the move of its Shift mapping (unless the Shift map lacks it). Empty means not shown.
struct KeyCaptions {
    std::string action;
    std::string move;
    std::string shift_move;
};
KeyCaptions key_captions(std::string_view key, const KeyMap& key_map, const KeyMap& shift_key_map,
                         const std::vector<std::string>& shift_keys, const std::string& space_action,
                         const std::string& enter_action);

// ---- the Shift dialog

// The answer of the Shift dialog: split at commas, each part stripped and upper-cased,
// empty parts dropped; nothing left gives ["SHIFT"].
std::vector<std::string> parse_shift_keys(std::string_view text);
// The list as the dialog shows it, joined by ", ".
std::string join_shift_keys(const std::vector<std::string>& keys);

// ---- the Space and Enter dialogs

// The presets offered for "SPACE" (reset, scr, scr', none) or "ENTER" (scr, reset,
// scr', none), in that order.
const std::vector<std::string>& action_presets(std::string_view special_key);

// The dialog's state: a preset and the custom move text.
struct ActionChoice {
    std::string preset;
    std::string custom_move;
};
// Where the dialog starts: the action when it is a preset, else "none" with the
// action in the text field.
ActionChoice choice_for_action(const std::string& action);
// What OK stores: with "none" and a text that is not blank, the stripped text; with
// "none" and no text, "none"; otherwise the preset.
std::string action_for_choice(const ActionChoice& choice);

// ---- the key-map editor

// The user's maps that the editor changes for a keyboard, and its texts.
struct KeyMapEditTarget {
    std::string puzzle_type = "cube";  // "cube", "square1", "skewb" or "pyraminx"
    int cube_size = 3;                 // cubes: the size whose map is edited
    bool skewb_sarah = true;           // Skewb: the Sarah maps, else the WCA maps
    std::string puzzle_label;          // "4x4", "Square-1", "Skewb (Sarah)", ...
    std::string normal_placeholder;
    std::string shift_placeholder;
};
// The target of a keyboard showing puzzle_type (any type but the three special puzzles
// counts as a cube) at cube_size, under the given Skewb notation.
KeyMapEditTarget key_map_edit_target(std::string_view puzzle_type, int cube_size,
                                     std::string_view skewb_notation_mode);

// The edited normal map: for cubes the size's map of key_maps_by_size (nullptr when the
// size has none yet), else the puzzle's own map.
const KeyMap* edited_key_map(const SettingsValues& settings, const KeyMapEditTarget& target);
// The edited Shift map: shift_key_map for cubes (all sizes share it), else the puzzle's.
const KeyMap& edited_shift_key_map(const SettingsValues& settings, const KeyMapEditTarget& target);

// Sets key to the stripped text; an empty text clears the key. A key that defaults holds
// is kept with the empty move, since the settings load fills missing default keys back
// in; any other key is removed.
void set_key_mapping(KeyMap& map, const std::string& key, std::string_view text,
                     const KeyMap* defaults = nullptr);

// Whether the editor may store a field's text for the target's puzzle: nothing (clears
// the key), a KeyAction word ("reset", "scr", "scr'", "none"), "shift", or one move the
// puzzle turns (for cubes one the target's size can make; Skewb moves in the target's
// notation). Anything else would be a key that does nothing.
bool is_key_mapping_accepted(const KeyMapEditTarget& target, std::string_view text);

// Takes the editor's two fields into the target's maps in settings. For cubes the
// size's map is created, from the map the keyboard showed for it, when the size has
// none; its cleared default keys are kept as empty moves (see set_key_mapping). The
// editor has checked the texts with is_key_mapping_accepted.
void apply_key_map_edit(SettingsValues& settings, const KeyMapEditTarget& target, const std::string& key,
                        std::string_view normal_text, std::string_view shift_text);

}  // namespace korvane
