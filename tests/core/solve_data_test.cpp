/*
 * Pins down how a solve turns raw milliseconds and a penalty into a final time and a display text,
 * and checks the size codes, puzzle name maps and matrix product beside it. Each test builds its
 * own values and shares no state, so the tests can run in any order.
 */
#include "core/constants.h"
#include "core/solve_data.h"

#include <gtest/gtest.h>

namespace korvane {
namespace {

TEST(SolveData, final_time_and_display_text) {
    struct Case {
        std::int64_t time_ms;
        Penalty penalty;
        std::optional<std::int64_t> final_ms;
        const char* text;
    };
    // PLUS_2 adds 2000 ms before formatting, so 12345 becomes 14345 and shows as 14.345 with a
    // trailing plus. 61020 shows as 61.020 rather than rolling over into minutes.
    const Case cases[] = {
        {12345, Penalty::NONE, 12345, "12.345"},
        {12345, Penalty::PLUS_2, 14345, "14.345+"},
        {12345, Penalty::DNF, std::nullopt, "DNF"},
        {5, Penalty::NONE, 5, "0.005"},
        {0, Penalty::NONE, 0, "0.000"},
        {61020, Penalty::NONE, 61020, "61.020"},
    };
    for (const auto& c : cases) {
        SolveData s;
        s.time_ms = c.time_ms;
        s.penalty = c.penalty;
        SCOPED_TRACE(c.text);
        EXPECT_EQ(s.final_time_ms(), c.final_ms);
        EXPECT_EQ(s.display_text(), c.text);
    }
}

TEST(SolveData, defaults_and_penalty_codes) {
    SolveData s;
    EXPECT_FALSE(s.id.has_value());
    EXPECT_EQ(s.session_name, "Main");
    EXPECT_EQ(s.cube_size, 3);
    EXPECT_EQ(penalty_from_int(0), Penalty::NONE);
    EXPECT_EQ(penalty_from_int(1), Penalty::PLUS_2);
    EXPECT_EQ(penalty_from_int(2), Penalty::DNF);
    EXPECT_STREQ(penalty_text(Penalty::NONE), "OK");
    EXPECT_STREQ(penalty_text(Penalty::PLUS_2), "+2");
    EXPECT_STREQ(penalty_text(Penalty::DNF), "DNF");
}

TEST(Constants, cube_size_codes_and_puzzle_maps) {
    for (int code : {2, 3, 4, 5, 6, 7, -1, -2, -3}) EXPECT_TRUE(is_valid_cube_size_code(code)) << code;
    for (int code : {0, 1, 8, -4, 100}) EXPECT_FALSE(is_valid_cube_size_code(code)) << code;
    // Finding each name again through its code, together with the equal sizes below, shows that
    // the maps are inverses. Lookups alone would miss an extra code in the second map.
    for (const auto& [name, code] : SPECIAL_PUZZLE_SIZES) EXPECT_EQ(CUBE_SIZE_TO_PUZZLE.at(code), name);
    EXPECT_EQ(SPECIAL_PUZZLE_SIZES.size(), CUBE_SIZE_TO_PUZZLE.size());
}

TEST(Constants, mat_mul_vec_rotates) {
    const Mat3 rot_z90 = {{{0, -1, 0}, {1, 0, 0}, {0, 0, 1}}};
    EXPECT_EQ(mat_mul_vec(rot_z90, Vec3{1, 0, 0}), (Vec3{0, 1, 0}));
    EXPECT_EQ(mat_mul_vec(rot_z90, Vec3{0, 0, 2}), (Vec3{0, 0, 2}));
}

}  // namespace
}  // namespace korvane
