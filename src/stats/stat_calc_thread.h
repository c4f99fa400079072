// The statistics thread of the Stats tab: runs StatsRun away from the GUI
// thread and hands its HTML and highlights back through one queued signal.
#pragma once

#include "core/settings_types.h"
#include "core/solve_data.h"
#include "stats/stats_run.h"

#include <QMetaType>
#include <QString>
#include <QThread>

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace korvane {

class DatabaseManager;

using GraphSamplePtr = std::shared_ptr<const std::vector<SolveGraphRow>>;
using FilterIdsPtr = std::shared_ptr<const std::vector<std::int64_t>>;

// Restart protocol, on the GUI thread: abort(), wait up to 300 ms, set_filters(...),
// start(); restart() does all four. Each set_filters (and each abort) begins a
// new generation: a run of an older one counts as aborted at its next check,
// and a result of an older one that is still queued is dropped, so only the
// newest request's result reaches calculation_finished. Runs never overlap:
// when the old run outlives the wait, the new one starts on the same thread as
// soon as the old one has ended, and reads nothing before.
class StatCalcThread : public QThread {
    Q_OBJECT

public:
    static constexpr unsigned long RESTART_WAIT_MS = 300;

    // `db` is the timer storage handle, or null; it must outlive the thread.
    explicit StatCalcThread(DatabaseManager* db, QObject* parent = nullptr);
    // Aborts a running run and waits for it to end.
    ~StatCalcThread() override;

    // The filters and the copy of the settings that the next run uses (taken on
    // the GUI thread: a run never reads the settings object). Clears the abort flag.
    void set_filters(double start_ts, double end_ts, CubeSizeCode cube_size, const std::string& session,
                     StatsSettingsSnapshot settings);
    // One-shot: the next run to begin takes the flag and clears it.
    void set_force_full_scan(bool force);
    void abort();
    // Whether the run of this generation should stop. Also true for a run
    // that a newer set_filters or abort has superseded.
    bool _is_aborted(std::uint64_t generation) const;
    // Hides QThread::start: when a run is still going, the new request is
    // picked up by the same thread once that run ends.
    void start();
    // abort, a wait of up to `wait_ms` for the running run, set_filters, start.
    void restart(double start_ts, double end_ts, CubeSizeCode cube_size, const std::string& session,
                 StatsSettingsSnapshot settings, unsigned long wait_ms = RESTART_WAIT_MS);

    // From the next run on, the runs count every solve's final time for the histogram
    // (Figures::time_counts), extending what the run before counted.
    void set_keeps_time_counts(bool keep) { _keeps_time_counts = keep; }
    // Page data of a whole filter read outside the runs (the counts the page read when the
    // histogram was first shown): the next run extends it where what it kept has no counts.
    void offer_page_data(KeptPageData data);

    // The generation of the latest request; GUI thread.
    std::uint64_t generation() const { return _generation.load(); }

    // The count and mean of the run whose result calculation_finished is
    // announcing (or announced last); GUI thread. Absent for a run that
    // ended in No Database or Error.
    struct Figures {
        std::optional<std::int64_t> total;
        std::optional<double> mean_ms;
        // The run's sample of its solves for the graph, where it made one.
        std::shared_ptr<const std::vector<SolveGraphRow>> graph_sample;
        // The run's ids of every solve under its filter, where it read them.
        std::shared_ptr<const std::vector<std::int64_t>> filter_ids;
        // Every solve of the run's filter counted by final time, beside the sample,
        // where the runs keep them.
        TimeCountsPtr time_counts;
    };
    const Figures& last_figures() const { return _last_figures; }
    // Hands over the ids of the last figures, which are not kept after that
    // (a million solves' ids are 8 MB); GUI thread.
    std::shared_ptr<const std::vector<std::int64_t>> take_filter_ids() { return std::move(_last_figures.filter_ids); }

signals:
    // At most once per run, never for a run that saw the abort flag or was
    // superseded; on the GUI thread. `solves` is always empty.
    void calculation_finished(const QString& html, const korvane::StatHighlights& highlights,
                              const std::vector<korvane::SolveData>& solves);
    // Worker side of calculation_finished, filtered by generation on the GUI thread.
    // total < 0: not counted; a NaN mean: none.
    void _run_result(quint64 generation, const QString& html, const korvane::StatHighlights& highlights,
                     qint64 total, double mean_ms, const korvane::GraphSamplePtr& graph_sample,
                     const korvane::FilterIdsPtr& filter_ids, const korvane::TimeCountsPtr& time_counts);

protected:
    void run() override;
    // One run; tests replace it to hold a run at a chosen point.
    virtual StatsRunResult compute_run(DatabaseManager* db, const StatsFilter& filter,
                                       const StatsSettingsSnapshot& settings, bool force_full_scan,
                                       const StatsRun::AbortCheck& is_aborted);

private slots:
    void _on_run_result(quint64 generation, const QString& html, const korvane::StatHighlights& highlights,
                        qint64 total, double mean_ms, const korvane::GraphSamplePtr& graph_sample,
                        const korvane::FilterIdsPtr& filter_ids, const korvane::TimeCountsPtr& time_counts);

private:
    DatabaseManager* _db;
    mutable std::mutex _mutex;
    // Inputs, under _mutex.
    double _start_ts = 0.0;
    double _end_ts;
    CubeSizeCode _cube_size_filter = 0;
    std::string _session_filter;
    StatsSettingsSnapshot _settings;
    bool _force_full_scan = false;
    bool _abort = false;
    std::optional<KeptPageData> _offered_page_data;
    std::atomic<bool> _keeps_time_counts{false};
    // True from a start() until run() has decided to return; under _mutex.
    bool _loop_alive = false;
    std::atomic<std::uint64_t> _generation{0};
    Figures _last_figures;
    // The page data of the last completed run, for the next run to extend; only
    // the worker's loop (compute_run) touches it.
    std::optional<KeptPageData> _kept_page_data;
};

}  // namespace korvane

Q_DECLARE_METATYPE(korvane::StatHighlights)
Q_DECLARE_METATYPE(std::vector<korvane::SolveData>)
Q_DECLARE_METATYPE(korvane::GraphSamplePtr)
Q_DECLARE_METATYPE(korvane::FilterIdsPtr)
Q_DECLARE_METATYPE(korvane::TimeCountsPtr)
