#include "stats/stats_calculator.h"

#include "stats/solve_fixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace korvane {
namespace {

using test::D;
using test::seconds;
using SC = StatsCalculator;

struct SlidingCase {
    const char* name;
    bool mean;  // calculate_best_mo_sliding, else calculate_best_ao_sliding
    std::vector<SolveData> list;
    long long n;
    BestWindow expected;
};

TEST(SlidingSearch, edge_cases) {
    const SlidingCase cases[] = {
        {"ao too few", false, seconds({1, 2, 3, 4}), 5, {}},
        {"ao zero n", false, seconds({1, 2, 3}), 0, {}},
        {"ao negative n", false, seconds({1, 2, 3}), -2, {}},
        {"ao exactly n", false, seconds({5, 1, 2, 3, 4}), 5, {3000, 0}},
        {"ao ties keep the oldest", false, seconds({9, 9, 9, 1, 2, 3, 4, 5, 9, 9, 9, 5, 4, 3, 2, 1}), 5, {3000, 2}},
        {"ao every window two dnfs", false, seconds({D, D, 1, 2, D, D, 3, 4, D, D}), 5, {}},
        {"ao one dnf dropped", false, seconds({9, 9, 9, 9, 9, 1, 2, D, 3, 4}), 5, {3000, 5}},
        {"ao3 no trim skips dnf", false, seconds({1, D, 1, D, 4, 4, 4}), 3, {4000, 4}},
        {"ao truncates", false, test::solves({{1000}, {1000}, {1001}, {1001}, {1001}}), 5, {1000, 0}},
        {"ao24 trims one", false, seconds({D, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21,
                                          22, 23, 24}), 24, {12500, 0}},
        {"mo skips dnf windows", true, seconds({1, D, 1, 1, D, 6, 6, 6}), 3, {6000, 5}},
        {"mo ties keep the oldest", true, seconds({3, 1, 2, 2, 1, 3}), 2, {1500, 1}},
        {"mo all dnf windows", true, seconds({1, D, 1, D}), 2, {}},
        {"mo too few", true, seconds({1, 2}), 3, {}},
        {"mo1 is the best single", true, seconds({5, D, 2, 7, 2}), 1, {2000, 2}},
        {"mo truncates", true, test::solves({{1005}, {1006}, {9999}}), 2, {1005, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const BestWindow got = c.mean ? SC::calculate_best_mo_sliding(c.list, c.n)
                                      : SC::calculate_best_ao_sliding(c.list, c.n);
        EXPECT_EQ(got.value_ms, c.expected.value_ms);
        EXPECT_EQ(got.start, c.expected.start);
    }
}

TEST(SlidingSearch, abort_is_polled_every_hundred_windows) {
    const auto list = std::vector<SolveData>(305, test::solve({1000}));
    for (const bool mean : {false, true}) {
        SCOPED_TRACE(mean ? "mo" : "ao");
        auto search = [&](long long n, const SC::AbortCheck& abort) {
            return mean ? SC::calculate_best_mo_sliding(list, n, abort) : SC::calculate_best_ao_sliding(list, n, abort);
        };
        int polls = 0;
        const auto never = [&] { ++polls; return false; };
        // 301 windows (starts 0..300): polled at starts 100, 200 and 300.
        EXPECT_EQ(search(5, never), (BestWindow{1000, 0}));
        EXPECT_EQ(polls, 3);

        polls = 0;
        const auto always = [&] { ++polls; return true; };
        EXPECT_EQ(search(5, always), BestWindow{});
        EXPECT_EQ(polls, 1);

        // 99 further starts: the check is never called, the result stands.
        polls = 0;
        EXPECT_EQ(search(206, always), (BestWindow{1000, 0}));
        EXPECT_EQ(polls, 0);
    }
}

// ---- Cross-check against a plain window-by-window computation ----

constexpr std::int64_t NO_TIME = std::numeric_limits<std::int64_t>::max();
using Wide = __int128;

// The plain search: sort each window, DNFs as +infinity, strict improvement only.
BestWindow plain_best_ao(const std::vector<SolveData>& list, std::size_t n) {
    const std::size_t t = SC::trim(n);
    bool found = false;
    Wide best = 0;
    std::size_t best_start = 0;
    for (std::size_t s = 0; s + n <= list.size(); ++s) {
        std::vector<std::int64_t> w;
        for (std::size_t i = s; i < s + n; ++i) w.push_back(list[i].final_time_ms().value_or(NO_TIME));
        std::sort(w.begin(), w.end());
        if (w[n - t - 1] == NO_TIME) continue;
        Wide sum = 0;
        for (std::size_t i = t; i < n - t; ++i) sum += w[i];
        if (!found || sum < best) {
            found = true;
            best = sum;
            best_start = s;
        }
    }
    if (!found) return {};
    return {static_cast<std::int64_t>(best / static_cast<Wide>(n - 2 * t)), best_start};
}

// Plain best mean; with exclude_dnf a window counts by the mean of its valid values.
struct PlainMean {
    BestWindow window;
    std::string text;
};
PlainMean plain_best_mo(const std::vector<SolveData>& list, std::size_t n, bool exclude_dnf) {
    bool found = false;
    Wide best_sum = 0, best_count = 1;
    std::size_t best_start = 0;
    for (std::size_t s = 0; s + n <= list.size(); ++s) {
        Wide sum = 0, count = 0;
        for (std::size_t i = s; i < s + n; ++i) {
            if (const auto v = list[i].final_time_ms()) {
                sum += *v;
                ++count;
            }
        }
        if (count == 0 || (!exclude_dnf && count != static_cast<Wide>(n))) continue;
        if (!found || sum * best_count < best_sum * count) {
            found = true;
            best_sum = sum;
            best_count = count;
            best_start = s;
        }
    }
    if (!found) return {{}, "-"};
    const auto value = static_cast<std::int64_t>(best_sum / best_count);
    // A mean of one is a single solve, cut like one.
    return {{value, best_start}, n == 1 ? SC::format_single(value) : SC::format_time(value)};
}

struct History {
    std::vector<SolveData> list;
    std::size_t n;
};

// Random histories built to hit ties (few distinct times), +2s, DNF runs of every density, sizes
// around the trim bands, and wide value ranges that take the engine off its dense-rank path.
History random_history(std::mt19937_64& rng, int kind) {
    static constexpr std::size_t sizes[] = {1, 2, 3, 4, 5, 6, 11, 12, 23, 24, 25, 39, 40, 41, 60};
    static constexpr double dnf_rates[] = {0.0, 0.02, 0.1, 0.3, 0.6, 0.95};
    std::uniform_int_distribution<std::size_t> pick_n(0, std::size(sizes) - 1);
    std::uniform_int_distribution<std::size_t> pick_rate(0, std::size(dnf_rates) - 1);
    History h;
    h.n = sizes[pick_n(rng)];
    const std::size_t length = std::uniform_int_distribution<std::size_t>(0, h.n * 4 + 20)(rng);
    const double dnf_rate = dnf_rates[pick_rate(rng)];
    std::bernoulli_distribution is_dnf(dnf_rate), is_plus2(0.1);
    std::uniform_int_distribution<std::int64_t> few(0, 6), wide(0, 2'000'000'000'000LL);
    for (std::size_t i = 0; i < length; ++i) {
        SolveData s;
        if (kind == 0) s.time_ms = 9000 + 500 * few(rng);  // many ties
        else if (kind == 1) s.time_ms = 5000 + few(rng) * 37 + few(rng);
        else s.time_ms = wide(rng);
        if (is_dnf(rng)) s.penalty = Penalty::DNF;
        else if (is_plus2(rng)) s.penalty = Penalty::PLUS_2;
        h.list.push_back(s);
    }
    return h;
}

TEST(SlidingSearch, matches_plain_window_search_on_random_histories) {
    std::mt19937_64 rng(20240611);
    for (int round = 0; round < 4000; ++round) {
        const History h = random_history(rng, round % 3);
        const auto n = static_cast<long long>(h.n);
        SCOPED_TRACE("round " + std::to_string(round) + ", n " + std::to_string(n) + ", size " +
                     std::to_string(h.list.size()));

        const BestWindow ao = plain_best_ao(h.list, h.n);
        ASSERT_EQ(SC::calculate_best_ao_sliding(h.list, n), ao);
        ASSERT_EQ(SC::calculate_best_ao(h.list, n),
                  h.list.size() < h.n ? "-" : ao.value_ms ? SC::format_time(ao.value_ms) : "-");

        const PlainMean mo = plain_best_mo(h.list, h.n, false);
        ASSERT_EQ(SC::calculate_best_mo_sliding(h.list, n), mo.window);
        ASSERT_EQ(SC::calculate_best_mo(h.list, n), mo.text);
        ASSERT_EQ(SC::calculate_best_mo(h.list, n, true), plain_best_mo(h.list, h.n, true).text);

        // The window found must have the value found, by the plain per-window operation.
        if (ao.start) {
            const auto window = std::span<const SolveData>(h.list).subspan(*ao.start, h.n);
            const auto v = SC::_calculate_ao_val(window, n, static_cast<long long>(SC::trim(h.n)));
            ASSERT_TRUE(v.has_value());
            ASSERT_EQ(static_cast<std::int64_t>(*v), *ao.value_ms);
        }
    }
}

TEST(SlidingSearch, long_histories_and_huge_times) {
    // Long lists grow the rank tree past a few levels; times near the int64 limit need wide sums.
    std::mt19937_64 rng(7);
    for (int round = 0; round < 6; ++round) {
        std::vector<SolveData> list(6000);  // wide times: over 4096 ranks, three levels of rank set
        std::uniform_int_distribution<std::int64_t> times(round < 3 ? 4000 : 0,
                                                          round < 3 ? 40000 : std::numeric_limits<std::int64_t>::max() / 4);
        std::bernoulli_distribution is_dnf(0.05);
        for (auto& s : list) {
            s.time_ms = times(rng);
            if (is_dnf(rng)) s.penalty = Penalty::DNF;
        }
        for (const std::size_t n : {5u, 12u, 50u, 100u}) {
            SCOPED_TRACE("round " + std::to_string(round) + ", n " + std::to_string(n));
            ASSERT_EQ(SC::calculate_best_ao_sliding(list, static_cast<long long>(n)), plain_best_ao(list, n));
            ASSERT_EQ(SC::calculate_best_mo_sliding(list, static_cast<long long>(n)), plain_best_mo(list, n, false).window);
        }
    }
}

TEST(SlidingSearch, one_call_for_several_sizes_matches_the_plain_search) {
    // The shared-ranking call must give every size exactly what the plain search gives, whatever
    // mix of means, one-per-side and wider trims it is asked for at once.
    std::mt19937_64 rng(99);
    for (int round = 0; round < 600; ++round) {
        const History h = random_history(rng, round % 3);
        const std::vector<BestWindowQuery> queries = {
            {static_cast<long long>(h.n), false}, {3, true}, {5, false}, {12, false}, {40, false},
            {static_cast<long long>(h.n), true}, {0, false}, {-1, true}, {41, false}};
        SCOPED_TRACE("round " + std::to_string(round) + ", size " + std::to_string(h.list.size()));
        const auto got = SC::calculate_best_windows(h.list, queries);
        ASSERT_EQ(got.size(), queries.size());
        for (std::size_t i = 0; i < queries.size(); ++i) {
            SCOPED_TRACE("query " + std::to_string(i));
            const long long n = queries[i].n;
            BestWindow expected;
            if (n >= 1) {
                const auto size = static_cast<std::size_t>(n);
                expected = queries[i].mean ? plain_best_mo(h.list, size, false).window : plain_best_ao(h.list, size);
            }
            ASSERT_EQ(got[i], expected);
        }
    }
}

TEST(SlidingSearch, one_call_for_several_sizes_on_a_long_history) {
    // Long enough for the wide-trim walk to move both ends many times; 2 % DNFs and +2s.
    std::mt19937_64 rng(5);
    std::normal_distribution<double> time(12000.0, 2000.0);
    std::bernoulli_distribution is_dnf(0.02), is_plus2(0.03);
    std::vector<SolveData> list(30000);
    for (auto& s : list) {
        s.time_ms = std::max<std::int64_t>(3000, static_cast<std::int64_t>(time(rng)));
        if (is_dnf(rng)) s.penalty = Penalty::DNF;
        else if (is_plus2(rng)) s.penalty = Penalty::PLUS_2;
    }
    const std::vector<BestWindowQuery> queries = {{5, false}, {12, false}, {100, false}, {1000, false}, {3, true}};
    const auto got = SC::calculate_best_windows(list, queries);
    for (std::size_t i = 0; i < queries.size(); ++i) {
        SCOPED_TRACE("n " + std::to_string(queries[i].n));
        const auto n = static_cast<std::size_t>(queries[i].n);
        EXPECT_EQ(got[i], queries[i].mean ? plain_best_mo(list, n, false).window : plain_best_ao(list, n));
    }
}

TEST(SlidingSearch, one_call_for_several_sizes_stops_on_abort) {
    const auto list = std::vector<SolveData>(2000, test::solve({1000}));
    const std::vector<BestWindowQuery> queries = {{5, false}, {100, false}, {3, true}};
    int polls = 0;
    // The first search polls 19 times (starts 100 .. 1900); the 21st poll falls in the second.
    const auto got = SC::calculate_best_windows(list, queries, [&] { return ++polls == 21; });
    EXPECT_EQ(polls, 21);
    EXPECT_EQ(got, std::vector<BestWindow>(queries.size()));
    EXPECT_EQ(SC::calculate_best_windows(list, queries, [] { return false; }),
              (std::vector<BestWindow>{{1000, 0}, {1000, 0}, {1000, 0}}));
}

}  // namespace
}  // namespace korvane
