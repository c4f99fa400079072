// The server's own Square-1 for a competitor: held and scrambled as the battle screen
// holds it, so a slice the shape blocks turns nothing here as it turns nothing there.
#include "server/battle_puzzle.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace korvane {
namespace {

TEST(BattlePuzzle, square1_finishes_follow_the_shape_rule_of_the_players_screen) {
    struct Case {
        const char* name;
        const char* scramble;
        std::vector<std::string> moves;
        bool solved;
    };
    const Case cases[] = {
        {"undone", "(1,0)", {"(-1,0)"}, true},
        // Two steps on, the slice is blocked: it turns nothing, the turns back solve.
        {"a blocked slice turns nothing", "(1,0)", {"(1,0)", "/", "(-1,0)", "(-1,0)"}, true},
        {"a made slice is undone by a slice", "(1,0) / (-1,0)", {"(1,0)", "/", "(-1,0)"}, true},
        {"a made slice is not skipped", "(1,0) / (-1,0)", {"(1,0)", "(-1,0)"}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BattlePuzzle puzzle(-1, c.scramble);
        EXPECT_FALSE(puzzle.is_solved());
        for (const std::string& move : c.moves) puzzle.apply_move(move);
        EXPECT_EQ(puzzle.is_solved(), c.solved);
    }
}

}  // namespace
}  // namespace korvane
