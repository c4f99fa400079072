#include "stats/log_edit_rules.h"

#include <gtest/gtest.h>

namespace korvane {
namespace {

TEST(LogEditRules, delete_question_warns_about_long_deletes) {
    struct Case {
        std::int64_t count;
        const char* text;
    };
    const Case cases[] = {
        {1, "Delete 1 logs?"},
        {3, "Delete 3 logs?"},
        {1000, "Delete 1000 logs?"},
        {1001, "Delete 1,001 logs?\n\nThis may take a moment for large amounts of data."},
        {1500, "Delete 1,500 logs?\n\nThis may take a moment for large amounts of data."},
        {1234567, "Delete 1,234,567 logs?\n\nThis may take a moment for large amounts of data."},
    };
    for (const Case& c : cases) EXPECT_EQ(delete_question_text(c.count).toStdString(), c.text) << c.count;
    EXPECT_EQ(count_with_commas(0), QStringLiteral("0"));
    EXPECT_EQ(count_with_commas(999), QStringLiteral("999"));
    EXPECT_EQ(count_with_commas(100000), QStringLiteral("100,000"));
}

TEST(LogEditRules, edit_time_offers_the_raw_time) {
    SolveData solve;
    solve.time_ms = 12345;
    for (Penalty p : {Penalty::NONE, Penalty::PLUS_2, Penalty::DNF}) {
        solve.penalty = p;
        EXPECT_EQ(edit_time_initial_text(solve), QStringLiteral("12.345")) << static_cast<int>(p);
    }
    // Accepting the offered text gives back the stored time, +2 or not.
    EXPECT_EQ(edit_time_entry_ms(edit_time_initial_text(solve)), 12345);
    solve.time_ms = 7;
    EXPECT_EQ(edit_time_initial_text(solve), QStringLiteral("0.007"));
}

TEST(LogEditRules, edit_time_entries) {
    struct Case {
        const char* text;
        std::optional<std::int64_t> ms;
    };
    const Case cases[] = {
        {"12.345", 12345},
        {" 9.5 ", 9500},
        {"10", 10000},
        {"12.3456", 12346},  // to the nearest millisecond
        {"12.3454", 12345},
        {"0.001", 1},
        {"0.0004", std::nullopt},  // above 0, but no time at all
        {"86400", 86'400'000},
        {"86400.001", std::nullopt},
        {"0", std::nullopt},
        {"-3", std::nullopt},
        {"inf", std::nullopt},
        {"nan", std::nullopt},
        {"1e400", std::nullopt},
        {"12,5", std::nullopt},
        {"abc", std::nullopt},
        {"", std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(edit_time_entry_ms(QString::fromUtf8(c.text)), c.ms) << c.text;
}

}  // namespace
}  // namespace korvane
