#include "view3d/puzzle_geometry.h"

#include "puzzle/rigid_puzzle_factory.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace korvane {
namespace {

// 350 px square: 100 px per model unit, origin at (175, 175); no view rotation.
constexpr ViewParams FLAT_VIEW{350, 350, 0.0, 0.0, 1.0};

RenderFace face(std::vector<Vec3> vertices, std::string color = "#FF0000") { return {std::move(vertices), std::move(color)}; }

// A side sticker of the Square-1 middle layer: a rectangle on x = 1 across y = 0.
RenderFace middle_side(std::string color = "#00DD00") {
    return face({{1.0, 1.0 / 3, 0.0}, {1.0, 1.0 / 3, 0.5}, {1.0, -1.0 / 3, 0.5}, {1.0, -1.0 / 3, 0.0}}, std::move(color));
}

double polygon_area(const std::vector<std::array<double, 2>>& pts) {
    double twice = 0.0;
    for (std::size_t i = 0; i < pts.size(); ++i) {
        const auto& a = pts[i];
        const auto& b = pts[(i + 1) % pts.size()];
        twice += a[0] * b[1] - b[0] * a[1];
    }
    return std::abs(twice) / 2.0;
}

std::array<double, 2> centroid(const std::vector<std::array<double, 2>>& pts) {
    std::array<double, 2> c{0.0, 0.0};
    for (const auto& p : pts) {
        c[0] += p[0] / static_cast<double>(pts.size());
        c[1] += p[1] / static_cast<double>(pts.size());
    }
    return c;
}

TEST(PuzzleGeometry, dark_colours_are_the_four_inner_shades_only) {
    const struct {
        const char* color;
        bool dark;
    } cases[] = {{"#202020", true},  {"#000000", true},  {"#101010", true},  {"#303030", true},
                 {"#333333", false}, {"#FFFFFF", false}, {"#20202", false},  {"#2020200", false},
                 {"", false},        {"black", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.color);
        EXPECT_EQ(is_dark_color(c.color), c.dark);
    }
}

TEST(PuzzleGeometry, projection_centres_the_origin_and_puts_y_up) {
    const auto list = build_puzzle_draw_list("pyraminx", {face({{0, 0, 0}, {1, 0.5, 0}, {-1, -1, 0}})}, 0.0, FLAT_VIEW);
    ASSERT_EQ(list.size(), 1u);
    const auto& p = list[0].points;
    ASSERT_EQ(p.size(), 3u);
    EXPECT_DOUBLE_EQ(p[0][0], 175.0);
    EXPECT_DOUBLE_EQ(p[0][1], 175.0);
    EXPECT_DOUBLE_EQ(p[1][0], 275.0);
    EXPECT_DOUBLE_EQ(p[1][1], 125.0);
    EXPECT_DOUBLE_EQ(p[2][0], 75.0);
    EXPECT_DOUBLE_EQ(p[2][1], 275.0);

    // The smaller side sets the scale; zoom multiplies it; no truncation to whole pixels.
    const ViewParams wide{700, 350, 0.0, 0.0, 1.5};
    const auto zoomed = build_puzzle_draw_list("pyraminx", {face({{0.01, 0, 0}, {1, 0, 0}, {0, 1, 0}})}, 0.0, wide);
    EXPECT_DOUBLE_EQ(zoomed[0].points[0][0], 350.0 + 1.5);
    EXPECT_DOUBLE_EQ(zoomed[0].points[1][0], 500.0);
    EXPECT_DOUBLE_EQ(zoomed[0].points[2][1], 25.0);
}

TEST(PuzzleGeometry, view_turns_about_y_then_x) {
    // +90 about y takes +x to -z (away from the viewer) and +z to +x; +90 about x
    // then takes -z to +y.
    const RenderFace f = face({{1, 0, 0}, {1, 0.1, 0}, {1, 0, 0.1}});
    const auto about_y = build_puzzle_draw_list("pyraminx", {f}, 0.0, {350, 350, 0.0, 90.0, 1.0});
    EXPECT_NEAR(about_y[0].points[0][0], 175.0, 1e-9);
    EXPECT_NEAR(about_y[0].points[2][0], 185.0, 1e-9);
    EXPECT_NEAR(about_y[0].depth, -1.0, 1e-9);
    const auto both = build_puzzle_draw_list("pyraminx", {f}, 0.0, {350, 350, 90.0, 90.0, 1.0});
    EXPECT_NEAR(both[0].points[0][0], 175.0, 1e-9);
    EXPECT_NEAR(both[0].points[0][1], 75.0, 1e-9);
}

TEST(PuzzleGeometry, depth_mixes_the_nearest_vertex_and_the_mean_and_sorts_far_first) {
    const RenderFace near = face({{0, 0, 0.9}, {0.1, 0, 0.9}, {0, 0.1, 0.9}}, "#000001");
    const RenderFace slanted = face({{0, 0, 0.0}, {0.1, 0, 0.3}, {0, 0.1, 0.6}}, "#000002");
    const RenderFace far_a = face({{0, 0, -0.5}, {0.1, 0, -0.5}, {0, 0.1, -0.5}}, "#000003");
    const RenderFace far_b = face({{0, 0, -0.5}, {0.2, 0, -0.5}, {0, 0.2, -0.5}}, "#000004");
    const auto list = build_puzzle_draw_list("pyraminx", {near, far_a, slanted, far_b}, 0.0, FLAT_VIEW);
    ASSERT_EQ(list.size(), 4u);
    std::vector<std::string> order;
    for (const auto& f : list) order.push_back(f.color);
    // Equal depths keep their input order.
    EXPECT_EQ(order, (std::vector<std::string>{"#000003", "#000004", "#000002", "#000001"}));
    EXPECT_NEAR(list[2].depth, 0.7 * 0.0 + 0.3 * 0.3, 1e-12);
    EXPECT_NEAR(list[3].depth, 0.9, 1e-12);
}

TEST(PuzzleGeometry, faces_with_fewer_than_three_vertices_are_left_out) {
    const auto list = build_puzzle_draw_list("pyraminx", {face({{0, 0, 0}, {1, 0, 0}}), face({})}, 0.0, FLAT_VIEW);
    EXPECT_TRUE(list.empty());
}

TEST(PuzzleGeometry, skewb_alone_drops_its_dark_inner_faces) {
    const std::vector<RenderFace> faces = {face({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, "#202020"),
                                           face({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, "#FFFFFF")};
    const auto skewb = build_puzzle_draw_list("skewb", faces, 0.0, FLAT_VIEW);
    ASSERT_EQ(skewb.size(), 1u);
    EXPECT_EQ(skewb[0].color, "#FFFFFF");
    const auto pyraminx = build_puzzle_draw_list("pyraminx", faces, 0.0, FLAT_VIEW);
    ASSERT_EQ(pyraminx.size(), 2u);
    EXPECT_TRUE(pyraminx[0].dark);
    EXPECT_FALSE(pyraminx[1].dark);
}

TEST(PuzzleGeometry, square1_caps_close_the_middle_layer_from_its_side_stickers) {
    const auto caps = square1_caps(middle_side());
    for (const RenderFace& cap : caps) {
        EXPECT_EQ(cap.color, DARK_FACE_COLOR);
        ASSERT_EQ(cap.vertices.size(), 3u);
    }
    // Upper edge pulled in to 0.98, then the axis point at its height.
    EXPECT_EQ(caps[0].vertices, (std::vector<Vec3>{{0.98, 1.0 / 3, 0.0}, {0.98, 1.0 / 3, 0.49}, {0.0, 1.0 / 3, 0.0}}));
    EXPECT_EQ(caps[1].vertices,
              (std::vector<Vec3>{{0.98, -1.0 / 3, 0.49}, {0.98, -1.0 / 3, 0.0}, {0.0, -1.0 / 3, 0.0}}));

    const RenderFace top_sticker = face({{1, 1, 0}, {1, 1, 0.5}, {1, 1.0 / 3, 0.5}, {1, 1.0 / 3, 0}});
    EXPECT_FALSE(spans_middle(top_sticker));
    EXPECT_TRUE(spans_middle(middle_side()));

    const std::vector<RenderFace> faces = {middle_side(), top_sticker, middle_side("#202020")};
    const auto list = build_puzzle_draw_list("square1", faces, 0.0, FLAT_VIEW);
    // Only the coloured middle sticker gets caps; other puzzles never get any.
    ASSERT_EQ(list.size(), 5u);
    EXPECT_EQ(std::count_if(list.begin(), list.end(), [](const auto& f) { return f.generated; }), 2);
    for (const auto& f : list) EXPECT_TRUE(!f.generated || f.dark);
    EXPECT_EQ(build_puzzle_draw_list("pyraminx", faces, 0.0, FLAT_VIEW).size(), 3u);
}

TEST(PuzzleGeometry, square1_middle_stickers_are_drawn_nearer_by_a_fixed_amount) {
    const auto square1 = build_puzzle_draw_list("square1", {middle_side()}, 0.0, FLAT_VIEW);
    const auto other = build_puzzle_draw_list("pyraminx", {middle_side()}, 0.0, FLAT_VIEW);
    ASSERT_EQ(other.size(), 1u);
    const auto sticker = std::find_if(square1.begin(), square1.end(), [](const auto& f) { return !f.generated; });
    ASSERT_NE(sticker, square1.end());
    EXPECT_NEAR(sticker->depth - other[0].depth, 0.15, 1e-12);
}

TEST(PuzzleGeometry, square1_dark_flat_faces_away_from_the_middle_are_pulled_in) {
    const auto square = [](double y, const char* color) {
        return face({{-0.5, y, -0.5}, {0.5, y, -0.5}, {0.5, y, 0.5}, {-0.5, y, 0.5}}, color);
    };
    const struct {
        const char* name;
        RenderFace face;
        double area_ratio;
    } cases[] = {
        {"dark, high", square(0.5, "#202020"), 0.98 * 0.98},
        {"dark, low", square(-0.5, "#101010"), 0.98 * 0.98},
        {"dark, at the middle", square(0.05, "#202020"), 1.0},
        {"coloured", square(0.5, "#FFFFFF"), 1.0},
    };
    // Seen from above, so the area on screen is the face's own.
    const ViewParams from_above{350, 350, 90.0, 0.0, 1.0};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto list = build_puzzle_draw_list("square1", {c.face}, 0.0, from_above);
        ASSERT_EQ(list.size(), 1u);
        EXPECT_NEAR(polygon_area(list[0].points) / (100.0 * 100.0), c.area_ratio, 1e-9);
    }
}

TEST(PuzzleGeometry, piece_gap_shrinks_stickers_about_their_centres_only) {
    const RenderFace sticker = face({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}, "#FFFFFF");
    const RenderFace inner = face({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}, "#202020");
    // Turned, so that the side sticker and its caps are not seen edge-on.
    const ViewParams turned{350, 350, 30.0, -45.0, 1.0};
    const auto solid = build_puzzle_draw_list("square1", {sticker, inner, middle_side()}, 0.0, turned);
    const auto gapped = build_puzzle_draw_list("square1", {sticker, inner, middle_side()}, 0.2, turned);
    ASSERT_EQ(solid.size(), gapped.size());
    for (const PuzzleDrawFace& before : solid) {
        SCOPED_TRACE(before.color + (before.generated ? " cap" : ""));
        // Shrinking about the centre keeps the centre: it finds the same face.
        const auto c0 = centroid(before.points);
        const PuzzleDrawFace* after = nullptr;
        for (const PuzzleDrawFace& g : gapped) {
            const auto c1 = centroid(g.points);
            if (g.color == before.color && g.generated == before.generated && std::abs(c0[0] - c1[0]) < 1e-9 &&
                std::abs(c0[1] - c1[1]) < 1e-9)
                after = &g;
        }
        ASSERT_NE(after, nullptr);
        const bool shrinks = !before.dark && !before.generated;
        EXPECT_NEAR(polygon_area(after->points) / polygon_area(before.points), shrinks ? 0.8 * 0.8 : 1.0, 1e-9);
    }
}

TEST(PuzzleGeometry, a_nearer_face_is_drawn_after_a_farther_one_that_the_depth_key_puts_later) {
    // A long face sloping from the back (z = -1) on the left to z = 0.5 on the right,
    // and a small face at z = 0.3 over its right end. By the depth key the small face
    // comes last (0.3 against about -0.78), but where they overlap the long face lies
    // at about 0.43, in front of it.
    const RenderFace slope = face({{-1, -0.2, -1}, {1, -0.2, 0.5}, {1, 0.2, 0.5}, {-1, 0.2, -1}}, "#0000FF");
    const RenderFace small = face({{0.8, -0.1, 0.3}, {0.95, -0.1, 0.3}, {0.95, 0.1, 0.3}, {0.8, 0.1, 0.3}}, "#FFFF00");
    const RenderFace apart = face({{-0.5, 0.6, 0.9}, {-0.4, 0.6, 0.9}, {-0.4, 0.7, 0.9}}, "#FF0000");
    const auto list = build_puzzle_draw_list("pyraminx", {small, apart, slope}, 0.0, FLAT_VIEW);
    ASSERT_EQ(list.size(), 3u);
    EXPECT_LT(list[1].depth, list[0].depth);
    std::vector<std::string> order;
    for (const auto& f : list) order.push_back(f.color);
    // The face that overlaps nothing keeps its place by depth (the nearest, last).
    EXPECT_EQ(order, (std::vector<std::string>{"#FFFF00", "#0000FF", "#FF0000"}));
}

TEST(PuzzleGeometry, faces_that_only_touch_or_lie_in_one_plane_keep_the_depth_order) {
    const struct {
        const char* name;
        RenderFace first;
        RenderFace second;
    } cases[] = {
        // Sharing an edge, the second folded toward the viewer.
        {"shared edge", face({{-1, 0, 0}, {0, 0, 0}, {0, 1, 0}, {-1, 1, 0}}, "#000001"),
         face({{0, 0, 0}, {1, 0, 0.5}, {1, 1, 0.5}, {0, 1, 0}}, "#000002")},
        // Overlapping in one plane: no face is in front, the depth key (then the
        // input order) stands.
        {"one plane", face({{0, 0, 0.2}, {1, 0, 0.2}, {1, 1, 0.2}}, "#000001"),
         face({{0.2, 0.1, 0.2}, {0.9, 0.1, 0.2}, {0.9, 0.8, 0.2}}, "#000002")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto list = build_puzzle_draw_list("pyraminx", {c.first, c.second}, 0.0, FLAT_VIEW);
        ASSERT_EQ(list.size(), 2u);
        EXPECT_EQ(list[0].color, "#000001");
        EXPECT_EQ(list[1].color, "#000002");
    }
}

TEST(PuzzleGeometry, only_turns_of_whole_closed_parts_keep_the_surface_closed) {
    const struct {
        const char* type;
        const char* move;
        bool closed;
    } cases[] = {
        {"square1", "(1,0)", true},  {"square1", "(0,-2)", true}, {"square1", "/", false},
        {"square1", "x", true},      {"skewb", "R", false},       {"skewb", "y", true},
        {"pyraminx", "U", false},    {"pyraminx", "u", false},    {"pyraminx", "[u]", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.type) + " " + c.move);
        auto model = make_rigid_puzzle_model(c.type);
        if (std::string(c.type) == "square1") model->apply_move("z");
        const auto turn = model->get_move_animation(c.move, "wca");
        ASSERT_TRUE(turn.has_value());
        EXPECT_EQ(turn_keeps_surface_closed(*model, *turn), c.closed);
    }
}

// Face lists of the three solved puzzles at their default angles, drawn as the view
// draws a still puzzle: the stickers seen from there, by colour, and nothing that
// looks away; the Square-1 also keeps the dark caps of its middle layer (two for each
// middle side sticker, facing up and down) and the hidden top of its bottom layer.
struct FaceListCase {
    const char* type;
    double rot_x;
    double rot_y;
    // Sticker colours drawn (the puzzle's default colours), with their counts.
    std::map<std::string, int> colors;
    int caps;
};

class PuzzleFaceLists : public testing::TestWithParam<FaceListCase> {};

TEST_P(PuzzleFaceLists, a_still_puzzle_draws_the_stickers_that_face_the_viewer) {
    const FaceListCase& c = GetParam();
    const auto model = make_rigid_puzzle_model(c.type);
    if (std::string(c.type) == "square1") model->apply_move("z");
    const ViewParams view{400, 400, c.rot_x, c.rot_y, 1.0};
    const auto centres = face_piece_centres(*model);
    const auto list = build_puzzle_draw_list(c.type, model->get_render_faces(), 0.0, view, &centres);

    std::map<std::string, int> colors;
    int caps = 0;
    for (const PuzzleDrawFace& f : list) {
        if (f.generated) {
            ++caps;
            EXPECT_EQ(f.color, DARK_FACE_COLOR);
            continue;
        }
        ++colors[f.color];
        EXPECT_FALSE(f.dark);
    }
    EXPECT_EQ(colors, c.colors);
    EXPECT_EQ(caps, c.caps);

    // Without the piece centres nothing is left out: every sticker is drawn.
    const auto all = build_puzzle_draw_list(c.type, model->get_render_faces(), 0.0, view);
    std::size_t stickers = 0;
    for (const RenderFace& f : model->get_render_faces()) stickers += !is_dark_color(f.color);
    EXPECT_EQ(all.size(), stickers + static_cast<std::size_t>(c.caps));
}

INSTANTIATE_TEST_SUITE_P(
    Puzzles, PuzzleFaceLists,
    testing::Values(
        // U white, F green, R red: five stickers each.
        FaceListCase{"skewb", 30.0, -45.0, {{"#FFFFFF", 5}, {"#00FF00", 5}, {"#FF0000", 5}}, 0},
        // F green and R blue, nine each, seen slightly from above; D and L not.
        FaceListCase{"pyraminx", 20.0, -45.0, {{"#00FF00", 9}, {"#0000FF", 9}}, 0},
        // Turned by "z" as the view holds it: D yellow on top (8 pieces); on the
        // left the front side in the B red (3 + the middle cut by the slice plane
        // in 2 + 3), on the right the side at +x in the R green (3 + the unbroken
        // middle + 3); and the white top of the bottom layer, hidden behind the
        // middle layer. Six middle side stickers give twelve caps.
        FaceListCase{"square1", 30.0, -55.0, {{"#FFFF00", 8}, {"#FF0000", 8}, {"#00DD00", 7}, {"#FFFFFF", 8}}, 12}),
    [](const auto& info) { return std::string(info.param.type); });

}  // namespace
}  // namespace korvane
