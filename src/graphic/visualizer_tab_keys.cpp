// The Graphic Mode tab's own key handling: graphic_key_rules.h decides what a key
// means, this file carries it out on the keyboard, the session tree and the solve.
#include "graphic/visualizer_tab.h"

#include "core/console.h"
#include "core/settings_manager.h"
#include "graphic/shown_solve_controller.h"
#include "graphic/solve_view_panel.h"
#include "view3d/virtual_keyboard_widget.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>

#include <exception>

namespace korvane {

namespace {

// Turns Qt key events into plain facts, lets the rule functions judge them against the current
// bindings, and carries out the result. A press can light a key on the virtual keyboard and then
// start one action on the session tree, the keyboard or the solve. A release only puts out a lit
// key or ends the shift state. The handlers keep no state of their own between events.
bool text_field_has_focus() {
    const QWidget* focus = QApplication::focusWidget();
    // QTextEdit and QPlainTextEdit are unrelated classes in Qt, so each needs its own test. With
    // no focus widget, all three casts give null and the answer is false.
    return qobject_cast<const QLineEdit*>(focus) != nullptr || qobject_cast<const QTextEdit*>(focus) != nullptr ||
           qobject_cast<const QPlainTextEdit*>(focus) != nullptr;
}

GraphicKeyEvent facts_of(const QKeyEvent* event, bool tree_has_current_item) {
    GraphicKeyEvent e;
    e.key = event->key();
    e.shift = event->modifiers().testFlag(Qt::ShiftModifier);
    e.auto_repeat = event->isAutoRepeat();
    e.text_focus = text_field_has_focus();
    e.tree_has_current_item = tree_has_current_item;
    return e;
}

}  // namespace

// Built anew for each event, so a changed setting or key map counts from the next key on. The
// shift state comes from the virtual keyboard, while facts_of reads the physical modifier; the
// rules receive both.
GraphicKeyBindings VisualizerTab::_key_bindings() const {
    const SettingsManager& s = SettingsManager::instance();
    GraphicKeyBindings b;
    b.key_map = _view->keyboard()->key_map();
    b.shift_key_map = _view->keyboard()->shift_key_map();
    b.shift_keys = s.shift_keys;
    b.space_action = s.space_action;
    b.enter_action = s.enter_action;
    b.keyboard_shift_pressed = _view->keyboard()->shift_pressed();
    return b;
}

// Exceptions are caught here because Qt does not support throwing out of an event handler.
void VisualizerTab::keyPressEvent(QKeyEvent* event) {
    try {
        const GraphicKeyAction action =
            resolve_key_press(facts_of(event, _session_pane != nullptr && _session_pane->has_current_item()), _key_bindings());
        // This leaves before accept(), so the base class decides whether the event travels on to
        // the parent widget.
        if (action.kind == GraphicKeyKind::PASS_ON) {
            MainTab::keyPressEvent(event);
            return;
        }
        event->accept();
        // Lighting is separate from the action kind: any result that carries a lit key shows it,
        // even when the switch below does nothing.
        if (action.lit_key) _view->keyboard()->set_active_key(*action.lit_key, true);
        switch (action.kind) {
        case GraphicKeyKind::IGNORED:
        // PASS_ON has already returned above and is listed only so that the switch names it. The
        // other two end here with the event accepted, so the parent does not see it.
        case GraphicKeyKind::PASS_ON:
        case GraphicKeyKind::NOTHING:
            break;
        case GraphicKeyKind::TREE_MOVE_UP:
        case GraphicKeyKind::TREE_MOVE_DOWN:
        case GraphicKeyKind::TREE_MOVE_OUT:
            _session_pane->handle_move_key(event->key());
            break;
        case GraphicKeyKind::SHIFT_ON:
            _view->keyboard()->set_shift_state(true);
            break;
        case GraphicKeyKind::RESET_TO_SOLVED:
            _solve->reset_to_solved();
            break;
        case GraphicKeyKind::RETRY:
            _solve->retry();
            break;
        case GraphicKeyKind::NEXT_SCRAMBLE:
            _solve->generate_scramble_auto();
            break;
        case GraphicKeyKind::MOVE:
            _solve->on_move_input(action.move);
            break;
        }
    } catch (const std::exception& e) {
        console_line(std::string("[Visualizer] Key press failed: ") + e.what());
    }
}

void VisualizerTab::keyReleaseEvent(QKeyEvent* event) {
    try {
        // The tree fact is passed as a fixed false, so a release is judged without regard to the
        // tree's current item.
        const GraphicKeyRelease release = resolve_key_release(facts_of(event, false), _key_bindings());
        if (release.unlit_key) _view->keyboard()->set_active_key(*release.unlit_key, false);
        if (release.shift_off) _view->keyboard()->set_shift_state(false);
        event->accept();
    } catch (const std::exception& e) {
        console_line(std::string("[Visualizer] Key release failed: ") + e.what());
    }
}

}  // namespace korvane
