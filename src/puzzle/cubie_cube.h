#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace korvane {

// The 3x3x3 on the level of pieces: which corner and edge sits in each position and how it is
// turned. Positions and pieces share the numbering below. A corner's orientation counts how far
// its U/D sticker is turned clockwise away from the U/D side of its position; an edge is flipped
// when its first sticker (U/D, or F/B for the middle-layer edges) is not on the first side of
// its position.
//
// Corners: URF UFL ULB UBR DFR DLF DBL DRB.  Edges: UR UF UL UB DR DF DL DB FR FL BL BR.
struct CubieCube {
    std::array<std::uint8_t, 8> cp{0, 1, 2, 3, 4, 5, 6, 7};
    std::array<std::uint8_t, 8> co{};
    std::array<std::uint8_t, 12> ep{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11};
    std::array<std::uint8_t, 12> eo{};

    bool operator==(const CubieCube&) const = default;

    // this state followed by b (the product a*b: b's moves applied after a's).
    CubieCube operator*(const CubieCube& b) const;
    void multiply_corners(const CubieCube& b);
    void multiply_edges(const CubieCube& b);
    CubieCube inverse() const;
    bool is_solved() const { return *this == CubieCube{}; }

    // Reachable from solved by face turns: twists sum to 0 mod 3, flips to 0 mod 2, and the two
    // permutation parities agree.
    bool is_reachable() const;
};

// Faces in the order of the 54-letter facelet text.
enum Face : int { FACE_U = 0, FACE_R = 1, FACE_F = 2, FACE_D = 3, FACE_L = 4, FACE_B = 5 };
inline constexpr char FACE_LETTERS[6] = {'U', 'R', 'F', 'D', 'L', 'B'};

// Face turns are numbered face * 3 + (quarter turns - 1): U U2 U' R R2 R' F ... B'.
inline constexpr int MOVE_COUNT = 18;
inline constexpr int move_face(int move) { return move / 3; }
inline constexpr int move_power(int move) { return move % 3 + 1; }
inline constexpr int move_axis(int move) { return move / 3 % 3; }
inline constexpr int inverse_move(int move) { return move - move % 3 + (2 - move % 3); }

// The cube state of one face turn.
const CubieCube& move_cube(int move);
// "U", "U2", "U'" ...
std::string_view move_name(int move);
// Blank-separated names.
std::string format_moves(const std::vector<int>& moves);
// Reads blank-separated face turns (U R F D L B with ', 2 or 2'); nothing for any other token.
std::optional<std::vector<int>> parse_moves(std::string_view text);
std::vector<int> invert_moves(const std::vector<int>& moves);
CubieCube apply_moves(CubieCube cube, const std::vector<int>& moves);

// Why a facelet text is not a cube.
enum class FaceletError {
    NONE = 0,
    WRONG_LENGTH,      // not 54 letters
    INVALID_LETTER,    // a letter other than U R F D L B
    DUPLICATE_CENTRE,  // two faces share a centre letter
    WRONG_COUNT,       // a letter that does not occur nine times
    INVALID_CORNER,    // three stickers that form no corner
    DUPLICATE_CORNER,  // a corner that occurs twice
    INVALID_EDGE,      // two stickers that form no edge
    DUPLICATE_EDGE,    // an edge that occurs twice
    TWISTED_CORNER,    // corner twists do not sum to 0 mod 3
    FLIPPED_EDGE,      // edge flips do not sum to 0 mod 2
    PARITY,            // corner and edge permutations of different parity
};

struct FaceletResult {
    std::optional<CubieCube> cube;
    FaceletError error = FaceletError::NONE;
};

// Reads the 54-letter text (faces U R F D L B, each row by row as seen from outside on the
// standard net). A letter stands for the face whose centre carries it, so a text of a
// whole-cube rotation reads as well.
FaceletResult cube_from_facelets(std::string_view facelets);
// The 54-letter text of a cube with U R F D L B centres.
std::string cube_to_facelets(const CubieCube& cube);

// The same state seen after turning the whole cube 120 degrees about the URF-DBL diagonal: what
// was on U is now on R, R's on F and F's on U. Its U/D axis is the original's F/B axis, which
// lets one search try a second axis. Solutions of the turned state map back with
// rotate_move_back.
CubieCube rotate_urf(const CubieCube& cube);
int rotate_move_back(int move);

// The 16 symmetries of the cube that keep its U/D axis: the quarter turns about it, the half
// turn that swaps U and D, and the mirror images of these. They act here on the permutations
// only (orientations are left solved), which is all that phase 2 looks at. Symmetry 0 is the
// identity; conjugate_permutation(conjugate_permutation(x, b), a) equals
// conjugate_permutation(x, symmetry_product(a, b)), and a face turn's conjugate is a face turn.
inline constexpr int UD_SYMMETRIES = 16;
CubieCube conjugate_permutation(const CubieCube& cube, int symmetry);
// The same with the orientations; slow (through the stickers), for building tables.
CubieCube conjugate_cube(const CubieCube& cube, int symmetry);
int symmetry_product(int a, int b);
int symmetry_inverse(int symmetry);

// Coordinates used by the two-phase search and its tables.
namespace coord {
inline constexpr int TWIST = 2187;         // orientation of corners 0..6
inline constexpr int FLIP = 2048;          // orientation of edges 0..10
inline constexpr int SLICE = 495;          // which positions the four middle-layer edges hold
inline constexpr int SLICE_SORTED = 11880; // those positions and the edges' order; < 24 in place
inline constexpr int CORNER_PERM = 40320;
inline constexpr int EDGE8_PERM = 40320;   // the eight U/D edges, once they are in the U/D layers
inline constexpr int SLICE_PERM = 24;

int twist(const CubieCube& c);
void set_twist(CubieCube& c, int value);
int flip(const CubieCube& c);
void set_flip(CubieCube& c, int value);
int slice_sorted(const CubieCube& c);
void set_slice_sorted(CubieCube& c, int value);
int corner_perm(const CubieCube& c);
void set_corner_perm(CubieCube& c, int value);
int edge8_perm(const CubieCube& c);
void set_edge8_perm(CubieCube& c, int value);
// Which of the eight U/D-layer positions hold the four U-layer corners (edges): 70 values,
// 0 when solved. Phase-2 turns keep both meaningful.
inline constexpr int COMB = 70;
int corner_comb(const CubieCube& c);
void set_corner_comb(CubieCube& c, int value);
int edge4_comb(const CubieCube& c);
void set_edge4_comb(CubieCube& c, int value);
// Full edge permutation (12!), used to draw random states.
inline constexpr std::int64_t EDGE_PERM = 479001600;
void set_edge_perm(CubieCube& c, std::int64_t value);
}  // namespace coord

}  // namespace korvane
