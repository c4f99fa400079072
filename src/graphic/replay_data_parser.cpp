// The three text forms of the reconstruction parser and the concatenated-move
// repair. The token rules live in replay_data_parser_moves.cpp.
#include "graphic/replay_data_parser.h"

#include "core/clock.h"
#include "core/cube_sizes.h"
#include "graphic/reconstruction_scan.h"

#include <QDate>
#include <QDateTime>
#include <QTime>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <set>

namespace korvane {

using namespace scan;

namespace {

// Lines naming this algorithm viewer are links to a solve, not moves.
constexpr std::string_view ALG_VIEWER_HOST = "alg.cubing.net";

bool starts_with(std::string_view text, std::string_view prefix) { return text.starts_with(prefix); }

std::size_t skip_blanks(std::string_view t, std::size_t pos) {
    while (pos < t.size() && is_blank(t[pos])) ++pos;
    return pos;
}

QDateTime local_now(const Clock& clock) {
    const double ms = std::round(clock.wall_seconds() * 1000.0);
    return QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(ms));
}

std::string today(const Clock& clock) { return local_now(clock).toString("yyyy-MM-dd").toStdString(); }

// Two or four digits at `pos`, read as a number.
std::optional<int> fixed_digits(std::string_view t, std::size_t pos, std::size_t count) {
    if (pos + count > t.size() || digit_run(t, pos) < count) return std::nullopt;
    int n = 0;
    for (std::size_t i = 0; i < count; ++i) n = n * 10 + (t[pos + i] - '0');
    return n;
}

std::optional<QDate> read_date(std::string_view t) {
    if (t.size() != 10 || !iso_date_at(t, 0)) return std::nullopt;
    const QDate d(*fixed_digits(t, 0, 4), *fixed_digits(t, 5, 2), *fixed_digits(t, 8, 2));
    if (!d.isValid()) return std::nullopt;
    return d;
}

// Seconds since the epoch of a local "YYYY-MM-DD HH:MM:SS", or of a local
// midnight when only the first ten characters read as a date.
std::optional<double> local_instant(std::string_view text) {
    std::optional<QDateTime> at;
    if (text.size() == 19 && text[10] == ' ' && text[13] == ':' && text[16] == ':') {
        const std::optional<QDate> d = read_date(text.substr(0, 10));
        const auto h = fixed_digits(text, 11, 2);
        const auto m = fixed_digits(text, 14, 2);
        const auto s = fixed_digits(text, 17, 2);
        if (d && h && m && s) {
            const QTime time(*h, *m, *s);
            if (time.isValid()) at = QDateTime(*d, time);
        }
    }
    if (!at) {
        if (const std::optional<QDate> d = read_date(utf8_prefix(text, 10))) at = QDateTime(*d, QTime(0, 0));
    }
    if (!at || !at->isValid()) return std::nullopt;
    return static_cast<double>(at->toSecsSinceEpoch());
}

// A split row of the copy text: "Cross: 1.20s (+1.20)".
bool is_split_row(std::string_view line) {
    if (!line.ends_with(')')) return false;
    const std::size_t open = line.rfind("s (+");
    if (open == std::string_view::npos) return false;
    const std::size_t lap_at = open + 4;
    if (!seconds_to_ms(line.substr(lap_at, line.size() - 1 - lap_at), true)) return false;
    const std::size_t colon = line.rfind(": ", open);
    if (colon == std::string_view::npos || colon == 0) return false;
    return seconds_to_ms(line.substr(colon + 2, open - colon - 2), true).has_value();
}

// A token as the move it names: parentheses and square brackets at its ends
// are grouping and go, except where they are part of the move itself: a
// Square-1 turn "(1,0)", and a whole-puzzle turn "[u]" of the Pyraminx (which
// would otherwise become the tip turn "u").
std::string token_move_text(std::string_view token, std::string_view puzzle_type) {
    if (token.size() >= 5 && token.front() == '(' && token.back() == ')') {
        const std::string_view inner = token.substr(1, token.size() - 2);
        const std::size_t comma = inner.find(',');
        auto integer = [](std::string_view s) {
            if (!s.empty() && s.front() == '-') s.remove_prefix(1);
            return !s.empty() && digit_run(s, 0) == s.size();
        };
        if (comma != std::string_view::npos && integer(inner.substr(0, comma)) && integer(inner.substr(comma + 1)))
            return std::string(token);
    }
    if (puzzle_type == "pyraminx" && token.size() >= 3 && token.front() == '[' && token.back() == ']' &&
        token.substr(1, token.size() - 2).find_first_of("()[]") == std::string_view::npos)
        return std::string(token);
    return std::string(strip_brackets(token));
}

// The text between the first and a second "//", trimmed; empty without one.
std::string_view comment_of(std::string_view line) {
    const std::size_t first = line.find("//");
    if (first == std::string_view::npos) return {};
    std::string_view rest = line.substr(first + 2);
    const std::size_t second = rest.find("//");
    if (second != std::string_view::npos) rest = rest.substr(0, second);
    return trim(rest);
}

// Appends the moves of one line to `out`, tagged by the line's comment.
void append_cube_moves_of_line(std::string_view line, std::string_view puzzle_type, std::vector<ParsedReplayMove>& out) {
    const std::string stage = ReplayDataParser::_detect_stage(comment_of(line));
    const std::vector<std::string_view> words = tokens(before_comment(line));
    // Room for one long line at once, still growing geometrically over many
    // short ones.
    if (out.capacity() < out.size() + words.size())
        out.reserve(std::max(out.capacity() * 2, out.size() + words.size()));
    for (std::string_view token : words) {
        if (ReplayDataParser::_is_move(token)) out.push_back({token_move_text(token, puzzle_type), 0, stage});
    }
}

void append_moves_of_line(std::string_view line, std::string_view puzzle_type, std::vector<ParsedReplayMove>& out) {
    if (puzzle_type == "square1") {
        std::vector<ParsedReplayMove> moves = ReplayDataParser::_parse_move_line(line, puzzle_type);
        out.insert(out.end(), std::make_move_iterator(moves.begin()), std::make_move_iterator(moves.end()));
    } else {
        append_cube_moves_of_line(line, puzzle_type, out);
    }
}

// ---------------------------------------------------------------- copy text

// "  0.600s: D", "-0.001s: y2" or "Insp(-0.500s): x2": the move and its time.
std::optional<ParsedReplayMove> timed_copy_row(std::string_view line) {
    std::size_t pos = 0;
    if (starts_with(line, "Insp")) pos = 4;
    pos = skip_blanks(line, pos);
    if (pos < line.size() && line[pos] == '(') ++pos;
    const std::size_t number_at = pos;
    if (pos < line.size() && line[pos] == '-') ++pos;
    const std::size_t whole = digit_run(line, pos);
    if (whole == 0) return std::nullopt;
    pos += whole;
    if (pos + 1 < line.size() && line[pos] == '.' && is_digit(line[pos + 1])) pos += 1 + digit_run(line, pos + 1);
    const std::string_view number = line.substr(number_at, pos - number_at);
    if (pos >= line.size() || line[pos] != 's') return std::nullopt;
    ++pos;
    if (pos < line.size() && line[pos] == ')') ++pos;
    const std::size_t sep_at = pos;
    while (pos < line.size() && (line[pos] == ':' || is_blank(line[pos]))) ++pos;
    if (pos == sep_at) return std::nullopt;
    std::string_view token = line.substr(pos);
    if (token.empty()) {
        // Only separators: a last ":" can still be the move, as long as one
        // separator stays before it.
        if (pos - sep_at < 2 || line[pos - 1] != ':') return std::nullopt;
        token = line.substr(pos - 1);
    }
    for (char c : token) {
        if (is_blank(c)) return std::nullopt;
    }
    const std::optional<std::int64_t> ms = seconds_to_ms(number, true);
    if (!ms) return std::nullopt;
    return ParsedReplayMove{std::string(token), *ms, {}};
}

std::optional<std::int64_t> read_total_time(std::string_view text) {
    text = trim(text);
    while (!text.empty() && text.back() == 's') text.remove_suffix(1);
    text = trim(text);
    return contains(text, ":") ? minutes_seconds_to_ms(text) : seconds_to_ms(text);
}

std::optional<ParsedReplay> parse_copy_form(const std::vector<std::string_view>& lines, ParsedReplay r,
                                            const Clock& clock) {
    bool in_reconstruction = false;
    bool timestamps = false;
    for (std::string_view raw : lines) {
        const std::string_view line = trim(raw);
        if (line.empty()) continue;
        auto rest_after = [&](std::string_view key) { return trim(line.substr(key.size())); };
        if (starts_with(line, "Date:")) {
            const std::string_view date = rest_after("Date:");
            r.date = std::string(utf8_prefix(date, 10));
            r.competition = std::string(date);
            r.log_timestamp = local_instant(date);
        } else if (starts_with(line, "Name:")) {
            r.cuber_name = std::string(rest_after("Name:"));
        } else if (starts_with(line, "Puzzle:")) {
            const std::string puzzle = lower(rest_after("Puzzle:"));
            if (contains(puzzle, "square")) {
                r.cube_size = -1;
                r.puzzle_type = "square1";
            } else if (contains(puzzle, "skewb")) {
                r.cube_size = -2;
                r.puzzle_type = "skewb";
            } else if (contains(puzzle, "pyraminx")) {
                r.cube_size = -3;
                r.puzzle_type = "pyraminx";
            } else if (puzzle.size() >= 3 && is_digit(puzzle[0]) && puzzle[1] == 'x' && is_digit(puzzle[2])) {
                r.cube_size = puzzle[0] - '0';
            }
        } else if (starts_with(line, "Time:")) {
            if (const auto ms = read_total_time(rest_after("Time:"))) r.total_time_ms = *ms;
        } else if (starts_with(line, "Scramble:")) {
            r.scramble = std::string(rest_after("Scramble:"));
        } else if (starts_with(line, "Splits:") || starts_with(line, "Moves:")) {
            continue;
        } else if (starts_with(line, "Reconstruction")) {
            in_reconstruction = true;
            timestamps = contains(lower(line), "timestamps");
        } else if (starts_with(line, "//")) {
            continue;  // a stage marker between timed rows
        } else if (in_reconstruction && timestamps) {
            if (std::optional<ParsedReplayMove> m = timed_copy_row(line)) r.moves.push_back(std::move(*m));
        } else if (!is_split_row(line)) {
            // The plain reconstruction: move lines, each with an optional
            // "// stage" comment; "// inspection" marks the inspection moves.
            append_cube_moves_of_line(line, r.puzzle_type, r.moves);
        }
    }
    if (r.cuber_name && r.cuber_name->empty()) r.cuber_name.reset();
    if (!r.date || r.date->empty()) r.date = today(clock);
    if (r.competition && r.competition->empty()) r.competition.reset();
    if (!r.scramble) r.scramble = std::string();
    r.source = "imported";
    if (r.moves.empty() && r.total_time_ms <= 0) return std::nullopt;
    return r;
}

// ---------------------------------------------------------------- short form

struct SimpleHeader {
    std::string_view name;
    std::string_view path;
    std::string_view time;
    std::string_view size;
};

// "Name(Folder) - 9.59 [3x3]": the name as short as it can be, an optional
// folder in parentheses right before the dash, the seconds and the size in
// brackets at the end. Linear in the line's length: every dash is checked
// once, and the parenthesis matching uses a table built from the right.
std::optional<SimpleHeader> read_simple_header(std::string_view t) {
    const std::size_t n = t.size();
    if (n < 2 || t.back() != ']') return std::nullopt;
    const std::size_t close = n - 1;
    // The size is one or more characters other than "]" up to the last one,
    // so its "[" lies after any earlier "]".
    const std::size_t prev_close = t.find_last_of(']', close - 1);
    std::vector<std::size_t> next_non_blank(n + 1, n);
    for (std::size_t i = n; i-- > 0;) next_non_blank[i] = is_blank(t[i]) ? next_non_blank[i + 1] : i;

    // For each dash: the seconds after it and the position of "[", when the
    // rest of the line reads as " 9.59 [size]".
    struct Tail {
        std::size_t time_at = 0;
        std::size_t time_len = 0;
        std::size_t open = 0;
    };
    std::vector<std::optional<Tail>> tails(n + 1);
    for (std::size_t d = 0; d < n; ++d) {
        if (t[d] != '-') continue;
        const std::size_t a = next_non_blank[d + 1];
        std::size_t p = a + digit_run(t, a);
        if (p == a) continue;
        if (p + 1 < n && t[p] == '.' && is_digit(t[p + 1])) p += 1 + digit_run(t, p + 1);
        const std::size_t open = next_non_blank[p];
        if (open >= n || t[open] != '[' || open + 1 >= close) continue;
        if (prev_close != std::string_view::npos && prev_close > open) continue;
        tails[d] = Tail{a, p - a, open};
    }
    // good_close_from[i]: the first ")" at or after i that blanks and a dash
    // with a valid tail follow.
    std::vector<std::size_t> good_close_from(n + 1, n);
    for (std::size_t i = n; i-- > 0;) {
        good_close_from[i] = good_close_from[i + 1];
        if (t[i] == ')' && tails[next_non_blank[i + 1]]) good_close_from[i] = i;
    }
    auto result = [&](std::size_t name_len, std::string_view path, std::size_t dash) {
        const Tail& tail = *tails[dash];
        return SimpleHeader{t.substr(0, name_len), path, t.substr(tail.time_at, tail.time_len),
                            t.substr(tail.open + 1, close - tail.open - 1)};
    };
    // The name grows one character at a time; at each length a folder in
    // parentheses is tried before a dash right after the name.
    for (std::size_t len = 1; len < n; ++len) {
        const std::size_t o = next_non_blank[len];
        if (o < n && t[o] == '(' && o + 2 <= n) {
            const std::size_t c = good_close_from[o + 2];
            if (c < n) return result(len, t.substr(o + 1, c - o - 1), next_non_blank[c + 1]);
        }
        if (o < n && tails[o]) return result(len, {}, o);
    }
    return std::nullopt;
}

// ---------------------------------------------------------------- free form

struct FreeHeader {
    std::string_view name;
    std::optional<std::int64_t> time_ms;
    std::string_view rest;
};

// "Name - 1:05.32 rest" or "Name - 9.59 rest": the first dash after at least
// one character that is followed by a time.
std::optional<FreeHeader> read_free_header(std::string_view t) {
    for (std::size_t d = t.find('-', 1); d != std::string_view::npos; d = t.find('-', d + 1)) {
        const std::size_t a = skip_blanks(t, d + 1);
        const std::size_t whole = digit_run(t, a);
        if (whole == 0) continue;
        std::size_t p = a + whole;
        auto fraction = [&]() {
            if (p + 1 < t.size() && t[p] == '.' && is_digit(t[p + 1])) p += 1 + digit_run(t, p + 1);
        };
        std::optional<std::int64_t> ms;
        if (p + 1 < t.size() && t[p] == ':' && is_digit(t[p + 1])) {
            p += 1 + digit_run(t, p + 1);
            fraction();
            ms = minutes_seconds_to_ms(t.substr(a, p - a));
        } else {
            fraction();
            ms = seconds_to_ms(t.substr(a, p - a));
        }
        return FreeHeader{trim(t.substr(0, d)), ms, t.substr(p)};
    }
    return std::nullopt;
}

bool whole_word_at(std::string_view s, std::size_t pos, std::size_t len) {
    return (pos == 0 || !is_word_char(s[pos - 1])) && (pos + len == s.size() || !is_word_char(s[pos + len]));
}

bool has_whole_word(std::string_view s, std::string_view word) {
    for (std::size_t at = s.find(word); at != std::string_view::npos; at = s.find(word, at + 1)) {
        if (whole_word_at(s, at, word.size())) return true;
    }
    return false;
}

// The puzzle that the text after a header's time names, if any.
std::optional<std::pair<CubeSizeCode, std::string>> puzzle_from_header_rest(std::string_view rest) {
    const std::string s = lower(rest);
    for (std::size_t at = s.find('x', 1); at != std::string::npos; at = s.find('x', at + 1)) {
        const char n = s[at - 1];
        if (n >= '2' && n <= '7' && at + 1 < s.size() && s[at + 1] == n && whole_word_at(s, at - 1, 3))
            return std::pair{n - '0', std::string("cube")};
    }
    for (std::size_t at = s.find("sq"); at != std::string::npos; at = s.find("sq", at + 1)) {
        if (at > 0 && is_word_char(s[at - 1])) continue;
        for (std::string_view prefix : {std::string_view("sq"), std::string_view("square")}) {
            if (s.compare(at, prefix.size(), prefix) != 0) continue;
            std::size_t p = at + prefix.size();
            if (p < s.size() && (s[p] == '-' || s[p] == ' ') && p + 1 < s.size() && s[p + 1] == '1') ++p;
            if (p < s.size() && s[p] == '1' && (p + 1 == s.size() || !is_word_char(s[p + 1])))
                return std::pair{-1, std::string("square1")};
        }
    }
    if (has_whole_word(s, "skewb")) return std::pair{-2, std::string("skewb")};
    if (has_whole_word(s, "pyraminx")) return std::pair{-3, std::string("pyraminx")};
    return std::nullopt;
}

// Removes every "color:" with optional blanks, "#" and 3 to 6 hex digits.
std::string without_colour_codes(std::string_view s) {
    auto is_hex = [](char c) { return is_digit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); };
    std::string out;
    std::size_t pos = 0;
    while (pos < s.size()) {
        if (s.compare(pos, 6, "color:") == 0) {
            std::size_t p = skip_blanks(s, pos + 6);
            if (p < s.size() && s[p] == '#') {
                std::size_t hex = 0;
                while (hex < 6 && p + 1 + hex < s.size() && is_hex(s[p + 1 + hex])) ++hex;
                if (hex >= 3) {
                    pos = p + 1 + hex;
                    continue;
                }
            }
        }
        out += s[pos++];
    }
    return out;
}

// "name - 9.59s" style names and competitions lose colour codes and a
// trailing dash.
std::string without_trailing_dash(std::string_view s) {
    s = trim(s);
    if (!s.empty() && s.back() == '-') s = trim(s.substr(0, s.size() - 1));
    return std::string(s);
}

// The competition line after a header: a date anywhere sets `date`; the
// text after the first dash, less a final "- reconstruction", is the event.
void read_competition_line(std::string_view line, ParsedReplay& r) {
    if (const std::optional<std::size_t> at = find_iso_date(line)) r.date = std::string(line.substr(*at, 10));
    const std::size_t dash = line.find('-');
    if (dash == std::string_view::npos) return;
    std::string_view candidate = line.substr(skip_blanks(line, dash + 1));
    if (candidate.empty()) return;
    constexpr std::string_view WORD = "reconstruction";
    if (candidate.ends_with(WORD)) {
        std::size_t p = candidate.size() - WORD.size();
        while (p > 0 && is_blank(candidate[p - 1])) --p;
        if (p > 1 && candidate[p - 1] == '-') {
            --p;
            while (p > 1 && is_blank(candidate[p - 1])) --p;
            candidate = candidate.substr(0, p);
        }
    }
    std::string_view c = trim(candidate);
    if (starts_with(c, "[")) {
        const std::size_t end = c.find(']');
        if (end != std::string_view::npos) c = c.substr(skip_blanks(c, end + 1));
    }
    if (iso_date_at(c, 0)) {
        std::size_t p = skip_blanks(c, 10);
        if (p < c.size() && c[p] == '-') p = skip_blanks(c, p + 1);
        c = c.substr(p);
    }
    const std::string cleaned = without_trailing_dash(without_colour_codes(c));
    if (!cleaned.empty() && lower(cleaned) != "unofficial") {
        r.competition = cleaned;
    } else if (contains_ignoring_case(line, "unofficial")) {
        r.competition = "unofficial";
    }
}

// The statistics lines of web reconstructions: only "Time" gives a split.
void read_stats_line(std::string_view line, ParsedReplay& r) {
    if (!starts_with(line, "Time")) return;
    std::vector<std::string_view> fields;
    std::size_t pos = 0;
    while (true) {
        const std::size_t tab = line.find('\t', pos);
        fields.push_back(line.substr(pos, tab == std::string_view::npos ? std::string_view::npos : tab - pos));
        if (tab == std::string_view::npos) break;
        pos = tab + 1;
    }
    if (fields.size() < 3) return;
    if (const auto ms = seconds_to_ms(trim(fields[2]))) r.splits.push_back({"F2L All", *ms});
}

bool is_stats_line(std::string_view line) {
    for (std::string_view p : {"Total", "Time", "Split", "STM", "STPS", "ETM", "ETPS"}) {
        if (starts_with(line, p)) return true;
    }
    return false;
}

struct FreeState {
    bool in_moves = false;
    std::optional<std::string> detected_puzzle;
    // The header named the puzzle ("[4x4]", "3x3", "pyraminx"): the title is
    // then what the user said, and no guess from the moves overrides it.
    bool titled = false;
};

// The tokens of a line up to the first one that holds "//".
std::vector<std::string_view> scramble_tokens(std::string_view line) {
    std::vector<std::string_view> out = tokens(line);
    const auto comment = std::find_if(out.begin(), out.end(), [](std::string_view t) { return contains(t, "//"); });
    out.erase(comment, out.end());
    return out;
}

// What a line offers as a scramble: a Square-1 scramble line, or five or more
// tokens that name a puzzle. Worked out once per line, as the header step and
// the scramble step both ask.
struct ScrambleCandidate {
    bool square1_line = false;
    std::vector<std::string_view> tokens;
    std::optional<std::string> puzzle;  // set for five or more tokens that name one
    bool reads_as_scramble() const { return square1_line || puzzle.has_value(); }
};

ScrambleCandidate scramble_candidate(std::string_view line) {
    ScrambleCandidate c;
    c.square1_line = ReplayDataParser::_is_square1_scramble(line);
    c.tokens = scramble_tokens(line);
    if (c.tokens.size() >= 5) c.puzzle = ReplayDataParser::_detect_puzzle_type_from_moves(c.tokens);
    return c;
}

void set_puzzle(ParsedReplay& r, CubeSizeCode size, const std::string& type) {
    r.cube_size = size;
    r.puzzle_type = type;
}

std::vector<std::string_view> move_texts(const std::vector<ParsedReplayMove>& moves) {
    std::vector<std::string_view> out;
    out.reserve(moves.size());
    for (const ParsedReplayMove& m : moves) out.push_back(m.move);
    return out;
}

std::optional<ParsedReplay> parse_free_form(const std::vector<std::string_view>& lines, ParsedReplay r,
                                            FreeState st, const Clock& clock) {
    for (std::string_view raw : lines) {
        const std::string_view line = trim(raw);
        if (line.empty()) continue;

        std::optional<ScrambleCandidate> candidate;
        auto scramble_of_line = [&]() -> const ScrambleCandidate& {
            if (!candidate) candidate = scramble_candidate(line);
            return *candidate;
        };
        // A header comes before the scramble; a scramble line with a dash
        // ("(1,-2)/...", "2-3Rw") is not a name and a time.
        if (!r.cuber_name && !st.in_moves && !scramble_of_line().reads_as_scramble()) {
            if (const std::optional<FreeHeader> h = read_free_header(line)) {
                r.cuber_name = std::string(h->name);
                if (h->time_ms) r.total_time_ms = *h->time_ms;
                if (const auto puzzle = puzzle_from_header_rest(h->rest)) {
                    set_puzzle(r, puzzle->first, puzzle->second);
                    st.titled = true;
                }
                if (r.puzzle_type != "cube" || r.cube_size != 3) st.detected_puzzle = r.puzzle_type;
                continue;
            }
        }
        if (!r.competition && r.cuber_name) {
            read_competition_line(line, r);
            continue;
        }
        if (!r.scramble) {
            const ScrambleCandidate& c = scramble_of_line();
            if (c.square1_line) {
                r.scramble = std::string(trim(before_comment(line)));
                if (!st.titled) set_puzzle(r, -1, "square1");
                st.detected_puzzle = r.puzzle_type;
                st.in_moves = true;
                continue;
            }
            if (c.puzzle) {
                std::string joined;
                joined.reserve(line.size());
                for (std::string_view t : c.tokens) {
                    if (!joined.empty()) joined += ' ';
                    joined += t;
                }
                r.scramble = std::move(joined);
                st.in_moves = true;
                if (!st.titled) {
                    if (*c.puzzle == "square1") {
                        set_puzzle(r, -1, "square1");
                    } else if (*c.puzzle == "skewb") {
                        set_puzzle(r, -2, "skewb");
                    } else {
                        r.puzzle_type = "cube";
                        if (r.cube_size == 3) r.cube_size = ReplayDataParser::_detect_cube_size_from_moves(c.tokens);
                    }
                }
                st.detected_puzzle = st.titled ? r.puzzle_type : *c.puzzle;
                continue;
            }
        }
        if (!st.in_moves) continue;
        if (contains_ignoring_case(line, ALG_VIEWER_HOST)) continue;
        if (is_stats_line(line)) {
            read_stats_line(line, r);
            continue;
        }
        const std::string puzzle = st.detected_puzzle.value_or(r.puzzle_type);
        append_moves_of_line(line, puzzle, r.moves);
    }

    if (!r.moves.empty() && !st.titled && r.puzzle_type == "cube" && r.cube_size == 3) {
        const int guess = ReplayDataParser::_detect_cube_size_from_moves(move_texts(r.moves));
        if (guess != 3) r.cube_size = guess;
    }
    if (!r.scramble || r.moves.empty()) return std::nullopt;
    if (!r.cuber_name) r.cuber_name = local_now(clock).toString("yyyyMMdd_HHmmss").toStdString();
    if (!r.competition) r.competition = r.date ? *r.date : today(clock);
    return r;
}

std::optional<ParsedReplay> parse_simple_form(const std::vector<std::string_view>& lines, const SimpleHeader& h,
                                              const Clock& clock) {
    ParsedReplay r;
    FreeState st;
    r.cuber_name = std::string(trim(h.name));
    r.session_path = std::string(trim(h.path));
    if (const auto ms = seconds_to_ms(h.time)) r.total_time_ms = *ms;

    const std::string size = lower(trim(h.size));
    if (size == "sq1" || size == "square1" || size == "square-1") {
        set_puzzle(r, -1, "square1");
        st.titled = true;
    } else if (size == "skewb") {
        set_puzzle(r, -2, "skewb");
        st.titled = true;
    } else if (size == "pyraminx") {
        set_puzzle(r, -3, "pyraminx");
        st.titled = true;
    } else if (size.size() >= 3 && is_digit(size[0]) && size[1] == 'x' && size[2] == size[0]) {
        // No range check here: "[9x9]" reads as 9 and the import refuses it.
        r.cube_size = size[0] - '0';
        st.titled = true;
    }

    if (lines.size() >= 2) {
        r.scramble = std::string(trim(lines[1]));
        if (!st.titled && r.puzzle_type == "cube") {
            const std::optional<std::string> puzzle = ReplayDataParser::_detect_puzzle_type_from_moves(tokens(*r.scramble));
            if (puzzle == "square1") set_puzzle(r, -1, "square1");
            if (puzzle == "skewb") set_puzzle(r, -2, "skewb");
        }
    }
    for (std::size_t i = 2; i < lines.size(); ++i) {
        append_moves_of_line(lines[i], r.puzzle_type, r.moves);
    }
    if (r.scramble && !r.scramble->empty() && !r.moves.empty()) {
        r.competition = today(clock);
        r.date = today(clock);
        return r;
    }
    // Not complete: the free reader goes over the same lines from here.
    return parse_free_form(lines, std::move(r), st, clock);
}

}  // namespace

std::vector<ParsedReplayMove> ReplayDataParser::_parse_move_line(std::string_view line, std::string_view puzzle_type) {
    if (puzzle_type == "square1") return _parse_square1_moves(before_comment(line), _detect_stage(comment_of(line)));
    std::vector<ParsedReplayMove> out;
    append_cube_moves_of_line(line, puzzle_type, out);
    return out;
}

std::optional<ParsedReplay> ReplayDataParser::parse(std::string_view text) { return parse(text, system_clock()); }

std::optional<ParsedReplay> ReplayDataParser::parse(std::string_view text, const Clock& clock) {
    const std::vector<std::string_view> lines = split_lines(trim(text));
    const std::string_view first = trim(lines.front());
    if (starts_with(first, "Date:") || starts_with(first, "Puzzle:")) return parse_copy_form(lines, ParsedReplay{}, clock);
    if (const std::optional<SimpleHeader> header = read_simple_header(first)) return parse_simple_form(lines, *header, clock);
    return parse_free_form(lines, ParsedReplay{}, FreeState{}, clock);
}

// ---------------------------------------------------------------- glued moves

namespace {

constexpr std::string_view RIGHT_QUOTE = "\xE2\x80\x99";

// One move piece of a glued token at `pos`; its length, or 0.
std::size_t piece_at(std::string_view t, std::size_t pos) {
    static constexpr std::string_view LETTERS = "UDLRFBudlrfbMESxyz";
    std::size_t p = pos + digit_run(t, pos);
    if (p < t.size() && t[p] == '-') ++p;
    p += digit_run(t, p);
    if (p >= t.size() || LETTERS.find(t[p]) == std::string_view::npos) return 0;
    ++p;
    if (p < t.size() && t[p] == 'w') ++p;
    auto apostrophe = [&]() {
        if (p < t.size() && t[p] == '\'') {
            ++p;
        } else if (t.compare(p, RIGHT_QUOTE.size(), RIGHT_QUOTE) == 0) {
            p += RIGHT_QUOTE.size();
        }
    };
    apostrophe();
    if (p < t.size() && (t[p] == '2' || t[p] == '3')) ++p;
    apostrophe();
    return p - pos;
}

}  // namespace

std::vector<ConcatenatedMove> ReplayDataParser::detect_concatenated_moves(std::string_view text) {
    std::vector<ConcatenatedMove> out;
    std::set<std::string, std::less<>> seen;
    bool past_scramble = false;
    for (std::string_view raw : split_lines(trim(text))) {
        const std::string_view line = trim(raw);
        if (line.empty()) continue;
        const std::vector<std::string_view> tokens = scan::tokens(before_comment(line));
        if (!past_scramble) {
            std::size_t moves = 0;
            for (std::string_view t : tokens) moves += _is_move(strip_brackets(t)) ? 1 : 0;
            past_scramble = tokens.size() >= 5 && moves * 10 >= tokens.size() * 7;
            continue;
        }
        for (std::string_view token : tokens) {
            if (!seen.insert(std::string(token)).second) continue;
            const std::string_view bare = strip_brackets(token);
            if (bare.empty() || _is_move(token)) continue;
            std::vector<std::string_view> pieces;
            std::size_t pos = 0;
            while (pos < bare.size()) {
                const std::size_t len = piece_at(bare, pos);
                if (len == 0) break;
                pieces.push_back(bare.substr(pos, len));
                pos += len;
            }
            if (pos != bare.size()) continue;
            const auto move_count = std::count_if(pieces.begin(), pieces.end(), [](std::string_view p) { return _is_move(p); });
            if (move_count < 2) continue;
            std::string joined;
            for (std::string_view p : pieces) {
                if (!joined.empty()) joined += ' ';
                joined += p;
            }
            out.emplace_back(std::string(token), std::move(joined));
        }
    }
    return out;
}

std::string ReplayDataParser::fix_concatenated_moves(std::string_view text, const std::vector<ConcatenatedMove>& pairs) {
    std::string out(text);
    for (const auto& [from, to] : pairs) {
        if (from.empty()) continue;
        std::string next;
        next.reserve(out.size());
        std::size_t pos = 0;
        for (std::size_t at = out.find(from); at != std::string::npos; at = out.find(from, pos)) {
            next.append(out, pos, at - pos);
            next += to;
            pos = at + from.size();
        }
        next.append(out, pos, std::string::npos);
        out = std::move(next);
    }
    return out;
}

// ---------------------------------------------------------------- storable

std::optional<ReplayRefusal> ReplayDataParser::check_storable(const ParsedReplay& replay) {
    if (!is_valid_cube_size_code(replay.cube_size))
        return ReplayRefusal{ReplayRefusalCode::UNSUPPORTED_CUBE_SIZE, replay.cube_size};
    return std::nullopt;
}

std::string ReplayDataParser::refusal_message(const ReplayRefusal& refusal) {
    switch (refusal.code) {
    case ReplayRefusalCode::UNSUPPORTED_CUBE_SIZE:
        return "Unsupported cube size " + std::to_string(refusal.value) +
               ": replays can be stored for 2x2 to 7x7, Square-1, Skewb and Pyraminx. "
               "Choose a size under Cube Size Override.";
    }
    return {};
}

}  // namespace korvane
