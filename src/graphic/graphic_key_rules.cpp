#include "graphic/graphic_key_rules.h"

#include "view3d/key_map_rules.h"

#include <QKeySequence>

#include <algorithm>
#include <array>
#include <cctype>
#include <utility>

namespace korvane {

namespace {

struct Unmap {
    int key;
    const char* text;
};

// Both Key_Colon and Key_Plus give ";" and Key_Equal stays "=": a US layout types
// ':' with Shift+';', a Japanese one types '+' there, and both must reach the ';' key.
constexpr std::array<Unmap, 22> SHIFT_KEY_UNMAP = {{
    {Qt::Key_Exclam, "1"},     {Qt::Key_At, "2"},          {Qt::Key_NumberSign, "3"},
    {Qt::Key_Dollar, "4"},     {Qt::Key_Percent, "5"},     {Qt::Key_AsciiCircum, "6"},
    {Qt::Key_Ampersand, "7"},  {Qt::Key_Asterisk, "8"},    {Qt::Key_ParenLeft, "9"},
    {Qt::Key_ParenRight, "0"}, {Qt::Key_Less, ","},        {Qt::Key_Greater, "."},
    {Qt::Key_Question, "/"},   {Qt::Key_Colon, ";"},       {Qt::Key_Plus, ";"},
    {Qt::Key_BraceLeft, "["},  {Qt::Key_BraceRight, "]"},  {Qt::Key_Bar, "\\"},
    {Qt::Key_QuoteDbl, "'"},   {Qt::Key_AsciiTilde, "`"},  {Qt::Key_Underscore, "-"},
    {Qt::Key_Equal, "="},
}};

constexpr std::array<int, 10> PASS_THROUGH_KEYS = {
    Qt::Key_Right,    Qt::Key_Kanji,    Qt::Key_Muhenkan,     Qt::Key_Henkan, Qt::Key_Romaji,
    Qt::Key_Hiragana, Qt::Key_Katakana, Qt::Key_Eisu_toggle, Qt::Key_Hangul, Qt::Key_Hangul_Start,
};

std::string key_lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

GraphicKeyAction of(GraphicKeyKind kind) { return GraphicKeyAction{kind, {}, std::nullopt}; }

}  // namespace

std::optional<std::string> shift_unmapped_key(int qt_key) {
    for (const Unmap& u : SHIFT_KEY_UNMAP)
        if (u.key == qt_key) return std::string(u.text);
    return std::nullopt;
}

std::string resolve_physical_key(int qt_key, bool shift_held) {
    if (shift_held)
        if (auto unmapped = shift_unmapped_key(qt_key)) return *unmapped;
    return QKeySequence(qt_key).toString(QKeySequence::PortableText).toUpper().toStdString();
}

bool is_pass_through_key(int qt_key) {
    return std::find(PASS_THROUGH_KEYS.begin(), PASS_THROUGH_KEYS.end(), qt_key) != PASS_THROUGH_KEYS.end();
}

GraphicKeyBindings graphic_key_bindings(const SettingsValues& settings, const std::string& puzzle_type,
                                        int cube_size) {
    GraphicKeyBindings b;
    b.key_map = settings.get_key_map_for_puzzle(puzzle_type, cube_size);
    b.shift_key_map = settings.get_shift_key_map_for_puzzle(puzzle_type);
    b.shift_keys = settings.shift_keys;
    b.space_action = settings.space_action;
    b.enter_action = settings.enter_action;
    return b;
}

GraphicKeyAction action_for_word(const std::string& word, bool any_case) {
    const std::string w = any_case ? key_lower(word) : word;
    if (w == "reset") return of(GraphicKeyKind::RETRY);
    if (w == "scr") return of(GraphicKeyKind::NEXT_SCRAMBLE);
    if (w == "scr'") return of(GraphicKeyKind::RESET_TO_SOLVED);
    if (w == "none" || w.empty()) return of(GraphicKeyKind::NOTHING);
    return GraphicKeyAction{GraphicKeyKind::MOVE, word, std::nullopt};
}

GraphicKeyAction resolve_key_press(const GraphicKeyEvent& e, const GraphicKeyBindings& b) {
    if (e.auto_repeat) return of(GraphicKeyKind::IGNORED);
    if (e.text_focus) return of(GraphicKeyKind::PASS_ON);
    if (is_pass_through_key(e.key)) return of(GraphicKeyKind::PASS_ON);
    if (e.tree_has_current_item) {
        if (e.key == Qt::Key_F1) return of(GraphicKeyKind::TREE_MOVE_UP);
        if (e.key == Qt::Key_F2) return of(GraphicKeyKind::TREE_MOVE_DOWN);
        if (e.key == Qt::Key_F3) return of(GraphicKeyKind::TREE_MOVE_OUT);
    }
    if (e.key == Qt::Key_Shift) return of(GraphicKeyKind::SHIFT_ON);
    if (e.key == Qt::Key_Space) {
        if (e.shift) return of(GraphicKeyKind::RESET_TO_SOLVED);
        return action_for_word(b.space_action, false);
    }
    if (e.key == Qt::Key_Return || e.key == Qt::Key_Enter) return action_for_word(b.enter_action, false);

    const std::string text = resolve_physical_key(e.key, e.shift);
    if (is_shift_key(text, b.key_map, b.shift_keys)) return GraphicKeyAction{GraphicKeyKind::SHIFT_ON, {}, text};
    const bool with_shift = e.shift || b.keyboard_shift_pressed;
    const std::optional<std::string> move = move_for_key(text, with_shift, b.key_map, b.shift_key_map, b.shift_keys);
    GraphicKeyAction action = action_for_word(move.value_or(std::string()), true);
    action.lit_key = text;
    return action;
}

GraphicKeyRelease resolve_key_release(const GraphicKeyEvent& e, const GraphicKeyBindings& b) {
    if (e.auto_repeat) return {};
    if (e.key == Qt::Key_Shift) return {std::nullopt, true};
    std::string text = resolve_physical_key(e.key, e.shift);
    const bool shift = is_shift_key(text, b.key_map, b.shift_keys);
    return {std::move(text), shift};
}

}  // namespace korvane
