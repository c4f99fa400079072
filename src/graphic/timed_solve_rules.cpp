#include "graphic/timed_solve_rules.h"

#include "graphic/replay_move_rules.h"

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
    std::vector<std::string> out;
    std::size_t i = 0;
    const std::size_t n = scramble.size();
    auto is_blank = [](char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; };
    while (i < n) {
        const char c = scramble[i];
        if (is_blank(c)) {
            ++i;
        } else if (c == '/') {
            out.emplace_back("/");
            ++i;
        } else if (c == '(') {
            const std::size_t close = scramble.find(')', i);
            const std::size_t end = close == std::string_view::npos ? n : close + 1;
            std::string token;
            for (std::size_t k = i; k < end; ++k)
                if (!is_blank(scramble[k])) token += scramble[k];
            out.push_back(std::move(token));
            i = end;
        } else if (c == '-' || std::isdigit(static_cast<unsigned char>(c))) {
            std::string run;
            bool comma = false;
            while (i < n) {
                const char r = scramble[i];
                if (!(r == '-' || r == ',' || is_blank(r) || std::isdigit(static_cast<unsigned char>(r)))) break;
                if (r == ',') comma = true;
                if (!is_blank(r)) run += r;
                ++i;
            }
            if (comma) out.push_back("(" + run + ")");
        } else {
            ++i;
        }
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
