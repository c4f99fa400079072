/*
 * Works out the puzzle state from which an algorithm's moves lead back to the unplayed puzzle, and
 * does the text handling this needs. apply_cube_start_state() and apply_special_start_state()
 * split the moves into tokens, reverse them and apply the inverses to a model that the caller has
 * reset. Cubes also get an orientation offset and a grey mask chosen by category, which goes on
 * before the inverse moves except for three categories. Exceptions from refused moves are caught,
 * so a mistyped algorithm still gives a state.
 */
#include "algdb/case_start_state.h"

#include "puzzle/move_tokens.h"
#include "puzzle/square1_notation.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <exception>
#include <optional>

namespace korvane::case_start {

namespace {

// has_mask() looks a category up here, and apply_category_mask() must have a branch for it; a name
// listed without one would leave the cube fully coloured.
constexpr std::array<std::string_view, 24> MASK_CATEGORIES = {
    "cross", "f2l",  "f2l_adv",      "oll",        "pll",        "coll", "zbll", "wv",
    "sv",    "vls",  "zbls",         "fb",         "sb",         "cmll", "lse",  "oll_2x2",
    "cll",   "pbl",  "edge_pairing", "oll_parity", "pll_parity", "cp",   "ep",   "parity"};
// These masks depend on where the U colour lies once the inverse moves are done, so they can't be
// made on the solved cube.
constexpr std::array<std::string_view, 3> POST_REVERSE_MASK_CATEGORIES = {"wv", "sv", "vls"};
constexpr std::array<char, 4> SIDES = {'F', 'R', 'B', 'L'};

std::string_view trim(std::string_view s) {
    while (!s.empty() && is_blank_char(s.front())) s.remove_prefix(1);
    while (!s.empty() && is_blank_char(s.back())) s.remove_suffix(1);
    return s;
}

// A whole number with an optional sign, blanks allowed around it.
std::optional<long long> read_int(std::string_view s) {
    s = trim(s);
    const bool plus = !s.empty() && s.front() == '+';
    if (plus) s.remove_prefix(1);
    // from_chars reads a minus but no plus, so one plus is removed by hand; "+3" gives 3, while
    // "++3" and "+-3" are refused.
    if (s.empty() || s.front() == '+' || (plus && s.front() == '-')) return std::nullopt;
    long long value = 0;
    const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), value);
    // The whole text must be used up: "3a" gives none, and so does a number too big for long long.
    if (ec != std::errc() || end != s.data() + s.size()) return std::nullopt;
    return value;
}

// The first two comma-separated parts of a turn's inner text, as integers.
std::optional<std::pair<long long, long long>> read_pair(std::string_view inner) {
    const std::size_t comma = inner.find(',');
    if (comma == std::string_view::npos) return std::nullopt;
    std::string_view rest = inner.substr(comma + 1);
    // Text after a second comma is ignored: "1,2,3" reads as 1 and 2.
    const std::size_t second = rest.find(',');
    if (second != std::string_view::npos) rest = rest.substr(0, second);
    const auto a = read_int(inner.substr(0, comma));
    const auto b = read_int(rest);
    if (!a || !b) return std::nullopt;
    return std::make_pair(*a, *b);
}

std::string turn_text(long long top, long long bottom) {
    std::string text = "(";
    text += std::to_string(top);
    text += ',';
    text += std::to_string(bottom);
    text += ')';
    return text;
}

bool ends_with(std::string_view s, char c) { return !s.empty() && s.back() == c; }

bool is_rotation_letter(char c) { return c == 'x' || c == 'y' || c == 'z'; }

void mask_face(NxNCubeModel& model, int n, char face) {
    for (int r = 0; r < n; ++r)
        for (int c = 0; c < n; ++c) model.set_sticker(face, r, c, MASK_COLOR);
}

void mask_all(NxNCubeModel& model, int n) {
    for (char face : NxNCubeModel::FACE_ORDER) mask_face(model, n, face);
}

// Rows first..n-1 of every side face.
void mask_side_rows_from(NxNCubeModel& model, int n, int first) {
    for (char face : SIDES)
        for (int r = first; r < n; ++r)
            for (int c = 0; c < n; ++c) model.set_sticker(face, r, c, MASK_COLOR);
}

class Painter {
public:
    Painter(NxNCubeModel& model, const ColorMap& colors) : _model(model), _colors(colors) {}
    // The colour comes from the map by face letter, not from the model, so a sticker greyed
    // earlier gets its colour back.
    void operator()(char face, int row, int col) const {
        const auto it = _colors.find(std::string(1, face));
        _model.set_sticker(face, row, col, it != _colors.end() ? it->second : NxNCubeModel::MISSING_FACE_COLOR);
    }

private:
    NxNCubeModel& _model;
    const ColorMap& _colors;
};

// Keeps the U colour visible. On D and the side rows below the top, every other colour turns grey.
// On a 3x3 a top-layer piece that has the U colour keeps only that sticker, while a piece without
// it keeps all its colours; the U centre belongs to no listed piece and stays.
void mask_by_u_colour(NxNCubeModel& model, int n, const ColorMap& colors) {
    const auto u_it = colors.find("U");
    const std::string u_color = u_it != colors.end() ? u_it->second : NxNCubeModel::MISSING_FACE_COLOR;
    // The U layer as it stands before anything below is masked.
    const NxNCubeModel before = model;
    for (int r = 0; r < n; ++r)
        for (int c = 0; c < n; ++c)
            if (model.get_sticker('D', r, c) != u_color) model.set_sticker('D', r, c, MASK_COLOR);
    for (char face : SIDES)
        for (int r = 1; r < n; ++r)
            for (int c = 0; c < n; ++c)
                if (model.get_sticker(face, r, c) != u_color) model.set_sticker(face, r, c, MASK_COLOR);
    // The table below fits a 3x3 only; other orders keep their whole top layer.
    if (n != 3) return;
    struct Sticker {
        char face;
        int row, col;
    };
    const int e = n - 1, m = n / 2;
    // Four corners and four edges, each with the stickers that lie on one piece. B is seen from
    // behind, so its columns run the other way: U (0,0) meets B (0,2).
    const std::vector<std::vector<Sticker>> pieces = {
        {{'U', 0, 0}, {'B', 0, e}, {'L', 0, 0}}, {{'U', 0, e}, {'B', 0, 0}, {'R', 0, e}},
        {{'U', e, 0}, {'F', 0, 0}, {'L', 0, e}}, {{'U', e, e}, {'F', 0, e}, {'R', 0, 0}},
        {{'U', 0, m}, {'B', 0, m}},              {{'U', m, 0}, {'L', 0, m}},
        {{'U', m, e}, {'R', 0, m}},              {{'U', e, m}, {'F', 0, m}},
    };
    for (const auto& piece : pieces) {
        const bool has_u = std::any_of(piece.begin(), piece.end(), [&](const Sticker& s) {
            return before.get_sticker(s.face, s.row, s.col) == u_color;
        });
        if (!has_u) continue;
        for (const Sticker& s : piece)
            if (before.get_sticker(s.face, s.row, s.col) != u_color) model.set_sticker(s.face, s.row, s.col, MASK_COLOR);
    }
}

template <std::size_t N>
bool contains(const std::array<std::string_view, N>& list, std::string_view key) {
    return std::find(list.begin(), list.end(), key) != list.end();
}

}  // namespace

std::span<const std::string_view> mask_categories() { return MASK_CATEGORIES; }
std::span<const std::string_view> post_reverse_mask_categories() { return POST_REVERSE_MASK_CATEGORIES; }
bool has_mask(std::string_view category) { return contains(MASK_CATEGORIES, category); }
bool masks_after_moves(std::string_view category) { return contains(POST_REVERSE_MASK_CATEGORIES, category); }

bool is_special_size(std::string_view size_key) {
    return size_key == "pyraminx" || size_key == "square1" || size_key == "skewb";
}

// Keys not named here, the special puzzles among them, give 3.
int cube_order(std::string_view size_key) {
    if (size_key == "2x2") return 2;
    if (size_key == "4x4") return 4;
    if (size_key == "5x5+") return 5;
    return 3;
}

// Undoes a list by walking it backwards and inverting each token: "R U2 F'" becomes "F U2 R'".
// Empty tokens are left out, so the result can be shorter than the input.
std::vector<std::string> reverse_moves(const std::vector<std::string>& moves, std::string_view size_key) {
    std::vector<std::string> out;
    out.reserve(moves.size());
    for (auto it = moves.rbegin(); it != moves.rend(); ++it) {
        const std::string& move = *it;
        if (move.empty()) continue;
        // A Square-1 turn negates both amounts, "(3,-1)" to "(-3,1)"; brackets that don't hold two
        // numbers go through unchanged.
        if (move.size() >= 2 && move.front() == '(' && move.back() == ')') {
            const auto pair = read_pair(std::string_view(move).substr(1, move.size() - 2));
            out.push_back(pair ? turn_text(-pair->first, -pair->second) : move);
        } else if (move == "/" || move == "/'") {
            out.push_back("/");
        } else if (ends_with(move, '\'')) {
            // Tested before the 2, so "R2'" becomes "R2".
            out.push_back(move.substr(0, move.size() - 1));
        } else if (ends_with(move, '2')) {
            // A Skewb corner turn of 240 degrees is undone by one of 240 the other way.
            const bool skewb_corner = size_key == "skewb" && !is_rotation_letter(move.front());
            // On the Skewb "r2" becomes "r2'", but a rotation such as "x2" is its own inverse,
            // like "R2" on a cube.
            out.push_back(skewb_corner ? move + "'" : move);
        } else {
            out.push_back(move + "'");
        }
    }
    return out;
}

// Splits a turn with two non-zero amounts into a top and a bottom token, so each animates alone:
// "(3,-1)/" gives "(3,0)", "(0,-1)" and "/". The playback list and the start state both use these
// tokens.
std::vector<std::string> parse_square1_moves(std::string_view text) {
    std::vector<std::string> out;
    auto push_turn = [&out](long long top, long long bottom) {
        out.push_back(turn_text(top, 0));
        out.push_back(turn_text(0, bottom));
    };
    // An unclosed "(" is dropped and the rest still reads.
    for (const Square1Piece& piece : read_square1_notation(trim(text)).pieces) {
        const std::string_view whole = piece.text;
        if (piece.kind == Square1Piece::Kind::SLICE) {
            out.emplace_back(piece.prime ? "/'" : "/");
        } else if (piece.kind == Square1Piece::Kind::BRACKETED) {
            // The piece's text includes its brackets. A pair with a zero, or one that can't be
            // read, keeps its own spelling.
            const auto pair = read_pair(whole.substr(1, whole.size() - 2));
            if (pair && pair->first != 0 && pair->second != 0)
                push_turn(pair->first, pair->second);
            else
                out.emplace_back(whole);
        } else {
            // Without brackets a readable pair gets them: "3,0" becomes "(3,0)". Text without a
            // comma is passed on as it stands.
            const auto pair = whole.find(',') != std::string_view::npos ? read_pair(whole) : std::nullopt;
            if (!pair)
                out.emplace_back(whole);
            else if (pair->first != 0 && pair->second != 0)
                push_turn(pair->first, pair->second);
            else
                out.push_back(turn_text(pair->first, pair->second));
        }
    }
    return out;
}

// The two sequences are inverses of each other, so S followed by S' cancels out. Other text comes
// back as one element with its blanks kept; the result is never empty, which
// MoveAnimation::start() relies on.
std::vector<std::string> expand_skewb_shorthand(const std::string& move) {
    const std::string_view m = trim(move);
    if (m == "S" || m == "H'") return {"r'", "R", "r", "R'"};
    if (m == "S'" || m == "H") return {"R", "r'", "R'", "r"};
    return {move};
}

RigidPuzzleModel::NotationMode notation_mode(std::string_view size_key) {
    if (size_key == "skewb") return std::string_view("sarah");
    return std::nullopt;
}

// Some branches grey chosen stickers; others grey everything and paint a few back in their face's
// colour. Painted colours fit a solved cube, so those categories need the model before the inverse
// moves. Rows and columns count from 0; on a 3x3 m is 1 and e is 2.
void apply_category_mask(NxNCubeModel& model, int n, std::string_view category, std::string_view size_key,
                         const ColorMap& colors) {
    const int m = n / 2;
    const int e = n - 1;
    const Painter paint(model, colors);
    if (category == "cross") {
        mask_all(model, n);
        // The D centre and edges, then on each side the matching edge sticker and the centre: 13
        // coloured stickers on a 3x3.
        for (auto [r, c] : {std::pair{m, m}, {0, m}, {e, m}, {m, 0}, {m, e}}) paint('D', r, c);
        for (char face : SIDES) {
            paint(face, e, m);
            paint(face, m, m);
        }
    } else if (category == "f2l" || category == "f2l_adv") {
        mask_face(model, n, 'U');
        for (char face : SIDES)
            for (int c : {0, m, e}) model.set_sticker(face, 0, c, MASK_COLOR);
    } else if (category == "oll" || category == "parity") {
        for (char face : {'F', 'R', 'B', 'L', 'D'}) mask_face(model, n, face);
    } else if (category == "pll" || category == "zbll" || category == "oll_2x2" || category == "cll" ||
               category == "oll_parity" || category == "pll_parity") {
        mask_face(model, n, 'D');
        // Row 0 of the sides stays, so the top layer keeps all its colours.
        mask_side_rows_from(model, n, 1);
    } else if (category == "coll") {
        mask_face(model, n, 'D');
        mask_side_rows_from(model, n, 1);
        for (char face : SIDES) model.set_sticker(face, 0, m, MASK_COLOR);
    } else if (category == "zbls") {
        mask_all(model, n);
        for (int r = 0; r < n; ++r)
            for (int c = 0; c < n; ++c) paint('U', r, c);
        // These five stickers are the corner and the edge between F and R, the corner touching D.
        paint('F', e, e);
        paint('F', m, e);
        paint('R', e, 0);
        paint('R', m, 0);
        paint('D', 0, e);
    } else if (category == "fb" || category == "sb") {
        // For fb on a 3x3 this shows all of L, column 0 of D and F and column 2 of B; sb mirrors
        // it on R.
        const bool left = category == "fb";
        mask_all(model, n);
        const char side = left ? 'L' : 'R';
        const int near = left ? 0 : e;  // the block's column on D and F
        const int far = left ? e : 0;   // and on B, seen from behind
        for (int r = 0; r < n; ++r) {
            for (int c = 0; c < n; ++c) paint(side, r, c);
            paint('D', r, near);
            paint('F', r, near);
            paint('B', r, far);
        }
    } else if (category == "cmll") {
        mask_all(model, n);
        // Each top corner shows its U sticker and its two side stickers, found at both ends of row
        // 0: 12 in all.
        for (auto [r, c] : {std::pair{0, 0}, {0, e}, {e, 0}, {e, e}}) paint('U', r, c);
        for (char face : SIDES) {
            paint(face, 0, 0);
            paint(face, 0, e);
        }
    } else if (category == "lse") {
        mask_all(model, n);
        for (auto [r, c] : {std::pair{0, m}, {e, m}, {m, 0}, {m, e}}) paint('U', r, c);
        // With the U stickers above, these complete the top and bottom edges at F and B; the L and
        // R stickers of the other two top edges stay grey.
        for (char face : {'D', 'F', 'B'}) {
            paint(face, 0, m);
            paint(face, e, m);
        }
    } else if (category == "edge_pairing" || category == "cp") {
        const bool edges = category == "edge_pairing";
        for (char face : NxNCubeModel::FACE_ORDER)
            for (int r = 0; r < n; ++r)
                for (int c = 0; c < n; ++c) {
                    const bool corner = (r == 0 || r == e) && (c == 0 || c == e);
                    const bool inner = r > 0 && r < e && c > 0 && c < e;
                    // Edge pairing keeps the border without corners, 12 stickers a face on a 5x5;
                    // cp keeps only the inner block, 9 a face. A 2x2 has neither, so both grey it
                    // all.
                    if (edges ? (corner || inner) : !inner) model.set_sticker(face, r, c, MASK_COLOR);
                }
    } else if (category == "ep") {
        if (size_key != "5x5+") return;
        mask_all(model, n);
        // Both stickers of the two top edges at F and B, without the corners: columns 1 to 3 on a
        // 5x5.
        for (int c = 1; c <= n - 2; ++c) {
            paint('U', 0, c);
            paint('U', e, c);
            paint('F', 0, c);
            paint('B', 0, c);
        }
    } else if (masks_after_moves(category)) {
        mask_by_u_colour(model, n, colors);
    }
}

void apply_orientation_offset(NxNCubeModel& model, std::string_view offset) {
    for (std::string_view move : blank_tokens(offset)) {
        try {
            model.apply_move(move);
        } catch (const std::exception&) {
            // An offset move the model refuses is left out.
        }
    }
}

// Expects a solved cube. Playing the moves from the resulting state cancels the inverses: for "R U
// R'" the sequence applied here is "R U' R'". The offset comes first so that the moves act on the
// cube as it is held.
void apply_cube_start_state(NxNCubeModel& model, std::string_view moves, std::string_view category,
                            std::string_view size_key, std::string_view orientation_offset, const ColorMap& colors) {
    const int n = model.n;
    apply_orientation_offset(model, orientation_offset);
    // Masked before the inverse moves, the grey stickers travel with their pieces.
    if (has_mask(category) && !masks_after_moves(category)) apply_category_mask(model, n, category, size_key, colors);
    std::vector<std::string> list;
    for (std::string_view move : blank_tokens(moves)) list.emplace_back(move);
    for (const std::string& move : reverse_moves(list, size_key)) {
        try {
            model.apply_move(move);
        } catch (const std::exception&) {
            // A mistyped algorithm still shows the state its other moves give.
        }
    }
    // The mask now reads the stickers where the inverse moves have put them.
    if (masks_after_moves(category)) apply_category_mask(model, n, category, size_key, colors);
}

void apply_special_start_state(RigidPuzzleModel& model, std::string_view moves, std::string_view size_key) {
    std::vector<std::string> list;
    if (size_key == "square1") {
        // Square-1 text need not have blanks between its parts, as in "(3,0)/", so it has its own
        // reader.
        list = parse_square1_moves(moves);
    } else {
        for (std::string_view move : blank_tokens(moves)) list.emplace_back(move);
    }
    const RigidPuzzleModel::NotationMode notation = notation_mode(size_key);
    for (const std::string& inverted : reverse_moves(list, size_key)) {
        try {
            if (size_key == "skewb") {
                // Reversed first, expanded second: "S" becomes "S'" and then R r' R' r, which
                // undoes r' R r R'.
                for (const std::string& move : expand_skewb_shorthand(inverted))
                    if (!trim(move).empty()) model.apply_move(move, notation);
            } else if (!trim(inverted).empty()) {
                model.apply_move(inverted, notation);
            }
        } catch (const std::exception&) {
            // The rest of this one inverted move is dropped; the next still applies.
        }
    }
}

}  // namespace korvane::case_start
