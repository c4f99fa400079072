#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace korvane {

// One move of a scramble as the Timer preview applies it to a special-puzzle model,
// with the Skewb notation to read it in (none: the model's own rule).
struct PreviewMove {
    std::string move;
    std::optional<std::string> notation;
    friend bool operator==(const PreviewMove&, const PreviewMove&) = default;
};

// The moves of a special-puzzle scramble, in order: a Square-1 scramble split into
// its "(a,b)" turns and slashes, a Skewb scramble cut at blanks and read in the
// "wca" notation whatever the user's notation (scrambles are written in it), a
// Pyraminx scramble cut at blanks. Nothing for any other type.
std::vector<PreviewMove> preview_moves(std::string_view puzzle_type, std::string_view scramble);

}  // namespace korvane
