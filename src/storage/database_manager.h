#pragma once

#include "core/clock_fwd.h"
#include "core/solve_data.h"
#include "storage/algorithm_records.h"
#include "storage/move_codec.h"
#include "storage/replay_records.h"
#include "storage/solve_csv.h"
#include "storage/solve_csv_import.h"
#include "storage/solve_log_records.h"
#include "storage/solve_records.h"

#include <QByteArray>
#include <QString>

#include <nlohmann/json_fwd.hpp>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <functional>
#include <vector>

namespace korvane {

class AlgorithmStore;
class BattleReplayStore;
class ConnectionPool;
class GraphicSolveStore;
class SolveCsvStore;
class SolveLogStore;
class SolveBulkRun;
class SolveStore;
class TimeAttackStore;
struct BattleReplaySummary;
class WalCheckpointer;
struct SchemaFacts;

// A handle on one SQLite file of the program: the front of its stores (timer
// solves and the statistics cache, time-attack sessions and logs, graphic
// solves, battle replays, CSV). The thread that constructs the handle (the GUI
// thread) owns its main connection; every other thread that calls an operation
// gets a connection of its own, closed when that thread ends.
//
// Failures. Every operation hands a database failure to its caller as DbError,
// never as another exception type, except the operations marked "Reports:"
// below: those print their one console line and return the neutral value
// given there (an operation returning bool returns false). Operations marked
// "Quiet:" return their neutral value without a line. Callers change what they
// hold in memory only after an operation reported success.
class DatabaseManager {
public:
    // db_type: "timer", "replay", "algdb" or "all". An empty file name picks the
    // type's default file. Creates the tables and migrates older files; throws
    // DbError when the file cannot be opened or a table cannot be created.
    // Operations that stamp a time take it from `clock`, which must outlive the handle.
    explicit DatabaseManager(const QString& db_filename = QString(), const std::string& db_type = "all",
                             const Clock& clock = system_clock());
    ~DatabaseManager();
    DatabaseManager(const DatabaseManager&) = delete;
    DatabaseManager& operator=(const DatabaseManager&) = delete;

    const std::string& db_type() const { return _db_type; }
    const QString& DB_FILENAME() const { return _db_filename; }

    // Whether the GUI-thread connection is open (false after close(), until the
    // next operation on the GUI thread opens it again). GUI thread only.
    bool is_open() const;
    // Closes the GUI-thread connection when called on the GUI thread, and the
    // calling thread's own connection when it has one.
    void close();
    // Whether opening the file left index work for later (a large file of an earlier
    // version: see SchemaFacts::deferred_index_work).
    bool has_deferred_index_work() const;
    // Starts that work on a thread of its own (the program does once its window is up);
    // reads meanwhile give the same rows, some more slowly. A busy file is tried again
    // every second. The handle stops and waits for it when it is destroyed. Failures
    // print one line, "[Storage] Index upkeep failed: {e}". Does nothing when there is
    // no work or it has started.
    void start_deferred_index_work();
    // Waits until that work has ended (for tests and benches).
    void wait_for_deferred_index_work();
    // Runs the checkpoints that bulk operations leave behind (see wal_checkpointer.h).
    WalCheckpointer& wal_checkpointer() { return *_checkpointer; }
    // The connections behind the handle; only storage code can use them.
    ConnectionPool& connection_pool() { return *_connections; }

    // The stores behind this handle. The operations declared below are the ones callers
    // across the program share; the rest are asked of the store that owns them.
    SolveStore& solves() { return *_solves; }
    SolveLogStore& solve_log() { return *_solve_log; }
    TimeAttackStore& time_attack() { return *_time_attack; }
    GraphicSolveStore& graphic_solves() { return *_graphic_solves; }
    BattleReplayStore& battle_replays() { return *_battle_replays; }
    AlgorithmStore& algorithms() { return *_algorithms; }

    // The stored move list codec (see move_codec.h).
    static QByteArray _encode_moves(const nlohmann::json& moves) { return encode_moves(moves); }
    static QByteArray _encode_moves(const std::vector<ReplayMove>& moves) { return encode_moves(moves); }
    static std::vector<ReplayMove> _decode_moves(const QByteArray& stored) { return decode_moves(stored); }
    static const std::map<std::string, int, std::less<>>& _MOVE_ID_MAP() { return move_id_map(); }
    static const std::array<std::string, 256>& _MOVE_ID_REVERSE() { return move_id_reverse(); }

    // ---- Timer solves and the statistics cache (solve_store.h)
    // Filters: empty session = all sessions, size 0 = all sizes, start time 0 =
    // no lower bound, an infinite end time = no upper bound.
    std::int64_t add_solve(const SolveData& solve);
    void update_penalty(std::int64_t solve_id, Penalty penalty);
    // Reports: "Delete Error: {e}", false. True also for an id that is not stored.
    bool delete_solve(std::int64_t solve_id);
    // Reports: "Bulk Delete Error: {e}", false; nothing is deleted then.
    bool bulk_delete_solves(const std::vector<std::int64_t>& solve_ids);
    // Reports: "Delete Session Error: {e}", false; nothing is deleted then.
    bool delete_session_solves_and_reindex(const std::string& session_name);
    // Reports: "Delete All Solves Error: {e}", false; nothing is deleted then.
    bool delete_all_solves();
    // Reports: "Bulk Insert Error: {e}", 0; nothing is inserted then.
    int bulk_insert_solves(const std::vector<BulkSolveRow>& rows);
    // A long run of batches in one open transaction, a savepoint per batch
    // (see solve_bulk_run.h). Use it on the calling thread only. expected_rows:
    // the rows the caller means to add, 0 when unknown.
    std::unique_ptr<SolveBulkRun> begin_bulk_solve_run(std::int64_t expected_rows = 0);

    std::vector<SolveData> get_all_solves();
    std::vector<SolveData> get_all_solves_lightweight(int limit = 1000);
    std::vector<SolveData> get_recent_solves_limited(int n, const std::string& session_name = "",
                                                     CubeSizeCode cube_size = 0);
    std::vector<SolveData> get_solves_for_sliding_window(int n, const std::string& session_name = "",
                                                         CubeSizeCode cube_size = 0, int limit = 10000);
    std::vector<SolveData> get_solves_for_time_range(const std::string& session_name = "", CubeSizeCode cube_size = 0,
                                                     double start_time = 0, double end_time = NO_END_TIME);
    std::vector<SolveData> get_recent_solves_for_time_range(int limit, const std::string& session_name = "",
                                                            CubeSizeCode cube_size = 0, double start_time = 0,
                                                            double end_time = NO_END_TIME);
    std::vector<SolveData> get_all_solves_for_full_scan(const std::string& session_name = "",
                                                        CubeSizeCode cube_size = 0);
    std::vector<SolveData> get_solves_by_id_range(std::int64_t start_id, int count,
                                                  const std::string& session_name = "", CubeSizeCode cube_size = 0);
    // The flag does not change the result: best and worst share the lookup.
    std::optional<SolveData> get_solve_by_time(std::int64_t time_ms, const std::string& session_name = "",
                                               CubeSizeCode cube_size = 0, bool is_worst = false);
    // (id, raw time, penalty) of the filter in id order; with a rate above 1
    // only the first solve of the filter and every rate-th one after it.
    std::vector<SolveGraphRow> get_solves_for_graph_filtered(const std::string& session_name = "",
                                                             CubeSizeCode cube_size = 0, double start_time = 0,
                                                             double end_time = NO_END_TIME, int sample_rate = 1);
    // Reads every row of the filter, unless aggregates kept from before are
    // current (solve_store.h); an abort check stops it as above.
    BasicStats get_basic_stats_sql(const std::string& session_name = "", CubeSizeCode cube_size = 0,
                                   double start_time = 0, double end_time = NO_END_TIME,
                                   const ReadAbortCheck& abort = {});
    std::int64_t get_total_count(const std::string& session_name = "", CubeSizeCode cube_size = 0,
                                 double start_time = 0, double end_time = NO_END_TIME);
    std::int64_t get_max_solve_id(const std::string& session_name = "", CubeSizeCode cube_size = 0);
    std::vector<std::string> get_session_names();
    std::int64_t get_solve_count();

    std::optional<CachedStat> get_cached_stat(const std::string& session_name, CubeSizeCode cube_size,
                                              const std::string& stat_key);
    void save_cached_stat(const std::string& session_name, CubeSizeCode cube_size, const std::string& stat_key,
                          std::optional<std::int64_t> value, std::int64_t last_solve_id,
                          std::optional<std::int64_t> best_start_id = std::nullopt);
    // Quiet: false, so that the statistics thread recomputes the value.
    bool has_full_scan_cache(const std::string& session_name, CubeSizeCode cube_size, const std::string& stat_key);
    std::optional<std::int64_t> get_cached_stat_start_id(const std::string& session_name, CubeSizeCode cube_size,
                                                         const std::string& stat_key);
    // Empty session and size 0 mean "any" here.
    // Reports: "Error clearing stats cache: {e}", false.
    bool clear_stats_cache(const std::string& session_name = "", CubeSizeCode cube_size = 0);
    // Empty session and size 0 name the all-sessions and all-sizes filters here;
    // an absent argument means "any".
    void invalidate_cache(const std::optional<std::string>& session_name = std::nullopt,
                          std::optional<CubeSizeCode> cube_size = std::nullopt);

    // ---- Solve CSV export and import (solve_csv_store.h, layout in solve_csv.h)
    // Writes every solve in id order, then `unsaved` (solves that could not be
    // stored yet) in their order; false, with a "[CSV Export] Error: ..." line,
    // when the file cannot be written. A failure while reading the solves
    // reaches the caller.
    bool export_to_csv(const QString& file_name = QString::fromLatin1(DEFAULT_CSV_EXPORT_FILE),
                       const std::vector<SolveData>& unsaved = {});
    // Stores the file's solves in the session, all or none; returns how many.
    // Reports: "[CSV Import] Error: {e}", 0 (also for a file it cannot read).
    int import_from_csv(const QString& file_name, const std::string& session_name = DEFAULT_CSV_IMPORT_SESSION);
    // The same with what was passed over and why; callable from a worker thread,
    // which then works through its own connection. A store failure gives a
    // report with `failed` set and nothing stored.
    CsvImportReport import_csv_file(const QString& file_name, const std::string& session_name,
                                    CsvImportProgress* progress = nullptr);

    // ---- Time-attack sessions and logs (time_attack_store.h)
    // Sessions; an absent parent names a root.
    std::vector<TimeAttackSessionRow> get_ta_sessions_all();
    void create_ta_session(const std::string& name, std::optional<std::int64_t> parent_id = std::nullopt);
    void rename_ta_session(std::int64_t session_id, const std::string& new_name);
    void move_ta_session(std::int64_t session_id, std::optional<std::int64_t> new_parent_id);
    std::optional<std::int64_t> get_session_by_name(const std::string& name,
                                                    std::optional<std::int64_t> parent_id = std::nullopt);
    std::int64_t get_or_create_session(const std::string& name, std::optional<std::int64_t> parent_id = std::nullopt);
    // Logs. A save stores the log and its move list in one transaction.
    std::int64_t save_time_attack(std::int64_t session_id, double date, std::int64_t time_ms,
                                  const std::string& scramble, int penalty, const std::vector<StageSplit>& splits,
                                  const std::vector<ReplayMove>& moves, CubeSizeCode cube_size = 3,
                                  const std::optional<std::string>& notation_mode = std::nullopt);
    std::int64_t save_time_attack_extended(std::int64_t session_id, double date, std::int64_t time_ms,
                                           const std::string& scramble, int penalty,
                                           const std::vector<StageSplit>& splits,
                                           const std::vector<ReplayMove>& moves, const std::string& source = "manual",
                                           const std::optional<std::string>& cuber_name = std::nullopt,
                                           const std::optional<std::string>& competition = std::nullopt,
                                           CubeSizeCode cube_size = 3,
                                           const std::optional<std::string>& notation_mode = std::nullopt);
    std::vector<TimeAttackLogRow> get_ta_logs_in_session(std::int64_t session_id);
    std::vector<TimeAttackLogRow> get_ta_logs_in_session_extended(std::int64_t session_id);
    std::optional<TimeAttackLogDetails> get_ta_log_details(std::int64_t log_id);
    std::optional<TimeAttackLogDetails> get_ta_log_details_extended(std::int64_t log_id);
    void move_ta_log(std::int64_t log_id, std::int64_t target_session_id);
    void rename_ta_log(std::int64_t log_id, const std::optional<std::string>& cuber_name = std::nullopt,
                       const std::optional<std::string>& competition = std::nullopt);
    // Reads inside any transaction the caller holds open, and leaves it open.
    bool check_duplicate_ta_log(const std::string& scramble, std::int64_t time_ms);
    // Reports: "[Cleanup] Error: {e}", 0.
    int cleanup_orphan_ta_logs();

    // ---- Graphic-mode and online solve times (graphic_solve_store.h)
    // Filters: empty text and size 0 = any.
    // Reports: "Error saving graphic solve: {e}", -1.
    std::int64_t add_graphic_solve(std::int64_t time_ms, const std::string& scramble = "", CubeSizeCode cube_size = 3,
                                   const std::string& source = "solo", int penalty = 0);
    // Reports: "Error loading graphic solves: {e}", an empty list.
    std::vector<GraphicSolveRow> get_graphic_solves(const std::string& source = "", CubeSizeCode cube_size = 0,
                                                    const std::string& session_name = "",
                                                    bool exclude_benchmark = false);
    // Reports: "Graphic Bulk Insert Error: {e}", 0; nothing is inserted then.
    int bulk_insert_graphic_solves(const std::vector<BulkGraphicSolveRow>& rows);
    // Whether a row was deleted. Reports: "Error deleting graphic solve: {e}", false.
    bool delete_graphic_solve(std::int64_t solve_id);
    // Sets the GraphicPenalty code (0, 2 or -1) of every listed row, all in one
    // transaction; true once it is committed. Reports: "Error updating graphic
    // solve status: {e}", false; no row is changed then.
    bool update_graphic_solves_penalty(const std::vector<std::int64_t>& solve_ids, int penalty);
    // Deletes every listed row in one transaction; true once it is committed.
    // Reports: "Error deleting graphic solve: {e}", false; nothing is deleted then.
    bool delete_graphic_solves(const std::vector<std::int64_t>& solve_ids);
    // Mean raw time of the non-DNF rows; 0.0 when there are none. Quiet: 0.0.
    double get_graphic_average_time(CubeSizeCode cube_size = 0, bool exclude_benchmark = true);
    // The same mean, or nothing when the read fails, for a caller that tells "no solves"
    // apart from "no answer". Quiet: nothing.
    std::optional<double> read_graphic_average_time(CubeSizeCode cube_size = 0, bool exclude_benchmark = true);

    // ---- Stored online battles (battle_replay_store.h)
    // A battle with the date, room and scramble of a stored one (or an undated one with
    // its record) is not stored again; its id is returned, and *added says whether a row
    // was added. Reports: "Error saving battle replay: {e}", -1.
    std::int64_t save_battle_replay(const StoredBattleReplay& replay);
    std::int64_t save_battle_replay(const StoredBattleReplay& replay,
                                    const std::optional<nlohmann::ordered_json>& results, bool* added = nullptr);
    // The battle record's map form, unpacked from its compressed form.
    // Reports: "Error loading battle replay: {e}", absent.
    std::optional<nlohmann::ordered_json> load_battle_replay(std::int64_t replay_id);
    // Reports: "Error loading battle replay list: {e}", an empty list.
    std::vector<BattleReplaySummary> get_battle_replay_list(int limit = 50);
    // One stored battle as the list shows it, found by id however old it is;
    // absent when there is no such row. Reports: "Error loading battle replay: {e}", absent.
    std::optional<BattleReplaySummary> get_battle_replay_summary(std::int64_t replay_id);
    // Whether a row was deleted. Reports: "Error deleting battle replay: {e}", false.
    bool delete_battle_replay(std::int64_t replay_id);

    // ---- Algorithm database (algorithm_store.h, records in algorithm_records.h)
    // Each writing operation is one transaction: after a failure nothing of it
    // stays. alg_add and alg_update throw AlgKeyConflict (a DbError) when a
    // category of a collection would hold the same name and moves twice.
    std::vector<AlgRecord> alg_get_all(const std::string& cube_size, const std::string& method,
                                       const std::string& category, const std::string& collection_name = "default");
    // Returns the new row's id; it goes after the highest sort order of its category.
    std::int64_t alg_add(const std::string& cube_size, const std::string& method, const std::string& category,
                         const std::string& name, const std::string& moves,
                         const std::optional<MoveColorRuns>& colors = std::nullopt, const std::string& note = "",
                         const std::string& collection_name = "default");
    // Absent fields stay; empty colours clear the stored ones.
    void alg_update(std::int64_t alg_id, const std::optional<std::string>& name = std::nullopt,
                    const std::optional<std::string>& moves = std::nullopt,
                    const std::optional<MoveColorRuns>& colors = std::nullopt,
                    const std::optional<std::string>& note = std::nullopt);
    void alg_delete(std::int64_t alg_id);
    // Records whose key is already stored are left out without a word.
    void alg_bulk_insert(const std::vector<AlgCollectionRecord>& algorithms,
                         const std::string& collection_name = "default");
    // Empty filters count across that level.
    std::int64_t alg_count(const std::string& cube_size = "", const std::string& method = "",
                           const std::string& category = "", const std::string& collection_name = "default");
    void alg_swap_sort_order(std::int64_t alg_id_a, std::int64_t alg_id_b);
    std::vector<std::string> alg_get_collections();
    void alg_delete_collection(const std::string& collection_name);
    std::vector<AlgCollectionRecord> alg_export_collection(const std::string& collection_name = "default");
    // The records of a collection file, any JSON values; see algorithm_store.h
    // for what is skipped and how the rows are numbered.
    AlgImportCounts alg_import_collection(const std::vector<AlgFileRecord>& algorithms,
                                          const std::string& collection_name,
                                          const std::optional<std::string>& merge_into = std::nullopt);

private:
    std::string _db_type;
    QString _db_filename;
    std::unique_ptr<ConnectionPool> _connections;
    std::unique_ptr<WalCheckpointer> _checkpointer;
    std::unique_ptr<SchemaFacts> _facts;
    std::unique_ptr<SolveStore> _solves;
    std::unique_ptr<SolveCsvStore> _csv;
    std::unique_ptr<SolveLogStore> _solve_log;
    std::unique_ptr<TimeAttackStore> _time_attack;
    std::unique_ptr<GraphicSolveStore> _graphic_solves;
    std::unique_ptr<BattleReplayStore> _battle_replays;
    std::unique_ptr<AlgorithmStore> _algorithms;
    struct DeferredIndexWork;
    std::unique_ptr<DeferredIndexWork> _index_work;
};

}  // namespace korvane
