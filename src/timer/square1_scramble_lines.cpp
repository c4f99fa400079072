#include "timer/square1_scramble_lines.h"

namespace korvane {

namespace {

bool is_line_digit(char c) { return c >= '0' && c <= '9'; }
bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

std::string without_blanks(std::string_view s) {
    std::string out;
    for (char c : s)
        if (!is_blank(c)) out += c;
    return out;
}

}  // namespace

std::vector<std::string> split_square1_moves(std::string_view s) {
    std::vector<std::string> moves;
    std::size_t i = 0;
    while (i < s.size()) {
        const char c = s[i];
        if (is_blank(c)) {
            ++i;
        } else if (c == '/') {
            moves.emplace_back("/");
            ++i;
        } else if (c == '(' && s.find(')', i) != std::string_view::npos) {
            const std::size_t close = s.find(')', i);
            moves.push_back(without_blanks(s.substr(i, close - i + 1)));
            i = close + 1;
        } else if (is_line_digit(c) || c == '-') {
            std::size_t end = i;
            while (end < s.size() && (is_line_digit(s[end]) || s[end] == '-' || s[end] == ',' || is_blank(s[end]))) ++end;
            const std::string_view run = s.substr(i, end - i);
            if (run.find(',') != std::string_view::npos) {
                // Built in place: GCC 12 warns falsely on a chain of string concatenations here.
                std::string move(1, '(');
                move += without_blanks(run);
                move += ')';
                moves.push_back(std::move(move));
            }
            i = end;
        } else {
            // Includes an unclosed "(": the turn after it is still read as a bare run.
            ++i;
        }
    }
    return moves;
}

}  // namespace korvane
