#include "puzzle/square1_model.h"

#include "puzzle/move_tokens.h"
#include "puzzle/square1_notation.h"

#include <array>
#include <cctype>
#include <charconv>
#include <cmath>
#include <numbers>
#include <string>

namespace korvane {

namespace {

constexpr double PI = std::numbers::pi;
constexpr double TOP_Y = 1.0;
constexpr double UPPER_CUT_Y = 1.0 / 3.0;
constexpr double LOWER_CUT_Y = -1.0 / 3.0;
constexpr double BOTTOM_Y = -1.0;

// A point of the horizontal plane, x and z.
struct Point2 {
    double x = 0.0;
    double z = 0.0;
};

Point2 turned(const Point2& p, double angle_deg) {
    const double a = angle_deg * PI / 180.0;
    return {p.x * std::cos(a) - p.z * std::sin(a), p.x * std::sin(a) + p.z * std::cos(a)};
}

std::vector<Point2> edge_outline() {
    const double t = std::tan(15.0 * PI / 180.0);
    return {{0.0, 0.0}, {1.0, -t}, {1.0, t}};
}

std::vector<Point2> corner_outline() {
    const double t = std::tan(15.0 * PI / 180.0);
    return {{0.0, 0.0}, {1.0, t}, {1.0, 1.0}, {t, 1.0}};
}

// The side that an outline edge p -> q shows: (-dz, dx) of the outlines, which
// run in increasing angle, picks F, B, R or L, or nothing.
const char* side_face(const Point2& p, const Point2& q) {
    const double dx = q.x - p.x;
    const double dz = q.z - p.z;
    const double len = std::hypot(dx, dz);
    if (len < RIGID_EPSILON) return nullptr;
    const double nx = -dz / len;
    const double nz = dx / len;
    if (nz > 0.7) return "F";
    if (nz < -0.7) return "B";
    if (nx > 0.7) return "R";
    if (nx < -0.7) return "L";
    return nullptr;
}

bool near_axis(const Point2& p) { return std::hypot(p.x, p.z) < 0.1; }

// A prism over outline between heights top and bottom: vertices at the top, then
// the same at the bottom.
void add_prism_vertices(RigidPiece& piece, const std::vector<Point2>& outline, double top, double bottom) {
    for (const Point2& p : outline) piece.vertices.push_back({p.x, top, p.z});
    for (const Point2& p : outline) piece.vertices.push_back({p.x, bottom, p.z});
}

// Side faces of the outline edges that get a colour.
void add_side_faces(RigidPiece& piece, const std::vector<Point2>& outline, const ColorMap& colors, bool middle) {
    const int k = static_cast<int>(outline.size());
    for (int i = 0; i < k; ++i) {
        const int j = (i + 1) % k;
        const Point2& p = outline[static_cast<std::size_t>(i)];
        const Point2& q = outline[static_cast<std::size_t>(j)];
        if (near_axis(p) || near_axis(q)) continue;
        if (middle && std::abs(p.x) < 0.01 && std::abs(q.x) < 0.01) continue;  // on the cut plane
        const char* face = side_face(p, q);
        if (!face) continue;
        piece.faces_indices.push_back({i, j, k + j, k + i});
        piece.face_colors.push_back(face_color_of(colors, "square1", face));
    }
}

RigidPiece make_layer_piece(const std::vector<Point2>& shape, double placing_deg, bool top_layer,
                            const ColorMap& colors) {
    std::vector<Point2> outline;
    for (const Point2& p : shape) outline.push_back(turned(p, placing_deg));
    RigidPiece piece;
    add_prism_vertices(piece, outline, top_layer ? TOP_Y : LOWER_CUT_Y, top_layer ? UPPER_CUT_Y : BOTTOM_Y);
    const int k = static_cast<int>(outline.size());
    const std::string layer_color = face_color_of(colors, "square1", top_layer ? "U" : "D");
    std::vector<int> upper;
    std::vector<int> lower;
    for (int i = 0; i < k; ++i) upper.push_back(i);
    for (int i = 2 * k - 1; i >= k; --i) lower.push_back(i);
    piece.faces_indices = {upper, lower};
    piece.face_colors = {layer_color, layer_color};
    add_side_faces(piece, outline, colors, false);
    return piece;
}

// The middle layer's square (corners (±1, ±1) turned by 15 degrees), cut by the
// plane x = 0 and kept on one side; cut points lie exactly on the plane.
std::vector<Point2> middle_half_outline(bool right) {
    std::vector<Point2> square;
    for (const Point2& c : {Point2{1, 1}, Point2{-1, 1}, Point2{-1, -1}, Point2{1, -1}}) square.push_back(turned(c, 15.0));
    auto inside = [&](const Point2& p) { return right ? p.x >= -1e-9 : p.x <= 1e-9; };
    std::vector<Point2> out;
    for (std::size_t i = 0; i < square.size(); ++i) {
        const Point2& s = square[i];
        const Point2& e = square[(i + 1) % square.size()];
        auto cut = [&] {
            const double f = s.x / (s.x - e.x);
            return Point2{0.0, s.z + (e.z - s.z) * f};
        };
        if (inside(e)) {
            if (!inside(s)) out.push_back(cut());
            out.push_back(e);
        } else if (inside(s)) {
            out.push_back(cut());
        }
    }
    return out;
}

RigidPiece make_middle_half(bool right, const ColorMap& colors) {
    const std::vector<Point2> outline = middle_half_outline(right);
    RigidPiece piece;
    add_prism_vertices(piece, outline, UPPER_CUT_Y, LOWER_CUT_Y);
    add_side_faces(piece, outline, colors, true);
    return piece;
}

double angle_of(const Vec3& p) {
    double a = std::atan2(p.z, p.x) * 180.0 / PI;
    if (a < 0.0) a += 360.0;
    return a;
}

double wrap_degrees(double a) {
    a = std::fmod(a, 360.0);
    return a < 0.0 ? a + 360.0 : a;
}

// Whether a span from start to end (degrees, possibly wrapping past 360) crosses
// the line at angle line, with one degree of tolerance.
bool crosses(double start, double end, double line) {
    if (start < end) return start < line - 1.0 && end > line + 1.0;
    return start < line - 1.0 || end > line + 1.0;
}

bool is_whole_rotation(std::string_view m) {
    if (m.empty() || m.size() > 2 || (m[0] != 'x' && m[0] != 'y' && m[0] != 'z')) return false;
    return m.size() == 1 || m[1] == '\'' || m[1] == '2';
}

std::optional<int> read_integer(std::string_view s) {
    while (!s.empty() && is_blank_char(s.front())) s.remove_prefix(1);
    while (!s.empty() && is_blank_char(s.back())) s.remove_suffix(1);
    if (!s.empty() && s.front() == '+') {
        s.remove_prefix(1);
        if (!s.empty() && s.front() == '-') return std::nullopt;
    }
    if (s.empty()) return std::nullopt;
    int value = 0;
    const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), value);
    if (ec != std::errc() || end != s.data() + s.size()) return std::nullopt;
    return value;
}

std::vector<std::string_view> split_commas(std::string_view s) {
    std::vector<std::string_view> parts;
    std::size_t start = 0;
    for (;;) {
        const std::size_t comma = s.find(',', start);
        parts.push_back(s.substr(start, comma == std::string_view::npos ? std::string_view::npos : comma - start));
        if (comma == std::string_view::npos) return parts;
        start = comma + 1;
    }
}

std::string pair_text(int top, int bottom) { return '(' + std::to_string(top) + ',' + std::to_string(bottom) + ')'; }

bool is_dark_color(std::string_view color) {
    static constexpr std::array<std::string_view, 4> DARK = {"#202020", "#000000", "#101010", "#303030"};
    for (std::string_view d : DARK) {
        if (d.size() != color.size()) continue;
        bool same = true;
        for (std::size_t i = 0; i < d.size() && same; ++i) {
            same = std::tolower(static_cast<unsigned char>(d[i])) == std::tolower(static_cast<unsigned char>(color[i]));
        }
        if (same) return true;
    }
    return false;
}

char mask_direction(const Vec3& p) {
    if (p.y > 0.3) return 'U';
    if (p.y < -0.3) return 'D';
    if (p.z > 0.5) return 'F';
    if (p.z < -0.5) return 'B';
    if (p.x > 0.5) return 'R';
    if (p.x < -0.5) return 'L';
    return 0;
}

// How a replay has always read the scramble of a stored Square-1 solve.
// "(t,b)" from the first two comma-separated parts of text, or nothing.
std::optional<std::string> scramble_pair(std::string_view text) {
    const std::size_t comma = text.find(',');
    if (comma == std::string_view::npos) return std::nullopt;
    std::string_view rest = text.substr(comma + 1);
    const std::size_t second_comma = rest.find(',');
    if (second_comma != std::string_view::npos) rest = rest.substr(0, second_comma);
    const std::optional<int> top = turn_amount(text.substr(0, comma));
    const std::optional<int> bottom = turn_amount(rest);
    if (!top || !bottom) return std::nullopt;
    return "(" + std::to_string(*top) + "," + std::to_string(*bottom) + ")";
}

}  // namespace

Square1Model::Square1Model(std::shared_ptr<const RigidPuzzleSettings> settings)
    : RigidPuzzleModel(group(), std::move(settings)) {
    reset();
}

std::unique_ptr<RigidPuzzleModel> Square1Model::clone() const { return std::make_unique<Square1Model>(*this); }

const std::shared_ptr<const RotationGroup>& Square1Model::group() {
    static const std::shared_ptr<const RotationGroup> g = std::make_shared<const RotationGroup>(RotationGroup::generate(
        {rotation_matrix_deg({0.0, 1.0, 0.0}, 30.0), rotation_matrix_deg({1.0, 0.0, 0.0}, 180.0)}));
    return g;
}

void Square1Model::reset() {
    const ColorMap colors = _current_colors();
    _pieces.clear();
    _pieces.reserve(PIECE_COUNT);
    for (bool top : {true, false}) {
        for (int i = 0; i < 4; ++i) {
            const double placing = 15.0 + 90.0 * i;
            _pieces.push_back(make_layer_piece(edge_outline(), placing, top, colors));
            _pieces.push_back(make_layer_piece(corner_outline(), placing, top, colors));
        }
    }
    _pieces.push_back(make_middle_half(true, colors));
    _pieces.push_back(make_middle_half(false, colors));
}

std::vector<Square1Model::PieceShape> Square1Model::get_current_state() const {
    std::vector<PieceShape> out;
    out.reserve(_pieces.size());
    for (const RigidPiece& p : _pieces) {
        const Vec3 c = p.center();
        PieceShape s;
        s.layer = c.y > 0.5 ? Layer::TOP : c.y < -0.5 ? Layer::BOTTOM : Layer::MIDDLE;
        s.angle = angle_of(c);
        s.width = s.layer == Layer::MIDDLE ? 0.0 : p.vertices.size() == 6 ? 30.0 : 60.0;
        out.push_back(s);
    }
    return out;
}

bool Square1Model::layer_allows_slice(const std::vector<PieceShape>& shapes, Layer layer, int amount) {
    // A positive top amount moves the top toward larger angles, a positive bottom
    // amount the bottom toward smaller ones.
    const double shift = layer == Layer::TOP ? 30.0 * amount : -30.0 * amount;
    for (const PieceShape& s : shapes) {
        if (s.layer != layer) continue;
        const double start = wrap_degrees(s.angle + shift - s.width / 2.0);
        const double end = wrap_degrees(s.angle + shift + s.width / 2.0);
        if (crosses(start, end, 90.0) || crosses(start, end, 270.0)) return false;
    }
    return true;
}

bool Square1Model::is_slice_valid() const {
    const std::vector<PieceShape> shapes = get_current_state();
    return layer_allows_slice(shapes, Layer::TOP, 0) && layer_allows_slice(shapes, Layer::BOTTOM, 0);
}

std::optional<Square1Model::LayerTurn> Square1Model::parse_layer_turn(std::string_view move) {
    if (move.size() < 2 || move.front() != '(') return std::nullopt;
    const std::vector<std::string_view> parts = split_commas(move.substr(1, move.size() - 2));
    if (parts.size() < 2) return std::nullopt;
    const auto top = read_integer(parts[0]);
    const auto bottom = read_integer(parts[1]);
    if (!top || !bottom) return std::nullopt;
    return LayerTurn{*top, *bottom};
}

bool Square1Model::is_move_valid(std::string_view move) const {
    const std::string_view m = trim_move(move);
    if (is_whole_rotation(m)) return true;
    if (!m.empty() && (m[0] == 'x' || m[0] == 'y' || m[0] == 'z' || m[0] == 'X' || m[0] == 'Y' || m[0] == 'Z'))
        return false;
    if (m == "/" || m == "/'") return is_slice_valid();
    return true;
}

std::optional<MoveAnimation> Square1Model::_layer_animation(Layer layer, int amount) const {
    std::vector<int> affected;
    for (std::size_t i = 0; i < _pieces.size(); ++i) {
        const double y = _pieces[i].center().y;
        if (layer == Layer::TOP ? y > 0.5 : y < -0.5) affected.push_back(static_cast<int>(i));
    }
    if (affected.empty()) return std::nullopt;
    const double angle = layer == Layer::TOP ? -30.0 * amount : 30.0 * amount;
    return MoveAnimation({0.0, 1.0, 0.0}, angle, std::move(affected));
}

std::optional<MoveAnimation> Square1Model::_slice_animation(bool prime) const {
    std::vector<int> right;
    for (std::size_t i = 0; i < _pieces.size(); ++i) {
        if (_pieces[i].center().x > 0.1) right.push_back(static_cast<int>(i));
    }
    if (right.empty()) return std::nullopt;
    return MoveAnimation({1.0, 0.0, 0.0}, prime ? 180.0 : -180.0, std::move(right));
}

std::optional<MoveAnimation> Square1Model::get_move_animation(std::string_view move, NotationMode) const {
    const std::string_view m = trim_move(move);
    if (m.empty()) return std::nullopt;
    if (is_whole_rotation(m)) {
        const Vec3 axis = m[0] == 'x' ? Vec3{1.0, 0.0, 0.0} : m[0] == 'y' ? Vec3{0.0, 1.0, 0.0} : Vec3{0.0, 0.0, 1.0};
        std::vector<int> all(_pieces.size());
        for (std::size_t i = 0; i < all.size(); ++i) all[i] = static_cast<int>(i);
        return MoveAnimation(axis, m.size() == 2 && m[1] == '\'' ? 180.0 : -180.0, std::move(all));
    }
    if (m == "/" || m == "/'") {
        if (!is_slice_valid()) return std::nullopt;
        return _slice_animation(m == "/'");
    }
    if (m.front() == '(') {
        const auto turn = parse_layer_turn(m);
        if (!turn) return std::nullopt;
        if (turn->top != 0) return _layer_animation(Layer::TOP, turn->top);
        if (turn->bottom != 0) return _layer_animation(Layer::BOTTOM, turn->bottom);
    }
    return std::nullopt;
}

std::vector<std::string> Square1Model::animation_steps(std::string_view move, NotationMode notation) const {
    if (!is_move_valid(move)) return {};
    const std::string_view m = trim_move(move);
    if (!m.empty() && m.front() == '(') {
        const auto turn = parse_layer_turn(m);
        if (turn && turn->top != 0 && turn->bottom != 0) return {pair_text(turn->top, 0), pair_text(0, turn->bottom)};
    }
    return RigidPuzzleModel::animation_steps(m, notation);
}

void Square1Model::apply_move(std::string_view move, NotationMode) {
    const std::string_view m = trim_move(move);
    if (m == "/" || m == "/'") {
        // One shape test, not the two of is_move_valid and get_move_animation.
        if (!is_slice_valid()) return;
        if (auto a = _slice_animation(m == "/'")) apply_animation(*a);
        return;
    }
    if (!is_move_valid(m)) return;
    if (!m.empty() && m.front() == '(') {
        const auto turn = parse_layer_turn(m);
        if (turn && turn->top != 0 && turn->bottom != 0) {
            if (auto a = _layer_animation(Layer::TOP, turn->top)) apply_animation(*a);
            if (auto a = _layer_animation(Layer::BOTTOM, turn->bottom)) apply_animation(*a);
            return;
        }
    }
    if (auto a = get_move_animation(m)) apply_animation(*a);
}

void Square1Model::apply_scramble(std::string_view text) {
    // Only bracketed pairs and slashes count; reading stops at an unclosed "(".
    Square1ReadOptions options;
    options.unclosed = Square1ReadOptions::Unclosed::STOP;
    options.bare = Square1ReadOptions::Bare::NONE;
    options.prime_slash = false;
    std::vector<std::string> moves;
    for (const Square1Piece& piece : read_square1_notation(trim_move(text), options).pieces) {
        if (piece.kind == Square1Piece::Kind::SLICE) {
            moves.emplace_back("/");
            continue;
        }
        const std::vector<std::string_view> parts = split_commas(piece.text.substr(1, piece.text.size() - 2));
        if (parts.size() != 2) continue;
        const auto top = read_integer(parts[0]);
        const auto bottom = read_integer(parts[1]);
        if (!top || !bottom) continue;
        if (*top != 0) moves.push_back(pair_text(*top, 0));
        if (*bottom != 0) moves.push_back(pair_text(0, *bottom));
    }
    for (const std::string& m : moves) apply_move(m);
}

bool Square1Model::is_solved() const {
    const Mat3& first = _pieces.front().rotation;
    for (const RigidPiece& p : _pieces) {
        if (max_abs_difference(p.rotation, first) > 0.05) return false;
    }
    return true;
}

void Square1Model::mask_faces(std::string_view directions, std::string_view mask_color) {
    for (RigidPiece& p : _pieces) {
        for (std::size_t f = 0; f < p.faces_indices.size() && f < p.face_colors.size(); ++f) {
            if (is_dark_color(p.face_colors[f])) continue;
            const char d = mask_direction(p.face_center(f));
            if (d != 0 && directions.find(d) != std::string_view::npos) p.face_colors[f] = std::string(mask_color);
        }
    }
}

std::vector<std::string> Square1Model::scramble_turns(std::string_view text) {
    std::vector<std::string> tokens;
    std::size_t i = 0;
    while (i < text.size()) {
        const char c = text[i];
        if (is_blank_char(c)) {
            ++i;
        } else if (c == '/') {
            tokens.emplace_back("/");
            ++i;
        } else if (c == '(') {
            const std::size_t close = text.find(')', i + 1);
            const std::size_t end = close == std::string_view::npos ? text.size() : close;
            if (std::optional<std::string> token = scramble_pair(text.substr(i + 1, end - i - 1))) {
                tokens.push_back(std::move(*token));
            }
            i = close == std::string_view::npos ? text.size() : close + 1;
        } else if (c == '-' || (c >= '0' && c <= '9')) {
            std::size_t end = i;
            while (end < text.size() && (text[end] == '-' || text[end] == ',' || is_blank_char(text[end]) ||
                                         (text[end] >= '0' && text[end] <= '9'))) {
                ++end;
            }
            if (std::optional<std::string> token = scramble_pair(strip_blanks(text.substr(i, end - i)))) {
                tokens.push_back(std::move(*token));
            }
            i = end;
        } else {
            ++i;
        }
    }
    return tokens;
}

void Square1Model::start_solve(std::string_view hold, std::string_view scramble) {
    reset();
    for (const std::string_view turn : blank_tokens(hold)) apply_move(turn);
    for (const std::string& turn : scramble_turns(scramble)) apply_move(turn);
}

}  // namespace korvane
