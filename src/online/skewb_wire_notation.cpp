#include "online/skewb_wire_notation.h"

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
    std::size_t pos = 0;
    while (pos < scramble.size()) {
        const std::size_t start = scramble.find_first_not_of(" \t\r\n", pos);
        if (start == std::string_view::npos) break;
        std::size_t end = scramble.find_first_of(" \t\r\n", start);
        if (end == std::string_view::npos) end = scramble.size();
        if (!out.empty()) out += ' ';
        out += skewb_move_in_notation(scramble.substr(start, end - start), SKEWB_SCRAMBLE_NOTATION, to);
        pos = end;
    }
    return out;
}

}  // namespace korvane
