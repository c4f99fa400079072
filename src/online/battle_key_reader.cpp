/*
 * Turns key presses on the battle screen into moves by asking a hidden keyboard widget, which
 * holds the key maps and the Shift state. press() sets that state when Shift goes down and
 * release() clears it.
 */
#include "online/battle_key_reader.h"

#include "online/battle_flow_rules.h"
#include "online/online_widget_helpers.h"
#include "view3d/virtual_keyboard_widget.h"

#include <QKeyEvent>

namespace korvane {

namespace {

bool is_ascii(const QString& text) {
    for (const QChar c : text)
        if (c.unicode() > 0x7F) return false;
    return true;
}

}  // namespace

BattleKeyReader::BattleKeyReader(QWidget* host) {
    _keyboard = new VirtualKeyboardWidget(host);
    _keyboard->setObjectName(QStringLiteral("battle_hidden_keyboard"));
    _keyboard->hide();
}

void BattleKeyReader::set_puzzle(int cube_size) { set_keyboard_puzzle(_keyboard, cube_size); }

BattleKeyReader::Press BattleKeyReader::press(const QKeyEvent& event, bool may_turn) {
    // Tested before may_turn, so a held key stays consumed even while turning is not allowed.
    if (event.isAutoRepeat()) return {true, std::nullopt};
    if (!may_turn) return {};
    if (event.key() == Qt::Key_Shift) {
        _keyboard->set_shift_state(true);
        return {true, std::nullopt};
    }
    const QString text = event.text().toUpper();
    if (text.isEmpty() || !is_ascii(text)) return {};
    const std::string key = utf8(text);
    if (_keyboard->is_shift_key(key)) return {};
    // Either source is enough: a Shift that went down while may_turn was false never reached
    // set_shift_state(), but the event still carries the modifier.
    const bool shift = event.modifiers().testFlag(Qt::ShiftModifier) || _keyboard->shift_pressed();
    std::optional<std::string> move = _keyboard->get_move_for_key(key, shift);
    if (!move || move->empty()) return {};
    if (is_ignored_battle_key_action(*move)) return {true, std::nullopt};
    return {true, std::move(move)};
}

bool BattleKeyReader::release(const QKeyEvent& event) {
    // Does not ask for may_turn, so the Shift state ends even if turning stopped while the key was
    // held.
    if (event.key() != Qt::Key_Shift || event.isAutoRepeat()) return false;
    _keyboard->set_shift_state(false);
    return true;
}

}  // namespace korvane
