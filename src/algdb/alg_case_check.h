// What a built-in algorithm does, read off the start state its case shows:
// the solved puzzle with the inverse of the algorithm applied. The generator of
// the built-in set and its checks share these readings, so both speak of one
// and the same case.
#pragma once

#include "puzzle/cubie_cube.h"
#include "puzzle/nxn_cube_model.h"
#include "puzzle/skewb_model.h"
#include "puzzle/square1_solver.h"

#include <array>
#include <cstdint>

#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace korvane::algcase {

// Blank-separated tokens of a moves text.
std::vector<std::string> tokens(std::string_view moves);

// Every token is a move of the NxNxN notation.
bool cube_tokens_valid(std::string_view moves);

// A solved cube of size n in the default colours with the inverse of moves applied.
NxNCubeModel cube_start_model(int n, std::string_view moves);

// The 3x3x3 state of a model of size 3, read against its centres (so a
// whole-cube rotation or slice turn left in the state does not count);
// nothing when the stickers form no cube.
std::optional<CubieCube> cube3_of(const NxNCubeModel& model);
std::optional<CubieCube> start_cube3(std::string_view moves);

// The corners of a 2x2x2 model as a 3x3x3 state (edges solved), the whole
// cube turned so that its DBL corner is home; nothing when no turn does.
std::optional<CubieCube> cube2_of(const NxNCubeModel& model);
std::optional<CubieCube> start_cube2(std::string_view moves);

bool pieces_solved(const CubieCube& c, const std::vector<int>& corners, const std::vector<int>& edges);
// The D cross: edges DR DF DL DB.
bool cross_solved(const CubieCube& c);
// The first two layers: the D corners, the D edges and the middle-layer edges.
bool f2l_solved(const CubieCube& c);
// All of the first two layers but the front-right pair (DFR, FR).
bool f2l_but_fr_solved(const CubieCube& c);
// The two Roux blocks: the D corners and DR DL FR FL BL BR.
bool f2b_solved(const CubieCube& c);
// The four D corners.
bool d_layer_corners_solved(const CubieCube& c);
bool ll_corners_oriented(const CubieCube& c);
bool ll_edges_oriented(const CubieCube& c);

// Parts of the last layer that a case key looks at.
enum : int { LL_CO = 1, LL_CP = 2, LL_EO = 4, LL_EP = 8 };

// The last layer's parts as a text, the least over a U turn before and after
// the state: cases that differ by an AUF share their key.
std::string ll_key(const CubieCube& c, int parts);

// The corner orientation shape of the last layer, as the COLL/ZBLL/CLL sets
// name it: "O" (oriented), "S", "AS", "L", "U", "T", "Pi" or "H"; "" for a
// state whose last-layer corners do not hold the last-layer pieces.
std::string corner_shape(const CubieCube& c);

// The cycle types of the last layer's corners and edges, each as the sorted
// lengths of its cycles above 1 ("" for none, "2", "2+2", "3", "4"), for every
// U turn after the state: "c:<corners>|e:<edges>".
std::set<std::string> ll_cycle_types(const CubieCube& c);

// Where the front-right pair stands: the DFR corner's position and twist and
// the FR edge's position and flip, the least over a U turn before the state.
std::string fr_pair_key(const CubieCube& c);

// ---- Big cubes and the Roux blocks, read off the stickers -----------------

// Every face's inner stickers show one colour.
bool centres_solved(const NxNCubeModel& m);
// The D face and rows 1..n-1 of the side faces show their centre colours.
bool big_f2l_solved(const NxNCubeModel& m);
// The U face shows one colour.
bool u_face_one_colour(const NxNCubeModel& m);
// Edges (of the twelve) whose stickers on each of their two faces do not all
// show one colour.
int unpaired_edges(const NxNCubeModel& m);
// Of the four U-layer edges, how many show a colour other than the U centre's
// on U (read at the first inner sticker).
int ll_edges_flipped(const NxNCubeModel& m);
// The last layer's order read off the side stickers of an oriented last layer
// (corners and edges, each as a piece number of cubie_cube.h); the order of
// the first two layers is left solved. Nothing when a piece reads as none.
std::optional<CubieCube> ll_order(const NxNCubeModel& m);
// A cube case up to turns of one layer before and after it: the least sticker
// text over the start states of "turn^a moves turn^b", a and b from 0 to 3.
std::string cube_case_key_up_to(int n, std::string_view moves, std::string_view turn);
// Last six edges (3x3x3): of the UF, UB, UL, UR, DF and DB edges, how many show
// neither U's nor D's colour on U or D, read once an M turn at most has brought
// U's or D's centre to the top.
int lse_bad_edges(const NxNCubeModel& m);
// UL and UR stand home once a U turn brings the U-layer corners home.
bool lse_ulur_placed(const NxNCubeModel& m);
// Roux blocks on a 3x3x3: the left (first) block and the right (second) one,
// each as its stickers on L or R, D, F and B showing one colour per face.
bool roux_block_solved(const NxNCubeModel& m, bool left);

// ---- Rigid puzzles (Pyraminx, Skewb) ---------------------------------------------

// A state of a rigid puzzle (each piece's orientation index, as
// orientation_state gives it) seen turned or mirrored by the orthogonal map t:
// the piece of each home goes to the home t takes it to, turned by t·R·t⁻¹.
std::vector<std::uint8_t> rigid_transformed(const RigidPuzzleModel& solved, const std::vector<std::uint8_t>& s, const Mat3& t);
// A state up to the viewpoint: the least text of it seen turned by each
// rotation of the puzzle's group.
std::string rigid_view_key(const RigidPuzzleModel& solved, const std::vector<std::uint8_t>& s);

// ---- Skewb --------------------------------------------------------------------

// Each piece's orientation index in SkewbModel's piece order.
using SkewbOrientations = std::array<std::uint8_t, SkewbModel::PIECE_COUNT>;
SkewbOrientations skewb_orientations(const RigidPuzzleModel& m);

// A Skewb state up to a turn of the whole puzzle, as far as the eye can tell:
// every piece taken against the first corner, each corner by its orientation
// and each centre only by the face it stands on (a centre's spin shows nothing).
std::string skewb_case_key(const SkewbOrientations& s);
// Every piece stands as the first corner does (the spin of a centre aside).
bool skewb_solved(const SkewbOrientations& s);
// Some face's centre and its four corners stand as one piece.
bool skewb_layer_solved(const SkewbOrientations& s);
// The corners all stand as one, and so many centres are off their faces.
int skewb_centres_off_with_corners_home(const SkewbOrientations& s);

// The start state of a Skewb algorithm in the Sarah notation, shorthands expanded.
SkewbModel skewb_start(std::string_view moves);
// A Skewb case up to the viewpoint: the least skewb_case_key over the 24
// whole-puzzle turns g of the start state of "g moves g'". A case seen with
// another face down or turned about its solved face is the same case.
std::string skewb_class_key(std::string_view moves);
// The state seen in a mirror (left and right exchanged).
SkewbOrientations skewb_mirrored(const SkewbOrientations& s);
// skewb_class_key of a state.
std::string skewb_state_class_key(const SkewbOrientations& s);
// A case with its mirror image, its inverse (the case the reversed algorithm
// solves) and the mirror of that: the least of their class keys.
std::string skewb_family_key(std::string_view moves);
// A case with a layer solved, seen with a solved layer down: how many of the
// four upper corners stand turned against it (0, 2 or 4), and the faces the
// five other centres stand on, as one text. Both are taken at their least over
// the viewpoints that keep a solved layer down, so they do not depend on how
// the puzzle is held. Cases of one centre pattern and corner count share a
// number in the Skewb list. centres is empty when no layer is solved.
struct SkewbLayerView {
    int corners_off = 0;
    std::string centres;
};
SkewbLayerView skewb_layer_view(const SkewbOrientations& s);

// ---- Square-1 -------------------------------------------------------------------

// The Square-1 moves as this program's solver and views read them; derived once.
const Square1Puzzle& square1_puzzle();

// The start state of a Square-1 case as the tab shows it: the solved puzzle in
// the hold a view takes after a reset ("z"), then the inverse of moves, read
// into slots. Nothing when a piece stands between slots.
std::optional<Square1State> square1_start(std::string_view moves);

// A layer's shape, one of the 29: "Star"; "Pair", "4-1", "3-2" (five corners,
// named by the runs of corners between the two edges); "Square", "Kite",
// "Barrel", "Scallop", "Shield", "Mushroom", "Left Fist", "Right Fist", "Left
// Pawn", "Right Pawn"; the three-corner and two-corner layers by their runs of
// edges ("2-2-2", "3-2-1", "Left 4-2", ..., "4-4", "8"). Each layer is read
// clockwise as seen facing it (the way "(1,0)" and "(0,1)" turn them), so a
// chiral shape keeps its name when the puzzle is turned over.
std::string square1_layer_shape(const Square1State& s, bool top);
// The 29 names in the order above.
const std::vector<std::string>& square1_layer_shape_names();
// "<top> / <bottom>", e.g. "Kite / Kite".
std::string square1_shape_name(const Square1State& s);
// Both layers square (the middle layer aside).
bool square1_cube_shape(const Square1State& s);

// The corner orientation case of a cube shape: which corners stand in the
// other layer. One wrong corner in each layer is "3-1", three "1-3", all four
// "0-4"; two in each: "2-2" when they are neighbours in both layers, otherwise
// "<top> / <bottom>" of "Adj" and "Opp". "" when the corners are home or the
// puzzle is no cube.
std::string square1_co_name(const Square1State& s);
// The corner order of a cube shape whose corners and edges all stand in their
// own layers: "<top> / <bottom>", each "Solved", "Adj" (two neighbours swapped,
// up to a turn of the layer) or "Opp" (two opposite ones). "" otherwise or when
// both are solved.
std::string square1_cp_name(const Square1State& s);
// The edge order of a cube shape whose corners are solved up to a quarter turn
// of each layer and whose edges stand in their own layers: "<top> / <bottom>",
// each "Solved", "Ua" (three edges cycled counter-clockwise), "Ub" (clockwise),
// "H", "Z", "Adj", "Opp", "Oa", "Ob" (all four edges one place on,
// counter-clockwise or clockwise) or "W" (the other four-cycles). "" otherwise,
// when both are solved, or when the two layers differ in parity (a parity case).
std::string square1_ep_name(const Square1State& s);

}  // namespace korvane::algcase
