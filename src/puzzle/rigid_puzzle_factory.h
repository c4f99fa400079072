#pragma once

#include "puzzle/rigid_puzzle_model.h"

#include <memory>
#include <string_view>

namespace korvane {

// The rigid-piece model of a puzzle type: "square1" a Square1Model, "pyraminx" a
// PyraminxModel, "skewb" and any other text a SkewbModel. Null settings: the fixed
// defaults; views pass live_puzzle_settings().
std::unique_ptr<RigidPuzzleModel> make_rigid_puzzle_model(std::string_view puzzle_type,
                                                          std::shared_ptr<const RigidPuzzleSettings> settings = nullptr);

}  // namespace korvane
