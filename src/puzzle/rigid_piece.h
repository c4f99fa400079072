#pragma once

#include "core/geometry.h"
#include "puzzle/rigid_math.h"

#include <optional>
#include <string>
#include <vector>

namespace korvane {

class RotationGroup;

// The colour of inner faces, which no sticker shows.
inline constexpr const char* DARK_FACE_COLOR = "#202020";

// One polygon to draw: its corners in puzzle coordinates and its colour.
struct RenderFace {
    std::vector<Vec3> vertices;
    std::string color;
    friend bool operator==(const RenderFace&, const RenderFace&) = default;
};

// One rigid piece of a Square-1, Skewb or Pyraminx: polygons in its own frame that
// turn as a whole. The fields are plain data so that views and table builders
// read them directly; the models change them only through their moves.
struct RigidPiece {
    // Corner points in the piece's own frame, fixed after creation.
    std::vector<Vec3> vertices;
    // Each face as indices into vertices, in drawing order.
    std::vector<std::vector<int>> faces_indices;
    // One colour per face, same order; DARK_FACE_COLOR for inner faces. A face
    // without an entry is drawn dark.
    std::vector<std::string> face_colors;
    // Added after the rotation. Every model builds its pieces around the origin,
    // so this stays the origin.
    Vec3 position;
    // The accumulated rotation.
    Mat3 rotation = identity_matrix();
    // Index of rotation in the owning model's rotation group (0 = unturned), or
    // -1 once transform() turned the piece by a matrix from outside the group.
    int orientation = 0;

    // The colour of face i, or DARK_FACE_COLOR for a face without one.
    const std::string& face_color(std::size_t face) const;
    // The mean of the vertices in the own frame.
    Vec3 local_center() const;
    // The mean of the vertices as the piece now stands (rotation and position applied).
    Vec3 center() const;
    // The mean of face i's vertices as the piece now stands.
    Vec3 face_center(std::size_t face) const;

    // position := M·position; rotation := M·rotation, orthonormalised again so
    // that many turns never distort the piece. Leaves the rotation group.
    void transform(const Mat3& m);
    // The same by element g of the piece's rotation group, exactly: the new
    // rotation is a member of the group, looked up in its product table.
    void turn_in_group(const RotationGroup& group, int g);

    // Each face in order: every vertex becomes rotation·v + position, then
    // animation·(that) when an animation matrix is given.
    std::vector<RenderFace> get_render_faces(const std::optional<Mat3>& animation = std::nullopt) const;
    void append_render_faces(std::vector<RenderFace>& out, const std::optional<Mat3>& animation) const;
};

}  // namespace korvane
