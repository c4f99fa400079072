/*
 * Checks the Skewb model against hand-written expectations: piece geometry and colours, which
 * pieces a move text turns and by what angle, and how turns compose, mask, animate and clone. A
 * move text reaches the model in two ways that the tests hold together: get_move_animation
 * describes the turn and leaves the model as it is, while apply_move carries it out. State is
 * judged at two levels: all_unturned and orientation_state see the rotation of the pieces, whereas
 * is_solved also accepts a solved puzzle that was rotated as a whole. The piece numbering, six
 * centres and then eight corners, is fixed by the first test, and the index lists further down
 * depend on it.
 */
#include "puzzle/skewb_model.h"

#include "rigid_test_util.h"
#include "puzzle/vec3_near.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace korvane {
namespace {

using test::expect_near;

using test::all_unturned;
using test::fixed_settings;
using test::sorted;

// The inverse move: a prime added or removed; a half rotation is its own inverse
// ("x2'" is no move).
std::string skewb_inverse(const std::string& move) {
    // Without this case "x2" would become "x2'", which the model ignores, so an undo would
    // silently leave the puzzle rotated. Corner turns do take the prime: "R2" gives "R2'" and
    // "R2'" gives "R2" again.
    if (move.size() == 2 && move[1] == '2' && (move[0] == 'x' || move[0] == 'y' || move[0] == 'z')) return move;
    return move.ends_with('\'') ? move.substr(0, move.size() - 1) : move + "'";
}

// Every move of a notation: its corner turns with each suffix, and the nine rotations.
std::vector<std::string> all_moves(std::string_view notation) {
    // Gives 4 * 4 + 9 = 25 moves for "wca" and 8 * 4 + 9 = 41 for "sarah". The rotations are
    // listed by hand because they have no "2'" form.
    std::vector<std::string> out;
    for (char c : SkewbModel::corner_letters(notation)) {
        for (const char* suffix : {"", "'", "2", "2'"}) out.push_back(std::string(1, c) + suffix);
    }
    for (const char* r : {"x", "x'", "x2", "y", "y'", "y2", "z", "z'", "z2"}) out.push_back(r);
    return out;
}

// ---------------------------------------------------------------- pieces

TEST(SkewbPieces, centres_then_corners_with_their_stickers) {
    SkewbModel model(fixed_settings());
    const auto& pieces = model.pieces();
    ASSERT_EQ(pieces.size(), 14u);
    // Both arrays share the order U, D, F, B, R, L, which is also the order of pieces 0 to 5.
    const Vec3 normals[] = {{0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}, {1, 0, 0}, {-1, 0, 0}};
    const char* colors[] = {"#FFFFFF", "#FFFF00", "#00FF00", "#0000FF", "#FF0000", "#FFA500"};
    for (int i = 0; i < 6; ++i) {
        SCOPED_TRACE(i);
        expect_near(pieces[i].local_center(), vec_scale(normals[i], 0.8));
        ASSERT_EQ(pieces[i].faces_indices.size(), 5u);
        EXPECT_EQ(pieces[i].face_colors[0], colors[i]);
        // Face 0 is the coloured sticker; faces 1 to 4 are the inner sides hidden in the puzzle.
        for (int f = 1; f < 5; ++f) EXPECT_EQ(pieces[i].face_colors[f], DARK_FACE_COLOR);
        // The sticker is the diamond through the midpoints of the face's edges.
        for (int v : pieces[i].faces_indices[0]) {
            EXPECT_DOUBLE_EQ(vec_dot(pieces[i].vertices[v], normals[i]), 1.0);
            // An edge midpoint such as (1,1,0) lies 1 from the U face centre (0,1,0), while a cube
            // corner such as (1,1,1) would lie at the square root of 2.
            EXPECT_DOUBLE_EQ(vec_length(vec_sub(pieces[i].vertices[v], normals[i])), 1.0);
        }
    }
    // The loops run x outermost and z innermost, so a corner's index is 6 + 4 for positive x + 2
    // for positive y + 1 for positive z. Corner (1,-1,1) is therefore 6 + 4 + 1 = 11.
    int i = SkewbModel::FIRST_CORNER;
    for (int cx : {-1, 1}) {
        for (int cy : {-1, 1}) {
            for (int cz : {-1, 1}) {
                SCOPED_TRACE(i);
                const RigidPiece& p = pieces[i++];
                expect_near(p.local_center(), {0.6 * cx, 0.6 * cy, 0.6 * cz});
                ASSERT_EQ(p.face_colors.size(), 6u);
                // The three stickers come in the order z, y, x, followed by three inner faces,
                // which makes six.
                EXPECT_EQ(p.face_colors[0], cz > 0 ? "#00FF00" : "#0000FF");
                EXPECT_EQ(p.face_colors[1], cy > 0 ? "#FFFFFF" : "#FFFF00");
                EXPECT_EQ(p.face_colors[2], cx > 0 ? "#FF0000" : "#FFA500");
                // Each sticker lies on its face plane.
                for (int v : p.faces_indices[0]) EXPECT_EQ(p.vertices[v].z, cz);
                for (int v : p.faces_indices[1]) EXPECT_EQ(p.vertices[v].y, cy);
                for (int v : p.faces_indices[2]) EXPECT_EQ(p.vertices[v].x, cx);
            }
        }
    }
}

TEST(SkewbPieces, reset_takes_the_settings_colours_and_unturns_every_piece) {
    // Overrides one colour, so the test can tell a colour from the settings (U) from one that
    // falls back to the table (F).
    SkewbModel model(fixed_settings("wca", {{"skewb", {{"U", "#111111"}}}}));
    EXPECT_EQ(model.pieces()[0].face_colors[0], "#111111");
    EXPECT_EQ(model.pieces()[13].face_colors[1], "#111111");  // corner (1,1,1), its U sticker
    EXPECT_EQ(model.pieces()[2].face_colors[0], "#00FF00");   // F from the module table
    model.apply_scramble("R U' L B");
    // F is masked so that the reset has to restore a colour as well as the rotations.
    model.mask_faces("F");
    model.reset();
    EXPECT_TRUE(all_unturned(model));
    EXPECT_EQ(model.pieces()[2].face_colors[0], "#00FF00");
}

// ---------------------------------------------------------------- which pieces turn

struct AffectedCase {
    const char* notation;
    const char* move;
    // The turned corner as signs of its coordinates; normalized, it is also the expected axis.
    Vec3 corner;
    // In ascending order, because it is compared with a sorted copy of the model's list.
    std::vector<int> pieces;
};

TEST(SkewbMoves, affected_pieces_of_every_corner_in_both_notations) {
    // Corners: 6 (-1,-1,-1) 7 (-1,-1,1) 8 (-1,1,-1) 9 (-1,1,1) 10 (1,-1,-1) 11 (1,-1,1)
    // 12 (1,1,-1) 13 (1,1,1); centres 0 U 1 D 2 F 3 B 4 R 5 L. A corner turns with its
    // three neighbours and the three centres around it.
    const AffectedCase cases[] = {
        {"wca", "R", {1, -1, -1}, {1, 3, 4, 6, 10, 11, 12}},
        {"wca", "L", {-1, -1, 1}, {1, 2, 5, 6, 7, 9, 11}},
        {"wca", "U", {-1, 1, -1}, {0, 3, 5, 6, 8, 9, 12}},
        {"wca", "B", {-1, -1, -1}, {1, 3, 5, 6, 7, 8, 10}},
        {"sarah", "R", {1, 1, -1}, {0, 3, 4, 8, 10, 12, 13}},
        {"sarah", "r", {1, -1, -1}, {1, 3, 4, 6, 10, 11, 12}},
        {"sarah", "L", {-1, 1, 1}, {0, 2, 5, 7, 8, 9, 13}},
        {"sarah", "l", {-1, -1, 1}, {1, 2, 5, 6, 7, 9, 11}},
        {"sarah", "F", {1, 1, 1}, {0, 2, 4, 9, 11, 12, 13}},
        {"sarah", "f", {1, -1, 1}, {1, 2, 4, 7, 10, 11, 13}},
        {"sarah", "B", {-1, 1, -1}, {0, 3, 5, 6, 8, 9, 12}},
        {"sarah", "b", {-1, -1, -1}, {1, 3, 5, 6, 7, 8, 10}},
    };
    SkewbModel model(fixed_settings());
    for (const AffectedCase& c : cases) {
        SCOPED_TRACE(std::string(c.notation) + " " + c.move);
        // The suffix changes the angle alone: pieces and axis must be the same for all four. The
        // direction shows in the sign of the angle, not in a flipped axis.
        for (const char* suffix : {"", "'", "2", "2'"}) {
            const auto a = model.get_move_animation(std::string(c.move) + suffix, c.notation);
            ASSERT_TRUE(a);
            EXPECT_EQ(sorted(a->affected_pieces), c.pieces);
            expect_near(a->axis, normalize_vector(c.corner));
        }
    }
    // WCA names four of the corners, Sarah's notation all eight, so some turns have a name in one
    // notation only.
    EXPECT_EQ(SkewbModel::corner_letters("wca").size(), 4u);
    EXPECT_EQ(SkewbModel::corner_letters("sarah").size(), 8u);
}

TEST(SkewbMoves, angles_and_texts_that_are_no_move) {
    SkewbModel model(fixed_settings());
    struct Case {
        const char* move;
        const char* notation;
        // Negative for an unprimed turn such as R or x, while y2 is expected as +180. The values
        // are compared exactly, so a half turn in the other direction would fail although it ends
        // in the same place.
        double angle;  // 0: no move
        Vec3 axis;
    };
    const Case cases[] = {
        {"R", "wca", -120, {1, -1, -1}},
        {"R'", "wca", 120, {1, -1, -1}},
        {"R2", "wca", -240, {1, -1, -1}},
        {"R2'", "wca", 240, {1, -1, -1}},
        {"R'2", "wca", 240, {1, -1, -1}},
        {"  B'\t", "wca", 120, {-1, -1, -1}},
        {"r", "wca", -120, {1, -1, -1}},  // WCA reads the letter upper-cased
        {"u'", "wca", 120, {-1, 1, -1}},
        {"F", "wca", 0, {}},
        {"U", "sarah", 0, {}},
        {"R", "sarah", -120, {1, 1, -1}},
        {"R", "hexagonal", -120, {1, -1, -1}},  // an unknown mode reads as WCA
        {"x", "wca", -90, {1, 0, 0}},
        {"x'", "sarah", 90, {1, 0, 0}},
        {"y2", "wca", 180, {0, 1, 0}},
        {"z", "wca", -90, {0, 0, 1}},
        {"x2'", "wca", 0, {}},
        {"X", "wca", 0, {}},
        {"x3", "wca", 0, {}},
        {"RL", "wca", 0, {}},
        {"", "wca", 0, {}},
        {"   ", "wca", 0, {}},
        {"'", "wca", 0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("'") + c.move + "' " + c.notation);
        const auto a = model.get_move_animation(c.move, c.notation);
        if (c.angle == 0) {
            EXPECT_FALSE(a);
            // A text that is no move must also be harmless to apply: the fresh model has to stay
            // unturned, not throw or turn something else.
            SkewbModel m(fixed_settings());
            m.apply_move(c.move, c.notation);
            EXPECT_TRUE(all_unturned(m));
            continue;
        }
        ASSERT_TRUE(a);
        EXPECT_EQ(a->angle_deg, c.angle);
        expect_near(a->axis, normalize_vector(c.axis));
        // A whole rotation carries all 14 pieces, against the seven of a corner turn.
        if (c.move[0] == 'x' || c.move[0] == 'y' || c.move[0] == 'z') {
            EXPECT_EQ(a->affected_pieces.size(), 14u);
        }
    }
}

TEST(SkewbMoves, notation_defaults_to_the_setting_but_scrambles_read_wca) {
    SkewbModel sarah(fixed_settings("sarah"));
    // With no notation passed, the setting decides: R is piece 12's corner in Sarah's notation,
    // but piece 10's in WCA. An explicit argument overrides the setting, as the U calls below
    // show.
    EXPECT_EQ(sorted(sarah.get_move_animation("R")->affected_pieces), (std::vector<int>{0, 3, 4, 8, 10, 12, 13}));
    EXPECT_FALSE(sarah.get_move_animation("U"));
    EXPECT_TRUE(sarah.get_move_animation("U", "wca"));

    SkewbModel wca(fixed_settings("wca"));
    // Read as Sarah's letters this would turn another corner for R and nothing for U, so the two
    // models would end apart.
    sarah.apply_scramble("R U");  // WCA letters whatever the setting
    wca.apply_move("R");
    wca.apply_move("U");
    EXPECT_EQ(sarah.orientation_state(), wca.orientation_state());
}

TEST(SkewbMoves, after_a_rotation_a_letter_turns_whatever_lies_at_its_corner) {
    SkewbModel model(fixed_settings());
    model.apply_move("x");
    const auto a = model.get_move_animation("U");
    ASSERT_TRUE(a);
    ASSERT_EQ(a->affected_pieces.size(), 7u);
    // The corner now up-left-back came from up-left-front (piece 9): x turns the
    // front up and the top back.
    int at_corner = -1;
    // center() follows the turns made so far, unlike local_center(), so the search goes by where a
    // piece lies now and not by its index.
    for (int i : a->affected_pieces) {
        const Vec3 c = model.pieces()[i].center();
        if (vec_length(vec_sub(c, {-0.6, 0.6, -0.6})) < 1e-9) at_corner = i;
    }
    EXPECT_EQ(at_corner, 9);
    // The limit lies well between the two halves: along the axis the turning pieces have about
    // 0.35 (neighbour corners), 0.46 (centres) and 1.04 (the corner itself), and the others have
    // the same values negated.
    for (int i : a->affected_pieces) EXPECT_GT(vec_dot(model.pieces()[i].center(), a->axis), 0.1);
}

// ---------------------------------------------------------------- returning to solved

TEST(SkewbMoves, every_move_then_its_inverse_and_every_full_cycle_return_home) {
    for (const char* notation : {"wca", "sarah"}) {
        for (const std::string& move : all_moves(notation)) {
            SCOPED_TRACE(std::string(notation) + " " + move);
            // The notation goes in as the setting, so the apply_move calls below need no second
            // argument.
            SkewbModel model(fixed_settings(notation));
            model.apply_move(move);
            EXPECT_FALSE(all_unturned(model));
            model.apply_move(skewb_inverse(move));
            EXPECT_TRUE(all_unturned(model));
            EXPECT_TRUE(model.is_solved());

            // Corners come back after three turns, quarter rotations after four,
            // half turns (R2 is two thirds, x2 a half) after three and two.
            const bool rotation = move[0] == 'x' || move[0] == 'y' || move[0] == 'z';
            const bool half = move.find('2') != std::string::npos;
            const int cycle = rotation ? (half ? 2 : 4) : 3;
            for (int i = 1; i <= cycle; ++i) {
                model.apply_move(move);
                // Comparing with i == cycle also demands that the puzzle is not home any earlier.
                // R2 passes through 240 and 480 degrees, which is 120, and is home at 720.
                EXPECT_EQ(all_unturned(model), i == cycle) << "after " << i;
            }
        }
    }
}

TEST(SkewbMoves, half_turn_equals_the_inverse_in_effect_but_turns_the_long_way) {
    SkewbModel r2(fixed_settings());
    SkewbModel r_prime(fixed_settings());
    r2.apply_move("R2");
    r_prime.apply_move("R'");
    // -240 and +120 degrees differ by a full circle, so the resting states agree and only the
    // animation can tell the two moves apart.
    EXPECT_EQ(r2.orientation_state(), r_prime.orientation_state());
    EXPECT_EQ(r2.get_move_animation("R2")->angle_deg, -240.0);
}

TEST(SkewbMoves, ten_thousand_random_moves_and_their_inverses_return_home_exactly) {
    const std::vector<std::string> moves = all_moves("sarah");
    // The fixed seed repeats the same sequence on each run, so a failure can be reproduced.
    std::mt19937_64 rng(2024);
    std::uniform_int_distribution<std::size_t> pick(0, moves.size() - 1);
    SkewbModel model(fixed_settings("sarah"));
    std::vector<std::string> done;
    for (int i = 0; i < 10000; ++i) {
        done.push_back(moves[pick(rng)]);
        model.apply_move(done.back());
    }
    // Checked before the undo, while the pieces are still scattered; rounding error built up over
    // the 10000 turns would show here.
    EXPECT_TRUE(test::rotations_in_group(model));
    for (const RigidPiece& p : model.pieces()) EXPECT_TRUE(test::is_orthonormal(p.rotation, 0.0));
    // Turns do not commute, so the last one made has to be undone first.
    for (auto it = done.rbegin(); it != done.rend(); ++it) model.apply_move(skewb_inverse(*it));
    EXPECT_TRUE(all_unturned(model));
    EXPECT_TRUE(model.is_solved());
}

// ---------------------------------------------------------------- solved test, masks, faces

TEST(SkewbSolved, rotations_keep_it_solved_corner_turns_do_not) {
    for (const char* rotation : {"x", "y", "z'", "x2", "y2"}) {
        SkewbModel model(fixed_settings());
        model.apply_move(rotation);
        EXPECT_TRUE(model.is_solved()) << rotation;
        // Shows that the rotation really took place, so that is_solved was not simply asked about
        // an untouched puzzle.
        EXPECT_FALSE(all_unturned(model)) << rotation;
    }
    for (const char* notation : {"wca", "sarah"}) {
        for (char c : SkewbModel::corner_letters(notation)) {
            for (const char* suffix : {"", "'"}) {
                SkewbModel model(fixed_settings());
                model.apply_move(std::string(1, c) + suffix, notation);
                EXPECT_FALSE(model.is_solved()) << notation << " " << c << suffix;
            }
        }
    }
    SkewbModel model(fixed_settings());
    model.apply_scramble("x R y' L'");
    // The inverse of the first scramble, back to front. It works because apply_scramble carries on
    // from the current state instead of starting from solved.
    model.apply_scramble("L y R' x'");
    EXPECT_TRUE(model.is_solved());
}

TEST(SkewbMasks, masked_directions_take_the_mask_colour_inner_faces_stay_dark) {
    SkewbModel model(fixed_settings());
    model.mask_faces("U");
    int masked = 0;
    for (const RigidPiece& p : model.pieces()) {
        for (std::size_t f = 0; f < p.face_colors.size(); ++f) {
            // The direction is also worked out for inner faces, but the branches below use it for
            // stickers alone.
            const char d = SkewbModel::sticker_direction(p.face_center(f));
            if (p.face_colors[f] == DEFAULT_MASK_COLOR) {
                ++masked;
                // Together with the check in the other branch this works both ways: what is masked
                // points up, and a sticker left in colour does not.
                EXPECT_EQ(d, 'U');
            } else if (p.face_colors[f] != DARK_FACE_COLOR) {
                EXPECT_NE(d, 'U');
            }
        }
    }
    EXPECT_EQ(masked, 5);  // the centre and four corner stickers
    model.mask_faces("DF", "#444444");
    EXPECT_EQ(model.pieces()[1].face_colors[0], "#444444");
    EXPECT_EQ(model.pieces()[2].face_colors[0], "#444444");
    EXPECT_EQ(model.pieces()[4].face_colors[0], "#FF0000");
    // Piece 2 is the masked F centre, so its dark inner side shows that masking a face recolours
    // the sticker and not the whole piece.
    EXPECT_EQ(model.pieces()[2].face_colors[1], DARK_FACE_COLOR);
}

TEST(SkewbFaces, a_shown_turn_at_full_angle_draws_the_applied_move) {
    SkewbModel model(fixed_settings());
    // Starts from a scrambled puzzle, so that the animation has to build on rotations the pieces
    // already have.
    model.apply_scramble("R U' B");
    const auto faces = model.get_render_faces();
    // Six centres with 5 faces and eight corners with 6 make 78.
    ASSERT_EQ(faces.size(), 6u * 5 + 8u * 6);
    for (const std::string& move : all_moves("wca")) {
        SCOPED_TRACE(move);
        const auto a = model.get_move_animation(move);
        ASSERT_TRUE(a);
        // Turning a copy keeps the model at the same starting state for each move, and keeps faces
        // valid for the checks after the loop.
        SkewbModel after = model;
        after.apply_move(move);
        EXPECT_TRUE(test::animation_ends_at_move(model, *a, after.get_render_faces()));
    }
    // At progress 0 nothing moves; an inactive call ignores its indices.
    const auto a = model.get_move_animation("L");
    EXPECT_TRUE(test::animation_ends_at_move(model, MoveAnimation(a->axis, 0.0, a->affected_pieces), faces));
    // The axis, angle and indices would turn three centres if they were used; the false flag has
    // to win over them.
    EXPECT_EQ(model.get_render_faces(false, {1, 0, 0}, 90, {0, 1, 2}), faces);
}

TEST(SkewbClone, copies_turn_apart_from_the_original) {
    SkewbModel model(fixed_settings());
    model.apply_scramble("R L'");
    const auto before = model.orientation_state();
    std::unique_ptr<RigidPuzzleModel> copy = model.clone();
    EXPECT_EQ(copy->puzzle_type(), "skewb");
    EXPECT_EQ(copy->orientation_state(), before);
    // The copy goes on from R L', so its turns and mask must leave the original's state and white
    // U centre alone.
    copy->apply_scramble("U B U'");
    copy->mask_faces("U");
    EXPECT_EQ(model.orientation_state(), before);
    EXPECT_EQ(model.pieces()[0].face_colors[0], "#FFFFFF");
    // Now the other way round: resetting the original must not bring the copy home.
    model.reset();
    EXPECT_NE(copy->orientation_state(), model.orientation_state());
    EXPECT_FALSE(copy->is_solved());
}

}  // namespace
}  // namespace korvane
