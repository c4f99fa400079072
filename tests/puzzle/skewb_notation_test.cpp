// A Skewb scramble typed in the notation it is shown in, stored in WCA notation: the
// stored text turns the puzzle as the typed one did, or nothing is stored at all.
#include "puzzle/skewb_notation.h"

#include "puzzle/skewb_model.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace korvane {
namespace {

TEST(SkewbNotation, a_typed_scramble_is_stored_in_wca_or_refused_whole) {
    struct Case {
        const char* text;
        const char* from;
        std::optional<std::string> wca;
        const char* refused;
    };
    const Case cases[] = {
        {"r B' l  b2", "sarah", "R U' L B2", ""},
        {" x r y2 ", "sarah", "x R y2", ""},
        {"", "sarah", "", ""},
        // Sarah's upper corners and letters Sarah's has not: no WCA text turns them so.
        {"r F", "sarah", std::nullopt, "F"},
        {"R'", "sarah", std::nullopt, "R'"},
        {"r U", "sarah", std::nullopt, "U"},
        {"rr", "sarah", std::nullopt, "rr"},
        {"x2'", "sarah", std::nullopt, "x2'"},
        // WCA text is taken as typed, as the scramble field always took it.
        {"R U Q", "wca", "R U Q", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        std::string refused;
        EXPECT_EQ(skewb_scramble_to_wca(c.text, c.from, &refused), c.wca);
        EXPECT_EQ(refused, c.refused);
    }
}

TEST(SkewbNotation, shown_and_read_back_a_scramble_turns_alike) {
    const std::string stored = "R U' L B2 R' x U B'";
    const std::string shown = skewb_scramble_in_notation(stored, "sarah");
    EXPECT_EQ(shown, "r B' l b2 r' x B b'");
    EXPECT_EQ(skewb_scramble_to_wca(shown, "sarah"), stored);

    SkewbModel typed;
    for (const std::string_view move : {"r", "B'", "l", "b2", "r'", "x", "B", "b'"})
        typed.apply_move(move, std::string_view("sarah"));
    SkewbModel scrambled;
    scrambled.apply_scramble(stored);
    EXPECT_EQ(typed.orientation_state(), scrambled.orientation_state());
}

}  // namespace
}  // namespace korvane
