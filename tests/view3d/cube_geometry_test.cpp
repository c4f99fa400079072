#include "view3d/cube_geometry.h"

#include "puzzle/nxn_cube_model.h"

#include <gtest/gtest.h>

#include <cstdio>

#include <cmath>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

namespace korvane {
namespace {

constexpr double EPS = 1e-9;

bool near(const Vec3& a, const Vec3& b, double eps = 1e-6) {
    return std::abs(a.x - b.x) < eps && std::abs(a.y - b.y) < eps && std::abs(a.z - b.z) < eps;
}

std::string str(const Vec3& v) {
    char buf[96];
    std::snprintf(buf, sizeof buf, "(%f, %f, %f)", v.x, v.y, v.z);
    return buf;
}

double distance(const Vec3& a, const Vec3& b) {
    return std::sqrt((a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y) + (a.z - b.z) * (a.z - b.z));
}

int face_base(char face, int n) { return NxNCubeModel::face_index(face) * n * n; }

// ---------------------------------------------------------------- stickers

TEST(CubeGeometrySlots, refuses_sizes_outside_the_cube_range) {
    for (int n : {-1, 0, 1, 8, 100}) {
        SCOPED_TRACE(n);
        try {
            build_sticker_slots(n, 0.0);
            FAIL() << "no error";
        } catch (const std::invalid_argument& e) {
            EXPECT_EQ(std::string(e.what()), "Cube size must be between 2 and 7, got " + std::to_string(n));
        }
    }
}

struct CenterCase {
    int n;
    char face;
    int k;
    Vec3 center;
};

// Row 0 of U touches B, row 0 of D touches F, column 0 of B touches R, column 0
// of R touches F, column 0 of L touches B.
TEST(CubeGeometrySlots, slot_centres_follow_the_sticker_layout) {
    const double t3 = 2.0 / 3.0;
    const CenterCase cases[] = {
        {3, 'U', 0, {-t3, 1, -t3}},  {3, 'U', 8, {t3, 1, t3}},     {3, 'L', 0, {-1, t3, -t3}},
        {3, 'F', 0, {-t3, t3, 1}},   {3, 'F', 5, {t3, 0, 1}},      {3, 'R', 0, {1, t3, t3}},
        {3, 'B', 0, {t3, t3, -1}},   {3, 'D', 0, {-t3, -1, t3}},   {3, 'D', 8, {t3, -1, -t3}},
        {2, 'F', 3, {0.5, -0.5, 1}}, {2, 'U', 1, {0.5, 1, -0.5}},  {5, 'F', 12, {0, 0, 1}},
        {7, 'R', 6, {1, 6.0 / 7, -6.0 / 7}}, {7, 'B', 48, {-6.0 / 7, -6.0 / 7, -1}},
        {4, 'L', 15, {-1, -0.75, 0.75}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.face << c.k << " n=" << c.n);
        const auto stickers = build_sticker_slots(c.n, 0.0);
        const StickerSlot& s = stickers[static_cast<std::size_t>(face_base(c.face, c.n) + c.k)];
        EXPECT_EQ(s.face, c.face);
        EXPECT_TRUE(near(s.center, c.center)) << str(s.center);
    }
}

TEST(CubeGeometrySlots, corners_surround_the_centre_with_the_gap) {
    for (int n = 2; n <= 7; ++n) {
        for (double gap : {0.0, 0.1, 0.5}) {
            SCOPED_TRACE("n=" + std::to_string(n) + " gap=" + std::to_string(gap));
            const auto stickers = build_sticker_slots(n, gap);
            ASSERT_EQ(stickers.size(), static_cast<std::size_t>(6 * n * n));
            const double side = 2.0 / n * (1.0 - gap);
            std::set<std::tuple<long, long, long>> centres;
            for (std::size_t i = 0; i < stickers.size(); ++i) {
                const StickerSlot& s = stickers[i];
                ASSERT_EQ(s.face, NxNCubeModel::FACE_ORDER[i / static_cast<std::size_t>(n * n)]);
                const int expected_axis = (s.face == 'L' || s.face == 'R') ? 0 : (s.face == 'U' || s.face == 'D') ? 1 : 2;
                ASSERT_EQ(s.axis, expected_axis);
                const double normal = s.axis == 0 ? s.center.x : s.axis == 1 ? s.center.y : s.center.z;
                ASSERT_NEAR(std::abs(normal), 1.0, EPS);
                Vec3 mean;
                for (const Vec3& v : s.verts) {
                    mean = {mean.x + v.x / 4, mean.y + v.y / 4, mean.z + v.z / 4};
                    const double vn = s.axis == 0 ? v.x : s.axis == 1 ? v.y : v.z;
                    ASSERT_NEAR(vn, normal, EPS);  // flat on its face
                }
                ASSERT_TRUE(near(mean, s.center)) << i;
                for (std::size_t k = 0; k < 4; ++k)
                    ASSERT_NEAR(distance(s.verts[k], s.verts[(k + 1) % 4]), side, EPS) << i;
                ASSERT_NEAR(distance(s.verts[0], s.verts[2]), side * std::sqrt(2.0), EPS);
                centres.insert({std::lround(s.center.x * 1e6), std::lround(s.center.y * 1e6),
                                std::lround(s.center.z * 1e6)});
            }
            EXPECT_EQ(centres.size(), stickers.size());  // no two stickers share a place
        }
    }
}

TEST(CubeGeometrySlots, corner_order_runs_along_the_face_axes) {
    // F: u = x, v = y; R: u = z, v = y. Corners (-h,-h), (+h,-h), (+h,+h), (-h,+h).
    const auto stickers = build_sticker_slots(2, 0.5);  // h = 0.25
    const StickerSlot& f0 = stickers[static_cast<std::size_t>(face_base('F', 2))];
    EXPECT_TRUE(near(f0.verts[0], {-0.75, 0.25, 1}));
    EXPECT_TRUE(near(f0.verts[1], {-0.25, 0.25, 1}));
    EXPECT_TRUE(near(f0.verts[2], {-0.25, 0.75, 1}));
    EXPECT_TRUE(near(f0.verts[3], {-0.75, 0.75, 1}));
    const StickerSlot& r0 = stickers[static_cast<std::size_t>(face_base('R', 2))];
    EXPECT_TRUE(near(r0.center, {1, 0.5, 0.5}));
    EXPECT_TRUE(near(r0.verts[0], {1, 0.25, 0.25}));
    EXPECT_TRUE(near(r0.verts[1], {1, 0.25, 0.75}));
}

// ---------------------------------------------------------------- turning stickers

// A model whose stickers all differ, so each entry says where it came from.
NxNCubeModel labelled(int n) {
    NxNCubeModel m(n);
    for (std::size_t i = 0; i < m.state.size(); ++i) m.state[i] = std::to_string(i);
    return m;
}

// The shown turn must be the model's turn: every sticker that the model moves
// lies in a turning slot, and the full angle about the shown axis carries the
// slot's centre exactly onto the centre of the slot the model moves it to. A slot
// the view shows still must stay where it is in the model.
void expect_view_matches_model(int n, const std::string& token) {
    SCOPED_TRACE(token + " on n=" + std::to_string(n));
    const auto stickers = build_sticker_slots(n, 0.0);
    const ParsedMove move = NxNCubeModel::parse_move(token);
    const auto axis = turn_axis(move);
    ASSERT_TRUE(axis.has_value());
    const auto turning = turning_slots(stickers, move, n);
    const std::set<int> turning_set(turning.begin(), turning.end());
    Vec3 unit;
    (axis->axis == 0 ? unit.x : axis->axis == 1 ? unit.y : unit.z) = 1.0;
    const Mat3 full = rotation_matrix(unit, axis->angle_deg);

    NxNCubeModel model = labelled(n);
    model.apply_move(token);
    int moved = 0;
    for (std::size_t j = 0; j < model.state.size(); ++j) {
        const int i = std::stoi(model.state[j]);
        if (i != static_cast<int>(j)) ++moved;
        if (turning_set.count(i)) {
            const Vec3 landed = mat_mul_vec(full, stickers[static_cast<std::size_t>(i)].center);
            ASSERT_TRUE(near(landed, stickers[j].center))
                << "slot " << i << " lands at " << str(landed) << ", model puts it at " << j;
        } else {
            ASSERT_EQ(i, static_cast<int>(j)) << "the model moves a slot the view keeps still";
        }
    }
    // Turning stickers the model leaves in place can only be centres on the axis.
    int on_axis = 0;
    for (int i : turning) {
        const Vec3& c = stickers[static_cast<std::size_t>(i)].center;
        const double off = axis->axis == 0 ? std::hypot(c.y, c.z) : axis->axis == 1 ? std::hypot(c.x, c.z) : std::hypot(c.x, c.y);
        if (off < EPS) ++on_axis;
    }
    EXPECT_EQ(moved + on_axis, static_cast<int>(turning.size()));
}

TEST(CubeGeometryTurns, shown_layers_are_the_layers_the_model_turns) {
    struct Token {
        const char* text;
        int min_n;
        int max_n;
    };
    const Token tokens[] = {
        {"R", 2, 7},    {"R'", 2, 7},   {"R2", 2, 7},  {"R2'", 2, 7}, {"L", 2, 7},    {"U", 2, 7},
        {"D'", 2, 7},   {"F", 2, 7},    {"B2", 2, 7},  {"x", 2, 7},   {"y'", 2, 7},   {"z2", 2, 7},
        {"r", 2, 7},    {"Rw'", 2, 7},  {"Lw", 2, 7},  {"Uw2", 2, 7}, {"d", 2, 7},    {"Fw'", 2, 7},
        {"b", 2, 7},    {"M", 2, 7},    {"M'", 2, 7},  {"E", 2, 7},   {"S2", 2, 7},   {"m", 2, 7},
        {"e'", 2, 7},   {"s", 2, 7},    {"2R", 3, 7},  {"2L'", 3, 7}, {"2U", 3, 7},   {"2D2", 3, 7},
        {"2F", 3, 7},   {"2B'", 3, 7},  {"3Fw", 3, 7}, {"3R", 4, 7},  {"3Lw'", 3, 7}, {"4Rw", 4, 7},
        {"2-3r", 4, 7}, {"2-3l'", 4, 7}, {"2-4u", 5, 7}, {"3-5f2", 6, 7}, {"3-3Bw", 4, 7},
    };
    for (const Token& t : tokens)
        for (int n = t.min_n; n <= t.max_n; ++n) expect_view_matches_model(n, t.text);
}

struct CountCase {
    int n;
    const char* token;
    std::size_t stickers;
};

TEST(CubeGeometryTurns, turning_slot_counts) {
    const CountCase cases[] = {
        {3, "R", 21},     {2, "R", 12},     {7, "B'", 77},    {3, "M", 12},     {4, "M", 32},
        {5, "M", 60},     {2, "M", 0},      {2, "m", 0},      {3, "m", 12},     {6, "e", 96},
        {5, "2-3r", 40},  {5, "1-2r", 65},  {5, "3Rw", 85},   {5, "3R", 20},    {4, "x", 96},
        {7, "z'", 294},   {3, "3Rw", 54},   {5, "3-2r", 0},   {4, "2-99r", 64}, {3, "3R", 21},
        {4, "4R", 32},    {2, "2R", 12},    {4, "1000000000Rw", 96}, {3, "1-1000000r", 54},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.token) + " on n=" + std::to_string(c.n));
        const auto stickers = build_sticker_slots(c.n, 0.0);
        EXPECT_EQ(turning_slots(stickers, NxNCubeModel::parse_move(c.token), c.n).size(), c.stickers);
    }
}

TEST(CubeGeometryTurns, layer_ranges_show_every_named_layer) {
    // 1-2r includes the outer layer (the model itself turns only the inner ones);
    // 3R on a 3x3x3 names the L-side layer and is shown there.
    const auto stickers = build_sticker_slots(5, 0.0);
    const auto range = turning_slots(stickers, NxNCubeModel::parse_move("1-2r"), 5);
    const auto wide = turning_slots(stickers, NxNCubeModel::parse_move("Rw"), 5);
    EXPECT_EQ(range, wide);

    const auto s3 = build_sticker_slots(3, 0.0);
    const auto third = turning_slots(s3, NxNCubeModel::parse_move("3R"), 3);
    const auto left = turning_slots(s3, NxNCubeModel::parse_move("L"), 3);
    EXPECT_EQ(third, left);
}

TEST(CubeGeometryTurns, tokens_that_are_no_move_turn_nothing) {
    const auto stickers = build_sticker_slots(3, 0.0);
    for (const char* token : {"", "X", "[u]", "(1,0)", "/", "Q"}) {
        SCOPED_TRACE(token);
        const ParsedMove m = NxNCubeModel::parse_move(token);
        EXPECT_FALSE(turn_axis(m).has_value());
        EXPECT_FALSE(turn_selection(m, 3).has_value());
        EXPECT_TRUE(turning_slots(stickers, m, 3).empty());
    }
}

struct AxisCase {
    const char* token;
    int axis;
    double angle;
};

TEST(CubeGeometryTurns, axis_and_angle_sign_by_base) {
    const AxisCase cases[] = {
        {"R", 0, -90},   {"R'", 0, 90},   {"R2", 0, -180}, {"R2'", 0, 180}, {"R3", 0, 90},
        {"x", 0, -90},   {"L", 0, 90},    {"M", 0, 90},    {"M2'", 0, -180}, {"U", 1, -90},
        {"y'", 1, 90},   {"D", 1, 90},    {"E'", 1, -90},  {"F", 2, -90},   {"z", 2, -90},
        {"S", 2, -90},   {"B", 2, 90},    {"Rw", 0, -90},  {"2-3l'", 0, -90}, {"3-4u2", 1, -180},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.token);
        const auto a = turn_axis(NxNCubeModel::parse_move(c.token));
        ASSERT_TRUE(a.has_value());
        EXPECT_EQ(a->axis, c.axis);
        EXPECT_DOUBLE_EQ(a->angle_deg, c.angle);
    }
}

TEST(CubeGeometryRotation, right_handed_rotations) {
    // A right-handed quarter turn about +x takes +y to +z; about +y takes +z to +x;
    // about +z takes +x to +y.
    EXPECT_TRUE(near(mat_mul_vec(rotation_matrix({1, 0, 0}, 90), {0, 1, 0}), {0, 0, 1}));
    EXPECT_TRUE(near(mat_mul_vec(rotation_matrix({0, 1, 0}, 90), {0, 0, 1}), {1, 0, 0}));
    EXPECT_TRUE(near(mat_mul_vec(rotation_matrix({0, 0, 1}, 90), {1, 0, 0}), {0, 1, 0}));
    // The view turns about y first, then about x.
    const Vec3 p{0.3, -0.2, 0.9};
    const Vec3 stepwise = mat_mul_vec(rotation_matrix({1, 0, 0}, 30), mat_mul_vec(rotation_matrix({0, 1, 0}, -45), p));
    EXPECT_TRUE(near(mat_mul_vec(view_rotation(30, -45), p), stepwise));
}

// ---------------------------------------------------------------- draw list

Vec3 centroid(const DrawPolygon& p) {
    Vec3 c;
    for (const auto& pt : p.points) c = {c.x + pt[0] / 4.0, c.y + pt[1] / 4.0, 0};
    return c;
}

TEST(CubeGeometryDrawList, default_angles_show_U_on_top_F_left_R_right) {
    const int n = 3;
    const auto stickers = build_sticker_slots(n, 0.0);
    const ViewParams view{350, 350, 30.0, -45.0, 1.0};
    const auto list = build_draw_list(stickers, stickers.size(), n, view);
    ASSERT_EQ(list.size(), stickers.size());
    for (std::size_t i = 1; i < list.size(); ++i) ASSERT_LE(list[i - 1].depth, list[i].depth);

    // Each seen face's middle sticker is nearer than every hidden face's one, and
    // the cube's nearest and farthest stickers belong to a seen and a hidden face.
    auto position_of = [&](int slot) {
        for (std::size_t i = 0; i < list.size(); ++i)
            if (list[i].slot == slot) return i;
        return list.size();
    };
    for (char seen : {'U', 'F', 'R'}) {
        EXPECT_GT(list[position_of(face_base(seen, n) + 4)].depth, 0.0) << seen;
        for (char hidden : {'L', 'B', 'D'})
            EXPECT_GT(position_of(face_base(seen, n) + 4), position_of(face_base(hidden, n) + 4))
                << seen << " before " << hidden;
    }
    const std::string seen_faces = "UFR";
    EXPECT_NE(seen_faces.find(stickers[static_cast<std::size_t>(list.back().slot)].face), std::string::npos);
    EXPECT_EQ(seen_faces.find(stickers[static_cast<std::size_t>(list.front().slot)].face), std::string::npos);

    auto face_centroid = [&](char face) {
        for (const auto& p : list)
            if (p.slot == face_base(face, n) + 4) return centroid(p);
        return Vec3{};
    };
    const Vec3 u = face_centroid('U'), f = face_centroid('F'), r = face_centroid('R');
    EXPECT_LT(u.y, f.y);  // screen y grows downward
    EXPECT_LT(u.y, r.y);
    EXPECT_LT(f.x, r.x);
    EXPECT_LT(f.x, 175.0);
    EXPECT_GT(r.x, 175.0);
}

TEST(CubeGeometryDrawList, equal_depths_keep_slot_order) {
    // Face on, the nine F stickers share depth 1 and are drawn last, in order.
    const auto stickers = build_sticker_slots(3, 0.0);
    const auto list = build_draw_list(stickers, stickers.size(), 3, {350, 350, 0.0, 0.0, 1.0});
    for (int k = 0; k < 9; ++k) EXPECT_EQ(list[list.size() - 9 + static_cast<std::size_t>(k)].slot, 18 + k);
}

TEST(CubeGeometryDrawList, projection_scales_centres_and_truncates_toward_zero) {
    const auto stickers = build_sticker_slots(2, 0.0);
    const int f0 = face_base('F', 2);
    auto polygon_of = [&](const ViewParams& view) {
        for (const auto& p : build_draw_list(stickers, stickers.size(), 2, view))
            if (p.slot == f0) return p;
        return DrawPolygon{};
    };
    // 350 px: 100 px per cube unit, origin at (175, 175); y points up.
    const DrawPolygon a = polygon_of({350, 350, 0.0, 0.0, 1.0});
    const std::array<std::array<int, 2>, 4> expected_a = {{{75, 175}, {175, 175}, {175, 75}, {75, 75}}};
    EXPECT_EQ(a.points, expected_a);
    EXPECT_DOUBLE_EQ(a.depth, 1.0);
    // The smaller side sets the scale; zoom multiplies it.
    const DrawPolygon b = polygon_of({700, 350, 0.0, 0.0, 2.0});
    const std::array<std::array<int, 2>, 4> expected_b = {{{150, 175}, {350, 175}, {350, -25}, {150, -25}}};
    EXPECT_EQ(b.points, expected_b);
    // 10 px at zoom 5: 14.29 px per unit; 5 - 14.29 = -9.29 becomes -9, not -10.
    const DrawPolygon c = polygon_of({10, 10, 0.0, 0.0, 5.0});
    const std::array<std::array<int, 2>, 4> expected_c = {{{-9, 5}, {5, 5}, {5, -9}, {-9, -9}}};
    EXPECT_EQ(c.points, expected_c);
}

TEST(CubeGeometryDrawList, a_short_state_leaves_the_missing_slots_out) {
    const auto stickers = build_sticker_slots(3, 0.0);
    const auto list = build_draw_list(stickers, 24, 3, {300, 300, 30.0, -45.0, 1.0});
    ASSERT_EQ(list.size(), 24u);
    std::set<int> shown;
    for (const auto& p : list) shown.insert(p.slot);
    EXPECT_EQ(*shown.begin(), 0);
    EXPECT_EQ(*shown.rbegin(), 23);
    EXPECT_TRUE(build_draw_list(stickers, 0, 3, {300, 300, 30.0, -45.0, 1.0}).empty());
}

const DrawPolygon& polygon(const std::vector<DrawPolygon>& list, int slot) {
    for (const auto& p : list)
        if (p.slot == slot) return p;
    throw std::out_of_range("slot not drawn");
}

TEST(CubeGeometryDrawList, part_turned_moves_show_the_layer_turning) {
    const int n = 3;
    const auto stickers = build_sticker_slots(n, 0.0);
    const ViewParams front{350, 350, 0.0, 0.0, 1.0};
    const auto still = build_draw_list(stickers, stickers.size(), n, front);
    auto turned = [&](const char* move, double progress) {
        return build_draw_list(stickers, stickers.size(), n, front, AnimationParams{move, progress});
    };
    const int f_top_right = face_base('F', n) + 2;  // in the R layer
    const int f_top_left = face_base('F', n) + 0;   // not in it

    // "R" halfway: the right layer 45 degrees round, F stickers moving up toward U.
    const auto r_half = turned("R", 0.5);
    EXPECT_LT(centroid(polygon(r_half, f_top_right)).y, centroid(polygon(still, f_top_right)).y);
    EXPECT_NEAR(polygon(r_half, f_top_right).depth, (1.0 - 2.0 / 3.0) * std::sqrt(0.5), 1e-9);
    EXPECT_EQ(polygon(r_half, f_top_left).points, polygon(still, f_top_left).points);

    // A half turn written with a prime goes the other way: R2' sends them down.
    EXPECT_LT(centroid(polygon(turned("R2", 0.5), f_top_right)).y, centroid(polygon(still, f_top_right)).y);
    EXPECT_GT(centroid(polygon(turned("R2'", 0.5), f_top_right)).y, centroid(polygon(still, f_top_right)).y);

    // The full angle lands each sticker on the slot the model moves it to:
    // F bottom-right goes to U bottom-right.
    const auto r_full = turned("R", 1.0);
    const int f_bottom_right = face_base('F', n) + 8;
    const int u_bottom_right = face_base('U', n) + 8;
    const auto a = polygon(r_full, f_bottom_right).points;
    const auto b = polygon(still, u_bottom_right).points;
    using Corners = std::multiset<std::array<int, 2>>;
    EXPECT_EQ(Corners(a.begin(), a.end()), Corners(b.begin(), b.end()));

    // Progress 0, a token that is no move, and "M" on a 2x2x2 all draw the still cube.
    for (const char* move : {"[u]", "X", ""}) {
        const auto list = turned(move, 0.5);
        for (std::size_t i = 0; i < list.size(); ++i) EXPECT_EQ(list[i].points, still[i].points) << move;
    }
    const auto r_zero = turned("R", 0.0);
    for (std::size_t i = 0; i < r_zero.size(); ++i) EXPECT_EQ(r_zero[i].points, still[i].points);
    const auto s2 = build_sticker_slots(2, 0.0);
    const auto still2 = build_draw_list(s2, s2.size(), 2, front);
    const auto m2 = build_draw_list(s2, s2.size(), 2, front, AnimationParams{"M", 0.5});
    for (std::size_t i = 0; i < m2.size(); ++i) EXPECT_EQ(m2[i].points, still2[i].points);
}

}  // namespace
}  // namespace korvane
