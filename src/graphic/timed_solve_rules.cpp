#include "graphic/timed_solve_rules.h"

#include "graphic/replay_move_rules.h"
#include "puzzle/square1_notation.h"

#include <cctype>

namespace korvane {

bool is_inspection_move(std::string_view move) {
    if (move.empty()) return false;
    char first = move.front();
    for (char c : move) {
        if (std::isalpha(static_cast<unsigned char>(c))) {
            first = c;
            break;
        }
    }
    const char lower = static_cast<char>(std::tolower(static_cast<unsigned char>(first)));
    return lower == 'x' || lower == 'y' || lower == 'z';
}

std::vector<std::string> parse_square1_scramble(std::string_view scramble) {
    // Every "(" gives a turn, closed or not; a run of amounts gives one only
    // when it holds a comma ("1,0"); anything else, a prime included, is skipped.
    Square1ReadOptions options;
    options.unclosed = Square1ReadOptions::Unclosed::TO_END;
    options.bare = Square1ReadOptions::Bare::NUMBER_RUN;
    options.prime_slash = false;
    std::vector<std::string> out;
    for (const Square1Piece& piece : read_square1_notation(scramble, options).pieces) {
        if (piece.kind == Square1Piece::Kind::SLICE)
            out.emplace_back("/");
        else if (piece.kind == Square1Piece::Kind::BRACKETED)
            out.push_back(without_blanks(piece.text));
        else if (piece.text.find(',') != std::string_view::npos)
            out.push_back("(" + without_blanks(piece.text) + ")");
    }
    return out;
}

std::string history_scramble_row(const std::string& scramble) { return "Scramble: " + scramble; }

std::string history_inspection_row(const std::string& move) { return "Insp: " + move; }

std::string history_move_row(std::int64_t ms, const std::string& move) {
    return replay_clock_text(ms) + "s: " + move;
}

std::string split_time_text(std::int64_t ms) { return replay_clock_text(ms) + "s"; }

}  // namespace korvane
