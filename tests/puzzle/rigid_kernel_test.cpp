#include "puzzle/rigid_puzzle_model.h"
#include "puzzle/skewb_model.h"

#include "core/settings_manager.h"
#include "rigid_test_util.h"
#include "support/temp_dir.h"
#include "puzzle/vec3_near.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <random>
#include <stdexcept>

namespace korvane {
namespace {

using test::expect_near;

using test::fixed_settings;
using test::is_orthonormal;

constexpr double PI = std::numbers::pi;

// ---------------------------------------------------------------- vectors and matrices

TEST(RigidMath, rotation_turns_counter_clockwise_seen_from_the_axis_tip) {
    struct Case {
        const char* name;
        Vec3 axis;
        double angle_deg;
        Vec3 point;
        Vec3 expected;
    };
    const Case cases[] = {
        {"z_quarter", {0, 0, 1}, 90, {1, 0, 0}, {0, 1, 0}},
        {"axis_length_ignored", {0, 0, 5}, 90, {1, 0, 0}, {0, 1, 0}},
        {"y_quarter_x_to_minus_z", {0, 1, 0}, 90, {1, 0, 0}, {0, 0, -1}},
        {"x_clockwise_quarter", {1, 0, 0}, -90, {0, 1, 0}, {0, 0, -1}},
        {"corner_third_cycles_axes", {1, 1, 1}, 120, {1, 0, 0}, {0, 1, 0}},
        {"half_turn", {0, 1, 0}, 180, {1, 2, 3}, {-1, 2, -3}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Mat3 m = create_rotation_matrix(c.axis, c.angle_deg * PI / 180.0);
        expect_near(apply_matrix(c.point, m), c.expected);
        expect_near(mat_mul_vec(m, c.point), c.expected);
        EXPECT_TRUE(is_orthonormal(m, 1e-12));
    }
}

TEST(RigidMath, degenerate_axes_and_vectors) {
    EXPECT_EQ(create_rotation_matrix({0, 0, 0}, 1.0), identity_matrix());
    EXPECT_EQ(create_rotation_matrix({1e-11, 0, 0}, 1.0), identity_matrix());
    EXPECT_EQ(normalize_vector({0, 0, 0}), (Vec3{0, 0, 0}));
    EXPECT_EQ(normalize_vector({1e-11, 0, 0}), (Vec3{0, 0, 0}));
    expect_near(normalize_vector({3, 0, 4}), {0.6, 0, 0.8});
}

TEST(RigidMath, orthonormalize_repairs_a_drifted_rotation_and_keeps_its_first_column) {
    Mat3 m = create_rotation_matrix({1, 2, 3}, 0.7);
    m[0][0] += 1e-3;
    m[1][2] -= 2e-3;
    m[2][1] += 5e-4;
    const Mat3 fixed = orthonormalize_matrix(m);
    EXPECT_TRUE(is_orthonormal(fixed, 1e-12));
    expect_near({fixed[0][0], fixed[1][0], fixed[2][0]}, normalize_vector({m[0][0], m[1][0], m[2][0]}));
    EXPECT_LT(max_abs_difference(fixed, create_rotation_matrix({1, 2, 3}, 0.7)), 1e-2);
}

TEST(RigidMath, orthonormalize_falls_back_where_columns_have_no_direction) {
    struct Case {
        const char* name;
        Mat3 m;
        Vec3 second_column;
    };
    const Case cases[] = {
        // No first column: the identity.
        {"no_first_column", {{{0, 1, 0}, {0, 0, 1}, {0, 0, 0}}}, {0, 1, 0}},
        // Second column along the first: (0,1,0) made orthogonal.
        {"second_along_first_x", {{{1, 2, 0}, {0, 0, 0}, {0, 0, 1}}}, {0, 1, 0}},
        // First column mostly along y: (1,0,0) instead.
        {"second_along_first_y", {{{0, 0, 0}, {1, 3, 0}, {0, 0, 1}}}, {1, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Mat3 r = orthonormalize_matrix(c.m);
        EXPECT_TRUE(is_orthonormal(r, 1e-12));
        expect_near({r[0][1], r[1][1], r[2][1]}, c.second_column);
    }
    EXPECT_EQ(orthonormalize_matrix({{{0, 1, 0}, {0, 0, 1}, {0, 0, 0}}}), identity_matrix());
}

// ---------------------------------------------------------------- pieces

RigidPiece triangle_piece() {
    RigidPiece p;
    p.vertices = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    p.faces_indices = {{0, 1, 2}, {2, 1, 0}};
    p.face_colors = {"#FF0000"};  // the second face has no colour
    return p;
}

TEST(RigidPiece, ten_thousand_random_transforms_stay_orthonormal) {
    std::mt19937_64 rng(17);
    std::uniform_real_distribution<double> coord(-1.0, 1.0);
    std::uniform_real_distribution<double> angle(-PI, PI);
    RigidPiece p = triangle_piece();
    Mat3 plain = identity_matrix();  // the same product without repair, to show the drift it prevents
    for (int i = 0; i < 10000; ++i) {
        const Mat3 m = create_rotation_matrix({coord(rng), coord(rng), coord(rng)}, angle(rng));
        p.transform(m);
        plain = multiply_matrices(m, plain);
    }
    EXPECT_TRUE(is_orthonormal(p.rotation, 1e-12));
    EXPECT_EQ(p.orientation, -1);
    EXPECT_EQ(p.position, (Vec3{0, 0, 0}));
    EXPECT_LT(max_abs_difference(p.rotation, plain), 1e-9);
}

TEST(RigidPiece, render_faces_turn_then_offset_then_animate) {
    RigidPiece p = triangle_piece();
    p.transform(create_rotation_matrix({0, 0, 1}, PI / 2));  // x -> y, y -> -x
    p.position = {0, 0, 2};
    const auto faces = p.get_render_faces();
    ASSERT_EQ(faces.size(), 2u);
    EXPECT_EQ(faces[0].color, "#FF0000");
    EXPECT_EQ(faces[1].color, DARK_FACE_COLOR);
    expect_near(faces[0].vertices[0], {0, 1, 2});
    expect_near(faces[0].vertices[1], {-1, 0, 2});
    expect_near(faces[1].vertices[0], {0, 0, 3});
    // The animation turns the placed point: (0,0,3) about x by +90 goes to (0,-3,0).
    const auto turned = p.get_render_faces(create_rotation_matrix({1, 0, 0}, PI / 2));
    expect_near(turned[1].vertices[0], {0, -3, 0});
    expect_near(p.center(), {-1.0 / 3, 1.0 / 3, 2 + 1.0 / 3});
    expect_near(p.face_center(0), p.center());
}

// ---------------------------------------------------------------- rotation groups

TEST(RotationGroup, closure_products_and_inverses) {
    const RotationGroup& g = *SkewbModel::group();
    ASSERT_EQ(g.size(), 24u);
    EXPECT_EQ(g.element(0), identity_matrix());
    for (int a = 0; a < 24; ++a) {
        // The cube's rotations are signed permutation matrices, held exactly.
        for (const auto& row : g.element(a)) {
            for (double e : row) EXPECT_TRUE(e == 0.0 || e == 1.0 || e == -1.0);
        }
        EXPECT_EQ(g.product(a, g.inverse(a)), 0);
        EXPECT_EQ(g.product(0, a), a);
        for (int b = 0; b < 24; ++b) {
            EXPECT_LT(max_abs_difference(g.element(g.product(a, b)), multiply_matrices(g.element(a), g.element(b))),
                      1e-12);
        }
    }
    EXPECT_EQ(g.find(create_rotation_matrix({1, -1, -1}, -2 * PI / 3)),
              g.find(create_rotation_matrix({1, -1, -1}, 4 * PI / 3)));
    EXPECT_EQ(g.find(create_rotation_matrix({0, 1, 0}, 0.3)), -1);
}

TEST(RotationGroup, refuses_what_makes_no_small_group) {
    EXPECT_THROW(RotationGroup::generate({create_rotation_matrix({0, 1, 0}, 1.0)}), std::invalid_argument);
    Mat3 skewed = identity_matrix();
    skewed[0][1] = 0.5;
    EXPECT_THROW(RotationGroup::generate({skewed}), std::invalid_argument);
}

// ---------------------------------------------------------------- turn descriptions

TEST(MoveAnimation, is_plain_data_that_the_model_applies) {
    SkewbModel model(fixed_settings());
    const auto r = model.get_move_animation("R");
    ASSERT_TRUE(r);
    EXPECT_NEAR(vec_length(r->axis), 1.0, 1e-15);
    const MoveAnimation queued = *r;  // a copy stands in for the original
    SkewbModel reference(fixed_settings());
    reference.apply_move("R");
    EXPECT_TRUE(queued.on_complete(model));
    EXPECT_EQ(model.orientation_state(), reference.orientation_state());
    EXPECT_FALSE(model.is_solved());
}

TEST(MoveAnimation, model_skips_bad_indices_and_refuses_foreign_angles) {
    SkewbModel model(fixed_settings());
    const MoveAnimation constructed({0, 0, 2}, 90.0, {2, 2, -1, 99, 2});
    EXPECT_EQ(constructed.axis, (Vec3{0, 0, 1}));
    EXPECT_TRUE(model.apply_animation(constructed));
    const auto state = model.orientation_state();
    for (std::size_t i = 0; i < state.size(); ++i) {
        SCOPED_TRACE(i);
        // Only piece 2, and only once: a quarter turn, not three.
        const int expected = i == 2 ? model.rotation_group().find(create_rotation_matrix({0, 0, 1}, PI / 2)) : 0;
        EXPECT_EQ(state[i], expected);
    }
    SkewbModel untouched(fixed_settings());
    EXPECT_FALSE(untouched.apply_animation(MoveAnimation({0, 1, 0}, 45.0, {0, 1, 2})));
    EXPECT_TRUE(test::all_unturned(untouched));
}

// ---------------------------------------------------------------- colours

class ThrowingSettings final : public RigidPuzzleSettings {
public:
    ColorMap puzzle_colors(std::string_view) const override { throw std::runtime_error("no settings"); }
    std::string skewb_notation_mode() const override { return "wca"; }
};

TEST(PuzzleColors, settings_first_then_the_module_table) {
    const ColorMap custom = {{"U", "#123456"}};
    const FixedPuzzleSettings settings({{"skewb", custom}}, "wca");
    EXPECT_EQ(get_puzzle_colors("skewb", settings), custom);
    EXPECT_EQ(get_puzzle_colors("pyraminx", settings).at("F"), "#00FF00");
    EXPECT_EQ(get_puzzle_colors("square1", ThrowingSettings()).at("R"), "#00DD00");
    // A type COLORS lacks takes the Skewb's colours.
    EXPECT_EQ(get_puzzle_colors("megaminx", settings).at("L"), "#FFA500");
    EXPECT_EQ(face_color_of(custom, "skewb", "U"), "#123456");
    EXPECT_EQ(face_color_of(custom, "skewb", "F"), "#00FF00");
    EXPECT_EQ(face_color_of(custom, "pyraminx", "Q"), "#808080");
}

TEST(PuzzleColors, live_reader_follows_the_settings_object) {
    test::TempDataDir dir;
    auto& s = SettingsManager::reset_instance_for_tests(dir.file(QStringLiteral("app_settings.json")));
    s.set_puzzle_color("skewb", "U", "#ABCDEF");
    s.skewb_notation_mode = "wca";
    SkewbModel model(live_puzzle_settings());
    EXPECT_EQ(model.pieces()[0].face_colors[0], "#ABCDEF");
    model.apply_move("U");  // a WCA corner; no move in Sarah notation
    EXPECT_FALSE(model.is_solved());

    s.set_puzzle_color("skewb", "U", "#010203");
    s.skewb_notation_mode = "sarah";
    model.reset();
    EXPECT_EQ(model.pieces()[0].face_colors[0], "#010203");
    model.apply_move("U");
    EXPECT_TRUE(model.is_solved());

    // A snapshot keeps the values it was taken with.
    const auto snapshot = FixedPuzzleSettings::from(s.values());
    s.set_puzzle_color("skewb", "U", "#FFFFFF");
    EXPECT_EQ(SkewbModel(snapshot).pieces()[0].face_colors[0], "#010203");
    EXPECT_EQ(snapshot->skewb_notation_mode(), "sarah");
    SettingsManager::clear_instance_for_tests();
}

}  // namespace
}  // namespace korvane
