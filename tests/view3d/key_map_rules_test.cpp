/*
 * Checks the rules between the on-screen keyboard and the puzzle: which move or action a key
 * gives, what its caption shows, how the Shift, Space and Enter dialogs turn text into settings
 * and back, and how key maps are edited. Lookup and caption tests read the same three constants,
 * so changing one entry shifts the expected values of several tables. Editor tests first resolve
 * puzzle type, size and notation into a KeyMapEditTarget, then use it to find, change or validate
 * maps. Tests that edit settings build their own SettingsValues, so no edit reaches another test.
 */
#include "view3d/key_map_rules.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace korvane {
namespace {

using Keys = std::vector<std::string>;

const KeyMap MAP = {{"J", "U"}, {"F", "U'"}, {"Q", "Shift"}, {"X", ""}, {"I", "R"}, {"P", "scr"}};
// Q has a move here although MAP makes it a Shift key: a lookup that read this map before testing
// for Shift keys would return "z" where the tests expect nothing.
const KeyMap SHIFT_MAP = {{"J", "u"}, {"F", ""}, {"Q", "z"}};
// W is in neither map, so the list alone can make it a Shift key.
const Keys SHIFT_KEYS = {"W"};

// ---------------------------------------------------------------- lookups

TEST(KeyMapLookup, shift_keys_are_shift_itself_keys_mapped_to_shift_and_listed_keys) {
    const struct {
        const char* key;
        bool shift;
    } cases[] = {
        {"SHIFT", true}, {"shift", true},  // the key itself, any case
        {"Q", true},     {"q", true},      // mapped to "Shift": the word in any case
        {"W", true},     {"w", true},      // listed in shift_keys
        {"J", false},    {"X", false},     {"Z", false}, {"SPACE", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        // X and Z separate two ways of not being Shift: X is mapped, but to an empty text, while Z
        // has no entry at all.
        EXPECT_EQ(is_shift_key(c.key, MAP, SHIFT_KEYS), c.shift);
    }
    // A listed name in lower case (assigned in memory, not loaded) still counts.
    EXPECT_TRUE(is_shift_key("E", MAP, {"e"}));
}

TEST(KeyMapLookup, a_key_resolves_through_the_shift_map_first_then_the_key_map) {
    const struct {
        const char* key;
        bool with_shift;
        // A cleared key must come back as nullopt, not as an optional holding "", so a caller
        // needs one test for "no move".
        std::optional<std::string> move;
    } cases[] = {
        {"J", false, "U"},
        {"j", false, "U"},           // names are upper-cased
        {"J", true, "u"},            // the Shift map holds J
        {"I", true, "R"},            // ... but not I: the key map's move
        {"F", true, std::nullopt},   // a Shift mapping cleared to "" gives no move
        {"P", false, "scr"},         // KeyAction words come back as they stand
        {"X", false, std::nullopt},  // a cleared default key
        {"Z", false, std::nullopt},  // no mapping
        {"Z", true, std::nullopt},
        {"Q", true, std::nullopt},   // a Shift key turns nothing, even where the Shift map has it
        {"W", false, std::nullopt},
        {"SHIFT", false, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.key) + (c.with_shift ? " with shift" : ""));
        EXPECT_EQ(move_for_key(c.key, c.with_shift, MAP, SHIFT_MAP, SHIFT_KEYS), c.move);
    }
}

TEST(KeyMapLookup, only_space_and_enter_have_actions) {
    // The second argument belongs to Space and the third to Enter. They differ in each call, so a
    // mix-up of the two would show, and the stored text comes back unchanged even when it is a
    // move such as "R2".
    EXPECT_EQ(action_for_special_key("SPACE", "reset", "scr"), "reset");
    EXPECT_EQ(action_for_special_key("space", "R2", "scr"), "R2");
    EXPECT_EQ(action_for_special_key("Enter", "reset", "scr'"), "scr'");
    EXPECT_EQ(action_for_special_key("J", "reset", "scr"), std::nullopt);
    EXPECT_EQ(action_for_special_key("SHIFT", "reset", "scr"), std::nullopt);
}

// ---------------------------------------------------------------- captions

TEST(KeyCaptions, each_key_shows_its_move_its_shift_move_or_its_action) {
    const struct {
        const char* key;
        std::string space_action;
        // The braces fill action, move and shift_move in that order, so {"", "U", "u"} means no
        // action, U alone and u with Shift.
        KeyCaptions shown;
    } cases[] = {
        {"J", "reset", {"", "U", "u"}},
        {"I", "reset", {"", "R", ""}},         // no Shift mapping
        {"X", "reset", {"", "", ""}},          // cleared: nothing
        {"Q", "reset", {"", "", ""}},          // mapped to "Shift": a Shift key shows nothing
        {"W", "reset", {"", "", ""}},          // listed Shift key
        {"SHIFT", "reset", {"", "", ""}},
        {"Z", "reset", {"", "", ""}},
        {"SPACE", "reset", {"Reset", "", ""}},
        {"SPACE", "scr", {"Scramble", "", ""}},
        {"SPACE", "scr'", {"Scr'", "", ""}},
        {"SPACE", "none", {"(none)", "", ""}},
        {"SPACE", "R2", {"R2", "", ""}},       // a custom move as it stands
        {"ENTER", "reset", {"Scramble", "", ""}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.key) + " / " + c.space_action);
        // Enter's action is fixed at "scr" while Space's varies. The ENTER row passes "reset" for
        // Space and still expects "Scramble", which proves that each special key reads its own
        // argument.
        const KeyCaptions got = key_captions(c.key, MAP, SHIFT_MAP, SHIFT_KEYS, c.space_action, "scr");
        EXPECT_EQ(got.action, c.shown.action);
        EXPECT_EQ(got.move, c.shown.move);
        EXPECT_EQ(got.shift_move, c.shown.shift_move);
    }
    // A lower-case "shift" word makes a Shift key too.
    EXPECT_EQ(key_captions("A", {{"A", "shift"}}, {}, {}, "reset", "scr").move, "");
}

// ---------------------------------------------------------------- the Shift dialog

TEST(ShiftKeyAnswer, is_split_at_commas_stripped_upper_cased_and_never_empty) {
    const struct {
        const char* text;
        Keys keys;
    } cases[] = {
        {"Q, W", {"Q", "W"}},
        {" q ,, w ,", {"Q", "W"}},
        {"SHIFT, ;", {"SHIFT", ";"}},
        {"shift", {"SHIFT"}},
        {"", {"SHIFT"}},
        {" , ,", {"SHIFT"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(parse_shift_keys(c.text), c.keys);
    }
    EXPECT_EQ(join_shift_keys({"SHIFT", "Q", "W"}), "SHIFT, Q, W");
    // Joining no keys gives "", which parse_shift_keys reads as SHIFT, so an empty list does not
    // survive a round trip the way Q and W do below.
    EXPECT_EQ(join_shift_keys({}), "");
    EXPECT_EQ(parse_shift_keys(join_shift_keys({"Q", "W"})), (Keys{"Q", "W"}));
}

// ---------------------------------------------------------------- the Space and Enter dialogs

TEST(ActionDialogChoice, offers_the_presets_in_each_keys_order) {
    // The vectors are compared in order: Space starts with "reset" and Enter with "scr", though
    // both offer the same four words.
    EXPECT_EQ(action_presets("SPACE"), (Keys{"reset", "scr", "scr'", "none"}));
    EXPECT_EQ(action_presets("ENTER"), (Keys{"scr", "reset", "scr'", "none"}));
}

// Any text that isn't exactly a preset becomes the custom move under "none". "Scr" therefore
// counts as custom because of its capital, while "" gives "none" with an empty custom field.
TEST(ActionDialogChoice, starts_at_a_preset_or_at_none_with_the_custom_move) {
    const struct {
        const char* action;
        const char* preset;
        const char* custom;
    } cases[] = {
        {"reset", "reset", ""}, {"scr", "scr", ""}, {"scr'", "scr'", ""},
        {"none", "none", ""},   {"R2", "none", "R2"}, {"Scr", "none", "Scr"},  // presets match only as written
        {"", "none", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.action);
        const ActionChoice got = choice_for_action(c.action);
        EXPECT_EQ(got.preset, c.preset);
        EXPECT_EQ(got.custom_move, c.custom);
    }
}

// This is the way back from choice_for_action: "R2" opens as none plus "R2" and is stored as "R2"
// again. Blank custom text leaves "none", so an action that was "" before the dialog is stored as
// "none" after OK.
TEST(ActionDialogChoice, ok_stores_the_preset_or_the_stripped_custom_move) {
    const struct {
        const char* preset;
        const char* custom;
        const char* stored;
    } cases[] = {
        {"none", "R2", "R2"},  {"none", "  U' ", "U'"}, {"none", "", "none"},
        {"none", "   ", "none"}, {"scr", "R2", "scr"},  // the text counts only with none
        {"reset", "", "reset"}, {"scr'", "", "scr'"},
    };
    for (const auto& c : cases) {
        // Quotes around the custom text keep blanks visible in a failure message.
        SCOPED_TRACE(std::string(c.preset) + " + '" + c.custom + "'");
        EXPECT_EQ(action_for_choice({c.preset, c.custom}), c.stored);
    }
}

// ---------------------------------------------------------------- the key-map editor

TEST(KeyMapEditTarget, follows_the_puzzle_and_the_skewb_notation) {
    const struct {
        const char* type;
        int size;
        const char* notation;
        const char* edited_type;
        const char* label;
        const char* normal_placeholder;
        const char* shift_placeholder;
    } cases[] = {
        {"cube", 4, "sarah", "cube", "4x4", "e.g. R, U', M2 (empty to clear, 'shift' for shift key)",
         "e.g. r, u', Rw (empty to clear)"},
        {"cube", 7, "wca", "cube", "7x7", "e.g. R, U', M2 (empty to clear, 'shift' for shift key)",
         "e.g. r, u', Rw (empty to clear)"},
        {"square1", 3, "sarah", "square1", "Square-1", "e.g. (1,0), (-1,0), /, y, x (empty to clear)",
         "e.g. /' (empty to clear)"},
        {"skewb", 3, "sarah", "skewb", "Skewb (Sarah)", "e.g. R, U', L, B (empty to clear)",
         "e.g. R', U, L', B (empty to clear)"},
        {"skewb", 3, "wca", "skewb", "Skewb (WCA)", "e.g. R, U', L, B (empty to clear)",
         "e.g. R', U, L', B (empty to clear)"},
        {"pyraminx", 3, "sarah", "pyraminx", "Pyraminx", "e.g. R, U', L, B, [u], [r]' (empty to clear)",
         "e.g. r, u', l, b (tip only, empty to clear)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.type) + " " + c.notation);
        const KeyMapEditTarget t = key_map_edit_target(c.type, c.size, c.notation);
        EXPECT_EQ(t.puzzle_type, c.edited_type);
        EXPECT_EQ(t.puzzle_label, c.label);
        EXPECT_EQ(t.normal_placeholder, c.normal_placeholder);
        EXPECT_EQ(t.shift_placeholder, c.shift_placeholder);
    }
}

// Maps are compared by address, not by content. Two maps can hold equal entries, for example the
// Shift maps of both skewb notations by default, and a content check would then miss an edit aimed
// at the wrong one.
TEST(KeyMapEditTarget, names_the_users_maps_of_each_puzzle) {
    SettingsValues s;
    const struct {
        const char* type;
        int size;
        const char* notation;
        // These pointers lead into s, so the loop has to pass that same object and leave its maps
        // unchanged.
        const KeyMap* normal;
        const KeyMap* shifted;
    } cases[] = {
        {"cube", 2, "sarah", s.key_maps_by_size.get(2), &s.shift_key_map},
        {"cube", 5, "sarah", s.key_maps_by_size.get(5), &s.shift_key_map},
        {"square1", 3, "sarah", &s.square1_key_map, &s.square1_shift_key_map},
        {"skewb", 3, "sarah", &s.skewb_sarah_key_map, &s.skewb_sarah_shift_key_map},
        {"skewb", 3, "wca", &s.skewb_key_map, &s.skewb_shift_key_map},
        {"pyraminx", 3, "wca", &s.pyraminx_key_map, &s.pyraminx_shift_key_map},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.type) + " " + std::to_string(c.size) + " " + c.notation);
        const KeyMapEditTarget t = key_map_edit_target(c.type, c.size, c.notation);
        EXPECT_EQ(edited_key_map(s, t), c.normal);
        EXPECT_EQ(&edited_shift_key_map(s, t), c.shifted);
    }
}

// Clearing has two outcomes. With defaults given, a key found in them stays with "", as J does; a
// key not in them is erased. With nullptr there is nothing to look up, so J is erased as well.
TEST(KeyMapEdit, sets_a_stripped_move_and_keeps_cleared_default_keys_as_empty) {
    const KeyMap defaults = {{"J", "U"}, {"F", "U'"}};
    const struct {
        const char* name;
        const char* key;
        const char* text;
        bool with_defaults;
        KeyMap after;
    } cases[] = {
        {"set a new key", "Z", "R2", true, {{"J", "U"}, {"F", "U'"}, {"Z", "R2"}}},
        {"replace, stripped", "J", "  y' ", true, {{"J", "y'"}, {"F", "U'"}}},
        {"clear a default key", "J", "", true, {{"J", ""}, {"F", "U'"}}},
        {"clear with blanks", "J", "   ", true, {{"J", ""}, {"F", "U'"}}},
        {"clear without defaults", "J", "", false, {{"F", "U'"}}},
        {"clear a missing key", "Z", "", true, {{"J", "U"}, {"F", "U'"}}},
        {"words are taken as they are", "F", "shift", true, {{"J", "U"}, {"F", "shift"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh copy for each case, since set_key_mapping changes the map in place.
        KeyMap map = defaults;
        set_key_mapping(map, c.key, c.text, c.with_defaults ? &defaults : nullptr);
        EXPECT_EQ(map, c.after);
        // Asks directly whether the key is present, because a key kept as "" and a key removed are
        // the two results this test has to tell apart.
        EXPECT_EQ(map.contains(c.key), c.after.contains(c.key));
    }
    // A non-default key that the user added and then clears goes away.
    KeyMap map = defaults;
    set_key_mapping(map, "Z", "R2", &defaults);
    set_key_mapping(map, "Z", "", &defaults);
    EXPECT_FALSE(map.contains("Z"));
}

TEST(KeyMapEdit, a_cube_edit_changes_its_sizes_map_and_the_shared_shift_map) {
    SettingsValues s;
    const SettingsValues before;
    // The key is given in lower case and the move with blanks around it; the checks below find
    // them as "U" and "R2", so both are normalized before storing.
    apply_key_map_edit(s, key_map_edit_target("cube", 4, "sarah"), "u", " R2 ", "Rw'");
    EXPECT_EQ(s.key_maps_by_size.at(4).at("U"), "R2");
    // The Shift map carries no size: a Shift move set while editing the 4x4 holds for the other
    // cubes too.
    EXPECT_EQ(s.shift_key_map.at("U"), "Rw'");
    for (int size : {2, 3, 5, 6, 7}) EXPECT_EQ(s.key_maps_by_size.at(size), before.key_maps_by_size.at(size)) << size;
    // key_map is the fallback for sizes without their own map, so an edit to a size that has one
    // must leave it alone.
    EXPECT_EQ(s.key_map, before.key_map);

    // Clearing: a default key of the size stays as "", the Shift mapping goes.
    apply_key_map_edit(s, key_map_edit_target("cube", 4, "sarah"), "U", "", "");
    // The word "absent" would appear if the key were missing, which separates removal from a kept
    // empty mapping.
    EXPECT_EQ(s.key_maps_by_size.at(4).value_or("U", "absent"), "");
    EXPECT_FALSE(s.shift_key_map.contains("U"));
    // "T" is no default key of the 2x2x2: it is removed, not kept empty.
    apply_key_map_edit(s, key_map_edit_target("cube", 2, "sarah"), "T", "x", "");
    apply_key_map_edit(s, key_map_edit_target("cube", 2, "sarah"), "T", "", "");
    EXPECT_FALSE(s.key_maps_by_size.at(2).contains("T"));
}

// The edit copies the whole fallback map for the size before setting J. Starting from an empty map
// instead would lose the other keys at the first edit.
TEST(KeyMapEdit, a_size_without_a_map_gets_one_from_the_fallback_map) {
    SettingsValues s;
    s.key_maps_by_size.erase(6);
    apply_key_map_edit(s, key_map_edit_target("cube", 6, "sarah"), "J", "R2", "");
    KeyMap expected = s.key_map;
    // insert_or_assign replaces J if the fallback map already has it, where a plain insert would
    // keep the old move.
    expected.insert_or_assign("J", "R2");
    EXPECT_EQ(s.key_maps_by_size.at(6), expected);
}

TEST(KeyMapEdit, special_puzzles_edit_their_own_maps_and_remove_cleared_keys) {
    SettingsValues s;
    apply_key_map_edit(s, key_map_edit_target("skewb", 3, "wca"), "J", "B", "b'");
    EXPECT_EQ(s.skewb_key_map.at("J"), "B");
    EXPECT_EQ(s.skewb_shift_key_map.at("J"), "b'");
    // "F" and "f" are the default Sarah mappings of J, so changing those defaults means changing
    // these two lines.
    EXPECT_EQ(s.skewb_sarah_key_map.at("J"), "F");  // the other notation keeps its maps
    EXPECT_EQ(s.skewb_sarah_shift_key_map.at("J"), "f");

    // Both texts are empty, so the key leaves both maps, unlike the cube test above, where a
    // cleared default key stays as "".
    apply_key_map_edit(s, key_map_edit_target("square1", 3, "sarah"), "/", "", "");
    EXPECT_FALSE(s.square1_key_map.contains("/"));  // a replaced map: removal lasts
    EXPECT_FALSE(s.square1_shift_key_map.contains("/"));

    apply_key_map_edit(s, key_map_edit_target("pyraminx", 3, "sarah"), "z", "[l]'", "");
    EXPECT_EQ(s.pyraminx_key_map.at("Z"), "[l]'");
    // Placed after all three edits, so it covers skewb, Square-1 and Pyraminx together.
    EXPECT_EQ(s.shift_key_map, SettingsValues().shift_key_map);  // the cube's Shift map is untouched
}

}  // namespace
}  // namespace korvane

namespace korvane {
namespace {

// Every move of the default maps is one its puzzle turns: the editor must take each back.
TEST(KeyMappingAccepted, every_default_mapping_is_accepted_for_its_puzzle) {
    using S = SettingsValues;
    struct Case {
        const char* what;
        KeyMapEditTarget target;
        // A reference, not a copy: the maps returned by the DEFAULT_ functions have to outlive the
        // table.
        const KeyMap& map;
    };
    std::vector<Case> cases = {
        {"square1", key_map_edit_target("square1", 3, "wca"), S::DEFAULT_SQUARE1_KEY_MAP()},
        {"square1 shift", key_map_edit_target("square1", 3, "wca"), S::DEFAULT_SQUARE1_SHIFT_KEY_MAP()},
        {"skewb wca", key_map_edit_target("skewb", 3, "wca"), S::DEFAULT_SKEWB_KEY_MAP()},
        // (The WCA Shift map is the Sarah one, whose f and f' the WCA notation does not turn;
        // the editor leaves a text it was opened with alone.)
        {"skewb sarah", key_map_edit_target("skewb", 3, "sarah"), S::DEFAULT_SKEWB_SARAH_KEY_MAP()},
        {"skewb sarah shift", key_map_edit_target("skewb", 3, "sarah"), S::DEFAULT_SKEWB_SARAH_SHIFT_KEY_MAP()},
        {"pyraminx", key_map_edit_target("pyraminx", 3, "wca"), S::DEFAULT_PYRAMINX_KEY_MAP()},
        {"pyraminx shift", key_map_edit_target("pyraminx", 3, "wca"), S::DEFAULT_PYRAMINX_SHIFT_KEY_MAP()},
        {"cube shift", key_map_edit_target("cube", 3, "wca"), S::DEFAULT_SHIFT_KEY_MAP()},
    };
    // Cube sizes are added in a loop, each paired with a target of its own size, because a move's
    // validity depends on the size; entries outside 2 to 7 are skipped.
    for (const auto& [size, map] : S::DEFAULT_KEY_MAPS_BY_SIZE())
        if (size >= 2 && size <= 7) cases.push_back({"cube of its size", key_map_edit_target("cube", size, "wca"), map});
    for (const Case& c : cases) {
        // The size is part of the trace because all rows added by the loop share one name.
        SCOPED_TRACE(std::string(c.what) + " " + std::to_string(c.target.cube_size));
        for (const auto& [key, move] : c.map) EXPECT_TRUE(is_key_mapping_accepted(c.target, move)) << key << " " << move;
    }
}

// A text must be one whole move or one whole word: "R U" and "RU" fail as two moves, "rese" as a
// cut-off word. The same text can change its answer with the target: M passes on size 3 but not on
// size 2, which has no middle layer, and F passes for the skewb in Sarah notation but not in WCA.
TEST(KeyMappingAccepted, only_moves_of_the_puzzle_and_the_key_words_are_taken) {
    struct Case {
        const char* type;
        int size;
        const char* notation;
        const char* text;
        bool accepted;
    };
    const Case cases[] = {
        // words and an empty field (clears the key), for every puzzle
        {"cube", 3, "wca", "", true},        {"cube", 3, "wca", "  ", true},
        {"cube", 3, "wca", "reset", true},   {"square1", 3, "wca", "scr'", true},
        {"skewb", 3, "sarah", "none", true}, {"pyraminx", 3, "wca", "scr", true},
        {"cube", 3, "wca", "shift", true},   {"cube", 3, "wca", "Shift", true},
        // cube moves, and what a size cannot do
        {"cube", 3, "wca", " R2 ", true},    {"cube", 3, "wca", "M", true},
        {"cube", 3, "wca", "x'", true},      {"cube", 5, "wca", "3Rw", true},
        {"cube", 2, "wca", "M", false},      {"cube", 3, "wca", "XYZ!!", false},
        {"cube", 3, "wca", "R U", false},    {"cube", 3, "wca", "RU", false},
        {"cube", 3, "wca", "Q", false},      {"cube", 3, "wca", "rese", false},
        // special puzzles: their own notation only
        {"square1", 3, "wca", "/", true},    {"square1", 3, "wca", "(1,0)", true},
        {"square1", 3, "wca", "R", false},   {"square1", 3, "wca", "XYZ!!", false},
        {"skewb", 3, "wca", "R", true},      {"skewb", 3, "wca", "F", false},
        {"skewb", 3, "sarah", "F", true},    {"skewb", 3, "sarah", "XYZ!!", false},
        {"pyraminx", 3, "wca", "[u]", true}, {"pyraminx", 3, "wca", "M2", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.type) + " " + std::to_string(c.size) + " " + c.notation + " '" + c.text + "'");
        EXPECT_EQ(is_key_mapping_accepted(key_map_edit_target(c.type, c.size, c.notation), c.text), c.accepted);
    }
}

}  // namespace
}  // namespace korvane
