#include "puzzle/square1_notation.h"

#include "puzzle/move_tokens.h"

namespace korvane {

namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }

bool in_number_run(char c) { return is_digit(c) || c == '-' || c == ',' || is_blank_char(c); }

}  // namespace

Square1ReadResult read_square1_notation(std::string_view text, const Square1ReadOptions& options) {
    using Kind = Square1Piece::Kind;
    using Unclosed = Square1ReadOptions::Unclosed;
    using Bare = Square1ReadOptions::Bare;
    Square1ReadResult result;
    auto fault = [&result](std::size_t offset, const char* message) {
        if (!result.error) result.error = Square1ReadError{offset, message};
    };
    const std::size_t n = text.size();
    std::size_t i = 0;
    while (i < n) {
        const char c = text[i];
        if (is_blank_char(c)) {
            ++i;
        } else if (c == '/') {
            const bool prime = options.prime_slash && i + 1 < n && text[i + 1] == '\'';
            const std::size_t len = prime ? 2 : 1;
            result.pieces.push_back({Kind::SLICE, text.substr(i, len), i, prime});
            i += len;
        } else if (c == '(' && options.brackets) {
            const std::size_t close = text.find(')', i + 1);
            if (close != std::string_view::npos) {
                result.pieces.push_back({Kind::BRACKETED, text.substr(i, close - i + 1), i, false});
                i = close + 1;
                continue;
            }
            fault(i, "unclosed (");
            if (options.unclosed == Unclosed::STOP) break;
            if (options.unclosed == Unclosed::TO_END) {
                result.pieces.push_back({Kind::BRACKETED, text.substr(i), i, false});
                break;
            }
            ++i;
        } else if (options.bare == Bare::UP_TO_DELIMITER) {
            std::size_t end = i;
            while (end < n && !is_blank_char(text[end]) && text[end] != '/' && !(options.brackets && text[end] == '('))
                ++end;
            result.pieces.push_back({Kind::BARE, text.substr(i, end - i), i, false});
            i = end;
        } else if (options.bare == Bare::NUMBER_RUN && (c == '-' || is_digit(c))) {
            std::size_t end = i;
            while (end < n && in_number_run(text[end])) ++end;
            std::size_t last = end;
            while (last > i && is_blank_char(text[last - 1])) --last;
            result.pieces.push_back({Kind::BARE, text.substr(i, last - i), i, false});
            i = end;
        } else {
            fault(i, "unexpected character");
            ++i;
        }
    }
    return result;
}

std::string without_blanks(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text)
        if (!is_blank_char(c)) out += c;
    return out;
}

}  // namespace korvane
