#pragma once

// What the puzzle pages of the Settings tab show that is not a control: the colour
// grid layout per puzzle, the names and texts of their questions and messages, the
// notation help, and the checks a colour passes before it reaches a style sheet or
// the settings. No widget headers: the tests read all of it without pixels.

#include <QColor>
#include <QString>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace korvane::puzzle_settings {

// The four puzzle types the pages stand for, in page order.
inline constexpr const char* PAGE_TYPES[] = {"cube", "square1", "skewb", "pyraminx"};

// What every view-angle reset stores, whatever the puzzle's first-start angles are.
inline constexpr double RESET_ROT_X = 30.0;
inline constexpr double RESET_ROT_Y = -45.0;

// One cell of a colour grid: the face letter, the translation key of its label and
// its place in the grid.
struct FaceCell {
    const char* face;
    const char* label_key;
    int row;
    int col;
};

// The cells of the puzzle's colour grid: U D / F B / L R for the six-face puzzles,
// F L / R D for the Pyraminx.
const std::vector<FaceCell>& face_cells(std::string_view puzzle_type);
// The grid row of the reset button, which spans both columns under the cells.
int reset_row(std::string_view puzzle_type);

// The puzzle's name in titles and messages: "キューブ / Cube", "Square-1", "Skewb",
// "Pyraminx".
QString display_name(std::string_view puzzle_type);

// Title and text of the colour dialog of one face: "Select Color for U" on the cube
// page, "Select Color for skewb U" on the others.
QString color_dialog_title(std::string_view puzzle_type, const std::string& face);

// The two-line texts of the questions and messages ({name} filled in).
QString reset_colors_question(std::string_view puzzle_type);
QString reset_keymap_question(std::string_view puzzle_type);
QString reset_keymap_done(std::string_view puzzle_type);
QString reset_view_question(std::string_view puzzle_type);
QString reset_cube_view_done();
inline const QString CONFIRM_TITLE = QStringLiteral("確認 / Confirm");
inline const QString DONE_TITLE = QStringLiteral("完了 / Done");

// The notation help of a special puzzle in the language ("en" or "ja"); the Skewb
// help is English in both. Empty for the cube.
QString notation_help(std::string_view puzzle_type, std::string_view lang);

// A colour the dialog returned, as it is stored: "#" and six lower-case hex digits.
// Nothing for an invalid colour (the dialog was closed another way); the alpha of a
// colour is not part of the setting.
std::optional<std::string> stored_color_name(const QColor& chosen);
// The colour a button shows for a stored text: the stored colour when Qt reads it
// as one, else the grey of a missing face. Only this ever reaches a style sheet, so a
// hand-edited file cannot put its own rules into one.
QString shown_color(const std::string& stored);
QString color_button_style(const std::string& stored);

}  // namespace korvane::puzzle_settings
