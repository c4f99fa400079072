/*
 * Checks how the text of a period's start and end fields becomes timestamps in seconds, and back.
 * parse_period_bound() reads one field, parse_stats_period() reads both and collects the texts it
 * could not read, and period_warning_text() turns those into the message for the user.
 * period_field_text() goes the other way, and its output must be readable by the parser again.
 */
#include "stats/stats_period.h"

#include <QDateTime>

#include <gtest/gtest.h>

#include <cmath>

namespace korvane {
namespace {

// Tests run with TZ=UTC, so local times are UTC here.
double utc_seconds(int y, int mo, int d, int h = 0, int mi = 0, int s = 0) {
    return static_cast<double>(QDateTime(QDate(y, mo, d), QTime(h, mi, s), Qt::UTC).toSecsSinceEpoch());
}

// Added to the last second an end names. It stays below 1, so fractions such as .75 fall inside
// the period while the next full second stays out.
constexpr double END = 0.999999;
// An end left open lies above every finite timestamp, so it excludes no solve.
const double OPEN_END = std::numeric_limits<double>::infinity();

TEST(StatsPeriod, bounds_in_every_format) {
    // expected is empty only for text that cannot be read. Blank text counts as readable and gives
    // the open bound of its side: 0 for a start, infinity for an end.
    struct Case {
        const char* name;
        const char* text;
        bool is_end;
        std::optional<double> expected;
    };
    const Case cases[] = {
        {"empty_start", "", false, 0.0},
        {"blank_end", "   ", true, OPEN_END},
        {"slash_seconds", "2024/03/05 09:07:08", false, utc_seconds(2024, 3, 5, 9, 7, 8)},
        {"dash_seconds", "2024-03-05 09:07:08", false, utc_seconds(2024, 3, 5, 9, 7, 8)},
        {"slash_minutes", "2024/03/05 09:07", false, utc_seconds(2024, 3, 5, 9, 7)},
        {"dash_minutes", "2024-03-05 09:07", false, utc_seconds(2024, 3, 5, 9, 7)},
        {"slash_date", "2024/03/05", false, utc_seconds(2024, 3, 5)},
        {"dash_date", "2024-03-05", false, utc_seconds(2024, 3, 5)},
        {"single_digits", "2024/3/5 9:7:8", false, utc_seconds(2024, 3, 5, 9, 7, 8)},
        {"trimmed", "  2024-03-05  ", false, utc_seconds(2024, 3, 5)},
        // An end names its whole day or second.
        {"end_date_is_the_whole_day", "2024/03/05", true, utc_seconds(2024, 3, 5, 23, 59, 59) + END},
        {"end_minutes_include_their_first_second", "2024/03/05 10:30", true, utc_seconds(2024, 3, 5, 10, 30) + END},
        {"end_seconds", "2024-03-05 10:30:15", true, utc_seconds(2024, 3, 5, 10, 30, 15) + END},
        {"no_such_day", "2024/02/30", false, std::nullopt},
        {"words", "yesterday", true, std::nullopt},
        {"trailing_text", "2024/03/05 x", false, std::nullopt},
        {"time_alone", "10:30", false, std::nullopt},
        {"hour_out_of_range", "2024/03/05 24:00", true, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto got = parse_period_bound(QString::fromUtf8(c.text), c.is_end);
        // Must come before the dereference below; a mismatch ends the whole test, so later cases
        // are not run.
        ASSERT_EQ(got.has_value(), c.expected.has_value());
        if (c.expected) {
            // Two infinities compare equal here, so the open end needs no case of its own.
            EXPECT_DOUBLE_EQ(*got, *c.expected);
        }
    }
}

// Unlike a bare date, which stretches to 23:59:59, an end given to the minute covers one second:
// 10:30 becomes 10:30:00.999999, not 10:30:59.
TEST(StatsPeriod, an_end_with_minutes_keeps_the_next_seconds_out) {
    const double end = *parse_period_bound(QStringLiteral("2024/03/05 10:30"), true);
    EXPECT_GE(end, utc_seconds(2024, 3, 5, 10, 30) + 0.5);  // 10:30:00.5 is in
    EXPECT_LT(end, utc_seconds(2024, 3, 5, 10, 30, 30));    // 10:30:30 is not
    EXPECT_LT(end, utc_seconds(2024, 3, 5, 10, 30, 1));
}

TEST(StatsPeriod, unreadable_bounds_stay_open_and_are_named_in_the_warning) {
    // Month 13 and a word both fail, and each side falls back to the bound that a blank field
    // gives. The warning quotes the start without its outer spaces.
    const StatsPeriod both = parse_stats_period(QStringLiteral(" 2024/13/01 "), QStringLiteral("soon"));
    EXPECT_EQ(both.start_ts, 0.0);
    EXPECT_EQ(both.end_ts, OPEN_END);
    EXPECT_EQ(period_warning_text(both).toStdString(),
              "Could not parse: Start: '2024/13/01', End: 'soon'\n\n"
              "Supported formats:\n"
              "  YYYY/MM/DD or YYYY-MM-DD\n"
              "  YYYY/MM/DD HH:MM or YYYY-MM-DD HH:MM\n"
              "  YYYY/MM/DD HH:MM:SS or YYYY-MM-DD HH:MM:SS");

    // One bad side does not spoil the other: the end keeps its parsed value.
    const StatsPeriod start_only = parse_stats_period(QStringLiteral("bad"), QStringLiteral("2024/03/05"));
    EXPECT_EQ(start_only.start_ts, 0.0);
    EXPECT_DOUBLE_EQ(start_only.end_ts, utc_seconds(2024, 3, 5, 23, 59, 59) + END);
    // The blank line directly after 'bad' shows that the readable end is not named.
    EXPECT_TRUE(period_warning_text(start_only).startsWith(QStringLiteral("Could not parse: Start: 'bad'\n\n")));

    // An empty start is open by choice, not unreadable, so it must not raise a warning.
    const StatsPeriod fine = parse_stats_period(QString(), QStringLiteral("2024-03-05 10:00"));
    EXPECT_TRUE(fine.unreadable.isEmpty());
    EXPECT_TRUE(period_warning_text(fine).isEmpty());
}

TEST(StatsPeriod, field_text_of_a_timestamp_reads_back_as_its_second) {
    // The .75 shows that the text cuts the fraction off instead of rounding: the field reads
    // 22:13:20, where rounding would give 22:13:21.
    const double ts = utc_seconds(2023, 11, 14, 22, 13, 20) + 0.75;
    EXPECT_EQ(period_field_text(ts), QStringLiteral("2023/11/14 22:13:20"));
    EXPECT_DOUBLE_EQ(*parse_period_bound(period_field_text(ts), false), utc_seconds(2023, 11, 14, 22, 13, 20));
    // Read back as an end, the text still holds the solve's own fraction of a second.
    EXPECT_GT(*parse_period_bound(period_field_text(ts), true), ts);
}

}  // namespace
}  // namespace korvane
