/*
 * Checks read_bounded_json from two sides: text it accepts must give the same value and key order
 * as ordered_json::parse, and text it refuses must give no value and an exact error message.
 * Limits on depth and on the number of values are tried at the last accepted size and one step
 * past it. json_value_count is tied to the reader by feeding its result back in as the limit.
 */
#include "core/bounded_json.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

namespace korvane {
namespace {

using nlohmann::ordered_json;
using testing::HasSubstr;
using testing::Not;

// Lists the keys of the top level only, in stored order. The argument has to be an object, because
// key() throws on the elements of an array; callers with mixed input test is_object() first.
std::vector<std::string> member_names(const ordered_json& object) {
    std::vector<std::string> keys;
    for (auto it = object.begin(); it != object.end(); ++it) keys.push_back(it.key());
    return keys;
}

TEST(BoundedJson, reads_what_the_standard_reader_reads_keeping_key_order) {
    // The two bare numbers are the largest unsigned and the lowest signed 64-bit integers, which
    // would lose digits if read as doubles.
    const char* texts[] = {
        R"({"z": 1, "a": [true, false, null], "m": {"y": -2, "b": 1.5}})",
        R"([1, "two", {"three": 3}, [], {}])",
        "\"日本語\"",
        "  18446744073709551615 ",
        "-9223372036854775808",
        R"({"esc": "a\"b\\c\n\u00e9\ud83d\ude00"})",
    };
    for (const char* text : texts) {
        SCOPED_TRACE(text);
        const JsonReadResult r = read_bounded_json(text);
        ASSERT_TRUE(r.value) << r.error;
        const ordered_json expected = ordered_json::parse(text);
        EXPECT_EQ(*r.value, expected);
        if (expected.is_object()) {
            EXPECT_EQ(member_names(*r.value), member_names(expected));
        }
    }
}

TEST(BoundedJson, repeated_key_keeps_its_first_place_and_the_last_value) {
    // Below and above the size where an object gets its hash index.
    EXPECT_EQ(read_bounded_json(R"({"a": 1, "b": 2, "a": 3})").value->dump(), R"({"a":3,"b":2})");
    std::string big = "{";
    // Keys k0 to k19 fill places 0 to 19. The repeats of k3 and k19 below add no member, so only
    // "new" raises the size, to 21.
    for (int i = 0; i < 20; ++i) big += "\"k" + std::to_string(i) + "\": " + std::to_string(i) + ", ";
    big += R"("k3": "again", "k19": [1], "new": 0})";
    const JsonReadResult r = read_bounded_json(big);
    ASSERT_TRUE(r.value) << r.error;
    EXPECT_EQ(r.value->size(), 21u);
    EXPECT_EQ(r.value->at("k3"), "again");
    EXPECT_EQ(r.value->at("k19"), ordered_json::array({1}));
    EXPECT_EQ(member_names(*r.value).at(3), "k3");
    EXPECT_EQ(member_names(*r.value).back(), "new");
}

TEST(BoundedJson, an_object_with_many_keys_reads_whole_and_in_order) {
    // ordered_json::parse checks each key against all before it; this is a
    // hundred thousand keys, where that check alone would take minutes.
    constexpr int KEYS = 100'000;
    std::string text = "{";
    // Keys count down while values count up: the first member is "100000" with value 0 and the
    // last is "1" with value 99999. Sorting the keys would therefore change which one comes first.
    for (int i = 0; i < KEYS; ++i) text += (i ? ",\"" : "\"") + std::to_string(KEYS - i) + "\":" + std::to_string(i);
    text += "}";
    const JsonReadResult r = read_bounded_json(text);
    ASSERT_TRUE(r.value) << r.error;
    ASSERT_EQ(r.value->size(), static_cast<std::size_t>(KEYS));
    EXPECT_EQ(r.value->begin().key(), std::to_string(KEYS));
    EXPECT_EQ(r.value->at("1"), KEYS - 1);
}

TEST(BoundedJson, limits_stop_the_read) {
    // Depth 3 and 10 values. The enclosing array is a value too, so nine numbers in brackets reach
    // the limit of 10 and a tenth number passes it.
    const JsonReadLimits limits{3, 10};
    struct Case {
        const char* name;
        std::string text;
        bool accepted;
        const char* error;
    };
    const Case cases[] = {
        {"depth at the limit", "[[[1]]]", true, ""},
        {"one level deeper", "[[[[1]]]]", false, "JSON nested deeper than 3 levels"},
        {"objects count as levels", R"({"a": {"b": {"c": {}}}})", false, "JSON nested deeper than 3 levels"},
        {"values at the limit", "[1,2,3,4,5,6,7,8,9]", true, ""},
        {"one value more", "[1,2,3,4,5,6,7,8,9,10]", false, "more than 10 JSON values"},
        {"a million brackets", std::string(1'000'000, '['), false, "JSON nested deeper than 3 levels"},
        {"largest double", "[1.7976931348623157e308]", true, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const JsonReadResult r = read_bounded_json(c.text, limits);
        EXPECT_EQ(r.value.has_value(), c.accepted);
        EXPECT_EQ(r.error, c.error);
    }
    // The default depth leaves room for a hundred thousand nested arrays to be refused, not to crash.
    EXPECT_FALSE(read_bounded_json(std::string(100'000, '[') + std::string(100'000, ']')).value);
}

TEST(BoundedJson, bad_text_is_refused_with_its_place_and_never_quoted) {
    struct Case {
        const char* name;
        std::string text;
        const char* error;
    };
    // The column counts from 1 and points at the last character read. In the cut text, two spaces,
    // the quoted key, the colon, a space and the opening quote take 15 columns, and Secret-123
    // ends at 25. For 1e400 it is the number's final digit, column 6.
    const Case cases[] = {
        {"empty", "", "not valid JSON at line 1, column 1"},
        {"cut inside a text", "{\n  \"password\": \"Secret-123", "not valid JSON at line 2, column 25"},
        {"bare word on line 3", "[\n1,\n  SecretWord]", "not valid JSON at line 3, column 3"},
        {"trailing garbage", "{} SecretTail", "not valid JSON at line 1, column 4"},
        {"invalid utf-8", "[\"ab\xFF\"]", "not valid JSON at line 1, column 5"},
        {"comment", "// x\n{}", "not valid JSON at line 1, column 1"},
        {"number beyond a double", "[1e400]", "not valid JSON at line 1, column 6"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const JsonReadResult r = read_bounded_json(c.text);
        EXPECT_FALSE(r.value);
        EXPECT_EQ(r.error, c.error);
        EXPECT_THAT(r.error, Not(HasSubstr("Secret")));
    }
}

TEST(BoundedJson, value_count_counts_as_the_reader_does) {
    const std::string text = R"({"a": [1, 2, {}], "b": null, "c": {"d": "e"}})";
    // The eight are the outer object, the array, 1, 2, the empty object, null, the object under
    // "c" and "e". Keys are not counted.
    const std::size_t count = json_value_count(ordered_json::parse(text));
    EXPECT_EQ(count, 8u);
    EXPECT_TRUE(read_bounded_json(text, JsonReadLimits{64, count}).value);
    EXPECT_FALSE(read_bounded_json(text, JsonReadLimits{64, count - 1}).value);
}

TEST(BoundedJson, byte_order_mark_is_skipped) {
    const JsonReadResult r = read_bounded_json("\xEF\xBB\xBF{\"a\": 1}");
    ASSERT_TRUE(r.value) << r.error;
    EXPECT_EQ(r.value->at("a"), 1);
}

}  // namespace
}  // namespace korvane
