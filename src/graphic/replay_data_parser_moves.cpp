// The token rules of the reconstruction parser: what a move is, stage tags,
// the puzzle and cube size guessed from moves, and the Square-1 readers.
#include "graphic/reconstruction_scan.h"
#include "graphic/replay_data_parser.h"
#include "puzzle/square1_notation.h"

#include <algorithm>
#include <set>

namespace korvane {

using namespace scan;

namespace {

constexpr bool is_face_upper(char c) {
    return c == 'U' || c == 'D' || c == 'L' || c == 'R' || c == 'F' || c == 'B';
}
constexpr bool is_face_lower(char c) {
    return c == 'u' || c == 'd' || c == 'l' || c == 'r' || c == 'f' || c == 'b';
}
constexpr bool is_face_any(char c) { return is_face_upper(c) || is_face_lower(c); }
constexpr bool is_suffix(char c) { return c == '\'' || c == '2' || c == '3'; }

bool all_suffixes(std::string_view text) {
    return std::all_of(text.begin(), text.end(), [](char c) { return is_suffix(c); });
}

// "-?digits" and nothing else.
bool is_signed_integer(std::string_view text) {
    if (!text.empty() && text.front() == '-') text.remove_prefix(1);
    return !text.empty() && digit_run(text, 0) == text.size();
}

// A face (either case), an optional "w" (either case), then suffixes, from `pos`.
bool face_wide_suffixes(std::string_view t, std::size_t pos, bool wide_required) {
    if (pos >= t.size() || !is_face_any(t[pos])) return false;
    ++pos;
    const bool wide = pos < t.size() && to_lower(t[pos]) == 'w';
    if (wide) ++pos;
    if (wide_required && !wide) return false;
    return all_suffixes(t.substr(pos));
}

// The last rule of a move: a letter and exactly one of a short list of endings.
bool letter_with_listed_ending(std::string_view t) {
    static constexpr std::string_view LETTERS = "UDLRFBMESXYZ";
    static constexpr std::string_view ENDINGS[] = {"",   "'",  "2",   "3",   "2'",  "'2",  "3'",  "'3",
                                                   "w",  "w'", "w2",  "w3",  "w2'", "w'2", "w3'", "w'3"};
    if (t.empty() || LETTERS.find(to_upper(t.front())) == std::string_view::npos) return false;
    const std::string_view rest = t.substr(1);
    return std::find(std::begin(ENDINGS), std::end(ENDINGS), rest) != std::end(ENDINGS);
}

// A turn "a,b" at the start of the text: an optional "(", integers with
// optional minus signs, optional blanks around the comma. Returns the length.
std::optional<std::size_t> turn_prefix(std::string_view t, bool open_paren_optional) {
    std::size_t pos = 0;
    if (pos < t.size() && t[pos] == '(') {
        ++pos;
    } else if (!open_paren_optional) {
        return std::nullopt;
    }
    auto integer = [&]() {
        if (pos < t.size() && t[pos] == '-') ++pos;
        const std::size_t n = digit_run(t, pos);
        pos += n;
        return n > 0;
    };
    if (!integer()) return std::nullopt;
    while (pos < t.size() && is_blank(t[pos])) ++pos;
    if (pos >= t.size() || t[pos] != ',') return std::nullopt;
    ++pos;
    while (pos < t.size() && is_blank(t[pos])) ++pos;
    if (!integer()) return std::nullopt;
    return pos;
}

// "(a,b)" from two amounts as written.
std::string turn_text(std::string_view a, std::string_view b) {
    std::string out;
    out.reserve(a.size() + b.size() + 3);
    out += '(';
    out += a;
    out += ',';
    out += b;
    out += ')';
    return out;
}

}  // namespace

bool ReplayDataParser::_is_move(std::string_view token) {
    token = trim(token);
    if (contains(token, ",") || token == "/" || token == "/'" || token == "(/" || token == "/)") return true;
    const std::string_view t = strip_brackets(token);
    if (t.empty()) return false;
    if (is_signed_integer(t)) return true;  // Square-1 shorthand
    const std::size_t lead = digit_run(t, 0);
    if (lead > 0) {
        // Layer ranges (2-3l') and numbered layers (3Rw2), any case.
        if (lead < t.size() && t[lead] == '-') {
            const std::size_t second = digit_run(t, lead + 1);
            if (second > 0 && face_wide_suffixes(t, lead + 1 + second, false)) return true;
        }
        if (face_wide_suffixes(t, lead, false)) return true;
    }
    if (face_wide_suffixes(t, 0, true)) return true;  // Rw', any case
    const char first = t.front();
    const std::string_view rest = t.substr(1);
    if (all_suffixes(rest)) {
        static constexpr std::string_view SINGLE = "udlrfbmesMESxyzXYZUDLRFB";
        if (SINGLE.find(first) != std::string_view::npos) return true;
    }
    return letter_with_listed_ending(t);
}

std::string ReplayDataParser::_detect_stage(std::string_view comment) {
    const std::string c = lower(comment);
    struct Rule {
        std::vector<std::string_view> words;
        const char* tag;
    };
    // First rule that applies: "xcross" before "cross", numbered pairs before
    // any pair, the named last-layer steps before "ll".
    static const Rule RULES[] = {
        {{"inspection", "insp"}, STAGE_TAG_INSPECTION},
        {{"xcross", "x-cross"}, "xcross"},
        {{"cross"}, "cross"},
        {{"1st pair", "first pair"}, "f2l_1"},
        {{"2nd pair", "second pair"}, "f2l_2"},
        {{"3rd pair", "third pair"}, "f2l_3"},
        {{"4th pair", "fourth pair", "last pair"}, "f2l_4"},
        {{"pair", "f2l"}, "f2l"},
        {{"zbls", "ols"}, "ols"},
        {{"oll"}, "oll"},
        {{"zbll"}, "zbll"},
        {{"pll"}, "pll"},
        {{"ll"}, "ll"},
    };
    for (const Rule& r : RULES) {
        for (std::string_view w : r.words) {
            if (contains(c, w)) return r.tag;
        }
    }
    return STAGE_TAG_SOLVE;
}

std::optional<std::string> ReplayDataParser::_detect_puzzle_type_from_moves(
    const std::vector<std::string_view>& tokens) {
    const bool has_slice = std::any_of(tokens.begin(), tokens.end(), [](std::string_view t) { return t == "/" || t == "/'"; });
    const bool has_turn = std::any_of(tokens.begin(), tokens.end(), [](std::string_view t) { return turn_prefix(t, true).has_value(); });
    if (has_slice && has_turn) return "square1";

    std::set<char> letters;
    for (std::string_view t : tokens) {
        const std::string_view s = strip_chars(t, "'2()[]");
        if (!s.empty()) letters.insert(to_upper(s.front()));
    }
    static constexpr std::string_view SKEWB_OR_CUBE = "BLRUXYZ";
    const bool within = !letters.empty() && std::all_of(letters.begin(), letters.end(), [](char c) {
        return SKEWB_OR_CUBE.find(c) != std::string_view::npos;
    });
    if (within) {
        const bool cube_marker = std::any_of(tokens.begin(), tokens.end(), [](std::string_view t) {
            if (contains_ignoring_case(t, "w")) return true;
            const std::size_t lead = digit_run(t, 0);
            return lead > 0 && lead < t.size() && is_face_upper(t[lead]);
        });
        return cube_marker ? "cube" : "skewb";
    }
    if (std::all_of(tokens.begin(), tokens.end(), [](std::string_view t) { return _is_move(t); })) return "cube";
    return std::nullopt;
}

int ReplayDataParser::_detect_cube_size_from_moves(const std::vector<std::string_view>& tokens) {
    constexpr int MAX_SIZE = 7;
    // Layer numbers beyond this only ever raise the guess to the cap.
    constexpr std::size_t MAX_LAYER_DIGITS = 3;
    int guess = 3;
    bool wide = false;
    bool lower_turn = false;
    auto read_number = [](std::string_view digits) {
        const std::size_t lead = digits.find_first_not_of('0');
        if (lead == std::string_view::npos) return 0;
        if (digits.size() - lead > MAX_LAYER_DIGITS) return 1000;
        int n = 0;
        for (char c : digits.substr(lead)) n = n * 10 + (c - '0');
        return n;
    };
    for (std::string_view token : tokens) {
        const std::string_view t = strip_chars(token, "'23()[]");
        if (t.empty()) continue;
        if (t.size() == 1 && std::string_view("MESmes").find(t.front()) != std::string_view::npos) continue;  // slice
        const std::size_t lead = digit_run(t, 0);
        if (lead > 0) {
            if (lead < t.size() && t[lead] == '-') {
                const std::size_t second = digit_run(t, lead + 1);
                const std::size_t face = lead + 1 + second;
                if (second > 0 && face < t.size() && is_face_any(t[face])) {
                    guess = std::max(guess, read_number(t.substr(lead + 1, second)) + 1);
                    wide = true;
                    continue;
                }
            }
            if (lead < t.size() && is_face_any(t[lead])) {
                // With or without a following "w", n layers mean a cube of at least 2n.
                guess = std::max(guess, 2 * read_number(t.substr(0, lead)));
                wide = true;
                continue;
            }
            continue;
        }
        if (t.size() >= 2 && is_face_any(t[0]) && t[1] == 'w') {
            guess = std::max(guess, 4);
            wide = true;
            continue;
        }
        if (is_face_lower(t.front())) lower_turn = true;
    }
    if (lower_turn && wide) guess = std::max(guess, 4);
    return std::min(guess, MAX_SIZE);
}

bool ReplayDataParser::_is_square1_scramble(std::string_view line) {
    if (!contains(line, "/")) return false;
    int turns = 0;
    std::size_t pos = 0;
    while ((pos = line.find('(', pos)) != std::string_view::npos) {
        const std::optional<std::size_t> len = turn_prefix(line.substr(pos), false);
        if (len && pos + *len < line.size() && line[pos + *len] == ')') {
            if (++turns >= 3) return true;
            pos += *len + 1;
        } else {
            ++pos;
        }
    }
    return false;
}

std::optional<std::string> ReplayDataParser::_parse_square1_shorthand(std::string_view part) {
    // "(a,b)" or "a,b", with optional blanks and parentheses.
    std::string_view t = trim(part);
    if (!t.empty() && t.front() == '(') t = trim(t.substr(1));
    if (!t.empty() && t.back() == ')') t = trim(t.substr(0, t.size() - 1));
    const std::size_t comma = t.find(',');
    if (comma != std::string_view::npos) {
        const std::string_view a = trim(t.substr(0, comma));
        const std::string_view b = trim(t.substr(comma + 1));
        if (is_signed_integer(a) && is_signed_integer(b)) return turn_text(a, b);
        return std::nullopt;
    }
    // Two signed one-digit amounts written together: "-20", "14", "-1-1", "3-3".
    const std::string_view p = trim(part);
    std::size_t pos = 0;
    std::string amounts[2];
    for (std::string& amount : amounts) {
        if (pos < p.size() && p[pos] == '-') amount += p[pos++];
        if (pos >= p.size() || !is_digit(p[pos])) return std::nullopt;
        amount += p[pos++];
    }
    if (pos != p.size()) return std::nullopt;
    return turn_text(amounts[0], amounts[1]);
}

std::vector<std::string> ReplayDataParser::_split_square1_compound_move(std::string_view turn) {
    std::string_view t = trim(turn);
    if (t.size() >= 2 && t.front() == '(' && t.back() == ')') t = t.substr(1, t.size() - 2);
    const std::size_t comma = t.find(',');
    if (comma == std::string_view::npos) return {std::string(turn)};
    const std::string_view a = trim(t.substr(0, comma));
    const std::string_view b = trim(t.substr(comma + 1));
    if (!is_signed_integer(a) || !is_signed_integer(b)) return {std::string(turn)};
    // Amounts are written as plain integers; they are never converted, so no
    // length of digits can overflow.
    const std::string na = normalized_integer(a);
    const std::string nb = normalized_integer(b);
    if (na != "0" && nb != "0") return {turn_text(na, "0"), turn_text("0", nb)};
    return {turn_text(na, nb)};
}

std::vector<ParsedReplayMove> ReplayDataParser::_parse_square1_moves(std::string_view text, std::string_view stage) {
    static const std::set<std::string, std::less<>> ROTATIONS = {"x", "x'", "x2", "y", "y'", "y2", "z", "z'", "z2"};
    // Every "/" is a slice, a prime after it reads as a part of its own that
    // names no move, and brackets are plain characters of a blank-separated part.
    Square1ReadOptions options;
    options.bare = Square1ReadOptions::Bare::UP_TO_DELIMITER;
    options.prime_slash = false;
    options.brackets = false;
    std::vector<ParsedReplayMove> out;
    for (const Square1Piece& piece : read_square1_notation(text, options).pieces) {
        if (piece.kind == Square1Piece::Kind::SLICE) {
            out.push_back({"/", 0, std::string(stage)});
            continue;
        }
        const std::string_view part = piece.text;
        if (ROTATIONS.contains(lower(part))) {
            out.push_back({std::string(part), 0, std::string(stage)});
            continue;
        }
        const std::optional<std::string> turn = _parse_square1_shorthand(part);
        if (!turn) continue;
        for (std::string& m : _split_square1_compound_move(*turn)) out.push_back({std::move(m), 0, std::string(stage)});
    }
    return out;
}

}  // namespace korvane
