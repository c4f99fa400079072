/*
 * Decides whether a text is exactly one move of a given puzzle, and quotes texts for the console.
 * The entry function trims the token, bounds its length and picks the check for the puzzle. The
 * checks compare the spelling strictly first and, apart from the Square-1 slashes, then ask the
 * puzzle's model whether it knows the move. The models are shared and stay solved.
 */
#include "online/move_token_rules.h"

#include "core/cube_sizes.h"
#include "puzzle/nxn_cube_model.h"
#include "puzzle/pyraminx_model.h"
#include "puzzle/skewb_model.h"
#include "puzzle/square1_model.h"

#include <array>
#include <cstdlib>
#include <memory>

namespace korvane {

namespace {

// Longer than any move of any of the puzzles ("(-6,-6)", "2-3Rw2'" with a typographic prime).
constexpr std::size_t MAX_TOKEN_BYTES = 16;
constexpr int MAX_SQUARE1_AMOUNT = 6;

bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool is_letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// Returns pos itself when no digit stands there, which callers read as a missing number.
std::size_t digits_from(std::string_view s, std::size_t pos) {
    while (pos < s.size() && is_digit(s[pos])) ++pos;
    return pos;
}

// The turn suffixes a cube move may end with.
bool is_cube_suffix(std::string_view s) {
    // The literals with a digit after the typographic prime are split in two, since a hex escape
    // would take that digit as part of itself.
    static constexpr std::array<std::string_view, 13> SUFFIXES = {
        "", "2", "3", "'", "2'", "3'", "'2", "'3", "\xE2\x80\x99", "2\xE2\x80\x99", "3\xE2\x80\x99",
        "\xE2\x80\x99" "2", "\xE2\x80\x99" "3"};
    for (const std::string_view suffix : SUFFIXES)
        if (s == suffix) return true;
    return false;
}

// [depth | first-last] letter [w] suffix, checked by letters only; the model says what it means.
bool has_cube_token_shape(std::string_view t) {
    // For "2-3Rw2'" pos goes to 1, then to 3 after the range, 4 after R and 5 after w, which
    // leaves the suffix "2'".
    std::size_t pos = digits_from(t, 0);
    if (pos > 0 && pos < t.size() && t[pos] == '-') {
        const std::size_t last = digits_from(t, pos + 1);
        if (last == pos + 1) return false;
        pos = last;
    }
    if (pos >= t.size() || !is_letter(t[pos])) return false;
    ++pos;
    if (pos < t.size() && t[pos] == 'w') ++pos;
    return is_cube_suffix(t.substr(pos));
}

bool is_cube_move(int n, std::string_view t) {
    if (!has_cube_token_shape(t)) return false;
    const ParsedMove m = NxNCubeModel::parse_move(t);
    if (!m.is_move()) return false;
    if (m.is_range()) {
        if (m.range_first < 1 || m.range_first > m.range_last || m.range_last > n) return false;
    } else if (m.depth > n) {
        return false;  // a depth prefix beyond the last layer
    }
    return !NxNCubeModel::layer_turns(m, n).empty();
}

// The solved models only answer whether they know a move; they are never turned.
const RigidPuzzleModel& solved_model(int cube_size) {
    // All three are built once, on the first call. The lookup below throws for a code outside the
    // table, so callers pass special-puzzle codes only.
    static const Square1Model square1;
    static const SkewbModel skewb;
    static const PyraminxModel pyraminx;
    const std::string& type = CUBE_SIZE_TO_PUZZLE.at(cube_size);
    if (type == "square1") return square1;
    if (type == "skewb") return skewb;
    return pyraminx;
}

std::optional<int> square1_amount(std::string_view s) {
    while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
    while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
    bool negative = false;
    if (!s.empty() && s.front() == '-') {
        negative = true;
        s.remove_prefix(1);
    }
    // At most two digits, so the value cannot overflow. The range is left to the caller: "-12"
    // comes back as -12.
    if (s.empty() || s.size() > 2 || digits_from(s, 0) != s.size()) return std::nullopt;
    int value = 0;
    for (char c : s) value = value * 10 + (c - '0');
    return negative ? -value : value;
}

bool is_square1_move(std::string_view t) {
    if (t == "/" || t == "/'") return true;
    // The cast relies on code -1 standing for "square1" in the table; with another type there,
    // using the reference would be undefined behaviour.
    const Square1Model& model = static_cast<const Square1Model&>(solved_model(-1));
    if (t.front() == '(') {
        if (t.size() < 5 || t.back() != ')') return false;
        const std::string_view inner = t.substr(1, t.size() - 2);
        const std::size_t comma = inner.find(',');
        if (comma == std::string_view::npos || inner.find(',', comma + 1) != std::string_view::npos) return false;
        const auto top = square1_amount(inner.substr(0, comma));
        const auto bottom = square1_amount(inner.substr(comma + 1));
        if (!top || !bottom) return false;
        if (std::abs(*top) > MAX_SQUARE1_AMOUNT || std::abs(*bottom) > MAX_SQUARE1_AMOUNT) return false;
        if (*top == 0 && *bottom == 0) return false;
        // The model's own parser must read the same two amounts, so a token it would take
        // differently is refused.
        return Square1Model::parse_layer_turn(t) == Square1Model::LayerTurn{*top, *bottom};
    }
    // Rotations: the model knows exactly the half turns it can make.
    return model.is_move_valid(t) && model.get_move_animation(t).has_value();
}

// Needs a non-empty token, since t[0] is read at once. The 2 comes before the prime: "R2'" has an
// accepted shape, "R'2" has not.
bool is_skewb_move(std::string_view t) {
    // letter [2] [']
    std::size_t pos = 1;
    if (!is_letter(t[0])) return false;
    if (pos < t.size() && t[pos] == '2') ++pos;
    if (pos < t.size() && t[pos] == '\'') ++pos;
    if (pos != t.size()) return false;
    const RigidPuzzleModel& model = solved_model(-2);
    return model.get_move_animation(t, std::string_view("wca")).has_value() ||
           model.get_move_animation(t, std::string_view("sarah")).has_value();
}

bool is_pyraminx_move(std::string_view t) {
    // letter ['] or [letter] [']
    std::size_t pos = 0;
    if (t[0] == '[') {
        // The size test keeps t[1] and t[2] in bounds. "[u]'" goes on at pos 3 and ends at 4.
        if (t.size() < 3 || !is_letter(t[1]) || t[2] != ']') return false;
        pos = 3;
    } else {
        if (!is_letter(t[0])) return false;
        pos = 1;
    }
    if (pos < t.size() && t[pos] == '\'') ++pos;
    if (pos != t.size()) return false;
    return solved_model(-3).get_move_animation(t).has_value();
}

}  // namespace

bool is_puzzle_move_token(int cube_size, std::string_view token) {
    if (!is_valid_cube_size_code(cube_size)) return false;
    const std::string_view t = trim_move(token);
    // Length is measured after trimming. The empty test must come before the Square-1, Skewb and
    // Pyraminx checks, which read the first character directly.
    if (t.empty() || t.size() > MAX_TOKEN_BYTES) return false;
    const auto special = CUBE_SIZE_TO_PUZZLE.find(cube_size);
    if (special == CUBE_SIZE_TO_PUZZLE.end()) return is_cube_move(cube_size, t);
    if (special->second == "square1") return is_square1_move(t);
    if (special->second == "skewb") return is_skewb_move(t);
    return is_pyraminx_move(t);
}

std::string console_quote(std::string_view text) {
    constexpr std::size_t MAX_QUOTED = 40;
    std::string out = "\"";
    for (std::size_t i = 0; i < text.size() && i < MAX_QUOTED; ++i) {
        // Unsigned, because as a signed char the UTF-8 bytes from 0x80 up would be negative, hence
        // below 0x20, and turn into question marks.
        const unsigned char c = static_cast<unsigned char>(text[i]);
        out += (c < 0x20 || c == 0x7F) ? '?' : static_cast<char>(c);
    }
    if (text.size() > MAX_QUOTED) out += "...";
    out += '"';
    return out;
}

}  // namespace korvane
