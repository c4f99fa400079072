// Skewb moves rewritten between the two notations: the same corner turns the same way,
// which the model itself confirms for every letter a user can type.
#include "online/skewb_wire_notation.h"

#include "puzzle/skewb_model.h"

#include <gtest/gtest.h>

#include <string>

namespace korvane::test {
namespace {

struct NotationCase {
    const char* move;
    const char* from;
    const char* to;
    const char* expected;
};

TEST(SkewbWireNotation, rewrites_the_corner_letter_and_keeps_the_rest) {
    constexpr NotationCase cases[] = {
        {"R", "wca", "sarah", "r"},      {"L'", "wca", "sarah", "l'"},  {"U", "wca", "sarah", "B"},
        {"B2'", "wca", "sarah", "b2'"},  {"u'", "wca", "sarah", "B'"},  {" R ", "wca", "sarah", "r"},
        {"B'", "sarah", "wca", "U'"},    {"r", "sarah", "wca", "R"},    {"b", "sarah", "wca", "B"},
        // Sarah's upper corners have no WCA letter: left for the receiver to refuse.
        {"F", "sarah", "wca", "F"},      {"R'", "sarah", "wca", "R'"},
        // Rotations and what names no corner stay as they are.
        {"x'", "wca", "sarah", "x'"},    {"y2", "sarah", "wca", "y2"},  {"Q", "wca", "sarah", "Q"},
        {"RL", "wca", "sarah", "RL"},    {"R", "sarah", "sarah", "R"},  {"", "wca", "sarah", ""},
    };
    for (const NotationCase& c : cases) {
        SCOPED_TRACE(c.move);
        EXPECT_EQ(skewb_move_in_notation(c.move, c.from, c.to), c.expected);
    }
}

TEST(SkewbWireNotation, every_typed_move_turns_the_same_in_the_wire_notation) {
    for (const std::string from : {"wca", "sarah"}) {
        for (const char letter : SkewbModel::corner_letters(from)) {
            for (const std::string suffix : {"", "'", "2", "2'"}) {
                const std::string move = std::string(1, letter) + suffix;
                SCOPED_TRACE(from + " " + move);
                SkewbModel typed;
                SkewbModel sent;
                typed.apply_scramble("R U' L B");
                sent.apply_scramble("R U' L B");
                typed.apply_move(move, std::string_view(from));
                sent.apply_move(skewb_move_in_notation(move, from, SKEWB_WIRE_NOTATION), SKEWB_WIRE_NOTATION);
                EXPECT_EQ(typed.orientation_state(), sent.orientation_state());
            }
        }
    }
}

TEST(SkewbWireNotation, a_scramble_shown_in_sarah_notation_scrambles_alike) {
    const std::string scramble = "R U' L  B R' U";
    const std::string shown = skewb_scramble_in_notation(scramble, "sarah");
    EXPECT_EQ(shown, "r B' l b r' B");
    EXPECT_EQ(skewb_scramble_in_notation(scramble, "wca"), "R U' L B R' U");
    SkewbModel written;
    written.apply_scramble(scramble);
    SkewbModel read;
    for (const char* m : {"r", "B'", "l", "b", "r'", "B"}) read.apply_move(m, std::string_view("sarah"));
    EXPECT_EQ(written.orientation_state(), read.orientation_state());
    EXPECT_FALSE(written.is_solved());
}

}  // namespace
}  // namespace korvane::test
