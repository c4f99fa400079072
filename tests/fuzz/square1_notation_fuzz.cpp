// Square-1 text as typed, stored with an algorithm or imported with a replay: any bytes.
// Under each of the readings the callers use, every piece is a non-empty view at its
// own offset of the text, the pieces come in order without overlapping, and a fault
// points inside the text.
#include "puzzle/square1_notation.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using korvane::Square1Piece;
    using korvane::Square1ReadOptions;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    for (auto unclosed : {Square1ReadOptions::Unclosed::SKIP_BRACKET, Square1ReadOptions::Unclosed::STOP,
                          Square1ReadOptions::Unclosed::TO_END})
        for (auto bare : {Square1ReadOptions::Bare::UP_TO_DELIMITER, Square1ReadOptions::Bare::NUMBER_RUN,
                          Square1ReadOptions::Bare::NONE})
            for (bool prime_slash : {false, true})
                for (bool brackets : {false, true}) {
                    const korvane::Square1ReadResult r =
                        korvane::read_square1_notation(text, {unclosed, bare, prime_slash, brackets});
                    std::size_t next = 0;
                    for (const Square1Piece& p : r.pieces) {
                        if (p.text.empty() || p.offset < next || p.offset + p.text.size() > size) __builtin_trap();
                        if (text.substr(p.offset, p.text.size()) != p.text) __builtin_trap();
                        if (p.text.data() != text.data() + p.offset) __builtin_trap();
                        if (p.kind == Square1Piece::Kind::SLICE && p.text != (p.prime ? "/'" : "/")) __builtin_trap();
                        if (p.kind == Square1Piece::Kind::BRACKETED && (!brackets || p.text.front() != '('))
                            __builtin_trap();
                        next = p.offset + p.text.size();
                    }
                    if (r.error && r.error->offset >= size) __builtin_trap();
                }
    return 0;
}
