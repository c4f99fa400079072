#include "stats/stat_calc_thread.h"

#include "stats/stats_db_fixture.h"
#include "stats/stats_test_values.h"
#include "storage/solve_store.h"

#include <QCoreApplication>
#include <QSignalSpy>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <condition_variable>
#include <functional>
#include <limits>
#include <mutex>

namespace korvane {
namespace {

using test::INF;

using test::stats_settings;
using testing::ElementsAre;


QString html_of(const QSignalSpy& spy, int i) { return spy.at(i).at(0).toString(); }
StatHighlights highlights_of(const QSignalSpy& spy, int i) { return spy.at(i).at(1).value<StatHighlights>(); }

// Lets every queued result reach the GUI thread once the worker has ended.
void drain(StatCalcThread& thread) {
    ASSERT_TRUE(thread.wait(5000));
    QCoreApplication::processEvents();
}

TEST(StatCalcThread, a_run_hands_its_result_to_the_gui_thread) {
    test::StatsDb store;
    store.add({{12000}, {10000}, {11000}, {13000}, test::DNF, {9000}, {14000}});
    StatCalcThread thread(&store.db);
    QSignalSpy spy(&thread, &StatCalcThread::calculation_finished);
    // A light theme and a list of two items, as the GUI thread copied them.
    StatsSettingsSnapshot settings = stats_settings("manual", false);
    settings.custom_stats_items.resize(2);  // Count and Mean
    thread.restart(0, INF, 3, "Main", settings);
    ASSERT_TRUE(spy.wait(5000));
    drain(thread);
    ASSERT_EQ(spy.count(), 1);
    const QString html = html_of(spy, 0);
    EXPECT_TRUE(html.contains(QStringLiteral("<h3>Stats (7)</h3>")));
    EXPECT_TRUE(html.contains(QStringLiteral("#00796B")));  // the light heading colour
    EXPECT_FALSE(html.contains(QStringLiteral("#00BCD4")));
    using Row = std::pair<std::string, std::string>;
    EXPECT_EQ(test::html_values(html), (std::vector<Row>{{"Count", "7"}, {"Mean", "11.50"}}));
    EXPECT_THAT(test::ids_of(highlights_of(spy, 0).at("Best Ao5")), ElementsAre(2, 3, 4, 5, 6));
    EXPECT_TRUE(spy.at(0).at(2).value<std::vector<SolveData>>().empty());
    EXPECT_EQ(thread.last_figures().total, 7);
    EXPECT_EQ(thread.last_figures().mean_ms, 11500.0);
    // The page's data: the filter's ids, handed over once, and the graph's sample.
    ASSERT_TRUE(thread.last_figures().graph_sample);
    EXPECT_EQ(thread.last_figures().graph_sample->size(), 7u);
    const auto ids = thread.take_filter_ids();
    ASSERT_TRUE(ids);
    EXPECT_THAT(*ids, ElementsAre(1, 2, 3, 4, 5, 6, 7));
    EXPECT_FALSE(thread.take_filter_ids());
    // The run wrote its rows through the worker's own connection.
    EXPECT_EQ(store.cache_rows().size(), 2u);
}

// The thread keeps a run's ids for the next run of its filter: whether the page took
// them or not, and across a period's run, each run's ids are those of the file.
TEST(StatCalcThread, runs_after_new_solves_deletes_and_periods_show_the_files_ids) {
    test::StatsDb store;
    // Enough for every best window to have its row: a run then reads only the newest solves.
    std::vector<test::S> solves;
    for (int i = 0; i < 1100; ++i) solves.push_back({9000 + (i * 7919) % 3000});
    store.add(solves);
    StatCalcThread thread(&store.db);
    QSignalSpy spy(&thread, &StatCalcThread::calculation_finished);
    auto run = [&](double start, double end) {
        const int before = spy.count();
        thread.restart(start, end, 3, "Main", stats_settings());
        EXPECT_TRUE(spy.wait(5000));
        drain(thread);
        EXPECT_EQ(spy.count(), before + 1);
    };
    auto file_ids = [&] {
        std::vector<std::int64_t> ids;
        for (const SolveGraphRow& row : store.db.solves().get_solve_times("Main", 3)) ids.push_back(row.id);
        return ids;
    };
    struct Step {
        const char* name;
        std::function<void()> change;
        bool period;
        bool take;  // the page takes the ids, as the Stats tab does
    };
    const Step steps[] = {
        {"first", [] {}, false, true},
        {"a_new_solve", [&] { store.add({{8000}}, "Main", 3, 2'000'000.0); }, false, true},
        {"a_new_solve_ids_not_taken", [&] { store.add({{8100}}, "Main", 3, 2'000'001.0); }, false, false},
        {"a_period", [] {}, true, true},
        {"a_new_solve_after_the_period", [&] { store.add({{8200}}, "Main", 3, 2'000'002.0); }, false, true},
        {"a_delete", [&] { ASSERT_TRUE(store.db.delete_solve(5)); }, false, true},
        {"another_new_solve", [&] { store.add({{8300}}, "Main", 3, 2'000'003.0); }, false, true},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        step.change();
        if (step.period) {
            run(1'000'002.0, 1'000'004.0);
            const auto ids = thread.take_filter_ids();
            ASSERT_TRUE(ids);
            EXPECT_THAT(*ids, ElementsAre(3, 4, 5));
            continue;
        }
        run(0, INF);
        const std::vector<std::int64_t> expected = file_ids();
        EXPECT_EQ(thread.last_figures().total, static_cast<std::int64_t>(expected.size()));
        ASSERT_TRUE(thread.last_figures().filter_ids);
        EXPECT_EQ(*thread.last_figures().filter_ids, expected);
        if (step.take) thread.take_filter_ids();
    }
}

TEST(StatCalcThread, outcomes_arrive_as_their_texts) {
    test::StatsDb store;
    for (DatabaseManager* db : {static_cast<DatabaseManager*>(nullptr), &store.db}) {
        StatCalcThread thread(db);
        QSignalSpy spy(&thread, &StatCalcThread::calculation_finished);
        thread.restart(0, INF, 3, "Main", stats_settings());
        ASSERT_TRUE(spy.wait(5000));
        EXPECT_EQ(html_of(spy, 0), db ? "<h3>No Data</h3>" : "<h3>No Database</h3>");
        EXPECT_TRUE(highlights_of(spy, 0).empty());
    }
}

// Replaces the statistics with a marker result, and holds every run of the
// session "slow" until released, as a run stuck in a long read would be.
class HeldThread : public StatCalcThread {
public:
    using StatCalcThread::StatCalcThread;
    ~HeldThread() override {
        release();
        wait();
    }

    void release() {
        std::lock_guard<std::mutex> lock(_m);
        _released = true;
        _cv.notify_all();
    }
    // Waits until `count` runs have begun.
    bool wait_for_runs(std::size_t count) {
        std::unique_lock<std::mutex> lock(_m);
        return _cv.wait_for(lock, std::chrono::seconds(5), [&] { return began.size() >= count; });
    }

    std::size_t runs_begun() {
        std::lock_guard<std::mutex> lock(_m);
        return began.size();
    }

    std::vector<std::string> began;  // session of each run, in order; under _m
    std::vector<bool> forced;
    int overlap = 0;  // runs that began while another was going

protected:
    StatsRunResult compute_run(DatabaseManager*, const StatsFilter& filter, const StatsSettingsSnapshot&,
                               bool force_full_scan, const StatsRun::AbortCheck&) override {
        std::unique_lock<std::mutex> lock(_m);
        if (_active++ > 0) ++overlap;
        began.push_back(filter.session);
        forced.push_back(force_full_scan);
        _cv.notify_all();
        // It does not poll its abort check while held.
        if (filter.session == "slow") _cv.wait(lock, [&] { return _released; });
        --_active;
        return {StatsRunResult::Outcome::COMPLETED, QString::fromStdString("result of " + filter.session), {}};
    }

private:
    std::mutex _m;
    std::condition_variable _cv;
    bool _released = false;
    int _active = 0;
};

TEST(StatCalcThread, a_restart_past_a_stuck_run_waits_for_it_and_shows_only_the_new_result) {
    HeldThread thread(nullptr);
    QSignalSpy spy(&thread, &StatCalcThread::calculation_finished);
    thread.restart(0, INF, 0, "slow", stats_settings());
    ASSERT_TRUE(thread.wait_for_runs(1));

    // The stuck run outlives the wait; the new request does not start beside it.
    thread.restart(0, INF, 0, "new", stats_settings(), 20);
    EXPECT_TRUE(thread.isRunning());
    EXPECT_EQ(thread.runs_begun(), 1u);
    thread.release();
    ASSERT_TRUE(spy.wait(5000));
    drain(thread);

    EXPECT_THAT(thread.began, ElementsAre("slow", "new"));
    EXPECT_EQ(thread.overlap, 0);
    ASSERT_EQ(spy.count(), 1);
    EXPECT_EQ(html_of(spy, 0), "result of new");
}

TEST(StatCalcThread, a_result_still_queued_when_a_new_run_starts_is_dropped) {
    HeldThread thread(nullptr);
    QSignalSpy spy(&thread, &StatCalcThread::calculation_finished);
    thread.restart(0, INF, 0, "old", stats_settings());
    ASSERT_TRUE(thread.wait(5000));  // its result waits in the GUI thread's queue
    thread.restart(0, INF, 0, "new", stats_settings());
    ASSERT_TRUE(spy.wait(5000));
    drain(thread);
    ASSERT_EQ(spy.count(), 1);
    EXPECT_EQ(html_of(spy, 0), "result of new");
}

TEST(StatCalcThread, an_aborted_run_emits_nothing) {
    HeldThread thread(nullptr);
    QSignalSpy spy(&thread, &StatCalcThread::calculation_finished);
    thread.restart(0, INF, 0, "slow", stats_settings());
    ASSERT_TRUE(thread.wait_for_runs(1));
    thread.abort();
    thread.release();
    drain(thread);
    EXPECT_EQ(spy.count(), 0);
    // The abort flag lasts until the next filters; then a run goes through again.
    thread.restart(0, INF, 0, "next", stats_settings());
    ASSERT_TRUE(spy.wait(5000));
    EXPECT_EQ(html_of(spy, 0), "result of next");
}

TEST(StatCalcThread, a_forced_full_scan_is_taken_by_the_next_run_only) {
    HeldThread thread(nullptr);
    QSignalSpy spy(&thread, &StatCalcThread::calculation_finished);
    thread.set_force_full_scan(true);
    thread.restart(0, INF, 0, "a", stats_settings());
    drain(thread);
    thread.restart(0, INF, 0, "b", stats_settings());
    drain(thread);
    EXPECT_THAT(thread.forced, ElementsAre(true, false));
    EXPECT_EQ(spy.count(), 2);
}

}  // namespace
}  // namespace korvane
