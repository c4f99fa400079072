#include "graphic/move_text_check.h"

#include "core/cube_sizes.h"
#include "graphic/stage_time_editor_model.h"
#include "puzzle/move_tokens.h"
#include "puzzle/nxn_cube_model.h"
#include "puzzle/pyraminx_model.h"
#include "puzzle/skewb_model.h"
#include "puzzle/square1_model.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <memory>

namespace korvane {

namespace {

std::string_view text_check_trimmed(std::string_view text) {
    while (!text.empty() && is_blank_char(text.front())) text.remove_prefix(1);
    while (!text.empty() && is_blank_char(text.back())) text.remove_suffix(1);
    return text;
}

bool text_check_digit(char c) { return c >= '0' && c <= '9'; }
bool text_check_letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

std::size_t digits_end(std::string_view s, std::size_t pos) {
    while (pos < s.size() && text_check_digit(s[pos])) ++pos;
    return pos;
}

constexpr std::string_view TYPOGRAPHIC_PRIME = "\xE2\x80\x99";

// The turn suffixes a recorded cube move ends with; the models read more (they
// stop at the first character they do not know), which is how "l'0.451 D" passed.
bool is_cube_turn_suffix(std::string_view s) {
    static constexpr std::array<std::string_view, 8> ASCII = {"", "2", "3", "'", "2'", "3'", "'2", "'3"};
    if (std::find(ASCII.begin(), ASCII.end(), s) != ASCII.end()) return true;
    if (s.starts_with("2") || s.starts_with("3")) s.remove_prefix(1);
    if (!s.starts_with(TYPOGRAPHIC_PRIME)) return false;
    s.remove_prefix(TYPOGRAPHIC_PRIME.size());
    return s.empty() || s == "2" || s == "3";
}

// [depth | first-last] letter [w] suffix; the model says what the letter means.
bool is_cube_move(int n, std::string_view t) {
    std::size_t pos = digits_end(t, 0);
    if (pos > 0 && pos < t.size() && t[pos] == '-') {
        const std::size_t last = digits_end(t, pos + 1);
        if (last == pos + 1) return false;
        pos = last;
    }
    if (pos >= t.size() || !text_check_letter(t[pos])) return false;
    ++pos;
    if (pos < t.size() && t[pos] == 'w') ++pos;
    if (!is_cube_turn_suffix(t.substr(pos))) return false;
    const ParsedMove m = NxNCubeModel::parse_move(t);
    if (!m.is_move()) return false;
    if (m.is_range()) {
        if (m.range_first < 1 || m.range_first > m.range_last || m.range_last > n) return false;
    } else if (m.depth > n) {
        return false;
    }
    return !NxNCubeModel::layer_turns(m, n).empty();
}

// letter [2] ['], or a whole-puzzle turn; read in the solve's own notation.
bool is_skewb_move(std::string_view t, std::string_view notation) {
    static const SkewbModel model;
    std::size_t pos = 1;
    if (!text_check_letter(t[0])) return false;
    if (pos < t.size() && t[pos] == '2') ++pos;
    if (pos < t.size() && t[pos] == '\'') ++pos;
    if (pos != t.size()) return false;
    return model.get_move_animation(t, notation).has_value();
}

// letter ['] or [letter] ['].
bool is_pyraminx_move(std::string_view t) {
    static const PyraminxModel model;
    std::size_t pos = 1;
    if (t[0] == '[') {
        if (t.size() < 3 || !text_check_letter(t[1]) || t[2] != ']') return false;
        pos = 3;
    } else if (!text_check_letter(t[0])) {
        return false;
    }
    if (pos < t.size() && t[pos] == '\'') ++pos;
    if (pos != t.size()) return false;
    return model.get_move_animation(t).has_value();
}

std::optional<int> square1_amount_of(std::string_view s) {
    bool negative = false;
    if (!s.empty() && (s.front() == '-' || s.front() == '+')) {
        negative = s.front() == '-';
        s.remove_prefix(1);
    }
    if (s.empty() || s.size() > 2 || digits_end(s, 0) != s.size()) return std::nullopt;
    int value = 0;
    for (char c : s) value = value * 10 + (c - '0');
    return negative ? -value : value;
}

// "/", "/'", "(t,b)" with amounts up to a half turn that turn something, or a
// whole-puzzle turn the model makes; the shape is not asked here.
bool is_square1_token(std::string_view t) {
    if (t == "/" || t == "/'") return true;
    if (t.front() == '(') {
        if (t.size() < 5 || t.back() != ')') return false;
        const std::string_view inner = t.substr(1, t.size() - 2);
        const std::size_t comma = inner.find(',');
        if (comma == std::string_view::npos || inner.find(',', comma + 1) != std::string_view::npos) return false;
        const auto top = square1_amount_of(text_check_trimmed(inner.substr(0, comma)));
        const auto bottom = square1_amount_of(text_check_trimmed(inner.substr(comma + 1)));
        if (!top || !bottom) return false;
        if (std::abs(*top) > 6 || std::abs(*bottom) > 6 || (*top == 0 && *bottom == 0)) return false;
        return true;
    }
    static const Square1Model solved;
    return solved.is_move_valid(t) && solved.get_move_animation(t).has_value();
}

bool is_square1(const MoveTextPuzzle& p) {
    const auto it = CUBE_SIZE_TO_PUZZLE.find(p.cube_size);
    return it != CUBE_SIZE_TO_PUZZLE.end() && it->second == "square1";
}

}  // namespace

bool is_move_of_puzzle(std::string_view token, const MoveTextPuzzle& puzzle) {
    const std::string_view t = text_check_trimmed(token);
    if (t.empty() || !is_valid_cube_size_code(puzzle.cube_size)) return false;
    const auto special = CUBE_SIZE_TO_PUZZLE.find(puzzle.cube_size);
    if (special == CUBE_SIZE_TO_PUZZLE.end()) return is_cube_move(puzzle.cube_size, t);
    if (special->second == "square1") return is_square1_token(t);
    if (special->second == "skewb") return is_skewb_move(t, puzzle.skewb_notation);
    return is_pyraminx_move(t);
}

std::optional<std::size_t> first_blocked_move(const std::vector<ReplayMove>& moves, const MoveTextPuzzle& puzzle) {
    if (!is_square1(puzzle)) return std::nullopt;
    Square1Model shape;
    shape.start_solve(puzzle.square1_hold, puzzle.scramble);
    for (std::size_t i = 0; i < moves.size(); ++i) {
        if (!shape.is_move_valid(moves[i].move)) return i;
        shape.apply_move(moves[i].move);
    }
    return std::nullopt;
}

MoveTextCheck check_move_text(std::string_view text, const MoveTextPuzzle& puzzle) {
    MoveTextCheck out;
    // Only the Square-1 refuses moves by shape, so only it is followed move by move.
    std::unique_ptr<Square1Model> shape;
    if (is_square1(puzzle)) {
        // As the replay will turn it: held as the view holds it, then scrambled.
        shape = std::make_unique<Square1Model>();
        shape->start_solve(puzzle.square1_hold, puzzle.scramble);
    }
    std::optional<std::int64_t> previous;
    std::size_t number = 0;
    auto fail = [&out](MoveLineError e) {
        out.moves.clear();
        out.error = std::move(e);
        return out;
    };
    while (!text.empty() || number == 0) {
        ++number;
        const std::size_t end = text.find('\n');
        const std::string_view line = text_check_trimmed(text.substr(0, end));
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        if (line.empty()) {
            if (text.empty()) break;
            continue;
        }
        MoveLineError e{number, std::string(line), MoveLineFault::NO_MOVE, {}, 0, 0};
        const auto gap = std::find_if(line.begin(), line.end(), is_blank_char);
        const auto split = static_cast<std::size_t>(gap - line.begin());
        const std::string_view move = gap == line.end() ? std::string_view() : text_check_trimmed(line.substr(split));
        e.move = std::string(move);
        const std::optional<double> seconds = parse_editor_number(line.substr(0, split));
        if (!seconds) {
            e.fault = MoveLineFault::NOT_A_TIME;
            return fail(std::move(e));
        }
        e.time_ms = editor_seconds_to_ms(*seconds);
        if (move.empty()) return fail(std::move(e));
        if (std::find_if(move.begin(), move.end(), is_blank_char) != move.end()) {
            e.fault = MoveLineFault::MORE_THAN_ONE_MOVE;
            return fail(std::move(e));
        }
        if (!is_move_of_puzzle(move, puzzle)) {
            e.fault = MoveLineFault::NOT_A_MOVE;
            return fail(std::move(e));
        }
        if (shape) {
            if (!shape->is_move_valid(move)) {
                e.fault = MoveLineFault::NOT_POSSIBLE_NOW;
                return fail(std::move(e));
            }
            shape->apply_move(move);
        }
        if (previous && e.time_ms < *previous) {
            e.fault = MoveLineFault::BEFORE_PREVIOUS;
            e.limit_ms = *previous;
            return fail(std::move(e));
        }
        if (puzzle.end_ms > 0 && e.time_ms > puzzle.end_ms) {
            e.fault = MoveLineFault::AFTER_END;
            e.limit_ms = puzzle.end_ms;
            return fail(std::move(e));
        }
        previous = e.time_ms;
        out.moves.push_back({std::string(move), e.time_ms});
    }
    return out;
}

}  // namespace korvane
