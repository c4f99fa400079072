// The Edit Mode text is checked against the solve's puzzle before anything is stored:
// one move of the puzzle per line, in the solve's notation, at a time that neither
// goes backwards nor passes the solve's end.
#include "graphic/move_text_check.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace korvane {
namespace {

// Builds the puzzle a text is checked against. Positive sizes are cubes; in the cases below -1 is
// Square-1, -2 Skewb and -3 Pyraminx. An end_ms of 0 switches the end check off, which is why
// cases with the default may hold moves at times well past 0.
MoveTextPuzzle puzzle_of(int cube_size, std::string notation = "wca", std::int64_t end_ms = 0) {
    MoveTextPuzzle p;
    p.cube_size = cube_size;
    p.skewb_notation = std::move(notation);
    p.end_ms = end_ms;
    return p;
}

// Each token is judged alone, without a time or a position. The answer changes with the puzzle: R
// is a cube move but no Square-1 move, and U passes on Skewb in WCA notation but not in Sarah's.
// Depth is bounded by the cube, so 4R is refused on a 3x3 and 5R on a 4x4.
TEST(MoveOfPuzzle, each_puzzle_takes_its_own_moves_only) {
    struct Case {
        const char* name;
        int cube_size;
        const char* notation;
        const char* token;
        bool move;
    };
    const Case cases[] = {
        {"3x3 face", 3, "wca", "R", true},
        {"3x3 prime double", 3, "wca", "R2'", true},
        {"3x3 slice", 3, "wca", "M2", true},
        {"3x3 wide", 3, "wca", "Rw", true},
        {"3x3 rotation", 3, "wca", "y'", true},
        {"3x3 depth past the cube", 3, "wca", "4R", false},
        {"3x3 three primes", 3, "wca", "R'''", false},
        {"3x3 Square-1 turn", 3, "wca", "(1,0)", false},
        {"4x4 wide prime", 4, "wca", "Rw'", true},
        {"4x4 lower-case wide", 4, "wca", "r", true},
        {"4x4 deep wide", 4, "wca", "3Rw", true},
        {"4x4 layer range", 4, "wca", "2-3r", true},
        {"4x4 no such letter", 4, "wca", "X9", false},
        {"4x4 depth past the cube", 4, "wca", "5R", false},
        {"4x4 time glued on", 4, "wca", "l'0.451", false},
        {"Square-1 slice", -1, "wca", "/", true},
        {"Square-1 turn", -1, "wca", "(1,0)", true},
        {"Square-1 turn with blanks", -1, "wca", "(-3, 2)", true},
        {"Square-1 turn of nothing", -1, "wca", "(0,0)", false},
        {"Square-1 turn past a half", -1, "wca", "(7,0)", false},
        {"Square-1 cube move", -1, "wca", "R", false},
        {"Skewb WCA corner", -2, "wca", "U'", true},
        {"Skewb WCA letter in Sarah's notation", -2, "sarah", "U", false},
        {"Skewb Sarah's corner", -2, "sarah", "f", true},
        {"Skewb Sarah's letter in WCA notation", -2, "wca", "F", false},
        {"Skewb rotation", -2, "wca", "x", true},
        {"Skewb glued moves", -2, "wca", "RL", false},
        {"Pyraminx face", -3, "wca", "U", true},
        {"Pyraminx tip prime", -3, "wca", "u'", true},
        {"Pyraminx whole turn", -3, "wca", "[u]", true},
        {"Pyraminx double", -3, "wca", "R2", false},
        {"Pyraminx cube slice", -3, "wca", "M", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(is_move_of_puzzle(c.token, puzzle_of(c.cube_size, c.notation)), c.move);
    }
}

// An error lists the line number, the trimmed line, the fault, the move text, the time in
// milliseconds and the bound that was broken. The number starts at 1 and counts blank lines. The
// bound is filled for the two time faults: 2263 is the solve's end, 1000 the time of the line
// before. A time equal to its bound passes, as the moves at 2263 and the two at 150 show.
TEST(MoveTextCheck, refuses_the_first_line_the_puzzle_cannot_do) {
    struct Case {
        const char* name;
        MoveTextPuzzle puzzle;
        const char* text;
        std::optional<MoveLineError> error;
        std::vector<ReplayMove> moves;
    };
    // Where the line breaks were lost, the first word is still a good time, 0.000, and the whole
    // rest is kept as the move text. It gets a fault of its own instead of NOT_A_MOVE.
    const Case cases[] = {
        {"4x4 wide move before a letter that is no move", puzzle_of(4),
         "0.100 Rw'\n0.200 X9", MoveLineError{2, "0.200 X9", MoveLineFault::NOT_A_MOVE, "X9", 200, 0}, {}},
        {"4x4 move after the end of a 2.263 s solve", puzzle_of(4, "wca", 2263),
         "1.000 R\n3.000 Rw'", MoveLineError{2, "3.000 Rw'", MoveLineFault::AFTER_END, "Rw'", 3000, 2263}, {}},
        {"4x4 line breaks lost", puzzle_of(4),
         "0.000 l'0.451 D0.752 F'1.212 r1.663 U",
         MoveLineError{1, "0.000 l'0.451 D0.752 F'1.212 r1.663 U", MoveLineFault::MORE_THAN_ONE_MOVE,
                       "l'0.451 D0.752 F'1.212 r1.663 U", 0, 0},
         {}},
        {"3x3 time going back", puzzle_of(3),
         "0.000 R\n1.000 U\n0.500 F", MoveLineError{3, "0.500 F", MoveLineFault::BEFORE_PREVIOUS, "F", 500, 1000}, {}},
        {"3x3 word for a time", puzzle_of(3),
         "0.000 R\nabc D", MoveLineError{2, "abc D", MoveLineFault::NOT_A_TIME, "D", 0, 0}, {}},
        {"3x3 time without a move, blank lines counted", puzzle_of(3),
         "0.000 R\n\n  1.500  ", MoveLineError{3, "1.500", MoveLineFault::NO_MOVE, "", 1500, 0}, {}},
        {"Square-1 slice the shape blocks", puzzle_of(-1),
         "0.000 (1,0)\n0.400 /", MoveLineError{2, "0.400 /", MoveLineFault::NOT_POSSIBLE_NOW, "/", 400, 0}, {}},
        {"Skewb Sarah's move in a WCA solve", puzzle_of(-2, "wca"),
         "0.000 R\n0.300 f", MoveLineError{2, "0.300 f", MoveLineFault::NOT_A_MOVE, "f", 300, 0}, {}},
        {"Pyraminx double turn", puzzle_of(-3),
         "0.000 U\n0.300 R2", MoveLineError{2, "0.300 R2", MoveLineFault::NOT_A_MOVE, "R2", 300, 0}, {}},
        // The texts the puzzles can do are read whole, inspection first, equal times kept.
        {"3x3 inspection, then equal times", puzzle_of(3, "wca", 2000),
         "-1.000 y\n0.150 R'\n0.150 U\n\n2.000 M2\n", std::nullopt,
         {{"y", -1000}, {"R'", 150}, {"U", 150}, {"M2", 2000}}},
        {"4x4 wide moves up to the end", puzzle_of(4, "wca", 2263), "0.000 Rw'\n2.263 3Rw2", std::nullopt,
         {{"Rw'", 0}, {"3Rw2", 2263}}},
        {"Square-1 turn then slice", puzzle_of(-1), "0.000 (2,0)\n0.400 /\n0.900 (-3,3)", std::nullopt,
         {{"(2,0)", 0}, {"/", 400}, {"(-3,3)", 900}}},
        {"Skewb in Sarah's notation", puzzle_of(-2, "sarah"), "0.000 R\n0.300 f'\n0.700 x", std::nullopt,
         {{"R", 0}, {"f'", 300}, {"x", 700}}},
        {"Pyraminx tips and a whole turn", puzzle_of(-3), "0.000 u'\n0.300 [r]\n0.500 L", std::nullopt,
         {{"u'", 0}, {"[r]", 300}, {"L", 500}}},
        {"no line at all", puzzle_of(3), "\n  \n", std::nullopt, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const MoveTextCheck got = check_move_text(c.text, c.puzzle);
        EXPECT_EQ(got.error, c.error);
        // A refused text gives no moves, not even those of the good lines before the fault, so a
        // half-read list cannot be stored. A text of blank lines gives neither an error nor a
        // move.
        EXPECT_EQ(got.moves, c.moves);
    }
}

// Whether a slice is possible depends on the turns made before it, so the check has to play the
// scramble first and then the lines in order.
TEST(MoveTextCheck, the_square1_shape_starts_from_the_scramble) {
    // From solved, (1,0) blocks the slice; after a scramble that ends on (1,0) the
    // same (1,0) makes (2,0) in all, and the slice is open.
    MoveTextPuzzle p = puzzle_of(-1);
    const MoveTextCheck solved = check_move_text("0.000 (1,0)\n0.500 /", p);
    // Ends the test when there is no error, because the next two checks read through the optional.
    ASSERT_TRUE(solved.error);
    EXPECT_EQ(solved.error->fault, MoveLineFault::NOT_POSSIBLE_NOW);
    EXPECT_EQ(solved.error->line_number, 2u);
    p.scramble = "(1,0)";
    EXPECT_FALSE(check_move_text("0.000 (1,0)\n0.500 /", p).error);

    // Held as the view holds it, the slice after the same turns is blocked: the replay
    // would skip it and end unsolved, so the text is refused at that line.
    p.square1_hold = "z";
    // The scramble set above still applies, and the first two lines are the ones that have just
    // passed, so the hold alone makes the difference.
    const MoveTextCheck held = check_move_text("0.000 (1,0)\n0.500 /\n2.513 (-1,0)", p);
    EXPECT_EQ(held.error, (MoveLineError{2, "0.500 /", MoveLineFault::NOT_POSSIBLE_NOW, "/", 500, 0}));
    EXPECT_TRUE(held.moves.empty());
    // Two slices in a row undo each other, so (-1,0) meets the scrambled shape again and the slice
    // at 1.200 is open. The full list also proves that there was no error, as a refused text
    // leaves it empty.
    EXPECT_EQ(check_move_text("0.000 /\n0.400 /\n0.900 (-1,0)\n1.200 /", p).moves,
              (std::vector<ReplayMove>{{"/", 0}, {"/", 400}, {"(-1,0)", 900}, {"/", 1200}}));
}

}  // namespace
}  // namespace korvane
