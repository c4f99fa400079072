/*
 * Computes where the keys of the on-screen keyboard lie, how they are filled and which fonts fit
 * them, from sizes and fonts alone and with no state kept between calls. layout_keyboard() turns
 * the fixed rows into pixel rectangles, which key_at() then searches for a position. For keys with
 * a second caption, special_key_fonts() shrinks both fonts in a loop and asks
 * place_special_key_text() after each step whether they still collide.
 */
#include "view3d/keyboard_layout.h"

#include <QFontMetrics>

#include <algorithm>

namespace korvane {

const std::vector<std::vector<KeyboardKey>>& keyboard_rows() {
    // Built on the first call and shared by later ones, so the returned reference stays valid.
    static const std::vector<std::vector<KeyboardKey>> rows = {
        {{"1", 1}, {"2", 1}, {"3", 1}, {"4", 1}, {"5", 1}, {"6", 1}, {"7", 1}, {"8", 1}, {"9", 1}, {"0", 1}},
        {{"Q", 1}, {"W", 1}, {"E", 1}, {"R", 1}, {"T", 1}, {"Y", 1}, {"U", 1}, {"I", 1}, {"O", 1}, {"P", 1}},
        {{"A", 1}, {"S", 1}, {"D", 1}, {"F", 1}, {"G", 1}, {"H", 1}, {"J", 1}, {"K", 1}, {"L", 1}, {";", 1}},
        {{"Z", 1}, {"X", 1}, {"C", 1}, {"V", 1}, {"B", 1}, {"N", 1}, {"M", 1}, {",", 1}, {".", 1}, {"/", 1}},
        {{"SHIFT", 1.5}, {"SPACE", 4}, {"ENTER", 1.5}},
    };
    return rows;
}

// A size of 548 x 274 gives keys of 50 x 50 and fonts of 17, 12 and 11 points. A ten-key row is
// 536 wide and starts at x = 6; the bottom row, 7 units and two gaps, is 358 wide and starts at x
// = 95.
KeyboardLayout layout_keyboard(const QSize& size) {
    KeyboardLayout layout;
    const double w = std::max(0.0, (size.width() - 12.0 * KEYBOARD_MARGIN) / 10.0);
    const double h = std::max(0.0, (size.height() - 6.0 * KEYBOARD_MARGIN) / 5.0);
    layout.font_size = std::max(8, static_cast<int>(std::min(w, h) * 0.35));
    layout.move_font_size = std::max(7, static_cast<int>(layout.font_size * 0.75));
    layout.action_font_size = std::max(7, static_cast<int>(layout.font_size * 0.7));

    const auto& rows = keyboard_rows();
    for (std::size_t r = 0; r < rows.size(); ++r) {
        const auto& row = rows[r];
        double units = 0.0;
        for (const auto& key : row) units += key.units;
        const double row_width = units * w + static_cast<double>(row.size() - 1) * KEY_GAP;
        double x = (size.width() - row_width) / 2.0;
        const double y = KEYBOARD_MARGIN + static_cast<double>(r) * (h + KEY_GAP);
        for (const auto& key : row) {
            const double key_width = key.units * w;
            // Only the rectangle is truncated. x keeps its fraction, so rounding losses do not add
            // up along the row.
            layout.keys.push_back({std::string(key.name), QRect(static_cast<int>(x), static_cast<int>(y),
                                                                static_cast<int>(key_width), static_cast<int>(h))});
            x += key_width + KEY_GAP;
        }
    }
    return layout;
}

// A position in the gap between two keys gives nullopt.
std::optional<std::string> key_at(const std::vector<KeyRect>& keys, const QPoint& pos) {
    for (const auto& key : keys)
        if (key.rect.contains(pos)) return key.name;
    return std::nullopt;
}

KeyFill key_fill(std::string_view name, bool active, bool shift_key) {
    if (active) return KeyFill::ACTIVE;
    if (shift_key || name == "SHIFT") return KeyFill::SHIFT;
    if (name == "SPACE" || name == "ENTER") return KeyFill::SPECIAL;
    return KeyFill::PLAIN;
}

SpecialKeyText place_special_key_text(const QRect& inner, const QSize& name_text, const QSize& action_text) {
    // QRect::right() and bottom() are the last pixels inside, hence the + 1. In a 60 x 40 box at
    // the origin, a 20 x 10 action starts at (40, 30) and ends flush with the corner.
    const QRect action(inner.right() + 1 - action_text.width(), inner.bottom() + 1 - action_text.height(),
                       action_text.width(), action_text.height());
    const QRect centred(inner.center().x() + 1 - name_text.width() / 2, inner.center().y() + 1 - name_text.height() / 2,
                        name_text.width(), name_text.height());
    if (action_text.isEmpty() || !centred.intersects(action)) return {inner, action};
    // An action taller than the box would make the band negative, so its height stops at 0.
    return {QRect(inner.left(), inner.top(), inner.width(), std::max(0, action.top() - inner.top())), action};
}

QFont font_fitting(const QFont& font, const QString& text, int width, int min_point_size) {
    QFont fitted = font;
    // A font sized in pixels reports a point size of -1, so it skips the loop and comes back
    // unchanged.
    while (fitted.pointSize() > min_point_size && QFontMetrics(fitted).horizontalAdvance(text) > width)
        fitted.setPointSize(fitted.pointSize() - 1);
    return fitted;
}

SpecialKeyFonts special_key_fonts(const QRect& inner, const QFont& name_font, const QString& name,
                                  const QFont& action_font, const QString& action) {
    constexpr int SMALLEST = 5;
    const QFont wide_name = font_fitting(name_font, name, inner.width(), SMALLEST);
    SpecialKeyFonts fonts{wide_name, font_fitting(action_font, action, inner.width(), SMALLEST), true};
    while (true) {
        const QFontMetrics n(fonts.name);
        const QFontMetrics a(fonts.action);
        const SpecialKeyText place = place_special_key_text(inner, QSize(n.horizontalAdvance(name), n.height()),
                                                            QSize(a.horizontalAdvance(action), a.height()));
        if (place.name == inner || place.name.height() >= n.height()) return fonts;
        if (fonts.name.pointSize() <= SMALLEST && fonts.action.pointSize() <= SMALLEST) break;
        // The larger font gives way first, and the name on a tie: from 12 and 8 the name drops to
        // 8, then to 7, and only then does the action drop to 7. Each pass takes off one point, so
        // the loop ends.
        QFont& larger = fonts.name.pointSize() >= fonts.action.pointSize() && fonts.name.pointSize() > SMALLEST
                            ? fonts.name
                            : fonts.action;
        larger.setPointSize(larger.pointSize() - 1);
    }
    // Without the action the name has the whole box, so the shrinking done to make room for it is
    // dropped.
    return {wide_name, fonts.action, false};
}

}  // namespace korvane
