#include "stats/stat_calc_thread.h"

#include "storage/database_manager.h"
#include "storage/solve_store.h"

#include "core/custom_stats_item.h"

#include <cmath>
#include <limits>

namespace korvane {

StatCalcThread::StatCalcThread(DatabaseManager* db, QObject* parent)
    : QThread(parent),
      _db(db),
      _end_ts(std::numeric_limits<double>::infinity()),
      _settings{"manual", default_custom_stats_items(), true} {
    qRegisterMetaType<korvane::StatHighlights>();
    qRegisterMetaType<std::vector<korvane::SolveData>>();
    qRegisterMetaType<korvane::GraphSamplePtr>();
    qRegisterMetaType<korvane::FilterIdsPtr>();
    qRegisterMetaType<korvane::TimeCountsPtr>();
    // This object lives on the GUI thread, so the relay runs there.
    connect(this, &StatCalcThread::_run_result, this, &StatCalcThread::_on_run_result, Qt::QueuedConnection);
}

StatCalcThread::~StatCalcThread() {
    abort();
    // A run polls its abort check at least every few thousand rows read or
    // every 100 windows searched, so this wait is short.
    wait();
}

void StatCalcThread::set_filters(double start_ts, double end_ts, CubeSizeCode cube_size, const std::string& session,
                                 StatsSettingsSnapshot settings) {
    std::lock_guard<std::mutex> lock(_mutex);
    _start_ts = start_ts;
    _end_ts = end_ts;
    _cube_size_filter = cube_size;
    _session_filter = session;
    _settings = std::move(settings);
    _abort = false;
    _generation.fetch_add(1);
}

void StatCalcThread::set_force_full_scan(bool force) {
    std::lock_guard<std::mutex> lock(_mutex);
    _force_full_scan = force;
}

void StatCalcThread::offer_page_data(KeptPageData data) {
    std::lock_guard<std::mutex> lock(_mutex);
    _offered_page_data = std::move(data);
}

void StatCalcThread::abort() {
    std::lock_guard<std::mutex> lock(_mutex);
    _abort = true;
    _generation.fetch_add(1);
}

bool StatCalcThread::_is_aborted(std::uint64_t generation) const {
    std::lock_guard<std::mutex> lock(_mutex);
    return _abort || _generation.load() != generation;
}

void StatCalcThread::start() {
    {
        std::lock_guard<std::mutex> lock(_mutex);
        // The running loop takes the newest request when its run ends.
        if (_loop_alive) return;
        _loop_alive = true;
    }
    // run() has decided to return but its thread may not have ended yet; only
    // that return is left to wait for.
    if (isRunning()) wait();
    QThread::start();
}

void StatCalcThread::restart(double start_ts, double end_ts, CubeSizeCode cube_size, const std::string& session,
                             StatsSettingsSnapshot settings, unsigned long wait_ms) {
    if (isRunning()) {
        abort();
        wait(wait_ms);
    }
    set_filters(start_ts, end_ts, cube_size, session, std::move(settings));
    start();
}

StatsRunResult StatCalcThread::compute_run(DatabaseManager* db, const StatsFilter& filter,
                                           const StatsSettingsSnapshot& settings, bool force_full_scan,
                                           const StatsRun::AbortCheck& is_aborted) {
    StatsRun run(db, filter, settings, force_full_scan, is_aborted);
    // The page indexes its log and draws its graph from them. A run of the same
    // filter as the last extends what that one read by the solves added since,
    // so that a run after a solve costs what changed, not a read of every id.
    // Handed over, not copied: held nowhere else, the ids are extended in place. A
    // period's run hands them back for the next run of the whole filter.
    run.set_keeps_page_data(true);
    run.set_keeps_time_counts(_keeps_time_counts.load());
    std::optional<KeptPageData> earlier = std::move(_kept_page_data);
    _kept_page_data.reset();
    {
        std::lock_guard<std::mutex> lock(_mutex);
        if (_offered_page_data && (!earlier || !earlier->time_counts)) earlier = std::move(_offered_page_data);
        _offered_page_data.reset();
    }
    run.set_earlier_page_data(std::move(earlier));
    StatsRunResult result = run.run();
    _kept_page_data = result.kept_page_data;
    return result;
}

void StatCalcThread::run() {
    bool first = true;
    std::uint64_t served = 0;
    for (;;) {
        StatsFilter filter;
        StatsSettingsSnapshot settings;
        bool force = false;
        std::uint64_t generation = 0;
        {
            std::lock_guard<std::mutex> lock(_mutex);
            generation = _generation.load();
            if (!first && (_abort || generation == served)) {
                _loop_alive = false;
                return;
            }
            filter.start_ts = _start_ts;
            filter.end_ts = _end_ts;
            filter.cube_size = _cube_size_filter;
            filter.session = _session_filter;
            settings = _settings;
            force = _force_full_scan;
            _force_full_scan = false;
        }
        first = false;
        served = generation;
        const StatsRun::AbortCheck check = [this, generation] { return _is_aborted(generation); };
        StatsRunResult result;
        try {
            result = compute_run(_db, filter, settings, force, check);
        } catch (const std::exception& e) {
            result = {StatsRunResult::Outcome::ERROR, StatsRun::error_html(e.what()), {}};
        } catch (...) {
            result = {StatsRunResult::Outcome::ERROR, StatsRun::error_html("unknown error"), {}};
        }
        if (result.outcome != StatsRunResult::Outcome::ABORTED && !_is_aborted(generation))
            emit _run_result(generation, result.html, result.highlights, result.total.value_or(-1),
                             result.mean_ms.value_or(std::numeric_limits<double>::quiet_NaN()), result.graph_sample,
                             result.filter_ids, result.time_counts);
        // A run that took the whole filter's aggregates from the file (the first of a
        // new process) leaves the handle without them, and the next run, after a new
        // solve, would read every solve for the median. They are read now, while the
        // user has yet to make that solve; the read gives way to the next request.
        if (result.outcome == StatsRunResult::Outcome::COMPLETED && !filter.has_period() && _db &&
            !_is_aborted(generation)) {
            try {
                _db->solves().keep_aggregates_of(filter.session, filter.cube_size, check);
            } catch (const std::exception&) {
                // Given way, or failed: the next run reads what it needs itself.
            }
        }
    }
}

void StatCalcThread::_on_run_result(quint64 generation, const QString& html, const StatHighlights& highlights,
                                    qint64 total, double mean_ms, const GraphSamplePtr& graph_sample,
                                    const FilterIdsPtr& filter_ids, const TimeCountsPtr& time_counts) {
    // A result that was queued before a newer request (or an abort) is dropped.
    if (generation != _generation.load()) return;
    _last_figures.total = total >= 0 ? std::optional<std::int64_t>(total) : std::nullopt;
    _last_figures.mean_ms = std::isnan(mean_ms) ? std::nullopt : std::optional<double>(mean_ms);
    _last_figures.graph_sample = graph_sample;
    _last_figures.filter_ids = filter_ids;
    _last_figures.time_counts = time_counts;
    emit calculation_finished(html, highlights, {});
}

}  // namespace korvane
