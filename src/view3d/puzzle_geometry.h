#pragma once

// Pure geometry of the special-puzzle view (Square-1, Skewb, Pyraminx): from the
// render faces a model hands out to the projected, depth-sorted polygons of one
// repaint. No widget headers, so the tests check every rule without pixels.

#include "puzzle/rigid_piece.h"
#include "puzzle/rigid_puzzle_model.h"
#include "view3d/cube_geometry.h"

#include <array>
#include <string>
#include <string_view>
#include <vector>

namespace korvane {

// Inner faces and the view's own caps: drawn without an outline, never shrunk by
// the piece gap, and left out altogether on the Skewb. "#202020", "#000000",
// "#101010" or "#303030" in any letter case.
bool is_dark_color(std::string_view color);

// Whether a face's vertices lie both below y = -0.01 and above y = +0.01: a side
// sticker of the Square-1 middle layer.
bool spans_middle(const RenderFace& face);

// The two dark caps of such a side face, upper first. The middle halves have no
// top or bottom faces of their own, so without these the layer would look hollow
// from above once the top is turned away. Each cap is an edge of the face (its
// vertices sorted by y, highest first: the first half is the upper edge) pulled in
// to 0.98 in x and z, closed by the point on the vertical axis at the edge's mean
// height.
std::array<RenderFace, 2> square1_caps(const RenderFace& side);

// The face shrunk about the mean of its vertices by factor (1.0 leaves it).
RenderFace shrink_face(const RenderFace& face, double factor);

// One polygon of a special-puzzle repaint, in screen pixels (floating point).
struct PuzzleDrawFace {
    std::vector<std::array<double, 2>> points;
    std::string color;
    bool dark = false;
    // A cap the view added (Square-1 only).
    bool generated = false;
    // 0.7 x the nearest vertex z + 0.3 x the mean z after the view rotation (larger
    // is nearer), plus 0.15 for a Square-1 middle side sticker so that it covers the
    // caps it touches. The first key of the drawing order.
    double depth = 0.0;
};

// For each render face of model, in the same order, the centre of the piece it
// belongs to: the inside of that face, from which the view tells which way the
// face looks.
std::vector<Vec3> face_piece_centres(const RigidPuzzleModel& model);

// A turn shown part-way: the rotation it has reached and, for each render face,
// whether the face's piece turns.
struct FaceTurn {
    Mat3 rotation;
    std::vector<bool> moving;
};
// For each render face of model, whether its piece is one of pieces.
std::vector<bool> faces_of_pieces(const RigidPuzzleModel& model, const std::vector<int>& pieces);
// Whether the stickers still close the surface while turn is shown part-way: it
// turns the whole puzzle, or it is a Square-1 layer turn (about the vertical axis),
// which turns a closed layer against closed layers.
bool turn_keeps_surface_closed(const RigidPuzzleModel& model, const MoveAnimation& turn);

// The polygons of one repaint, in drawing order, from the model's faces as the
// pieces stand. puzzle_type chooses the puzzle's own rules: "square1" adds the
// middle-layer caps and pulls in its dark horizontal faces, "skewb" drops its dark
// inner faces. piece_gap above 0 shrinks every sticker (not dark, not generated)
// about its own centre by 1 - piece_gap. Faces with fewer than 3 vertices are left
// out. turn, when given (one flag per face), draws the moving faces, and the caps
// made from them, turned by its rotation.
//
// The faces are sorted by depth, farthest first (stable); then, wherever two faces
// overlap on the screen and the one sorted later lies behind the other there, the
// nearer one moves after it. A depth taken over a whole face cannot order a long
// face against a short one beside it (a Square-1 cap reaching from the back rim to
// the axis would cover the front stickers of the top layer), so the overlap
// decides; faces that overlap nothing keep the depth order.
//
// piece_centres (one per face, see face_piece_centres; a moving piece's centre is
// turned with it) says that the stickers as drawn close the puzzle's surface: a
// still puzzle, or a turn that moves whole closed parts (a whole-puzzle turn, a
// Square-1 layer turn). A sticker facing away from the viewer is then hidden behind
// the front of that surface, so it is left out (it would be most of the fill). Do
// not pass them for a turn that opens the surface (a Skewb or Pyraminx turn, a
// Square-1 slice): the viewer looks into the opening there. Dark faces and caps are
// always kept: they show through the small gaps the caps leave at the rim.
std::vector<PuzzleDrawFace> build_puzzle_draw_list(std::string_view puzzle_type, const std::vector<RenderFace>& faces,
                                                   double piece_gap, const ViewParams& view,
                                                   const std::vector<Vec3>* piece_centres = nullptr,
                                                   const FaceTurn* turn = nullptr);

}  // namespace korvane
