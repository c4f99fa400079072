#pragma once

#include "puzzle/cube3_facelets.h"
#include "puzzle/cubie_cube.h"
#include "puzzle/nxn_cube_model.h"

#include <string>

namespace korvane::test {

// A 3x3x3 model showing the cube of a 54-letter text (faces U R F D L B), in default colours.
inline NxNCubeModel model_of_facelets(const std::string& facelets) {
    NxNCubeModel model(3);
    const ColorMap& colors = NxNCubeModel::default_colors();
    for (int f = 0; f < 6; ++f) {
        const int offset = model.get_face_offset(FACE_LETTERS[f]);
        for (int k = 0; k < 9; ++k) model.state[offset + k] = colors.at(std::string(1, facelets[f * 9 + k]));
    }
    return model;
}

inline std::string facelets_of_model(const NxNCubeModel& model) {
    return cube3_facelet_text(model, NxNCubeModel::default_colors()).value_or("");
}

}  // namespace korvane::test
