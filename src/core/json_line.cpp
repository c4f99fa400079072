/*
 * Writes a JSON value as one line by walking it recursively, with each level appending to the same
 * string. Objects and arrays are written by hand because nlohmann's compact dump puts no spaces
 * after separators.
 */
#include "core/json_line.h"

namespace korvane {

namespace {

// An object holding a = [1, 2] comes out as {"a": [1, 2]}; empty containers give {} and [].
void write(const nlohmann::ordered_json& v, JsonText text, std::string& out) {
    using nlohmann::ordered_json;
    const bool ascii = text == JsonText::ASCII;
    if (v.is_object()) {
        out += '{';
        bool first = true;
        for (auto it = v.begin(); it != v.end(); ++it) {
            if (!first) out += ", ";
            first = false;
            // Wrapping the key as a JSON string lets dump add the quotes and escapes.
            out += ordered_json(it.key()).dump(-1, ' ', ascii, ordered_json::error_handler_t::replace);
            out += ": ";
            write(it.value(), text, out);
        }
        out += '}';
    } else if (v.is_array()) {
        out += '[';
        bool first = true;
        for (const auto& item : v) {
            if (!first) out += ", ";
            first = false;
            write(item, text, out);
        }
        out += ']';
    } else {
        // nlohmann writes floats in their shortest round-trip form and keeps ".0" on whole values.
        out += v.dump(-1, ' ', ascii, ordered_json::error_handler_t::replace);
    }
}

}  // namespace

std::string json_line(const nlohmann::ordered_json& value, JsonText text) {
    std::string out;
    write(value, text, out);
    return out;
}

}  // namespace korvane
