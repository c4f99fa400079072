/*
 * Checks #RRGGBB texts and converts colour runs to and from JSON arrays of [text, colour] pairs,
 * refusing a whole value when one pair does not fit.
 */
#include "storage/algorithm_records.h"

#include <nlohmann/json.hpp>

namespace korvane {

namespace {

// Plain ranges keep the test independent of the locale and of the sign of char.
bool is_hex_digit(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

}  // namespace

bool is_rgb_color_text(std::string_view text) {
    if (text.size() != 7 || text[0] != '#') return false;
    for (std::size_t i = 1; i < text.size(); ++i)
        if (!is_hex_digit(text[i])) return false;
    return true;
}

std::optional<MoveColorRuns> move_color_runs_from_json(const nlohmann::json& value) {
    if (!value.is_array()) return std::nullopt;
    MoveColorRuns runs;
    runs.reserve(value.size());
    for (const auto& run : value) {
        // The size is tested before the elements, because indexing a const array past its end is
        // undefined.
        if (!run.is_array() || run.size() != 2 || !run[0].is_string() || !run[1].is_string()) return std::nullopt;
        const auto& color = run[1].get_ref<const std::string&>();
        if (!is_rgb_color_text(color)) return std::nullopt;
        runs.emplace_back(run[0].get<std::string>(), color);
    }
    return runs;
}

nlohmann::ordered_json move_color_runs_to_json(const MoveColorRuns& runs) {
    nlohmann::ordered_json out = nlohmann::ordered_json::array();
    for (const auto& [text, color] : runs) out.push_back(nlohmann::ordered_json::array({text, color}));
    return out;
}

}  // namespace korvane
