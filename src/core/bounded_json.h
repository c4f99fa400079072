#pragma once

#include <nlohmann/json.hpp>

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace korvane {

// What one read of outside JSON may build. The text's own size is the caller's
// limit; these bound what parsing it makes of it in memory and on the stack.
struct JsonReadLimits {
    int max_depth = 64;                  // nested arrays and objects
    std::size_t max_values = 1'000'000;  // every value, containers included
};

struct JsonReadResult {
    std::optional<nlohmann::ordered_json> value;  // absent on failure
    std::string error;                            // why, without quoting the text
    std::size_t offset = 0;                       // byte offset of the failure
};

// Reads one JSON value from UTF-8 text (a leading byte order mark is skipped),
// keeping the keys of every object in their written order. A repeated key keeps
// its first place and takes the last value. Unlike ordered_json::parse, the cost
// stays linear in the size of the text however many keys an object has, and
// parsing stops as soon as a limit is passed. Never throws for bad input.
JsonReadResult read_bounded_json(std::string_view text, const JsonReadLimits& limits = {});

// The number of values in a JSON value, itself and every nested one, as
// JsonReadLimits::max_values counts them. Needs no stack however deep the value.
std::size_t json_value_count(const nlohmann::ordered_json& value);

}  // namespace korvane
