#include "graphic/replay_move_rules.h"

#include "puzzle/move_tokens.h"
#include "puzzle/square1_model.h"

#include <optional>

namespace korvane {

std::string invert_replay_move(std::string_view move) {
    const std::string_view text = strip_blanks(move);
    if (text.empty()) return {};
    if (text == "/" || text == "/'") return "/";
    if (text.size() >= 2 && text.front() == '(' && text.back() == ')') {
        const std::string_view inner = text.substr(1, text.size() - 2);
        const std::size_t comma = inner.find(',');
        if (comma != std::string_view::npos) {
            const std::optional<int> top = turn_amount(inner.substr(0, comma));
            const std::optional<int> bottom = turn_amount(inner.substr(comma + 1));
            if (top && bottom) return "(" + std::to_string(-*top) + "," + std::to_string(-*bottom) + ")";
        }
    }
    if (text.back() == '\'') return std::string(text.substr(0, text.size() - 1));
    return std::string(text) + "'";
}

std::vector<std::string> tokenize_square1_scramble(std::string_view text) { return Square1Model::scramble_turns(text); }

std::string replay_clock_text(std::int64_t ms) {
    const bool negative = ms < 0;
    // Magnitude first, so that the cut is the same on both sides of zero. A solve's
    // clock is a single time: truncated, as the big timer shows it.
    const std::uint64_t magnitude = negative ? static_cast<std::uint64_t>(-(ms + 1)) + 1 : static_cast<std::uint64_t>(ms);
    const std::uint64_t hundredths = magnitude / 10;
    std::string text = negative ? "-" : "";
    text += std::to_string(hundredths / 100);
    text += '.';
    const std::uint64_t fraction = hundredths % 100;
    if (fraction < 10) text += '0';
    text += std::to_string(fraction);
    return text;
}

}  // namespace korvane
