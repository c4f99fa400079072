/*
 * Lists the puzzles and the integer codes that let cube sizes and special puzzles share one
 * number.
 */
#pragma once

#include <map>
#include <string>
#include <vector>

namespace korvane {

inline const std::vector<int> SUPPORTED_CUBE_SIZES = {2, 3, 4, 5, 6, 7};
inline constexpr int DEFAULT_CUBE_SIZE = 3;

inline const std::vector<std::string> SPECIAL_PUZZLES = {"square1", "skewb", "pyraminx"};
// Negative codes cannot clash with real sizes. A new puzzle needs an entry here, in the reverse
// map below and in is_valid_cube_size_code.
inline const std::map<std::string, int> SPECIAL_PUZZLE_SIZES = {
    {"square1", -1}, {"skewb", -2}, {"pyraminx", -3}};
inline const std::map<int, std::string> CUBE_SIZE_TO_PUZZLE = {
    {-1, "square1"}, {-2, "skewb"}, {-3, "pyraminx"}};

inline const std::map<int, int> WCA_SCRAMBLE_LENGTHS = {
    {2, 9}, {3, 21}, {4, 40}, {5, 60}, {6, 80}, {7, 100}};

// True for the cube-size codes the program knows: 2..7, -1, -2, -3.
constexpr bool is_valid_cube_size_code(long long code) {
    return (code >= 2 && code <= 7) || code == -1 || code == -2 || code == -3;
}

}  // namespace korvane
