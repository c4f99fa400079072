/*
 * Cuts an algorithm text into moves, gives each move a colour and carries the result between a
 * table cell, the colour dialog and a rich-text preview. A move and its colour are linked by
 * position: run i belongs to token i of split_moves, which both the automatic colouring and the
 * edit state use to cut the text. Colours have to pass is_rgb_color_text before they are adopted,
 * applied or written into HTML, and a list of runs with one bad colour is refused whole.
 */
#include "algdb/move_colors.h"

#include <QStringList>
#include <QVariantList>

namespace korvane {

const std::array<PaletteColor, 18> ALG_COLOR_PALETTE = {{
    {"#FF6B6B", "Red"},
    {"#FFA726", "Orange"},
    {"#FFEE58", "Yellow"},
    {"#66BB6A", "Green"},
    {"#42A5F5", "Blue"},
    {"#CE93D8", "Purple"},
    {"#FFFFFF", "White"},
    {"#90A4AE", "Gray"},
    {"#CCCCCC", "Light Gray"},
    {"#D32F2F", "DkRed"},
    {"#E65100", "DkOrange"},
    {"#F9A825", "DkYellow"},
    {"#2E7D32", "DkGreen"},
    {"#1565C0", "DkBlue"},
    {"#7B1FA2", "DkPurple"},
    {"#424242", "DkGray"},
    {"#FF80AB", "Pink"},
    {"#80DEEA", "Cyan"},
}};

namespace {

struct AutoColor {
    std::string_view first_characters;
    std::string_view dark;
    std::string_view light;
};

// A move takes the first row whose letters contain its first character. No character stands in two
// rows, so the order of the rows does not matter; keep it that way when adding one. Lower-case m,
// e and s have no row and fall back to the default colour.
constexpr AutoColor AUTO_COLORS[] = {
    {"Rr", "#FF6B6B", "#D32F2F"},  // R
    {"Ll", "#FFA726", "#E65100"},  // L
    {"Uu", "#FFEE58", "#F9A825"},  // U
    {"Dd", "#EEEEEE", "#424242"},  // D
    {"Ff", "#66BB6A", "#2E7D32"},  // F
    {"Bb", "#42A5F5", "#1565C0"},  // B
    {"MES", "#CE93D8", "#7B1FA2"},  // slices, and the Skewb shorthand S
    {"xyz", "#90A4AE", "#546E7A"},  // rotations
};

bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

QString colors_text_of(std::string_view text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }

}  // namespace

std::string_view default_move_color(bool dark) { return dark ? "#CCCCCC" : "#333333"; }

// The returned views point at string literals, so the result outlives the token. Example: R2 with
// dark set gives #FF6B6B, while (R starts with a bracket, matches no row and gives #CCCCCC.
std::string_view auto_move_color(std::string_view token, bool dark) {
    if (!token.empty()) {
        for (const AutoColor& c : AUTO_COLORS)
            if (c.first_characters.find(token.front()) != std::string_view::npos) return dark ? c.dark : c.light;
    }
    return default_move_color(dark);
}

std::vector<std::string> split_moves(std::string_view moves) {
    std::vector<std::string> out;
    std::size_t i = 0;
    while (i < moves.size()) {
        while (i < moves.size() && is_blank(moves[i])) ++i;
        const std::size_t start = i;
        while (i < moves.size() && !is_blank(moves[i])) ++i;
        if (i > start) out.emplace_back(moves.substr(start, i - start));
    }
    return out;
}

MoveColorRuns auto_color_moves(std::string_view moves, bool dark) {
    MoveColorRuns runs;
    for (const std::string& token : split_moves(moves)) runs.emplace_back(token + " ", auto_move_color(token, dark));
    return runs;
}

bool paintable_runs(const MoveColorRuns& runs) {
    if (runs.empty()) return false;
    for (const auto& run : runs)
        if (!is_rgb_color_text(run.second)) return false;
    return true;
}

QVariant move_color_runs_to_variant(const MoveColorRuns& runs) {
    QVariantList list;
    list.reserve(static_cast<qsizetype>(runs.size()));
    for (const auto& [text, color] : runs)
        list.push_back(QStringList{QString::fromStdString(text), QString::fromStdString(color)});
    return list;
}

// Types are compared exactly, without letting QVariant convert: the items must be QStringList
// values, as move_color_runs_to_variant writes them. One wrong item drops the whole list, since a
// shortened list would no longer match the moves by position.
std::optional<MoveColorRuns> move_color_runs_from_variant(const QVariant& value) {
    if (value.typeId() != QMetaType::QVariantList) return std::nullopt;
    const QVariantList list = value.toList();
    if (list.isEmpty()) return std::nullopt;
    MoveColorRuns runs;
    runs.reserve(static_cast<std::size_t>(list.size()));
    for (const QVariant& item : list) {
        if (item.typeId() != QMetaType::QStringList) return std::nullopt;
        const QStringList pair = item.toStringList();
        if (pair.size() != 2) return std::nullopt;
        runs.emplace_back(pair[0].toStdString(), pair[1].toStdString());
    }
    if (!paintable_runs(runs)) return std::nullopt;
    return runs;
}

// Both vectors get the same length here and no method resizes them later, so an index valid for
// _moves is valid for _colors. Adoption is all or nothing: with three moves and two runs, all
// three moves start in the default colour.
MoveColorEdit::MoveColorEdit(std::string_view moves, const MoveColorRuns& runs, bool dark)
    : _moves(split_moves(moves)) {
    const bool adopt = !runs.empty() && runs.size() == _moves.size() && paintable_runs(runs);
    _colors.reserve(_moves.size());
    for (std::size_t i = 0; i < _moves.size(); ++i)
        _colors.emplace_back(adopt ? runs[i].second : std::string(default_move_color(dark)));
}

void MoveColorEdit::click(int index, bool ctrl) {
    if (index < 0 || index >= static_cast<int>(_moves.size())) return;
    if (!ctrl) {
        _selection = {index};
    } else if (!_selection.erase(index)) {
        _selection.insert(index);
    }
}

void MoveColorEdit::select_all() {
    for (int i = 0; i < static_cast<int>(_moves.size()); ++i) _selection.insert(i);
}

bool MoveColorEdit::apply_color(const std::string& color) {
    if (_selection.empty() || !is_rgb_color_text(color)) return false;
    // The indices need no check here: click refuses positions outside the moves and select_all
    // stays within them.
    for (const int i : _selection) _colors[static_cast<std::size_t>(i)] = color;
    return true;
}

MoveColorRuns MoveColorEdit::runs() const {
    MoveColorRuns out;
    out.reserve(_moves.size());
    for (std::size_t i = 0; i < _moves.size(); ++i) out.emplace_back(_moves[i] + " ", _colors[i]);
    return out;
}

QString move_colors_preview_html(const std::vector<std::string>& moves, const std::vector<std::string>& colors) {
    QStringList parts;
    for (std::size_t i = 0; i < moves.size(); ++i) {
        // Only a #RRGGBB text goes into the attribute; anything else takes the
        // text colour of the block.
        const std::string_view color = i < colors.size() && is_rgb_color_text(colors[i]) ? std::string_view(colors[i])
                                                                                         : std::string_view();
        // The two-argument arg below fills both places in one pass, so a percent sign and digit
        // inside a move are not taken for a placeholder.
        const QString escaped = QString::fromStdString(moves[i]).toHtmlEscaped();
        parts.push_back(color.empty() ? QStringLiteral("<b>%1</b>").arg(escaped)
                                      : QStringLiteral("<span style=\"color:%1\"><b>%2</b></span>").arg(colors_text_of(color), escaped));
    }
    return parts.join(QLatin1Char(' '));
}

}  // namespace korvane
