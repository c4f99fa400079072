/*
 * Tests for the cube held as pieces: its turns, facelet text, integer coordinates, move text and
 * symmetries. Turns and their products are held against the separate 3x3x3 sticker model, while
 * the other parts are mostly checked by round trips and algebraic laws. Scrambled cubes are
 * products of random turns from fixed seeds, so a failure repeats on the next run. The tests share
 * no changing state and can run in any order.
 */
#include "two_phase_test_util.h"

#include "puzzle/cubie_cube.h"
#include "puzzle/nxn_cube_model.h"

#include <gtest/gtest.h>

#include <random>

namespace korvane {
namespace {

// Nine letters a face, faces in the order U R F D L B, so an index is 9 * face + 3 * row + column.
// F row 0 column 1 is 18 + 0 + 1 = 19, and the centres sit at offset 4 of each face.
const std::string SOLVED = "UUUUUUUUURRRRRRRRRFFFFFFFFFDDDDDDDDDLLLLLLLLLBBBBBBBBB";

// The cube is reached from solved, so it is reachable by construction. When moves is given, the
// turns are appended in the order made, without clearing the vector first.
CubieCube random_sequence_cube(std::mt19937_64& rng, int length, std::vector<int>* moves = nullptr) {
    CubieCube c;
    for (int i = 0; i < length; ++i) {
        int m = static_cast<int>(rng() % MOVE_COUNT);
        if (moves) moves->push_back(m);
        // The new turn goes on the right: a product applies its left factor first. With the
        // factors exchanged, the cube would no longer match the recorded moves.
        c = c * move_cube(m);
    }
    return c;
}

TEST(TwoPhaseCubie, face_turns_match_the_sticker_model) {
    // The piece model's stickers after each turn must be what the 3x3x3 model shows.
    for (int m = 0; m < MOVE_COUNT; ++m) {
        SCOPED_TRACE(std::string(move_name(m)));
        NxNCubeModel model(3);
        model.apply_move(move_name(m));
        EXPECT_EQ(cube_to_facelets(move_cube(m)), test::facelets_of_model(model));
    }
}

// Single turns cannot show a wrong order of composition; sequences of 30 can. The model gets the
// turns as text, so format_moves is tested along with the product.
TEST(TwoPhaseCubie, move_sequences_match_the_sticker_model) {
    std::mt19937_64 rng(7);
    for (int round = 0; round < 20; ++round) {
        std::vector<int> moves;
        CubieCube c = random_sequence_cube(rng, 30, &moves);
        NxNCubeModel model(3);
        model.apply_scramble(format_moves(moves));
        EXPECT_EQ(cube_to_facelets(c), test::facelets_of_model(model));
        EXPECT_TRUE(c.is_reachable());
    }
}

TEST(TwoPhaseCubie, quarter_turn_algebra) {
    // Each face has three consecutive moves: quarter turn, half turn, inverse quarter turn. A step
    // of 3 therefore visits the quarter turns, with m + 1 as q * q and m + 2 as q * q * q; for R
    // these are 3, 4 and 5.
    for (int m = 0; m < MOVE_COUNT; m += 3) {
        const CubieCube& q = move_cube(m);
        EXPECT_EQ(q * q, move_cube(m + 1));
        EXPECT_EQ(q * q * q, move_cube(m + 2));
        EXPECT_TRUE((q * q * q * q).is_solved());
        EXPECT_TRUE((q * move_cube(inverse_move(m))).is_solved());
    }
    std::mt19937_64 rng(11);
    CubieCube c = random_sequence_cube(rng, 40);
    EXPECT_TRUE((c * c.inverse()).is_solved());
    EXPECT_TRUE((c.inverse() * c).is_solved());
}

TEST(TwoPhaseCubie, facelet_text_round_trip) {
    EXPECT_EQ(cube_to_facelets(CubieCube{}), SOLVED);
    std::mt19937_64 rng(3);
    for (int round = 0; round < 50; ++round) {
        CubieCube c = random_sequence_cube(rng, 25);
        FaceletResult back = cube_from_facelets(cube_to_facelets(c));
        // Must be an ASSERT, since the next line dereferences the optional.
        ASSERT_TRUE(back.cube);
        EXPECT_EQ(*back.cube, c);
    }
}

TEST(TwoPhaseCubie, letters_follow_the_centres) {
    // Renaming the colours consistently (as a whole-cube rotation does) names the same cube.
    std::mt19937_64 rng(5);
    CubieCube c = random_sequence_cube(rng, 25);
    std::string text = cube_to_facelets(c);
    const std::string from = "URFDLB", to = "FULBRD";
    // Each letter is looked up once from its old value, so a U becomes F and is not then carried
    // on to L. As to holds six different letters, no two colours merge and the counts stay at
    // nine.
    for (char& ch : text) ch = to[from.find(ch)];
    FaceletResult back = cube_from_facelets(text);
    ASSERT_TRUE(back.cube);
    EXPECT_EQ(*back.cube, c);
}

// Swapping two stickers keeps nine of each letter, so the text gets past the count check and
// reaches the checks on pieces. The text is taken by value, which leaves SOLVED as it was.
std::string with_swap(std::string text, int a, int b) {
    std::swap(text[a], text[b]);
    return text;
}

std::string with_letter(std::string text, int at, char letter) {
    text[at] = letter;
    return text;
}

TEST(TwoPhaseCubie, invalid_facelet_texts_fail_with_their_reason) {
    CubieCube duplicate_corner;
    duplicate_corner.cp = {0, 0, 2, 3, 4, 5, 6, 6};  // two URF, two DBL, colour counts intact
    CubieCube duplicate_edge;
    // Edge 0 stands in for 2 and edge 6 for 4. As with the corners above, the doubled pieces bring
    // the same colours as the missing ones, or the count would be reported instead.
    duplicate_edge.ep = {0, 1, 0, 3, 6, 5, 6, 7, 8, 9, 10, 11};
    CubieCube twisted;
    // A lone twist makes the corner orientations sum to 1, which is not a multiple of 3; a lone
    // flip below makes the edge sum odd in the same way.
    twisted.co[0] = 1;
    CubieCube flipped;
    flipped.eo[5] = 1;
    CubieCube parity;
    // One exchange makes the edge permutation odd while the corners stay even, which no sequence
    // of turns can do.
    std::swap(parity.ep[0], parity.ep[1]);
    // U row 0 column 0 is the U sticker of ULB; F row 0 column 1 the F sticker of UF; U row 2
    // column 1 the U sticker of UF and U row 1 column 2 that of UR.
    constexpr int ULB_U = 0, UF_F = 19, UF_U = 7, UR_U = 5;
    struct Case {
        const char* name;
        std::string text;
        FaceletError error;
    };
    // Several texts break more than one rule, so the cases also fix which error wins. An R at
    // centre 4 also spoils the counts, yet the centre is reported. Swapping 0 and 19 leaves a
    // corner with F, L and B and an edge with U twice, yet the corner is reported. Index 23 is F
    // row 1 column 2 (18 + 3 + 2), so swapping it with 7 gives the UF edge two F stickers.
    const Case cases[] = {
        {"too short", SOLVED.substr(1), FaceletError::WRONG_LENGTH},
        {"too long", SOLVED + "U", FaceletError::WRONG_LENGTH},
        {"unknown letter", with_letter(SOLVED, 10, 'X'), FaceletError::INVALID_LETTER},
        {"lower case", with_letter(SOLVED, 10, 'r'), FaceletError::INVALID_LETTER},
        {"duplicate centre", with_letter(SOLVED, 4, 'R'), FaceletError::DUPLICATE_CENTRE},
        {"wrong count", with_letter(SOLVED, 0, 'R'), FaceletError::WRONG_COUNT},
        {"impossible corner", with_swap(SOLVED, ULB_U, UF_F), FaceletError::INVALID_CORNER},
        {"impossible edge", with_swap(SOLVED, UF_F, UR_U), FaceletError::INVALID_EDGE},
        {"edge of one colour", with_swap(SOLVED, UF_U, 23), FaceletError::INVALID_EDGE},
        {"duplicate corner", cube_to_facelets(duplicate_corner), FaceletError::DUPLICATE_CORNER},
        {"duplicate edge", cube_to_facelets(duplicate_edge), FaceletError::DUPLICATE_EDGE},
        {"twisted corner", cube_to_facelets(twisted), FaceletError::TWISTED_CORNER},
        {"flipped edge", cube_to_facelets(flipped), FaceletError::FLIPPED_EDGE},
        {"swapped edges", cube_to_facelets(parity), FaceletError::PARITY},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FaceletResult r = cube_from_facelets(c.text);
        EXPECT_FALSE(r.cube);
        EXPECT_EQ(r.error, c.error);
    }
}

// Each setter starts from a solved cube and its getter must return the value set, over the whole
// range. That also proves that different values give different cubes.
TEST(TwoPhaseCubie, coordinates_round_trip_and_solved_is_zero) {
    CubieCube solved;
    EXPECT_EQ(coord::twist(solved), 0);
    EXPECT_EQ(coord::flip(solved), 0);
    EXPECT_EQ(coord::slice_sorted(solved), 0);
    EXPECT_EQ(coord::corner_perm(solved), 0);
    EXPECT_EQ(coord::edge8_perm(solved), 0);
    EXPECT_EQ(coord::corner_comb(solved), 0);
    EXPECT_EQ(coord::edge4_comb(solved), 0);
    struct Coord {
        const char* name;
        int size;
        int (*get)(const CubieCube&);
        void (*set)(CubieCube&, int);
    };
    const Coord coords[] = {
        {"twist", coord::TWIST, coord::twist, coord::set_twist},
        {"flip", coord::FLIP, coord::flip, coord::set_flip},
        {"slice", coord::SLICE_SORTED, coord::slice_sorted, coord::set_slice_sorted},
        {"corners", coord::CORNER_PERM, coord::corner_perm, coord::set_corner_perm},
        {"edges", coord::EDGE8_PERM, coord::edge8_perm, coord::set_edge8_perm},
        {"corner comb", coord::COMB, coord::corner_comb, coord::set_corner_comb},
        {"edge comb", coord::COMB, coord::edge4_comb, coord::set_edge4_comb},
    };
    for (const Coord& c : coords) {
        SCOPED_TRACE(c.name);
        for (int v = 0; v < c.size; ++v) {
            CubieCube cube;
            c.set(cube, v);
            ASSERT_EQ(c.get(cube), v);
        }
    }
    // The middle-layer edges in place give a slice order below 24, whatever their order.
    EXPECT_LT(coord::slice_sorted(move_cube(0) * move_cube(4) * move_cube(10)), 24);
    // Move 3 is R, whose quarter turn takes edges out of the middle layer, so the place part,
    // slice_sorted / 24, is no longer 0. The R2 above (move 4) merely exchanges middle-layer edges
    // with each other.
    EXPECT_GE(coord::slice_sorted(move_cube(3)), 24);
}

TEST(TwoPhaseCubie, urf_rotation_maps_solutions_back) {
    // Turning the whole cube renames the faces; a solution of the turned cube, renamed back,
    // solves the original.
    std::mt19937_64 rng(13);
    for (int round = 0; round < 20; ++round) {
        std::vector<int> moves;
        CubieCube c = random_sequence_cube(rng, 20, &moves);
        CubieCube turned = rotate_urf(c);
        std::vector<int> turned_solution;
        for (int m : invert_moves(moves)) {
            // Renaming back is a permutation of the moves; find the forward name.
            for (int n = 0; n < MOVE_COUNT; ++n)
                if (rotate_move_back(n) == m) turned_solution.push_back(n);
        }
        // A move with no forward name, or with two, would normally show here as a wrong length,
        // before the solution is tried.
        ASSERT_EQ(turned_solution.size(), moves.size());
        EXPECT_TRUE(apply_moves(turned, turned_solution).is_solved());
        // The rotation is a third of a turn about the URF corner, so three of them bring the cube
        // back.
        EXPECT_EQ(rotate_urf(rotate_urf(rotate_urf(c))), c);
    }
}

// Formatting normalises: D2' comes back as D2 and the double space as one. Inverting reverses the
// order and the quarter turns but keeps half turns. One bad token fails the whole text, even after
// a valid R.
TEST(TwoPhaseCubie, move_text) {
    auto moves = parse_moves("R U2 F' D2' L  B");
    ASSERT_TRUE(moves);
    EXPECT_EQ(format_moves(*moves), "R U2 F' D2 L B");
    EXPECT_EQ(format_moves(invert_moves(*moves)), "B' L' D2 F U2 R'");
    EXPECT_TRUE(parse_moves("")->empty());
    EXPECT_FALSE(parse_moves("R x"));
    EXPECT_FALSE(parse_moves("Rw"));
    EXPECT_FALSE(parse_moves("R3"));
}

// Where pieces go does not depend on their orientations, so clearing these commutes with the
// product. The result can be compared with conjugate_permutation, which leaves orientations at
// zero.
CubieCube permutations_of(CubieCube c) {
    c.co.fill(0);
    c.eo.fill(0);
    return c;
}

TEST(TwoPhaseCubie, ud_symmetries_form_a_group_that_maps_turns_to_turns) {
    std::mt19937_64 rng(17);
    // A scrambled cube is needed here: the solved one is its own image under every symmetry, so
    // the checks on it would pass whatever the tables held.
    const CubieCube a = permutations_of(random_sequence_cube(rng, 30));
    const CubieCube b = permutations_of(random_sequence_cube(rng, 30));
    std::vector<CubieCube> images;
    for (int s = 0; s < UD_SYMMETRIES; ++s) {
        SCOPED_TRACE(s);
        images.push_back(conjugate_permutation(a, s));
        EXPECT_TRUE(images.back().is_reachable());
        // Seen through a symmetry, products stay products and each turn is a turn.
        EXPECT_EQ(conjugate_permutation(permutations_of(a * b), s),
                  permutations_of(conjugate_permutation(a, s) * conjugate_permutation(b, s)));
        for (int m = 0; m < MOVE_COUNT; ++m) {
            const CubieCube image = conjugate_permutation(move_cube(m), s);
            int matches = 0, match = -1;
            for (int n = 0; n < MOVE_COUNT; ++n)
                if (image == permutations_of(move_cube(n))) ++matches, match = n;
            // Exactly one match is required, which also shows that the turns differ by their
            // permutations alone. It must hold before match is used below, as -1 is no move.
            ASSERT_EQ(matches, 1) << move_name(m);
            // The U/D axis stays put, and half turns stay half turns.
            EXPECT_EQ(move_axis(match) == 0, move_axis(m) == 0) << move_name(m);
            EXPECT_EQ(move_power(match) == 2, move_power(m) == 2) << move_name(m);
        }
        // The order matters, as the group does not commute: symmetry_product(s, t) means t first,
        // then s.
        for (int t = 0; t < UD_SYMMETRIES; ++t)
            EXPECT_EQ(conjugate_permutation(conjugate_permutation(a, t), s),
                      conjugate_permutation(a, symmetry_product(s, t)));
        EXPECT_EQ(conjugate_permutation(conjugate_permutation(a, s), symmetry_inverse(s)), a);
    }
    EXPECT_EQ(conjugate_permutation(a, 0), a);
    // Sixteen different symmetries.
    for (int s = 0; s < UD_SYMMETRIES; ++s)
        for (int t = 0; t < s; ++t) EXPECT_NE(images[s], images[t]) << s << " " << t;
}

// The full conjugation, orientations included, builds the symmetry classes of the exact phase-1
// table: a wrong twist or flip under a mirror would merge cubes of different distances.
TEST(TwoPhaseCubie, ud_symmetries_carry_orientations_along) {
    std::mt19937_64 rng(19);
    const CubieCube a = random_sequence_cube(rng, 30);
    const CubieCube b = random_sequence_cube(rng, 30);
    // Without some twist and some flip in the sample, the orientation checks below could pass
    // without testing anything.
    ASSERT_NE(a.co, CubieCube{}.co);
    ASSERT_NE(a.eo, CubieCube{}.eo);
    for (int s = 0; s < UD_SYMMETRIES; ++s) {
        SCOPED_TRACE(s);
        const CubieCube image = conjugate_cube(a, s);
        EXPECT_TRUE(image.is_reachable());
        // Ties the two conjugations together: with orientations dropped, the full one must move
        // the pieces exactly as the permutation one does.
        EXPECT_EQ(permutations_of(image), conjugate_permutation(a, s));
        EXPECT_EQ(conjugate_cube(a * b, s), image * conjugate_cube(b, s));
        EXPECT_EQ(conjugate_cube(image, symmetry_inverse(s)), a);
        for (int t = 0; t < UD_SYMMETRIES; ++t)
            EXPECT_EQ(conjugate_cube(conjugate_cube(a, t), s), conjugate_cube(a, symmetry_product(s, t)));
        // Each turn becomes a turn, orientations and all; a mirror reverses its sense.
        const bool mirror = s & 1;
        for (int m = 0; m < MOVE_COUNT; ++m) {
            const CubieCube turn = conjugate_cube(move_cube(m), s);
            int match = -1;
            for (int n = 0; n < MOVE_COUNT; ++n)
                if (turn == move_cube(n)) match = n;
            ASSERT_GE(match, 0) << move_name(m);
            // A mirror turns power 1 into 3 and 3 into 1, while a half turn stays 4 - 2 = 2. Odd
            // symmetry numbers are the mirrors.
            EXPECT_EQ(move_power(match), mirror ? 4 - move_power(m) : move_power(m)) << move_name(m);
        }
    }
    EXPECT_EQ(conjugate_cube(a, 0), a);
}

}  // namespace
}  // namespace korvane
