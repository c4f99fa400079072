/*
 * Checks how preview_moves cuts a scramble into a list of moves according to the puzzle type,
 * comparing whole lists so that order and count matter too.
 */
#include "timer/preview_moves.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace korvane {
namespace {

TEST(PreviewMoves, each_puzzle_splits_its_scramble_its_own_way) {
    // Expected with each skewb move; the other rows give {} in its place.
    const std::optional<std::string> wca = "wca";
    const struct {
        const char* name;
        const char* type;
        const char* scramble;
        // Both square1 spellings must yield the same moves: "1,0" gains parentheses and "(1, 0)"
        // loses its inner blank.
        std::vector<PreviewMove> moves;
    } cases[] = {
        {"skewb in wca", "skewb", " R U'\tL  B ", {{"R", wca}, {"U'", wca}, {"L", wca}, {"B", wca}}},
        {"pyraminx as written", "pyraminx", "U L' r [u]", {{"U", {}}, {"L'", {}}, {"r", {}}, {"[u]", {}}}},
        {"square1 pairs and slashes", "square1", "(1, 0)/ (-2,3)", {{"(1,0)", {}}, {"/", {}}, {"(-2,3)", {}}}},
        {"square1 bare pairs", "square1", "1,0 / -2,3", {{"(1,0)", {}}, {"/", {}}, {"(-2,3)", {}}}},
        {"empty", "skewb", "", {}},
        {"a cube scramble is none of these", "cube", "R U", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(preview_moves(c.type, c.scramble), c.moves);
    }
}

}  // namespace
}  // namespace korvane
