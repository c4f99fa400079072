#include "online/remote_view_rules.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <map>
#include <string>
#include <vector>

namespace korvane {
namespace {

struct TurnCase {
    const char* name;
    double base;
    std::size_t waiting;
    double seconds;
};

class RemoteTurnTime : public testing::TestWithParam<TurnCase> {};

TEST_P(RemoteTurnTime, shortens_turns_while_moves_wait) {
    EXPECT_DOUBLE_EQ(RemoteViewRules::turn_seconds(GetParam().base, GetParam().waiting), GetParam().seconds);
}

INSTANTIATE_TEST_SUITE_P(Online, RemoteTurnTime, testing::ValuesIn(std::vector<TurnCase>{
    {"alone", 0.08, 0, 0.08},
    {"one_waiting", 0.08, 1, 0.08},
    {"two_waiting_half_raised_to_floor", 0.08, 2, 0.05},
    {"three_waiting", 0.08, 3, 0.05},
    {"two_waiting_slow_base_halved", 0.4, 2, 0.2},
    {"four_waiting", 0.08, 4, 0.024},
    {"many_waiting", 0.08, 150, 0.024},
    {"four_waiting_fast_base_floor", 0.05, 4, 0.02},
    {"slowest_setting", 1.0, 10, 0.3},
    // A hand-edited settings file: the base is brought into the range of the page.
    {"zero_base", 0.0, 0, 0.01},
    {"negative_base", -3.0, 0, 0.01},
    {"huge_base", 60.0, 0, 1.0},
    {"not_a_number", std::numeric_limits<double>::quiet_NaN(), 0, 0.08},
}), [](const auto& info) { return std::string(info.param.name); });

TEST(RemoteTurnProgress, rises_from_zero_to_one_and_stays) {
    struct Case { std::int64_t elapsed_ms; double seconds; double progress; };
    constexpr Case cases[] = {
        {0, 0.08, 0.0}, {40, 0.08, 0.5}, {80, 0.08, 1.0}, {500, 0.08, 1.0},
        {-5, 0.08, 0.0},  // never drawn backwards
        {0, 0.0, 1.0},    // a turn without time ends at once instead of dividing by zero
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.elapsed_ms << " ms of " << c.seconds << " s");
        EXPECT_DOUBLE_EQ(RemoteViewRules::turn_progress(c.elapsed_ms, c.seconds), c.progress);
    }
}

TEST(RemoteCatchUp, starts_only_beyond_the_limit) {
    EXPECT_FALSE(RemoteViewRules::should_catch_up(RemoteViewRules::CATCH_UP_WAITING));
    EXPECT_TRUE(RemoteViewRules::should_catch_up(RemoteViewRules::CATCH_UP_WAITING + 1));
}

TEST(RemoteSizes, only_the_codes_with_a_view) {
    for (long long code : {2, 3, 4, 5, 6, 7, -1, -2, -3}) EXPECT_TRUE(RemoteViewRules::is_showable_size(code)) << code;
    for (long long code : {0LL, 1LL, 8LL, -4LL, 33LL, -999LL, 4294967298LL})
        EXPECT_FALSE(RemoteViewRules::is_showable_size(code)) << code;
}

TEST(RemoteColors, color_texts) {
    struct Case { const char* text; bool ok; };
    constexpr Case cases[] = {
        {"#FFA500", true}, {"#00ff7f", true}, {"#AbCdEf", true},
        {"#FFF", false}, {"FFA500", false}, {"#FFA5000", false}, {"#GGGGGG", false},
        {"red", false}, {"", false}, {"#FFA50 ", false}, {" #FFA50", false}, {"##FFA50", false},
    };
    for (const Case& c : cases) EXPECT_EQ(RemoteViewRules::is_color_text(c.text), c.ok) << '"' << c.text << '"';
}

TEST(RemoteColors, keeps_the_six_faces_and_gives_a_bad_one_the_local_colour) {
    const std::map<std::string, std::string> local = {{"U", "#FFFFFF"}, {"D", "#FFFF00"}, {"R", "oops"}};
    struct Case {
        const char* name;
        std::map<std::string, std::string> colors;
        std::map<std::string, std::string> usable;
        std::vector<std::string> replaced;
    };
    const std::vector<Case> cases = {
        {"good and extra keys", {{"U", "#111111"}, {"F", "#222222"}, {"K", "not drawn"}},
         {{"U", "#111111"}, {"F", "#222222"}}, {}},
        {"one bad face", {{"U", "#111111"}, {"D", "yellow"}}, {{"U", "#111111"}, {"D", "#FFFF00"}}, {"D"}},
        {"bad where the local scheme is bad too", {{"R", "red"}, {"F", "#222222"}}, {{"F", "#222222"}}, {"R"}},
        {"bad where the local scheme has nothing", {{"L", ""}}, {}, {"L"}},
        {"empty", {}, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> replaced;
        EXPECT_EQ(RemoteViewRules::usable_face_colors(c.colors, local, &replaced), c.usable);
        EXPECT_EQ(replaced, c.replaced);
    }
}

}  // namespace
}  // namespace korvane
