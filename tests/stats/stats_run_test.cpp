#include "stats/stats_run.h"

#include "stats/stats_db_fixture.h"
#include "stats/stats_test_values.h"
#include "storage/solve_aggregates.h"
#include "storage/solve_store.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

namespace korvane {
namespace {

using test::INF;

using test::brute_best;
using test::D;
using test::DNF;
using test::html_value;
using test::html_values;
using test::ids_of;
using test::S;
using test::stats_settings;
using testing::ElementsAre;
using testing::IsEmpty;
using Outcome = StatsRunResult::Outcome;

// The best windows, by the key of their cache rows (the order the rows are read in).
struct WindowOfTest {
    const char* key;
    const char* label;
    std::size_t n;
    bool mean;
};
constexpr WindowOfTest WINDOWS[] = {
    {"best_ao100", "Best Ao100", 100, false}, {"best_ao1000", "Best Ao1000", 1000, false},
    {"best_ao12", "Best Ao12", 12, false},    {"best_ao5", "Best Ao5", 5, false},
    {"best_ao50", "Best Ao50", 50, false},    {"best_mo3", "Best Mo3", 3, true}};

StatsRunResult run(DatabaseManager* db, StatsFilter filter = test::main_3x3(),
                   StatsSettingsSnapshot settings = stats_settings(), bool force = false,
                   StatsRun::AbortCheck abort = {}) {
    return StatsRun(db, std::move(filter), std::move(settings), force, std::move(abort)).run();
}

// Seconds with three decimals.
std::vector<S> secs(std::initializer_list<double> list) {
    std::vector<S> out;
    for (double s : list) out.push_back(s < 0 ? DNF : S{static_cast<std::int64_t>(std::llround(s * 1000))});
    return out;
}

// 12, 10, 11, 13, DNF, 9, 14 seconds as ids 1 to 7 of Main / 3x3x3. By hand:
// Mo3 windows without a DNF: (12, 10, 11) = 11.000, (10, 11, 13) = 11.333.
// Ao5 windows, best and DNF dropped: (12, 11, 13) = 12.000, (10, 11, 13) = 11.333,
// (11, 13, 14) = 12.667. Fewer than 12 solves: no Ao12 or longer.
const std::vector<S> SEVEN = secs({12, 10, 11, 13, D, 9, 14});

// A period of one session (or of every session, "") for the tables below.
struct PeriodCase {
    const char* name;
    std::string session;
    double start;
    double end;
};

// A 3x3x3 filter of one session (or every session, "") over a period.
StatsFilter period_3x3(const std::string& session, double start, double end) {
    StatsFilter f;
    f.session = session;
    f.cube_size = 3;
    f.start_ts = start;
    f.end_ts = end;
    return f;
}

TEST(StatsRunCache, rows_written_for_small_filters) {
    struct Case {
        const char* name;
        std::vector<S> solves;
        std::vector<std::string> rows;
    };
    const std::vector<Case> cases = {
        {"seven solves", SEVEN, {"Main|3|best_ao5|11333|7|2", "Main|3|best_mo3|11000|7|1"}},
        {"four solves", secs({12, 10, 11, 13}), {"Main|3|best_mo3|11000|4|1"}},
        {"three DNFs: no window is valid", secs({D, D, D}), {"Main|3|best_mo3|NULL|3|NULL"}},
        {"no solves", {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::StatsDb store;
        store.add(c.solves);
        store.add(secs({1, 1, 1, 1, 1}), "Other");  // another filter's solves, with higher ids
        run(&store.db);
        EXPECT_EQ(store.cache_rows(), c.rows);
        for (const std::string& row : store.cache_times())
            EXPECT_EQ(row.substr(row.find('|') + 1), "1700000000.0");
    }
}

TEST(StatsRunCache, html_and_highlights_of_seven_solves) {
    test::StatsDb store;
    store.add(SEVEN);
    const StatsRunResult r = run(&store.db);
    ASSERT_EQ(r.outcome, Outcome::COMPLETED);
    EXPECT_TRUE(r.html.contains(QStringLiteral("<h3>Stats (7)</h3>")));
    using Row = std::pair<std::string, std::string>;
    EXPECT_EQ(html_values(r.html),
              (std::vector<Row>{{"Count", "7"},          {"Mean", "11.50"},        {"Mo100", "-"},
                                {"Ao5", "12.67"},        {"Ao12", "-"},            {"Ao50", "-"},
                                {"Ao100", "-"},          {"Best Mo3", "11.00"},    {"Best Ao5", "11.33"},
                                {"Best Ao12", "-"},      {"Best Ao50", "-"},       {"Best Ao100", "-"},
                                {"StdDev", "1.71"},      {"Best", "9.00"},         {"Worst", "14.00"}}));
    const StatHighlights& h = r.highlights;
    EXPECT_THAT(ids_of(h.at("Best")), ElementsAre(6));
    EXPECT_THAT(ids_of(h.at("Worst")), ElementsAre(7));
    EXPECT_THAT(ids_of(h.at("Mo3")), ElementsAre(5, 6, 7));
    EXPECT_THAT(ids_of(h.at("Ao5")), ElementsAre(3, 4, 5, 6, 7));
    EXPECT_THAT(ids_of(h.at("Best Mo3")), ElementsAre(1, 2, 3));
    EXPECT_THAT(ids_of(h.at("Best Ao5")), ElementsAre(2, 3, 4, 5, 6));
    EXPECT_FALSE(h.at("Best Ao12").has_value());
    EXPECT_FALSE(h.at("Best Ao1000").has_value());
    EXPECT_EQ(h.count("Ao12"), 0u);  // too few solves: nothing to select
    EXPECT_EQ(h.at("Best Ao5")->front().scramble, "R U");  // whole solves, not just their times
    // The count and the mean of the six finished solves, for the graph.
    EXPECT_EQ(r.total, 7);
    EXPECT_EQ(r.mean_ms, 11500.0);

    // The second run finds its two rows current but no Ao12 row: the full path
    // again, with the same values.
    const StatsRunResult again = run(&store.db);
    EXPECT_EQ(again.html, r.html);
    EXPECT_EQ(again.mean_ms, 11500.0);
}

TEST(StatsRunCache, outcomes_without_statistics) {
    test::StatsDb store;
    EXPECT_EQ(run(nullptr).outcome, Outcome::NO_DATABASE);
    EXPECT_EQ(run(nullptr).html, "<h3>No Database</h3>");

    const StatsRunResult empty = run(&store.db);
    EXPECT_EQ(empty.outcome, Outcome::NO_DATA);
    EXPECT_EQ(empty.html, "<h3>No Data</h3>");
    EXPECT_TRUE(empty.highlights.empty());
    EXPECT_EQ(empty.total, 0);
    EXPECT_FALSE(empty.mean_ms.has_value());

    store.add(SEVEN, "Other");
    StatsFilter period = test::main_3x3();
    period.session = "Other";
    period.start_ts = 5'000'000;  // after every solve
    EXPECT_EQ(run(&store.db, period).html, "<h3>No Data</h3>");
    EXPECT_THAT(store.cache_rows(), IsEmpty());

    store.exec("ALTER TABLE solves RENAME TO solves_gone");
    const StatsRunResult failed = run(&store.db);
    EXPECT_EQ(failed.outcome, Outcome::ERROR);
    EXPECT_TRUE(failed.html.startsWith(QStringLiteral("<h3 style='color: red;'>Error</h3><p>"))) << failed.html.toStdString();
    EXPECT_TRUE(failed.html.contains(QStringLiteral("no such table: solves"))) << failed.html.toStdString();
    EXPECT_TRUE(failed.highlights.empty());
    EXPECT_FALSE(failed.total.has_value());
}

TEST(StatsRunCache, all_dnf_filter_counts_them_and_shows_no_times) {
    test::StatsDb store;
    store.add(secs({D, D, D, D, D}));
    const StatsRunResult r = run(&store.db);
    EXPECT_TRUE(r.html.contains(QStringLiteral("Stats (5)")));
    for (const char* label : {"Mean", "StdDev", "Best", "Worst", "Best Mo3", "Best Ao5", "Ao5"})
        EXPECT_EQ(html_value(r.html, label), label == std::string("Ao5") ? "DNF" : "-") << label;
    EXPECT_EQ(r.highlights.count("Best"), 0u);
    EXPECT_EQ(r.total, 5);
    EXPECT_FALSE(r.mean_ms.has_value());
}

TEST(StatsRunCache, a_period_reads_and_writes_no_cache_row) {
    test::StatsDb store;
    // Ids 1-8 at seconds 1,000,000 to 1,000,007; the period takes ids 2-7.
    store.add(secs({9, 12, 10, 11, 13, 9, 14, 8}));
    // Rows that claim to be current with absurd values: a run that read them would show 0.00.
    for (const char* key : {"best_mo3", "best_ao5", "best_ao12", "best_ao50", "best_ao100", "best_ao1000"})
        store.db.save_cached_stat("Main", 3, key, 1, 8, 1);
    const auto rows_before = store.cache_rows();

    StatsFilter f = test::main_3x3();
    f.start_ts = 1'000'001;
    f.end_ts = 1'000'006;
    const StatsRunResult r = run(&store.db, f);
    EXPECT_EQ(store.cache_rows(), rows_before);
    EXPECT_TRUE(r.html.contains(QStringLiteral("Stats (6)")));
    EXPECT_EQ(r.total, 6);
    EXPECT_EQ(r.mean_ms, 11500.0);
    EXPECT_EQ(html_value(r.html, "Count"), "6");
    EXPECT_EQ(html_value(r.html, "Best Mo3"), "11.00");  // 12, 10, 11
    EXPECT_EQ(html_value(r.html, "Best Ao5"), "11.00");  // 10, 11, 12 of 12 10 11 13 9
    EXPECT_EQ(html_value(r.html, "Ao5"), "11.33");       // the newest five inside the period
    EXPECT_EQ(html_value(r.html, "Best"), "9.00");
    EXPECT_THAT(ids_of(r.highlights.at("Best Mo3")), ElementsAre(2, 3, 4));
    EXPECT_THAT(ids_of(r.highlights.at("Ao5")), ElementsAre(3, 4, 5, 6, 7));
    // Solve 1 has the same 9.00 but lies outside the period, so it is not a row of the log.
    EXPECT_THAT(ids_of(r.highlights.at("Best")), ElementsAre(6));
}

TEST(StatsRunCache, a_period_holding_every_solve_gives_what_the_filter_without_it_gives) {
    test::StatsDb store;
    // Ids 1-8 at seconds 1,000,000 to 1,000,007, and a 4x4x4 solve long before.
    store.add(secs({9, 12, 10, 11, 13, 9, 14, 8}));
    store.add(secs({20}), "Main", 4, 10.0);
    const StatsRunResult whole = run(&store.db);
    ASSERT_EQ(whole.outcome, Outcome::COMPLETED);
    struct Case {
        const char* name;
        double start;
        double end;
        std::int64_t total;  // 8: the same solves as without the period
    };
    const Case cases[] = {
        {"exactly_the_first_and_last", 1'000'000, 1'000'007, 8},
        {"a_wide_year", 900'000, 2'000'000, 8},
        {"open_end", 1'000'000, INF, 8},
        {"the_first_left_out", 1'000'001, 1'000'007, 7},
        {"the_last_left_out", 1'000'000, 1'000'006, 7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StatsFilter f = test::main_3x3();
        f.start_ts = c.start;
        f.end_ts = c.end;
        const StatsRunResult r = run(&store.db, f);
        ASSERT_EQ(r.outcome, Outcome::COMPLETED);
        EXPECT_EQ(r.total, c.total);
        if (c.total == 8) {
            EXPECT_EQ(r.html, whole.html);
            EXPECT_EQ(r.highlights, whole.highlights);
        } else {
            EXPECT_NE(r.html, whole.html);
        }
    }
}

TEST(StatsRunCache, a_run_keeps_the_graphs_sample_and_the_ids_of_its_solves) {
    // 5,000 solves of Main and 300 of Other, a second apart from 1,000,000 s.
    test::StatsDb store;
    std::vector<S> main_solves;
    for (int i = 0; i < 5000; ++i) main_solves.push_back(i % 40 == 0 ? DNF : S{10000 + (i * 7919) % 5000});
    store.add(main_solves);
    store.add(secs({9, 8, 7}), "Other", 3, 1'001'000.0);
    const PeriodCase cases[] = {
        {"under_the_target", "Main", 1'000'100.0, 1'001'099.0},  // 1,000 solves: every one
        {"over_the_target", "Main", 1'000'001.0, 1'004'998.0},   // 4,998: every second
        {"two_sessions", "", 1'000'500.0, 1'004'999.0},          // 4,503
        {"open_end", "", 1'000'003.0, INF},
    };
    for (const PeriodCase& c : cases) {
        SCOPED_TRACE(c.name);
        const StatsFilter f = period_3x3(c.session, c.start, c.end);
        const StatsRunResult r = run(&store.db, f);
        ASSERT_EQ(r.outcome, Outcome::COMPLETED);
        ASSERT_TRUE(r.graph_sample);
        ASSERT_TRUE(r.total);
        EXPECT_EQ(*r.graph_sample, store.db.get_solves_for_graph_filtered(c.session, 3, c.start, c.end,
                                                                          StatsRun::graph_sample_rate(*r.total)));
        EXPECT_FALSE(r.graph_sample->empty());
        // And the ids of all its solves, for the log.
        ASSERT_TRUE(r.filter_ids);
        std::vector<std::int64_t> ids;
        for (const SolveGraphRow& row : store.db.solves().get_solve_times(c.session, 3, c.start, c.end))
            ids.push_back(row.id);
        EXPECT_EQ(*r.filter_ids, ids);
    }
    // Without a period, a run that keeps page data (the Stats tab's), whether
    // it reads every solve (the first, with no cache rows; a forced one), the
    // newest (manual mode after a new solve) or none (every row current), keeps
    // the filter's sample and ids too; another run reads neither.
    const std::vector<S> one_more = {S{11111}};
    struct WholeCase {
        const char* name;
        bool force;
        bool add_a_solve_first;
    };
    const WholeCase whole_cases[] = {{"no_rows_yet", false, false},
                                     {"every_row_current", false, false},
                                     {"newest_after_a_new_solve", false, true},
                                     {"forced", true, false}};
    for (const WholeCase& c : whole_cases) {
        SCOPED_TRACE(c.name);
        if (c.add_a_solve_first) store.add(one_more, "Main", 3, 2'000'000.0);
        StatsRun keeping(&store.db, test::main_3x3(), stats_settings(), c.force, {});
        keeping.set_keeps_page_data(true);
        const StatsRunResult r = keeping.run();
        ASSERT_EQ(r.outcome, Outcome::COMPLETED);
        ASSERT_TRUE(r.graph_sample && r.filter_ids && r.total);
        EXPECT_EQ(*r.graph_sample, store.db.get_solves_for_graph_filtered("Main", 3, 0, INF,
                                                                          StatsRun::graph_sample_rate(*r.total)));
        std::vector<std::int64_t> ids;
        for (const SolveGraphRow& row : store.db.solves().get_solve_times("Main", 3)) ids.push_back(row.id);
        EXPECT_EQ(*r.filter_ids, ids);
    }
    const StatsRunResult other = run(&store.db);
    EXPECT_FALSE(other.filter_ids);
    EXPECT_FALSE(other.graph_sample);
}

// A run given the page data of an earlier one extends it by the solves added since;
// whatever changed in between, its ids and graph sample are those a run without it
// reads, and any other change than new solves (a delete, a penalty, through this
// handle or another on the same file) reads them whole again. So are the counts of
// every final time, where the runs keep them (from the first, or only from the second
// on, as when the histogram is shown after the first run); without them none are read.
TEST(StatsRunCache, page_data_extended_from_an_earlier_run_equals_a_fresh_read) {
    struct EditCase {
        const char* name;
        std::function<void(test::StatsDb&)> edit;
    };
    auto solves = [](int n, std::int64_t base) {
        std::vector<S> list;
        for (int i = 0; i < n; ++i) list.push_back(i % 41 == 0 ? DNF : S{base + (i * 7919) % 5000});
        return list;
    };
    const EditCase cases[] = {
        {"nothing", [](test::StatsDb&) {}},
        {"one_new_solve", [](test::StatsDb& s) { s.add({S{12345}}, "Main", 3, 3'000'000.0); }},
        // 4,100 solves keep every second one; past 6,000 every third.
        {"new_solves_change_the_rate",
         [&](test::StatsDb& s) { s.add(solves(2000, 9000), "Main", 3, 3'000'000.0); }},
        {"new_solves_of_other_filters",
         [](test::StatsDb& s) {
             s.add({S{7000}}, "Other", 3, 3'000'000.0);
             s.add({S{7000}}, "Main", 4, 3'000'001.0);
         }},
        {"delete_of_a_sampled_solve", [](test::StatsDb& s) { ASSERT_TRUE(s.db.delete_solve(2)); }},
        {"delete_of_the_newest", [](test::StatsDb& s) { ASSERT_TRUE(s.db.delete_solve(4100)); }},
        {"penalty_of_a_sampled_solve", [](test::StatsDb& s) { s.db.update_penalty(4, Penalty::DNF); }},
        {"delete_and_new_solves_through_another_handle",
         [](test::StatsDb&) {
             DatabaseManager other(QString(), "timer");
             ASSERT_TRUE(other.delete_solve(10));
             SolveData solve;
             solve.timestamp = 3'000'000.0;
             solve.time_ms = 5000;
             other.add_solve(solve);
         }},
    };
    struct Counting {
        const char* name;
        bool first;
        bool then;
    };
    const Counting countings[] = {{"", false, false}, {" counted", true, true}, {" counted from the second", false, true}};
    // Held elsewhere too (the page has not taken them yet), the ids are copied and
    // extended; held by nobody else, extended in place.
    for (const EditCase& c : cases)
        for (const bool shared : {true, false})
            for (const Counting& counting : countings) {
        SCOPED_TRACE(std::string(c.name) + (shared ? " shared" : " handed over") + counting.name);
        test::StatsDb store;
        store.add(solves(4100, 8000));
        store.add(solves(300, 9000), "Other", 3, 2'000'000.0);
        std::optional<KeptPageData> kept;
        std::shared_ptr<const std::vector<std::int64_t>> held_elsewhere;
        {
            StatsRun first(&store.db, test::main_3x3(), stats_settings(), false, {});
            first.set_keeps_page_data(true);
            first.set_keeps_time_counts(counting.first);
            const StatsRunResult before = first.run();
            ASSERT_EQ(before.outcome, Outcome::COMPLETED);
            ASSERT_TRUE(before.kept_page_data);
            kept = before.kept_page_data;
            if (shared) held_elsewhere = before.filter_ids;
        }
        const std::vector<std::int64_t> ids_before = *kept->ids;
        c.edit(store);

        StatsRun extending(&store.db, test::main_3x3(), stats_settings(), false, {});
        extending.set_keeps_page_data(true);
        extending.set_keeps_time_counts(counting.then);
        extending.set_earlier_page_data(std::move(kept));
        const StatsRunResult after = extending.run();
        // What another holder has stays as it was.
        if (held_elsewhere) {
            EXPECT_EQ(*held_elsewhere, ids_before);
        }
        ASSERT_EQ(after.outcome, Outcome::COMPLETED);
        ASSERT_TRUE(after.filter_ids && after.graph_sample && after.total && after.kept_page_data);

        std::vector<std::int64_t> ids;
        for (const SolveGraphRow& row : store.db.solves().get_solve_times("Main", 3)) ids.push_back(row.id);
        EXPECT_EQ(*after.filter_ids, ids);
        const int rate = StatsRun::graph_sample_rate(*after.total);
        EXPECT_EQ(*after.graph_sample, store.db.get_solves_for_graph_filtered("Main", 3, 0, INF, rate));
        EXPECT_EQ(after.kept_page_data->sample_rate, rate);
        if (counting.then) {
            ASSERT_TRUE(after.time_counts);
            EXPECT_EQ(*after.time_counts, time_counts_of(store.db.solves().get_solve_times("Main", 3)));
            EXPECT_EQ(after.kept_page_data->time_counts, after.time_counts);
        } else {
            EXPECT_FALSE(after.time_counts);
        }
        // And what a run without the earlier data reads and shows.
        StatsRun fresh(&store.db, test::main_3x3(), stats_settings(), false, {});
        fresh.set_keeps_page_data(true);
        const StatsRunResult whole = fresh.run();
        EXPECT_EQ(*whole.filter_ids, *after.filter_ids);
        EXPECT_EQ(*whole.graph_sample, *after.graph_sample);
        EXPECT_EQ(whole.html, after.html);
    }
}

// Page data of another filter, or of a period, is not extended: the run reads its own.
// A period's run hands the earlier data back untouched, for the next run of its filter.
TEST(StatsRunCache, page_data_of_another_filter_is_not_taken) {
    test::StatsDb store;
    store.add(secs({12, 10, 11, 13, 9}));
    store.add(secs({8, 7, 9}), "Other", 3, 2'000'000.0);
    StatsRun main(&store.db, test::main_3x3(), stats_settings(), false, {});
    main.set_keeps_page_data(true);
    const StatsRunResult main_result = main.run();
    ASSERT_TRUE(main_result.kept_page_data);
    StatsFilter other = test::main_3x3();
    other.session = "Other";
    StatsRun other_run(&store.db, other, stats_settings(), false, {});
    other_run.set_keeps_page_data(true);
    other_run.set_earlier_page_data(main_result.kept_page_data);
    const StatsRunResult r = other_run.run();
    ASSERT_TRUE(r.filter_ids);
    EXPECT_EQ(*r.filter_ids, (std::vector<std::int64_t>{6, 7, 8}));
    // A period's run keeps nothing to extend.
    StatsFilter period = test::main_3x3();
    period.start_ts = 1'000'001.0;
    period.end_ts = 1'000'003.0;
    StatsRun period_run(&store.db, period, stats_settings(), false, {});
    period_run.set_keeps_page_data(true);
    period_run.set_earlier_page_data(main_result.kept_page_data);
    const StatsRunResult p = period_run.run();
    ASSERT_TRUE(p.filter_ids);
    EXPECT_EQ(*p.filter_ids, (std::vector<std::int64_t>{2, 3, 4}));
    ASSERT_TRUE(p.kept_page_data);
    EXPECT_EQ(p.kept_page_data->ids, main_result.kept_page_data->ids);
    EXPECT_EQ(*p.kept_page_data->ids, (std::vector<std::int64_t>{1, 2, 3, 4, 5}));
}

// A period's run whose solves are read in parts at once, each on a thread of
// its own, shows what a run of one read shows: the same text, highlights,
// sample and ids, over periods in and across the sessions.
TEST(StatsRunPeriod, a_read_in_parts_gives_the_same_run_as_one_read) {
    test::StatsDb store;
    std::vector<S> main_solves;
    for (int i = 0; i < 4000; ++i) main_solves.push_back(i % 37 == 0 ? DNF : S{9000 + (i * 7919) % 6000});
    store.add(main_solves);
    std::vector<S> other;
    for (int i = 0; i < 1500; ++i) other.push_back(S{8000 + (i * 104729) % 5000});
    store.add(other, "Other", 3, 1'001'000.0);
    const PeriodCase cases[] = {
        {"one_session", "Main", 1'000'200.0, 1'003'700.0},
        {"every_session", "", 1'000'900.0, 1'002'600.0},
        {"open_end", "", 1'000'050.0, INF},
    };
    for (const PeriodCase& c : cases) {
        SCOPED_TRACE(c.name);
        const StatsFilter f = period_3x3(c.session, c.start, c.end);
        store.db.solves().set_parted_reads({1, std::numeric_limits<std::int64_t>::max()});
        const StatsRunResult one = run(&store.db, f);
        store.db.solves().set_parted_reads({4, 1});
        const StatsRunResult parts = run(&store.db, f);
        ASSERT_EQ(one.outcome, Outcome::COMPLETED);
        EXPECT_EQ(parts.outcome, one.outcome);
        EXPECT_EQ(parts.html, one.html);
        EXPECT_EQ(parts.highlights, one.highlights);
        EXPECT_EQ(parts.total, one.total);
        ASSERT_TRUE(parts.graph_sample && one.graph_sample && parts.filter_ids && one.filter_ids);
        EXPECT_EQ(*parts.graph_sample, *one.graph_sample);
        EXPECT_EQ(*parts.filter_ids, *one.filter_ids);
    }
}

// A period's six best windows are searched at once: each is the best window
// of the period's solves alone, with its solves as the highlight, whichever
// thread searched it; a period shorter than 1,000 solves has no Ao1000.
TEST(StatsRunPeriod, best_windows_searched_at_once_are_those_of_the_period_alone) {
    test::StatsDb store;
    std::vector<S> all;
    for (int i = 0; i < 2000; ++i)
        all.push_back(i % 29 == 0 ? DNF : (i % 31 == 0 ? S{9000 + i % 700, Penalty::PLUS_2} : S{8000 + (i * 7919) % 7000}));
    store.add(all);  // ids 1 to 2,000 at seconds 1,000,000 to 1,001,999
    struct Case {
        const char* name;
        std::size_t first;  // index of the period's first solve
        std::size_t count;
    };
    const Case cases[] = {{"with_ao1000", 300, 1400}, {"without_ao1000", 700, 600}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StatsFilter f = test::main_3x3();
        f.start_ts = 1'000'000.0 + static_cast<double>(c.first);
        f.end_ts = f.start_ts + static_cast<double>(c.count - 1);
        const StatsRunResult r = run(&store.db, f);
        ASSERT_EQ(r.outcome, Outcome::COMPLETED);
        const std::vector<S> period(all.begin() + static_cast<std::ptrdiff_t>(c.first),
                                    all.begin() + static_cast<std::ptrdiff_t>(c.first + c.count));
        for (const WindowOfTest& l : WINDOWS) {
            SCOPED_TRACE(l.label);
            const auto best = brute_best(period, l.n, l.mean);
            if (!best) {
                EXPECT_FALSE(r.highlights.at(l.label));
                continue;
            }
            // Best Ao1000 is not a row of the default panel.
            if (l.n != 1000) {
                EXPECT_EQ(html_value(r.html, l.label), StatsCalculator::format_time(best->first));
            }
            std::vector<std::int64_t> ids;
            for (std::size_t k = 0; k < l.n; ++k) ids.push_back(static_cast<std::int64_t>(c.first + best->second + k + 1));
            EXPECT_EQ(ids_of(r.highlights.at(l.label)), ids);
        }
    }
    // An abort while the windows are searched ends the run as aborted: the run
    // polls three times before them (at its start, after the whole-set values
    // and after the current averages), then at least once more while or after
    // they are searched, however the threads took the searches.
    StatsFilter f = test::main_3x3();
    f.start_ts = 1'000'100.0;
    f.end_ts = 1'001'900.0;
    int polls = 0;
    EXPECT_EQ(run(&store.db, f, stats_settings(), false, [&] { return polls++ >= 3; }).outcome, Outcome::ABORTED);
    EXPECT_GT(polls, 3);
}

// 1,200 solves of 10.000 to 14.999 s in a scattered order, no DNFs.
std::vector<S> history(std::size_t count, std::int64_t base = 10000) {
    std::vector<S> out;
    for (std::size_t i = 0; i < count; ++i) out.push_back({base + static_cast<std::int64_t>((i * 7919) % 5000)});
    return out;
}

// The program started again on an unchanged file: every row is current, and
// the whole-set values come from the one kept beside the best windows.
TEST(StatsRunCache, a_new_handle_on_an_unchanged_file_takes_the_whole_set_values_from_the_file) {
    test::StatsDb store;
    store.add(history(1200));
    store.add(secs({D, 9}), "Other");
    const StatsRunResult first = run(&store.db);
    ASSERT_EQ(first.outcome, Outcome::COMPLETED);
    {
        DatabaseManager again(QString(), "timer", store.clock);
        const StatsRunResult second = run(&again);
        EXPECT_EQ(second.html, first.html);
        EXPECT_EQ(second.mean_ms, first.mean_ms);
        EXPECT_EQ(ids_of(second.highlights.at("Best")), ids_of(first.highlights.at("Best")));
        EXPECT_EQ(ids_of(second.highlights.at("Worst")), ids_of(first.highlights.at("Worst")));
    }
    // A row planted with another count shows that count: the solves were not read.
    BasicStats planted = store.db.get_basic_stats_sql("Main", 3);
    planted.total = 4242;
    const std::string value = stored_basic_stats(planted);
    SQLite::Statement plant(test::thread_connection(store.db),
                            "UPDATE stats_cache SET stat_value = ? WHERE stat_key = 'basic_stats'");
    plant.bind(1, value.data(), static_cast<int>(value.size()));
    ASSERT_EQ(plant.exec(), 1);
    DatabaseManager third(QString(), "timer", store.clock);
    EXPECT_TRUE(run(&third).html.contains(QStringLiteral("<h3>Stats (4242)</h3>")));
}

std::vector<std::string> oracle_rows(const std::vector<S>& all, std::int64_t last_id) {
    std::vector<std::string> out;
    for (const WindowOfTest& k : WINDOWS) {
        const auto best = brute_best(all, k.n, k.mean);
        out.push_back("Main|3|" + std::string(k.key) + "|" + std::to_string(best->first) + "|" +
                      std::to_string(last_id) + "|" + std::to_string(best->second + 1));
    }
    return out;
}

TEST(StatsRunModes, manual_mode_updates_stale_rows_from_the_newest_solves) {
    test::StatsDb store;
    std::vector<S> all = history(1200);
    store.add(all);

    // No rows: every solve is scanned.
    const StatsRunResult first = run(&store.db);
    EXPECT_EQ(store.cache_rows(), oracle_rows(all, 1200));
    // The count item is the total of the filter, not the 1,000 newest solves the items are computed from.
    EXPECT_EQ(html_value(first.html, "Count"), "1200");
    EXPECT_TRUE(first.html.contains(QStringLiteral("Stats (1200)")));

    // Unchanged store: the fast path writes nothing and shows the same.
    const auto times = store.cache_times();
    store.clock.advance(60'000);
    const StatsRunResult fast = run(&store.db);
    EXPECT_EQ(fast.html, first.html);
    EXPECT_EQ(store.cache_times(), times);
    EXPECT_EQ(ids_of(fast.highlights.at("Best Ao12")), ids_of(first.highlights.at("Best Ao12")));
    EXPECT_EQ(ids_of(fast.highlights.at("Best Ao12")).size(), 12u);

    // One slow solve beats nothing: each row keeps its value and start, stamped current again.
    all.push_back({60000});
    store.add({all.back()});
    run(&store.db);
    auto kept = oracle_rows(std::vector<S>(all.begin(), all.end() - 1), 1201);
    EXPECT_EQ(store.cache_rows(), kept);
    EXPECT_NE(store.cache_times(), times);

    // Three fast solves make new bests within the newest solves.
    for (int i = 0; i < 3; ++i) all.push_back({1000});
    store.add({{1000}, {1000}, {1000}});
    const StatsRunResult better = run(&store.db);
    EXPECT_EQ(store.cache_rows(), oracle_rows(all, 1204));
    EXPECT_EQ(html_value(better.html, "Best Mo3"), "1.00");
    EXPECT_THAT(ids_of(better.highlights.at("Best Mo3")), ElementsAre(1202, 1203, 1204));
}

TEST(StatsRunModes, manual_mode_keeps_an_older_best_beyond_the_newest_solves) {
    test::StatsDb store;
    std::vector<S> all(5, S{1000});  // ids 1-5: the best of every short window
    const auto rest = history(StatsRun::_sliding_window_limit + 100);
    all.insert(all.end(), rest.begin(), rest.end());
    store.add(all);
    run(&store.db);
    ASSERT_THAT(store.cache_rows(), testing::Contains("Main|3|best_ao5|1000|10105|1"));

    store.add({{20000}});
    const StatsRunResult r = run(&store.db);
    EXPECT_THAT(store.cache_rows(), testing::Contains("Main|3|best_ao5|1000|10106|1"));
    EXPECT_EQ(html_value(r.html, "Best Ao5"), "1.00");
    // Solve 1 is not among the newest 10,000: the window is fetched by its start id.
    EXPECT_THAT(ids_of(r.highlights.at("Best Ao5")), ElementsAre(1, 2, 3, 4, 5));
}

TEST(StatsRunModes, a_stale_row_is_kept_in_manual_mode_and_recomputed_otherwise) {
    struct Case {
        const char* name;
        const char* mode;
        bool force;
        bool keeps_cached;
    };
    const Case cases[] = {
        {"manual keeps a better cached value", "manual", false, true},
        {"auto recomputes from every solve", "auto", false, false},
        {"any other mode is auto", "", false, false},
        {"a forced manual run recomputes", "manual", true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::StatsDb store;
        std::vector<S> all = history(1200);
        store.add(all);
        run(&store.db, test::main_3x3(), stats_settings(c.mode));
        // A cached value that no window reaches, then a new solve makes the row stale.
        store.db.save_cached_stat("Main", 3, "best_ao5", 1, 1200, 7);
        all.push_back({60000});
        store.add({all.back()});
        const StatsRunResult r = run(&store.db, test::main_3x3(), stats_settings(c.mode), c.force);
        const auto best = brute_best(all, 5, false);
        const std::string expected = c.keeps_cached ? "Main|3|best_ao5|1|1201|7"
                                                    : "Main|3|best_ao5|" + std::to_string(best->first) + "|1201|" +
                                                          std::to_string(best->second + 1);
        EXPECT_THAT(store.cache_rows(), testing::Contains(expected));
        EXPECT_EQ(html_value(r.html, "Best Ao5"),
                  c.keeps_cached ? "0.00" : StatsCalculator::format_time(best->first));
    }
}

TEST(StatsRunModes, auto_mode_recomputes_every_row_over_all_solves_after_one_new_solve) {
    test::StatsDb store;
    std::vector<S> all = history(StatsRun::_sliding_window_limit + 100);
    store.add(all);
    run(&store.db, test::main_3x3(), stats_settings("auto"));
    // Fast solves planted behind the cache's back at ids 1-5, outside the
    // newest 10,000: only a scan of every solve finds them.
    store.exec("UPDATE solves SET time_ms = 1000 WHERE id <= 5");
    for (std::size_t i = 0; i < 5; ++i) all[i] = {1000};
    all.push_back({60000});
    store.add({all.back()});

    const StatsRunResult r = run(&store.db, test::main_3x3(), stats_settings("auto"));
    EXPECT_EQ(store.cache_rows(), oracle_rows(all, static_cast<std::int64_t>(all.size())));
    EXPECT_EQ(html_value(r.html, "Best Mo3"), "1.00");
    EXPECT_THAT(ids_of(r.highlights.at("Best Mo3")), ElementsAre(1, 2, 3));
}

TEST(StatsRunModes, recalculate_all_rewrites_the_rows_of_the_filter) {
    test::StatsDb store;
    const std::vector<S> all = history(1200);
    store.add(all);
    store.add(history(20), "Other");
    run(&store.db);
    store.db.save_cached_stat("Main", 3, "best_mo3", 1, 1200, 1);  // wrong but current
    store.db.save_cached_stat("Other", 3, "best_mo3", 1, 1220, 1);
    // What the Stats tab does: clear the shown filter's rows, then force the run.
    ASSERT_TRUE(store.db.clear_stats_cache("Main", 3));
    run(&store.db, test::main_3x3(), stats_settings(), true);
    const auto rows = store.cache_rows();
    ASSERT_EQ(rows.size(), 7u);
    EXPECT_EQ(std::vector<std::string>(rows.begin(), rows.begin() + 6), oracle_rows(all, 1200));
    EXPECT_EQ(rows.back(), "Other|3|best_mo3|1|1220|1");
}

TEST(StatsRunAbort, a_run_that_sees_the_abort_flag_ends_without_a_result_or_a_row) {
    // Checks 1 to 3 come after the start, the whole-set values and the current
    // averages; the fourth is the first poll inside the Best Mo3 search.
    for (int stop_at : {1, 2, 3, 4}) {
        SCOPED_TRACE(stop_at);
        test::StatsDb store;
        store.add(history(300));
        int calls = 0;
        const StatsRunResult r =
            run(&store.db, test::main_3x3(), stats_settings(), false, [&] { return ++calls >= stop_at; });
        EXPECT_EQ(r.outcome, Outcome::ABORTED);
        EXPECT_TRUE(r.html.isEmpty());
        EXPECT_THAT(store.cache_rows(), IsEmpty());
    }
}

TEST(StatsRunAbort, an_edit_during_a_run_leaves_no_stale_row) {
    // 120 solves of 20 s, but 51-53 of 5 s: Best Mo3 5.00. Without solve 52
    // the best is (20, 5, 5) = 10.00 from solve 50, and the highest id stays 120.
    // Fewer solves than a read takes between two polls, so every check is one
    // of the run's own or of the choice of a read's plan.
    std::vector<S> all(120, S{20000});
    for (int i = 50; i < 53; ++i) all[static_cast<std::size_t>(i)] = {5000};
    int checks = 0;
    {
        test::StatsDb probe;
        probe.add(all);
        run(&probe.db, test::main_3x3(), stats_settings(), false, [&] { return ++checks, false; });
    }
    ASSERT_GT(checks, 0);
    // The delete at each check of the run in turn: before the read the run
    // shows the new best and keeps its rows; after it, it shows what it read
    // and writes no row. Some check lies between the read and the writes.
    bool shown_as_read = false;
    for (int at = 1; at <= checks; ++at) {
        SCOPED_TRACE(at);
        test::StatsDb store;
        store.add(all);
        int calls = 0;
        const auto delete_mid_run = [&] {
            if (++calls == at) {
                EXPECT_TRUE(store.db.delete_solve(52));
            }
            return false;
        };
        const StatsRunResult during = run(&store.db, test::main_3x3(), stats_settings(), false, delete_mid_run);
        ASSERT_GE(calls, at);
        const std::string shown = html_value(during.html, "Best Mo3");
        if (shown == "5.00") {
            shown_as_read = true;
            EXPECT_THAT(store.cache_rows(), IsEmpty());
        } else {
            EXPECT_EQ(shown, "10.00");
        }
        const StatsRunResult after = run(&store.db);
        EXPECT_EQ(html_value(after.html, "Best Mo3"), "10.00");
        EXPECT_THAT(store.cache_rows(), testing::Contains("Main|3|best_mo3|10000|120|50"));
    }
    EXPECT_TRUE(shown_as_read);
}

}  // namespace
}  // namespace korvane
