#pragma once

#include <nlohmann/json.hpp>

#include <string>

namespace korvane {

enum class JsonText {
    ASCII,  // every character outside ASCII as a \u escape (surrogate pairs beyond the BMP)
    UTF8,   // characters outside ASCII written as themselves
};

// One-line JSON with ", " and ": " separators, keys in their stored order.
// Whole numbers stay integers; floating values always carry a fraction ("0.0").
// Invalid UTF-8 in a text is written as U+FFFD.
std::string json_line(const nlohmann::ordered_json& value, JsonText text = JsonText::ASCII);

}  // namespace korvane
