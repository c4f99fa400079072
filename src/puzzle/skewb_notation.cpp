#include "puzzle/skewb_notation.h"

#include "puzzle/move_tokens.h"
#include "puzzle/rigid_puzzle_model.h"
#include "puzzle/skewb_model.h"

namespace korvane {

namespace {

// Where the corner letter of a move stands: every other character a "2" or a prime.
std::optional<std::size_t> corner_letter_at(std::string_view m) {
    std::optional<std::size_t> at;
    for (std::size_t i = 0; i < m.size(); ++i) {
        if (m[i] == '\'' || m[i] == '2') continue;
        if (at) return std::nullopt;
        at = i;
    }
    return at;
}

// The nine whole-puzzle turns the Skewb reads, alike in both notations.
bool is_rotation(std::string_view m) {
    if (m.empty() || (m[0] != 'x' && m[0] != 'y' && m[0] != 'z')) return false;
    const std::string_view rest = m.substr(1);
    return rest.empty() || rest == "'" || rest == "2";
}

}  // namespace

std::string skewb_move_in_notation(std::string_view move, std::string_view from, std::string_view to) {
    const std::string_view m = trim_move(move);
    if (from == to) return std::string(m);
    const std::optional<std::size_t> letter_at = corner_letter_at(m);
    if (!letter_at) return std::string(m);
    const auto axis = SkewbModel::corner_axis(m.substr(*letter_at, 1), from);
    if (!axis) return std::string(m);
    for (const char c : SkewbModel::corner_letters(to)) {
        const auto other = SkewbModel::corner_axis(std::string_view(&c, 1), to);
        if (other && other->x == axis->x && other->y == axis->y && other->z == axis->z) {
            std::string out(m);
            out[*letter_at] = c;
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

std::optional<std::string> skewb_scramble_to_wca(std::string_view text, std::string_view from, std::string* refused) {
    if (from == SKEWB_SCRAMBLE_NOTATION) return std::string(text);
    static const SkewbModel model;
    std::string out;
    for (const std::string_view token : blank_tokens(text)) {
        const std::string wca = skewb_move_in_notation(token, from, SKEWB_SCRAMBLE_NOTATION);
        // A rotation reads alike in both; a corner turn must have changed its letter
        // and turn the same corner read back.
        const bool rotation = is_rotation(token);
        const std::optional<std::size_t> letter_at = corner_letter_at(token);
        const bool corner = letter_at && SkewbModel::corner_axis(token.substr(*letter_at, 1), from) &&
                            wca != token && model.get_move_animation(wca, SKEWB_SCRAMBLE_NOTATION).has_value();
        if (!rotation && !corner) {
            if (refused) *refused = std::string(token);
            return std::nullopt;
        }
        if (!out.empty()) out += ' ';
        out += wca;
    }
    return out;
}

}  // namespace korvane
