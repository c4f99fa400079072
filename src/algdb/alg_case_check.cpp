#include "algdb/alg_case_check.h"

#include "algdb/case_start_state.h"

#include "puzzle/rigid_math.h"
#include "puzzle/rotation_group.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <stdexcept>

namespace korvane::algcase {

namespace {

constexpr int U_MOVE = 0;  // move number of U in cubie_cube.h

const CubieCube& u_power(int k) {
    static const std::array<CubieCube, 4> powers = [] {
        std::array<CubieCube, 4> p{};
        for (int i = 1; i < 4; ++i) p[i] = p[i - 1] * move_cube(U_MOVE);
        return p;
    }();
    return powers[static_cast<std::size_t>(k & 3)];
}

std::string raw_ll_key(const CubieCube& c, int parts) {
    std::string key;
    for (int i = 0; i < 4; ++i) {
        if (parts & LL_CP) key += static_cast<char>('0' + c.cp[i]);
        if (parts & LL_CO) key += static_cast<char>('0' + c.co[i]);
    }
    key += '|';
    for (int i = 0; i < 4; ++i) {
        if (parts & LL_EP) key += static_cast<char>('a' + c.ep[i]);
        if (parts & LL_EO) key += static_cast<char>('0' + c.eo[i]);
    }
    return key;
}

std::string cycle_type(const std::array<std::uint8_t, 4>& perm) {
    std::array<bool, 4> seen{};
    std::vector<int> lengths;
    for (int i = 0; i < 4; ++i) {
        if (seen[i]) continue;
        int len = 0;
        for (int j = i; !seen[j]; j = perm[j]) {
            seen[j] = true;
            ++len;
        }
        if (len > 1) lengths.push_back(len);
    }
    std::sort(lengths.begin(), lengths.end());
    std::string text;
    for (int len : lengths) {
        if (!text.empty()) text += '+';
        text += std::to_string(len);
    }
    return text;
}

}  // namespace

std::vector<std::string> tokens(std::string_view moves) {
    std::vector<std::string> out;
    std::size_t i = 0;
    while (i < moves.size()) {
        while (i < moves.size() && (moves[i] == ' ' || moves[i] == '\t')) ++i;
        std::size_t j = i;
        while (j < moves.size() && moves[j] != ' ' && moves[j] != '\t') ++j;
        if (j > i) out.emplace_back(moves.substr(i, j - i));
        i = j;
    }
    return out;
}

bool cube_tokens_valid(std::string_view moves) {
    for (const std::string& t : tokens(moves))
        if (!NxNCubeModel::parse_move(t).is_move()) return false;
    return true;
}

NxNCubeModel cube_start_model(int n, std::string_view moves) {
    NxNCubeModel model(n);
    const std::vector<std::string> list = tokens(moves);
    for (auto it = list.rbegin(); it != list.rend(); ++it) model.apply_move(NxNCubeModel::invert_move(*it));
    return model;
}

std::string cube_case_key_up_to(int n, std::string_view moves, std::string_view turn) {
    std::string best;
    std::string before;
    for (int a = 0; a < 4; ++a, before += std::string(turn) + " ") {
        std::string after;
        for (int b = 0; b < 4; ++b, after += " " + std::string(turn)) {
            const NxNCubeModel m = cube_start_model(n, before + std::string(moves) + after);
            std::string key;
            for (const auto& st : m.state) key += st;
            if (best.empty() || key < best) best = key;
        }
    }
    return best;
}

int lse_bad_edges(const NxNCubeModel& start) {
    const ColorMap& colors = NxNCubeModel::default_colors();
    const std::string& u = colors.at("U");
    const std::string& d = colors.at("D");
    NxNCubeModel m = start;
    if (m.get_sticker('U', 1, 1) != u && m.get_sticker('U', 1, 1) != d) m.apply_move("M");
    const std::pair<char, std::pair<int, int>> stickers[6] = {
        {'U', {2, 1}}, {'U', {0, 1}}, {'U', {1, 0}}, {'U', {1, 2}}, {'D', {0, 1}}, {'D', {2, 1}}};
    int bad = 0;
    for (const auto& [face, rc] : stickers) {
        const std::string& s = m.get_sticker(face, rc.first, rc.second);
        if (s != u && s != d) ++bad;
    }
    return bad;
}

bool lse_ulur_placed(const NxNCubeModel& start) {
    NxNCubeModel t = start;
    for (int k = 0; k < 4; ++k, t.apply_move("U")) {
        auto home = [&](char f) {
            const std::string& c = t.get_sticker(f, 1, 1);
            return t.get_sticker(f, 0, 0) == c && t.get_sticker(f, 0, 2) == c;
        };
        if (home('L') && home('R'))
            return t.get_sticker('L', 0, 1) == t.get_sticker('L', 1, 1) && t.get_sticker('R', 0, 1) == t.get_sticker('R', 1, 1);
    }
    return false;
}

std::optional<CubieCube> cube3_of(const NxNCubeModel& model) {
    if (model.n != 3) return std::nullopt;
    // The facelet text names each sticker by the face whose centre shows its colour.
    std::map<std::string, char> letter_of;
    for (char f : NxNCubeModel::FACE_ORDER) letter_of[model.get_sticker(f, 1, 1)] = f;
    if (letter_of.size() != 6) return std::nullopt;
    std::string text;
    for (char f : std::string_view("URFDLB"))
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3; ++c) {
                auto it = letter_of.find(model.get_sticker(f, r, c));
                if (it == letter_of.end()) return std::nullopt;
                text += it->second;
            }
    return cube_from_facelets(text).cube;
}

std::optional<CubieCube> start_cube3(std::string_view moves) {
    if (!cube_tokens_valid(moves)) return std::nullopt;
    return cube3_of(cube_start_model(3, moves));
}

std::optional<CubieCube> cube2_of(const NxNCubeModel& model) {
    if (model.n != 2) return std::nullopt;
    const ColorMap& colors = NxNCubeModel::default_colors();
    static const char* const holds[] = {"", "x", "x2", "x'", "z", "z'"};
    for (const char* hold : holds)
        for (int y = 0; y < 4; ++y) {
            NxNCubeModel turned = model;
            if (*hold) turned.apply_move(hold);
            for (int k = 0; k < y; ++k) turned.apply_move("y");
            // DBL corner: D bottom-left, B bottom-right, L bottom-left as each face is seen.
            if (turned.get_sticker('D', 1, 0) != colors.at("D") || turned.get_sticker('B', 1, 1) != colors.at("B") ||
                turned.get_sticker('L', 1, 0) != colors.at("L"))
                continue;
            std::map<std::string, char> letter_of;
            for (char f : NxNCubeModel::FACE_ORDER) letter_of[colors.at(std::string(1, f))] = f;
            std::string text;
            for (char f : std::string_view("URFDLB"))
                for (int r = 0; r < 3; ++r)
                    for (int c = 0; c < 3; ++c) {
                        if (r == 1 || c == 1) {
                            text += f;  // edges and centres of the 3x3x3 stand solved
                            continue;
                        }
                        auto it = letter_of.find(turned.get_sticker(f, r / 2, c / 2));
                        if (it == letter_of.end()) return std::nullopt;
                        text += it->second;
                    }
            FaceletResult read = cube_from_facelets(text);
            if (read.error == FaceletError::PARITY) {
                // The 2x2x2 has no edges to match an odd corner order: swap the
                // stand-in UR and UF edges (their R and F stickers).
                std::swap(text[9 + 1], text[18 + 1]);
                read = cube_from_facelets(text);
            }
            return read.cube;
        }
    return std::nullopt;
}

std::optional<CubieCube> start_cube2(std::string_view moves) {
    if (!cube_tokens_valid(moves)) return std::nullopt;
    return cube2_of(cube_start_model(2, moves));
}

bool pieces_solved(const CubieCube& c, const std::vector<int>& corners, const std::vector<int>& edges) {
    for (int i : corners)
        if (c.cp[i] != i || c.co[i] != 0) return false;
    for (int i : edges)
        if (c.ep[i] != i || c.eo[i] != 0) return false;
    return true;
}

bool cross_solved(const CubieCube& c) { return pieces_solved(c, {}, {4, 5, 6, 7}); }
bool f2l_solved(const CubieCube& c) { return pieces_solved(c, {4, 5, 6, 7}, {4, 5, 6, 7, 8, 9, 10, 11}); }
bool f2l_but_fr_solved(const CubieCube& c) { return pieces_solved(c, {5, 6, 7}, {4, 5, 6, 7, 9, 10, 11}); }
bool f2b_solved(const CubieCube& c) { return pieces_solved(c, {4, 5, 6, 7}, {4, 6, 8, 9, 10, 11}); }
bool d_layer_corners_solved(const CubieCube& c) { return pieces_solved(c, {4, 5, 6, 7}, {}); }

bool ll_corners_oriented(const CubieCube& c) {
    for (int i = 0; i < 4; ++i)
        if (c.co[i] != 0) return false;
    return true;
}

bool ll_edges_oriented(const CubieCube& c) {
    for (int i = 0; i < 4; ++i)
        if (c.eo[i] != 0) return false;
    return true;
}

std::string ll_key(const CubieCube& c, int parts) {
    std::string best;
    for (int a = 0; a < 4; ++a)
        for (int b = 0; b < 4; ++b) {
            const std::string key = raw_ll_key(u_power(a) * c * u_power(b), parts);
            if (best.empty() || key < best) best = key;
        }
    return best;
}

std::string corner_shape(const CubieCube& c) {
    for (int i = 0; i < 4; ++i)
        if (c.cp[i] > 3) return "";
    // Each shape is the case of a well-known corner-orientation algorithm.
    static const std::vector<std::pair<std::string, std::string>> shapes = [] {
        const std::pair<const char*, const char*> refs[] = {
            {"S", "R U R' U R U2 R'"},          {"AS", "R U2 R' U' R U' R'"},
            {"L", "F' r U R' U' r' F R"},       {"U", "R2 D R' U2 R D' R' U2 R'"},
            {"T", "r U R' U' r' F R F'"},     {"Pi", "R U2 R2 U' R2 U' R2 U2 R"},
            {"H", "R U2 R' U' R U R' U' R U' R'"}};
        std::vector<std::pair<std::string, std::string>> out;
        for (const auto& [name, moves] : refs)
            if (auto cube = start_cube3(moves)) out.emplace_back(ll_key(*cube, LL_CO), name);
        return out;
    }();
    const std::string key = ll_key(c, LL_CO);
    if (ll_corners_oriented(c)) return "O";
    for (const auto& [k, name] : shapes)
        if (k == key) return name;
    return "";
}

std::set<std::string> ll_cycle_types(const CubieCube& c) {
    std::set<std::string> types;
    for (int a = 0; a < 4; ++a) {
        const CubieCube s = c * u_power(a);
        std::array<std::uint8_t, 4> cp{}, ep{};
        for (int i = 0; i < 4; ++i) {
            cp[i] = s.cp[i] < 4 ? s.cp[i] : 0;
            ep[i] = s.ep[i] < 4 ? s.ep[i] : 0;
        }
        types.insert("c:" + cycle_type(cp) + "|e:" + cycle_type(ep));
    }
    return types;
}

std::string fr_pair_key(const CubieCube& c) {
    std::string best;
    for (int b = 0; b < 4; ++b) {
        const CubieCube s = c * u_power(b);
        std::string key;
        for (int i = 0; i < 8; ++i)
            if (s.cp[i] == 4) key += {static_cast<char>('0' + i), static_cast<char>('0' + s.co[i])};
        for (int i = 0; i < 12; ++i)
            if (s.ep[i] == 8) key += {static_cast<char>('a' + i), static_cast<char>('0' + s.eo[i])};
        if (best.empty() || key < best) best = key;
    }
    return best;
}

namespace {

struct Line {
    char face;
    bool is_row;
    int index;  // the row or column; -1 stands for n-1
};

int at(int index, int n) { return index < 0 ? n - 1 : index; }

// The twelve edges, each as its line on each of its two faces.
const std::array<std::array<Line, 2>, 12> EDGE_LINES = {{
    {{{'U', true, 0}, {'B', true, 0}}},   {{{'U', true, -1}, {'F', true, 0}}},
    {{{'U', false, 0}, {'L', true, 0}}},  {{{'U', false, -1}, {'R', true, 0}}},
    {{{'D', true, 0}, {'F', true, -1}}},  {{{'D', true, -1}, {'B', true, -1}}},
    {{{'D', false, 0}, {'L', true, -1}}}, {{{'D', false, -1}, {'R', true, -1}}},
    {{{'F', false, -1}, {'R', false, 0}}}, {{{'F', false, 0}, {'L', false, -1}}},
    {{{'B', false, 0}, {'R', false, -1}}}, {{{'B', false, -1}, {'L', false, 0}}},
}};

const std::string& centre(const NxNCubeModel& m, char face) { return m.get_sticker(face, m.n / 2, m.n / 2); }

}  // namespace

bool centres_solved(const NxNCubeModel& m) {
    for (char f : NxNCubeModel::FACE_ORDER)
        for (int r = 1; r < m.n - 1; ++r)
            for (int c = 1; c < m.n - 1; ++c)
                if (m.get_sticker(f, r, c) != m.get_sticker(f, 1, 1)) return false;
    return true;
}

bool big_f2l_solved(const NxNCubeModel& m) {
    const int n = m.n;
    const std::string& d = m.get_sticker('D', 1, 1);
    for (int r = 0; r < n; ++r)
        for (int c = 0; c < n; ++c)
            if (m.get_sticker('D', r, c) != d) return false;
    for (char f : std::string_view("FRBL")) {
        const std::string& own = m.get_sticker(f, n - 2, 1);
        for (int r = 1; r < n; ++r)
            for (int c = 0; c < n; ++c)
                if (m.get_sticker(f, r, c) != own) return false;
    }
    return true;
}

bool u_face_one_colour(const NxNCubeModel& m) {
    for (int r = 0; r < m.n; ++r)
        for (int c = 0; c < m.n; ++c)
            if (m.get_sticker('U', r, c) != m.get_sticker('U', 0, 0)) return false;
    return true;
}

int unpaired_edges(const NxNCubeModel& m) {
    const int n = m.n;
    int count = 0;
    for (const auto& edge : EDGE_LINES) {
        bool paired = true;
        for (const Line& line : edge) {
            auto sticker = [&](int k) -> const std::string& {
                return line.is_row ? m.get_sticker(line.face, at(line.index, n), k) : m.get_sticker(line.face, k, at(line.index, n));
            };
            for (int k = 2; k < n - 1; ++k)
                if (sticker(k) != sticker(1)) paired = false;
        }
        if (!paired) ++count;
    }
    return count;
}

int ll_edges_flipped(const NxNCubeModel& m) {
    const int n = m.n;
    const std::string& u = centre(m, 'U');
    int count = 0;
    for (int e = 0; e < 4; ++e) {
        const Line& line = EDGE_LINES[static_cast<std::size_t>(e)][0];
        const std::string& s = line.is_row ? m.get_sticker('U', at(line.index, n), 1) : m.get_sticker('U', 1, at(line.index, n));
        if (s != u) ++count;
    }
    return count;
}

std::optional<CubieCube> ll_order(const NxNCubeModel& m) {
    const int n = m.n;
    std::map<std::string, char> face_of;
    for (char f : std::string_view("FRBL")) face_of[centre(m, f)] = f;
    auto side = [&](char f, int col) -> char {
        auto it = face_of.find(m.get_sticker(f, 0, col));
        return it == face_of.end() ? 0 : it->second;
    };
    // Corners URF UFL ULB UBR: their two side stickers, clockwise seen from above.
    const std::array<std::pair<std::pair<char, int>, std::pair<char, int>>, 4> corner_sides = {{
        {{'R', 0}, {'F', -1}}, {{'F', 0}, {'L', -1}}, {{'L', 0}, {'B', -1}}, {{'B', 0}, {'R', -1}}}};
    const std::array<std::string, 4> corner_names = {"RF", "FL", "LB", "BR"};
    const std::array<char, 4> edge_faces = {'R', 'F', 'L', 'B'};
    CubieCube c;
    for (int i = 0; i < 4; ++i) {
        const auto& [a, b] = corner_sides[static_cast<std::size_t>(i)];
        const std::string piece{side(a.first, at(a.second, n)), side(b.first, at(b.second, n))};
        auto it = std::find(corner_names.begin(), corner_names.end(), piece);
        if (it == corner_names.end()) return std::nullopt;
        c.cp[i] = static_cast<std::uint8_t>(it - corner_names.begin());
        const char e = side(edge_faces[static_cast<std::size_t>(i)], n / 2);
        auto jt = std::find(edge_faces.begin(), edge_faces.end(), e);
        if (jt == edge_faces.end()) return std::nullopt;
        c.ep[i] = static_cast<std::uint8_t>(jt - edge_faces.begin());
    }
    return c;
}

bool roux_block_solved(const NxNCubeModel& m, bool left) {
    const char side = left ? 'L' : 'R';
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) {
            if (r == 0) continue;
            if (m.get_sticker(side, r, c) != m.get_sticker(side, 1, 1)) return false;
        }
    const int col = left ? 0 : 2;
    const int back_col = left ? 2 : 0;
    for (int r = 0; r < 3; ++r)
        if (m.get_sticker('D', r, col) != m.get_sticker('D', 0, col)) return false;
    if (m.get_sticker('F', 1, col) != m.get_sticker('F', 2, col)) return false;
    if (m.get_sticker('B', 1, back_col) != m.get_sticker('B', 2, back_col)) return false;
    return true;
}

// ---- Skewb --------------------------------------------------------------------

namespace {

// The pieces of each face's layer: its centre, then its four corners (corners
// at (+-1, +-1, +-1) with x slowest and z fastest).
const std::array<std::array<int, 5>, 6>& skewb_layers() {
    static const std::array<std::array<int, 5>, 6> layers = [] {
        std::array<std::array<int, 5>, 6> out{};
        const int axis_of[6] = {1, 1, 2, 2, 0, 0};  // centres U D F B R L
        const int plus_side[6] = {1, 0, 1, 0, 1, 0};
        for (int f = 0; f < 6; ++f) {
            out[f][0] = f;
            int k = 1;
            for (int c = 0; c < 8; ++c) {
                const int bits[3] = {c >> 2 & 1, c >> 1 & 1, c & 1};
                if (bits[axis_of[f]] == plus_side[f]) out[f][k++] = SkewbModel::FIRST_CORNER + c;
            }
        }
        return out;
    }();
    return layers;
}

// face_of[centre][orientation]: the face (as a centre index) that a centre turned
// so stands on.
const std::array<std::array<std::int8_t, 24>, 6>& skewb_centre_faces() {
    static const std::array<std::array<std::int8_t, 24>, 6> faces = [] {
        std::array<std::array<std::int8_t, 24>, 6> out{};
        const SkewbModel model;
        const RotationGroup& g = *SkewbModel::group();
        for (int c = 0; c < 6; ++c)
            for (int o = 0; o < static_cast<int>(g.size()) && o < 24; ++o) {
                const Vec3 at = apply_matrix(model.pieces()[static_cast<std::size_t>(c)].local_center(), g.element(o));
                out[c][o] = -1;
                for (int f = 0; f < 6; ++f) {
                    const Vec3 home = model.pieces()[static_cast<std::size_t>(f)].local_center();
                    if (vec_length(Vec3{at.x - home.x, at.y - home.y, at.z - home.z}) < 1e-6) out[c][o] = static_cast<std::int8_t>(f);
                }
            }
        return out;
    }();
    return faces;
}

// The orientation of piece p taken against piece `ref`.
int against(const SkewbOrientations& s, int ref, int p) {
    const RotationGroup& g = *SkewbModel::group();
    return g.product(g.inverse(s[static_cast<std::size_t>(ref)]), s[static_cast<std::size_t>(p)]);
}

bool centre_home(const SkewbOrientations& s, int ref, int centre) {
    return skewb_centre_faces()[static_cast<std::size_t>(centre)][static_cast<std::size_t>(against(s, ref, centre))] == centre;
}

}  // namespace

SkewbOrientations skewb_orientations(const RigidPuzzleModel& m) {
    SkewbOrientations s{};
    for (std::size_t i = 0; i < s.size() && i < m.pieces().size(); ++i) s[i] = static_cast<std::uint8_t>(m.pieces()[i].orientation);
    return s;
}

std::string skewb_case_key(const SkewbOrientations& s) {
    std::string key;
    for (int c = 0; c < 6; ++c)
        key += static_cast<char>('a' + skewb_centre_faces()[static_cast<std::size_t>(c)][static_cast<std::size_t>(against(s, SkewbModel::FIRST_CORNER, c))]);
    for (int p = SkewbModel::FIRST_CORNER; p < SkewbModel::PIECE_COUNT; ++p)
        key += static_cast<char>('A' + against(s, SkewbModel::FIRST_CORNER, p));
    return key;
}

std::vector<std::uint8_t> rigid_transformed(const RigidPuzzleModel& solved, const std::vector<std::uint8_t>& s, const Mat3& t) {
    const RotationGroup& group = solved.rotation_group();
    const auto& pieces = solved.pieces();
    std::vector<std::uint8_t> out(s.size(), 0);
    for (std::size_t p = 0; p < s.size() && p < pieces.size(); ++p) {
        const Vec3 target = mat_mul_vec(t, pieces[p].center());
        int q = -1;
        for (std::size_t k = 0; k < pieces.size(); ++k) {
            const Vec3 h = pieces[k].center();
            if (std::abs(h.x - target.x) + std::abs(h.y - target.y) + std::abs(h.z - target.z) < 1e-3) q = static_cast<int>(k);
        }
        const Mat3& r = group.element(s[p]);
        Mat3 m{};
        for (std::size_t i = 0; i < 3; ++i)
            for (std::size_t j = 0; j < 3; ++j) {
                double v = 0;
                for (std::size_t a = 0; a < 3; ++a)
                    for (std::size_t b = 0; b < 3; ++b) v += t[i][a] * r[a][b] * t[j][b];
                m[i][j] = v;
            }
        const int o = group.find(m, 1e-3);
        if (q < 0 || o < 0) throw std::logic_error("rigid piece without an image");
        out[static_cast<std::size_t>(q)] = static_cast<std::uint8_t>(o);
    }
    return out;
}

std::string rigid_view_key(const RigidPuzzleModel& solved, const std::vector<std::uint8_t>& s) {
    std::string best;
    for (const Mat3& g : solved.rotation_group().elements()) {
        const std::vector<std::uint8_t> v = rigid_transformed(solved, s, g);
        const std::string key(v.begin(), v.end());
        if (best.empty() || key < best) best = key;
    }
    return best;
}

SkewbModel skewb_start(std::string_view moves) {
    SkewbModel m;
    std::vector<std::string> expanded;
    for (const std::string& t : tokens(moves))
        for (const std::string& e : case_start::expand_skewb_shorthand(t)) expanded.push_back(e);
    for (const std::string& mv : case_start::reverse_moves(expanded, "skewb")) m.apply_move(mv, "sarah");
    return m;
}

namespace {

// The 24 whole-puzzle turns, each with its inverse.
const std::vector<std::pair<std::string, std::string>>& skewb_viewpoints() {
    static const std::vector<std::pair<std::string, std::string>> all = [] {
        std::vector<std::pair<std::string, std::string>> out;
        for (const char* tilt : {"", "x", "x2", "x'", "z", "z'"})
            for (const char* spin : {"", "y", "y2", "y'"}) {
                std::vector<std::string> g;
                for (const std::string& t : tokens(std::string(tilt) + " " + spin)) g.push_back(t);
                std::string fwd, back;
                for (const std::string& t : g) fwd += t + " ";
                for (const std::string& t : case_start::reverse_moves(g, "skewb")) back += " " + t;
                out.emplace_back(fwd, back);
            }
        return out;
    }();
    return all;
}

std::string skewb_least_key(std::string_view moves) {
    std::string best;
    for (const auto& [g, g_inv] : skewb_viewpoints()) {
        const std::string key = skewb_case_key(skewb_orientations(skewb_start(g + std::string(moves) + g_inv)));
        if (best.empty() || key < best) best = key;
    }
    return best;
}

}  // namespace

std::string skewb_class_key(std::string_view moves) { return skewb_least_key(moves); }

namespace {

SkewbOrientations skewb_transformed(const SkewbOrientations& s, const Mat3& t) {
    static const SkewbModel solved;
    const std::vector<std::uint8_t> v = rigid_transformed(solved, std::vector<std::uint8_t>(s.begin(), s.end()), t);
    SkewbOrientations out{};
    std::copy(v.begin(), v.end(), out.begin());
    return out;
}

}  // namespace

SkewbOrientations skewb_mirrored(const SkewbOrientations& s) {
    return skewb_transformed(s, Mat3{{{-1, 0, 0}, {0, 1, 0}, {0, 0, 1}}});
}

std::string skewb_state_class_key(const SkewbOrientations& s) {
    static const SkewbModel solved;
    std::string best;
    for (const Mat3& g : solved.rotation_group().elements()) {
        const std::string key = skewb_case_key(skewb_transformed(s, g));
        if (best.empty() || key < best) best = key;
    }
    return best;
}

std::string skewb_family_key(std::string_view moves) {
    std::vector<std::string> reversed;
    for (const std::string& t : case_start::reverse_moves(tokens(moves), "skewb")) reversed.push_back(t);
    std::string inverse;
    for (const std::string& t : reversed) inverse += t + " ";
    std::string best;
    for (const std::string& alg : {std::string(moves), inverse}) {
        const SkewbOrientations s = skewb_orientations(skewb_start(alg));
        for (const SkewbOrientations& v : {s, skewb_mirrored(s)}) {
            const std::string key = skewb_state_class_key(v);
            if (best.empty() || key < best) best = key;
        }
    }
    return best;
}

SkewbLayerView skewb_layer_view(const SkewbOrientations& s) {
    static const SkewbModel solved;
    const int down = 1;  // centres U D F B R L
    const std::array<int, 5>& layer = skewb_layers()[down];
    std::string best_corners, best_centres;
    for (const Mat3& g : solved.rotation_group().elements()) {
        const SkewbOrientations t = skewb_transformed(s, g);
        bool held = centre_home(t, layer[1], down);
        for (std::size_t k = 2; k < layer.size(); ++k) held = held && against(t, layer[1], layer[k]) == 0;
        if (!held) continue;
        std::string corners, centres;
        for (int p = SkewbModel::FIRST_CORNER; p < SkewbModel::PIECE_COUNT; ++p)
            if (std::find(layer.begin() + 1, layer.end(), p) == layer.end()) corners += static_cast<char>('A' + against(t, layer[1], p));
        for (int c = 0; c < 6; ++c)
            if (c != down)
                centres += static_cast<char>('a' + skewb_centre_faces()[static_cast<std::size_t>(c)][static_cast<std::size_t>(against(t, layer[1], c))]);
        if (best_centres.empty() || corners < best_corners) best_corners = corners;
        if (best_centres.empty() || centres < best_centres) best_centres = centres;
    }
    SkewbLayerView view;
    view.centres = best_centres;
    view.corners_off = static_cast<int>(std::count_if(best_corners.begin(), best_corners.end(), [](char c) { return c != 'A'; }));
    return view;
}

bool skewb_solved(const SkewbOrientations& s) {
    return skewb_centres_off_with_corners_home(s) == 0;
}

bool skewb_layer_solved(const SkewbOrientations& s) {
    for (const auto& layer : skewb_layers()) {
        bool one = centre_home(s, layer[1], layer[0]);
        for (std::size_t k = 2; k < layer.size(); ++k) one = one && against(s, layer[1], layer[k]) == 0;
        if (one) return true;
    }
    return false;
}

int skewb_centres_off_with_corners_home(const SkewbOrientations& s) {
    for (int p = SkewbModel::FIRST_CORNER; p < SkewbModel::PIECE_COUNT; ++p)
        if (against(s, SkewbModel::FIRST_CORNER, p) != 0) return -1;
    int off = 0;
    for (int c = 0; c < 6; ++c) off += centre_home(s, SkewbModel::FIRST_CORNER, c) ? 0 : 1;
    return off;
}

// ---- Square-1 -------------------------------------------------------------------

namespace {

constexpr int SQ1_SLOTS = 12;

int sq1_wrap(int v) { return ((v % SQ1_SLOTS) + SQ1_SLOTS) % SQ1_SLOTS; }

// The pieces of a layer in reading order (clockwise as seen facing the layer),
// from some piece's first slot.
std::vector<std::uint8_t> sq1_layer_pieces(const Square1State& s, bool top) {
    const Square1Puzzle& p = square1_puzzle();
    const int base = top ? 0 : SQ1_SLOTS;
    const int dir = p.turn_step(top) > 0 ? 1 : -1;
    auto cell = [&](int k) { return s.cells[static_cast<std::size_t>(base + sq1_wrap(k))]; };
    int start = -1;
    for (int k = 0; k < SQ1_SLOTS && start < 0; ++k)
        if (cell(k) != cell(k - dir)) start = k;
    std::vector<std::uint8_t> out;
    if (start < 0) return out;
    for (int i = 0; i < SQ1_SLOTS; ++i) {
        const int k = start + dir * i;
        if (cell(k) != cell(k - dir)) out.push_back(cell(k));
    }
    return out;
}

bool sq1_home_top(std::uint8_t piece) {
    const Square1State& solved = square1_puzzle().solved();
    return std::find(solved.cells.begin(), solved.cells.begin() + SQ1_SLOTS, piece) != solved.cells.begin() + SQ1_SLOTS;
}

std::string least_rotation(const std::string& t) {
    std::string best = t;
    for (std::size_t i = 1; i < t.size(); ++i) best = std::min(best, t.substr(i) + t.substr(0, i));
    return best;
}

std::string sq1_outline(const Square1State& s, bool top) {
    std::string t;
    for (std::uint8_t piece : sq1_layer_pieces(s, top)) t += square1_puzzle().is_corner(piece) ? 'C' : 'E';
    return least_rotation(t);
}

// Each shape as its pieces read clockwise (C corner, E edge). The fists are the
// layers that "/ (3,0) /" makes of a cube, the kites those of "/" and the
// barrels those of "/ (3,3) /". Chiral pairs are
// told apart by this reading: "Right 4-2" has its runs of edges 4, 2, 0 in
// clockwise order and "Left 4-2" 4, 0, 2; likewise for 5-1; "3-2-1" and "3-1-2"
// give their runs in clockwise order.
const std::vector<std::pair<std::string, std::string>>& sq1_shape_table() {
    static const std::vector<std::pair<std::string, std::string>> table = {
        {"Star", "CCCCCC"},
        {"Pair", "CCCCCEE"},   {"4-1", "CCCCECE"},     {"3-2", "CCCECCE"},
        {"Square", "CECECECE"}, {"Kite", "CCECEECE"},    {"Barrel", "CCEECCEE"},   {"Scallop", "CCCCEEEE"},
        {"Shield", "CCECCEEE"}, {"Mushroom", "CCCEECEE"}, {"Left Fist", "CCEECECE"}, {"Right Fist", "CCECECEE"},
        {"Left Pawn", "CCCEEECE"}, {"Right Pawn", "CCCECEEE"},
        {"2-2-2", "CEECEECEE"}, {"3-3", "CEEECEEEC"},     {"3-2-1", "CEEECEECE"},   {"3-1-2", "CEEECECEE"},
        {"Left 4-2", "CEEEECCEE"}, {"Right 4-2", "CEEEECEEC"}, {"4-1-1", "CEEEECECE"},
        {"Left 5-1", "CEEEEECCE"}, {"Right 5-1", "CEEEEECEC"}, {"6", "CEEEEEECC"},
        {"4-4", "CEEEECEEEE"},  {"5-3", "CEEEEECEEE"},    {"6-2", "CEEEEEECEE"},    {"7-1", "CEEEEEEECE"},
        {"8", "CEEEEEEEEC"},
    };
    return table;
}

const std::map<std::string, std::string>& sq1_shape_of_outline() {
    static const std::map<std::string, std::string> shapes = [] {
        std::map<std::string, std::string> m;
        for (const auto& [name, outline] : sq1_shape_table()) m.emplace(least_rotation(outline), name);
        return m;
    }();
    return shapes;
}

bool sq1_square_layer(const Square1State& s, bool top) { return sq1_outline(s, top) == "CECECECE"; }

// The layer's pieces of one kind, in reading order, from the first one.
std::vector<std::uint8_t> sq1_of_kind(const std::vector<std::uint8_t>& pieces, bool corners) {
    std::vector<std::uint8_t> out;
    for (std::uint8_t piece : pieces)
        if (square1_puzzle().is_corner(piece) == corners) out.push_back(piece);
    return out;
}

// Where each piece of the layer's solved reading stands in it: the index of
// every piece of list within the solved layer's pieces of its kind; -1 for a
// piece of the other layer.
std::vector<int> sq1_solved_index(const std::vector<std::uint8_t>& list, bool top, bool corners) {
    const std::vector<std::uint8_t> home = sq1_of_kind(sq1_layer_pieces(square1_puzzle().solved(), top), corners);
    std::vector<int> out;
    for (std::uint8_t piece : list) {
        auto it = std::find(home.begin(), home.end(), piece);
        out.push_back(it == home.end() ? -1 : static_cast<int>(it - home.begin()));
    }
    return out;
}

bool sq1_all_home(const Square1State& s, bool top) {
    for (std::uint8_t piece : sq1_layer_pieces(s, top))
        if (sq1_home_top(piece) != top) return false;
    return true;
}

std::string sq1_swap_name(const std::vector<int>& order) {
    int kept = 0;
    for (int i = 0; i < 4; ++i) kept += order[static_cast<std::size_t>((i + 1) % 4)] == (order[static_cast<std::size_t>(i)] + 1) % 4;
    return kept == 4 ? "Solved" : kept == 1 ? "Adj" : "Opp";
}

std::string sq1_edge_name(const std::array<int, 4>& sigma) {
    auto at = [&](int i) { return sigma[static_cast<std::size_t>(((i % 4) + 4) % 4)]; };
    int moved = 0;
    for (int i = 0; i < 4; ++i) moved += at(i) != i;
    if (moved == 0) return "Solved";
    if (moved == 2) {
        int a = -1, b = -1;
        for (int i = 0; i < 4; ++i)
            if (at(i) != i) (a < 0 ? a : b) = i;
        return b - a == 2 ? "Opp" : "Adj";
    }
    if (moved == 3) {
        int f = 0;
        while (at(f) != f) ++f;
        // The edge now at the place after the next one came from the next one:
        // each edge moved on clockwise.
        return at((f + 2) % 4) == (f + 1) % 4 ? "Ub" : "Ua";
    }
    bool involution = true, forward = true, backward = true;
    for (int i = 0; i < 4; ++i) {
        involution = involution && at(at(i)) == i;
        forward = forward && at(i) == (i + 3) % 4;   // every edge came from the place before
        backward = backward && at(i) == (i + 1) % 4;
    }
    if (involution) return at(0) == 2 ? "H" : "Z";
    if (forward) return "Ob";
    if (backward) return "Oa";
    return "W";
}

bool sq1_edge_name_odd(const std::string& name) {
    return name == "Adj" || name == "Opp" || name == "Oa" || name == "Ob" || name == "W";
}

// A layer's pieces in reading order from the first corner of its solved reading.
std::vector<std::uint8_t> sq1_from_first_corner(std::vector<std::uint8_t> pieces, bool top) {
    const std::uint8_t first = sq1_of_kind(sq1_layer_pieces(square1_puzzle().solved(), top), true)[0];
    auto it = std::find(pieces.begin(), pieces.end(), first);
    if (it == pieces.end()) return {};
    std::rotate(pieces.begin(), it, pieces.end());
    return pieces;
}

// The edge order of a solved-cornered square layer, or "" when its corners or
// edges are not where they belong.
std::string sq1_layer_edges(const Square1State& s, bool top) {
    const std::vector<int> corners = sq1_solved_index(sq1_of_kind(sq1_layer_pieces(s, top), true), top, true);
    if (corners.size() != 4 || std::count(corners.begin(), corners.end(), -1) > 0 || sq1_swap_name(corners) != "Solved")
        return "";
    // Both read from the same corner: corner 0, the edge after it, corner 1, ...
    const std::vector<std::uint8_t> pieces = sq1_from_first_corner(sq1_layer_pieces(s, top), top);
    const std::vector<std::uint8_t> home = sq1_of_kind(sq1_from_first_corner(sq1_layer_pieces(square1_puzzle().solved(), top), top), false);
    if (pieces.size() != 8 || !square1_puzzle().is_corner(pieces[0]) || square1_puzzle().is_corner(pieces[1])) return "";
    const std::vector<std::uint8_t> edges = sq1_of_kind(pieces, false);
    std::array<int, 4> sigma{};
    for (std::size_t i = 0; i < 4; ++i) {
        auto it = std::find(home.begin(), home.end(), edges[i]);
        if (it == home.end()) return "";
        sigma[i] = static_cast<int>(it - home.begin());
    }
    return sq1_edge_name(sigma);
}

}  // namespace

const Square1Puzzle& square1_puzzle() {
    static const Square1Puzzle puzzle = Square1Puzzle::derive();
    return puzzle;
}

std::optional<Square1State> square1_start(std::string_view moves) {
    Square1Model model(default_puzzle_settings());
    // The hold of a freshly reset view (the default square1_initial_rotation),
    // which is also the hold the solver reads states in.
    model.apply_move("z");
    case_start::apply_special_start_state(model, moves, "square1");
    return square1_puzzle().read(model);
}

std::string square1_layer_shape(const Square1State& s, bool top) {
    auto it = sq1_shape_of_outline().find(sq1_outline(s, top));
    return it == sq1_shape_of_outline().end() ? "" : it->second;
}

const std::vector<std::string>& square1_layer_shape_names() {
    static const std::vector<std::string> names = [] {
        std::vector<std::string> out;
        for (const auto& entry : sq1_shape_table()) out.push_back(entry.first);
        return out;
    }();
    return names;
}

std::string square1_shape_name(const Square1State& s) {
    return square1_layer_shape(s, true) + " / " + square1_layer_shape(s, false);
}

bool square1_cube_shape(const Square1State& s) { return sq1_square_layer(s, true) && sq1_square_layer(s, false); }

std::string square1_co_name(const Square1State& s) {
    if (!square1_cube_shape(s)) return "";
    std::array<std::vector<int>, 2> wrong;
    for (int layer = 0; layer < 2; ++layer) {
        const std::vector<std::uint8_t> corners = sq1_of_kind(sq1_layer_pieces(s, layer == 0), true);
        for (int i = 0; i < 4; ++i)
            if (sq1_home_top(corners[static_cast<std::size_t>(i)]) != (layer == 0)) wrong[static_cast<std::size_t>(layer)].push_back(i);
    }
    switch (wrong[0].size()) {
    case 1: return "3-1";
    case 3: return "1-3";
    case 4: return "0-4";
    case 2: {
        auto kind = [](const std::vector<int>& w) { return w[1] - w[0] == 2 ? "Opp" : "Adj"; };
        const std::string top = kind(wrong[0]), bottom = kind(wrong[1]);
        return top == "Adj" && bottom == "Adj" ? "2-2" : top + " / " + bottom;
    }
    default: return "";
    }
}

std::string square1_cp_name(const Square1State& s) {
    if (!square1_cube_shape(s) || !sq1_all_home(s, true) || !sq1_all_home(s, false)) return "";
    std::array<std::string, 2> names;
    for (int layer = 0; layer < 2; ++layer) {
        const bool top = layer == 0;
        names[static_cast<std::size_t>(layer)] = sq1_swap_name(sq1_solved_index(sq1_of_kind(sq1_layer_pieces(s, top), true), top, true));
    }
    if (names[0] == "Solved" && names[1] == "Solved") return "";
    return names[0] + " / " + names[1];
}

std::string square1_ep_name(const Square1State& s) {
    if (!square1_cube_shape(s)) return "";
    const std::string top = sq1_layer_edges(s, true), bottom = sq1_layer_edges(s, false);
    if (top.empty() || bottom.empty() || (top == "Solved" && bottom == "Solved")) return "";
    if (sq1_edge_name_odd(top) != sq1_edge_name_odd(bottom)) return "";
    return top + " / " + bottom;
}

}  // namespace korvane::algcase
