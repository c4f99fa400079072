/*
 * Pins down how move texts are read, how stickers are laid out, and what each move does to them on
 * cubes of size 2 to 7. The sticker state is one flat list of six n*n faces in U L F R B D order,
 * and the closing tests turn it into a 3x3x3 text whose faces run U R F D L B. Most move tests
 * compare whole states that began with every sticker labelled differently, so equal states mean
 * equal permutations. Tests of solved cubes use coloured models instead, since is_solved asks
 * about colours.
 */
#include "puzzle/cube3_facelets.h"
#include "puzzle/nxn_cube_model.h"

#include <gtest/gtest.h>

#include <random>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

namespace korvane {
namespace {

// A model whose stickers are all different, so any misplaced sticker shows.
NxNCubeModel labelled(int n) {
    NxNCubeModel m(n);
    // Each label is the sticker's own starting index, so after some moves state[i] tells which
    // position the sticker now at i came from.
    for (std::size_t i = 0; i < m.state.size(); ++i) m.state[i] = std::to_string(i);
    return m;
}

// Face letters (by default colour) of the faces in U L F R B D order.
std::string letters(const NxNCubeModel& m) {
    std::string out;
    for (const auto& c : m.state) {
        // A colour outside the default map stays as a question mark, so a foreign sticker shows up
        // in the compared text instead of being dropped.
        char letter = '?';
        for (const auto& [face, color] : NxNCubeModel::default_colors()) {
            if (color == c) letter = face[0];
        }
        out += letter;
    }
    return out;
}

// Tokens go to apply_move one at a time, without the splitting that apply_scramble does, so a
// glued token such as R2U' is taken as one move here. An empty list gives the untouched labelled
// state.
StickerState after(int n, const std::vector<std::string>& tokens) {
    NxNCubeModel m = labelled(n);
    for (const auto& t : tokens) m.apply_move(t);
    return m.state;
}

// ---------------------------------------------------------------- parsing

struct ParseCase {
    // Expected fields for one token. The two range fields default to 0, which is what a token
    // without a layer range must report.
    const char* token;
    char face;
    bool wide;
    int depth;
    int count;
    int first = 0;
    int last = 0;
};

TEST(NxNCubeModelParse, token_forms) {
    // The count column holds quarter turns: a prime gives 3, and R3' gives 1 because three turns
    // backwards equal one forwards. A half turn with a prime stays -2, distinct from plain 2. The
    // depth column is negative for forms without a plain depth: -1 for lower-case slices, -2 for
    // ranges, -999 for rotations. A range also reports is_wide as false even when written with w
    // or a small letter, and its bounds are kept as typed, even 3-2.
    const ParseCase cases[] = {
        {"R", 'R', false, 1, 1},
        {"  R\t", 'R', false, 1, 1},
        {"Rw'", 'R', true, 2, 3},
        {"r'", 'R', true, 2, 3},
        {"RW", 'R', true, 2, 1},
        {"3Rw2", 'R', true, 3, 2},
        {"3r2", 'R', true, 3, 2},
        {"2R'", 'R', false, 2, 3},
        {"1R", 'R', false, 1, 1},
        {"0R", 'R', false, 1, 1},
        {"1Rw", 'R', true, 1, 1},
        {"12L", 'L', false, 12, 1},
        {"M2'", 'M', false, 0, -2},
        {"3Mw", 'M', false, 0, 1},
        {"m", 'M', false, -1, 1},
        {"e'", 'E', false, -1, 3},
        {"s2", 'S', false, -1, 2},
        {"x", 'x', false, -999, 1},
        {"y'", 'y', false, -999, 3},
        {"z2", 'z', false, -999, 2},
        {"R\xE2\x80\x99", 'R', false, 1, 3},
        {"R3", 'R', false, 1, 3},
        {"R3'", 'R', false, 1, 1},
        {"R'3", 'R', false, 1, 1},
        {"R\xE2\x80\x99" "3", 'R', false, 1, 1},
        {"R2'", 'R', false, 1, -2},
        {"R'2", 'R', false, 1, -2},
        {"R2\xE2\x80\x99", 'R', false, 1, -2},
        {"R2", 'R', false, 1, 2},
        {"Rabc", 'R', false, 1, 1},
        {"R2U'", 'R', false, 1, 3},
        {"2-3l'", 'L', false, -2, 3, 2, 3},
        {"2-3Rw2", 'R', false, -2, 2, 2, 3},
        {"2-3r2'", 'R', false, -2, -2, 2, 3},
        {"2-3r3'", 'R', false, -2, 1, 2, 3},
        {"2-3r3", 'R', false, -2, 3, 2, 3},
        {"3-2f", 'F', false, -2, 1, 3, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.token);
        const ParsedMove m = NxNCubeModel::parse_move(c.token);
        EXPECT_EQ(m.base_face, c.face);
        EXPECT_EQ(m.is_wide, c.wide);
        EXPECT_EQ(m.depth, c.depth);
        EXPECT_EQ(m.turn_count, c.count);
        EXPECT_EQ(m.range_first, c.first);
        EXPECT_EQ(m.range_last, c.last);
    }
}

// A text that is no move gives a default ParsedMove rather than an exception. Capital X and Y
// belong here, because rotations are read in lower case only, and so do numbers or a w with no
// face letter.
TEST(NxNCubeModelParse, no_move_tokens) {
    // The typographic prime does not belong to a layer range; what remains starts with "-".
    for (const char* token : {"", "   ", "X", "Y", "[u]", "(1,0)", "/", "w", "2", "2'", "'2", "-R",
                              "2-3r\xE2\x80\x99", "?", "3w"}) {
        SCOPED_TRACE(token);
        EXPECT_EQ(NxNCubeModel::parse_move(token), ParsedMove{});
    }
}

// Twenty nines exceed what a 64-bit integer can hold, so the prefix must be capped and not wrap
// round. Only a depth above MAX_SIZE is required; the exact capped value is left open.
TEST(NxNCubeModelParse, long_depth_prefixes_saturate) {
    const ParsedMove m = NxNCubeModel::parse_move("99999999999999999999Rw");
    EXPECT_TRUE(m.is_wide);
    EXPECT_GT(m.depth, NxNCubeModel::MAX_SIZE);
}

TEST(NxNCubeModelParse, invert_move) {
    // Half turns are their own inverse and come back without a prime, so R2' gives R2. R3 is a
    // backward turn, which makes its inverse plain R. Ignored trailing letters are kept, as in
    // Rabc', while a text that is no move gives an empty string.
    const std::pair<const char*, const char*> cases[] = {
        {"R", "R'"},        {"Rw'", "Rw"},     {"3Rw2", "3Rw2"},   {"R3", "R"},
        {"R'2", "R2"},      {"R2'", "R2"},     {"R3'", "R'"},      {"2-3r'", "2-3r"},
        {"2-3r", "2-3r'"},  {"2-3r2'", "2-3r2"}, {"x", "x'"},      {"y2", "y2"},
        {" U ", "U'"},      {"R\xE2\x80\x99", "R"}, {"M'", "M"},   {"Rabc", "Rabc'"},
        {"[u]", ""},        {"/", ""},         {"", ""},           {"X", ""},
    };
    for (const auto& [token, inverse] : cases) {
        SCOPED_TRACE(token);
        EXPECT_EQ(NxNCubeModel::invert_move(token), inverse);
    }
}

TEST(NxNCubeModelParse, split_moves) {
    using V = std::vector<std::string>;
    // Splitting is stricter than parsing: RW falls into R and W here, although parse_move reads it
    // as a wide turn. A range followed by a typographic prime loses its first number and becomes
    // 3r with that prime. Some literals are written in two pieces because a hex escape would
    // otherwise swallow the digit after it.
    const std::pair<const char*, V> cases[] = {
        {"3d'd'", {"3d'", "d'"}},
        {"R2U'", {"R2", "U'"}},
        {"x'x", {"x'", "x"}},
        {"  R   U\tF ", {"R", "U", "F"}},
        {"RW", {"R", "W"}},
        {"(R U) [F2]", {"R", "U", "F2"}},
        {"2-3r' U", {"2-3r'", "U"}},
        {"2-3rU", {"2-3r", "U"}},
        {"2-3r\xE2\x80\x99", {"3r\xE2\x80\x99"}},
        {"R\xE2\x80\x99" "2U", {"R\xE2\x80\x99" "2", "U"}},
        {"Rw2'3Lw", {"Rw2'", "3Lw"}},
        {"(1,0) / -", {}},
        {"", {}},
    };
    for (const auto& [text, moves] : cases) {
        SCOPED_TRACE(text);
        EXPECT_EQ(NxNCubeModel::_split_moves(text), moves);
    }
}

TEST(NxNCubeModelParse, reverse_scramble) {
    // The order is reversed and each move inverted, so R2U' becomes U R2. Pieces that are no move,
    // such as the slash or (1,0), vanish without leaving an extra space, and [x] counts as x.
    const std::pair<const char*, const char*> cases[] = {
        {"R U R' U'", "U R U' R'"},
        {"  R2   Fw' ", "Fw R2"},
        {"R2U'", "U R2"},
        {"R / U", "U' R'"},
        {"R [x] (1,0) U", "U' x' R'"},
        {"2-3r' U2", "U2 2-3r"},
        {"", ""},
    };
    for (const auto& [text, reversed] : cases) {
        SCOPED_TRACE(text);
        EXPECT_EQ(NxNCubeModel::get_reverse_scramble(text), reversed);
    }
}

// ---------------------------------------------------------------- layout

TEST(NxNCubeModelLayout, construction_and_offsets) {
    for (int n = 2; n <= 7; ++n) {
        SCOPED_TRACE(n);
        NxNCubeModel m(n);
        EXPECT_EQ(m.n, n);
        EXPECT_EQ(m.size, n);
        ASSERT_EQ(m.state.size(), static_cast<std::size_t>(6 * n * n));
        EXPECT_TRUE(m.is_solved());
        for (int f = 0; f < 6; ++f) {
            // A face's place in FACE_ORDER times n*n is its offset: with n = 4, F is third and
            // begins at 2 * 16 = 32.
            const char face = NxNCubeModel::FACE_ORDER[f];
            EXPECT_EQ(m.get_face_offset(face), f * n * n);
            // The braces around face build the one-letter string that serves as the key of the
            // colour map.
            EXPECT_EQ(m.get_face_state(face),
                      std::vector<std::string>(n * n, NxNCubeModel::default_colors().at({face})));
        }
    }
    NxNCubeModel m3;
    EXPECT_EQ(m3.n, 3);
    // These are the middle stickers of a 3x3x3: index 4 within each block of nine, so 22 / 9 = 2
    // picks F, at row 1, column 1.
    for (int centre : {4, 13, 22, 31, 40, 49}) {
        EXPECT_EQ(m3.state[centre], m3.get_sticker(NxNCubeModel::FACE_ORDER[centre / 9], 1, 1));
    }
}

TEST(NxNCubeModelLayout, sizes_outside_two_to_seven_are_refused) {
    for (int size : {-3, 0, 1, 8, 100}) {
        SCOPED_TRACE(size);
        try {
            NxNCubeModel m(size);
            // Reached only when the constructor accepts a bad size, which must count as a failure
            // rather than pass silently.
            ADD_FAILURE() << "constructed";
        } catch (const std::invalid_argument& e) {
            EXPECT_EQ(std::string(e.what()), "Cube size must be between 2 and 7, got " + std::to_string(size));
        }
    }
}

// Starts from a solved cube, so it fixes which face feeds which and in which direction. It can't
// see a swap between stickers of one colour; the tests on labelled cubes cover that.
TEST(NxNCubeModelLayout, face_turns_follow_the_net) {
    // Faces in U L F R B D order, each row by row on the standard net.
    const std::pair<const char*, const char*> cases[] = {
        {"R", "UUFUUFUUF" "LLLLLLLLL" "FFDFFDFFD" "RRRRRRRRR" "UBBUBBUBB" "DDBDDBDDB"},
        {"U", "UUUUUUUUU" "FFFLLLLLL" "RRRFFFFFF" "BBBRRRRRR" "LLLBBBBBB" "DDDDDDDDD"},
        {"F", "UUUUUULLL" "LLDLLDLLD" "FFFFFFFFF" "URRURRURR" "BBBBBBBBB" "RRRDDDDDD"},
        {"D", "UUUUUUUUU" "LLLLLLBBB" "FFFFFFLLL" "RRRRRRFFF" "BBBBBBRRR" "DDDDDDDDD"},
        {"L", "BUUBUUBUU" "LLLLLLLLL" "UFFUFFUFF" "RRRRRRRRR" "BBDBBDBBD" "FDDFDDFDD"},
        {"B", "RRRUUUUUU" "ULLULLULL" "FFFFFFFFF" "RRDRRDRRD" "BBBBBBBBB" "DDDDDDLLL"},
    };
    for (const auto& [token, expected] : cases) {
        SCOPED_TRACE(token);
        NxNCubeModel m;
        m.apply_move(token);
        EXPECT_EQ(letters(m), expected);
        // The same turn is made by the second implementation, so both are tied to the written-out
        // net and not just to each other.
        NxNCubeModel by_layers;
        by_layers.apply_move_by_layers(token);
        EXPECT_EQ(by_layers.state, m.state);
    }
}

TEST(NxNCubeModelLayout, face_rotation_moves_row_to_column) {
    // Turning a face clockwise takes the sticker at (r, c) to (c, n-1-r).
    for (int n = 2; n <= 7; ++n) {
        SCOPED_TRACE(n);
        for (char face : NxNCubeModel::FACE_ORDER) {
            NxNCubeModel before = labelled(n);
            NxNCubeModel m = before;
            m.apply_move(std::string(1, face));
            for (int r = 0; r < n; ++r) {
                for (int c = 0; c < n; ++c) {
                    // For n = 3 the corner at (0, 0) must arrive at (0, 2), and the one at (0, 2)
                    // at (2, 2). The labelled start makes a mirrored or anticlockwise turn fail.
                    EXPECT_EQ(m.get_sticker(face, c, n - 1 - r), before.get_sticker(face, r, c));
                }
            }
        }
    }
}

TEST(NxNCubeModelLayout, stickers_and_colour_maps) {
    NxNCubeModel m(4);
    m.set_sticker('F', 2, 3, "#123456");
    EXPECT_EQ(m.get_sticker('F', 2, 3), "#123456");
    // F is the third face, so on a 4x4x4 the index is 32 + 8 + 3 = 43: face offset, then row times
    // n, then column.
    EXPECT_EQ(m.state[2 * 16 + 2 * 4 + 3], "#123456");
    EXPECT_FALSE(m.is_solved());

    const ColorMap no_d = {{"U", "#111111"}, {"L", "#222222"}, {"F", "#333333"},
                           {"R", "#444444"}, {"B", "#555555"}};
    // A map that lacks a face is accepted: D turns grey and the cube still counts as solved,
    // because every face has a single colour.
    m.reset(no_d);
    EXPECT_TRUE(m.is_solved());
    EXPECT_EQ(m.get_sticker('U', 0, 0), "#111111");
    EXPECT_EQ(m.get_face_state('D'), std::vector<std::string>(16, "#808080"));

    // Without an argument, reset goes back to the default colours and not to the map used just
    // before.
    m.reset();
    EXPECT_EQ(m.get_sticker('L', 3, 3), "#FFA500");
    NxNCubeModel given(2, no_d);
    EXPECT_EQ(given.get_sticker('B', 1, 1), "#555555");
}

// ---------------------------------------------------------------- moves

// Tokens that must turn the same as each other (by state from a labelled cube).
struct SameCase {
    // Both lists start from their own labelled cube of size n. An empty list stands for a cube
    // that must not change.
    const char* name;
    int n;
    std::vector<std::string> a;
    std::vector<std::string> b;
};

TEST(NxNCubeModelMoves, identities) {
    // Depth rules meet here. A single layer at or beyond the cube size turns nothing, so 4R is
    // idle on a 4x4x4 and its far layer is reached through L. A wide turn that deep becomes a
    // whole rotation. A range drops the outer layers, so 1-4R on a 4x4x4 leaves 2R and 3R. Slices
    // M, E and S follow L, D and F, which is why 2R on a 3x3x3 equals M' and not M.
    const SameCase cases[] = {
        {"2x2x2 r is x", 2, {"r"}, {"x"}},
        {"2x2x2 Rw is x", 2, {"Rw"}, {"x"}},
        {"2x2x2 slices do nothing", 2, {"M", "E", "S", "m2"}, {}},
        {"4x4x4 4Rw is x", 4, {"4Rw"}, {"x"}},
        {"4x4x4 9Rw is x", 4, {"9Rw"}, {"x"}},
        {"4x4x4 M is layers 2 and 3 of L", 4, {"M"}, {"2L", "3L"}},
        {"4x4x4 r is R 2R", 4, {"r"}, {"R", "2R"}},
        {"4x4x4 x is every layer of R", 4, {"x"}, {"R", "2R", "3R", "L'"}},
        {"4x4x4 range 2-3 of R", 4, {"2-3R"}, {"2R", "3R"}},
        {"4x4x4 range with outer layers keeps inner ones", 4, {"1-4R"}, {"2R", "3R"}},
        {"4x4x4 depth at the size turns nothing", 4, {"4R", "99999999999R"}, {}},
        {"4x4x4 huge wide depth is a rotation", 4, {"99999999999Rw"}, {"x"}},
        {"5x5x5 m is the inner layers", 5, {"m'"}, {"2L'", "3L'", "4L'"}},
        {"5x5x5 E and S", 5, {"E", "S"}, {"2D", "3D", "4D", "2F", "3F", "4F"}},
        {"6x6x6 3Uw", 6, {"3Uw"}, {"U", "2U", "3U"}},
        {"7x7x7 y is every layer of U", 7, {"y"}, {"U", "2U", "3U", "4U", "5U", "6U", "D'"}},
        {"7x7x7 z is every layer of F", 7, {"z'"}, {"F'", "2F'", "3F'", "4F'", "5F'", "6F'", "B"}},
        {"3x3x3 2R is M'", 3, {"2R"}, {"M'"}},
        {"3x3x3 Rw is R M'", 3, {"Rw"}, {"R", "M'"}},
        {"3x3x3 r is R M'", 3, {"r"}, {"R", "M'"}},
        {"3x3x3 x is R M' L'", 3, {"x"}, {"R", "M'", "L'"}},
        {"3x3x3 3Rw turns the whole cube", 3, {"3Rw"}, {"x"}},
        {"3x3x3 3R turns nothing", 3, {"3R"}, {}},
        {"3x3x3 1Rw is the face", 3, {"1Rw"}, {"R"}},
        {"3x3x3 range holds the middle", 3, {"1-3r'"}, {"M"}},
        {"3x3x3 M then M' is solved", 3, {"M", "M'"}, {}},
        {"typographic prime", 3, {"R\xE2\x80\x99"}, {"R'"}},
        {"R3 is R'", 3, {"R3"}, {"R'"}},
        {"R3' and R'3 are R", 3, {"R3'", "R'3"}, {"R", "R"}},
        {"half turns with a prime", 3, {"R2'", "R'2"}, {"R2", "R2"}},
        {"letters after the decider are ignored", 5, {"Rabc"}, {"R"}},
        {"no-move tokens", 4, {"X", "[u]", "(1,0)", "/"}, {}},
        {"a range with first above last", 5, {"3-2r"}, {}},
        {"glued token alone is R'", 3, {"R2U'"}, {"R'"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(after(c.n, c.a), after(c.n, c.b));
    }
}

TEST(NxNCubeModelMoves, turning_moves_change_the_state) {
    // Guards the identities above against a rule that turns nothing at all.
    for (const auto& [n, token] : std::vector<std::pair<int, const char*>>{
             {2, "x"}, {3, "M"}, {4, "2R"}, {5, "2-4l"}, {6, "3Fw"}, {7, "e"}}) {
        SCOPED_TRACE(token);
        EXPECT_NE(after(n, {token}), after(n, {}));
    }
}

TEST(NxNCubeModelMoves, apply_scramble_splits_glued_moves_and_keeps_ranges) {
    NxNCubeModel glued;
    glued.apply_scramble("R2U'");
    EXPECT_FALSE(glued.is_solved());
    NxNCubeModel stepwise;
    stepwise.apply_move("R2");
    stepwise.apply_move("U'");
    EXPECT_EQ(glued.state, stepwise.state);

    NxNCubeModel range(5);
    range.apply_scramble("2-3r' (x)");
    NxNCubeModel expected(5);
    expected.apply_move("2-3r'");
    expected.apply_move("x");
    EXPECT_EQ(range.state, expected.state);
    // This is what would result if splitting lost the first number of the range: layer 3 alone
    // would turn, so the two states must differ.
    NxNCubeModel cut(5);
    cut.apply_move("3r'");
    cut.apply_move("x");
    EXPECT_NE(range.state, cut.state);
}

TEST(NxNCubeModelMoves, r_u_has_order_105) {
    NxNCubeModel m;
    for (int k = 1; k <= 105; ++k) {
        m.apply_move("R");
        m.apply_move("U");
        // The loop rejects any earlier return to solved, so 105 is shown to be the smallest number
        // of repeats and not merely a multiple of it.
        if (k < 105) {
            ASSERT_FALSE(m.is_solved()) << k;
        }
    }
    EXPECT_TRUE(m.is_solved());
}

TEST(NxNCubeModelMoves, rotations_keep_a_solved_cube_solved) {
    for (int n = 2; n <= 7; ++n) {
        NxNCubeModel m(n);
        m.apply_scramble("x y' z2");
        EXPECT_TRUE(m.is_solved()) << n;
        // The stickers did move even though the cube is solved: is_solved asks for one colour per
        // face, not for each face's default colour.
        EXPECT_NE(m.state, NxNCubeModel(n).state);
    }
}

TEST(NxNCubeModelMoves, every_layer_is_four_periodic_and_moves_its_slab) {
    for (int n = 2; n <= 7; ++n) {
        for (char face : NxNCubeModel::FACE_ORDER) {
            // Layer n is left out because a single layer at that depth turns nothing, so it would
            // fail the count of moved stickers.
            for (int layer = 1; layer < n; ++layer) {
                const std::string token = (layer == 1 ? "" : std::to_string(layer)) + face;
                SCOPED_TRACE(std::to_string(n) + " " + token);
                const NxNCubeModel start = labelled(n);
                NxNCubeModel m = start;
                std::set<StickerState> seen = {m.state};
                for (int k = 1; k <= 4; ++k) {
                    m.apply_move(token);
                    if (k == 1) {
                        int moved = 0;
                        for (std::size_t i = 0; i < m.state.size(); ++i) moved += m.state[i] != start.state[i];
                        // Any layer carries 4n side stickers. The outer one also turns its face,
                        // where an odd n leaves the centre in place: n = 3 gives 12 + 8 = 20, n =
                        // 4 gives 16 + 16 = 32.
                        const int face_moved = layer == 1 ? n * n - (n % 2) : 0;
                        EXPECT_EQ(moved, 4 * n + face_moved);
                    }
                    if (k < 4) {
                        // The set already holds the start, so a failed insert means the layer came
                        // home before four turns or repeated a state.
                        EXPECT_TRUE(seen.insert(m.state).second);
                    }
                }
                EXPECT_EQ(m.state, start.state);
            }
        }
    }
}

// The list is built on the first call and shared by reference afterwards. It deliberately includes
// depths and ranges that turn nothing on small cubes, such as 4U on a 3x3x3; any token added must
// still parse as a move, because the inverse test rejects empty inverses.
const std::vector<std::string>& token_vocabulary() {
    static const std::vector<std::string> tokens = [] {
        std::vector<std::string> t;
        const std::vector<std::string> suffixes = {"", "'", "2", "2'", "'2", "3", "3'"};
        for (std::string base : {"U", "D", "L", "R", "F", "B", "u", "d", "l", "r", "f", "b",
                                 "Rw", "Uw", "Fw", "Lw", "Dw", "Bw", "2R", "3R", "4U", "3Rw",
                                 "3Lw", "4Fw", "1Rw", "7Dw", "M", "E", "S", "m", "e", "s",
                                 "x", "y", "z", "2-3r", "1-3L", "2-2Fw", "3-6u", "2-9B"}) {
            for (const auto& s : suffixes) t.push_back(base + s);
            // The typographic prime is no part of a layer range.
            if (base.find('-') == std::string::npos) t.push_back(base + "\xE2\x80\x99");
        }
        return t;
    }();
    return tokens;
}

TEST(NxNCubeModelMoves, every_token_then_its_inverse_is_the_identity) {
    for (int n = 2; n <= 7; ++n) {
        for (const auto& token : token_vocabulary()) {
            SCOPED_TRACE(std::to_string(n) + " " + token);
            const std::string inverse = NxNCubeModel::invert_move(token);
            // An empty inverse would apply nothing, and for a token that is idle at this size the
            // comparison below would pass anyway.
            ASSERT_FALSE(inverse.empty());
            EXPECT_EQ(after(n, {token, inverse}), after(n, {}));
        }
    }
}

// Runs apply_move and apply_move_by_layers side by side on labelled 3x3x3 cubes, 300 sequences of
// 25 tokens each. The states are compared once per sequence, and the failure message prints the
// tokens so the run can be replayed.
TEST(NxNCubeModelMoves, cube3_tables_equal_the_layer_rule) {
    std::mt19937_64 rng(20240611);
    const auto& tokens = token_vocabulary();
    std::uniform_int_distribution<std::size_t> pick(0, tokens.size() - 1);
    for (int trial = 0; trial < 300; ++trial) {
        NxNCubeModel tables = labelled(3);
        NxNCubeModel layers = labelled(3);
        std::string sequence;
        for (int k = 0; k < 25; ++k) {
            const std::string& t = tokens[pick(rng)];
            sequence += t + " ";
            tables.apply_move(t);
            layers.apply_move_by_layers(t);
        }
        ASSERT_EQ(tables.state, layers.state) << sequence;
    }
}

// Each entry is a face, a layer counted from that face, and a number of quarter turns. M2' shows
// the count of -2 brought to 2 and the slice expressed through L; x on a 2x2x2 is listed as both
// layers of R. The parentheses around V{...} keep the macro from splitting it at its commas.
TEST(NxNCubeModelMoves, layer_turns_name_what_turns) {
    using V = std::vector<LayerTurn>;
    const auto turns = [](const char* token, int n) {
        return NxNCubeModel::layer_turns(NxNCubeModel::parse_move(token), n);
    };
    EXPECT_EQ(turns("3Rw'", 4), (V{{'R', 1, 3}, {'R', 2, 3}, {'R', 3, 3}}));
    EXPECT_EQ(turns("M2'", 3), (V{{'L', 2, 2}}));
    EXPECT_EQ(turns("x", 2), (V{{'R', 1, 1}, {'R', 2, 1}}));
    EXPECT_EQ(turns("1-4u", 4), (V{{'U', 2, 1}, {'U', 3, 1}}));
    EXPECT_EQ(turns("3R", 3), V{});
    EXPECT_EQ(turns("/", 3), V{});
}

// ---------------------------------------------------------------- facelets

TEST(Cube3Facelets, text_of_a_model) {
    NxNCubeModel m;
    const ColorMap& colors = NxNCubeModel::default_colors();
    EXPECT_EQ(cube3_facelet_text(m, colors),
              "UUUUUUUUURRRRRRRRRFFFFFFFFFDDDDDDDDDLLLLLLLLLBBBBBBBBB");
    m.apply_move("R");
    // The blocks run U R F D L B here, so R's nine letters come second although the model stores L
    // there.
    const std::string after_r = "UUFUUFUUFRRRRRRRRRFFDFFDFFDDDBDDBDDBLLLLLLLLLUBBUBBUBB";
    EXPECT_EQ(cube3_facelet_text(m, colors), after_r);
    EXPECT_EQ(cube3_facelet_text(m), after_r);

    // Read by centres, a rotated cube is still a cube.
    NxNCubeModel rotated;
    rotated.apply_scramble("R x");
    const auto by_centres = cube3_facelet_text(rotated);
    ASSERT_TRUE(by_centres.has_value());
    // Letters are named after the centres, so the centre of the upper face reads U wherever the
    // cube was rotated. With the fixed colour map below, x has brought the F centre up, and the
    // same place reads F.
    EXPECT_EQ(by_centres->substr(4, 1), "U");
    EXPECT_EQ((*by_centres)[9 + 4], 'R');
    EXPECT_EQ(cube3_facelet_text(rotated, colors)->at(4), 'F');
}

// Every case must give an empty optional. If U and D share a colour their stickers can't be told
// apart, either by map or by centres. A map without B, a sticker of unknown colour and a 4x4x4
// fail in the same way.
TEST(Cube3Facelets, nothing_for_texts_that_describe_no_cube) {
    ColorMap shared = NxNCubeModel::default_colors();
    shared["D"] = shared["U"];
    EXPECT_EQ(cube3_facelet_text(NxNCubeModel(3, shared), shared), std::nullopt);
    EXPECT_EQ(cube3_facelet_text(NxNCubeModel(3, shared)), std::nullopt);

    ColorMap lacking = NxNCubeModel::default_colors();
    lacking.erase("B");
    EXPECT_EQ(cube3_facelet_text(NxNCubeModel(), lacking), std::nullopt);

    NxNCubeModel odd;
    odd.state[0] = "#ABCDEF";
    EXPECT_EQ(cube3_facelet_text(odd, NxNCubeModel::default_colors()), std::nullopt);
    EXPECT_EQ(cube3_facelet_text(NxNCubeModel(4), NxNCubeModel::default_colors()), std::nullopt);
}

}  // namespace
}  // namespace korvane
