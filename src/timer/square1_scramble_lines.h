#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace korvane {

// Splits a Square-1 scramble into the moves the preview applies one by one: "/" and
// "(a,b)" turns with blanks removed. Both "(1, 0)/ (-2,3)" and "1,0 / -2,3" give
// "(1,0)", "/", "(-2,3)". A bare number run without a comma is dropped, and characters
// that belong to no move are skipped.
std::vector<std::string> split_square1_moves(std::string_view scramble);

}  // namespace korvane
