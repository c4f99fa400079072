// Per-move colours of an algorithm: the automatic colour of each move by its
// face letter, the dialog's palette, the editing state behind the colour
// dialog and the forms the runs take in a table cell and a rich-text preview.
#pragma once

#include "storage/algorithm_records.h"

#include <QString>
#include <QVariant>

#include <array>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace korvane {

// The item data role of a moves cell that holds its colour runs.
inline constexpr int ALG_COLOR_RUNS_ROLE = Qt::UserRole + 1;

struct PaletteColor {
    std::string_view color;  // #RRGGBB, upper-case digits
    std::string_view name;   // the button's tool tip
};
// The colour dialog's palette, in button order.
extern const std::array<PaletteColor, 18> ALG_COLOR_PALETTE;

// The colour a move starts in when nothing better is known.
std::string_view default_move_color(bool dark);
// The automatic colour of a move token, by its first character.
std::string_view auto_move_color(std::string_view token, bool dark);
// The moves of a text: its tokens between runs of white space.
std::vector<std::string> split_moves(std::string_view moves);
// One run per move, each coloured by auto_move_color; empty for a text without moves.
MoveColorRuns auto_color_moves(std::string_view moves, bool dark);

// Runs fit for painting: a non-empty list whose every colour is #RRGGBB.
bool paintable_runs(const MoveColorRuns& runs);

// The runs as a table cell holds them (a list of [text, colour] string
// lists), and back. Reading gives nothing for any value that is not a
// non-empty list of such pairs with #RRGGBB colours, so a cell with broken
// runs paints its plain text.
QVariant move_color_runs_to_variant(const MoveColorRuns& runs);
std::optional<MoveColorRuns> move_color_runs_from_variant(const QVariant& value);

// What the colour dialog edits: the moves, one colour each, and the set of
// selected move positions.
class MoveColorEdit {
public:
    // Adopts the runs' colours when there is one run per move and every colour
    // is #RRGGBB (the run texts are not compared); otherwise every move starts
    // in the default colour.
    MoveColorEdit(std::string_view moves, const MoveColorRuns& runs, bool dark);

    const std::vector<std::string>& moves() const { return _moves; }
    const std::vector<std::string>& colors() const { return _colors; }
    const std::set<int>& selection() const { return _selection; }
    bool is_selected(int index) const { return _selection.count(index) > 0; }

    // A click on a move: with Ctrl it toggles the move in the selection,
    // without it the selection becomes that move alone.
    void click(int index, bool ctrl);
    void select_all();
    // Gives colour to every selected move; false (and no change) when nothing
    // is selected or the colour is not #RRGGBB.
    bool apply_color(const std::string& color);

    // One run per move: the move, one blank, its colour.
    MoveColorRuns runs() const;

private:
    std::vector<std::string> _moves;
    std::vector<std::string> _colors;
    std::set<int> _selection;
};

// The preview's rich text: each move bold in its colour, one blank apart,
// with the moves HTML-escaped.
QString move_colors_preview_html(const std::vector<std::string>& moves, const std::vector<std::string>& colors);

}  // namespace korvane
