#include "timer/countdown_rules.h"
#include "timer/timer_text.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace korvane {
namespace {

TEST(FormatTimerTime, truncates_hundredths_and_switches_to_minutes_at_one_minute) {
    struct Case {
        std::int64_t ms;
        const char* text;
    };
    constexpr Case cases[] = {
        {0, "0.00"},          {9, "0.00"},           {10, "0.01"},
        {5678, "5.67"},       {12999, "12.99"},      {59999, "59.99"},
        {60000, "1:00.00"},   {65400, "1:05.40"},    {65409, "1:05.40"},
        {600000, "10:00.00"}, {3725990, "62:05.99"}, {-5, "0.00"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ms);
        EXPECT_EQ(format_timer_time(c.ms), c.text);
    }
}

TEST(Inspection, countdown_text_penalty_and_warning_by_elapsed_time) {
    struct Case {
        std::int64_t elapsed_ms;
        const char* text;
        Penalty penalty;
        int warning;  // meaningful only without a penalty
    };
    constexpr Case cases[] = {
        {0, "15", Penalty::NONE, 0},      {10, "15", Penalty::NONE, 0},
        {999, "15", Penalty::NONE, 0},    {1000, "14", Penalty::NONE, 0},
        {6999, "9", Penalty::NONE, 0},    {7000, "8", Penalty::NONE, 1},
        {11999, "4", Penalty::NONE, 1},   {12000, "3", Penalty::NONE, 2},
        {14999, "1", Penalty::NONE, 2},   {15000, "0", Penalty::NONE, 2},
        {15001, "+2", Penalty::PLUS_2, 0}, {17000, "+2", Penalty::PLUS_2, 0},
        {17001, "DNF", Penalty::DNF, 0},  {60000, "DNF", Penalty::DNF, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.elapsed_ms);
        EXPECT_EQ(inspection_text(c.elapsed_ms), c.text);
        EXPECT_EQ(inspection_penalty(c.elapsed_ms), c.penalty);
        if (c.penalty == Penalty::NONE) {
            EXPECT_EQ(inspection_warning_level(c.elapsed_ms), c.warning);
        }
    }
}

}  // namespace
}  // namespace korvane
