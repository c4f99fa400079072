#pragma once

// Geometry of the on-screen keyboard, without widgets: the fixed key rows, the key
// rectangles and font sizes for a widget size, hit-testing and the fill of each key.

#include <QFont>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace korvane {

// One key of a row and its width in key units.
struct KeyboardKey {
    std::string_view name;
    double units;
};

// The five rows, 43 keys: digits, three letter rows (with ";", ",", ".", "/") and
// SHIFT (1.5 units), SPACE (4) and ENTER (1.5).
const std::vector<std::vector<KeyboardKey>>& keyboard_rows();

// One key where the last paint put it.
struct KeyRect {
    std::string name;
    QRect rect;
};

struct KeyboardLayout {
    std::vector<KeyRect> keys;  // row by row, left to right
    int font_size = 8;          // point size of the key names (bold)
    int move_font_size = 7;     // the moves of the maps (bold)
    int action_font_size = 7;   // the SPACE and ENTER actions (plain)
};

inline constexpr int KEYBOARD_MARGIN = 4;
inline constexpr int KEY_GAP = 4;

// Key width (width - 48) / 10 and height (height - 24) / 5; each row is centred, row r
// starts at y = 4 + r (h + 4), keys follow each other with a gap of 4. Rectangles are
// truncated to whole pixels. A size too small for keys gives empty rectangles.
KeyboardLayout layout_keyboard(const QSize& size);

// The name of the first key whose rectangle holds pos.
std::optional<std::string> key_at(const std::vector<KeyRect>& keys, const QPoint& pos);

// Where SPACE and ENTER draw their name and their action inside the key's inner box.
struct SpecialKeyText {
    QRect name;    // the name is drawn centred in it
    QRect action;  // the action, bottom-right
};
// The action takes the bottom-right corner at its text size. The name is centred on the
// whole box, unless its text would run into the action there: then it is centred in the
// band above the action, so that neither covers the other on a low key.
SpecialKeyText place_special_key_text(const QRect& inner, const QSize& name_text, const QSize& action_text);

// The font made smaller, a point at a time and not below min_point_size, until the text
// is at most width pixels wide; what still does not fit is for the caller to elide. A
// caption on a small keyboard (ENTER and its action on a battle screen) stays whole.
QFont font_fitting(const QFont& font, const QString& text, int width, int min_point_size = 5);

// The fonts of SPACE or ENTER with an action under the name: each fitted to the key's
// width, then both made smaller until the name fits in the band above the action where
// the two would meet. On a key too low even at the smallest size the action is left out
// (show_action false) and the name keeps its width-fitted font, so that no caption is cut.
struct SpecialKeyFonts {
    QFont name;
    QFont action;
    bool show_action = true;
};
SpecialKeyFonts special_key_fonts(const QRect& inner, const QFont& name_font, const QString& name,
                                  const QFont& action_font, const QString& action);

// How a key is filled, in this order of precedence.
enum class KeyFill { ACTIVE, SHIFT, SPECIAL, PLAIN };
// ACTIVE for a pressed key; SHIFT for SHIFT and every key that acts as Shift; SPECIAL
// for SPACE and ENTER; else PLAIN.
KeyFill key_fill(std::string_view name, bool active, bool shift_key);

}  // namespace korvane
