/*
 * Keeps an NxN cube as a flat list of sticker colours and turns it by moving those strings along
 * 4-cycles of indices. Move text is cut into tokens, each token is parsed into a face, a depth and
 * a turn count, and these choose the cycles to run. Size 3 uses a fixed index table, the other
 * sizes use tables built once per size, face and layer, and both follow the same turning rules. A
 * sticker's index is face * n * n + row * n + col with faces in the order U L F R B D, and both
 * sets of tables rely on that. Inversion works on the text alone, replacing the suffix that the
 * parser measured.
 */
#include "puzzle/nxn_cube_model.h"

#include <cstdint>
#include <stdexcept>
#include <utility>

namespace korvane {

namespace {

// Sticker indices of one 4-cycle, in the order the stickers travel.
using Cycle = std::array<std::uint16_t, 4>;

// U+2019, the typographic apostrophe, counts as a prime.
constexpr std::string_view TYPO_PRIME = "\xE2\x80\x99";

// Depth prefixes and range bounds saturate here: anything this deep is off the cube anyway.
constexpr int DIGITS_CAP = 1'000'000;

bool is_blank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}
bool is_digit(char c) { return c >= '0' && c <= '9'; }
// Plain range tests, so the bytes of a UTF-8 prime, all above 0x7F, never count as letters,
// whatever the locale.
bool is_ascii_letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
char to_upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }
bool is_face_letter(char c) {
    switch (to_upper(c)) {
    case 'U': case 'D': case 'L': case 'R': case 'F': case 'B': return true;
    default: return false;
    }
}

std::string_view trim(std::string_view s) {
    while (!s.empty() && is_blank(s.front())) s.remove_prefix(1);
    while (!s.empty() && is_blank(s.back())) s.remove_suffix(1);
    return s;
}

// Reads a run of decimal digits at pos; returns the end of the run.
std::size_t read_digits(std::string_view s, std::size_t pos, int* value) {
    int v = 0;
    while (pos < s.size() && is_digit(s[pos])) {
        // With v capped at 1,000,000 the largest intermediate value is 10,000,009, so a digit run
        // of any length stays within int.
        v = std::min(DIGITS_CAP, v * 10 + (s[pos] - '0'));
        ++pos;
    }
    if (value) *value = v;
    return pos;
}

bool is_range_run_char(char c) { return c == '\'' || c == '2' || c == '3'; }

// Matches a layer range ("2-3r'", "1-2Rw2") starting at pos. Returns the end of
// the match, or npos. With whole_token the match must reach the end of s.
std::size_t match_range(std::string_view s, std::size_t pos, int* first, int* last,
                        char* face) {
    std::size_t p = read_digits(s, pos, first);
    // No digits, or no '-' after them, means a plain move such as "3Rw"; npos sends the caller on
    // to that form.
    if (p == pos || p >= s.size() || s[p] != '-') return std::string_view::npos;
    std::size_t q = read_digits(s, p + 1, last);
    if (q == p + 1 || q >= s.size() || !is_face_letter(s[q])) return std::string_view::npos;
    if (face) *face = to_upper(s[q]);
    ++q;
    // The w is accepted but not reported, since a range's width comes from its bounds: "1-2Rw2"
    // and "1-2R2" parse alike.
    if (q < s.size() && (s[q] == 'w' || s[q] == 'W')) ++q;
    while (q < s.size() && is_range_run_char(s[q])) ++q;
    return q;
}

// Looks at which characters occur, not at their order, so "2'" and "'2" both give -2. The combined
// cases must come before the single ones: three quarter turns backwards are one forwards, so "3'"
// gives 1, while "3" or a prime alone gives 3.
int range_turn_count(std::string_view run) {
    const bool has3 = run.find('3') != std::string_view::npos;
    const bool has2 = run.find('2') != std::string_view::npos;
    const bool prime = run.find('\'') != std::string_view::npos;
    if (has3 && prime) return 1;
    if (has3) return 3;
    if (has2 && prime) return -2;
    if (has2) return 2;
    if (prime) return 3;
    return 1;
}

// *len is in bytes, 1 for the ASCII apostrophe and 3 for U+2019, and is written only on a match.
bool is_prime_at_end(std::string_view s, std::size_t* len) {
    if (s.ends_with('\'')) {
        *len = 1;
        return true;
    }
    if (s.ends_with(TYPO_PRIME)) {
        *len = TYPO_PRIME.size();
        return true;
    }
    return false;
}

// Reads the turn suffix at the end of a (non-range) token: the turn count and
// how many bytes it takes.
int read_suffix(std::string_view s, std::size_t* suffix_len) {
    // Two-part suffixes are tried before single ones. Otherwise "R2'" would match the lone prime,
    // count as 3 and leave the 2 in the body; in this order it gives -2 with a length of 2 bytes,
    // or 4 with U+2019.
    std::size_t plen = 0;
    // "2'" / "3'" (either prime)
    if (is_prime_at_end(s, &plen) && s.size() > plen) {
        // The size check above guarantees a character before the prime, so this index cannot wrap
        // below zero.
        const char before = s[s.size() - plen - 1];
        if (before == '2' || before == '3') {
            *suffix_len = plen + 1;
            // quarter_turns_of later maps both -2 and 2 to the same half turn.
            return before == '2' ? -2 : 1;
        }
    }
    // "'2" / "'3" (either prime)
    if (!s.empty() && (s.back() == '2' || s.back() == '3')) {
        std::string_view head = s.substr(0, s.size() - 1);
        if (is_prime_at_end(head, &plen)) {
            *suffix_len = plen + 1;
            return s.back() == '2' ? -2 : 1;
        }
    }
    if (is_prime_at_end(s, &plen)) {
        *suffix_len = plen;
        return 3;
    }
    if (s.ends_with('3')) {
        *suffix_len = 1;
        return 3;
    }
    if (s.ends_with('2')) {
        *suffix_len = 1;
        return 2;
    }
    *suffix_len = 0;
    return 1;
}

// Parses a trimmed token; suffix_len receives the bytes of the turn suffix
// (for a range: its trailing run), which inversion replaces.
ParsedMove parse_trimmed(std::string_view tok, std::size_t* suffix_len) {
    ParsedMove m;
    *suffix_len = 0;
    if (tok.empty()) return m;

    int first = 0;
    int last = 0;
    char face = 0;
    // A range has to fill the whole token; a match that stops short, or npos, leaves the token to
    // the plain form below.
    if (match_range(tok, 0, &first, &last, &face) == tok.size()) {
        std::size_t run = 0;
        while (run < tok.size() && is_range_run_char(tok[tok.size() - 1 - run])) ++run;
        m.base_face = face;
        m.depth = ParsedMove::DEPTH_RANGE;
        m.turn_count = range_turn_count(tok.substr(tok.size() - run));
        m.range_first = first;
        m.range_last = last;
        *suffix_len = run;
        return m;
    }

    std::size_t slen = 0;
    // The suffix comes off before the leading digits are read, so the two numbers stay apart:
    // "3Rw2" splits into count 2 and body "3Rw", which then gives depth 3.
    const int count = read_suffix(tok, &slen);
    const std::string_view body = tok.substr(0, tok.size() - slen);
    const bool wide = body.find_first_of("wW") != std::string_view::npos;

    // Leading digits, with every "w"/"W" taken out first.
    int prefix = 0;
    // Becomes the first character that is neither a w nor a leading digit, and it alone decides
    // the kind of move.
    char decider = 0;
    for (char c : body) {
        if (c == 'w' || c == 'W') continue;
        if (decider == 0 && is_digit(c)) {
            prefix = std::min(DIGITS_CAP, prefix * 10 + (c - '0'));
            continue;
        }
        decider = c;
        break;
    }
    // Nothing but digits and w's was left. A bare "2" ends here, because its 2 was taken as a
    // suffix and the body is empty.
    if (decider == 0) return m;

    switch (decider) {
    case 'x': case 'y': case 'z':
        m = {decider, false, ParsedMove::DEPTH_ROTATION, count};
        break;
    case 'M': case 'E': case 'S':
        m = {decider, false, ParsedMove::DEPTH_SLICE, count};
        break;
    // Lowercase slices keep their own depth marker, but the turning code chooses by the letter, so
    // "m" and "M" turn the same layers.
    case 'm': case 'e': case 's':
        m = {to_upper(decider), false, ParsedMove::DEPTH_INNER, count};
        break;
    // A lowercase face letter is wide by itself: "r" and "Rw" both get depth 2, "3r" and "3Rw"
    // depth 3.
    case 'r': case 'l': case 'u': case 'd': case 'f': case 'b':
        m = {to_upper(decider), true, prefix > 0 ? prefix : 2, count};
        break;
    case 'R': case 'L': case 'U': case 'D': case 'F': case 'B':
        // Without a w the number picks one layer instead of a block: "3R" is the third layer alone
        // and "R" the first. A prefix of 0 counts as none.
        if (wide) m = {decider, true, prefix > 0 ? prefix : 2, count};
        else m = {decider, false, prefix > 0 ? prefix : 1, count};
        break;
    default:
        return m;
    }
    *suffix_len = slen;
    return m;
}

char opposite_face(char f) {
    switch (f) {
    case 'U': return 'D';
    case 'D': return 'U';
    case 'L': return 'R';
    case 'R': return 'L';
    case 'F': return 'B';
    default: return 'F';
    }
}

// The remainder keeps the sign of turn_count, so 4 is added to bring the result into 0..3: -2
// becomes 2, and 3 stays 3.
int quarter_turns_of(int turn_count) { return ((turn_count % 4) + 4) % 4; }

// Shifts the colours amount places along the cycle: with 1, the colour at c[0] goes to c[1] and
// the one at c[3] wraps round to c[0]. Callers reduce amount to 0..3 first; 0 changes nothing.
// Strings are moved or swapped rather than copied.
void rotate_cycle(StickerState& s, const Cycle& c, int amount) {
    switch (amount) {
    case 1: {
        // Slots are filled from the far end so that each is read before it is overwritten; c[3] is
        // overwritten first, hence the temporary.
        std::string tmp = std::move(s[c[3]]);
        s[c[3]] = std::move(s[c[2]]);
        s[c[2]] = std::move(s[c[1]]);
        s[c[1]] = std::move(s[c[0]]);
        s[c[0]] = std::move(tmp);
        break;
    }
    case 2:
        s[c[0]].swap(s[c[2]]);
        s[c[1]].swap(s[c[3]]);
        break;
    case 3: {
        std::string tmp = std::move(s[c[0]]);
        s[c[0]] = std::move(s[c[1]]);
        s[c[1]] = std::move(s[c[2]]);
        s[c[2]] = std::move(s[c[3]]);
        s[c[3]] = std::move(tmp);
        break;
    }
    default:
        break;
    }
}

// ---- The general layer rule, as cycle tables per size, face and layer. ----

struct LayerTables {
    // cycles[n][face index][layer] (layer 1..n)
    std::array<std::array<std::vector<std::vector<Cycle>>, 6>, NxNCubeModel::MAX_SIZE + 1> cycles;
};

void add_face_rotation(std::vector<Cycle>& out, int n, int face, bool clockwise) {
    const int base = face * n * n;
    auto at = [&](int r, int c) { return static_cast<std::uint16_t>(base + r * n + c); };
    // These bounds cover one block whose three rotated copies fill the rest of the face. n = 4
    // gives 2 * 2 cycles for 16 stickers, n = 5 gives 2 * 3 for 24 and leaves out the centre,
    // which stays in place. Wider bounds would turn some stickers twice.
    for (int r = 0; r < n / 2; ++r) {
        for (int c = 0; c < (n + 1) / 2; ++c) {
            // (r, c) -> (c, n-1-r) is a clockwise quarter turn seen from outside.
            Cycle cyc = {at(r, c), at(c, n - 1 - r), at(n - 1 - r, n - 1 - c), at(n - 1 - c, r)};
            // Listing the same four stickers backwards reverses the direction, so rotate_cycle
            // needs no separate case.
            if (!clockwise) cyc = {cyc[3], cyc[2], cyc[1], cyc[0]};
            out.push_back(cyc);
        }
    }
}

std::vector<Cycle> build_layer(int n, char face, int layer) {
    auto at = [n](char f, int r, int c) {
        return static_cast<std::uint16_t>(NxNCubeModel::face_index(f) * n * n + r * n + c);
    };
    std::vector<Cycle> out;
    // j is the layer's distance from the turning face. A neighbour's strip lies at row or column j
    // or e - j, depending on which of its edges touches that face.
    const int j = layer - 1;
    const int e = n - 1;
    for (int i = 0; i < n; ++i) {
        switch (face) {
        case 'U':
            out.push_back({at('F', j, i), at('L', j, i), at('B', j, i), at('R', j, i)});
            break;
        case 'D':
            out.push_back({at('F', e - j, i), at('R', e - j, i), at('B', e - j, i), at('L', e - j, i)});
            break;
        case 'R':
            // B is laid out as seen from behind, so the strip enters it upside down and on the
            // opposite column. For n = 3, layer 1 and i = 0 the cycle is 20 on F, 2 on U, 42 on B,
            // 47 on D.
            out.push_back({at('F', i, e - j), at('U', i, e - j), at('B', e - i, j), at('D', i, e - j)});
            break;
        case 'L':
            out.push_back({at('U', i, j), at('F', i, j), at('D', i, j), at('B', e - i, e - j)});
            break;
        case 'F':
            // Rows and columns alternate here: a row of U becomes a column of R, then a row of D
            // read backwards, then a column of L read upwards.
            out.push_back({at('U', e - j, i), at('R', i, j), at('D', j, e - i), at('L', e - i, e - j)});
            break;
        case 'B':
            out.push_back({at('U', j, e - i), at('L', i, j), at('D', e - j, i), at('R', e - i, e - j)});
            break;
        default:
            break;
        }
    }
    // Only the two outer layers carry a whole face with them; an inner layer is just the ring of
    // strips.
    if (layer == 1) add_face_rotation(out, n, NxNCubeModel::face_index(face), true);
    // The last layer of a face is the opposite face, turning the other way as seen from outside it.
    if (layer == n) add_face_rotation(out, n, NxNCubeModel::face_index(opposite_face(face)), false);
    return out;
}

const LayerTables& layer_tables() {
    // Built on first use and then shared by all models; a static local is initialised once even if
    // several threads arrive together.
    static const LayerTables tables = [] {
        LayerTables t;
        for (int n = NxNCubeModel::MIN_SIZE; n <= NxNCubeModel::MAX_SIZE; ++n) {
            for (int f = 0; f < 6; ++f) {
                auto& layers = t.cycles[n][f];
                // One entry more than there are layers, so that a layer number is the index; entry
                // 0 stays empty.
                layers.resize(n + 1);
                // FACE_ORDER[f] has to be the face whose face_index is f, because _turn_layer
                // looks the cycles up by face_index.
                for (int k = 1; k <= n; ++k) layers[k] = build_layer(n, NxNCubeModel::FACE_ORDER[f], k);
            }
        }
        return t;
    }();
    return tables;
}

// ---- The 3x3x3 index tables. ----

struct Turn3 {
    // A face turn fills all five cycles, two on the face and three around it, for 20 stickers. A
    // slice fills three, so loops must stop at count.
    std::array<Cycle, 5> cycles;
    int count;
};

constexpr Turn3 face_turn3(std::uint16_t b, std::array<std::uint16_t, 3> g1, std::array<std::uint16_t, 3> g2,
                           std::array<std::uint16_t, 3> g3, std::array<std::uint16_t, 3> g4) {
    Turn3 t{};
    // Offsets within a face in reading order: corners 0, 2, 8, 6 here and edges 1, 5, 7, 3 next,
    // both clockwise. The centre, offset 4, does not move.
    t.cycles[0] = {b, static_cast<std::uint16_t>(b + 2), static_cast<std::uint16_t>(b + 8),
                   static_cast<std::uint16_t>(b + 6)};
    t.cycles[1] = {static_cast<std::uint16_t>(b + 1), static_cast<std::uint16_t>(b + 5),
                   static_cast<std::uint16_t>(b + 7), static_cast<std::uint16_t>(b + 3)};
    // Entry e of each group travels to entry e of the next, so the groups must list matching
    // stickers in the same order.
    for (int e = 0; e < 3; ++e) t.cycles[2 + e] = {g1[e], g2[e], g3[e], g4[e]};
    t.count = 5;
    return t;
}

constexpr Turn3 slice_turn3(std::array<std::uint16_t, 3> g1, std::array<std::uint16_t, 3> g2,
                            std::array<std::uint16_t, 3> g3, std::array<std::uint16_t, 3> g4) {
    Turn3 t{};
    for (int e = 0; e < 3; ++e) t.cycles[e] = {g1[e], g2[e], g3[e], g4[e]};
    t.count = 3;
    return t;
}

// These values index CUBE3_TURNS, so the two must keep the same order.
enum Turn3Id { T_U, T_D, T_F, T_B, T_L, T_R, T_M, T_E, T_S };

// M turns the way L does, E the way D does and S the way F does. L takes 0 to 18, 45 and 44, and M
// beside it takes 1 to 19, 46 and 43.
constexpr std::array<Turn3, 9> CUBE3_TURNS = {
    face_turn3(0, {18, 19, 20}, {9, 10, 11}, {36, 37, 38}, {27, 28, 29}),   // U
    face_turn3(45, {24, 25, 26}, {33, 34, 35}, {42, 43, 44}, {15, 16, 17}), // D
    face_turn3(18, {6, 7, 8}, {27, 30, 33}, {47, 46, 45}, {17, 14, 11}),    // F
    face_turn3(36, {2, 1, 0}, {9, 12, 15}, {51, 52, 53}, {35, 32, 29}),     // B
    face_turn3(9, {0, 3, 6}, {18, 21, 24}, {45, 48, 51}, {44, 41, 38}),     // L
    face_turn3(27, {8, 5, 2}, {36, 39, 42}, {53, 50, 47}, {26, 23, 20}),    // R
    slice_turn3({1, 4, 7}, {19, 22, 25}, {46, 49, 52}, {43, 40, 37}),       // M
    slice_turn3({21, 22, 23}, {30, 31, 32}, {39, 40, 41}, {12, 13, 14}),    // E
    slice_turn3({3, 4, 5}, {28, 31, 34}, {50, 49, 48}, {16, 13, 10}),       // S
};

Turn3Id face_turn_id(char face) {
    switch (face) {
    case 'U': return T_U;
    case 'D': return T_D;
    case 'F': return T_F;
    case 'B': return T_B;
    case 'L': return T_L;
    default: return T_R;
    }
}

// The middle slice in the direction of a face: R: M', L: M, U: E', D: E, F: S, B: S'.
std::pair<Turn3Id, bool> slice_of_face(char face) {
    switch (face) {
    case 'R': return {T_M, true};
    case 'L': return {T_M, false};
    case 'U': return {T_E, true};
    case 'D': return {T_E, false};
    case 'F': return {T_S, false};
    default: return {T_S, true};
    }
}

void apply_turn3(StickerState& s, Turn3Id id, int amount) {
    const Turn3& t = CUBE3_TURNS[id];
    // The cycles of one turn share no sticker, so the order they run in does not matter.
    for (int i = 0; i < t.count; ++i) rotate_cycle(s, t.cycles[i], amount);
}

// Pieces of glued scramble text. A range is kept whole unless a typographic
// prime follows it (which only the plain move form reads).
template <typename Fn>
void for_each_split_move(std::string_view text, Fn&& fn) {
    const std::size_t len = text.size();
    std::size_t pos = 0;
    while (pos < len) {
        if (is_blank(text[pos])) {
            ++pos;
            continue;
        }
        std::size_t end = pos;
        while (end < len && !is_blank(text[end])) ++end;
        const std::string_view piece = text.substr(pos, end - pos);
        std::size_t p = 0;
        while (p < piece.size()) {
            if (is_digit(piece[p])) {
                // Ranges are tried before the plain form, which would drop the "2-" of "2-3r" and
                // pass on "3r" as a move of its own.
                const std::size_t q = match_range(piece, p, nullptr, nullptr, nullptr);
                if (q != std::string_view::npos && !piece.substr(q).starts_with(TYPO_PRIME)) {
                    fn(piece.substr(p, q - p));
                    p = q;
                    continue;
                }
            }
            // Takes the longest plain move from here, which is how glued text comes apart:
            // "R2U'3Fw" yields "R2", "U'" and "3Fw".
            std::size_t q = read_digits(piece, p, nullptr);
            if (q < piece.size() && is_ascii_letter(piece[q])) {
                ++q;
                if (q < piece.size() && piece[q] == 'w') ++q;
                if (q < piece.size() && (piece[q] == '2' || piece[q] == '3')) ++q;
                if (q < piece.size() && piece[q] == '\'') ++q;
                else if (piece.substr(q).starts_with(TYPO_PRIME)) q += TYPO_PRIME.size();
                // Picks up the 2 when it is written after the prime, as in "R'2".
                if (q < piece.size() && piece[q] == '2') ++q;
                fn(piece.substr(p, q - p));
                p = q;
            } else {
                // Steps over a single byte that starts no move, so "(R" still yields "R". Both
                // branches advance p, which guarantees that the loop ends.
                ++p;
            }
        }
        pos = end;
    }
}

}  // namespace

NxNCubeModel::NxNCubeModel(int size) : NxNCubeModel(size, ColorMap{}) {}

NxNCubeModel::NxNCubeModel(int size_, const ColorMap& colors) {
    if (size_ < MIN_SIZE || size_ > MAX_SIZE) {
        throw std::invalid_argument("Cube size must be between 2 and 7, got " + std::to_string(size_));
    }
    size = size_;
    // Has to be set before reset, which sizes the state by n.
    n = size_;
    reset(colors);
}

int NxNCubeModel::face_index(char face) {
    switch (face) {
    case 'U': return 0;
    case 'L': return 1;
    case 'F': return 2;
    case 'R': return 3;
    case 'B': return 4;
    case 'D': return 5;
    default: return -1;
    }
}

const ColorMap& NxNCubeModel::default_colors() {
    static const ColorMap colors = {{"U", "#FFFFFF"}, {"L", "#FFA500"}, {"F", "#00FF00"},
                                    {"R", "#FF0000"}, {"B", "#0000FF"}, {"D", "#FFFF00"}};
    return colors;
}

void NxNCubeModel::reset(const ColorMap& colors) {
    // The defaults replace an empty map as a whole. In a partly filled map each absent face gets
    // MISSING_FACE_COLOR, not its default colour.
    const ColorMap& use = colors.empty() ? default_colors() : colors;
    const int nn = n * n;
    state.assign(static_cast<std::size_t>(6 * nn), std::string());
    for (int f = 0; f < 6; ++f) {
        const auto it = use.find(std::string(1, FACE_ORDER[f]));
        const std::string color = it != use.end() ? it->second : MISSING_FACE_COLOR;
        std::fill(state.begin() + f * nn, state.begin() + (f + 1) * nn, color);
    }
}

int NxNCubeModel::get_face_offset(char face) const { return face_index(face) * n * n; }

const std::string& NxNCubeModel::get_sticker(char face, int row, int col) const {
    // row and col are expected in 0..n-1. An unknown face then gives a negative index, which turns
    // into a huge unsigned one and makes at() throw.
    return state.at(static_cast<std::size_t>(get_face_offset(face) + row * n + col));
}

void NxNCubeModel::set_sticker(char face, int row, int col, const std::string& color) {
    state.at(static_cast<std::size_t>(get_face_offset(face) + row * n + col)) = color;
}

std::vector<std::string> NxNCubeModel::get_face_state(char face) const {
    const int off = get_face_offset(face);
    // A copy in row order, so later turns do not affect it.
    return {state.begin() + off, state.begin() + off + n * n};
}

ParsedMove NxNCubeModel::parse_move(std::string_view token) {
    std::size_t suffix = 0;
    return parse_trimmed(trim(token), &suffix);
}

std::vector<LayerTurn> NxNCubeModel::layer_turns(const ParsedMove& m, int n) {
    std::vector<LayerTurn> out;
    if (!m.is_move()) return out;
    const int q = quarter_turns_of(m.turn_count);
    // A multiple of four quarter turns leaves the cube as it was, so no layers are listed.
    if (q == 0) return out;
    auto add = [&](char face, int from, int to) {
        for (int k = from; k <= to; ++k) out.push_back({face, k, q});
    };
    if (m.is_range()) {
        // Ranges reach inner layers only: on size 5, "1-3R" turns layers 2 and 3. Bounds that are
        // reversed or wholly outside leave from above to, and nothing is added.
        add(m.base_face, std::max(m.range_first, 2), std::min(m.range_last, n - 1));
        return out;
    }
    switch (m.base_face) {
    // A rotation is every layer turned in the sense of R, U or F, the last one taking the opposite
    // face along.
    case 'x': add('R', 1, n); return out;
    case 'y': add('U', 1, n); return out;
    case 'z': add('F', 1, n); return out;
    // A slice takes all the inner layers together, two of them on size 4; on size 2 the loop runs
    // from 2 to 1 and adds none.
    case 'M': add('L', 2, n - 1); return out;
    case 'E': add('D', 2, n - 1); return out;
    case 'S': add('F', 2, n - 1); return out;
    default: break;
    }
    if (m.is_wide) {
        // A depth of n or more turns every layer, so "9Rw" on size 5 equals x.
        add(m.base_face, 1, std::min(m.depth, n));
    } else if (m.depth < n) {
        // A single layer must lie short of n: on size 5 "4R" turns layer 4, while "5R" does
        // nothing.
        add(m.base_face, m.depth, m.depth);
    }
    return out;
}

void NxNCubeModel::_turn_layer(char face, int layer, int quarter_turns) {
    // layer must be in 1..n, and face one of the six letters, since both are used as indices
    // directly.
    const auto& cycles = layer_tables().cycles[n][face_index(face)][layer];
    for (const Cycle& c : cycles) rotate_cycle(state, c, quarter_turns);
}

void NxNCubeModel::_apply_general(const ParsedMove& move) {
    for (const LayerTurn& t : layer_turns(move, n)) _turn_layer(t.face, t.layer, t.quarter_turns);
}

// Has to stay in step with layer_turns for n = 3, as both routes are open to callers.
void NxNCubeModel::_apply_cube3(const ParsedMove& m) {
    const int q = quarter_turns_of(m.turn_count);
    if (q == 0) return;
    // q is 1..3 here, so 4 - q is as well and undoes the turn.
    auto turn = [&](Turn3Id id, bool inverse) { apply_turn3(state, id, inverse ? 4 - q : q); };
    auto slice = [&](char face) {
        const auto [id, inverse] = slice_of_face(face);
        turn(id, inverse);
    };
    if (m.is_range()) {
        // Size 3 has one inner layer, so a range turns the middle slice or nothing, just as the
        // clipping in layer_turns gives.
        if (m.range_first <= 2 && m.range_last >= 2) slice(m.base_face);
        return;
    }
    switch (m.base_face) {
    // M and L both turn against R, so each is inverted to make all three layers move the same way.
    case 'x': turn(T_R, false); turn(T_M, true); turn(T_L, true); return;
    case 'y': turn(T_U, false); turn(T_E, true); turn(T_D, true); return;
    case 'z': turn(T_F, false); turn(T_S, false); turn(T_B, true); return;
    case 'M': turn(T_M, false); return;
    case 'E': turn(T_E, false); return;
    case 'S': turn(T_S, false); return;
    default: break;
    }
    const char f = m.base_face;
    if (m.is_wide) {
        turn(face_turn_id(f), false);
        if (m.depth >= 2) slice(f);
        // From depth 3 on the far face joins in, so "3Rw" becomes R M' L', which is x.
        if (m.depth >= 3) turn(face_turn_id(opposite_face(f)), true);
    } else if (m.depth == 1) {
        turn(face_turn_id(f), false);
    } else if (m.depth == 2) {
        slice(f);
    }
}

void NxNCubeModel::apply_parsed_move(const ParsedMove& move) {
    if (!move.is_move()) return;
    if (n == 3) _apply_cube3(move);
    else _apply_general(move);
}

void NxNCubeModel::apply_move(std::string_view token) { apply_parsed_move(parse_move(token)); }

// Takes the layer tables on size 3 too, where apply_move uses the fixed ones; the resulting state
// is the same.
void NxNCubeModel::apply_move_by_layers(std::string_view token) { _apply_general(parse_move(token)); }

void NxNCubeModel::apply_scramble(std::string_view text) {
    // Each move is applied as soon as it is split off; a piece that parses to no move changes
    // nothing, and the rest still run.
    for_each_split_move(text, [this](std::string_view mv) { apply_move(mv); });
}

std::vector<std::string> NxNCubeModel::_split_moves(std::string_view text) {
    std::vector<std::string> out;
    // The pieces are views on text, so they are copied into strings that can outlive it.
    for_each_split_move(text, [&out](std::string_view mv) { out.emplace_back(mv); });
    return out;
}

std::string NxNCubeModel::invert_move(std::string_view token) {
    const std::string_view tok = trim(token);
    std::size_t suffix = 0;
    const ParsedMove m = parse_trimmed(tok, &suffix);
    if (!m.is_move()) return {};
    // Cutting off only the suffix keeps depth, w and range bounds as written. The length was
    // measured on the trimmed token, so that is the one to cut.
    std::string out(tok.substr(0, tok.size() - suffix));
    // A count of 3 needs no suffix, as its inverse is one forward turn: "3Rw'" gives "3Rw", "R"
    // gives "R'" and "R2'" gives "R2".
    switch (m.turn_count) {
    case 1: out += '\''; break;
    case 2: case -2: out += '2'; break;
    default: break;
    }
    return out;
}

std::string NxNCubeModel::get_reverse_scramble(std::string_view text) {
    std::vector<std::string> inverted;
    for_each_split_move(text, [&inverted](std::string_view mv) {
        std::string inv = invert_move(mv);
        // A piece that is no move inverts to an empty string and is dropped, which avoids doubled
        // blanks in the result.
        if (!inv.empty()) inverted.push_back(std::move(inv));
    });
    std::string out;
    // Undoing starts from the last move: "R U2 F'" becomes "F U2 R'".
    for (auto it = inverted.rbegin(); it != inverted.rend(); ++it) {
        if (!out.empty()) out += ' ';
        out += *it;
    }
    return out;
}

bool NxNCubeModel::is_solved() const {
    const int nn = n * n;
    for (int f = 0; f < 6; ++f) {
        // Each face is compared with its own first sticker, not with a fixed colour, so a solved
        // cube that has been rotated as a whole still counts, and even sizes need no centre.
        const std::string& first = state[static_cast<std::size_t>(f * nn)];
        for (int i = 1; i < nn; ++i) {
            if (state[static_cast<std::size_t>(f * nn + i)] != first) return false;
        }
    }
    return true;
}

}  // namespace korvane
