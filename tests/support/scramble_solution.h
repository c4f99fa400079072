#pragma once

// The face turns that undo a random-move NxNxN scramble ("R U' F2 ..."): the tokens in
// reverse order, each inverted, a half turn given as two quarter turns (a key map has
// keys for quarter turns only).
#include <sstream>
#include <string>
#include <vector>

namespace korvane::test {

inline std::vector<std::string> scramble_solution(const std::string& scramble) {
    std::vector<std::string> tokens;
    std::istringstream in(scramble);
    for (std::string t; in >> t;) tokens.push_back(t);
    std::vector<std::string> moves;
    for (auto it = tokens.rbegin(); it != tokens.rend(); ++it) {
        const std::size_t base_end = it->find_first_of("'2");
        const std::string base = it->substr(0, base_end);
        const std::string suffix = base_end == std::string::npos ? std::string() : it->substr(base_end);
        if (suffix == "2") {
            moves.push_back(base);
            moves.push_back(base);
        } else {
            moves.push_back(suffix == "'" ? base : base + "'");
        }
    }
    return moves;
}

}  // namespace korvane::test
