// Timer solves (`solves`) and the best-average cache (`stats_cache`).
#pragma once

#include "core/solve_data.h"
#include "storage/solve_records.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <functional>
#include <vector>

namespace korvane {

class Clock;
class ConnectionPool;
class SolveAggregateCache;
class StatsCacheGuard;
class WalCheckpointer;
struct SchemaFacts;

// Every operation hands a database failure to its caller as DbError; the
// DatabaseManager front decides which of them print a line and return a
// neutral value instead. Filters: empty session = all sessions, size 0 = all
// sizes, start time 0 = no lower bound, an infinite end time = no upper bound.
// Every change of stored solves but an insert (penalty, deletes, renames)
// moves the statistics cache generation on.
class SolveStore {
public:
    SolveStore(ConnectionPool& connections, WalCheckpointer& checkpointer, const Clock& clock,
               const SchemaFacts& facts);
    ~SolveStore();

    std::int64_t add_solve(const SolveData& solve);
    void update_penalty(std::int64_t solve_id, Penalty penalty);
    void delete_solve(std::int64_t solve_id);
    void update_time(std::int64_t solve_id, std::int64_t time_ms);
    // One transaction each, however many ids (they are bound in chunks).
    void bulk_update_penalty(const std::vector<std::int64_t>& solve_ids, Penalty penalty);
    void bulk_update_session(const std::vector<std::int64_t>& solve_ids, const std::string& session_name);
    void bulk_delete_solves(const std::vector<std::int64_t>& solve_ids);
    void delete_session_solves_and_reindex(const std::string& session_name);
    void delete_all_solves();
    int bulk_insert_solves(const std::vector<BulkSolveRow>& rows);
    // Every solve of one session takes the other name, and the cache rows of
    // both names go, in one transaction.
    void rename_session_solves(const std::string& from, const std::string& to);

    // How a long period's read is cut into parts read at once, each on a thread
    // with a connection of its own: its id bounds, then its rows. Four cores
    // read the half million rows of half a year in about a third of the time
    // one does; below `min_span` ids one read on the calling thread is as quick
    // as starting the others. Tests take small periods through the parts.
    // A graph's sample of at least `min_sample` solves is read in parts too.
    struct PartedReads {
        std::size_t parts = 4;
        std::int64_t min_span = 65536;
        std::int64_t min_sample = 256;
    };
    void set_parted_reads(PartedReads parted) { _parted = parted; }

    std::vector<SolveData> get_all_solves();
    // Every solve in id order, one at a time, without holding them all or
    // building a SolveData (two text copies) for each. Outside a transaction of
    // the calling thread the rows are read on a thread of their own, a few
    // thousand ahead of `visit`; an exception from `visit` ends that read.
    void for_each_solve(const std::function<void(const SolveRowView&)>& visit);
    std::vector<SolveData> get_all_solves_lightweight(int limit);
    std::vector<SolveData> get_recent_solves_limited(int n, const std::string& session_name, CubeSizeCode cube_size);
    std::vector<SolveData> get_solves_for_sliding_window(const std::string& session_name, CubeSizeCode cube_size,
                                                         int limit);
    std::vector<SolveData> get_solves_for_time_range(const std::string& session_name, CubeSizeCode cube_size,
                                                     double start_time, double end_time);
    std::vector<SolveData> get_recent_solves_for_time_range(int limit, const std::string& session_name,
                                                            CubeSizeCode cube_size, double start_time,
                                                            double end_time);
    std::vector<SolveData> get_all_solves_for_full_scan(const std::string& session_name, CubeSizeCode cube_size);
    std::vector<SolveData> get_solves_by_id_range(std::int64_t start_id, int count, const std::string& session_name,
                                                  CubeSizeCode cube_size);
    std::optional<SolveData> get_solve_by_time(std::int64_t time_ms, const std::string& session_name,
                                               CubeSizeCode cube_size);
    // The solves of these ids that are stored, in id order.
    std::vector<SolveData> get_solves_by_ids(const std::vector<std::int64_t>& solve_ids);
    // (id, raw time, penalty) of every solve of the filter, in id order.
    std::vector<SolveGraphRow> get_solve_times(const std::string& session_name = "", CubeSizeCode cube_size = 0,
                                               double start_time = 0, double end_time = NO_END_TIME,
                                               const ReadAbortCheck& abort = {});
    // The same with the aggregates of those rows (what get_basic_stats_sql
    // gives for the filter, and keeps as it does for a whole filter), from one
    // read: a period's run needs both, as does a run that searches every solve.
    SolveTimesWithStats get_solve_times_with_stats(const std::string& session_name, CubeSizeCode cube_size,
                                                   double start_time, double end_time,
                                                   const ReadAbortCheck& abort = {});
    // The same for the `limit` newest solves of the filter, oldest first.
    std::vector<SolveGraphRow> get_recent_solve_times(int limit, const std::string& session_name = "",
                                                      CubeSizeCode cube_size = 0, const ReadAbortCheck& abort = {});
    // The same, ending once `older` solves with an id up to `after_id` are
    // read: the solves after that id and the `older` ones before them, at most `limit`.
    std::vector<SolveGraphRow> get_recent_solve_times_after(int limit, std::int64_t after_id, int older,
                                                            const std::string& session_name, CubeSizeCode cube_size,
                                                            const ReadAbortCheck& abort = {});
    // The ids of every solve of a session and size filter, ascending; a long
    // read comes in parts at once (PartedReads), each with a connection of its
    // own, outside a transaction of the calling thread.
    std::vector<std::int64_t> get_filter_ids(const std::string& session_name, CubeSizeCode cube_size,
                                             const ReadAbortCheck& abort = {});
    // The ids of the filter's solves after `after_id`, ascending: what joined a
    // filter since a caller read its ids (solves only ever join with a larger id).
    std::vector<std::int64_t> get_filter_ids_after(const std::string& session_name, CubeSizeCode cube_size,
                                                   std::int64_t after_id, const ReadAbortCheck& abort = {});
    // The graph's sample of a filter whose ids (ascending, every one) the
    // caller holds: every sample_rate-th of them by position, as
    // get_solves_for_graph_filtered keeps them, read by id.
    std::vector<SolveGraphRow> get_graph_sample_of_ids(const std::vector<std::int64_t>& ids, int sample_rate);
    std::vector<SolveGraphRow> get_solves_for_graph_filtered(const std::string& session_name, CubeSizeCode cube_size,
                                                             double start_time, double end_time, int sample_rate);
    // The aggregates of a filter. A whole filter's (no period, outside an open
    // transaction) are kept: in memory, brought up to date by the solves stored since, and in
    // the file beside the best-window rows with the filter's largest id, for a
    // handle without a set while that id is the filter's. A kept row that
    // cannot be read or written costs a full read, never a failure.
    BasicStats get_basic_stats_sql(const std::string& session_name, CubeSizeCode cube_size, double start_time,
                                   double end_time, const ReadAbortCheck& abort = {});
    // Reads the whole filter's solves into the handle's kept aggregates unless they are
    // there: a read that took the file's row instead (a new process) leaves none, and
    // the first read after a new solve would then read every solve for the median.
    // Does nothing inside a transaction of this thread; an abort ends it with ReadAborted.
    void keep_aggregates_of(const std::string& session_name, CubeSizeCode cube_size, const ReadAbortCheck& abort);
    std::int64_t get_total_count(const std::string& session_name, CubeSizeCode cube_size, double start_time,
                                 double end_time);
    std::int64_t get_max_solve_id(const std::string& session_name, CubeSizeCode cube_size);
    // Whether every solve of the session and size (at least one) lies in the
    // period: the period then holds the same solves as the filter without it.
    // Answered from the ends of the filter's timestamp index; a session without a
    // size has none, and is answered false without a read.
    bool period_holds_every_solve(const std::string& session_name, CubeSizeCode cube_size, double start_time,
                                  double end_time);
    std::vector<std::string> get_session_names();
    std::int64_t get_solve_count();
    // Whether the file holds more than `n` solves; walks at most n + 1 rows, where
    // a count walks them all.
    bool holds_more_solves_than(std::int64_t n);
    // Rows whose session name is exactly this one (an empty name is a name here, not "all").
    std::int64_t count_session_solves(const std::string& session_name);
    // The solves of a whole filter from its stored aggregates and the few solves stored
    // after them; absent without such a row or with more than STORED_COUNT_WALK since (never
    // a walk of the whole filter).
    static constexpr std::int64_t STORED_COUNT_WALK = 2000;
    std::optional<std::int64_t> stored_filter_count(const std::string& session_name, CubeSizeCode cube_size);

    std::optional<CachedStat> get_cached_stat(const std::string& session_name, CubeSizeCode cube_size,
                                              const std::string& stat_key);
    // The time of writing comes from the clock.
    void save_cached_stat(const std::string& session_name, CubeSizeCode cube_size, const std::string& stat_key,
                          std::optional<std::int64_t> value, std::int64_t last_solve_id,
                          std::optional<std::int64_t> best_start_id);
    // Moves on with every edit that can leave a cache row stale (see stats_cache_guard.h).
    std::uint64_t stats_cache_generation() const;
    // save_cached_stat, but only while the generation is still `generation`;
    // returns whether the row was written.
    bool save_cached_stat_if_unchanged(std::uint64_t generation, const std::string& session_name,
                                       CubeSizeCode cube_size, const std::string& stat_key,
                                       std::optional<std::int64_t> value, std::int64_t last_solve_id,
                                       std::optional<std::int64_t> best_start_id = std::nullopt);
    bool has_full_scan_cache(const std::string& session_name, CubeSizeCode cube_size, const std::string& stat_key);
    void clear_stats_cache(const std::string& session_name, CubeSizeCode cube_size);
    void invalidate_cache(const std::optional<std::string>& session_name, std::optional<CubeSizeCode> cube_size);

private:
    // A period's rows for get_solve_times, read in parts where it is long.
    std::vector<SolveGraphRow> _period_solve_times(const std::string& session_name, CubeSizeCode cube_size,
                                                   double start_time, double end_time, const ReadAbortCheck& abort);
    // The rows of the filter (and period) with ids in [low, high], read in parts
    // where the span is long; `scan` reads them by the table rather than an index.
    std::vector<SolveGraphRow> _solve_times_over_ids(const std::string& session_name, CubeSizeCode cube_size,
                                                     double start_time, double end_time, bool scan, std::int64_t low,
                                                     std::int64_t high, const ReadAbortCheck& abort);
    // get_basic_stats_sql with the cache generation read before the first read, and
    // with the filter's rows where the caller has read them (else they are read here).
    BasicStats _basic_stats(const std::string& session_name, CubeSizeCode cube_size, double start_time,
                            double end_time, const ReadAbortCheck& abort, std::uint64_t generation,
                            const std::vector<SolveGraphRow>* rows_read);
    // The smallest and largest id of the period's solves, absent without one.
    std::optional<std::pair<std::int64_t, std::int64_t>> _period_id_bounds(const std::string& session_name,
                                                                           CubeSizeCode cube_size, double start_time,
                                                                           double end_time,
                                                                           const ReadAbortCheck& abort);

    ConnectionPool& _connections;
    PartedReads _parted;
    WalCheckpointer& _checkpointer;
    const Clock& _clock;
    const SchemaFacts& _facts;
    // Shared with every other handle on the same file.
    std::shared_ptr<StatsCacheGuard> _cache_guard;
    // The aggregates of whole filters read before (solve_aggregates.h).
    std::unique_ptr<SolveAggregateCache> _aggregates;
};

}  // namespace korvane
