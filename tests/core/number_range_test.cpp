/*
 * Checks the conversions that turn a double or a JSON value into a whole number, or into
 * std::nullopt where the target range cannot take it. The first two tests walk a table of named
 * cases, and the case name is traced so that a failure says which row broke. The last test passes
 * its own bounds on each call.
 */
#include "core/number_range.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <climits>
#include <limits>

namespace korvane {
namespace {

// The upper limit is the delicate one: 2^63 is exact as a double but 2^63 - 1 is not, so a
// comparison against INT64_MAX turned into a double would let 2^63 through, and casting that to
// int64 is undefined behaviour.
TEST(NumberRange, whole_number_of_a_double_fits_int64_or_gives_nothing) {
    struct Case {
        const char* name;
        double value;
        std::optional<std::int64_t> expected;
    };
    const double inf = std::numeric_limits<double>::infinity();
    const Case cases[] = {
        {"zero", 0.0, 0},
        {"fraction cut towards zero", 1.9, 1},
        {"negative fraction cut towards zero", -1.9, -1},
        {"small negative fraction", -0.5, 0},
        {"lowest int64 is exact", -9223372036854775808.0, std::numeric_limits<std::int64_t>::min()},
        // The largest double below 2^63.
        {"largest double in range", 9223372036854774784.0, 9223372036854774784LL},
        {"two to the 63", 9223372036854775808.0, std::nullopt},
        {"just below the lowest", -9223372036854777856.0, std::nullopt},
        {"1e19", 1e19, std::nullopt},
        {"-1e19", -1e19, std::nullopt},
        {"infinity", inf, std::nullopt},
        {"minus infinity", -inf, std::nullopt},
        {"not a number", std::numeric_limits<double>::quiet_NaN(), std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(whole_number_of(c.value), c.expected);
    }
}

TEST(NumberRange, json_whole_number_reads_every_number_kind) {
    using nlohmann::ordered_json;
    struct Case {
        const char* name;
        ordered_json value;
        std::optional<std::int64_t> expected;
    };
    const Case cases[] = {
        {"integer", ordered_json(42), 42},
        {"negative integer", ordered_json(-7), -7},
        {"largest unsigned that fits", ordered_json(std::uint64_t{9223372036854775807ULL}), INT64_MAX},
        {"unsigned past int64", ordered_json(std::uint64_t{9223372036854775808ULL}), std::nullopt},
        {"largest unsigned", ordered_json::parse("18446744073709551615"), std::nullopt},
        {"float", ordered_json(12.75), 12},
        {"float out of range", ordered_json::parse("1e19"), std::nullopt},
        {"text", ordered_json("5"), std::nullopt},
        {"flag", ordered_json(true), std::nullopt},
        {"null", ordered_json(nullptr), std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(json_whole_number(c.value), c.expected);
    }
}

TEST(NumberRange, json_int_within_keeps_both_bounds) {
    using nlohmann::json;
    EXPECT_EQ(json_int_within(json(0), 0, 10), 0);
    EXPECT_EQ(json_int_within(json(10), 0, 10), 10);
    // The fraction is cut before the bounds are compared: 10.9 becomes 10, which still fits.
    EXPECT_EQ(json_int_within(json(10.9), 0, 10), 10);
    EXPECT_EQ(json_int_within(json(11), 0, 10), std::nullopt);
    EXPECT_EQ(json_int_within(json(-1), 0, 10), std::nullopt);
    // 4294967296 is 2^32. Narrowing it to a 32-bit int before the range check would give 0 and
    // wrongly accept it.
    EXPECT_EQ(json_int_within(json(4294967296LL), INT_MIN, INT_MAX), std::nullopt);
    EXPECT_EQ(json_int_within(json::parse("1e19"), INT_MIN, INT_MAX), std::nullopt);
}

}  // namespace
}  // namespace korvane
