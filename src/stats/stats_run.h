// One pass of the Stats tab's statistics: whole-set values from the database's
// aggregates, current averages from the newest solves, and best windows
// through the best-average cache (stats_cache). Plain logic, run by
// StatCalcThread on its own thread; it never touches the settings object or a widget.
#pragma once

#include "core/codes.h"
#include "core/settings_types.h"
#include "core/solve_data.h"
#include "stats/graph_model.h"
#include "stats/window_search.h"
#include "storage/solve_records.h"

#include <QString>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace korvane {

class DatabaseManager;

// The solves a run covers. An empty session means all sessions and size 0 all sizes.
struct StatsFilter {
    double start_ts = 0.0;                                   // 0: no start
    double end_ts = std::numeric_limits<double>::infinity();  // inclusive; +infinity: no end
    CubeSizeCode cube_size = 0;
    std::string session;

    // A period bypasses the cache: its key holds only the session and size.
    bool has_period() const { return start_ts > 0 || std::isfinite(end_ts); }
};

// What a run read for the Stats tab's page beside the statistics, over a whole
// filter (no period): its ids and the graph's sample of them at `sample_rate`.
// Solves only join a filter with an id larger than any before, and every other
// change of stored solves moves the statistics cache generation on, so a later
// run of the same filter at the same generation extends these by the solves
// after the last id instead of reading them all again.
struct KeptPageData {
    std::string session;
    CubeSizeCode cube_size = 0;
    std::uint64_t generation = 0;
    int sample_rate = 1;
    std::shared_ptr<const std::vector<std::int64_t>> ids;
    std::shared_ptr<const std::vector<SolveGraphRow>> graph_sample;
    // How many solves of the filter have each final time, for the histogram; null
    // until the page asked for them.
    TimeCountsPtr time_counts = nullptr;
};

// Label -> the solves behind its value, oldest first; nullopt where no window
// exists. A label without an entry has nothing to select.
using StatHighlights = std::map<std::string, std::optional<std::vector<SolveData>>>;

struct StatsRunResult {
    enum class Outcome { COMPLETED, NO_DATA, NO_DATABASE, ERROR, ABORTED };
    Outcome outcome = Outcome::ABORTED;
    QString html;  // empty for ABORTED
    StatHighlights highlights;
    // What the run counted under its filter, for the graph beside the panel:
    // the number of solves and their mean final time in ms (absent without a
    // non-DNF solve). Both absent when the run did not get that far.
    std::optional<std::int64_t> total = std::nullopt;
    std::optional<double> mean_ms = std::nullopt;
    // A completed run over a period, or one that keeps page data, keeps the
    // graph's sample of its filter's solves (as get_solves_for_graph_filtered
    // gives it at the rate StatsRun::graph_sample_rate(total)), so that nobody
    // reads them again; else null.
    std::shared_ptr<const std::vector<SolveGraphRow>> graph_sample = nullptr;
    // The same run's ids of every solve under its filter, ascending, for the
    // log's index (so that the log does not read them again); else null.
    std::shared_ptr<const std::vector<std::int64_t>> filter_ids = nullptr;
    // Both as a next run of the same whole filter may extend them; for a period,
    // the earlier run's that it was given (see set_earlier_page_data); absent where
    // the run read neither.
    std::optional<KeptPageData> kept_page_data = std::nullopt;
    // Beside the graph's sample: every non-DNF solve of the filter counted by
    // final time, so that the histogram counts them all; null where the
    // sample is.
    TimeCountsPtr time_counts = nullptr;
};

class StatsRun {
public:
    using AbortCheck = std::function<bool()>;

    // Above this many solves under the filter the graph gets a sample.
    static constexpr std::int64_t GRAPH_SAMPLE_TARGET = 2000;
    // The graph keeps every rate-th solve of the filter by its position.
    static int graph_sample_rate(std::int64_t total) {
        return total > GRAPH_SAMPLE_TARGET ? static_cast<int>(total / GRAPH_SAMPLE_TARGET) : 1;
    }
    // Those rows of a filter's rows, in their order.
    static std::vector<SolveGraphRow> graph_sample_of(const std::vector<SolveGraphRow>& rows, int rate) {
        const auto step = static_cast<std::size_t>(rate);
        std::vector<SolveGraphRow> sample;
        sample.reserve(rows.size() / step);
        for (std::size_t i = step - 1; i < rows.size(); i += step) sample.push_back(rows[i]);
        return sample;
    }

    // At most how many of the newest solves are scanned for best windows when
    // a manual-mode row has gone stale.
    static constexpr std::size_t _sliding_window_limit = 10000;

    // `db` may be null (the "No Database" outcome). `is_aborted` is polled after
    // the start, after the whole-set values, after the current averages, after
    // each of the first five best windows, every 100 windows inside a window
    // search, and every few thousand rows of a long read. It is only ever
    // called on the run's thread: the work that runs on other threads (reads in
    // parts, a period's window searches) polls a flag that the run's thread
    // sets, and that thread polls `is_aborted` while it waits.
    StatsRun(DatabaseManager* db, StatsFilter filter, StatsSettingsSnapshot settings, bool force_full_scan,
             AbortCheck is_aborted);

    // With it, a completed run over a whole filter also reads the filter's ids
    // and the graph's sample (filter_ids, graph_sample), which the Stats tab's
    // page would otherwise read on the GUI thread; a period's run has them anyway.
    void set_keeps_page_data(bool keep) { _keeps_page_data = keep; }
    // The page data an earlier run kept, which this one extends where it is
    // still of its filter and generation (and reads whole otherwise). Ids that
    // nobody else holds are extended in place; the earlier data is then this run's.
    // A completed run that has no use for it (a period's) hands it back as its own
    // kept_page_data.
    void set_earlier_page_data(std::optional<KeptPageData> earlier) { _earlier_page_data = std::move(earlier); }
    // With it (once the page shows the histogram), the kept page data also counts every
    // solve's final time (time_counts), extending the earlier run's counts by the solves
    // added since. Without it no final time is read beyond the sample's.
    void set_keeps_time_counts(bool keep) { _keeps_time_counts = keep; }

    // Never throws: a failure becomes the ERROR outcome, with its message.
    StatsRunResult run();

    static QString error_html(const std::string& message);

private:
    enum class Kind { MEAN, AVERAGE };
    struct Window {
        std::optional<std::vector<SolveData>> highlight;
        std::string text = "-";
        bool aborted = false;
    };
    // The solves a best-window search walks, in id order: (id, time, penalty)
    // rows only, with their values in the search's compact form.
    struct SearchSet {
        std::vector<SolveGraphRow> rows;
        window_search::Series series;
        bool whole_filter = false;  // every solve of the filter (else its newest ones)
    };

    StatsRunResult _run();
    // The best windows over _set, then the result.
    StatsRunResult _best_windows(long long count, const std::vector<SolveData>& fetched);
    bool _is_aborted() const { return _abort && _abort(); }
    StatsRunResult _finish(long long count, const std::vector<SolveData>* solves);
    // The ids of every solve of the filter and the graph's sample of them, where
    // the run has not read them already.
    void _keep_filter_ids(long long count);
    // Both of every solve of the filter, from its rows in id order.
    void _keep_page_data_of(const std::vector<SolveGraphRow>& rows, long long count);
    // Both from the earlier run's and the solves added since; false (nothing
    // kept) where those cannot be told from it.
    bool _extend_earlier_page_data(long long count);
    StatsRunResult _no_data() const;

    void _fill_whole_set(const BasicStats& basic);
    // The current averages and the custom items; returns the solves they were computed from.
    std::vector<SolveData> _calc_current_averages_optimized(long long count);
    std::vector<SolveData> _calc_current_averages_for_period(const std::vector<SolveGraphRow>& rows, long long count);
    void _calc_current_averages(const std::vector<SolveData>& fetched, long long count);
    std::size_t _needed_recent() const;

    SearchSet _search_set(std::vector<SolveGraphRow> rows, bool whole_filter) const;
    bool _needs_full_scan();
    Window find_best_with_cache(const std::string& key, std::size_t n, Kind kind);
    // A period's best windows: searches of the same rows, run at once.
    StatsRunResult _period_best_windows(long long count, const std::vector<SolveData>& fetched);
    // Both poll `abort`, the run's own check unless given another.
    Window _find_best_full_scan(const SearchSet& set, std::size_t n, Kind kind,
                                const window_search::AbortCheck* abort = nullptr) const;
    window_search::Result _scan(const SearchSet& set, std::size_t n, Kind kind,
                                const window_search::AbortCheck* abort = nullptr) const;
    Window _window_at(const SearchSet& set, const window_search::Result& found, std::size_t n) const;
    std::optional<std::vector<SolveData>> _solves_from(std::optional<std::int64_t> start_id, std::size_t n) const;
    void _save(const std::string& key, std::optional<std::int64_t> value, std::optional<std::int64_t> start_id);
    // The cached best windows, and the solves behind them, into the given maps.
    void _load_best_averages_from_cache(std::map<std::string, std::string>& calculated,
                                        StatHighlights& highlights) const;
    // The current averages and the cached best windows, read side by side.
    void _current_and_cached_best(long long count);

    DatabaseManager* _db;
    StatsFilter _filter;
    StatsSettingsSnapshot _settings;
    bool _force_full_scan;
    bool _manual;
    bool _keeps_page_data = false;
    bool _keeps_time_counts = false;
    std::optional<KeptPageData> _earlier_page_data;
    bool _earlier_page_data_taken = false;  // tried for an extension (and maybe changed)
    AbortCheck _abort;
    ReadAbortCheck _read_abort;

    std::uint64_t _cache_generation = 0;
    std::int64_t _current_id = 0;
    std::optional<double> _mean_ms;
    SearchSet _set;
    std::map<std::string, std::string> _calculated;
    StatHighlights _highlights;
    std::shared_ptr<const std::vector<SolveGraphRow>> _graph_sample;
    std::shared_ptr<const std::vector<std::int64_t>> _filter_ids;
    TimeCountsPtr _time_counts;
};

}  // namespace korvane
