#pragma once

// A timer store in a temporary folder for the statistics thread's tests, with
// readers of its cache rows and of the statistics HTML.

#include "core/custom_stats_item.h"
#include "core/settings_types.h"
#include "stats/solve_fixtures.h"
#include "stats/stats_calculator.h"
#include "stats/stats_run.h"
#include "storage/database_manager.h"
#include "storage/sql_probe.h"
#include "support/temp_dir.h"
#include "support/test_clock.h"

#include <QRegularExpression>

#include <algorithm>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace korvane::test {

class StatsDb {
public:
    // Appends solves of one session and size, in id order; the timestamps go up
    // by one second from first_ts.
    void add(const std::vector<S>& list, const std::string& session = "Main", CubeSizeCode size = 3,
             double first_ts = 1'000'000.0) {
        std::vector<BulkSolveRow> rows;
        for (std::size_t i = 0; i < list.size(); ++i) {
            BulkSolveRow r;
            r.timestamp = first_ts + static_cast<double>(i);
            r.time_ms = list[i].ms;
            r.penalty = static_cast<int>(list[i].penalty);
            r.scramble = "R U";
            r.session_name = session;
            r.cube_size = size;
            rows.push_back(r);
        }
        if (!rows.empty()) {
            ASSERT_EQ(db.bulk_insert_solves(rows), static_cast<int>(rows.size()));
        }
    }
    void add_ms(const std::vector<std::int64_t>& times, const std::string& session = "Main", CubeSizeCode size = 3) {
        std::vector<S> list;
        for (auto t : times) list.push_back({t});
        add(list, session, size);
    }

    // "session|size|key|value|last solve id|best start id" per best-window row, by filter and
    // key. The aggregates of the whole filter, stored beside them, are left out.
    std::vector<std::string> cache_rows() {
        return rows(thread_connection(db),
                    "SELECT session_name, cube_size, stat_key, stat_value, last_solve_id, best_start_id "
                    "FROM stats_cache WHERE stat_key LIKE 'best%' ORDER BY session_name, cube_size, stat_key");
    }
    std::vector<std::string> cache_times() {
        return rows(thread_connection(db), "SELECT stat_key, updated_at FROM stats_cache ORDER BY stat_key");
    }
    void exec(const std::string& sql) { thread_connection(db).exec(sql); }

    TempDataDir dir;
    TestClock clock;
    DatabaseManager db{QString(), "timer", clock};
};

inline StatsSettingsSnapshot stats_settings(const std::string& mode = "manual", bool dark_mode = true) {
    return {mode, default_custom_stats_items(), dark_mode};
}

inline StatsFilter main_3x3() {
    StatsFilter f;
    f.session = "Main";
    f.cube_size = 3;
    return f;
}

// Label and shown value of each non-separator row of the statistics HTML, in order.
inline std::vector<std::pair<std::string, std::string>> html_values(const QString& html) {
    static const QRegularExpression row(
        R"re(<td class="label">(.*?)</td><td class="value"><a href="[^"]*"[^>]*>(.*?)</a>)re");
    std::vector<std::pair<std::string, std::string>> out;
    for (auto it = row.globalMatch(html); it.hasNext();) {
        const auto m = it.next();
        out.emplace_back(m.captured(1).toStdString(), m.captured(2).toStdString());
    }
    return out;
}

inline std::string html_value(const QString& html, const std::string& label) {
    for (const auto& [l, v] : html_values(html))
        if (l == label) return v;
    return "<missing>";
}

inline std::vector<std::int64_t> ids_of(const std::optional<std::vector<SolveData>>& solves) {
    std::vector<std::int64_t> out;
    if (solves)
        for (const SolveData& s : *solves) out.push_back(s.id.value_or(-1));
    return out;
}

// Best window of n consecutive final times the slow way, as an oracle: every
// window sorted, trim(n) dropped at each end (DNFs slowest), the truncated mean
// of the rest; means of n (mean = true) take windows free of DNFs only. Returns
// (value, index of the first solve) of the oldest best window, or absent.
inline std::optional<std::pair<std::int64_t, std::size_t>> brute_best(const std::vector<S>& list, std::size_t n,
                                                                      bool mean) {
    const std::size_t t = mean ? 0 : StatsCalculator::trim(n);
    std::optional<std::pair<std::int64_t, std::size_t>> best;
    std::optional<long double> best_exact;
    for (std::size_t i = 0; i + n <= list.size(); ++i) {
        std::vector<std::int64_t> finite;
        std::size_t dnfs = 0;
        for (std::size_t k = i; k < i + n; ++k) {
            if (list[k].penalty == Penalty::DNF) {
                ++dnfs;
                continue;
            }
            finite.push_back(list[k].ms + (list[k].penalty == Penalty::PLUS_2 ? 2000 : 0));
        }
        if (dnfs > t) continue;
        std::sort(finite.begin(), finite.end());
        long double sum = 0;
        for (std::size_t k = t; k < n - t; ++k) sum += finite[k];
        const long double exact = sum / static_cast<long double>(n - 2 * t);
        if (!best_exact || exact < *best_exact) {
            best_exact = exact;
            best = std::make_pair(static_cast<std::int64_t>(exact), i);
        }
    }
    return best;
}

}  // namespace korvane::test
