/*
 * Picks the fixed texts and colour-grid layouts of the puzzle pages by comparing the puzzle type
 * string, and checks colours on their way into and out of the settings. Nothing is kept between
 * calls except two constant tables, so the functions can be called in any order. A type that no
 * branch knows falls back to the cube's name, the six-face grid and the cube's view question, and
 * gets no notation help. The messages are put together by two private helpers that join lines and
 * fill in the puzzle's name.
 */
#include "tools/puzzle_settings_texts.h"

#include <QStringList>

namespace korvane::puzzle_settings {

namespace {

// An empty entry becomes a blank line, which the notation help uses between its sections: {"a",
// "", "b"} gives "a", a blank line, then "b". No newline follows the last entry.
QString lines(std::initializer_list<const char*> texts) {
    QStringList out;
    for (const char* t : texts) out << QString::fromUtf8(t);
    return out.join(QLatin1Char('\n'));
}

// Each text needs its own %1, since arg() runs on the Japanese and the English half separately.
// Both halves get the same name, so the English line of the cube's key-map question reads "Reset
// キューブ / Cube keyboard mapping to default?".
QString with_name(const char* ja, const char* en, std::string_view puzzle_type) {
    const QString name = display_name(puzzle_type);
    return QString::fromUtf8(ja).arg(name) + QLatin1Char('\n') + QString::fromUtf8(en).arg(name);
}

}  // namespace

// The tables are function statics built on the first call, so the returned reference stays valid
// after the call and no copy is needed.
const std::vector<FaceCell>& face_cells(std::string_view puzzle_type) {
    static const std::vector<FaceCell> six = {
        {"U", "settings_face_up", 0, 0},   {"D", "settings_face_down", 0, 1}, {"F", "settings_face_front", 1, 0},
        {"B", "settings_face_back", 1, 1}, {"L", "settings_face_left", 2, 0}, {"R", "settings_face_right", 2, 1},
    };
    static const std::vector<FaceCell> four = {
        {"F", "settings_face_front", 0, 0},
        {"L", "settings_face_left", 0, 1},
        {"R", "settings_face_right", 1, 0},
        {"D", "settings_face_down", 1, 1},
    };
    return puzzle_type == "pyraminx" ? four : six;
}

// Must follow the tables above: four cells fill rows 0 and 1, so the button goes to row 2; six
// cells fill rows 0 to 2, so it goes to row 3.
int reset_row(std::string_view puzzle_type) { return puzzle_type == "pyraminx" ? 2 : 3; }

QString display_name(std::string_view puzzle_type) {
    if (puzzle_type == "square1") return QStringLiteral("Square-1");
    if (puzzle_type == "skewb") return QStringLiteral("Skewb");
    if (puzzle_type == "pyraminx") return QStringLiteral("Pyraminx");
    return QStringLiteral("キューブ / Cube");
}

QString color_dialog_title(std::string_view puzzle_type, const std::string& face) {
    if (puzzle_type == "cube") return QStringLiteral("Select Color for %1").arg(QString::fromStdString(face));
    // The size is passed along because a string_view need not end in a null character. One arg()
    // call fills both places, so a % sign in the type is not expanded by the face.
    return QStringLiteral("Select Color for %1 %2")
        .arg(QString::fromUtf8(puzzle_type.data(), static_cast<int>(puzzle_type.size())), QString::fromStdString(face));
}

QString reset_colors_question(std::string_view puzzle_type) {
    // The cube does not use with_name(), which would put its two-language name into both lines.
    if (puzzle_type == "cube") return lines({"色をデフォルトにリセットしますか？", "Reset colors to default?"});
    return with_name("%1の色をデフォルトにリセットしますか？", "Reset %1 colors to default?", puzzle_type);
}

QString reset_keymap_question(std::string_view puzzle_type) {
    return with_name("%1のキーボードマッピングをデフォルトにリセットしますか？", "Reset %1 keyboard mapping to default?",
                     puzzle_type);
}

QString reset_keymap_done(std::string_view puzzle_type) {
    return with_name("%1のキーマッピングをリセットしました。", "%1 keyboard mapping has been reset.", puzzle_type);
}

QString reset_view_question(std::string_view puzzle_type) {
    if (puzzle_type == "square1")
        return lines({"Square-1の3D視点をデフォルトにリセットしますか？", "Reset Square-1 3D view orientation?"});
    if (puzzle_type == "skewb")
        return lines({"Skewbの3D視点をデフォルトにリセットしますか？", "Reset Skewb 3D view orientation?"});
    if (puzzle_type == "pyraminx")
        return lines({"Pyraminxの3D視点をデフォルトにリセットしますか？", "Reset Pyraminx 3D view orientation?"});
    return lines({"3Dキューブの初期向きをデフォルトにリセットしますか？", "Reset 3D cube default orientation?"});
}

QString reset_cube_view_done() {
    return lines({"初期向きをリセットしました。", "3D cube default orientation has been reset."});
}

QString notation_help(std::string_view puzzle_type, std::string_view lang) {
    // Any language other than "ja" gets the English text.
    const bool ja = lang == "ja";
    // One unit of a turn is 30° and positive is clockwise, so (-2,3) turns the top 60°
    // counter-clockwise and the bottom 90° clockwise. The examples in both languages must keep to
    // this.
    if (puzzle_type == "square1") {
        if (ja)
            return lines({"基本記法:", "  (上段, 下段) - 上段と下段を同時に回転", "  / - スライス (中段を180°回転)",
                          "  /' - 逆スライス", "", "例:", "  (1,0) - 上段を時計回りに30°、下段はそのまま",
                          "  (0,-1) - 上段はそのまま、下段を反時計回りに30°",
                          "  (-2,3) - 上段を反時計回りに60°、下段を時計回りに90°"});
        return lines({"Basic Notation:", "  (top, bottom) - Rotate top and bottom layers simultaneously",
                      "  / - Slice (rotate middle 180°)", "  /' - Reverse slice", "", "Examples:",
                      "  (1,0) - Top CW 30°, bottom stays", "  (0,-1) - Top stays, bottom CCW 30°",
                      "  (-2,3) - Top CCW 60°, bottom CW 90°"});
    }
    if (puzzle_type == "skewb")
        return lines({"【WCA Notation (FCN)】", "  R / R' - Right corner CW / CCW", "  L / L' - Left corner CW / CCW",
                      "  U / U' - Upper corner CW / CCW", "  B / B' - Back corner CW / CCW", "",
                      "【Sarah's Notation】", "  F / F' - Front-Right-Down (DFR) CW / CCW",
                      "  R / R' - Back-Right-Down (DBR) CW / CCW", "  L / L' - Front-Left-Down (DFL) CW / CCW",
                      "  B / B' - Back-Left-Down (DBL) CW / CCW"});
    if (puzzle_type == "pyraminx") {
        if (ja)
            return lines({"記法 (大文字: 2層、小文字: 先端のみ):", "  U / u - 上の頂点を時計回り (2層 / 先端のみ)",
                          "  U' / u' - 上の頂点を反時計回り", "  L / l - 左の頂点を時計回り",
                          "  L' / l' - 左の頂点を反時計回り", "  R / r - 右の頂点を時計回り",
                          "  R' / r' - 右の頂点を反時計回り", "  B / b - 後ろの頂点を時計回り",
                          "  B' / b' - 後ろの頂点を反時計回り", "", "※ Shiftを押しながらで先端のみの回転"});
        return lines({"Notation (Upper: 2 layers, Lower: tip only):", "  U / u - Upper vertex CW (2 layers / tip only)",
                      "  U' / u' - Upper vertex CCW", "  L / l - Left vertex CW", "  L' / l' - Left vertex CCW",
                      "  R / r - Right vertex CW", "  R' / r' - Right vertex CCW", "  B / b - Back vertex CW",
                      "  B' / b' - Back vertex CCW", "", "※ Hold Shift for tip-only rotations"});
    }
    return {};
}

std::optional<std::string> stored_color_name(const QColor& chosen) {
    // name() of an invalid colour is "#000000", so without this check a cancelled dialog would
    // store black.
    if (!chosen.isValid()) return std::nullopt;
    // name() gives "#rrggbb" in lower case and drops the alpha.
    return chosen.name(QColor::HexRgb).toStdString();
}

QString shown_color(const std::string& stored) {
    // Names and short forms are normalised: "red" gives "#ff0000" and "#abc" gives "#aabbcc". Text
    // with extra style rules, such as "red; border: none", does not parse and gives the grey.
    const QColor color(QString::fromStdString(stored));
    return color.isValid() ? color.name(QColor::HexRgb) : QStringLiteral("#808080");
}

QString color_button_style(const std::string& stored) {
    return QStringLiteral("background-color: %1; border: 1px solid #555;").arg(shown_color(stored));
}

}  // namespace korvane::puzzle_settings
