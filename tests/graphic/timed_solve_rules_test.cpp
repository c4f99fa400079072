/*
 * Checks the stateless text helpers behind a timed solve: which moves count as inspection, how a
 * Square-1 scramble is cut into turns, and how milliseconds are printed in history rows and
 * splits. Each test compares results with fixed expectations.
 */
#include "graphic/timed_solve_rules.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace korvane {
namespace {

TEST(TimedSolveRules, whole_puzzle_rotations_are_inspection_moves) {
    struct Case {
        const char* move;
        bool inspection;
    };
    // Letter case and a count before or after the axis do not matter to a rotation, so "Z'" and
    // "2y" pass; wide and slice turns, Square-1 turns and empty text do not.
    const Case cases[] = {
        {"x", true},   {"y2", true},  {"Z'", true},   {"2y", true},   {"R", false},    {"3Rw", false},
        {"r", false},  {"[u]", false}, {"/", false},  {"(1,0)", false}, {"", false},   {"M'", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.move);
        EXPECT_EQ(is_inspection_move(c.move), c.inspection);
    }
}

TEST(TimedSolveRules, square1_scrambles_split_into_turns) {
    struct Case {
        const char* text;
        std::vector<std::string> turns;
    };
    // Blanks inside a pair are dropped and a bare pair gains parentheses, while a piece without a
    // comma, such as "3" or "x", yields no turn.
    const std::vector<Case> cases = {
        {"(1, 0) / (-3,2)/", {"(1,0)", "/", "(-3,2)", "/"}},
        {"1,0/-3,2", {"(1,0)", "/", "(-3,2)"}},
        {"  ", {}},
        {"", {}},
        {"(4,-1", {"(4,-1"}},  // no ")": to the end
        {"3 / x", {"/"}},
        {"(a b)/", {"(ab)", "/"}},
        {"-2, 3 /", {"(-2,3)", "/"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(parse_square1_scramble(c.text), c.turns);
    }
}

TEST(TimedSolveRules, history_and_split_texts) {
    EXPECT_EQ(history_scramble_row("R U2"), "Scramble: R U2");
    EXPECT_EQ(history_inspection_row("y2"), "Insp: y2");
    EXPECT_EQ(history_move_row(0, "R"), "0.00s: R");
    EXPECT_EQ(history_move_row(1234, "U'"), "1.23s: U'");
    // The clock of a solve is cut, never rounded up to a time not yet reached.
    EXPECT_EQ(history_move_row(61995, "F"), "61.99s: F");
    EXPECT_EQ(split_time_text(8760), "8.76s");
}

}  // namespace
}  // namespace korvane
