// The special-puzzle draw list painted in its order against a depth-buffer
// picture of the same faces: wherever the painter shows a colour that the nearest
// face along the view ray does not have, a farther face was drawn over a nearer
// one.
#include "view3d/puzzle_geometry.h"

#include "puzzle/rigid_puzzle_factory.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <sstream>
#include <utility>
#include <string>
#include <vector>

namespace korvane {
namespace {

constexpr int SIDE = 200;
// Depths this close (model units) are one plane.
constexpr double SAME_PLANE = 1e-6;

using Point = std::array<double, 2>;

bool inside_convex(const std::vector<Point>& poly, double x, double y) {
    int sign = 0;
    for (std::size_t i = 0; i < poly.size(); ++i) {
        const Point& a = poly[i];
        const Point& b = poly[(i + 1) % poly.size()];
        const double c = (b[0] - a[0]) * (y - a[1]) - (b[1] - a[1]) * (x - a[0]);
        if (c == 0.0) continue;
        const int s = c > 0 ? 1 : -1;
        if (sign != 0 && s != sign) return false;
        sign = s;
    }
    return sign != 0;
}

// One face of the reference picture: its screen polygon and the plane it lies in
// after the view rotation.
struct PlaneFace {
    std::vector<Point> points;
    Vec3 normal;
    double d = 0.0;
    std::string color;
};

// Every face the view draws for this state, as planes: the model's faces (the Skewb
// without its dark inner faces) and the Square-1 caps, the moving ones turned.
std::vector<PlaneFace> reference_faces(const std::string& type, const std::vector<RenderFace>& faces,
                                       const ViewParams& view, const FaceTurn* turn) {
    std::vector<RenderFace> all;
    std::vector<bool> moving;
    for (std::size_t i = 0; i < faces.size(); ++i) {
        if (type == "skewb" && is_dark_color(faces[i].color)) continue;
        all.push_back(faces[i]);
        moving.push_back(turn && turn->moving[i]);
    }
    if (type == "square1") {
        for (std::size_t i = 0; i < faces.size(); ++i) {
            if (is_dark_color(faces[i].color) || !spans_middle(faces[i])) continue;
            for (RenderFace& cap : square1_caps(faces[i])) {
                all.push_back(std::move(cap));
                moving.push_back(turn && turn->moving[i]);
            }
        }
    }
    for (std::size_t i = 0; i < all.size(); ++i)
        if (moving[i])
            for (Vec3& v : all[i].vertices) v = mat_mul_vec(turn->rotation, v);
    const Mat3 rot = view_rotation(view.rot_x, view.rot_y);
    const double scale = std::min(view.width, view.height) / 3.5 * view.scale;
    std::vector<PlaneFace> out;
    for (const RenderFace& f : all) {
        PlaneFace p;
        p.color = f.color;
        std::vector<Vec3> v;
        for (const Vec3& m : f.vertices) {
            v.push_back(mat_mul_vec(rot, m));
            p.points.push_back({view.width / 2.0 + v.back().x * scale, view.height / 2.0 - v.back().y * scale});
        }
        const Vec3 a = v[0];
        const Vec3 b = v[1];
        const Vec3 c = v[2];
        const Vec3 u{b.x - a.x, b.y - a.y, b.z - a.z};
        const Vec3 w{c.x - a.x, c.y - a.y, c.z - a.z};
        p.normal = {u.y * w.z - u.z * w.y, u.z * w.x - u.x * w.z, u.x * w.y - u.y * w.x};
        p.d = -(p.normal.x * a.x + p.normal.y * a.y + p.normal.z * a.z);
        out.push_back(std::move(p));
    }
    return out;
}

// Pixels where the painted list shows another colour than the depth buffer, counted
// only where all eight neighbours are wrong as well: a blob of the wrong face, not
// the one-pixel seams along edges, nor the slits the caps leave at the rim.
int wrong_blob_pixels(const std::string& type, const std::vector<RenderFace>& faces, const ViewParams& view,
                      const FaceTurn* turn, const std::vector<PuzzleDrawFace>& drawn) {
    const auto reference = reference_faces(type, faces, view, turn);
    const double scale = std::min(view.width, view.height) / 3.5 * view.scale;
    std::vector<char> wrong(static_cast<std::size_t>(view.width * view.height), 0);
    for (int y = 0; y < view.height; ++y) {
        for (int x = 0; x < view.width; ++x) {
            const double px = x + 0.5;
            const double py = y + 0.5;
            const double mx = (px - view.width / 2.0) / scale;
            const double my = (view.height / 2.0 - py) / scale;
            // Faces in one plane tie: the painter may show any of them.
            std::vector<std::pair<double, const std::string*>> hits;
            double nearest_z = -std::numeric_limits<double>::infinity();
            for (const PlaneFace& f : reference) {
                if (std::abs(f.normal.z) < 1e-12 || !inside_convex(f.points, px, py)) continue;
                const double z = -(f.normal.x * mx + f.normal.y * my + f.d) / f.normal.z;
                hits.push_back({z, &f.color});
                nearest_z = std::max(nearest_z, z);
            }
            const std::string* painted = nullptr;
            for (const PuzzleDrawFace& f : drawn)
                if (inside_convex(f.points, px, py)) painted = &f.color;
            bool same = hits.empty() && !painted;
            for (const auto& [z, color] : hits) same = same || (painted && z > nearest_z - SAME_PLANE && *color == *painted);
            wrong[static_cast<std::size_t>(y * view.width + x)] = !same;
        }
    }
    int blobs = 0;
    for (int y = 1; y + 1 < view.height; ++y) {
        for (int x = 1; x + 1 < view.width; ++x) {
            bool all = true;
            for (int dy = -1; dy <= 1 && all; ++dy)
                for (int dx = -1; dx <= 1 && all; ++dx) all = wrong[static_cast<std::size_t>((y + dy) * view.width + x + dx)];
            blobs += all;
        }
    }
    return blobs;
}

struct DrawOrderCase {
    const char* name;
    const char* type;
    double rot_x;
    double rot_y;
    const char* scramble;
    // A turn shown part-way (none: the puzzle is still).
    const char* turn;
    double progress;
};

class PuzzleDrawOrder : public testing::TestWithParam<DrawOrderCase> {};

TEST_P(PuzzleDrawOrder, nearer_faces_cover_farther_ones) {
    const DrawOrderCase& c = GetParam();
    auto model = make_rigid_puzzle_model(c.type);
    const std::string type = c.type;
    if (type == "square1") {
        model->apply_move("z");
        model->apply_scramble(c.scramble);
    } else {
        std::istringstream in(c.scramble);
        for (std::string move; in >> move;) model->apply_move(move, "wca");
    }
    const ViewParams view{SIDE, SIDE, c.rot_x, c.rot_y, 1.0};
    const std::vector<RenderFace> faces = model->get_render_faces();
    std::vector<PuzzleDrawFace> drawn;
    std::optional<FaceTurn> turn;
    if (c.turn) {
        const auto animation = model->get_move_animation(c.turn, "wca");
        ASSERT_TRUE(animation.has_value());
        turn = FaceTurn{animation->matrix(c.progress), faces_of_pieces(*model, animation->affected_pieces)};
        // As the view draws it: stickers looking away left out while the turn keeps
        // the surface closed.
        const auto centres = face_piece_centres(*model);
        drawn = build_puzzle_draw_list(type, faces, 0.0, view,
                                       turn_keeps_surface_closed(*model, *animation) ? &centres : nullptr, &*turn);
    } else {
        const auto centres = face_piece_centres(*model);
        drawn = build_puzzle_draw_list(type, faces, 0.0, view, &centres);
    }
    EXPECT_EQ(wrong_blob_pixels(type, faces, view, turn ? &*turn : nullptr, drawn), 0);
}

// Scrambles of the generator's kind; the Square-1 ones can be done in the "z" hold.
constexpr const char* SQ1_A = "(-2,-3) / (5,-4) / (3,3) / (4,-2) / (0,-1) / (-3,6) / (0,-3) / (3,3)";
constexpr const char* SQ1_B =
    "(1,5) / (-3,6) / (6,-3) / (3,5) / (-5,4) / (3,2) / (6,4) / (0,5) / (-2,6) / (-2,-4) / (2,3) / (0,-1)";
// Ends where a slash follows in SQ1_A, so the slice can turn.
constexpr const char* SQ1_A_TO_SLASH = "(-2,-3) / (5,-4) / (3,3) / (4,-2)";
constexpr const char* SKEWB_A = "R U R' U L B L B' U B' L";
constexpr const char* PYRAMINX_A = "R U' R' U R B L l' b";

INSTANTIATE_TEST_SUITE_P(
    Puzzles, PuzzleDrawOrder,
    testing::Values(
        // The depth of a whole face alone drew a cap of the back rim over the right
        // side of the solved Square-1 at its default angles.
        DrawOrderCase{"square1_solved", "square1", 30.0, -55.0, "", nullptr, 0.0},
        DrawOrderCase{"square1_a", "square1", 30.0, -55.0, SQ1_A, nullptr, 0.0},
        DrawOrderCase{"square1_b", "square1", 30.0, -55.0, SQ1_B, nullptr, 0.0},
        DrawOrderCase{"square1_b_from_below", "square1", -35.0, 20.0, SQ1_B, nullptr, 0.0},
        DrawOrderCase{"square1_top_turning", "square1", 30.0, -55.0, SQ1_A, "(1,0)", 0.5},
        DrawOrderCase{"square1_bottom_turning_from_below", "square1", -35.0, 20.0, SQ1_B, "(0,-2)", 0.6},
        DrawOrderCase{"square1_slice_turning", "square1", 30.0, -55.0, SQ1_A_TO_SLASH, "/", 0.3},
        DrawOrderCase{"square1_whole_turning", "square1", 30.0, -55.0, SQ1_A, "x", 0.35},
        DrawOrderCase{"skewb_solved", "skewb", 30.0, -45.0, "", nullptr, 0.0},
        DrawOrderCase{"skewb_a", "skewb", 30.0, -45.0, SKEWB_A, nullptr, 0.0},
        DrawOrderCase{"skewb_a_from_below", "skewb", -60.0, 130.0, SKEWB_A, nullptr, 0.0},
        DrawOrderCase{"skewb_turning", "skewb", 30.0, -45.0, SKEWB_A, "R", 0.4},
        DrawOrderCase{"skewb_whole_turning", "skewb", 30.0, -45.0, SKEWB_A, "y", 0.3},
        DrawOrderCase{"pyraminx_solved", "pyraminx", 20.0, -45.0, "", nullptr, 0.0},
        DrawOrderCase{"pyraminx_a", "pyraminx", 20.0, -45.0, PYRAMINX_A, nullptr, 0.0},
        DrawOrderCase{"pyraminx_a_from_below", "pyraminx", -40.0, 100.0, PYRAMINX_A, nullptr, 0.0},
        DrawOrderCase{"pyraminx_turning", "pyraminx", 20.0, -45.0, PYRAMINX_A, "U", 0.5},
        DrawOrderCase{"pyraminx_whole_turning", "pyraminx", 20.0, -45.0, PYRAMINX_A, "[r]", 0.5}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace korvane
