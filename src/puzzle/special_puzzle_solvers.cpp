#include "puzzle/special_puzzle_solvers.h"

#include "puzzle/pyraminx_model.h"
#include "puzzle/skewb_model.h"

namespace korvane {

namespace {

using Kind = SlotCoordinateSpec::Kind;

std::vector<std::size_t> first_moves(std::size_t count) {
    std::vector<std::size_t> out(count);
    for (std::size_t i = 0; i < count; ++i) out[i] = i;
    return out;
}

}  // namespace

SlotPuzzle skewb_slot_puzzle() {
    // Fixed settings: tables are built off the GUI thread and only read positions anyway.
    const SkewbModel model(default_puzzle_settings());
    SlotOrbit centres;
    SlotOrbit corners;
    for (int i = 0; i < SkewbModel::PIECE_COUNT; ++i) (i < SkewbModel::FIRST_CORNER ? centres : corners).pieces.push_back(i);
    return SlotPuzzle::derive(model, {centres, corners}, {"R", "R'", "L", "L'", "U", "U'", "B", "B'"}, "wca");
}

std::unique_ptr<const SlotSolverTables> build_skewb_tables() {
    return std::make_unique<const SlotSolverTables>(
        skewb_slot_puzzle(),
        std::vector<SlotCoordinateSpec>{{0, Kind::ARRANGEMENT}, {1, Kind::PIECES}},
        first_moves(8));
}

SlotPuzzle pyraminx_slot_puzzle() {
    const PyraminxModel model(default_puzzle_settings());
    SlotOrbit edges;
    SlotOrbit centres;
    SlotOrbit tips;
    const auto& kinds = model.piece_kinds();
    for (std::size_t i = 0; i < kinds.size(); ++i) {
        const int index = static_cast<int>(i);
        switch (kinds[i]) {
        case PyraminxModel::PieceKind::EDGE: edges.pieces.push_back(index); break;
        case PyraminxModel::PieceKind::CENTER: centres.pieces.push_back(index); break;
        case PyraminxModel::PieceKind::TIP: tips.pieces.push_back(index); break;
        }
    }
    return SlotPuzzle::derive(model, {edges, centres, tips},
                              {"U", "U'", "L", "L'", "R", "R'", "B", "B'", "u", "u'", "l", "l'", "r", "r'", "b", "b'"});
}

std::unique_ptr<const SlotSolverTables> build_pyraminx_tables() {
    return std::make_unique<const SlotSolverTables>(
        pyraminx_slot_puzzle(),
        std::vector<SlotCoordinateSpec>{{0, Kind::ARRANGEMENT}, {0, Kind::TWISTS}, {1, Kind::TWISTS}},
        first_moves(PYRAMINX_FIRST_TIP_MOVE));
}

SlotSolverEngine& SlotSolverEngine::skewb() {
    static SlotSolverEngine engine([] { return build_skewb_tables(); });
    return engine;
}

SlotSolverEngine& SlotSolverEngine::pyraminx() {
    static SlotSolverEngine engine([] { return build_pyraminx_tables(); });
    return engine;
}

}  // namespace korvane
