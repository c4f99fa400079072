#include "stats/stats_run.h"

#include "stats/stats_calculator.h"
#include "stats/stats_texts.h"
#include "storage/database_manager.h"
#include "storage/solve_store.h"

#include "core/parts_runner.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <climits>
#include <exception>
#include <optional>
#include <span>

namespace korvane {

namespace {

struct BestWindowDef {
    const char* label;
    const char* key;
    std::size_t n;
    bool mean;
};
// In the order the run fills them; Best Ao1000 last, since it is skipped for short sets.
constexpr BestWindowDef BEST_WINDOWS[] = {
    {"Best Mo3", "best_mo3", 3, true},        {"Best Ao5", "best_ao5", 5, false},
    {"Best Ao12", "best_ao12", 12, false},    {"Best Ao50", "best_ao50", 50, false},
    {"Best Ao100", "best_ao100", 100, false}, {"Best Ao1000", "best_ao1000", 1000, false},
};
constexpr std::size_t AO1000_INDEX = 5;

using stats_texts::NO_VALUE;

}  // namespace

StatsRun::StatsRun(DatabaseManager* db, StatsFilter filter, StatsSettingsSnapshot settings, bool force_full_scan,
                   AbortCheck is_aborted)
    : _db(db),
      _filter(std::move(filter)),
      _settings(std::move(settings)),
      _force_full_scan(force_full_scan),
      _manual(_settings.stats_calc_mode == "manual"),
      _abort(std::move(is_aborted)),
      _read_abort([this] { return _is_aborted(); }) {}

QString StatsRun::error_html(const std::string& message) {
    return QStringLiteral("<h3 style='color: red;'>Error</h3><p>%1</p>")
        .arg(QString::fromStdString(message).toHtmlEscaped());
}

StatsRunResult StatsRun::run() {
    using Outcome = StatsRunResult::Outcome;
    try {
        return _run();
    } catch (const ReadAborted&) {
        return {Outcome::ABORTED, {}, {}};
    } catch (const std::exception& e) {
        // A superseded run's failure is as unwanted as its result.
        if (_is_aborted()) return {Outcome::ABORTED, {}, {}};
        return {Outcome::ERROR, error_html(e.what()), {}};
    } catch (...) {
        if (_is_aborted()) return {Outcome::ABORTED, {}, {}};
        return {Outcome::ERROR, error_html("unknown error"), {}};
    }
}

StatsRunResult StatsRun::_run() {
    using Outcome = StatsRunResult::Outcome;
    const StatsRunResult aborted{Outcome::ABORTED, {}, {}};
    const StatsRunResult no_data = _no_data();
    if (!_db) return {Outcome::NO_DATABASE, QStringLiteral("<h3>No Database</h3>"), {}};
    if (_is_aborted()) return aborted;
    // Before the first read: a cache row computed from solves that an edit has
    // changed since must not be written.
    _cache_generation = _db->solves().stats_cache_generation();

    // A period that holds every solve of its filter (a year of a file younger
    // than that) holds the same solves as the filter without it, whose cache
    // rows and kept aggregates spare the run a read of them all.
    if (_filter.has_period() &&
        _db->solves().period_holds_every_solve(_filter.session, _filter.cube_size, _filter.start_ts, _filter.end_ts)) {
        _filter.start_ts = 0;
        _filter.end_ts = NO_END_TIME;
    }
    const std::string& session = _filter.session;
    const CubeSizeCode size = _filter.cube_size;
    const bool period = _filter.has_period();

    if (!period) {
        _current_id = _db->get_max_solve_id(session, size);
        if (_current_id == 0) return no_data;
        bool all_current = true;
        for (const BestWindowDef& def : BEST_WINDOWS) {
            const auto row = _db->get_cached_stat(session, size, def.key);
            if (!row || row->last_solve_id != _current_id) {
                all_current = false;
                break;
            }
        }
        if (all_current) {
            // An unchanged store: no rows are loaded for best windows at all.
            const BasicStats basic = _db->get_basic_stats_sql(session, size, 0, NO_END_TIME, _read_abort);
            if (basic.total == 0) return no_data;
            _fill_whole_set(basic);
            _current_and_cached_best(basic.total);
            return _finish(basic.total, nullptr);
        }
    }

    if (period) {
        // The period's rows and their aggregates come from one read; the
        // newest of those rows are the current averages' solves.
        SolveTimesWithStats read =
            _db->solves().get_solve_times_with_stats(session, size, _filter.start_ts, _filter.end_ts, _read_abort);
        const long long count = read.stats.total;
        _current_id = read.stats.max_id;
        if (count == 0) return no_data;
        _fill_whole_set(read.stats);
        if (_is_aborted()) return aborted;
        const std::vector<SolveData> fetched = _calc_current_averages_for_period(read.rows, count);
        if (_is_aborted()) return aborted;
        _keep_page_data_of(read.rows, count);
        _set = _search_set(std::move(read.rows), false);
        return _best_windows(count, fetched);
    }

    // A search of every solve reads them all: their aggregates come from the
    // same read, which on a file not yet in the page cache is most of the run.
    std::optional<std::vector<SolveGraphRow>> every_solve;
    BasicStats basic;
    if (_needs_full_scan()) {
        SolveTimesWithStats read = _db->solves().get_solve_times_with_stats(session, size, 0, NO_END_TIME, _read_abort);
        basic = read.stats;
        every_solve = std::move(read.rows);
    } else {
        basic = _db->get_basic_stats_sql(session, size, 0, NO_END_TIME, _read_abort);
    }
    const long long count = basic.total;
    _current_id = basic.max_id;
    if (count == 0) return no_data;
    _fill_whole_set(basic);
    if (_is_aborted()) return aborted;

    const std::vector<SolveData> fetched = _calc_current_averages_optimized(count);
    if (_is_aborted()) return aborted;

    if (every_solve) {
        _set = _search_set(std::move(*every_solve), true);
    } else {
        // A manual-mode row is brought up to date by the windows that hold a
        // solve after its last one; every other window of the newest solves
        // was searched when the row was written. So the read ends the largest
        // window's length before the oldest row's last solve (a whole window
        // of older solves, so that Best Ao1000 has one however few are new).
        std::int64_t oldest_last = _current_id;
        for (const BestWindowDef& def : BEST_WINDOWS)
            if (const auto row = _db->get_cached_stat(session, size, def.key))
                oldest_last = std::min(oldest_last, row->last_solve_id);
        const int older = static_cast<int>(BEST_WINDOWS[AO1000_INDEX].n);
        _set = _search_set(_db->solves().get_recent_solve_times_after(static_cast<int>(_sliding_window_limit),
                                                                      oldest_last, older, session, size, _read_abort),
                           false);
    }
    return _best_windows(count, fetched);
}

StatsRunResult StatsRun::_best_windows(long long count, const std::vector<SolveData>& fetched) {
    const StatsRunResult aborted{StatsRunResult::Outcome::ABORTED, {}, {}};
    if (_set.rows.empty()) return _finish(count, &fetched);
    if (_filter.has_period()) return _period_best_windows(count, fetched);

    for (std::size_t i = 0; i < std::size(BEST_WINDOWS); ++i) {
        const BestWindowDef& def = BEST_WINDOWS[i];
        if (i == AO1000_INDEX && _set.rows.size() < def.n) {
            _calculated[def.label] = NO_VALUE;
            _highlights[def.label] = std::nullopt;
            continue;
        }
        Window w = find_best_with_cache(def.key, def.n, def.mean ? Kind::MEAN : Kind::AVERAGE);
        if (w.aborted) return aborted;
        _calculated[def.label] = w.text;
        _highlights[def.label] = std::move(w.highlight);
        if (i < AO1000_INDEX && _is_aborted()) return aborted;
    }
    return _finish(count, &fetched);
}

StatsRunResult StatsRun::_period_best_windows(long long count, const std::vector<SolveData>& fetched) {
    // No cache row is read or written for a period, and every search reads the
    // same rows: they run at once, each thread taking the longest search left
    // (Ao1000 first), and their results are filled in as one after the other
    // would. Only this thread polls the run's check; the searches on the others
    // poll the flag it sets.
    constexpr std::size_t SEARCHES = std::size(BEST_WINDOWS);
    constexpr std::size_t THREADS = 3;
    std::array<Window, SEARCHES> found;
    std::array<bool, SEARCHES> skipped{};
    std::atomic<std::size_t> taken{0};
    const bool done = run_in_parts(THREADS, _abort, [&](std::size_t, const PartStopCheck& stop) {
        for (std::size_t k = taken++; k < SEARCHES; k = taken++) {
            const std::size_t i = SEARCHES - 1 - k;
            const BestWindowDef& def = BEST_WINDOWS[i];
            if (i == AO1000_INDEX && _set.rows.size() < def.n) {
                skipped[i] = true;
                continue;
            }
            found[i] = _find_best_full_scan(_set, def.n, def.mean ? Kind::MEAN : Kind::AVERAGE, &stop);
            if (found[i].aborted) return;
        }
    });
    const StatsRunResult aborted{StatsRunResult::Outcome::ABORTED, {}, {}};
    // Polled once more here: the other threads may have taken every search.
    if (!done || _is_aborted()) return aborted;
    for (std::size_t i = 0; i < SEARCHES; ++i) {
        const BestWindowDef& def = BEST_WINDOWS[i];
        if (found[i].aborted) return aborted;
        if (skipped[i]) {
            _calculated[def.label] = NO_VALUE;
            _highlights[def.label] = std::nullopt;
            continue;
        }
        _calculated[def.label] = found[i].text;
        _highlights[def.label] = std::move(found[i].highlight);
    }
    return _finish(count, &fetched);
}

void StatsRun::_keep_filter_ids(long long count) {
    // Read here, on the run's thread and in parts at once, rather than after the
    // run on the GUI thread, which walked every solve of the filter twice (once
    // for the log's index, once for the graph's sample) while the window waited.
    if (_set.whole_filter) {
        _keep_page_data_of(_set.rows, count);
        return;
    }
    try {
        if (_extend_earlier_page_data(count)) return;
        if (_keeps_time_counts) {
            // The times come with the ids: the histogram counts every solve, not the sample.
            const std::vector<SolveGraphRow> rows =
                _db->solves().get_solve_times(_filter.session, _filter.cube_size, 0, NO_END_TIME, _read_abort);
            _keep_page_data_of(rows, count);
        } else {
            // The ids alone come from the filter's index, a fraction of the table's pages:
            // only the sample's times are read.
            auto ids = std::make_shared<std::vector<std::int64_t>>(
                _db->solves().get_filter_ids(_filter.session, _filter.cube_size, _read_abort));
            _graph_sample = std::make_shared<const std::vector<SolveGraphRow>>(
                _db->solves().get_graph_sample_of_ids(*ids, graph_sample_rate(count)));
            _filter_ids = std::move(ids);
        }
    } catch (const ReadAborted&) {
        throw;
    } catch (const DbError&) {
        // The statistics stand without them: the page reads the log and the
        // graph itself, and reports a failure of its own there.
        _graph_sample.reset();
        _filter_ids.reset();
        _time_counts.reset();
        return;
    }
}

bool StatsRun::_extend_earlier_page_data(long long count) {
    if (!_earlier_page_data) return false;
    _earlier_page_data_taken = true;
    const KeptPageData& earlier = *_earlier_page_data;
    if (earlier.session != _filter.session || earlier.cube_size != _filter.cube_size ||
        earlier.generation != _cache_generation || !earlier.ids || !earlier.graph_sample ||
        (_keeps_time_counts && !earlier.time_counts) || _filter.has_period())
        return false;
    const std::vector<std::int64_t>& old_ids = *earlier.ids;
    std::vector<std::int64_t> added = _db->solves().get_filter_ids_after(
        _filter.session, _filter.cube_size, old_ids.empty() ? 0 : old_ids.back(), _read_abort);
    // The count of this run's aggregates must be what the earlier ids and the new ones make:
    // anything else (a change this handle was not told of) reads them whole.
    if (static_cast<long long>(old_ids.size() + added.size()) != count) return false;
    const int rate = graph_sample_rate(count);
    // With the counts every added solve's time is read for them; else only those the sample takes.
    TimeCountsPtr counts = _keeps_time_counts ? earlier.time_counts : nullptr;
    std::vector<SolveGraphRow> added_rows;
    if (counts && !added.empty()) {
        added_rows = _db->solves().get_graph_sample_of_ids(added, 1);
        if (added_rows.size() != added.size()) return false;
        counts = std::make_shared<const TimeCounts>(merged_time_counts(*counts, time_counts_of(added_rows)));
    }
    const std::size_t old_size = old_ids.size();
    std::shared_ptr<const std::vector<std::int64_t>> ids;
    if (!added.empty() && earlier.ids.use_count() == 1) {
        // Nobody else holds them any more (the page has taken its copy): the new ids
        // go on the end, where a copy of a million ids would cost more than the run.
        // The vector was made non-const (make_shared of a plain vector).
        auto& own = const_cast<std::vector<std::int64_t>&>(old_ids);
        own.insert(own.end(), added.begin(), added.end());
        ids = _earlier_page_data->ids;
    } else if (added.empty()) {
        ids = earlier.ids;
    } else {
        auto joined = std::make_shared<std::vector<std::int64_t>>();
        joined->reserve(old_ids.size() + added.size());
        joined->insert(joined->end(), old_ids.begin(), old_ids.end());
        joined->insert(joined->end(), added.begin(), added.end());
        ids = std::move(joined);
    }
    if (rate == earlier.sample_rate) {
        // The sample keeps every rate-th id by position: the earlier positions
        // hold the same solves, and the new ones add theirs.
        const auto r = static_cast<std::size_t>(rate);
        std::vector<SolveGraphRow> sampled;
        std::vector<std::int64_t> sampled_ids;
        for (std::size_t i = old_size; i < ids->size(); ++i) {
            if ((i + 1) % r != 0) continue;
            if (counts)
                sampled.push_back(added_rows[i - old_size]);
            else
                sampled_ids.push_back((*ids)[i]);
        }
        if (!sampled_ids.empty()) {
            sampled = _db->solves().get_graph_sample_of_ids(sampled_ids, 1);
            if (sampled.size() != sampled_ids.size()) return false;
        }
        if (sampled.empty()) {
            _graph_sample = earlier.graph_sample;
        } else {
            auto sample = std::make_shared<std::vector<SolveGraphRow>>(*earlier.graph_sample);
            sample->insert(sample->end(), sampled.begin(), sampled.end());
            _graph_sample = std::move(sample);
        }
    } else {
        _graph_sample =
            std::make_shared<const std::vector<SolveGraphRow>>(_db->solves().get_graph_sample_of_ids(*ids, rate));
    }
    _filter_ids = std::move(ids);
    _time_counts = std::move(counts);
    return true;
}

void StatsRun::_keep_page_data_of(const std::vector<SolveGraphRow>& rows, long long count) {
    _graph_sample = std::make_shared<const std::vector<SolveGraphRow>>(graph_sample_of(rows, graph_sample_rate(count)));
    auto ids = std::make_shared<std::vector<std::int64_t>>();
    ids->reserve(rows.size());
    for (const SolveGraphRow& r : rows) ids->push_back(r.id);
    _filter_ids = std::move(ids);
    if (_keeps_time_counts) _time_counts = std::make_shared<const TimeCounts>(time_counts_of(rows));
}

StatsRunResult StatsRun::_finish(long long count, const std::vector<SolveData>* solves) {
    if (!_filter_ids && _keeps_page_data) _keep_filter_ids(count);
    std::optional<StatsCalculator::Solves> list;
    if (solves) list = StatsCalculator::Solves(*solves);
    const StatsHtmlOptions options{_settings.dark_mode, _settings.custom_stats_items};
    std::optional<KeptPageData> kept;
    if (_filter_ids && _graph_sample && !_filter.has_period())
        kept = KeptPageData{_filter.session, _filter.cube_size, _cache_generation, graph_sample_rate(count),
                            _filter_ids, _graph_sample, _time_counts};
    else if (_filter.has_period() && !_earlier_page_data_taken)
        kept = std::move(_earlier_page_data);
    return {StatsRunResult::Outcome::COMPLETED,
            StatsCalculator::generate_stats_html_from_calculated(count, _calculated, list, options), _highlights,
            static_cast<std::int64_t>(count), _mean_ms, _graph_sample, _filter_ids, std::move(kept),
            _graph_sample ? _time_counts : nullptr};
}

StatsRunResult StatsRun::_no_data() const {
    return {StatsRunResult::Outcome::NO_DATA, QStringLiteral("<h3>No Data</h3>"), {}, 0, std::nullopt};
}

void StatsRun::_fill_whole_set(const BasicStats& basic) {
    _mean_ms = basic.mean;
    stats_texts::put_whole_set(_calculated, basic.mean, basic.median, basic.best, basic.worst, basic.stddev);
    // The single solve behind Best and Worst: the earliest with that final time
    // under the whole filter, period included, so that it is a row of the log.
    // The aggregates name it; a search by time would scan the table again.
    auto single = [&](const char* label, std::optional<std::int64_t> ms, std::optional<std::int64_t> id) {
        if (!ms || *ms == 0 || !id) return;
        std::vector<SolveData> solve = _db->solves().get_solves_by_ids({*id});
        if (!solve.empty()) _highlights[label] = std::move(solve);
    };
    single("Best", basic.best, basic.best_id);
    single("Worst", basic.worst, basic.worst_id);
}

std::size_t StatsRun::_needed_recent() const {
    std::size_t m = 1000;  // the largest fixed window
    for (const CustomStatsItem& item : _settings.custom_stats_items) {
        if ((item.type != "mo" && item.type != "ao") || item.best() || item.n_or_zero() <= 0) continue;
        m = std::max(m, static_cast<std::size_t>(std::min<long long>(item.n_or_zero(), INT_MAX)));
    }
    return m;
}

std::vector<SolveData> StatsRun::_calc_current_averages_optimized(long long count) {
    std::vector<SolveData> fetched = _db->get_recent_solves_limited(static_cast<int>(_needed_recent()),
                                                                    _filter.session, _filter.cube_size);
    _calc_current_averages(fetched, count);
    return fetched;
}

std::vector<SolveData> StatsRun::_calc_current_averages_for_period(const std::vector<SolveGraphRow>& rows,
                                                                  long long count) {
    // The rows are the period's in id order: its newest solves are their tail.
    const std::size_t n = std::min(_needed_recent(), rows.size());
    std::vector<std::int64_t> ids;
    ids.reserve(n);
    for (std::size_t i = rows.size() - n; i < rows.size(); ++i) ids.push_back(rows[i].id);
    std::vector<SolveData> fetched = _db->solves().get_solves_by_ids(ids);
    _calc_current_averages(fetched, count);
    return fetched;
}

void StatsRun::_calc_current_averages(const std::vector<SolveData>& fetched, long long count) {
    const std::span<const SolveData> all(fetched);
    for (const stats_texts::CurrentWindow& def : stats_texts::CURRENT_WINDOWS) {
        _calculated[def.label] = stats_texts::current_window_text(all, def);
        if (fetched.size() < def.n) continue;
        const std::span<const SolveData> window = all.last(def.n);
        _highlights[def.label] = std::vector<SolveData>(window.begin(), window.end());
    }
    for (const CustomStatsItem& item : _settings.custom_stats_items) {
        if (item.type == "separator") continue;
        const std::string label = item.label.value_or("");
        if (_calculated.count(label)) continue;
        // The count of the filter and period, not of the solves fetched here,
        // which stop at the largest window: the panel and its heading agree.
        _calculated[label] =
            item.type == "count" ? std::to_string(count) : StatsCalculator::calculate_custom_item(all, item);
    }
}

StatsRun::SearchSet StatsRun::_search_set(std::vector<SolveGraphRow> rows, bool whole_filter) const {
    SearchSet set;
    set.whole_filter = whole_filter;
    set.series.ms.resize(rows.size());
    set.series.dnf.resize(rows.size());
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const SolveGraphRow& r = rows[i];
        const Penalty penalty = penalty_from_int(r.penalty);
        set.series.dnf[i] = penalty == Penalty::DNF ? 1 : 0;
        set.series.ms[i] = penalty == Penalty::DNF ? 0 : r.time_ms + (penalty == Penalty::PLUS_2 ? 2000 : 0);
    }
    set.rows = std::move(rows);
    return set;
}

bool StatsRun::_needs_full_scan() {
    if (_force_full_scan) return true;
    for (const BestWindowDef& def : BEST_WINDOWS) {
        if (_manual) {
            // Manual mode brings stale rows up to date from the newest solves;
            // only a missing row needs every solve.
            if (!_db->has_full_scan_cache(_filter.session, _filter.cube_size, def.key)) return true;
        } else {
            const auto row = _db->get_cached_stat(_filter.session, _filter.cube_size, def.key);
            if (!row || row->last_solve_id != _current_id) return true;
        }
    }
    return false;
}

window_search::Result StatsRun::_scan(const SearchSet& set, std::size_t n, Kind kind,
                                      const window_search::AbortCheck* abort) const {
    const window_search::AbortCheck& check = abort ? *abort : _abort;
    if (kind == Kind::MEAN) return window_search::best_mean(set.series, n, false, check);
    return window_search::best_trimmed_average(set.series, n, StatsCalculator::trim(n), check);
}

StatsRun::Window StatsRun::_window_at(const SearchSet& set, const window_search::Result& found,
                                      std::size_t n) const {
    Window w;
    std::vector<std::int64_t> ids;
    ids.reserve(n);
    for (std::size_t i = found.start; i < found.start + n && i < set.rows.size(); ++i) ids.push_back(set.rows[i].id);
    std::vector<SolveData> solves = _db->solves().get_solves_by_ids(ids);
    if (!solves.empty()) w.highlight = std::move(solves);
    w.text = StatsCalculator::format_time(found.value_ms);
    return w;
}

StatsRun::Window StatsRun::_find_best_full_scan(const SearchSet& set, std::size_t n, Kind kind,
                                                const window_search::AbortCheck* abort) const {
    if (set.rows.size() < n) return {};
    const window_search::Result found = _scan(set, n, kind, abort);
    if (found.aborted) return {std::nullopt, "-", true};
    if (!found.found) return {};
    return _window_at(set, found, n);
}

std::optional<std::vector<SolveData>> StatsRun::_solves_from(std::optional<std::int64_t> start_id,
                                                             std::size_t n) const {
    if (!start_id || *start_id <= 0) return std::nullopt;
    std::vector<SolveData> solves =
        _db->get_solves_by_id_range(*start_id, static_cast<int>(n), _filter.session, _filter.cube_size);
    if (solves.empty()) return std::nullopt;
    return solves;
}

void StatsRun::_save(const std::string& key, std::optional<std::int64_t> value,
                     std::optional<std::int64_t> start_id) {
    // Refused once an edit has begun or ended since the run's first read; the
    // values of this run are still shown, and the edit's own reload recomputes them.
    _db->solves().save_cached_stat_if_unchanged(_cache_generation, _filter.session, _filter.cube_size, key, value,
                                       _current_id, start_id);
}

StatsRun::Window StatsRun::find_best_with_cache(const std::string& key, std::size_t n, Kind kind) {
    if (_set.rows.size() < n) return {};
    if (_filter.has_period()) return _find_best_full_scan(_set, n, kind);

    const std::optional<CachedStat> row = _db->get_cached_stat(_filter.session, _filter.cube_size, key);
    if (row && row->last_solve_id == _current_id) {
        if (!row->value) return {};
        Window w;
        w.text = StatsCalculator::format_time(*row->value);
        const auto& rows = _set.rows;
        const auto at = std::lower_bound(rows.begin(), rows.end(), row->best_start_id.value_or(0),
                                         [](const SolveGraphRow& r, std::int64_t id) { return r.id < id; });
        const bool in_set = row->best_start_id && at != rows.end() && at->id == *row->best_start_id;
        if (!in_set || static_cast<std::size_t>(at - rows.begin()) + n <= rows.size())
            w.highlight = _solves_from(row->best_start_id, n);
        return w;
    }

    if (row && _manual && !_force_full_scan) {
        // Incremental update: the best of the newest solves against the cached
        // best, which may lie further back than they reach.
        const window_search::Result found = _scan(_set, n, kind);
        if (found.aborted) return {std::nullopt, "-", true};
        if (found.found && (!row->value || found.value_ms < *row->value)) {
            _save(key, found.value_ms, _set.rows[found.start].id);
            return _window_at(_set, found, n);
        }
        _save(key, row->value, row->best_start_id);
        Window w;
        w.highlight = _solves_from(row->best_start_id, n);
        w.text = !row->value || *row->value == 0 ? "-" : StatsCalculator::format_time(*row->value);
        return w;
    }

    // A stale row in auto mode or on a forced run, or no row: every solve of the filter.
    if (!_set.whole_filter)
        _set = _search_set(_db->solves().get_solve_times(_filter.session, _filter.cube_size, 0, NO_END_TIME, _read_abort),
                           true);
    if (_set.rows.size() < n) return {};
    const window_search::Result found = _scan(_set, n, kind);
    if (found.aborted) return {std::nullopt, "-", true};
    if (row) {
        // A stale row that finds nothing is left as it is.
        if (!found.found) return {};
        _save(key, found.value_ms, _set.rows[found.start].id);
        return _window_at(_set, found, n);
    }
    // A new row; a null value records that no window of the filter is valid.
    if (!found.found) {
        _save(key, std::nullopt, std::nullopt);
        return {};
    }
    _save(key, found.value_ms, _set.rows[found.start].id);
    return _window_at(_set, found, n);
}

void StatsRun::_load_best_averages_from_cache(std::map<std::string, std::string>& calculated,
                                              StatHighlights& highlights) const {
    for (const BestWindowDef& def : BEST_WINDOWS) {
        const auto row = _db->get_cached_stat(_filter.session, _filter.cube_size, def.key);
        if (!row || row->last_solve_id != _current_id || !row->value) {
            calculated[def.label] = NO_VALUE;
            highlights[def.label] = std::nullopt;
            continue;
        }
        calculated[def.label] = StatsCalculator::format_time(*row->value);
        highlights[def.label] = _solves_from(row->best_start_id, def.n);
    }
}

void StatsRun::_current_and_cached_best(long long count) {
    // The newest solves and the best windows' solves lie apart in the file: for
    // one session's size, a thousand of its solves span some ten thousand ids of
    // the whole file. On a file not yet in the page cache each read waits on the
    // disk for as long as the other, so the best windows are read on a thread of
    // their own (with a connection of its own) while this one reads the newest.
    std::map<std::string, std::string> best_values;
    StatHighlights best_highlights;
    run_in_parts(2, _abort, [&](std::size_t part, const PartStopCheck&) {
        if (part == 0)
            _calc_current_averages_optimized(count);
        else
            _load_best_averages_from_cache(best_values, best_highlights);
    });
    // The windows' labels are their own: neither read writes the other's.
    for (auto& [label, value] : best_values) _calculated[label] = std::move(value);
    for (auto& [label, solves] : best_highlights) _highlights[label] = std::move(solves);
}

}  // namespace korvane
