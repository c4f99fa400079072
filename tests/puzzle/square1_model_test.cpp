#include "puzzle/square1_model.h"

#include "rigid_test_util.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <set>
#include <string>
#include <vector>

namespace korvane {
namespace {

using test::all_unturned;
using test::fixed_settings;
using test::sorted;
using Layer = Square1Model::Layer;

// The two holds the tests use: the bare model as built, and the model the views
// show, turned by the default of square1_initial_rotation.
enum class Hold { BARE, VIEW };

Square1Model model_in(Hold hold) {
    Square1Model m(fixed_settings());
    if (hold == Hold::VIEW) m.apply_move("z");
    return m;
}

std::string pair(int top, int bottom) { return "(" + std::to_string(top) + "," + std::to_string(bottom) + ")"; }

std::vector<int> range(int first, int last) {
    std::vector<int> out;
    for (int i = first; i <= last; ++i) out.push_back(i);
    return out;
}

// ---------------------------------------------------------------- pieces

TEST(Square1Pieces, layers_by_angle_with_their_side_colours) {
    Square1Model model(fixed_settings());
    ASSERT_EQ(model.pieces().size(), 18u);
    const auto shapes = model.get_current_state();
    for (int layer = 0; layer < 2; ++layer) {
        for (int step = 0; step < 4; ++step) {
            SCOPED_TRACE(testing::Message() << "layer " << layer << " step " << step);
            const int edge = layer * 8 + step * 2;
            const Layer expected = layer == 0 ? Layer::TOP : Layer::BOTTOM;
            EXPECT_EQ(shapes[edge].layer, expected);
            EXPECT_NEAR(shapes[edge].angle, 15.0 + 90.0 * step, 1e-9);
            EXPECT_EQ(shapes[edge].width, 30.0);
            EXPECT_EQ(model.pieces()[edge].vertices.size(), 6u);
            EXPECT_EQ(shapes[edge + 1].layer, expected);
            EXPECT_NEAR(shapes[edge + 1].angle, 60.0 + 90.0 * step, 1e-9);
            EXPECT_EQ(shapes[edge + 1].width, 60.0);
            EXPECT_EQ(model.pieces()[edge + 1].vertices.size(), 8u);
        }
    }
    EXPECT_EQ(shapes[16].layer, Layer::MIDDLE);
    EXPECT_GT(model.pieces()[16].center().x, 0.1);
    EXPECT_LT(model.pieces()[17].center().x, -0.1);

    // Sides facing the angles 15, 105, 195 and 285 show L, B, R and F; a wedge has
    // one side, a kite two (the one facing its step's angle, then the next).
    const char* L = "#0000FF";
    const char* B = "#FF0000";
    const char* R = "#00DD00";
    const char* F = "#FFA500";
    const std::vector<std::vector<std::string>> faces = {
        {"#FFFFFF", "#FFFFFF", L}, {"#FFFFFF", "#FFFFFF", L, B}, {"#FFFFFF", "#FFFFFF", B},
        {"#FFFFFF", "#FFFFFF", B, R}, {"#FFFFFF", "#FFFFFF", R}, {"#FFFFFF", "#FFFFFF", R, F},
        {"#FFFFFF", "#FFFFFF", F}, {"#FFFFFF", "#FFFFFF", F, L}};
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(model.pieces()[i].face_colors, faces[i]) << i;
        std::vector<std::string> bottom = faces[i];
        bottom[0] = bottom[1] = "#FFFF00";
        EXPECT_EQ(model.pieces()[i + 8].face_colors, bottom) << i + 8;
    }
    // The middle halves have sides only, none on the cut plane.
    EXPECT_EQ(model.pieces()[16].face_colors, (std::vector<std::string>{F, L, B}));
    EXPECT_EQ(model.pieces()[17].face_colors, (std::vector<std::string>{B, R, F}));
    for (int half : {16, 17}) {
        for (const Vec3& v : model.pieces()[half].vertices) EXPECT_NEAR(std::abs(v.y), 1.0 / 3.0, 1e-12);
    }
}

TEST(Square1Pieces, faces_lie_on_the_layer_planes_and_outlines) {
    Square1Model model(fixed_settings());
    for (int i = 0; i < 16; ++i) {
        SCOPED_TRACE(i);
        const RigidPiece& p = model.pieces()[i];
        const double top = i < 8 ? 1.0 : -1.0 / 3.0;
        const double bottom = i < 8 ? 1.0 / 3.0 : -1.0;
        for (int v : p.faces_indices[0]) EXPECT_NEAR(p.vertices[v].y, top, 1e-12);
        for (int v : p.faces_indices[1]) EXPECT_NEAR(p.vertices[v].y, bottom, 1e-12);
        // Side quads stand upright on the outline.
        for (std::size_t f = 2; f < p.faces_indices.size(); ++f) ASSERT_EQ(p.faces_indices[f].size(), 4u);
    }
}

// ---------------------------------------------------------------- slice validity

struct SliceCase {
    const char* name;
    Hold hold;
    std::vector<int> top_ok;     // t of "(t,0)" after which "/" may be made
    std::vector<int> bottom_ok;  // b of "(0,b)" after which "/" may be made
};

TEST(Square1Slice, validity_after_each_single_layer_turn_in_both_holds) {
    // Worked out from the layer outlines: piece borders lie at 0, 30, 90, 120, 180,
    // 210, 270 and 300 degrees in both layers of the bare model, and the slice needs
    // borders at 90 and 270; "z" mirrors every angle a to 180 - a and swaps the layers.
    const SliceCase cases[] = {
        {"bare", Hold::BARE, {-4, -3, -1, 0, 2, 3, 5, 6}, {-5, -3, -2, 0, 1, 3, 4, 6}},
        {"view", Hold::VIEW, {-5, -3, -2, 0, 1, 3, 4, 6}, {-4, -3, -1, 0, 2, 3, 5, 6}},
    };
    for (const SliceCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_TRUE(model_in(c.hold).is_slice_valid());
        for (int amount : range(-5, 6)) {
            for (bool top : {true, false}) {
                SCOPED_TRACE(top ? pair(amount, 0) : pair(0, amount));
                Square1Model m = model_in(c.hold);
                m.apply_move(top ? pair(amount, 0) : pair(0, amount));
                const auto& ok = top ? c.top_ok : c.bottom_ok;
                const bool expected = std::find(ok.begin(), ok.end(), amount) != ok.end();
                EXPECT_EQ(m.is_slice_valid(), expected);
                EXPECT_EQ(m.is_move_valid("/"), expected);
                EXPECT_EQ(m.is_move_valid("/'"), expected);
                EXPECT_EQ(m.get_move_animation("/").has_value(), expected);
                // The generator's look-ahead says the same without turning.
                const auto shapes = model_in(c.hold).get_current_state();
                EXPECT_EQ(Square1Model::layer_allows_slice(shapes, top ? Layer::TOP : Layer::BOTTOM, amount), expected);
            }
        }
    }
}

TEST(Square1Slice, a_refused_slice_changes_nothing_and_twelve_steps_come_back) {
    Square1Model m = model_in(Hold::BARE);
    m.apply_move("(1,0)");
    const auto before = m.orientation_state();
    m.apply_move("/");
    m.apply_move("/'");
    EXPECT_EQ(m.orientation_state(), before);
    m.apply_move("(2,0)");  // three steps from solved: the slice passes again
    EXPECT_TRUE(m.is_slice_valid());
    m.apply_move("(9,0)");
    EXPECT_TRUE(all_unturned(m));
}

// ---------------------------------------------------------------- turn descriptions

TEST(Square1Moves, animation_descriptors) {
    struct Case {
        const char* move;
        Vec3 axis;
        double angle;  // 0: no turn
        std::vector<int> pieces;
    };
    const std::vector<int> top = range(0, 7);
    const std::vector<int> bottom = range(8, 15);
    const std::vector<int> all = range(0, 17);
    // The right half: pieces whose centres lie at 15, 60, 285 and 330 degrees in
    // each layer, and the right middle half.
    const std::vector<int> right = {0, 1, 6, 7, 8, 9, 14, 15, 16};
    const Case cases[] = {
        {"/", {1, 0, 0}, -180, right},
        {" /' ", {1, 0, 0}, 180, right},
        {"(1,0)", {0, 1, 0}, -30, top},
        {"(-2,0)", {0, 1, 0}, 60, top},
        {"( 2 , -1 )", {0, 1, 0}, -60, top},  // a pair describes its top turn only
        {"(+3,0)", {0, 1, 0}, -90, top},
        {"(1,0,5)", {0, 1, 0}, -30, top},     // parts beyond two are not read
        {"(0,1)", {0, 1, 0}, 30, bottom},
        {"(0,-5)", {0, 1, 0}, -150, bottom},
        {"(12,0)", {0, 1, 0}, -360, top},
        {"x", {1, 0, 0}, -180, all},
        {"x'", {1, 0, 0}, 180, all},
        {"y2", {0, 1, 0}, -180, all},
        {"z'", {0, 0, 1}, 180, all},
        {"(0,0)", {}, 0, {}},
        {"(1,x)", {}, 0, {}},
        {"(1)", {}, 0, {}},
        {"(1;0)", {}, 0, {}},
        {"(+-1,0)", {}, 0, {}},
        {"(99999999999,0)", {}, 0, {}},
        {"x3", {}, 0, {}},
        {"X", {}, 0, {}},
        {"z2'", {}, 0, {}},
        {"R", {}, 0, {}},
        {"//", {}, 0, {}},
        {"", {}, 0, {}},
    };
    const Square1Model model(fixed_settings());
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("'") + c.move + "'");
        const auto a = model.get_move_animation(c.move);
        if (c.angle == 0) {
            EXPECT_FALSE(a);
            continue;
        }
        ASSERT_TRUE(a);
        EXPECT_EQ(a->axis, c.axis);
        EXPECT_EQ(a->angle_deg, c.angle);
        EXPECT_EQ(sorted(a->affected_pieces), c.pieces);
        // Drawn at its full angle the turn shows the model after its first step.
        Square1Model after = model;
        after.apply_move(model.animation_steps(c.move).front());
        EXPECT_TRUE(test::animation_ends_at_move(model, *a, after.get_render_faces()));
    }
}

TEST(Square1Moves, validity_of_texts) {
    Square1Model m(fixed_settings());
    for (const char* valid : {"x", "x'", "x2", "y", "y'", "y2", "z", "z'", "z2", " x ", "/", "/'", "(1,0)",
                              "(1,x)", "R", ""}) {
        EXPECT_TRUE(m.is_move_valid(valid)) << valid;
    }
    for (const char* refused : {"x3", "X", "Y'", "z2'", "xy", "zz"}) EXPECT_FALSE(m.is_move_valid(refused)) << refused;
    m.apply_move("X");
    m.apply_move("x3");
    EXPECT_TRUE(all_unturned(m));
}

TEST(Square1Moves, a_pair_with_two_amounts_is_its_top_then_its_bottom) {
    Square1Model at_once(fixed_settings());
    at_once.apply_move("(3,-3)");
    Square1Model halves(fixed_settings());
    halves.apply_move("(3,0)");
    halves.apply_move("(0,-3)");
    EXPECT_EQ(at_once.orientation_state(), halves.orientation_state());
    EXPECT_FALSE(all_unturned(at_once));

    const Square1Model fresh(fixed_settings());
    EXPECT_EQ(fresh.animation_steps("(3,-3)"), (std::vector<std::string>{"(3,0)", "(0,-3)"}));
    EXPECT_EQ(fresh.animation_steps(" (0,2) "), (std::vector<std::string>{"(0,2)"}));
    EXPECT_EQ(fresh.animation_steps("/"), (std::vector<std::string>{"/"}));
    EXPECT_TRUE(fresh.animation_steps("(0,0)").empty());
    EXPECT_TRUE(fresh.animation_steps("x3").empty());
    Square1Model blocked(fixed_settings());
    blocked.apply_move("(1,0)");
    EXPECT_TRUE(blocked.animation_steps("/").empty());
}

TEST(Square1Moves, each_move_and_its_inverse_return_home) {
    std::vector<std::pair<std::string, std::string>> moves = {
        {"/", "/"}, {"/", "/'"}, {"x", "x'"}, {"x", "x"}, {"x2", "x2"}, {"y", "y'"}, {"z'", "z"}};
    for (int t : range(-5, 6)) {
        if (t == 0) continue;
        moves.push_back({pair(t, 0), pair(-t, 0)});
        moves.push_back({pair(0, t), pair(0, -t)});
        moves.push_back({pair(t, -t), pair(-t, t)});
    }
    for (Hold hold : {Hold::BARE, Hold::VIEW}) {
        for (const auto& [move, inverse] : moves) {
            SCOPED_TRACE(move + " " + inverse);
            Square1Model m = model_in(hold);
            const auto start = m.orientation_state();
            m.apply_move(move);
            EXPECT_NE(m.orientation_state(), start);
            m.apply_move(inverse);
            EXPECT_EQ(m.orientation_state(), start);
            EXPECT_TRUE(m.is_solved());
        }
    }
}

TEST(Square1Solved, whole_turns_keep_it_solved_layer_turns_do_not) {
    struct Case {
        const char* scramble;
        bool solved;
    };
    const Case cases[] = {
        {"y", true}, {"x", true}, {"z", true}, {"x'", true}, {"(1,0)", false}, {"(6,0)", false},
        {"(0,6)", false}, {"/", false}, {"(12,0)", true}, {"(6,6)", false},
    };
    for (const Case& c : cases) {
        Square1Model m(fixed_settings());
        m.apply_move(c.scramble);
        EXPECT_EQ(m.is_solved(), c.solved) << c.scramble;
    }
    Square1Model x(fixed_settings());
    Square1Model x_prime(fixed_settings());
    x.apply_move("x");
    x_prime.apply_move("x'");
    EXPECT_EQ(x.orientation_state(), x_prime.orientation_state());
}

// ---------------------------------------------------------------- scramble text

TEST(Square1Scramble, reading_pairs_and_slashes) {
    struct Case {
        const char* name;
        Hold hold;
        const char* text;
        std::vector<std::string> same_as;  // moves that give the same state
    };
    const Case cases[] = {
        // From the view hold the slash after (1,0) can be made; on the bare model it is skipped.
        {"turn_slice_turn_back_view", Hold::VIEW, "(1,0) / (-1,0)", {"(1,0)", "/", "(-1,0)"}},
        {"forbidden_slash_skipped_bare", Hold::BARE, "(1,0) / (-1,0)", {}},
        {"zero_pair", Hold::BARE, "(0,0)", {}},
        {"bad_pair_skipped", Hold::BARE, "(1,x) / (2,0)", {"/", "(2,0)"}},
        {"slash_prime_is_a_slash", Hold::BARE, "/' (0,3)", {"/", "(0,3)"}},
        {"blanks_in_pairs", Hold::BARE, "  ( -1 , 3 )/", {"(-1,0)", "(0,3)", "/"}},
        {"three_parts_add_nothing", Hold::BARE, "(1,2,3) /", {"/"}},
        {"rotation_letters_skipped", Hold::BARE, "z (2,0) x", {"(2,0)"}},
        {"unclosed_pair_ends_reading", Hold::BARE, "/ (2,0 /", {"/"}},
        {"pair_runs_to_the_next_close", Hold::BARE, "(2,0 / (3,0) /", {"/"}},
        {"glued_tokens", Hold::BARE, "(-1,0)/(0,3)", {"(-1,0)", "/", "(0,3)"}},
        {"other_notations_skipped", Hold::BARE, "R U' [u]", {}},
        {"blank", Hold::BARE, "   ", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Square1Model scrambled = model_in(c.hold);
        scrambled.apply_scramble(c.text);
        Square1Model expected = model_in(c.hold);
        for (const std::string& m : c.same_as) {
            ASSERT_TRUE(expected.is_move_valid(m)) << m;
            expected.apply_move(m);
        }
        EXPECT_EQ(scrambled.orientation_state(), expected.orientation_state());
    }
    Square1Model view = model_in(Hold::VIEW);
    view.apply_scramble("(1,0) / (-1,0)");
    EXPECT_FALSE(view.is_solved());
}

TEST(Square1Scramble, a_solve_starts_from_the_hold_then_the_scramble) {
    // After "(1,0)" one more "(1,0)" leaves the top two steps on: the slice is open
    // on the bare model and blocked in the view's "z" hold, so Edit Mode, the live
    // view and the judge must start alike to agree on it.
    struct Case {
        const char* hold;
        const char* scramble;
        std::vector<std::string> then;
        bool slice_open;
    };
    const Case cases[] = {
        {"z", "(1,0)", {}, true},
        {"z", "(1,0)", {"(1,0)"}, false},
        {"", "(1,0)", {"(1,0)"}, true},
        {" z  ", "1,0", {"(1,0)"}, false},  // a bare pair, as the replay reads it
        {"z", "(2,0) / (-2,0)", {}, true},  // the blocked slash skipped, as a replay skips it
        {"x2 z", "", {}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.hold) + " | " + c.scramble);
        Square1Model m(fixed_settings());
        m.apply_move("(3,0)");  // whatever came before is gone
        m.start_solve(c.hold, c.scramble);
        for (const std::string& move : c.then) m.apply_move(move);
        EXPECT_EQ(m.is_move_valid("/"), c.slice_open);
    }
    // Held and scrambled as the view is: the reset's hold, then the scramble's turns.
    Square1Model started(fixed_settings());
    started.start_solve("z", "(1,0) / (-1,0)");
    Square1Model view = model_in(Hold::VIEW);
    for (const std::string& turn : Square1Model::scramble_turns("(1,0) / (-1,0)")) view.apply_move(turn);
    EXPECT_EQ(started.orientation_state(), view.orientation_state());
    EXPECT_FALSE(started.is_solved());
    Square1Model skipped(fixed_settings());
    skipped.start_solve("z", "(2,0) / (-2,0)");
    EXPECT_TRUE(skipped.is_solved());
}

// ---------------------------------------------------------------- masks, long runs, copies

TEST(Square1Masks, layers_count_as_up_and_down_only_the_middle_has_sides) {
    Square1Model m(fixed_settings());
    m.mask_faces("U");
    for (int i = 0; i < 18; ++i) {
        for (const std::string& c : m.pieces()[i].face_colors) EXPECT_EQ(c == DEFAULT_MASK_COLOR, i < 8) << i;
    }
    // "F" is the front by position: the middle sides near 105 degrees, which show B.
    Square1Model front(fixed_settings());
    front.mask_faces("F", "#444444");
    EXPECT_EQ(front.pieces()[16].face_colors, (std::vector<std::string>{"#FFA500", "#0000FF", "#444444"}));
    EXPECT_EQ(front.pieces()[17].face_colors, (std::vector<std::string>{"#444444", "#00DD00", "#FFA500"}));
    // The dark colours are never masked; a colour merely close to one is.
    Square1Model black(fixed_settings("wca", {{"square1", {{"U", "#000000"}, {"D", "#30303a"}}}}));
    black.mask_faces("UD");
    for (int i = 0; i < 8; ++i) EXPECT_EQ(black.pieces()[i].face_colors[0], "#000000");
    for (int i = 8; i < 16; ++i) EXPECT_EQ(black.pieces()[i].face_colors[0], DEFAULT_MASK_COLOR);
    Square1Model grey(fixed_settings("wca", {{"square1", {{"U", "#30303F"}, {"D", "#303030"}}}}));
    grey.mask_faces("UD");
    EXPECT_EQ(grey.pieces()[0].face_colors[0], DEFAULT_MASK_COLOR);
    EXPECT_EQ(grey.pieces()[8].face_colors[0], "#303030");
}

TEST(Square1Moves, ten_thousand_random_moves_and_their_inverses_return_home_exactly) {
    std::mt19937_64 rng(99);
    std::uniform_int_distribution<int> amount(-5, 6);
    std::uniform_int_distribution<int> kind(0, 3);
    Square1Model m = model_in(Hold::VIEW);
    const auto start = m.orientation_state();
    std::vector<std::string> inverses;
    while (inverses.size() < 10000) {
        std::string move;
        std::string inverse;
        switch (kind(rng)) {
        case 0: {
            const int t = amount(rng);
            move = pair(t, 0);
            inverse = pair(-t, 0);
            break;
        }
        case 1: {
            const int b = amount(rng);
            move = pair(0, b);
            inverse = pair(0, -b);
            break;
        }
        case 2: move = inverse = "/"; break;
        default: move = "x"; inverse = "x'"; break;
        }
        if (!m.get_move_animation(move)) continue;  // a forbidden slash or (0,0)
        m.apply_move(move);
        inverses.push_back(inverse);
    }
    EXPECT_TRUE(test::rotations_in_group(m));
    for (auto it = inverses.rbegin(); it != inverses.rend(); ++it) {
        ASSERT_TRUE(m.is_move_valid(*it)) << *it;
        m.apply_move(*it);
    }
    EXPECT_EQ(m.orientation_state(), start);
}

TEST(Square1Clone, copies_turn_apart_from_the_original) {
    Square1Model m = model_in(Hold::VIEW);
    std::unique_ptr<RigidPuzzleModel> copy = m.clone();
    EXPECT_EQ(copy->puzzle_type(), "square1");
    copy->apply_scramble("(1,0) / (3,3) /");
    EXPECT_EQ(m.orientation_state(), model_in(Hold::VIEW).orientation_state());
    m.apply_move("(0,1)");
    EXPECT_NE(m.orientation_state(), copy->orientation_state());
}

}  // namespace
}  // namespace korvane
