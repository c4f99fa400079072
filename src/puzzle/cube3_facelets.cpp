#include "puzzle/cube3_facelets.h"

#include <array>

namespace korvane {

namespace {

constexpr std::array<char, 6> FACELET_FACE_ORDER = {'U', 'R', 'F', 'D', 'L', 'B'};

std::optional<std::string> facelets_from(const NxNCubeModel& model,
                                         const std::array<const std::string*, 6>& face_colors) {
    // Six distinct colours, else two faces would read as one letter.
    for (int a = 0; a < 6; ++a) {
        for (int b = a + 1; b < 6; ++b) {
            if (*face_colors[a] == *face_colors[b]) return std::nullopt;
        }
    }
    std::string out(54, ' ');
    std::size_t pos = 0;
    for (char face : FACELET_FACE_ORDER) {
        const std::size_t offset = static_cast<std::size_t>(model.get_face_offset(face));
        for (std::size_t i = 0; i < 9; ++i) {
            const std::string& color = model.state[offset + i];
            int found = -1;
            for (int f = 0; f < 6; ++f) {
                if (*face_colors[f] == color) {
                    found = f;
                    break;
                }
            }
            if (found < 0) return std::nullopt;
            out[pos++] = NxNCubeModel::FACE_ORDER[found];
        }
    }
    return out;
}

}  // namespace

std::optional<std::string> cube3_facelet_text(const NxNCubeModel& model, const ColorMap& colors) {
    if (model.n != 3 || model.state.size() != 54) return std::nullopt;
    std::array<const std::string*, 6> face_colors{};
    for (int f = 0; f < 6; ++f) {
        const auto it = colors.find(std::string(1, NxNCubeModel::FACE_ORDER[f]));
        if (it == colors.end()) return std::nullopt;
        face_colors[f] = &it->second;
    }
    return facelets_from(model, face_colors);
}

std::optional<std::string> cube3_facelet_text(const NxNCubeModel& model) {
    if (model.n != 3 || model.state.size() != 54) return std::nullopt;
    std::array<const std::string*, 6> face_colors{};
    for (int f = 0; f < 6; ++f) face_colors[f] = &model.state[static_cast<std::size_t>(f * 9 + 4)];
    return facelets_from(model, face_colors);
}

}  // namespace korvane
