#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace korvane {

// One reader of Square-1 text ("(1,0) / (-3,2)/", "-2,3/", "/'"). It only cuts
// the text into its pieces, each with the offset where it starts; what a piece
// means (how its amounts read, whether a two-part turn is split into a top and
// a bottom turn) is left to the caller. Bad input never throws: the result says
// where the first fault is and still holds what could be read.
struct Square1Piece {
    enum class Kind {
        SLICE,      // "/", or "/'" when the options keep the prime
        BRACKETED,  // "(" up to and including ")"; to the end of the text when unclosed
        BARE,       // a run outside brackets, such as "-2,3" or "x2"
    };
    Kind kind = Kind::SLICE;
    std::string_view text;  // as written, a view into the text that was read
    std::size_t offset = 0;
    bool prime = false;  // a SLICE written "/'"
};

struct Square1ReadOptions {
    // What a "(" with no ")" after it does.
    enum class Unclosed {
        SKIP_BRACKET,  // the "(" is dropped and reading goes on at the next character
        STOP,          // reading stops there
        TO_END,        // the rest of the text is one bracketed piece
    };
    // Which runs outside brackets become pieces.
    enum class Bare {
        UP_TO_DELIMITER,  // any run up to the next blank, "/" or "(" ("(" only while brackets are read)
        NUMBER_RUN,       // a run of digits, "-", "," and blanks begun by "-" or a digit, trailing blanks cut
        NONE,             // none: every other character is skipped
    };
    Unclosed unclosed = Unclosed::SKIP_BRACKET;
    Bare bare = Bare::UP_TO_DELIMITER;
    // "/'" as one prime slice; otherwise the "'" is an ordinary character.
    bool prime_slash = true;
    // "(" starts a bracketed piece; otherwise it is an ordinary character, so
    // "(1, 0)" gives the two bare pieces "(1," and "0)".
    bool brackets = true;
};

struct Square1ReadError {
    std::size_t offset = 0;
    std::string message;
};

struct Square1ReadResult {
    std::vector<Square1Piece> pieces;
    // The first fault met (an unclosed "(", a character no piece takes); reading
    // went on past it as the options say.
    std::optional<Square1ReadError> error;
    bool ok() const { return !error.has_value(); }
};

Square1ReadResult read_square1_notation(std::string_view text, const Square1ReadOptions& options = {});

// The text with every blank removed.
std::string without_blanks(std::string_view text);

}  // namespace korvane
