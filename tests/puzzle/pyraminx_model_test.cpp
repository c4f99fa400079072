/*
 * Checks the Pyraminx model from its geometry up to long random move runs. Pieces are known by
 * fixed indices 0 to 13, set out in the piece table and reused wherever a move's affected pieces
 * are listed. Most move tests start from an unturned model, apply texts and then ask one of two
 * questions: all_unturned, which a whole-puzzle turn fails, or is_solved, which such a turn
 * passes.
 */
#include "puzzle/pyraminx_model.h"

#include "puzzle/random_moves.h"
#include "puzzle/scramble_generator.h"
#include "rigid_test_util.h"
#include "puzzle/vec3_near.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

namespace korvane {
namespace {

using test::expect_near;

using test::all_unturned;
using test::fixed_settings;
using test::sorted;
using Kind = PyraminxModel::PieceKind;

// Gives 24 texts: face-size turns, tip turns and bracketed whole turns, each with and without a
// prime. For whole turns the prime goes outside the bracket.
std::vector<std::string> all_moves() {
    std::vector<std::string> out;
    for (const char* letter : {"U", "L", "R", "B", "u", "l", "r", "b", "[u]", "[l]", "[r]", "[b]"}) {
        out.push_back(letter);
        out.push_back(std::string(letter) + "'");
    }
    return out;
}

// Toggling one prime is enough because every turn is a third of a circle and there are no half
// turns. The move must carry at most one prime: U'' already means U', and stripping one would not
// invert it.
std::string pyraminx_inverse(const std::string& move) {
    return move.ends_with('\'') ? move.substr(0, move.size() - 1) : move + "'";
}

// ---------------------------------------------------------------- geometry and pieces

TEST(PyraminxGeometry, vertices_of_a_regular_tetrahedron_of_edge_three) {
    struct Case {
        char letter;
        Vec3 position;
    };
    // The tetrahedron is centred on the origin. With edge 3 its height is the square root of 6,
    // about 2.449; three quarters of that, 1.8371, lies above the centre and one quarter, 0.6124,
    // below.
    const Case cases[] = {
        {'U', {0, 1.8371, 0}}, {'L', {-1.5, -0.6124, 0.8660}}, {'R', {1.5, -0.6124, 0.8660}}, {'B', {0, -0.6124, -1.7321}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.letter);
        // These literals have four decimals, hence the loose tolerance; the edge lengths below
        // come from the model's own values and are held to 1e-12.
        expect_near(*PyraminxModel::vertex(c.letter), c.position, 1e-4);
        expect_near(*PyraminxModel::axis(c.letter), normalize_vector(c.position), 1e-4);
        for (const Case& other : cases) {
            if (other.letter == c.letter) continue;
            EXPECT_NEAR(vec_length(vec_sub(*PyraminxModel::vertex(c.letter), *PyraminxModel::vertex(other.letter))), 3.0,
                        1e-12);
        }
    }
    // F names a face and not a vertex, so the lookup comes back empty. The group holds the 12
    // rotations that map a regular tetrahedron onto itself.
    EXPECT_FALSE(PyraminxModel::vertex('F'));
    EXPECT_EQ(PyraminxModel::group()->size(), 12u);
}

TEST(PyraminxPieces, order_kinds_and_stickers) {
    PyraminxModel model(fixed_settings());
    const char* F = "#00FF00";
    const char* L = "#FF0000";
    const char* R = "#0000FF";
    const char* D = "#FFFF00";
    struct Case {
        std::string_view name;
        Kind kind;
        std::vector<std::string> colors;  // one sticker per face it shows, in face order F R L D
    };
    // The order is part of the contract. The nine pieces showing F come first, then the four on R
    // that remain, and last the edge B-L. Their stickers add up to 36, nine for each of the four
    // faces.
    const Case cases[] = {
        {"tip U", Kind::TIP, {F, R, L}},     {"tip L", Kind::TIP, {F, L, D}},     {"tip R", Kind::TIP, {F, R, D}},
        {"edge L-U", Kind::EDGE, {F, L}},    {"edge R-U", Kind::EDGE, {F, R}},    {"edge L-R", Kind::EDGE, {F, D}},
        {"centre U", Kind::CENTER, {F, R, L}}, {"centre L", Kind::CENTER, {F, L, D}}, {"centre R", Kind::CENTER, {F, R, D}},
        {"tip B", Kind::TIP, {R, L, D}},     {"edge B-U", Kind::EDGE, {R, L}},    {"edge B-R", Kind::EDGE, {R, D}},
        {"centre B", Kind::CENTER, {R, L, D}}, {"edge B-L", Kind::EDGE, {L, D}},
    };
    // The sizes are asserted before the loop because it indexes both lists up to 13.
    ASSERT_EQ(model.pieces().size(), 14u);
    ASSERT_EQ(model.piece_kinds().size(), 14u);
    for (std::size_t i = 0; i < 14; ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.name);
        EXPECT_EQ(PyraminxModel::PIECE_NAMES[i], c.name);
        EXPECT_EQ(model.piece_kinds()[i], c.kind);
        const RigidPiece& p = model.pieces()[i];
        EXPECT_EQ(p.face_colors, c.colors);
        // Stickers share no vertices: an edge with two stickers has 6 and a tip with three has 9.
        EXPECT_EQ(p.vertices.size(), 3 * c.colors.size());
        ASSERT_EQ(p.faces_indices.size(), c.colors.size());
        // Every sticker is a triangle of a ninth of a face: side 1.
        for (const auto& face : p.faces_indices) {
            ASSERT_EQ(face.size(), 3u);
            for (int k = 0; k < 3; ++k) {
                EXPECT_NEAR(vec_length(vec_sub(p.vertices[face[k]], p.vertices[face[(k + 1) % 3]])), 1.0, 1e-12);
            }
        }
    }
}

TEST(PyraminxPieces, projections_on_each_vertex_axis) {
    const PyraminxModel model(fixed_settings());
    // Each vertex with its tip, its centre and the three edges touching it.
    struct Case {
        char vertex;
        int tip;
        int centre;
        std::vector<int> edges;
    };
    const Case cases[] = {
        {'U', 0, 6, {3, 4, 10}}, {'L', 1, 7, {3, 5, 13}}, {'R', 2, 8, {4, 5, 11}}, {'B', 9, 12, {10, 11, 13}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.vertex);
        const Vec3 axis = *PyraminxModel::axis(c.vertex);
        for (int i = 0; i < 14; ++i) {
            const double along = vec_dot(model.pieces()[i].center(), axis);
            if (i == c.tip) EXPECT_NEAR(along, 1.293, 1e-3);
            else if (i == c.centre) EXPECT_NEAR(along, 0.748, 1e-3);
            else if (std::find(c.edges.begin(), c.edges.end(), i) != c.edges.end()) EXPECT_NEAR(along, 0.476, 1e-3);
            else EXPECT_LT(along, 0.0) << i;
        }
    }
}

// ---------------------------------------------------------------- moves

TEST(PyraminxMoves, affected_sets_axes_and_angles) {
    struct Case {
        const char* move;
        char vertex;
        double angle;
        std::vector<int> pieces;
    };
    const std::vector<int> all = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13};
    // A plain letter is -120 degrees about the axis pointing out through its vertex, which is
    // clockwise seen from outside. In brackets either letter case works and the prime may stand
    // inside or outside. A doubled prime still counts as one.
    const Case cases[] = {
        {"U", 'U', -120, {0, 3, 4, 6, 10}},
        {"L", 'L', -120, {1, 3, 5, 7, 13}},
        {"R'", 'R', 120, {2, 4, 5, 8, 11}},
        {" B ", 'B', -120, {9, 10, 11, 12, 13}},
        {"u", 'U', -120, {0}},
        {"l'", 'L', 120, {1}},
        {"r", 'R', -120, {2}},
        {"b", 'B', -120, {9}},
        {"[u]", 'U', -120, all},
        {"[U]", 'U', -120, all},
        {"[r]'", 'R', 120, all},
        {"[b']", 'B', 120, all},
        {"U''", 'U', 120, {0, 3, 4, 6, 10}},
    };
    const PyraminxModel model(fixed_settings());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.move);
        const auto a = model.get_move_animation(c.move);
        ASSERT_TRUE(a);
        expect_near(a->axis, *PyraminxModel::axis(c.vertex), 1e-12);
        EXPECT_EQ(a->angle_deg, c.angle);
        // Sorted before comparing, since the order in which the model lists affected pieces is not
        // what this test fixes.
        EXPECT_EQ(sorted(a->affected_pieces), c.pieces);
        // The move is made on a copy so that model stays unturned for the animation check and for
        // the next row.
        PyraminxModel after = model;
        after.apply_move(c.move);
        EXPECT_TRUE(test::animation_ends_at_move(model, *a, after.get_render_faces()));
    }
}

// Unknown texts are ignored quietly: no animation and no turn. Since is_move_valid still says true
// for them, it can't be used to tell a move from other text; the missing animation does that.
TEST(PyraminxMoves, texts_that_are_no_move_change_nothing) {
    for (const char* move : {"U2", "u2", "Uw", "[x]", "[U2]", "[uu]", "[]", "[u", "u]", "x", "y'", "F", "D", "UL", "",
                             "  ", "'", "(1,0)", "/"}) {
        SCOPED_TRACE(std::string("'") + move + "'");
        PyraminxModel model(fixed_settings());
        EXPECT_FALSE(model.get_move_animation(move));
        EXPECT_TRUE(model.is_move_valid(move));  // the Pyraminx refuses nothing by shape
        model.apply_move(move);
        EXPECT_TRUE(all_unturned(model));
    }
}

TEST(PyraminxMoves, every_move_then_its_inverse_and_three_turns_return_home) {
    for (const std::string& move : all_moves()) {
        SCOPED_TRACE(move);
        PyraminxModel model(fixed_settings());
        model.apply_move(move);
        // Holds for whole turns as well, because every piece has then been rotated even though the
        // puzzle looks solved.
        EXPECT_FALSE(all_unturned(model));
        model.apply_move(pyraminx_inverse(move));
        EXPECT_TRUE(all_unturned(model));
        for (int i = 1; i <= 3; ++i) {
            model.apply_move(move);
            // The model is home again before this loop, so exactly the third turn, 3 * 120 = 360
            // degrees, must bring it back.
            EXPECT_EQ(all_unturned(model), i == 3) << "after " << i;
        }
    }
}

TEST(PyraminxMoves, after_a_whole_turn_a_letter_turns_what_lies_at_its_vertex) {
    PyraminxModel model(fixed_settings());
    model.apply_move("[u]");
    EXPECT_TRUE(model.is_solved());
    // Seen from above [u] turns clockwise: B's pieces now stand at R.
    const auto a = model.get_move_animation("R");
    ASSERT_TRUE(a);
    // Indices name pieces and not places: on an unturned model R takes 2, 4, 5, 8 and 11, but now
    // it takes the set that B had.
    EXPECT_EQ(sorted(a->affected_pieces), (std::vector<int>{9, 10, 11, 12, 13}));
    EXPECT_EQ(model.get_move_animation("r")->affected_pieces, std::vector<int>{9});
}

TEST(PyraminxSolved, face_and_tip_turns_unsolve_whole_turns_do_not) {
    struct Case {
        const char* scramble;
        bool solved;
    };
    // U2 leaves the puzzle solved because it is no move here, not because it cancels out.
    const Case cases[] = {{"U", false}, {"u", false}, {"[u]", true}, {"[l] [b]'", true}, {"U U U", true},
                          {"U U'", true}, {"R L'", false}, {"U2", true}};
    for (const Case& c : cases) {
        PyraminxModel model(fixed_settings());
        model.apply_scramble(c.scramble);
        EXPECT_EQ(model.is_solved(), c.solved) << c.scramble;
    }
}

TEST(PyraminxScramble, generator_scrambles_and_their_reverses) {
    std::mt19937_64 rng(3);
    for (int i = 0; i < 200; ++i) {
        const std::string scramble = random_pyraminx_moves(rng, ScrambleGenerator::PYRAMINX_LENGTH);
        SCOPED_TRACE(scramble);
        PyraminxModel model(fixed_settings());
        model.apply_scramble(scramble);
        EXPECT_FALSE(all_unturned(model));
        // Undoes the scramble on the same model, so one wrong inverse or a wrong order leaves some
        // piece turned.
        model.apply_scramble(ScrambleGenerator::_reverse_pyraminx(scramble));
        EXPECT_TRUE(all_unturned(model));
    }
}

TEST(PyraminxMoves, ten_thousand_random_moves_and_their_inverses_return_home_exactly) {
    const std::vector<std::string> moves = all_moves();
    std::mt19937_64 rng(8);
    std::uniform_int_distribution<std::size_t> pick(0, moves.size() - 1);
    PyraminxModel model(fixed_settings());
    std::vector<std::string> done;
    for (int i = 0; i < 10000; ++i) {
        done.push_back(moves[pick(rng)]);
        model.apply_move(done.back());
    }
    // After 10000 turns each rotation must still be one of the group's, which accumulated rounding
    // error would break.
    EXPECT_TRUE(test::rotations_in_group(model));
    // Moves don't commute, so the inverses have to run from the last move back to the first.
    for (auto it = done.rbegin(); it != done.rend(); ++it) model.apply_move(pyraminx_inverse(*it));
    EXPECT_TRUE(all_unturned(model));
}

// ---------------------------------------------------------------- masks and copies

TEST(PyraminxMasks, directions_follow_the_documented_tests) {
    struct Case {
        const char* directions;
        // Only colours with at least one masked sticker appear, because an entry is created on the
        // first hit. That is why U expects an empty map and not zeros.
        std::map<std::string, int> masked_by_color;  // original colour -> stickers masked
    };
    // Of the F face the four stickers nearest the top take no direction; the three D
    // stickers along the front edge count as F.
    const Case cases[] = {
        {"F", {{"#00FF00", 5}, {"#FFFF00", 3}}},
        {"D", {{"#FFFF00", 6}}},
        {"U", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.directions);
        const PyraminxModel before(fixed_settings());
        PyraminxModel model(fixed_settings());
        model.mask_faces(c.directions);
        std::map<std::string, int> masked;
        for (std::size_t i = 0; i < 14; ++i) {
            for (std::size_t f = 0; f < model.pieces()[i].face_colors.size(); ++f) {
                // Masking overwrites the colour, so the original is looked up in the untouched
                // twin at the same piece and sticker index. For F this counts 5 of nine green
                // stickers and 3 yellow ones, and the other 6 yellow ones fall to D.
                if (model.pieces()[i].face_colors[f] == DEFAULT_MASK_COLOR) ++masked[before.pieces()[i].face_colors[f]];
            }
        }
        EXPECT_EQ(masked, c.masked_by_color);
    }
}

TEST(PyraminxClone, copies_turn_apart_from_the_original) {
    PyraminxModel model(fixed_settings());
    model.apply_scramble("U R'");
    const auto before = model.orientation_state();
    std::unique_ptr<RigidPuzzleModel> copy = model.clone();
    EXPECT_EQ(copy->puzzle_type(), "pyraminx");
    // Both the turns and the reset go through the base class pointer, and neither may reach the
    // original. The reset takes the copy to the unturned state, not to the scrambled one it was
    // cloned from.
    copy->apply_scramble("L b");
    EXPECT_EQ(model.orientation_state(), before);
    copy->reset();
    EXPECT_TRUE(all_unturned(*copy));
    EXPECT_EQ(model.orientation_state(), before);
}

}  // namespace
}  // namespace korvane
