#include "graphic/graphic_key_rules.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace korvane {
namespace {

// Every entry of the Shift unmap table, including the two layouts it serves at once:
// Key_Colon (US Shift+;) and Key_Plus (Japanese Shift+;) both give ";", Key_Equal stays.
TEST(GraphicKeyRules, the_shift_unmap_table_gives_back_the_physical_key) {
    struct Row {
        int key;
        const char* text;
    };
    const std::vector<Row> table = {
        {Qt::Key_Exclam, "1"},     {Qt::Key_At, "2"},         {Qt::Key_NumberSign, "3"}, {Qt::Key_Dollar, "4"},
        {Qt::Key_Percent, "5"},    {Qt::Key_AsciiCircum, "6"}, {Qt::Key_Ampersand, "7"},  {Qt::Key_Asterisk, "8"},
        {Qt::Key_ParenLeft, "9"},  {Qt::Key_ParenRight, "0"}, {Qt::Key_Less, ","},       {Qt::Key_Greater, "."},
        {Qt::Key_Question, "/"},   {Qt::Key_Colon, ";"},      {Qt::Key_Plus, ";"},       {Qt::Key_BraceLeft, "["},
        {Qt::Key_BraceRight, "]"}, {Qt::Key_Bar, "\\"},       {Qt::Key_QuoteDbl, "'"},   {Qt::Key_AsciiTilde, "`"},
        {Qt::Key_Underscore, "-"}, {Qt::Key_Equal, "="},
    };
    for (const Row& r : table) {
        SCOPED_TRACE(r.text);
        EXPECT_EQ(shift_unmapped_key(r.key), std::optional<std::string>(r.text));
        EXPECT_EQ(resolve_physical_key(r.key, true), r.text);
    }
    EXPECT_FALSE(shift_unmapped_key(Qt::Key_A));
    EXPECT_FALSE(shift_unmapped_key(Qt::Key_Semicolon));
}

TEST(GraphicKeyRules, key_texts_are_the_portable_text_in_upper_case) {
    struct Case {
        int key;
        bool shift;
        const char* text;
    };
    const Case cases[] = {
        {Qt::Key_A, false, "A"},      {Qt::Key_A, true, "A"},         {Qt::Key_Semicolon, false, ";"},
        {Qt::Key_F1, false, "F1"},    {Qt::Key_Exclam, false, "!"},   {Qt::Key_Left, false, "LEFT"},
        {Qt::Key_Slash, false, "/"},  {Qt::Key_Period, true, "."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(resolve_physical_key(c.key, c.shift), c.text);
    }
}

GraphicKeyBindings bindings() {
    GraphicKeyBindings b;
    b.key_map = KeyMap{{"I", "R"}, {"1", "M2"}, {"F1", "D2"}, {"LEFT", "L"}, {"C", "SCR"},  {"V", "Scr'"},
                       {"N", "None"}, {"B", "Reset"}, {"Z", "shift"}, {"E", ""}, {";", "y"}};
    b.shift_key_map = KeyMap{{"I", "r"}, {"1", "E2"}};
    b.shift_keys = {"SHIFT", "X"};
    b.space_action = "reset";
    b.enter_action = "scr";
    return b;
}

GraphicKeyAction act(GraphicKeyKind kind, std::string move = {}, std::optional<std::string> lit = std::nullopt) {
    return GraphicKeyAction{kind, std::move(move), std::move(lit)};
}

// The order of the press rules: the first that applies decides.
TEST(GraphicKeyRules, a_press_resolves_to_one_action) {
    using K = GraphicKeyKind;
    struct Case {
        const char* name;
        GraphicKeyEvent event;
        GraphicKeyAction expected;
        bool keyboard_shift = false;
    };
    const std::vector<Case> cases = {
        {"a mapped key", {Qt::Key_I}, act(K::MOVE, "R", "I")},
        {"auto-repeat", {Qt::Key_I, false, true}, act(K::IGNORED)},
        {"text field focus", {Qt::Key_I, false, false, true}, act(K::PASS_ON)},
        {"auto-repeat wins over focus", {Qt::Key_I, false, true, true}, act(K::IGNORED)},
        {"Right arrow passes", {Qt::Key_Right}, act(K::PASS_ON)},
        {"other arrows are looked up", {Qt::Key_Left}, act(K::MOVE, "L", "LEFT")},
        {"input-method key", {Qt::Key_Henkan}, act(K::PASS_ON)},
        {"Hangul_Start", {Qt::Key_Hangul_Start}, act(K::PASS_ON)},
        {"F1 with a tree item", {Qt::Key_F1, false, false, false, true}, act(K::TREE_MOVE_UP)},
        {"F2 with a tree item", {Qt::Key_F2, false, false, false, true}, act(K::TREE_MOVE_DOWN)},
        {"F3 with a tree item", {Qt::Key_F3, false, false, false, true}, act(K::TREE_MOVE_OUT)},
        {"F1 without a tree item is a key", {Qt::Key_F1}, act(K::MOVE, "D2", "F1")},
        {"the Shift key", {Qt::Key_Shift, true}, act(K::SHIFT_ON)},
        {"Shift+Space", {Qt::Key_Space, true}, act(K::RESET_TO_SOLVED)},
        {"Space", {Qt::Key_Space}, act(K::RETRY)},
        {"Return", {Qt::Key_Return}, act(K::NEXT_SCRAMBLE)},
        {"keypad Enter", {Qt::Key_Enter}, act(K::NEXT_SCRAMBLE)},
        {"map word in capitals", {Qt::Key_C}, act(K::NEXT_SCRAMBLE, {}, "C")},
        {"map word scr' mixed case", {Qt::Key_V}, act(K::RESET_TO_SOLVED, {}, "V")},
        {"map word reset", {Qt::Key_B}, act(K::RETRY, {}, "B")},
        {"map word none only lights", {Qt::Key_N}, act(K::NOTHING, {}, "N")},
        {"cleared key only lights", {Qt::Key_E}, act(K::NOTHING, {}, "E")},
        {"unmapped key only lights", {Qt::Key_Q}, act(K::NOTHING, {}, "Q")},
        {"mapped to shift", {Qt::Key_Z}, act(K::SHIFT_ON, {}, "Z")},
        {"listed Shift key", {Qt::Key_X}, act(K::SHIFT_ON, {}, "X")},
        {"Shift with a letter", {Qt::Key_I, true}, act(K::MOVE, "r", "I")},
        {"Shift+1 types ! and looks up 1", {Qt::Key_Exclam, true}, act(K::MOVE, "E2", "1")},
        {"Shift+; on a US layout", {Qt::Key_Colon, true}, act(K::MOVE, "y", ";")},
        {"Shift+; on a Japanese layout", {Qt::Key_Plus, true}, act(K::MOVE, "y", ";")},
        {"the keyboard's Shift state", {Qt::Key_I}, act(K::MOVE, "r", "I"), true},
        {"Shift map lacks the key", {Qt::Key_Semicolon, true}, act(K::MOVE, "y", ";")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GraphicKeyBindings b = bindings();
        b.keyboard_shift_pressed = c.keyboard_shift;
        EXPECT_EQ(resolve_key_press(c.event, b), c.expected);
    }
}

// The Space and Enter actions are matched only as written; a custom text is a move.
TEST(GraphicKeyRules, space_and_enter_actions) {
    using K = GraphicKeyKind;
    struct Case {
        const char* action;
        GraphicKeyAction expected;
    };
    const Case cases[] = {
        {"reset", act(K::RETRY)},          {"scr", act(K::NEXT_SCRAMBLE)}, {"scr'", act(K::RESET_TO_SOLVED)},
        {"none", act(K::NOTHING)},         {"", act(K::NOTHING)},          {"R2", act(K::MOVE, "R2")},
        {"SCR", act(K::MOVE, "SCR")},      {"None", act(K::MOVE, "None")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.action);
        GraphicKeyBindings b = bindings();
        b.space_action = c.action;
        b.enter_action = c.action;
        EXPECT_EQ(resolve_key_press({Qt::Key_Space}, b), c.expected);
        EXPECT_EQ(resolve_key_press({Qt::Key_Return}, b), c.expected);
        EXPECT_EQ(resolve_key_press({Qt::Key_Space, true}, b), act(K::RESET_TO_SOLVED)) << "Shift+Space always";
    }
}

TEST(GraphicKeyRules, releases_unlight_and_drop_the_shift_state) {
    const GraphicKeyBindings b = bindings();
    EXPECT_EQ(resolve_key_release({Qt::Key_I}, b), (GraphicKeyRelease{"I", false}));
    EXPECT_EQ(resolve_key_release({Qt::Key_I, false, true}, b), GraphicKeyRelease{}) << "auto-repeat";
    EXPECT_EQ(resolve_key_release({Qt::Key_Shift, true}, b), (GraphicKeyRelease{std::nullopt, true}));
    EXPECT_EQ(resolve_key_release({Qt::Key_Z}, b), (GraphicKeyRelease{"Z", true})) << "mapped to shift";
    EXPECT_EQ(resolve_key_release({Qt::Key_Exclam, true}, b), (GraphicKeyRelease{"1", false}));
}

// The maps come from the puzzle shown: cubes by size, Skewb by the notation setting.
TEST(GraphicKeyRules, bindings_follow_the_puzzle_and_the_skewb_notation) {
    SettingsValues s;
    s.space_action = "scr";
    const auto move_of = [&](const std::string& puzzle, int size, int key, bool shift = false) {
        return resolve_key_press({key, shift}, graphic_key_bindings(s, puzzle, size)).move;
    };
    EXPECT_EQ(move_of("cube", 3, Qt::Key_Semicolon), "y");
    EXPECT_EQ(move_of("cube", 5, Qt::Key_Semicolon), "3Rw'");
    EXPECT_EQ(move_of("cube", 3, Qt::Key_I, true), "r");
    EXPECT_EQ(move_of("pyraminx", 3, Qt::Key_Semicolon), "[u]");
    s.skewb_notation_mode = "sarah";
    EXPECT_EQ(move_of("skewb", 3, Qt::Key_J), "F");
    s.skewb_notation_mode = "wca";
    EXPECT_EQ(move_of("skewb", 3, Qt::Key_J), "U");
    EXPECT_EQ(resolve_key_press({Qt::Key_Space}, graphic_key_bindings(s, "cube", 3)).kind,
              GraphicKeyKind::NEXT_SCRAMBLE);
}

}  // namespace
}  // namespace korvane
