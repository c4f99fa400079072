#pragma once

#include "puzzle/nxn_cube_model.h"

#include <optional>
#include <string>

namespace korvane {

// The 54-letter facelet text of a 3x3x3 model, as the two-phase solver reads
// it: faces U, R, F, D, L, B, each face's nine stickers in StickerState order,
// each written as the letter of the face whose colour it shows.
//
// `colors` names the colour of each face. Nothing when the model is not a
// 3x3x3, the six colours are not all different, or a sticker shows a colour
// the map lacks: such a text could not describe a cube.
std::optional<std::string> cube3_facelet_text(const NxNCubeModel& model, const ColorMap& colors);

// Same, with each face's colour read from the model's own centre sticker, so
// a whole-cube rotation still gives a valid text.
std::optional<std::string> cube3_facelet_text(const NxNCubeModel& model);

}  // namespace korvane
