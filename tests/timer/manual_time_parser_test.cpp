/*
 * Checks how typed text becomes milliseconds through two functions: parse_manual_time, compared as
 * an optional, and read_manual_time, which also gives an error. A parameterized suite runs one
 * test for each table row, while two further tests loop over local tables, one of refusal reasons
 * and one of very long digit runs. In the expected values an empty optional means a refusal, so an
 * accepted zero stays distinct from a refused text.
 */
#include "timer/manual_time_parser.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace korvane {
namespace {

// GoogleTest builds the test's name from the name field, so it must be unique in the table and
// hold just letters, digits and underscores.
struct ManualCase {
    const char* name;
    const char* text;
    // Matters for text without a point or colon: "136" with 2 is 1.36 seconds, so 1360 ms, while
    // "1001" with 3 is 1001 ms. The row with 7 expects the same result as 2.
    int decimal_digits;
    std::optional<std::int64_t> ms;
};

class ManualTimeParserTest : public testing::TestWithParam<ManualCase> {};

// The quotes in the failure message make leading and trailing blanks visible.
TEST_P(ManualTimeParserTest, parses_or_refuses) {
    const auto& c = GetParam();
    EXPECT_EQ(parse_manual_time(c.text, c.decimal_digits), c.ms) << '"' << c.text << '"';
}

constexpr std::nullopt_t none = std::nullopt;

// Worked rows: "1:30.55" is 60000 + 30550 = 90550 ms. The limit itself is accepted, as 1440
// minutes times 60000 is 86400000 ms, but "8640001" with two digits is 86400.01 seconds, 10 ms too
// much.
INSTANTIATE_TEST_SUITE_P(
    Timer, ManualTimeParserTest,
    testing::ValuesIn(std::vector<ManualCase>{
        // digits only: the last d digits are the fraction
        {"two_digits_136", "136", 2, 1360},
        {"two_digits_355", "355", 2, 3550},
        {"two_digits_single_digit", "5", 2, 50},
        {"two_digits_leading_zeros", "0099", 2, 990},
        {"three_digits_1001", "1001", 3, 1001},
        {"three_digits_4555", "4555", 3, 4555},
        {"three_digits_short", "12", 3, 12},
        {"unknown_setting_reads_two", "355", 7, 3550},
        // decimal seconds, same under both settings
        {"point_12_3", "12.3", 2, 12300},
        {"point_12_3_three", "12.3", 3, 12300},
        {"point_cuts_past_third_decimal", "1.23456", 2, 1234},
        {"point_no_fraction", "12.", 2, 12000},
        {"point_no_whole", ".5", 3, 500},
        {"point_many_fraction_digits", "1.00000000000000000000000000009", 2, 1000},
        // minutes
        {"colon_fraction", "1:30.55", 2, 90550},
        {"colon_three_decimals", "1:30.555", 3, 90555},
        {"colon_whole_seconds", "2:05", 2, 125000},
        {"colon_last_second", "1:59.999", 3, 119999},
        {"colon_seconds_99", "1:99.99", 2, none},
        {"colon_seconds_60", "0:60", 2, none},
        {"colon_seconds_60_point", "3:60.00", 2, none},
        {"surrounding_blanks", "  1:15.50 \t", 2, 75500},
        // zero is a value; the tab refuses it
        {"zero", "0", 2, 0},
        {"zero_point", "0.00", 2, 0},
        // upper limit: one day
        {"one_day_exact", "1440:00", 2, 86400000},
        {"just_over_a_day", "1440:00.001", 2, none},
        {"digits_over_a_day", "8640001", 2, none},
        {"digits_a_day_three", "86400000", 3, 86400000},
        // refused texts
        {"empty", "", 2, none},
        {"blanks_only", "   ", 2, none},
        {"letters", "abc", 2, none},
        {"digits_then_letters", "12a", 2, none},
        {"negative", "-5", 2, none},
        {"plus_sign", "+5", 2, none},
        {"exponent", "1e3", 2, none},
        {"two_points", "1.2.3", 2, none},
        {"lone_point", ".", 2, none},
        {"two_colons", "1:02:03", 2, none},
        {"colon_without_minutes", ":30", 2, none},
        {"colon_without_seconds", "1:", 2, none},
        {"point_in_minutes", "1.5:30", 2, none},
        {"inner_blank", "1 2", 2, none},
        {"blank_after_colon", "1: 30", 2, none},
        {"comma_decimal", "12,3", 2, none},
        {"fullwidth_digits", "\xEF\xBC\x91\xEF\xBC\x92", 2, none},
    }),
    [](const auto& info) { return std::string(info.param.name); });

// Each refusal carries its reason, which the tab puts in words.
TEST(ManualTimeParser, says_why_a_text_is_refused) {
    struct Case {
        const char* text;
        ManualTimeError error;
    };
    // A malformed text is NOT_A_TIME even after a valid minute part, as in "1:-5". Numbers too
    // large for 64 bits must still get the reason of their place: seconds after the colon, the day
    // limit before it.
    const Case cases[] = {
        {"  ", ManualTimeError::EMPTY},
        {"abc", ManualTimeError::NOT_A_TIME},
        {"1:2:3", ManualTimeError::NOT_A_TIME},
        {"1:", ManualTimeError::NOT_A_TIME},
        {"1:.", ManualTimeError::NOT_A_TIME},
        {"1:-5", ManualTimeError::NOT_A_TIME},
        {"1.2.3", ManualTimeError::NOT_A_TIME},
        {"1:99.99", ManualTimeError::SECONDS_OVER_59},
        {"0:60", ManualTimeError::SECONDS_OVER_59},
        {"1:999999999999999999999", ManualTimeError::SECONDS_OVER_59},
        {"99999999999999999999:00", ManualTimeError::OVER_A_DAY},
        {"1440:00.001", ManualTimeError::OVER_A_DAY},
        {"8640001", ManualTimeError::OVER_A_DAY},
        {"99999999999999999999.5", ManualTimeError::OVER_A_DAY},
        {"1:59.99", ManualTimeError::NONE},
        {"0", ManualTimeError::NONE},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const ManualTime read = read_manual_time(c.text, 2);
        EXPECT_EQ(read.error, c.error);
        // Value and reason must agree: ms is set exactly when the error is NONE, so "0" has a
        // value too.
        EXPECT_EQ(read.ms.has_value(), c.error == ManualTimeError::NONE);
    }
}

TEST(ManualTimeParser, long_digit_runs_are_refused_without_overflow) {
    struct Case {
        const char* prefix;
        char digit;
        const char* suffix;
        // Expected results with decimal_digits 2 and 3, in that order.
        std::optional<std::int64_t> two, three;
    };
    // Each text is prefix, 400 copies of digit, then suffix. In the last row the final 1 is a
    // hundredth with two digits, so 10 ms, and a thousandth with three, so 1 ms.
    const Case cases[] = {
        {"", '9', "", std::nullopt, std::nullopt},
        {"", '9', ":00", std::nullopt, std::nullopt},
        {"1:", '9', "", std::nullopt, std::nullopt},
        {"", '9', ".5", std::nullopt, std::nullopt},
        {"0.", '9', "", 999, 999},  // cut after the third decimal
        {"", '0', "1", 10, 1},      // leading zeros are only zeros
    };
    for (const auto& c : cases) {
        std::string text = c.prefix;
        text.append(400, c.digit);
        text += c.suffix;
        // Eight characters and the suffix identify the row without printing the whole run.
        SCOPED_TRACE(text.substr(0, 8) + "..." + c.suffix);
        EXPECT_EQ(parse_manual_time(text, 2), c.two);
        EXPECT_EQ(parse_manual_time(text, 3), c.three);
    }
}

}  // namespace
}  // namespace korvane
