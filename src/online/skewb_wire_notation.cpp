#include "online/skewb_wire_notation.h"

#include "puzzle/move_tokens.h"
#include "puzzle/rigid_puzzle_model.h"
#include "puzzle/skewb_model.h"

namespace korvane {

std::string skewb_move_in_notation(std::string_view move, std::string_view from, std::string_view to) {
    const std::string_view m = trim_move(move);
    if (from == to) return std::string(m);
    std::size_t letter_at = std::string_view::npos;
    for (std::size_t i = 0; i < m.size(); ++i) {
        if (m[i] == '\'' || m[i] == '2') continue;
        if (letter_at != std::string_view::npos) return std::string(m);  // not one corner letter
        letter_at = i;
    }
    if (letter_at == std::string_view::npos) return std::string(m);
    const auto axis = SkewbModel::corner_axis(m.substr(letter_at, 1), from);
    if (!axis) return std::string(m);
    for (const char c : SkewbModel::corner_letters(to)) {
        const auto other = SkewbModel::corner_axis(std::string_view(&c, 1), to);
        if (other && other->x == axis->x && other->y == axis->y && other->z == axis->z) {
            std::string out(m);
            out[letter_at] = c;
            return out;
        }
    }
    return std::string(m);
}

std::string skewb_scramble_in_notation(std::string_view scramble, std::string_view to) {
    std::string out;
    for (const std::string_view token : blank_tokens(scramble)) {
        if (!out.empty()) out += ' ';
        out += skewb_move_in_notation(token, SKEWB_SCRAMBLE_NOTATION, to);
    }
    return out;
}

}  // namespace korvane
