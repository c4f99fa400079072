/*
 * Builds small solve lists in code, hands them to the static functions of StatsCalculator, and
 * compares the returned text with literals. Most tests walk a local table of cases and name the
 * current row in a trace, so one failing row still lets the later ones run. Window statistics go
 * through a parameterised suite instead, where a small dispatcher turns an operation tag into the
 * matching call. Lists run from oldest to newest, so a current average reads the end of the list.
 * Two placeholder texts recur: "-" when there is nothing to compute, and "DNF" when the solves
 * exist but their DNFs spoil the result.
 */
#include "stats/stats_calculator.h"

#include "stats/solve_fixtures.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace korvane {
namespace {

using test::D;
using test::DNF;
using test::plus2;
using test::seconds;
using test::solves;
using SC = StatsCalculator;

// Gives count equal solves without penalty, for histories too long to write out.
std::vector<SolveData> repeat(std::int64_t ms, std::size_t count) {
    return std::vector<SolveData>(count, test::solve({ms}));
}

// Takes a by value, so the append changes only this copy and the caller's list stays as it was.
// The solves of b come after those of a and so count as the newer ones.
std::vector<SolveData> concat(std::vector<SolveData> a, const std::vector<SolveData>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// 1..count seconds, in order.
std::vector<SolveData> ramp(int count) {
    // Cutting equally many solves from both ends of a ramp leaves its mean at (count + 1) / 2
    // seconds, so ramp(100) averages 50.50 after its trim.
    std::vector<SolveData> out;
    for (int i = 1; i <= count; ++i) out.push_back(test::solve({i * 1000LL}));
    return out;
}

// Rounding has to come before the split into minutes: 59996 ms becomes 60.00 s and must read
// 1:00.00, not 60.00. There is no hours field, so 3600000 ms reads 60:00.00.
TEST(FormatTime, rounds_half_up_then_writes_minutes) {
    struct Case {
        std::optional<std::int64_t> ms;
        const char* text;
    };
    // For negative times a half moves away from zero: -1505 ms is -150.5 hundredths and reads
    // -1.51. An absent time reads DNF, while a time of 0 is an ordinary 0.00.
    const Case cases[] = {
        {std::nullopt, "DNF"},
        {0, "0.00"},
        {9870, "9.87"},
        {59994, "59.99"},
        {59996, "1:00.00"},
        {60000, "1:00.00"},
        {65432, "1:05.43"},
        {119996, "2:00.00"},
        {720000, "12:00.00"},
        {3600000, "60:00.00"},
        // A half goes up from the whole milliseconds, whichever way the double of
        // the seconds would lean (1.005 and 10.305 are stored a little below it).
        {5, "0.01"},
        {1005, "1.01"},
        {10305, "10.31"},
        {14925, "14.93"},
        {1004, "1.00"},
        {-1500, "-1.50"},
        {-1505, "-1.51"},
    };
    for (const auto& c : cases) {
        // The check comes first because dereferencing an empty optional is undefined.
        SCOPED_TRACE(c.ms ? std::to_string(*c.ms) : "absent");
        EXPECT_EQ(SC::format_time(c.ms), c.text);
    }
}

// Digits past the hundredths are dropped, so 59999 ms stays at 59.99 where format_time would carry
// it to 1:00.00.
TEST(FormatSingle, truncates_to_hundredths_then_writes_minutes) {
    struct Case {
        std::optional<std::int64_t> ms;
        const char* text;
    };
    // The cut goes towards zero, so -1509 ms reads -1.50. A negative time that is cut down to
    // nothing loses its sign as well: -5 ms reads 0.00, not -0.00.
    const Case cases[] = {
        {std::nullopt, "DNF"}, {0, "0.00"},          {1129, "1.12"},       {9999, "9.99"},
        {59999, "59.99"},      {60000, "1:00.00"},   {65439, "1:05.43"},   {119999, "1:59.99"},
        {5, "0.00"},           {-1509, "-1.50"},     {-5, "0.00"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.ms ? std::to_string(*c.ms) : "absent");
        EXPECT_EQ(SC::format_single(c.ms), c.text);
    }
}

// Singles are cut, means and averages rounded: the same solves read the same way in
// every panel that shows them.
TEST(DisplayRule, singles_truncate_and_averages_round) {
    struct Case {
        const char* name;
        std::vector<SolveData> list;
        // A plain function pointer is enough here, since lambdas without captures convert to it; a
        // lambda that captured something would not compile in this table.
        std::string (*stat)(const std::vector<SolveData>&);
        const char* text;
    };
    // Ao5 drops 10.000 and 20.000, and the remaining three average 14925 ms, which rounds to
    // 14.93. A best mean of one solve is a single and follows the single's rule: 1129 ms is cut to
    // 1.12, where rounding would give 1.13.
    const Case cases[] = {
        {"best Mo3 of a 10.305 mean", solves({{10000}, {10917}, {10000}}),
         [](const std::vector<SolveData>& l) { return SC::calculate_best_mo(l, 3); }, "10.31"},
        {"Mo3 of a 10.0066 mean", solves({{10000}, {10000}, {10020}}),
         [](const std::vector<SolveData>& l) { return SC::calculate_mo(l, 3); }, "10.01"},
        {"Ao5 of 14.925", solves({{10000}, {14900}, {14925}, {14950}, {20000}}),
         [](const std::vector<SolveData>& l) { return SC::calculate_ao(l, 5); }, "14.93"},
        {"best single 1.129", solves({{1129}, {1500}}),
         [](const std::vector<SolveData>& l) { return SC::get_best(l); }, "1.12"},
        {"worst single 59.999", solves({{1129}, {59999}}),
         [](const std::vector<SolveData>& l) { return SC::get_worst(l); }, "59.99"},
        {"best single through a custom item", solves({{1129}, {1500}}),
         [](const std::vector<SolveData>& l) { return SC::calculate_best_mo(l, 1); }, "1.12"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.stat(c.list), c.text);
    }
}

TEST(SummaryStats, mean_median_std_dev_best_worst) {
    struct Case {
        const char* name;
        std::vector<SolveData> list;
        const char *mean, *median, *std_dev, *best, *worst;
    };
    // The deviation divides by the count, not by the count less one: 10 and 12 lie 1 from their
    // mean of 11, giving 1.00 rather than 1.41. It needs two valid solves, otherwise it is "-".
    // Worst reads DNF only when the list has solves but none is valid; with one valid time, DNFs
    // are passed over. A plus two adds 2000 ms before any figure is taken, so 9000 counts as 11000
    // and becomes the worst.
    const Case cases[] = {
        {"empty", {}, "-", "-", "-", "-", "-"},
        {"only DNFs", solves({DNF, DNF}), "-", "-", "-", "-", "DNF"},
        {"one solve", seconds({12.34}), "12.34", "12.34", "-", "12.34", "12.34"},
        {"one valid among DNFs", seconds({D, 9, D}), "9.00", "9.00", "-", "9.00", "9.00"},
        {"population std dev", seconds({10, 12}), "11.00", "11.00", "1.00", "10.00", "12.00"},
        {"four values", seconds({4, 1, 3, 2}), "2.50", "2.50", "1.12", "1.00", "4.00"},
        {"odd count median", seconds({5, 1, 100}), "35.33", "5.00", "45.76", "1.00", "1:40.00"},
        {"DNF ignored, not worst", seconds({10, D, 20}), "15.00", "15.00", "5.00", "10.00", "20.00"},
        {"plus two counts", solves({plus2(9000), {10500}}), "10.75", "10.75", "0.25", "10.50", "11.00"},
        // The mean 1005.5 ms is kept as 1005 and shown rounded, 1.01, as the exact mean
        // rounds; the singles are cut: best 1.00 and worst 1.00.
        {"mean rounds, singles cut", solves({{1005}, {1006}}), "1.01", "1.01", "0.00", "1.00", "1.00"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(SC::calculate_mean(c.list), c.mean);
        EXPECT_EQ(SC::calculate_median(c.list), c.median);
        EXPECT_EQ(SC::calculate_std_dev(c.list), c.std_dev);
        EXPECT_EQ(SC::get_best(c.list), c.best);
        EXPECT_EQ(SC::get_worst(c.list), c.worst);
    }
}

// The second number is how many solves are cut from each end, not in total. The listed results
// equal n / 20 in whole numbers, except that 5 and 12 are raised to 1. The pairs 4 and 5, and 39
// and 40, pin the edges where the count steps up.
TEST(Trim, follows_the_size_bands) {
    const std::pair<std::size_t, std::size_t> cases[] = {{0, 0},  {1, 0},  {4, 0},  {5, 1},   {12, 1},
                                                         {23, 1}, {24, 1}, {39, 1}, {40, 2},  {50, 2},
                                                         {99, 4}, {100, 5}, {1000, 50}};
    for (const auto& [n, t] : cases) EXPECT_EQ(SC::trim(n), t) << "n=" << n;
}

// The EXCL forms leave DNFs out of a mean; the plain forms let one DNF spoil its window.
enum class Op { MO, MO_EXCL, BEST_MO, BEST_MO_EXCL, AO, BEST_AO };

// A new Op needs its own case here, or its rows would fall through to the empty text at the end.
std::string run(Op op, const std::vector<SolveData>& list, long long n) {
    switch (op) {
    case Op::MO: return SC::calculate_mo(list, n);
    case Op::MO_EXCL: return SC::calculate_mo(list, n, true);
    case Op::BEST_MO: return SC::calculate_best_mo(list, n);
    case Op::BEST_MO_EXCL: return SC::calculate_best_mo(list, n, true);
    case Op::AO: return SC::calculate_ao(list, n);
    case Op::BEST_AO: return SC::calculate_best_ao(list, n);
    }
    // Reached only by a value outside the listed operations. The empty text matches no expected
    // result in the suite, so such a row fails.
    return {};
}

// One row of the window suite. The name also becomes part of the test's name, so it must be unique
// and hold only letters, digits and underscores.
struct WindowCase {
    const char* name;
    Op op;
    std::vector<SolveData> list;
    long long n;
    const char* expected;
    // GoogleTest finds this by argument-dependent lookup and prints the row's name in messages
    // instead of its raw bytes.
    friend void PrintTo(const WindowCase& c, std::ostream* os) { *os << c.name; }
};

// Holds no state of its own; it only ties WindowCase to the TEST_P below.
class WindowStatTest : public testing::TestWithParam<WindowCase> {};

TEST_P(WindowStatTest, gives_the_expected_text) {
    const auto& c = GetParam();
    EXPECT_EQ(run(c.op, c.list, c.n), c.expected);
}

// A DNF every other pair: every five in a row hold two DNFs.
const auto two_dnfs_per_window = seconds({D, D, 1, 2, D, D, 3, 4, D, D, 5, 6});

// A current window with too many DNFs reads DNF, but a best search skips such windows and reads
// "-" if none is left. An average counts DNFs as the slowest solves, so the trim can absorb them:
// the window 1, 2, D, 3, 4 loses 1 and D and gives 3.00. At 24 solves the trim is one, so two DNFs
// spoil the average; at 40 it is two, so both drop out along with 1 and 2, and 3 to 38 average
// 20.50.
INSTANTIATE_TEST_SUITE_P(Stats, WindowStatTest, testing::ValuesIn(std::vector<WindowCase>{
    // Current averages and means.
    {"ao5_drops_dnf_and_best", Op::AO, seconds({10, 11, D, 12, 13}), 5, "12.00"},
    {"ao5_two_dnfs", Op::AO, seconds({10, D, D, 12, 13}), 5, "DNF"},
    {"ao5_uses_last_five", Op::AO, seconds({D, D, D, 1, 2, 3, 4, 5}), 5, "3.00"},
    {"ao5_too_few", Op::AO, seconds({1, 2, 3, 4}), 5, "-"},
    {"ao_zero_n", Op::AO, seconds({1, 2, 3}), 0, "-"},
    {"ao_negative_n", Op::AO, seconds({1, 2, 3}), -3, "-"},
    {"ao3_no_trim_one_dnf", Op::AO, seconds({1, D, 3}), 3, "DNF"},
    {"ao3_no_trim", Op::AO, seconds({1, 2, 4}), 3, "2.33"},
    {"ao12_plus_two", Op::AO, concat(solves({plus2(9000)}), seconds({11, 11, 11, 11, 11, 11, 11, 11, 11, 1, 20})),
     12, "11.00"},
    {"ao24_trims_one", Op::AO, ramp(24), 24, "12.50"},
    {"ao24_two_dnfs", Op::AO, concat(seconds({D, D}), ramp(22)), 24, "DNF"},
    {"ao40_trims_two_dnfs", Op::AO, concat(seconds({D, D}), ramp(38)), 40, "20.50"},
    {"ao50_trims_two", Op::AO, ramp(50), 50, "25.50"},
    {"ao100_trims_five", Op::AO, ramp(100), 100, "50.50"},
    // The average 1005.67 ms is kept as 1005 and shown as the exact value rounds.
    {"ao_rounds_the_average", Op::AO, solves({{1005}, {1006}, {1006}, {1005}, {1001}, {9999}}), 5, "1.01"},
    {"mo3_one_dnf", Op::MO, seconds({1, D, 3}), 3, "DNF"},
    {"mo3_dnf_left_out", Op::MO_EXCL, seconds({1, D, 3}), 3, "2.00"},
    {"mo3_all_dnf_left_out", Op::MO_EXCL, seconds({D, D, D}), 3, "DNF"},
    {"mo3_too_few", Op::MO, seconds({1, 2}), 3, "-"},
    {"mo1_last_solve", Op::MO, seconds({1, 7}), 1, "7.00"},
    {"mo_zero_n", Op::MO_EXCL, seconds({1, 2}), 0, "-"},
    {"mo_rounds_the_mean", Op::MO, solves({{1005}, {1006}}), 2, "1.01"},
    {"mo_rounds_down_below_the_half", Op::MO, solves({{1004}, {1005}}), 2, "1.00"},
    // Best windows.
    {"best_ao5_too_few", Op::BEST_AO, seconds({1, 2, 3, 4}), 5, "-"},
    {"best_ao5_every_window_two_dnfs", Op::BEST_AO, two_dnfs_per_window, 5, "-"},
    {"best_ao5_one_dnf_window_wins", Op::BEST_AO, seconds({9, 9, 9, 9, 9, 1, 2, D, 3, 4}), 5, "3.00"},
    {"best_ao5", Op::BEST_AO, seconds({5, 4, 3, 2, 1, 9, 9}), 5, "3.00"},
    {"best_ao3_skips_dnf_windows", Op::BEST_AO, seconds({1, 1, D, 5, 5, 5, D}), 3, "5.00"},
    {"best_ao_zero_n", Op::BEST_AO, seconds({1, 2}), 0, "-"},
    {"best_mo3_skips_dnf", Op::BEST_MO, seconds({1, 1, D, 4, 5, 6, D, 1, 1}), 3, "5.00"},
    {"best_mo3_no_window", Op::BEST_MO, seconds({1, D, 1, 1, D}), 3, "-"},
    {"best_mo3_left_out", Op::BEST_MO_EXCL, seconds({1, D, 3, 6, 6}), 3, "2.00"},
    {"best_mo3_left_out_only_dnf_windows_skipped", Op::BEST_MO_EXCL, seconds({D, 5, D, D}), 3, "5.00"},
    {"best_mo3_left_out_all_dnf", Op::BEST_MO_EXCL, seconds({D, D, D, D}), 3, "-"},
    {"best_mo_too_few", Op::BEST_MO, seconds({1, 2}), 3, "-"},
    {"best_mo_negative_n", Op::BEST_MO, seconds({1, 2}), -1, "-"},
}), [](const auto& info) { return std::string(info.param.name); });

// Checks the step below the text: the value is in milliseconds and unrounded, and the trim is
// passed in rather than derived from the size.
TEST(AoWindow, value_and_subset) {
    struct Case {
        const char* name;
        std::vector<SolveData> window;
        long long n, trim;
        std::optional<double> value;
    };
    // The value is absent when no solve survives the trim, as with two solves and one cut from
    // each end, when the window is shorter than n, or when the trim is negative. DNFs may number
    // at most the trim.
    const Case cases[] = {
        {"no trim", seconds({1, 2, 4}), 3, 0, 7000.0 / 3},
        {"trim one", seconds({4, 1, 2}), 3, 1, 2000.0},
        {"dnf is slowest", seconds({D, 1, 2, 3, 4}), 5, 1, 3000.0},
        {"more dnfs than trim", seconds({D, D, 2, 3, 4}), 5, 1, std::nullopt},
        {"dnf without trim", seconds({D, 1}), 2, 0, std::nullopt},
        {"nothing kept", seconds({1, 2}), 2, 1, std::nullopt},
        {"window shorter than n", seconds({1, 2}), 3, 0, std::nullopt},
        {"negative trim", seconds({1, 2}), 2, -1, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto v = SC::_calculate_ao_val(c.window, c.n, c.trim);
        // Must stop the test on a mismatch, because the comparison below dereferences both
        // optionals after testing only one.
        ASSERT_EQ(v.has_value(), c.value.has_value());
        if (v) {
            EXPECT_DOUBLE_EQ(*v, *c.value);
        }
    }
    // The subset form takes no trim and returns text: for five solves it drops 10 and the DNF, and
    // 11, 12 and 13 average 12.00.
    EXPECT_EQ(SC::_calculate_ao_subset(seconds({10, 11, D, 12, 13}), 5), "12.00");
    EXPECT_EQ(SC::_calculate_ao_subset(seconds({10, D, D, 12, 13}), 5), "DNF");
    EXPECT_EQ(SC::_calculate_ao_subset(seconds({1, 2, 3, 4}), 5), "-");
}

// Arguments not given stay absent in the item rather than false or zero, so the cases can check
// how a missing setting is read.
CustomStatsItem item(const char* type, std::optional<long long> n = std::nullopt,
                     std::optional<bool> best = std::nullopt, std::optional<bool> dnf_in_mo = std::nullopt) {
    CustomStatsItem i;
    i.type = type;
    i.label = "x";
    i.n = n;
    i.show_best = best;
    i.dnf_in_mo = dnf_in_mo;
    return i;
}

// One list serves the whole table, with its only DNF second, so whether a window reaches back to
// it decides several results.
TEST(CustomItem, evaluates_each_type) {
    const auto list = seconds({3, D, 1, 2, 6, 5});
    struct Case {
        const char* name;
        CustomStatsItem item;
        const char* expected;
    };
    // Count includes the DNF, while the mean divides 17 s by the five valid solves. A missing
    // show_best means the current window, and a missing dnf_in_mo lets DNFs count: the last five
    // solves then read DNF, but with the flag false they average 14 / 4 = 3.50. Unknown types and
    // a missing or non-positive n give "-" instead of failing.
    const Case cases[] = {
        {"count", item("count"), "6"},
        {"mean", item("mean"), "3.40"},
        {"stddev", item("stddev"), "1.85"},
        {"worst", item("worst"), "6.00"},
        {"separator", item("separator"), "-"},
        {"unknown type", item("median"), "-"},
        {"empty type", item(""), "-"},
        {"mo without n", item("mo"), "-"},
        {"ao n zero", item("ao", 0), "-"},
        {"ao negative n", item("ao", -5, true), "-"},
        {"mo n zero best", item("mo", 0, true), "-"},
        {"best single", item("mo", 1, true, false), "1.00"},
        {"best single even with dnfs counted", item("mo", 1, true, true), "1.00"},
        {"current mo3", item("mo", 3), "4.33"},
        {"current mo3 missing flag counts dnfs", item("mo", 5), "DNF"},
        {"current mo5 dnfs left out", item("mo", 5, false, false), "3.50"},
        {"best mo2 dnfs counted", item("mo", 2, true, true), "1.50"},
        {"best mo3 dnfs left out", item("mo", 3, true, false), "1.50"},
        {"current ao5", item("ao", 5), "4.33"},
        {"best ao5", item("ao", 5, true), "3.67"},
        {"ao longer than list", item("ao", 12, true), "-"},
        {"current mo1 dnf", item("mo", 1), "5.00"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(SC::calculate_custom_item(list, c.item), c.expected);
    }
    // An empty list still has a count, so this item reads 0 and not "-".
    EXPECT_EQ(SC::calculate_custom_item({}, item("count")), "0");
}

TEST(CustomItem, best_windows_scan_the_latest_ten_thousand) {
    // Fast solves at the very start: just outside the scanned part, or just inside it.
    const auto outside = concat(repeat(1000, 5), repeat(20000, 10000));
    // Together exactly 10000 solves, so the five fast ones are the oldest still scanned; with
    // 10000 slow ones after them they fall just out of reach.
    const auto inside = concat(repeat(1000, 5), repeat(20000, 9995));
    const auto long_history = concat(repeat(1000, 5000), repeat(20000, 10000));
    struct Case {
        const char* name;
        // Points at the lists above, which outlive the table, so the long histories are not copied
        // into each row.
        const std::vector<SolveData>* list;
        CustomStatsItem item;
        const char* expected;
    };
    // The limit applies to best windows of several solves. Best single, mean and count read the
    // whole history: 5000 solves of 1 s and 10000 of 20 s total 205000 s, and divided by 15000
    // that is 13.67.
    const Case cases[] = {
        {"best ao5, fast block outside", &outside, item("ao", 5, true), "20.00"},
        {"best ao5, fast block inside", &inside, item("ao", 5, true), "1.00"},
        {"best mo3, fast block outside", &outside, item("mo", 3, true), "20.00"},
        {"best mo3, fast block inside", &inside, item("mo", 3, true), "1.00"},
        {"best ao5 over 15000", &long_history, item("ao", 5, true), "20.00"},
        {"best single scans all", &long_history, item("mo", 1, true, false), "1.00"},
        {"mean scans all", &long_history, item("mean"), "13.67"},
        {"count scans all", &long_history, item("count"), "15000"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(SC::calculate_custom_item(*c.list, c.item), c.expected);
    }
}

}  // namespace
}  // namespace korvane
