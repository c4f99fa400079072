/*
 * Runs scrambles in several spellings through split_square1_moves and compares the result with a
 * list in which a pair reads (a,b) without blanks and a slash is a move of its own.
 */
#include "timer/square1_scramble_lines.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace korvane {
namespace {

struct Square1Case {
    const char* name;
    const char* scramble;
    std::vector<std::string> moves;
};

class Square1SplitTest : public testing::TestWithParam<Square1Case> {};

TEST_P(Square1SplitTest, splits_into_moves) {
    EXPECT_EQ(split_square1_moves(GetParam().scramble), GetParam().moves);
}

// Text that forms no move is dropped without an error: in 12 / 3,4 the 12 has no comma and
// vanishes. In (1,0 / the unclosed bracket is skipped and 1,0 is still read as a pair.
INSTANTIATE_TEST_SUITE_P(
    Timer, Square1SplitTest,
    testing::ValuesIn(std::vector<Square1Case>{
        {"parenthesised_with_blanks", "(1, 0)/ (-2,3)", {"(1,0)", "/", "(-2,3)"}},
        {"bare_runs", "1,0 / -2,3", {"(1,0)", "/", "(-2,3)"}},
        {"generator_form", "(0,-1)/ (1,4)/ (-3,0)/", {"(0,-1)", "/", "(1,4)", "/", "(-3,0)", "/"}},
        {"no_blanks", "(3,0)/(-1,-1)/", {"(3,0)", "/", "(-1,-1)", "/"}},
        {"slashes_only", "/ //", {"/", "/", "/"}},
        {"empty", "", {}},
        {"blanks_only", "  \t ", {}},
        {"run_without_comma_dropped", "12 / 3,4", {"/", "(3,4)"}},
        {"minus_starts_a_run", "-1,2/", {"(-1,2)", "/"}},
        {"other_characters_skipped", "x(1,0)y/z", {"(1,0)", "/"}},
        {"unclosed_group_reads_bare_run", "(1,0 /", {"(1,0)", "/"}},
        {"blanks_inside_run_removed", "1 , 0", {"(1,0)"}},
    }),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace korvane
