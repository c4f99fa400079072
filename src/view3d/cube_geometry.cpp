#include "view3d/cube_geometry.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <stdexcept>
#include <string>

namespace korvane {

namespace {

// Placement of each face: normal axis and value, the two in-face axes and
// whether each runs against its coordinate. Chosen so that row 0 of U touches B,
// row 0 of D touches F and column 0 of B touches R, as StickerState lays them out.
struct FacePlacement {
    char face;
    int normal_axis;
    double normal_value;
    int u_axis;
    int v_axis;
    bool u_negated;
    bool v_negated;
};

constexpr std::array<FacePlacement, 6> FACE_PLACEMENTS = {{
    {'U', 1, +1.0, 0, 2, false, true},
    {'L', 0, -1.0, 2, 1, false, false},
    {'F', 2, +1.0, 0, 1, false, false},
    {'R', 0, +1.0, 2, 1, true, false},
    {'B', 2, -1.0, 0, 1, true, false},
    {'D', 1, -1.0, 0, 2, false, false},
}};

// Far bound of a one-sided interval; well outside the cube.
constexpr double FAR = 9.9;

double& coord(Vec3& v, int axis) { return axis == 0 ? v.x : (axis == 1 ? v.y : v.z); }
double coord(const Vec3& v, int axis) { return axis == 0 ? v.x : (axis == 1 ? v.y : v.z); }

bool positive_side(char face) { return face == 'R' || face == 'U' || face == 'F'; }

// Open bounds of layer d alone counted from face (d >= 1), with t the layer thickness.
TurnSelection::Interval single_layer(char face, int d, double t) {
    if (positive_side(face)) return {1.0 - t * d - 0.01, 1.0 - t * (d - 1) + 0.01};
    return {-1.0 + t * (d - 1) - 0.01, -1.0 + t * d + 0.01};
}

int axis_of(char base) {
    switch (base) {
    case 'R': case 'L': case 'M': case 'x': return 0;
    case 'U': case 'D': case 'E': case 'y': return 1;
    case 'F': case 'B': case 'S': case 'z': return 2;
    default: return -1;
    }
}

bool angle_negated(char base) {
    return base == 'L' || base == 'M' || base == 'D' || base == 'E' || base == 'B';
}

}  // namespace

std::vector<StickerSlot> build_sticker_slots(int n, double gap) {
    if (n < NxNCubeModel::MIN_SIZE || n > NxNCubeModel::MAX_SIZE)
        throw std::invalid_argument("Cube size must be between 2 and 7, got " + std::to_string(n));
    const double s = 2.0 / n;
    const double o = -1.0 + s / 2.0;
    const double h = s / 2.0 - gap * s / 2.0;
    std::vector<StickerSlot> stickers;
    stickers.reserve(static_cast<std::size_t>(6 * n * n));
    for (const FacePlacement& p : FACE_PLACEMENTS) {
        for (int k = 0; k < n * n; ++k) {
            const int r = k / n;
            const int c = k % n;
            double u = o + c * s;
            double v = o + (n - 1 - r) * s;
            if (p.u_negated) u = -u;
            if (p.v_negated) v = -v;
            StickerSlot slot;
            slot.face = p.face;
            slot.axis = p.normal_axis;
            coord(slot.center, p.normal_axis) = p.normal_value;
            coord(slot.center, p.u_axis) = u;
            coord(slot.center, p.v_axis) = v;
            constexpr std::array<std::array<double, 2>, 4> CORNERS = {
                {{-1.0, -1.0}, {+1.0, -1.0}, {+1.0, +1.0}, {-1.0, +1.0}}};
            for (std::size_t i = 0; i < 4; ++i) {
                Vec3 corner = slot.center;
                coord(corner, p.u_axis) += CORNERS[i][0] * h;
                coord(corner, p.v_axis) += CORNERS[i][1] * h;
                slot.verts[i] = corner;
            }
            stickers.push_back(slot);
        }
    }
    return stickers;
}

std::optional<TurnAxis> turn_axis(const ParsedMove& move) {
    const int axis = axis_of(move.base_face);
    if (axis < 0) return std::nullopt;
    double angle = -180.0;
    switch (move.turn_count) {
    case 1: angle = -90.0; break;
    case 3: angle = 90.0; break;
    case -2: angle = 180.0; break;
    default: break;
    }
    if (angle_negated(move.base_face)) angle = -angle;
    return TurnAxis{axis, angle};
}

bool TurnSelection::contains(double c) const {
    for (const Interval& iv : intervals)
        if (c > iv.lo && c < iv.hi) return true;
    return false;
}

bool TurnSelection::contains(const Vec3& point) const { return contains(coord(point, axis)); }

std::optional<TurnSelection> turn_selection(const ParsedMove& m, int n) {
    const int axis = axis_of(m.base_face);
    if (axis < 0 || n <= 0) return std::nullopt;
    const double t = 2.0 / n;
    TurnSelection sel;
    sel.axis = axis;
    const char b = m.base_face;
    if (b == 'x' || b == 'y' || b == 'z') {
        sel.intervals.push_back({-FAR, FAR});
    } else if (b == 'M' || b == 'E' || b == 'S') {
        if (m.depth == ParsedMove::DEPTH_INNER || n >= 4)
            sel.intervals.push_back({-(1.0 - t), 1.0 - t});
        else
            sel.intervals.push_back({-0.4 * t, 0.4 * t});
    } else if (m.is_range()) {
        // Layers past n + 1 lie wholly beyond the cube; stopping there keeps a huge
        // written bound from costing a loop per repaint without changing the set.
        const int last = std::min(m.range_last, n + 1);
        for (int d = std::max(m.range_first, 1); d <= last; ++d)
            sel.intervals.push_back(single_layer(b, d, t));
    } else if (m.is_wide) {
        if (positive_side(b))
            sel.intervals.push_back({1.0 - t * m.depth - 0.01, FAR});
        else
            sel.intervals.push_back({-FAR, -1.0 + t * m.depth + 0.01});
    } else if (m.depth == 1) {
        if (positive_side(b))
            sel.intervals.push_back({1.0 - 0.6 * t, FAR});
        else
            sel.intervals.push_back({-FAR, -1.0 + 0.6 * t});
    } else if (m.depth >= 2) {
        sel.intervals.push_back(single_layer(b, m.depth, t));
    }
    return sel;
}

std::vector<int> turning_slots(const std::vector<StickerSlot>& stickers, const ParsedMove& move, int n) {
    std::vector<int> out;
    const auto sel = turn_selection(move, n);
    if (!sel) return out;
    for (std::size_t i = 0; i < stickers.size(); ++i)
        if (sel->contains(stickers[i].center)) out.push_back(static_cast<int>(i));
    return out;
}

Mat3 rotation_matrix(const Vec3& k, double angle_deg) {
    const double a = angle_deg * std::numbers::pi / 180.0;
    const double c = std::cos(a);
    const double s = std::sin(a);
    const double t = 1.0 - c;
    return {{{c + k.x * k.x * t, k.x * k.y * t - k.z * s, k.x * k.z * t + k.y * s},
             {k.y * k.x * t + k.z * s, c + k.y * k.y * t, k.y * k.z * t - k.x * s},
             {k.z * k.x * t - k.y * s, k.z * k.y * t + k.x * s, c + k.z * k.z * t}}};
}

Mat3 mat_mul(const Mat3& a, const Mat3& b) {
    Mat3 out{};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            out[i][j] = a[i][0] * b[0][j] + a[i][1] * b[1][j] + a[i][2] * b[2][j];
    return out;
}

Mat3 view_rotation(double rot_x_deg, double rot_y_deg) {
    return mat_mul(rotation_matrix({1.0, 0.0, 0.0}, rot_x_deg),
                   rotation_matrix({0.0, 1.0, 0.0}, rot_y_deg));
}

std::vector<DrawPolygon> build_draw_list(const std::vector<StickerSlot>& stickers,
                                         std::size_t state_size, int n, const ViewParams& view,
                                         const std::optional<AnimationParams>& animation) {
    const Mat3 still = view_rotation(view.rot_x, view.rot_y);
    Mat3 turned = still;
    std::optional<TurnSelection> selection;
    if (animation && !animation->move.empty()) {
        const ParsedMove move = NxNCubeModel::parse_move(animation->move);
        const auto axis = turn_axis(move);
        if (axis) {
            selection = turn_selection(move, n);
            Vec3 unit;
            coord(unit, axis->axis) = 1.0;
            turned = mat_mul(still, rotation_matrix(unit, axis->angle_deg * animation->progress));
        }
    }

    const double pixel_scale = std::min(view.width, view.height) / 3.5 * view.scale;
    const double cx = view.width / 2.0;
    const double cy = view.height / 2.0;
    const std::size_t count = std::min(stickers.size(), state_size);

    std::vector<DrawPolygon> out;
    out.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        const StickerSlot& slot = stickers[i];
        const Mat3& m = (selection && selection->contains(slot.center)) ? turned : still;
        DrawPolygon poly;
        poly.slot = static_cast<int>(i);
        poly.depth = mat_mul_vec(m, slot.center).z;
        for (std::size_t k = 0; k < 4; ++k) {
            const Vec3 p = mat_mul_vec(m, slot.verts[k]);
            // Truncation toward zero, not rounding: the painter expects whole pixels.
            poly.points[k] = {static_cast<int>(cx + p.x * pixel_scale),
                              static_cast<int>(cy - p.y * pixel_scale)};
        }
        out.push_back(poly);
    }
    std::stable_sort(out.begin(), out.end(),
                     [](const DrawPolygon& a, const DrawPolygon& b) { return a.depth < b.depth; });
    return out;
}

}  // namespace korvane
