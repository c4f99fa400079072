#include "graphic/replay_move_rules.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace korvane {
namespace {

TEST(ReplayMoveInverse, undoes_each_kind_of_move) {
    struct Case {
        const char* move;
        const char* inverse;
    };
    constexpr Case cases[] = {
        {"R", "R'"},          {"R'", "R"},          {"R2", "R2'"},       {"R2'", "R2"},
        {"3Rw", "3Rw'"},      {"[u]", "[u]'"},      {"[u]'", "[u]"},     {"/", "/"},
        {"/'", "/"},          {"(3,-1)", "(-3,1)"}, {"(0,6)", "(0,-6)"}, {"( 3 , -1 )", "(-3,1)"},
        {"  U  ", "U'"},      {"", ""},             {"   ", ""},
        // Not a pair of whole numbers: treated as any other move.
        {"(a,1)", "(a,1)'"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.move);
        EXPECT_EQ(invert_replay_move(c.move), c.inverse);
    }
}

TEST(Square1ScrambleTokens, read_both_written_forms) {
    struct Case {
        const char* name;
        const char* text;
        std::vector<std::string> tokens;
    };
    const std::vector<Case> cases = {
        {"bracketed", "(1,0)/(-3,2)/", {"(1,0)", "/", "(-3,2)", "/"}},
        {"bare", "1,0/-3,2", {"(1,0)", "/", "(-3,2)"}},
        {"blanks everywhere", " ( 1 , 0 ) /  -3, 2 / ", {"(1,0)", "/", "(-3,2)", "/"}},
        {"both layers stay one token", "(3,3)/", {"(3,3)", "/"}},
        {"extra amounts ignored", "(3,0,1)/", {"(3,0)", "/"}},
        {"unclosed bracket reads to the end", "/(2,-1", {"/", "(2,-1)"}},
        {"bracket without comma", "(3)/", {"/"}},
        {"amount not a number", "(a,0)/(1,x)/", {"/", "/"}},
        {"bare run without comma", "3 / 1,2", {"/", "(1,2)"}},
        {"lone minus", "-/", {"/"}},
        {"other characters skipped", "x/y(1,1)z", {"/", "(1,1)"}},
        {"empty", "", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(tokenize_square1_scramble(c.text), c.tokens);
    }
}

TEST(ReplayClockText, two_decimals_truncated_with_sign) {
    struct Case {
        std::int64_t ms;
        const char* text;
    };
    constexpr Case cases[] = {
        {0, "0.00"},        {-1500, "-1.50"},   {12340, "12.34"},   {12344, "12.34"},
        {12345, "12.34"},   {12349, "12.34"},   {5, "0.00"},        {65000, "65.00"},
        {-3, "-0.00"},      {-12345, "-12.34"}, {999995, "999.99"}, {2263, "2.26"},
        {1129, "1.12"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ms);
        EXPECT_EQ(replay_clock_text(c.ms), c.text);
    }
}

}  // namespace
}  // namespace korvane
