#include "timer/preview_moves.h"

#include "puzzle/move_tokens.h"
#include "timer/square1_scramble_lines.h"

namespace korvane {

std::vector<PreviewMove> preview_moves(std::string_view puzzle_type, std::string_view scramble) {
    std::vector<PreviewMove> out;
    if (puzzle_type == "square1") {
        for (std::string& move : split_square1_moves(scramble)) out.push_back({std::move(move), std::nullopt});
    } else if (puzzle_type == "skewb" || puzzle_type == "pyraminx") {
        std::optional<std::string> notation;
        if (puzzle_type == "skewb") notation = "wca";
        for (std::string_view token : blank_tokens(scramble)) out.push_back({std::string(token), notation});
    }
    return out;
}

}  // namespace korvane
