#include "puzzle/cubie_cube.h"

#include <cassert>

namespace korvane {

namespace {

// Stickers are placed in space to derive every table from geometry: x towards R, y towards U,
// z towards F; a sticker is the position of its piece plus the outward normal of its side.
struct Vec {
    int x = 0, y = 0, z = 0;
    bool operator==(const Vec&) const = default;
    Vec operator+(const Vec& o) const { return {x + o.x, y + o.y, z + o.z}; }
};

int dot(const Vec& a, const Vec& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
Vec cross(const Vec& a, const Vec& b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
Vec scale(const Vec& a, int k) { return {a.x * k, a.y * k, a.z * k}; }

// Clockwise quarter turn, as seen from outside, about the outward axis a.
Vec quarter_turn(const Vec& a, const Vec& v) {
    Vec c = cross(a, v);
    Vec p = scale(a, dot(a, v));
    return {p.x - c.x, p.y - c.y, p.z - c.z};
}

// The 120-degree turn about the URF-DBL diagonal that takes U to R, R to F and F to U.
Vec urf_turn(const Vec& v) { return {v.y, v.z, v.x}; }

constexpr Vec FACE_NORMAL[6] = {{0, 1, 0}, {1, 0, 0}, {0, 0, 1}, {0, -1, 0}, {-1, 0, 0}, {0, 0, -1}};

struct Sticker {
    Vec pos;
    Vec normal;
};

// Row r, column c of each face as seen from outside on the net.
Sticker sticker_of(int index) {
    const int f = index / 9, r = index % 9 / 3, c = index % 3;
    switch (f) {
    case FACE_U: return {{c - 1, 1, r - 1}, FACE_NORMAL[f]};
    case FACE_R: return {{1, 1 - r, 1 - c}, FACE_NORMAL[f]};
    case FACE_F: return {{c - 1, 1 - r, 1}, FACE_NORMAL[f]};
    case FACE_D: return {{c - 1, -1, 1 - r}, FACE_NORMAL[f]};
    case FACE_L: return {{-1, 1 - r, c - 1}, FACE_NORMAL[f]};
    default: return {{1 - c, 1 - r, -1}, FACE_NORMAL[f]};
    }
}

int sticker_index(const Vec& pos, const Vec& normal) {
    for (int i = 0; i < 54; ++i) {
        Sticker s = sticker_of(i);
        if (s.pos == pos && s.normal == normal) return i;
    }
    assert(false);
    return -1;
}

int face_of_normal(const Vec& n) {
    for (int f = 0; f < 6; ++f)
        if (FACE_NORMAL[f] == n) return f;
    assert(false);
    return -1;
}

// Corner stickers listed clockwise from the U/D side, edges from the U/D (or F/B) side.
constexpr int CORNER_FACES[8][3] = {{FACE_U, FACE_R, FACE_F}, {FACE_U, FACE_F, FACE_L}, {FACE_U, FACE_L, FACE_B},
                                    {FACE_U, FACE_B, FACE_R}, {FACE_D, FACE_F, FACE_R}, {FACE_D, FACE_L, FACE_F},
                                    {FACE_D, FACE_B, FACE_L}, {FACE_D, FACE_R, FACE_B}};
constexpr int EDGE_FACES[12][2] = {{FACE_U, FACE_R}, {FACE_U, FACE_F}, {FACE_U, FACE_L}, {FACE_U, FACE_B},
                                   {FACE_D, FACE_R}, {FACE_D, FACE_F}, {FACE_D, FACE_L}, {FACE_D, FACE_B},
                                   {FACE_F, FACE_R}, {FACE_F, FACE_L}, {FACE_B, FACE_L}, {FACE_B, FACE_R}};

using Facelets = std::array<std::uint8_t, 54>;  // face number shown by each sticker

struct Geometry {
    int corner_facelet[8][3];
    int edge_facelet[12][2];
    std::array<int, 54> face_turn[6];  // after the turn, sticker i shows what sticker turn[i] showed
    std::array<int, 54> urf_move;      // where each sticker goes under the URF turn
    int urf_face[6];                   // where each face goes under it
    int urf_face_back[6];
    CubieCube moves[MOVE_COUNT];
};

Facelets to_facelets(const Geometry& g, const CubieCube& cube);
std::optional<CubieCube> from_facelets(const Geometry& g, const Facelets& f);

Geometry build_geometry() {
    Geometry g{};
    for (int i = 0; i < 8; ++i) {
        Vec pos;
        for (int f : CORNER_FACES[i]) pos = pos + FACE_NORMAL[f];
        for (int k = 0; k < 3; ++k) g.corner_facelet[i][k] = sticker_index(pos, FACE_NORMAL[CORNER_FACES[i][k]]);
    }
    for (int i = 0; i < 12; ++i) {
        Vec pos = FACE_NORMAL[EDGE_FACES[i][0]] + FACE_NORMAL[EDGE_FACES[i][1]];
        for (int k = 0; k < 2; ++k) g.edge_facelet[i][k] = sticker_index(pos, FACE_NORMAL[EDGE_FACES[i][k]]);
    }
    for (int f = 0; f < 6; ++f) {
        const Vec& a = FACE_NORMAL[f];
        for (int i = 0; i < 54; ++i) g.face_turn[f][i] = i;
        for (int i = 0; i < 54; ++i) {
            Sticker s = sticker_of(i);
            if (dot(s.pos, a) != 1) continue;
            g.face_turn[f][sticker_index(quarter_turn(a, s.pos), quarter_turn(a, s.normal))] = i;
        }
    }
    for (int i = 0; i < 54; ++i) {
        Sticker s = sticker_of(i);
        g.urf_move[i] = sticker_index(urf_turn(s.pos), urf_turn(s.normal));
    }
    for (int f = 0; f < 6; ++f) {
        g.urf_face[f] = face_of_normal(urf_turn(FACE_NORMAL[f]));
        g.urf_face_back[g.urf_face[f]] = f;
    }
    Facelets solved;
    for (int i = 0; i < 54; ++i) solved[i] = static_cast<std::uint8_t>(i / 9);
    for (int f = 0; f < 6; ++f) {
        Facelets turned = solved;
        for (int power = 0; power < 3; ++power) {
            Facelets next;
            for (int i = 0; i < 54; ++i) next[i] = turned[g.face_turn[f][i]];
            turned = next;
            g.moves[f * 3 + power] = *from_facelets(g, turned);
        }
    }
    return g;
}

const Geometry& geometry() {
    static const Geometry g = build_geometry();
    return g;
}

Facelets to_facelets(const Geometry& g, const CubieCube& cube) {
    Facelets f;
    for (int i = 0; i < 54; ++i) f[i] = static_cast<std::uint8_t>(i / 9);
    for (int i = 0; i < 8; ++i)
        for (int k = 0; k < 3; ++k)
            f[g.corner_facelet[i][(k + cube.co[i]) % 3]] = static_cast<std::uint8_t>(CORNER_FACES[cube.cp[i]][k]);
    for (int i = 0; i < 12; ++i)
        for (int k = 0; k < 2; ++k)
            f[g.edge_facelet[i][(k + cube.eo[i]) % 2]] = static_cast<std::uint8_t>(EDGE_FACES[cube.ep[i]][k]);
    return f;
}

// Pieces only; nothing for stickers that form no piece. Counts, duplicates and twists are
// checked by the caller.
std::optional<CubieCube> from_facelets(const Geometry& g, const Facelets& f) {
    CubieCube c;
    for (int i = 0; i < 8; ++i) {
        int ori = 0;
        while (ori < 3 && f[g.corner_facelet[i][ori]] != FACE_U && f[g.corner_facelet[i][ori]] != FACE_D) ++ori;
        if (ori == 3) return std::nullopt;
        const int c1 = f[g.corner_facelet[i][(ori + 1) % 3]], c2 = f[g.corner_facelet[i][(ori + 2) % 3]];
        int piece = 0;
        while (piece < 8 && !(CORNER_FACES[piece][0] == f[g.corner_facelet[i][ori]] &&
                              CORNER_FACES[piece][1] == c1 && CORNER_FACES[piece][2] == c2))
            ++piece;
        if (piece == 8) return std::nullopt;
        c.cp[i] = static_cast<std::uint8_t>(piece);
        c.co[i] = static_cast<std::uint8_t>(ori);
    }
    for (int i = 0; i < 12; ++i) {
        const int a = f[g.edge_facelet[i][0]], b = f[g.edge_facelet[i][1]];
        int piece = 0, ori = 0;
        for (; piece < 12; ++piece) {
            if (EDGE_FACES[piece][0] == a && EDGE_FACES[piece][1] == b) break;
            if (EDGE_FACES[piece][0] == b && EDGE_FACES[piece][1] == a) {
                ori = 1;
                break;
            }
        }
        if (piece == 12) return std::nullopt;
        c.ep[i] = static_cast<std::uint8_t>(piece);
        c.eo[i] = static_cast<std::uint8_t>(ori);
    }
    return c;
}

template <std::size_t N>
bool is_permutation(const std::array<std::uint8_t, N>& p) {
    std::array<bool, N> seen{};
    for (auto v : p) {
        if (v >= N || seen[v]) return false;
        seen[v] = true;
    }
    return true;
}

template <std::size_t N>
int parity(const std::array<std::uint8_t, N>& p) {
    int inversions = 0;
    for (std::size_t i = 0; i < N; ++i)
        for (std::size_t j = i + 1; j < N; ++j) inversions += p[j] < p[i];
    return inversions & 1;
}

constexpr std::int64_t factorial(int n) { return n <= 1 ? 1 : n * factorial(n - 1); }

// Lehmer code: 0 for the identity.
std::int64_t perm_rank(const std::uint8_t* p, int n) {
    std::int64_t rank = 0;
    for (int i = 0; i < n; ++i) {
        int smaller = 0;
        for (int j = i + 1; j < n; ++j) smaller += p[j] < p[i];
        rank = rank * (n - i) + smaller;
    }
    return rank;
}

void perm_unrank(std::int64_t rank, std::uint8_t* p, int n) {
    std::uint8_t digits[12];
    for (int i = n - 1; i >= 0; --i) {
        digits[i] = static_cast<std::uint8_t>(rank % (n - i));
        rank /= n - i;
    }
    std::uint8_t left[12];
    for (int i = 0; i < n; ++i) left[i] = static_cast<std::uint8_t>(i);
    int remaining = n;
    for (int i = 0; i < n; ++i) {
        p[i] = left[digits[i]];
        for (int j = digits[i]; j + 1 < remaining; ++j) left[j] = left[j + 1];
        --remaining;
    }
}

constexpr int binomial(int n, int k) {
    if (k < 0 || k > n) return 0;
    int r = 1;
    for (int i = 1; i <= k; ++i) r = r * (n - k + i) / i;
    return r;
}

constexpr std::string_view MOVE_NAMES[MOVE_COUNT] = {"U", "U2", "U'", "R", "R2", "R'", "F", "F2", "F'",
                                                     "D", "D2", "D'", "L", "L2", "L'", "B", "B2", "B'"};

}  // namespace

CubieCube CubieCube::operator*(const CubieCube& b) const {
    CubieCube r = *this;
    r.multiply_corners(b);
    r.multiply_edges(b);
    return r;
}

void CubieCube::multiply_corners(const CubieCube& b) {
    std::array<std::uint8_t, 8> p, o;
    for (int i = 0; i < 8; ++i) {
        p[i] = cp[b.cp[i]];
        o[i] = static_cast<std::uint8_t>((co[b.cp[i]] + b.co[i]) % 3);
    }
    cp = p;
    co = o;
}

void CubieCube::multiply_edges(const CubieCube& b) {
    std::array<std::uint8_t, 12> p, o;
    for (int i = 0; i < 12; ++i) {
        p[i] = ep[b.ep[i]];
        o[i] = static_cast<std::uint8_t>(eo[b.ep[i]] ^ b.eo[i]);
    }
    ep = p;
    eo = o;
}

CubieCube CubieCube::inverse() const {
    CubieCube r;
    for (int i = 0; i < 8; ++i) {
        r.cp[cp[i]] = static_cast<std::uint8_t>(i);
        r.co[cp[i]] = static_cast<std::uint8_t>((3 - co[i]) % 3);
    }
    for (int i = 0; i < 12; ++i) {
        r.ep[ep[i]] = static_cast<std::uint8_t>(i);
        r.eo[ep[i]] = eo[i];
    }
    return r;
}

bool CubieCube::is_reachable() const {
    if (!is_permutation(cp) || !is_permutation(ep)) return false;
    int twist = 0, flip = 0;
    for (auto v : co) {
        if (v > 2) return false;
        twist += v;
    }
    for (auto v : eo) {
        if (v > 1) return false;
        flip += v;
    }
    return twist % 3 == 0 && flip % 2 == 0 && parity(cp) == parity(ep);
}

const CubieCube& move_cube(int move) { return geometry().moves[move]; }

std::string_view move_name(int move) { return MOVE_NAMES[move]; }

std::string format_moves(const std::vector<int>& moves) {
    std::string text;
    for (int m : moves) {
        if (!text.empty()) text += ' ';
        text += move_name(m);
    }
    return text;
}

std::optional<std::vector<int>> parse_moves(std::string_view text) {
    std::vector<int> moves;
    std::size_t i = 0;
    while (i < text.size()) {
        if (text[i] == ' ' || text[i] == '\t' || text[i] == '\n') {
            ++i;
            continue;
        }
        std::size_t end = i;
        while (end < text.size() && text[end] != ' ' && text[end] != '\t' && text[end] != '\n') ++end;
        std::string_view token = text.substr(i, end - i);
        i = end;
        int face = 0;
        while (face < 6 && FACE_LETTERS[face] != token[0]) ++face;
        if (face == 6) return std::nullopt;
        std::string_view suffix = token.substr(1);
        int power;
        if (suffix.empty()) power = 1;
        else if (suffix == "2" || suffix == "2'") power = 2;
        else if (suffix == "'") power = 3;
        else return std::nullopt;
        moves.push_back(face * 3 + power - 1);
    }
    return moves;
}

std::vector<int> invert_moves(const std::vector<int>& moves) {
    std::vector<int> r(moves.rbegin(), moves.rend());
    for (int& m : r) m = inverse_move(m);
    return r;
}

CubieCube apply_moves(CubieCube cube, const std::vector<int>& moves) {
    for (int m : moves) cube = cube * move_cube(m);
    return cube;
}

FaceletResult cube_from_facelets(std::string_view text) {
    if (text.size() != 54) return {std::nullopt, FaceletError::WRONG_LENGTH};
    for (char ch : text) {
        bool known = false;
        for (char l : FACE_LETTERS) known = known || l == ch;
        if (!known) return {std::nullopt, FaceletError::INVALID_LETTER};
    }
    // Each letter names the face whose centre shows it.
    int face_of_letter[256];
    for (int& v : face_of_letter) v = -1;
    for (int f = 0; f < 6; ++f) {
        const auto centre = static_cast<unsigned char>(text[f * 9 + 4]);
        if (face_of_letter[centre] >= 0) return {std::nullopt, FaceletError::DUPLICATE_CENTRE};
        face_of_letter[centre] = f;
    }
    Facelets f;
    int count[6] = {};
    for (int i = 0; i < 54; ++i) {
        f[i] = static_cast<std::uint8_t>(face_of_letter[static_cast<unsigned char>(text[i])]);
        ++count[f[i]];
    }
    for (int n : count)
        if (n != 9) return {std::nullopt, FaceletError::WRONG_COUNT};

    const Geometry& g = geometry();
    CubieCube c;
    // Decode piece by piece to tell corner faults from edge faults.
    Facelets corners_only = f, edges_only = f;
    for (int i = 0; i < 12; ++i)
        for (int k = 0; k < 2; ++k) corners_only[g.edge_facelet[i][k]] = static_cast<std::uint8_t>(EDGE_FACES[i][k]);
    for (int i = 0; i < 8; ++i)
        for (int k = 0; k < 3; ++k) edges_only[g.corner_facelet[i][k]] = static_cast<std::uint8_t>(CORNER_FACES[i][k]);
    auto with_corners = from_facelets(g, corners_only);
    if (!with_corners) return {std::nullopt, FaceletError::INVALID_CORNER};
    if (!is_permutation(with_corners->cp)) return {std::nullopt, FaceletError::DUPLICATE_CORNER};
    auto with_edges = from_facelets(g, edges_only);
    if (!with_edges) return {std::nullopt, FaceletError::INVALID_EDGE};
    if (!is_permutation(with_edges->ep)) return {std::nullopt, FaceletError::DUPLICATE_EDGE};
    c.cp = with_corners->cp;
    c.co = with_corners->co;
    c.ep = with_edges->ep;
    c.eo = with_edges->eo;

    int twist = 0, flip = 0;
    for (auto v : c.co) twist += v;
    for (auto v : c.eo) flip += v;
    if (twist % 3 != 0) return {std::nullopt, FaceletError::TWISTED_CORNER};
    if (flip % 2 != 0) return {std::nullopt, FaceletError::FLIPPED_EDGE};
    if (parity(c.cp) != parity(c.ep)) return {std::nullopt, FaceletError::PARITY};
    return {c, FaceletError::NONE};
}

std::string cube_to_facelets(const CubieCube& cube) {
    Facelets f = to_facelets(geometry(), cube);
    std::string text(54, ' ');
    for (int i = 0; i < 54; ++i) text[i] = FACE_LETTERS[f[i]];
    return text;
}

CubieCube rotate_urf(const CubieCube& cube) {
    const Geometry& g = geometry();
    Facelets f = to_facelets(g, cube);
    // Turn the stickers with the cube, then rename each colour after the face its centre went to.
    Facelets turned;
    for (int i = 0; i < 54; ++i) turned[g.urf_move[i]] = static_cast<std::uint8_t>(g.urf_face[f[i]]);
    return *from_facelets(g, turned);
}

int rotate_move_back(int move) { return geometry().urf_face_back[move_face(move)] * 3 + move % 3; }

namespace {

// The spatial maps of the symmetries: a quarter turn about y, a half turn about z and the
// mirror x -> -x, in all 16 combinations.
Vec symmetry_map(int index, Vec v) {
    if (index & 1) v = {-v.x, v.y, v.z};
    if (index & 2) v = {-v.x, -v.y, v.z};
    for (int q = 0; q < index >> 2; ++q) v = {v.z, v.y, -v.x};
    return v;
}

// Where each corner and edge position goes under each symmetry.
struct Symmetries {
    std::uint8_t corner[UD_SYMMETRIES][8];
    std::uint8_t edge[UD_SYMMETRIES][12];
    std::uint8_t product[UD_SYMMETRIES][UD_SYMMETRIES];
    std::uint8_t inverse[UD_SYMMETRIES];
    std::uint8_t sticker[UD_SYMMETRIES][54];  // where each sticker goes
    std::uint8_t face[UD_SYMMETRIES][6];      // where each face goes
};

Symmetries build_symmetries() {
    Symmetries s{};
    Vec corner_pos[8], edge_pos[12];
    for (int i = 0; i < 8; ++i)
        for (int f : CORNER_FACES[i]) corner_pos[i] = corner_pos[i] + FACE_NORMAL[f];
    for (int i = 0; i < 12; ++i) edge_pos[i] = FACE_NORMAL[EDGE_FACES[i][0]] + FACE_NORMAL[EDGE_FACES[i][1]];
    auto map = symmetry_map;
    for (int k = 0; k < UD_SYMMETRIES; ++k) {
        for (int i = 0; i < 8; ++i)
            for (int j = 0; j < 8; ++j)
                if (corner_pos[j] == map(k, corner_pos[i])) s.corner[k][i] = static_cast<std::uint8_t>(j);
        for (int i = 0; i < 12; ++i)
            for (int j = 0; j < 12; ++j)
                if (edge_pos[j] == map(k, edge_pos[i])) s.edge[k][i] = static_cast<std::uint8_t>(j);
        for (int i = 0; i < 54; ++i) {
            const Sticker st = sticker_of(i);
            s.sticker[k][i] = static_cast<std::uint8_t>(sticker_index(map(k, st.pos), map(k, st.normal)));
        }
        for (int f = 0; f < 6; ++f) s.face[k][f] = static_cast<std::uint8_t>(face_of_normal(map(k, FACE_NORMAL[f])));
    }
    for (int a = 0; a < UD_SYMMETRIES; ++a)
        for (int b = 0; b < UD_SYMMETRIES; ++b)
            for (int c = 0; c < UD_SYMMETRIES; ++c) {
                bool same = true;
                for (int i = 0; i < 8; ++i) same = same && s.corner[c][i] == s.corner[a][s.corner[b][i]];
                for (int i = 0; i < 12; ++i) same = same && s.edge[c][i] == s.edge[a][s.edge[b][i]];
                if (same) s.product[a][b] = static_cast<std::uint8_t>(c);
            }
    for (int a = 0; a < UD_SYMMETRIES; ++a)
        for (int b = 0; b < UD_SYMMETRIES; ++b)
            if (s.product[a][b] == 0) s.inverse[a] = static_cast<std::uint8_t>(b);
    return s;
}

const Symmetries& symmetries() {
    static const Symmetries s = build_symmetries();
    return s;
}

}  // namespace

CubieCube conjugate_permutation(const CubieCube& cube, int symmetry) {
    const Symmetries& s = symmetries();
    CubieCube r;
    // The piece at position i moves to the image of i and is named after the image of its home.
    for (int i = 0; i < 8; ++i) r.cp[s.corner[symmetry][i]] = s.corner[symmetry][cube.cp[i]];
    for (int i = 0; i < 12; ++i) r.ep[s.edge[symmetry][i]] = s.edge[symmetry][cube.ep[i]];
    return r;
}

CubieCube conjugate_cube(const CubieCube& cube, int symmetry) {
    const Geometry& g = geometry();
    const Facelets f = to_facelets(g, cube);
    // The stickers carried to their images in space, each colour renamed after the face its
    // centre went to; a mirror reverses the turning sense of the corners, and reading the
    // stickers back takes care of that.
    const Symmetries& s = symmetries();
    Facelets image;
    for (int i = 0; i < 54; ++i) image[s.sticker[symmetry][i]] = s.face[symmetry][f[i]];
    return *from_facelets(g, image);
}

int symmetry_product(int a, int b) { return symmetries().product[a][b]; }
int symmetry_inverse(int symmetry) { return symmetries().inverse[symmetry]; }

namespace coord {

int twist(const CubieCube& c) {
    int v = 0;
    for (int i = 0; i < 7; ++i) v = v * 3 + c.co[i];
    return v;
}

void set_twist(CubieCube& c, int value) {
    int sum = 0;
    for (int i = 6; i >= 0; --i) {
        c.co[i] = static_cast<std::uint8_t>(value % 3);
        sum += c.co[i];
        value /= 3;
    }
    c.co[7] = static_cast<std::uint8_t>((3 - sum % 3) % 3);
}

int flip(const CubieCube& c) {
    int v = 0;
    for (int i = 0; i < 11; ++i) v = v * 2 + c.eo[i];
    return v;
}

void set_flip(CubieCube& c, int value) {
    int sum = 0;
    for (int i = 10; i >= 0; --i) {
        c.eo[i] = static_cast<std::uint8_t>(value & 1);
        sum += c.eo[i];
        value >>= 1;
    }
    c.eo[11] = static_cast<std::uint8_t>(sum & 1);
}

// Positions of the middle-layer edges (FR FL BL BR = 8..11) as a combination in colex order of
// 11 - position, so that the solved positions give 0; times 24, plus the rank of the order in
// which those edges stand, read by increasing position.
int slice_sorted(const CubieCube& c) {
    int comb = 0, k = 0;
    for (int j = 11; j >= 0; --j)
        if (c.ep[j] >= 8) comb += binomial(11 - j, ++k);
    std::uint8_t order[4];
    int n = 0;
    for (int j = 0; j < 12; ++j)
        if (c.ep[j] >= 8) order[n++] = static_cast<std::uint8_t>(c.ep[j] - 8);
    return comb * 24 + static_cast<int>(perm_rank(order, 4));
}

void set_slice_sorted(CubieCube& c, int value) {
    int comb = value / 24;
    std::uint8_t order[4];
    perm_unrank(value % 24, order, 4);
    bool slice_at[12] = {};
    for (int k = 4; k >= 1; --k) {
        int q = k - 1;
        while (binomial(q + 1, k) <= comb) ++q;
        comb -= binomial(q, k);
        slice_at[11 - q] = true;
    }
    int next_slice = 0, next_other = 0;
    for (int j = 0; j < 12; ++j)
        c.ep[j] = static_cast<std::uint8_t>(slice_at[j] ? 8 + order[next_slice++] : next_other++);
}

int corner_perm(const CubieCube& c) { return static_cast<int>(perm_rank(c.cp.data(), 8)); }
void set_corner_perm(CubieCube& c, int value) { perm_unrank(value, c.cp.data(), 8); }

int edge8_perm(const CubieCube& c) { return static_cast<int>(perm_rank(c.ep.data(), 8)); }
void set_edge8_perm(CubieCube& c, int value) {
    perm_unrank(value, c.ep.data(), 8);
    for (int j = 8; j < 12; ++j) c.ep[j] = static_cast<std::uint8_t>(j);
}

namespace {

// Colex rank of the positions 0..7 that hold a piece below 4.
int comb_of(const std::uint8_t* p) {
    int comb = 0, k = 0;
    for (int j = 0; j < 8; ++j)
        if (p[j] < 4) comb += binomial(j, ++k);
    return comb;
}

void set_comb_of(std::uint8_t* p, int comb) {
    bool member[8] = {};
    for (int k = 4; k >= 1; --k) {
        int q = k - 1;
        while (binomial(q + 1, k) <= comb) ++q;
        comb -= binomial(q, k);
        member[q] = true;
    }
    int next_member = 0, next_other = 4;
    for (int j = 0; j < 8; ++j) p[j] = static_cast<std::uint8_t>(member[j] ? next_member++ : next_other++);
}

}  // namespace

int corner_comb(const CubieCube& c) { return comb_of(c.cp.data()); }
void set_corner_comb(CubieCube& c, int value) { set_comb_of(c.cp.data(), value); }
int edge4_comb(const CubieCube& c) { return comb_of(c.ep.data()); }
void set_edge4_comb(CubieCube& c, int value) {
    set_comb_of(c.ep.data(), value);
    for (int j = 8; j < 12; ++j) c.ep[j] = static_cast<std::uint8_t>(j);
}

void set_edge_perm(CubieCube& c, std::int64_t value) { perm_unrank(value, c.ep.data(), 12); }

}  // namespace coord

}  // namespace korvane
