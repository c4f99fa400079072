/*
 * Pins the exact text json_line produces: a single line with a space after each colon and comma,
 * where dump() without arguments writes none. The mode decides whether characters outside ASCII
 * are escaped or kept as UTF-8 bytes. Bytes that are not valid UTF-8 are replaced in both modes.
 */
#include "core/json_line.h"

#include <gtest/gtest.h>

namespace korvane {
namespace {

using nlohmann::ordered_json;

struct JsonLineCase {
    const char* name;
    ordered_json value;
    JsonText mode;
    const char* expected;
};

TEST(JsonLine, writes_one_line_with_spaced_separators) {
    const JsonLineCase cases[] = {
        {"object order kept", ordered_json{{"stage", "Cross"}, {"time", 1234}}, JsonText::ASCII,
         R"({"stage": "Cross", "time": 1234})"},
        {"array of objects",
         ordered_json::array({ordered_json{{"b", 1}}, ordered_json{{"a", 2}}}), JsonText::ASCII,
         R"([{"b": 1}, {"a": 2}])"},
        {"empty containers", ordered_json{{"a", ordered_json::array()}, {"o", ordered_json::object()}},
         JsonText::ASCII, R"({"a": [], "o": {}})"},
        {"whole float keeps fraction", ordered_json{{"v", 2.0}, {"z", 0.0}}, JsonText::ASCII,
         R"({"v": 2.0, "z": 0.0})"},
        {"float shortest form", ordered_json(0.1), JsonText::ASCII, "0.1"},
        {"non-ascii escaped", ordered_json("日本"), JsonText::ASCII, R"("\u65e5\u672c")"},
        {"astral plane as surrogate pair", ordered_json("\xF0\x9F\x98\x80"), JsonText::ASCII,
         R"("\ud83d\ude00")"},
        {"raw utf-8", ordered_json("日本"), JsonText::UTF8, "\"日本\""},
        {"control characters", ordered_json("a\"b\\c\n\t\x01"), JsonText::ASCII,
         R"("a\"b\\c\n\t\u0001")"},
        {"null and bools", ordered_json::array({nullptr, true, false}), JsonText::ASCII,
         "[null, true, false]"},
        {"negative integer", ordered_json(-1500), JsonText::ASCII, "-1500"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(json_line(c.value, c.mode), c.expected);
    }
}

TEST(JsonLine, invalid_utf8_becomes_replacement_character) {
    // The literals are split before "b" because b is a hex digit and would otherwise be read as
    // part of the \x escape.
    EXPECT_EQ(json_line(ordered_json(std::string("a\xFF" "b")), JsonText::UTF8), "\"a\xEF\xBF\xBD" "b\"");
    EXPECT_EQ(json_line(ordered_json(std::string("a\xFF" "b")), JsonText::ASCII), R"("a\ufffdb")");
}

}  // namespace
}  // namespace korvane
