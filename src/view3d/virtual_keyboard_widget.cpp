#include "view3d/virtual_keyboard_widget.h"

#include "core/console.h"
#include "widgets/prompts.h"
#include "core/settings_manager.h"
#include "view3d/key_action_dialog.h"
#include "view3d/key_map_rules.h"
#include "view3d/key_mapping_dialog.h"

#include <QApplication>
#include <QDialog>
#include <QFont>
#include <QMouseEvent>
#include <QFontMetrics>
#include <QPainter>

#include <exception>

namespace korvane {

namespace {

SettingsManager& settings() { return SettingsManager::instance(); }

KeyMap upper_cased(const KeyMap& map) {
    KeyMap out;
    for (const auto& [key, move] : map) out.insert_or_assign(key_name(key), move);
    return out;
}

QString qs(const std::string& text) { return QString::fromStdString(text); }

// Console line for a failure inside an event handler, which must not let it out.
void report(const char* where, const std::exception& e) {
    console_line(std::string("[Keyboard] ") + where + " failed: " + e.what());
}

}  // namespace

VirtualKeyboardWidget::VirtualKeyboardWidget(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("virtual_keyboard"));
    setMinimumHeight(MINIMUM_HEIGHT);
    setFocusPolicy(Qt::NoFocus);
}

VirtualKeyboardWidget::Palette VirtualKeyboardWidget::palette_for(bool dark) {
    if (dark)
        return {QColor(30, 30, 30),   QColor(60, 60, 60),    Qt::white,           QColor(200, 200, 200),
                QColor(80, 80, 120),  QColor(70, 100, 70),   QColor(0, 120, 215), QColor(150, 150, 255)};
    return {QColor(245, 245, 245), QColor(220, 220, 220), Qt::black,           QColor(80, 80, 80),
            QColor(180, 180, 220), QColor(180, 220, 180), QColor(0, 120, 215), QColor(100, 100, 200)};
}

// ---------------------------------------------------------------- state

void VirtualKeyboardWidget::set_puzzle_type(const std::string& puzzle_type, std::optional<int> size) {
    if (!is_keyboard_puzzle_type(puzzle_type)) return;
    if (puzzle_type == "cube" && size && (*size < 2 || *size > 7)) return;
    _puzzle_type = puzzle_type;
    if (puzzle_type == "cube" && size) _cube_size = *size;
    update();
}

void VirtualKeyboardWidget::set_cube_size(int size) {
    if (size < 2 || size > 7) return;
    _cube_size = size;
    update();
}

void VirtualKeyboardWidget::set_custom_key_maps(std::optional<KeyMap> key_map, std::optional<KeyMap> shift_key_map) {
    _custom_key_map.reset();
    _custom_shift_key_map.reset();
    if (key_map) _custom_key_map = upper_cased(*key_map);
    if (shift_key_map) _custom_shift_key_map = upper_cased(*shift_key_map);
    update();
}

const KeyMap& VirtualKeyboardWidget::key_map() const {
    if (_custom_key_map) return *_custom_key_map;
    return std::as_const(settings()).get_key_map_for_puzzle(_puzzle_type, _cube_size);
}

const KeyMap& VirtualKeyboardWidget::shift_key_map() const {
    if (_custom_shift_key_map) return *_custom_shift_key_map;
    return std::as_const(settings()).get_shift_key_map_for_puzzle(_puzzle_type);
}

void VirtualKeyboardWidget::reset_to_default() {
    settings().reset_key_map(_cube_size, _puzzle_type);
    _repaint_all_keyboards();
}

void VirtualKeyboardWidget::set_active_key(const std::string& key, bool active) {
    const std::string name = key_name(key);
    if (active) _active.insert(name);
    else _active.erase(name);
    update();
}

void VirtualKeyboardWidget::set_shift_state(bool pressed) {
    _shift_pressed = pressed;
    if (pressed) _active.insert("SHIFT");
    else _active.erase("SHIFT");
    update();
}

// ---------------------------------------------------------------- lookups

bool VirtualKeyboardWidget::is_shift_key(const std::string& key) const {
    return korvane::is_shift_key(key, key_map(), settings().shift_keys);
}

std::optional<std::string> VirtualKeyboardWidget::get_move_for_key(const std::string& key, bool with_shift) const {
    return move_for_key(key, with_shift, key_map(), shift_key_map(), settings().shift_keys);
}

std::optional<std::string> VirtualKeyboardWidget::get_action_for_special_key(const std::string& key) const {
    const auto& s = settings();
    return action_for_special_key(key, s.space_action, s.enter_action);
}

// ---------------------------------------------------------------- painting

void VirtualKeyboardWidget::paintEvent(QPaintEvent*) {
    const auto& s = settings();
    const Palette colors = palette_for(s.dark_mode);
    const KeyboardLayout layout = layout_keyboard(size());
    _key_rects = layout.keys;
    const KeyMap& keys = key_map();
    const KeyMap& shifted = shift_key_map();

    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.fillRect(rect(), colors.background);

    const QFont name_font(QStringLiteral("Arial"), layout.font_size, QFont::Bold);
    const QFont move_font(QStringLiteral("Arial"), layout.move_font_size, QFont::Bold);
    const QFont action_font(QStringLiteral("Arial"), layout.action_font_size);

    for (const auto& [name, r] : layout.keys) {
        const bool active = _active.count(name) > 0;
        const bool shift_key = korvane::is_shift_key(name, keys, s.shift_keys);
        QColor fill = colors.key;
        switch (key_fill(name, active, shift_key)) {
        case KeyFill::ACTIVE: fill = colors.active_key; break;
        case KeyFill::SHIFT: fill = colors.shift_key; break;
        case KeyFill::SPECIAL: fill = colors.special_key; break;
        case KeyFill::PLAIN: break;
        }
        painter.setPen(QPen(Qt::black, 1));
        painter.setBrush(fill);
        painter.drawRoundedRect(r, 4, 4);

        const KeyCaptions captions = key_captions(name, keys, shifted, s.shift_keys, s.space_action, s.enter_action);
        const QRect inner = r.adjusted(3, 2, -4, -2);
        const QColor name_colour = active ? QColor(Qt::white) : colors.name;
        if (!captions.action.empty()) {
            const QString name_text = qs(name);
            const SpecialKeyFonts fonts =
                special_key_fonts(inner, name_font, name_text, action_font, qs(captions.action));
            const QFontMetrics name_metrics(fonts.name);
            const QFontMetrics action_metrics(fonts.action);
            const QString action_text = action_metrics.elidedText(qs(captions.action), Qt::ElideRight, inner.width());
            if (!fonts.show_action) {
                painter.setFont(fonts.name);
                painter.setPen(name_colour);
                painter.drawText(r, Qt::AlignCenter, name_text);
                continue;
            }
            const SpecialKeyText place = place_special_key_text(
                inner, QSize(name_metrics.horizontalAdvance(name_text), name_metrics.height()),
                QSize(action_metrics.horizontalAdvance(action_text), action_metrics.height()));
            painter.setFont(fonts.name);
            painter.setPen(name_colour);
            // Centred on the key when there is room, else in the band above the action
            // (from the key's own top edge, for the pixels the inner box leaves out).
            const QRect name_box =
                place.name == inner ? r : QRect(r.left(), r.top(), r.width(), place.name.bottom() + 1 - r.top());
            painter.drawText(name_box, Qt::AlignCenter, name_text);
            painter.setFont(fonts.action);
            painter.setPen(colors.sub_text);
            painter.drawText(inner, Qt::AlignRight | Qt::AlignBottom, action_text);
            continue;
        }
        painter.setFont(font_fitting(name_font, qs(name), inner.width()));
        painter.setPen(name_colour);
        painter.drawText(r, Qt::AlignCenter, qs(name));
        const QRect upper(inner.left(), inner.top(), inner.width(), inner.height() / 2);
        const QRect lower(inner.left(), inner.top() + inner.height() / 2, inner.width(),
                          inner.height() - inner.height() / 2);
        painter.setFont(move_font);
        if (!captions.move.empty()) {
            painter.setPen(colors.sub_text);
            painter.drawText(upper, Qt::AlignRight | Qt::AlignVCenter, qs(captions.move));
        }
        if (!captions.shift_move.empty()) {
            painter.setPen(colors.shift_move);
            painter.drawText(lower, Qt::AlignRight | Qt::AlignVCenter, QStringLiteral("S+") + qs(captions.shift_move));
        }
    }
}

// ---------------------------------------------------------------- editing

void VirtualKeyboardWidget::mouseDoubleClickEvent(QMouseEvent* event) {
    _edit_key_at(event->position().toPoint());
    event->accept();
}

void VirtualKeyboardWidget::mousePressEvent(QMouseEvent* event) {
    // A single left click stays without effect: moves come from the real keyboard only.
    if (event->button() == Qt::RightButton) _edit_key_at(event->position().toPoint());
    event->accept();
}

void VirtualKeyboardWidget::_edit_key_at(const QPoint& position) {
    // The second press of a double-click may arrive while the first one's editor is up.
    for (const QDialog* open : findChildren<QDialog*>(Qt::FindDirectChildrenOnly))
        if (open->isVisible()) return;
    try {
        if (auto key = key_at(_key_rects, position)) edit_key(*key);
    } catch (const std::exception& e) {
        report("Key editing", e);
    }
}

void VirtualKeyboardWidget::edit_key(const std::string& key) {
    const std::string name = key_name(key);
    if (name == "SHIFT") _edit_shift_keys();
    else if (name == "SPACE" || name == "ENTER") _edit_special_key(name);
    else _edit_mapping(name);
}

void VirtualKeyboardWidget::_edit_shift_keys() {
    auto& s = settings();
    const std::optional<QString> answer =
        prompts().get_text(this, QStringLiteral("Shift Key Assignment"),
                           QStringLiteral("Enter keys that act as Shift (comma separated):"),
                           qs(join_shift_keys(s.shift_keys)));
    if (!answer) return;
    s.shift_keys = parse_shift_keys(answer->toStdString());
    s.save_settings();
    _repaint_all_keyboards();
}

void VirtualKeyboardWidget::_edit_special_key(const std::string& key) {
    const auto& s = settings();
    auto* dialog = new KeyActionDialog(key, key == "ENTER" ? s.enter_action : s.space_action, this);
    connect(dialog, &QDialog::finished, dialog, &QObject::deleteLater);
    connect(dialog, &QDialog::accepted, this, [dialog, key] {
        try {
            auto& store = settings();
            (key == "ENTER" ? store.enter_action : store.space_action) = dialog->action();
            store.save_settings();
            _repaint_all_keyboards();
        } catch (const std::exception& e) {
            report("Storing the key action", e);
        }
    });
    dialog->open();
}

void VirtualKeyboardWidget::_edit_mapping(const std::string& key) {
    const auto& s = settings();
    // The target is fixed now: a later puzzle or notation change must not redirect the edit.
    const KeyMapEditTarget target = key_map_edit_target(_puzzle_type, _cube_size, s.skewb_notation_mode);
    const KeyMap* normal = edited_key_map(s, target);
    if (!normal && target.puzzle_type == "cube") normal = &s.key_map;  // the map shown for a size without one
    const std::string normal_move = normal ? normal->value_or(key, {}) : std::string();
    const std::string shift_move = edited_shift_key_map(s, target).value_or(key, {});

    auto* dialog = new KeyMappingDialog(key, target, normal_move, shift_move, this);
    connect(dialog, &QDialog::finished, dialog, &QObject::deleteLater);
    connect(dialog, &QDialog::accepted, this, [dialog] {
        try {
            auto& store = settings();
            apply_key_map_edit(store, dialog->target(), dialog->key(), dialog->normal_text(), dialog->shift_text());
            store.save_settings();
            _repaint_all_keyboards();
        } catch (const std::exception& e) {
            report("Storing the key mapping", e);
        }
    });
    dialog->open();
}

void VirtualKeyboardWidget::_repaint_all_keyboards() {
    for (QWidget* widget : QApplication::allWidgets())
        if (auto* keyboard = qobject_cast<VirtualKeyboardWidget*>(widget)) keyboard->update();
}

}  // namespace korvane
