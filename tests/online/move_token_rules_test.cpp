// Which move texts from the server count as one move of the room's puzzle.
#include "online/move_token_rules.h"

#include "core/settings_manager.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace korvane {
namespace {

struct TokenCase {
    int cube_size;
    const char* token;
    bool ok;
};

TEST(MoveTokenRules, reads_each_puzzles_notation_exactly) {
    const TokenCase cases[] = {
        // Cubes: one move, whole.
        {3, "R", true}, {3, "R'", true}, {3, "R2", true}, {3, "R2'", true}, {3, "R'2", true},
        {3, "R3", true}, {3, "R\xE2\x80\x99", true}, {3, "x2'", true}, {3, "M'", true}, {3, "f", true},
        {3, "Rw", true}, {3, "3Rw", true}, {3, "2R", true}, {3, "2-3r", true}, {4, "3Rw2", true},
        {5, "3-4Rw", true}, {7, "2-6r'", true}, {4, "r", true}, {2, "x", true}, {3, " R ", true},
        // ... and what the lenient cube reader would take as another move.
        {3, "R99", false}, {3, "R'''", false}, {3, "3Rw9", false}, {3, "R2'2", false},
        {3, "RU", false}, {3, "R U", false}, {3, "RW", false}, {3, "Rww", false},
        {3, "R4", false}, {3, "2-3r'''", false}, {3, "Q", false}, {3, "", false}, {3, "'", false},
        {3, "R\nU", false},
        // Deeper than the cube, or a layer this size does not have.
        {3, "4Rw", false}, {3, "3R", false}, {2, "M", false}, {2, "2R", false}, {3, "2-4r", false},
        {3, "3-2r", false}, {3, "999999999999Rw", false},
        // Square-1.
        {-1, "(1,0)", true}, {-1, "(-3,2)", true}, {-1, "(0, -6)", true}, {-1, "/", true}, {-1, "/'", true},
        {-1, "x", true}, {-1, "z'", true}, {-1, "y2", true},
        {-1, "(7,0)", false}, {-1, "(0,0)", false}, {-1, "(1,0,0)", false}, {-1, "(1)", false},
        {-1, "(1,0", false}, {-1, "(a,b)", false}, {-1, "R", false}, {-1, "//", false}, {-1, "x3", false},
        // Skewb: corners of either notation, rotations.
        {-2, "R", true}, {-2, "U'", true}, {-2, "F", true}, {-2, "r'", true}, {-2, "B2", true}, {-2, "x'", true},
        {-2, "R'''", false}, {-2, "R99", false}, {-2, "D", false}, {-2, "x2'", false}, {-2, "'R", false},
        // Pyraminx.
        {-3, "U", true}, {-3, "b'", true}, {-3, "[r]", true}, {-3, "[l]'", true},
        {-3, "U2", false}, {-3, "U''", false}, {-3, "F", false}, {-3, "[ru]", false}, {-3, "[r", false},
        // Sizes no view shows.
        {8, "R", false}, {0, "R", false}, {-4, "R", false},
    };
    for (const TokenCase& c : cases)
        EXPECT_EQ(is_puzzle_move_token(c.cube_size, c.token), c.ok) << c.cube_size << " \"" << c.token << '"';
}

// Every move that the default key maps send must get through: a check that dropped one of
// them would drop an honest opponent's moves.
TEST(MoveTokenRules, takes_every_move_of_the_default_key_maps) {
    const auto check_map = [](int cube_size, const KeyMap& map) {
        for (const auto& [key, move] : map)
            EXPECT_TRUE(is_puzzle_move_token(cube_size, move)) << cube_size << " key " << key << " \"" << move << '"';
    };
    for (const auto& [size, map] : SettingsValues::DEFAULT_KEY_MAPS_BY_SIZE()) {
        check_map(size, map);
        if (size >= 3) check_map(size, SettingsValues::DEFAULT_SHIFT_KEY_MAP());
    }
    check_map(-1, SettingsValues::DEFAULT_SQUARE1_KEY_MAP());
    check_map(-1, SettingsValues::DEFAULT_SQUARE1_SHIFT_KEY_MAP());
    check_map(-2, SettingsValues::DEFAULT_SKEWB_KEY_MAP());
    check_map(-2, SettingsValues::DEFAULT_SKEWB_SHIFT_KEY_MAP());
    check_map(-2, SettingsValues::DEFAULT_SKEWB_SARAH_KEY_MAP());
    check_map(-3, SettingsValues::DEFAULT_PYRAMINX_KEY_MAP());
    check_map(-3, SettingsValues::DEFAULT_PYRAMINX_SHIFT_KEY_MAP());
}

TEST(MoveTokenRules, console_quote_keeps_a_line_whole_and_short) {
    EXPECT_EQ(console_quote("R99"), "\"R99\"");
    EXPECT_EQ(console_quote("R\nU\x1b"), "\"R?U?\"");
    EXPECT_EQ(console_quote(std::string(100, 'R')), "\"" + std::string(40, 'R') + "...\"");
}

}  // namespace
}  // namespace korvane
