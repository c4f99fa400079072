#include "puzzle/rigid_puzzle_factory.h"

#include "puzzle/pyraminx_model.h"
#include "puzzle/skewb_model.h"
#include "puzzle/square1_model.h"

namespace korvane {

std::unique_ptr<RigidPuzzleModel> make_rigid_puzzle_model(std::string_view puzzle_type,
                                                          std::shared_ptr<const RigidPuzzleSettings> settings) {
    if (puzzle_type == "square1") return std::make_unique<Square1Model>(std::move(settings));
    if (puzzle_type == "pyraminx") return std::make_unique<PyraminxModel>(std::move(settings));
    return std::make_unique<SkewbModel>(std::move(settings));
}

}  // namespace korvane
