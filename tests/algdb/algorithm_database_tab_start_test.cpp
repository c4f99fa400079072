// The tab's start-state operations on its two preview views: which view is
// active, the reset before each start state, the orientation offset and the
// reading of moves by the current size.
#include "algdb/algdb_tab_probe.h"
#include "algdb/algorithm_database_tab.h"
#include "algdb/case_start_state.h"
#include "puzzle/move_tokens.h"
#include "puzzle/rigid_puzzle_factory.h"
#include "view3d/cube3d_canvas.h"
#include "view3d/puzzle3d_canvas.h"
#include "view3d/view_settings.h"

#include <gtest/gtest.h>

namespace korvane {
namespace {

// Only the moves vary between cases, since the name is fixed and the remaining fields keep their
// defaults.
AlgRecord record(const char* moves) {
    AlgRecord r;
    r.name = "case";
    r.moves = moves;
    return r;
}

TEST(AlgorithmDatabaseTabStart, cube_order_of_each_size_key) {
    // Only the four cube keys in the list have an order of their own. The other puzzles, the
    // unlisted size "6x6" and the empty key all give 3, so a caller gets a usable order for any of
    // these keys.
    const std::pair<const char*, int> cases[] = {{"2x2", 2}, {"3x3", 3},     {"4x4", 4},   {"5x5+", 5},
                                                 {"skewb", 3}, {"square1", 3}, {"6x6", 3}, {"", 3}};
    for (auto [key, n] : cases) EXPECT_EQ(case_start::cube_order(key), n) << key;
}

// Builds the same start state twice on a cube that already carries a stray R, then compares it
// with a fresh model. A missing reset would let the R or the first start state leak into the
// second, and the sticker states would differ.
TEST(AlgorithmDatabaseTabStart, cube_start_state_resets_offsets_masks_and_inverts) {
    AlgorithmDatabaseTab tab(nullptr);
    test::set_orientation_offset(tab, "x2");
    test::playback(tab).set_selection("3x3", "oll");
    test::cube_view(tab)->model.apply_move("R");  // left over from an earlier case
    test::playback(tab).set_start_state(record("R U R' U R U2 R'"));
    test::playback(tab).set_start_state(record("R U R' U R U2 R'"));

    NxNCubeModel expected(3, view_settings::cube_colors());
    // The offset goes in as an argument here, while the tab reads it from its own setting. Equal
    // states therefore show that the tab passes on its offset, category and size.
    case_start::apply_cube_start_state(expected, "R U R' U R U2 R'", "oll", "3x3", "x2", view_settings::cube_colors());
    EXPECT_EQ(test::cube_view(tab)->model.state, expected.state);
    // The offset turned the D face up before the mask; the case shows it.
    EXPECT_EQ(test::cube_view(tab)->model.get_sticker('U', 1, 1), view_settings::cube_colors().at("D"));

    // An empty algorithm shows the masked solved cube.
    test::playback(tab).set_selection("3x3", "pll");
    // Without the offset the U face keeps its own colour, which the last check of this test relies
    // on.
    test::set_orientation_offset(tab, "");
    test::playback(tab).set_start_state(AlgRecord{});
    // With nothing to invert, the "pll" mask alone changes the cube: the first column of D is
    // greyed in all three rows, while the U sticker at (0,0) keeps its colour.
    for (int r = 0; r < 3; ++r) EXPECT_EQ(test::cube_view(tab)->model.get_sticker('D', r, 0), case_start::MASK_COLOR);
    EXPECT_EQ(test::cube_view(tab)->model.get_sticker('U', 0, 0), view_settings::cube_colors().at("U"));
}

TEST(AlgorithmDatabaseTabStart, special_start_state_reads_the_size_notation) {
    AlgorithmDatabaseTab tab(nullptr);
    test::playback(tab).set_selection("skewb", "skewb_oll");
    // Played twice for the same reason as on the cube: turns left from the first call would change
    // the orientation state.
    test::playback(tab).set_start_state(record("S R2"));
    test::playback(tab).set_start_state(record("S R2"));
    auto expected = make_rigid_puzzle_model("skewb");
    // The inverse: R2' then the hedgeslammer.
    for (const char* m : {"R2'", "R", "r'", "R'", "r"}) expected->apply_move(m, "sarah");
    EXPECT_EQ(test::puzzle_view(tab)->model().orientation_state(), expected->orientation_state());
    EXPECT_EQ(test::playback(tab).notation_mode(), RigidPuzzleModel::NotationMode("sarah"));
    // The selected size decides how moves are read. Under the "sarah" mode R2 is not its own
    // inverse and becomes R2', while under square1 below there is no mode and x2 stays x2.
    EXPECT_EQ(test::playback(tab).reverse_moves({"R2"}), std::vector<std::string>{"R2'"});

    test::playback(tab).set_selection("square1", "co");
    test::playback(tab).set_start_state(record("(3,3) /"));
    EXPECT_EQ(test::puzzle_view(tab)->puzzle_type(), "square1");
    auto sq1 = make_rigid_puzzle_model("square1");
    // The view's reset turns the puzzle as the settings ask first.
    const std::string initial = view_settings::square1_initial_rotation();
    for (std::string_view m : blank_tokens(initial)) sq1->apply_move(m);
    // The inverse of "(3,3) /" starts with the slash. The pair counts as a top turn and then a
    // bottom turn, so it is undone bottom first: (0,-3), then (-3,0).
    for (const char* m : {"/", "(0,-3)", "(-3,0)"}) sq1->apply_move(m);
    EXPECT_EQ(test::puzzle_view(tab)->model().orientation_state(), sq1->orientation_state());
    EXPECT_FALSE(test::playback(tab).notation_mode().has_value());
    EXPECT_EQ(test::playback(tab).reverse_moves({"x2"}), std::vector<std::string>{"x2"});
}

// Two conditions must hold for the puzzle view to be active: the selected size is a special
// puzzle, and the view is really visible. The steps break one condition at a time and expect the
// cube view.
TEST(AlgorithmDatabaseTabStart, the_active_view_is_the_puzzle_view_only_while_it_is_on_screen) {
    AlgorithmDatabaseTab tab(nullptr);
    test::playback(tab).set_selection("skewb", "skewb_oll");
    // Calling show() on a child does not make it visible while its parent is hidden, so the cube
    // view still answers.
    test::puzzle_view(tab)->show();
    EXPECT_EQ(test::playback(tab).active_view(), test::cube_view(tab));  // the tab itself is hidden

    tab.resize(900, 600);
    tab.show();
    test::playback(tab).show_case_view();  // the top page gives way to the preview
    test::cube_view(tab)->hide();
    test::puzzle_view(tab)->show();
    EXPECT_EQ(test::playback(tab).active_view(), test::puzzle_view(tab));
    // The puzzle view is still on screen here; the cube size alone switches the answer.
    test::playback(tab).set_selection("4x4", "oll_parity");
    EXPECT_EQ(test::playback(tab).active_view(), test::cube_view(tab));
    test::playback(tab).set_selection("pyraminx", "last_layer");
    test::puzzle_view(tab)->hide();
    EXPECT_EQ(test::playback(tab).active_view(), test::cube_view(tab));
}

TEST(AlgorithmDatabaseTabStart, orientation_offset_applies_to_cubes_only) {
    AlgorithmDatabaseTab tab(nullptr);
    // The offset is split at blanks, and the unknown token "Q?" is skipped without stopping the
    // rest, so y and then x2 are applied.
    test::set_orientation_offset(tab, " y  Q? x2 ");
    test::playback(tab).set_selection("3x3", "pll");
    test::playback(tab).apply_orientation_offset();
    NxNCubeModel expected(3, view_settings::cube_colors());
    expected.apply_move("y");
    expected.apply_move("x2");
    EXPECT_EQ(test::cube_view(tab)->model.state, expected.state);

    test::cube_view(tab)->reset_cube();
    test::playback(tab).set_selection("skewb", "skewb_oll");
    test::playback(tab).apply_orientation_offset();
    EXPECT_TRUE(test::cube_view(tab)->model.is_solved());
    // The colour check pins the orientation: had the offset been applied for the skewb, its x2
    // would have brought D's colour to the top.
    EXPECT_EQ(test::cube_view(tab)->model.get_sticker('U', 0, 0), view_settings::cube_colors().at("U"));
}

}  // namespace
}  // namespace korvane
