// The 54-letter facelet text that the two-phase solver reads: any bytes. The first byte
// chooses how the rest is taken: 0 as the text itself, 1 as bytes mapped onto the six face
// letters (so that the piece checks are reached), anything else as a 3x3x3 scramble whose
// facelet text must always read as a cube. A text that reads as a cube is a reachable state,
// and writing it back gives a text that reads as the same cube.
#include "puzzle/cube3_facelets.h"
#include "puzzle/cubie_cube.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace {

void check(const std::string& text, bool must_read) {
    const korvane::FaceletResult read = korvane::cube_from_facelets(text);
    if (!read.cube) {
        if (must_read || read.error == korvane::FaceletError::NONE) __builtin_trap();
        return;
    }
    if (read.error != korvane::FaceletError::NONE || !read.cube->is_reachable()) __builtin_trap();
    const std::string written = korvane::cube_to_facelets(*read.cube);
    const korvane::FaceletResult again = korvane::cube_from_facelets(written);
    if (!again.cube || !(*again.cube == *read.cube)) __builtin_trap();
    // With the standard centres a text is written back exactly as it was read.
    bool standard = true;
    for (int f = 0; f < 6; ++f) standard = standard && text[f * 9 + 4] == korvane::FACE_LETTERS[f];
    if (standard && written != text) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const std::string rest(reinterpret_cast<const char*>(data + 1), size - 1);
    if (data[0] == 0) {
        check(rest, false);
    } else if (data[0] == 1) {
        std::string text;
        for (char c : rest) text += korvane::FACE_LETTERS[static_cast<unsigned char>(c) % 6];
        check(text, false);
    } else {
        korvane::NxNCubeModel model(3);
        model.apply_scramble(rest);
        const auto text = korvane::cube3_facelet_text(model);
        if (!text) __builtin_trap();
        check(*text, true);
    }
    return 0;
}
