#pragma once

#include "support/scramble_solution.h"

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

namespace korvane::test {

// The moves, one MOVE token each as the battle screen sends them, that undo a scramble of
// any puzzle: for the cubes the face turns of scramble_solution; for the Square-1 the
// slashes and "(t,b)" pairs in reverse order, each pair negated; for the Skewb and the
// Pyraminx the corner and tip turns in reverse order with the prime flipped.
inline std::vector<std::string> puzzle_solution(int cube_size, const std::string& scramble) {
    if (cube_size >= 2) return scramble_solution(scramble);
    std::vector<std::string> tokens;
    if (cube_size == -1) {
        std::string text = scramble;
        text.erase(std::remove(text.begin(), text.end(), ' '), text.end());
        for (std::size_t i = 0; i < text.size();) {
            if (text[i] == '/') {
                tokens.emplace_back("/");
                ++i;
                continue;
            }
            const std::size_t close = text.find(')', i);
            const std::string pair = text.substr(i + 1, close - i - 1);
            const std::size_t comma = pair.find(',');
            const int top = -std::stoi(pair.substr(0, comma));
            const int bottom = -std::stoi(pair.substr(comma + 1));
            tokens.push_back("(" + std::to_string(top) + "," + std::to_string(bottom) + ")");
            i = close + 1;
        }
        std::reverse(tokens.begin(), tokens.end());
        return tokens;
    }
    std::istringstream in(scramble);
    for (std::string t; in >> t;) tokens.push_back(t.back() == '\'' ? t.substr(0, t.size() - 1) : t + "'");
    std::reverse(tokens.begin(), tokens.end());
    return tokens;
}

}  // namespace korvane::test
