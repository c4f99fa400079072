#pragma once

// Pure geometry of the NxNxN cube view: sticker slots, the layers a move shows
// turning, and the projected, depth-sorted draw list. No widget headers, so the
// tests check every rule without pixels.

#include "core/geometry.h"
#include "puzzle/nxn_cube_model.h"

#include <array>
#include <cstddef>
#include <optional>
#include <string_view>
#include <vector>

namespace korvane {

// One sticker place on the cube surface, in cube coordinates (-1..+1 on each
// axis; x right, y up, z toward the viewer).
struct StickerSlot {
    char face = 'U';
    std::array<Vec3, 4> verts;
    Vec3 center;
    int axis = 0;  // coordinate axis of the face normal: 0 x, 1 y, 2 z
};

// The 6·n·n slots face by face (U, L, F, R, B, D), each face row by row, so slot i
// shows entry i of a StickerState. gap is the piece gap fraction (0 = touching
// stickers). Throws std::invalid_argument for a size outside 2..7, before any
// arithmetic on it.
std::vector<StickerSlot> build_sticker_slots(int n, double gap);

// How a move is shown turning: about which axis, by which full angle (degrees,
// right-handed about the positive axis).
struct TurnAxis {
    int axis = 0;
    double angle_deg = 0.0;
};

// Nothing for a token that is no move.
std::optional<TurnAxis> turn_axis(const ParsedMove& move);

// The set of slots a move shows turning: open intervals on the turn axis; a slot
// turns when its centre coordinate lies strictly inside one of them.
struct TurnSelection {
    struct Interval {
        double lo;
        double hi;
    };
    int axis = 0;
    std::vector<Interval> intervals;

    bool contains(double coord) const;
    bool contains(const Vec3& point) const;
};

// Nothing for a token that is no move. A selection may be empty (M on a 2x2x2).
std::optional<TurnSelection> turn_selection(const ParsedMove& move, int n);

// Indices of the slots that the move shows turning, ascending.
std::vector<int> turning_slots(const std::vector<StickerSlot>& stickers, const ParsedMove& move, int n);

// Rodrigues' formula: the right-handed rotation by angle_deg about a unit axis.
Mat3 rotation_matrix(const Vec3& unit_axis, double angle_deg);
Mat3 mat_mul(const Mat3& a, const Mat3& b);
// The view rotation: about y by rot_y_deg, then about x by rot_x_deg.
Mat3 view_rotation(double rot_x_deg, double rot_y_deg);

struct ViewParams {
    int width = 0;
    int height = 0;
    double rot_x = 0.0;
    double rot_y = 0.0;
    double scale = 1.0;
};

// The part-turned move of a repaint: the token and the shown fraction of its angle.
struct AnimationParams {
    std::string_view move;
    double progress = 0.0;
};

// One polygon of the draw list: the slot it shows, its four screen corners in
// whole pixels, and the depth (z of the rotated centre) it was sorted by.
struct DrawPolygon {
    int slot = 0;
    std::array<std::array<int, 2>, 4> points{};
    double depth = 0.0;
};

// The polygons of one repaint, farthest first. Slots whose index is not below
// state_size are left out, so a short state never fails the repaint. n is the
// size the move's layers are chosen for.
std::vector<DrawPolygon> build_draw_list(const std::vector<StickerSlot>& stickers,
                                         std::size_t state_size, int n, const ViewParams& view,
                                         const std::optional<AnimationParams>& animation = std::nullopt);

}  // namespace korvane
