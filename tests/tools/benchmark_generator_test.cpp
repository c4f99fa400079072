/*
 * Checks the benchmark data tool from the bottom up: input turned into a date range or an error,
 * one draw mapped to a penalty or a time, the seeded generator, and the run that stores its
 * batches. config_of supplies the config for generator and run, and tests override single fields
 * of it. A run is driven by step() until that returns false, and its counters are then compared
 * with what the database holds. The last two tests let an SQLite trigger refuse rows, to tell lost
 * batches from stored ones.
 */
#include "tools/benchmark_generator.h"

#include "core/cube_sizes.h"
#include "storage/database_manager.h"
#include "storage/sql_probe.h"
#include "support/temp_dir.h"
#include "storage/solve_store.h"

#include <QDateTime>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace korvane {
namespace {

// Tests run with TZ=UTC, so local midnight is the UTC one.
constexpr double JAN_1_2024 = 1704067200.0;
constexpr double NOW = 1750000000.0;  // 2025-06-15

// One error comes back per input, so the order of the checks matters: the limits first, then the
// mean, then the form of the dates, and their order last.
TEST(BenchmarkInput, checks_in_order_and_reads_the_range) {
    using E = BenchmarkInputError;
    struct Case {
        const char* name;
        BenchmarkInput input;
        E error;
        double start, end;  // checked when there is no error
    };
    // An empty start means 365 days before NOW, an empty end means NOW. A given end date runs to
    // its last second: 2024-1-2 gives JAN_1_2024 + 172799, and a start and end on one day still
    // span 86399 s. The end 2024-01-01 alone fails because the default start, in June 2024, lies
    // after it.
    const Case cases[] = {
        {"defaults_past_year", {15, 10, 20, "", "", NOW}, E::NONE, NOW - 31536000.0, NOW},
        {"mean_at_min", {10, 10, 20, "", "", NOW}, E::NONE, NOW - 31536000.0, NOW},
        {"mean_at_max", {20, 10, 20, "", "", NOW}, E::NONE, NOW - 31536000.0, NOW},
        {"min_equals_max", {10, 10, 10, "", "", NOW}, E::MIN_NOT_BELOW_MAX, 0, 0},
        {"min_above_max_before_mean", {50, 30, 20, "bad", "", NOW}, E::MIN_NOT_BELOW_MAX, 0, 0},
        {"mean_below", {9.99, 10, 20, "", "", NOW}, E::MEAN_OUTSIDE_RANGE, 0, 0},
        {"mean_above_before_dates", {21, 10, 20, "bad", "bad", NOW}, E::MEAN_OUTSIDE_RANGE, 0, 0},
        {"start_and_end_dates", {15, 10, 20, " 2024-01-01 ", "2024-1-2", NOW}, E::NONE, JAN_1_2024,
         JAN_1_2024 + 2 * 86400.0 - 1},
        {"start_no_such_day", {15, 10, 20, "2023-02-29", "", NOW}, E::BAD_START_DATE, 0, 0},
        {"start_two_digit_year", {15, 10, 20, "24-01-01", "", NOW}, E::BAD_START_DATE, 0, 0},
        {"start_trailing_text", {15, 10, 20, "2024-01-01x", "", NOW}, E::BAD_START_DATE, 0, 0},
        {"start_slashes", {15, 10, 20, "2024/01/01", "", NOW}, E::BAD_START_DATE, 0, 0},
        {"start_three_digit_month", {15, 10, 20, "2024-001-01", "", NOW}, E::BAD_START_DATE, 0, 0},
        {"end_bad_before_order", {15, 10, 20, "2030-01-01", "2024-13-01", NOW}, E::BAD_END_DATE, 0, 0},
        {"end_alone_over_a_year_back", {15, 10, 20, "", "2024-01-01", NOW}, E::START_NOT_BEFORE_END, 0, 0},
        {"same_day_is_a_range", {15, 10, 20, "2024-01-01", "2024-01-01", NOW}, E::NONE, JAN_1_2024,
         JAN_1_2024 + 86399.0},
        {"start_after_end", {15, 10, 20, "2024-01-02", "2024-01-01", NOW}, E::START_NOT_BEFORE_END, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const BenchmarkRange range = check_benchmark_input(c.input);
        EXPECT_EQ(range.error, c.error);
        if (c.error == E::NONE) {
            EXPECT_EQ(range.start_time, c.start);
            EXPECT_EQ(range.end_time, c.end);
        }
    }
}

TEST(BenchmarkDraws, penalty_time_and_graphic_codes) {
    struct PenaltyCase {
        double r, ok, plus2;
        int penalty;
    };
    // The draw falls into half-open bands: below ok gives 0, below ok + plus2 gives 1, the rest 2.
    // So 0.97 already belongs to the +2 band and 0.99 to DNF.
    const PenaltyCase penalties[] = {
        {0.0, 0.97, 0.02, 0}, {0.9699, 0.97, 0.02, 0}, {0.97, 0.97, 0.02, 1}, {0.9899, 0.97, 0.02, 1},
        {0.99, 0.97, 0.02, 2}, {0.999999, 1.0, 0.0, 0},  // OK + +2 at 100 %: no DNF
        {0.999999, 0.5, 0.5, 1}, {0.0, 0.0, 0.0, 2},      // both rates 0: every solve a DNF
        {0.5, 0.8, 0.8, 0},                                // the sum is not checked
    };
    for (const PenaltyCase& c : penalties) EXPECT_EQ(benchmark_penalty(c.r, c.ok, c.plus2), c.penalty) << c.r;

    struct TimeCase {
        double seconds;
        std::int64_t ms;
    };
    // Draws are clamped to the limits and cut to whole milliseconds, not rounded: 19.9999 s gives
    // 19999, so 20000 needs a draw at or above the maximum.
    const TimeCase times[] = {{12.3456, 12345}, {25.0, 20000}, {3.0, 10000}, {19.9999, 19999}, {10.0, 10000}};
    for (const TimeCase& c : times) EXPECT_EQ(benchmark_time_ms(c.seconds, 10.0, 20.0), c.ms) << c.seconds;
    EXPECT_EQ(benchmark_time_ms(700.0, 0.5, 12.345), 12345);  // a draw beyond the maximum: the maximum, cut

    // The number 2 changes meaning here: DNF in a plain solve row, +2 in a graphic one, where DNF
    // is -1.
    EXPECT_EQ(graphic_penalty_of(0), 0);
    EXPECT_EQ(graphic_penalty_of(1), 2);
    EXPECT_EQ(graphic_penalty_of(2), -1);
}

// Fields not set here keep the defaults of BenchmarkConfig. 2024 has 366 days, so the range ends
// at 2024-12-31 00:00.
BenchmarkConfig config_of(std::int64_t count) {
    BenchmarkConfig c;
    c.count = count;
    c.start_time = JAN_1_2024;
    c.end_time = JAN_1_2024 + 365 * 86400.0;
    c.session_name = "Bench A";
    return c;
}

std::size_t token_count(const std::string& text) {
    std::istringstream in(text);
    std::size_t n = 0;
    for (std::string t; in >> t;) ++n;
    return n;
}

// One large sample from a fixed seed is compared with the values the distributions predict. The
// tolerances for the shares are about four standard errors or more; a smaller N needs wider ones.
TEST(BenchmarkGenerator, a_generated_set_follows_the_asked_distributions) {
    constexpr std::int64_t N = 40'000;
    BenchmarkConfig config = config_of(N);
    config.mean_time = 12.0;  // off centre: the clip at 10 s cuts the left tail harder
    config.min_time = 10.0;
    config.max_time = 20.0;
    config.time_stddev = 3.0;
    config.ok_rate = 0.90;
    config.plus2_rate = 0.06;
    BenchmarkGenerator gen(config, 7);

    std::vector<BulkSolveRow> all;
    std::vector<std::size_t> sizes;
    while (!gen.done()) {
        std::vector<BulkSolveRow> batch = gen.next_batch(1000);
        sizes.push_back(batch.size());
        for (BulkSolveRow& r : batch) all.push_back(std::move(r));
    }
    EXPECT_TRUE(gen.next_batch(1000).empty());
    ASSERT_EQ(all.size(), static_cast<std::size_t>(N));
    EXPECT_EQ(sizes, std::vector<std::size_t>(40, 1000));

    // Already in date order, inside the range, spread evenly over it.
    EXPECT_TRUE(std::is_sorted(all.begin(), all.end(), [](auto& a, auto& b) { return a.timestamp < b.timestamp; }));
    EXPECT_GE(all.front().timestamp, config.start_time);
    EXPECT_LE(all.back().timestamp, config.end_time);
    const double span = config.end_time - config.start_time;
    for (int quarter = 1; quarter <= 3; ++quarter) {
        // About 10,000 of the 40,000 rows should lie before the first mark. Independent uniform
        // dates give a standard error of at most 0.0025 here, a quarter of the tolerance.
        const double at = config.start_time + span * quarter / 4.0;
        const auto below = std::count_if(all.begin(), all.end(), [&](auto& r) { return r.timestamp < at; });
        EXPECT_NEAR(double(below) / N, quarter / 4.0, 0.01) << quarter;
    }

    // Times: whole ms within [min, max]; a normal law clipped there. Its mass below
    // the minimum (Φ(-2/3) ≈ 25.2 %) sits on the minimum itself.
    double sum = 0;
    std::int64_t at_min = 0, at_max = 0, ok = 0, plus2 = 0, dnf = 0;
    for (const BulkSolveRow& r : all) {
        ASSERT_GE(r.time_ms, 10000);
        ASSERT_LE(r.time_ms, 20000);
        sum += double(r.time_ms);
        at_min += r.time_ms == 10000;
        at_max += r.time_ms == 20000;
        ok += r.penalty == 0;
        plus2 += r.penalty == 1;
        dnf += r.penalty == 2;
        EXPECT_EQ(r.session_name, "Bench A");
        EXPECT_EQ(r.cube_size, 3);
    }
    EXPECT_NEAR(double(at_min) / N, 0.2525, 0.01);
    EXPECT_NEAR(double(at_max) / N, 0.0038, 0.002);  // Φ(-8/3)
    // Mean of the clipped law: 10·Φ(a) + 20·(1 - Φ(b)) + 12·(Φ(b) - Φ(a)) + 3·(φ(a) - φ(b))
    // with a = -2/3, b = 8/3: 12.4498 s, less half a millisecond for the cut.
    EXPECT_NEAR(sum / N, 12449.3, 40.0);
    // The standard error of this share is sqrt(0.9 * 0.1 / 40000) = 0.0015, so 0.006 allows four
    // of them. DNF gets what the two rates leave: 1 - 0.90 - 0.06 = 0.04.
    EXPECT_NEAR(double(ok) / N, 0.90, 0.006);
    EXPECT_NEAR(double(plus2) / N, 0.06, 0.005);
    EXPECT_NEAR(double(dnf) / N, 0.04, 0.004);
    // Fails if a row holds a code other than 0, 1 or 2, which the three shares could hide within
    // their tolerances.
    EXPECT_EQ(ok + plus2 + dnf, N);
}

TEST(BenchmarkGenerator, scrambles_have_the_wca_length_of_the_size_or_are_left_out) {
    for (int size = 2; size <= 7; ++size) {
        SCOPED_TRACE(size);
        BenchmarkConfig config = config_of(30);
        config.cube_size = size;
        BenchmarkGenerator gen(config, static_cast<std::uint64_t>(size));
        for (const BulkSolveRow& r : gen.next_batch(100)) {
            EXPECT_EQ(token_count(r.scramble), static_cast<std::size_t>(WCA_SCRAMBLE_LENGTHS.at(size)));
            EXPECT_EQ(r.cube_size, size);
        }
    }
    BenchmarkConfig config = config_of(50);
    config.with_scramble = false;
    BenchmarkGenerator gen(config, 1);
    for (const BulkSolveRow& r : gen.next_batch(100)) EXPECT_EQ(r.scramble, "");

    // The same seed makes the same rows.
    BenchmarkGenerator a(config_of(20), 99), b(config_of(20), 99);
    const auto rows_a = a.next_batch(20), rows_b = b.next_batch(20);
    for (std::size_t i = 0; i < rows_a.size(); ++i) {
        EXPECT_EQ(rows_a[i].timestamp, rows_b[i].timestamp);
        EXPECT_EQ(rows_a[i].scramble, rows_b[i].scramble);
    }
}

// Gives each test two fresh databases. dir has to stay declared first: the database paths are
// built from it, and destruction in reverse order ends both databases before the directory object.
class BenchmarkRunTest : public testing::Test {
protected:
    test::TempDataDir dir;
    DatabaseManager timer{dir.file(QStringLiteral("timer.db")), "timer"};
    DatabaseManager replay{dir.file(QStringLiteral("replay.db")), "replay"};
};

TEST_F(BenchmarkRunTest, timer_run_stores_every_batch_in_date_order) {
    BenchmarkRun run(config_of(2500), 3, &timer);
    EXPECT_EQ(run.progress_percent(), 0);
    std::vector<int> progress;
    // The final step returns false and so skips the loop body; the progress after it is added
    // behind the loop.
    while (run.step()) {
        progress.push_back(run.progress_percent());
        // Nothing counts as stored before the run's one commit.
        if (!run.finished()) {
            EXPECT_EQ(run.stored(), 0);
        }
    }
    progress.push_back(run.progress_percent());
    // Three batches; then, at 100 %, the steps that rebuild the indexes the
    // store held back for a run into an empty table.
    ASSERT_GT(progress.size(), 3u);
    // 1000 of 2500 rows is 40 %, 2000 is 80 %, and a last batch of 500 completes the set.
    EXPECT_EQ(std::vector<int>(progress.begin(), progress.begin() + 3), (std::vector<int>{40, 80, 100}));
    EXPECT_TRUE(std::all_of(progress.begin() + 3, progress.end(), [](int p) { return p == 100; }));
    EXPECT_TRUE(run.finished());
    EXPECT_FALSE(run.step());
    EXPECT_EQ(run.stored(), 2500);
    EXPECT_EQ(run.failed_batches(), 0);

    const std::vector<SolveData> solves = timer.get_all_solves();
    ASSERT_EQ(solves.size(), 2500u);
    // The ids are under test, not the order in which get_all_solves returns the rows, so a copy is
    // sorted by id first.
    std::vector<SolveData> by_id = solves;
    std::sort(by_id.begin(), by_id.end(), [](auto& a, auto& b) { return *a.id < *b.id; });
    // Ids follow the dates, as if the rows had been sorted before storing.
    EXPECT_TRUE(std::is_sorted(by_id.begin(), by_id.end(), [](auto& a, auto& b) { return a.timestamp < b.timestamp; }));
    EXPECT_EQ(timer.solves().count_session_solves("Bench A"), 2500);
}

TEST_F(BenchmarkRunTest, graphic_run_maps_penalties_and_uses_the_benchmark_session) {
    // The session name in this config is still Bench A, yet the rows are expected under Benchmark.
    // The two rates leave 1 - 0.4 - 0.3 = 0.3 for DNF.
    BenchmarkConfig config = config_of(3000);
    config.ok_rate = 0.4;
    config.plus2_rate = 0.3;
    BenchmarkRun run(config, 5, &replay, "online");
    while (run.step()) {
    }
    EXPECT_EQ(run.stored(), 3000);
    const std::vector<GraphicSolveRow> rows = replay.get_graphic_solves();
    ASSERT_EQ(rows.size(), 3000u);
    int counts[3] = {0, 0, 0};  // 0, 2, -1
    for (const GraphicSolveRow& r : rows) {
        EXPECT_EQ(r.session_name, "Benchmark");
        EXPECT_EQ(r.source, "online");
        ASSERT_TRUE(r.penalty == 0 || r.penalty == 2 || r.penalty == -1) << r.penalty;
        // The penalties 0, 2 and -1 go to slots 0, 1 and 2; the assert before keeps other values
        // out of the DNF slot.
        ++counts[r.penalty == 0 ? 0 : (r.penalty == 2 ? 1 : 2)];
    }
    EXPECT_NEAR(counts[0] / 3000.0, 0.4, 0.04);
    EXPECT_NEAR(counts[1] / 3000.0, 0.3, 0.04);
    EXPECT_NEAR(counts[2] / 3000.0, 0.3, 0.04);
    EXPECT_EQ(timer.get_solve_count(), 0);
    // The averages of the online page leave the benchmark rows out.
    EXPECT_EQ(replay.get_graphic_average_time(3), 0.0);
}

TEST_F(BenchmarkRunTest, a_refused_batch_is_counted_and_the_run_goes_on) {
    // The third batch holds the middle of the range: the store refuses it once
    // two batches are in; the later batches lie past the middle and go in.
    const BenchmarkConfig config = config_of(5000);
    // Works out to 1719835200, noon on 2024-07-01. With evenly spread dates, batch three of five
    // covers roughly 40 % to 60 % of the range, so its first rows lie before this point.
    const double middle = (config.start_time + config.end_time) / 2;
    // Row 2000 still sees 1999 rows in the table, so two batches pass. Batch three then meets both
    // conditions. ABORT undoes just the failing statement and leaves the transaction open, which
    // is why the earlier batches survive.
    test::thread_connection(timer).exec(
        "CREATE TRIGGER refuse_middle BEFORE INSERT ON solves WHEN NEW.timestamp < " + std::to_string(middle) +
        " AND (SELECT count(*) FROM solves) >= 2000 BEGIN SELECT RAISE(ABORT, 'boom'); END");
    BenchmarkRun run(config, 11, &timer);
    const std::string printed = test::printed_by([&] {
        while (run.step()) {
        }
    });
    EXPECT_EQ(run.stored(), 4000);
    EXPECT_EQ(run.failed_batches(), 1);
    EXPECT_EQ(run.attempted(), 5000);
    EXPECT_EQ(timer.get_solve_count(), 4000);
    EXPECT_NE(printed.find("Bulk Insert Error: "), std::string::npos) << printed;
}

TEST_F(BenchmarkRunTest, batches_lost_with_a_rolled_back_transaction_are_counted_as_not_stored) {
    // A failure that ends the run's whole open transaction takes the batches
    // not yet committed with it: they are reported as refused, never as stored.
    const BenchmarkConfig config = config_of(5000);
    const double middle = (config.start_time + config.end_time) / 2;
    // ROLLBACK ends the whole transaction, unlike ABORT. The table is then empty again, so batches
    // four and five fail the count condition of the trigger as well as the date one, and are
    // stored.
    test::thread_connection(timer).exec(
        "CREATE TRIGGER refuse_middle BEFORE INSERT ON solves WHEN NEW.timestamp < " + std::to_string(middle) +
        " AND (SELECT count(*) FROM solves) >= 2000 BEGIN SELECT RAISE(ROLLBACK, 'boom'); END");
    BenchmarkRun run(config, 11, &timer);
    const std::string printed = test::printed_by([&] {
        while (run.step()) {
        }
    });
    // Batches one and two are lost along with batch three, hence three failures; four and five
    // make 2000 rows. A counter that ignored the rollback would say 4000.
    EXPECT_EQ(run.stored(), 2000);
    EXPECT_EQ(run.failed_batches(), 3);
    EXPECT_EQ(timer.get_solve_count(), 2000);
    EXPECT_NE(printed.find("Bulk Insert Error: "), std::string::npos) << printed;
}

}  // namespace
}  // namespace korvane
