#include "server/battle_puzzle.h"

#include "puzzle/random_moves.h"
#include "puzzle/rigid_puzzle_factory.h"
#include "puzzle/square1_model.h"

#include <stdexcept>
#include <string>

namespace korvane {

BattlePuzzle::BattlePuzzle(int cube_size, std::string_view scramble) {
    if (cube_size >= NxNCubeModel::MIN_SIZE && cube_size <= NxNCubeModel::MAX_SIZE) {
        _cube = std::make_unique<NxNCubeModel>(cube_size);
        _cube->apply_scramble(scramble);
        return;
    }
    switch (cube_size) {
        case -1: {
            // Held and scrambled by the one start every Square-1 solve is judged from,
            // so a slice the shape blocks is refused here as on the player's screen.
            auto model = std::make_unique<Square1Model>();
            model->start_solve(SQUARE1_SCRAMBLE_ORIENTATION, scramble);
            _readings.push_back({std::move(model), std::nullopt});
            return;
        }
        case -2:
            for (const std::string_view notation : {std::string_view("wca"), std::string_view("sarah")}) {
                auto model = make_rigid_puzzle_model("skewb");
                model->apply_scramble(scramble);  // scrambles are written in WCA notation
                _readings.push_back({std::move(model), notation});
            }
            return;
        case -3: {
            auto model = make_rigid_puzzle_model("pyraminx");
            model->apply_scramble(scramble);
            _readings.push_back({std::move(model), std::nullopt});
            return;
        }
        default: throw std::invalid_argument("no puzzle of size code " + std::to_string(cube_size));
    }
}

void BattlePuzzle::apply_move(std::string_view move) {
    try {
        if (_cube) _cube->apply_move(move);
        for (Reading& r : _readings) r.model->apply_move(move, r.notation);
    } catch (const std::exception&) {
        // A token a model refuses turns nothing.
    }
}

bool BattlePuzzle::is_solved() const {
    if (_cube) return _cube->is_solved();
    for (const Reading& r : _readings)
        if (r.model->is_solved()) return true;
    return false;
}

}  // namespace korvane
