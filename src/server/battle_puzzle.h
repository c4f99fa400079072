#pragma once

#include "puzzle/nxn_cube_model.h"
#include "puzzle/rigid_puzzle_model.h"

#include <memory>
#include <string_view>
#include <vector>

namespace korvane {

// One competitor's puzzle as its relayed moves turn it, so that the server believes a
// finish only when those moves solve the battle's scramble. It holds the program's own
// model of the room's puzzle, scrambled as the battle screen scrambles its own: an NxNxN
// cube by the scramble; a Square-1 turned by "z" first; a Skewb read in both notations
// the program offers, so it counts as solved when either reading is: the battle screen
// sends Skewb moves in Sarah's notation whatever its user types, and programs that came
// before sent each user's own, which the server was not told.
class BattlePuzzle {
public:
    // Throws std::invalid_argument for a size code outside 2..7, -1, -2, -3.
    BattlePuzzle(int cube_size, std::string_view scramble);

    // A move the puzzle does not know turns nothing, on the player's screen as here.
    void apply_move(std::string_view move);
    bool is_solved() const;

private:
    struct Reading {
        std::unique_ptr<RigidPuzzleModel> model;
        RigidPuzzleModel::NotationMode notation;
    };
    std::unique_ptr<NxNCubeModel> _cube;
    std::vector<Reading> _readings;
};

}  // namespace korvane
