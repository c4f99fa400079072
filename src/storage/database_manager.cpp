#include "storage/database_manager.h"

#include "core/console.h"
#include "core/data_paths.h"
#include "core/db_error.h"
#include "storage/algorithm_store.h"
#include "storage/battle_replay_store.h"
#include "storage/connection_pool.h"
#include "storage/graphic_solve_store.h"
#include "storage/schema_ladder.h"
#include "storage/solve_bulk_run.h"
#include "storage/solve_csv_store.h"
#include "storage/solve_log_store.h"
#include "storage/solve_store.h"
#include "storage/time_attack_store.h"
#include "storage/wal_checkpointer.h"

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Exception.h>
#include <sqlite3.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace korvane {

namespace {

// The operations that report their own failures: one console line, "{prefix}{e}",
// and the neutral value.
template <typename T, typename F>
T reported(const char* prefix, T neutral, F&& body) {
    try {
        return body();
    } catch (const std::exception& e) {
        console_line(std::string(prefix) + e.what());
        return neutral;
    }
}

template <typename F>
bool reported_ok(const char* prefix, F&& body) {
    return reported(prefix, false, [&] {
        body();
        return true;
    });
}

template <typename T, typename F>
T quiet(T neutral, F&& body) {
    try {
        return body();
    } catch (const std::exception&) {
        return neutral;
    }
}

}  // namespace

DatabaseManager::DatabaseManager(const QString& db_filename, const std::string& db_type, const Clock& clock)
    : _db_type(db_type) {
    if (_db_type != "timer" && _db_type != "replay" && _db_type != "algdb" && _db_type != "all")
        throw DbError("unknown database type " + _db_type);
    if (!db_filename.isEmpty())
        _db_filename = db_filename;
    else if (_db_type == "replay")
        _db_filename = DB_FILENAME_REPLAY();
    else if (_db_type == "algdb")
        _db_filename = DB_FILENAME_ALGDB();
    else
        _db_filename = DB_FILENAME_TIMER();

    _connections = std::make_unique<ConnectionPool>(_db_filename);
    _checkpointer = std::make_unique<WalCheckpointer>(_db_filename);
    try {
        _facts = std::make_unique<SchemaFacts>(run_schema_ladder(_connections->get(), _db_type, _db_filename));
    } catch (const SQLite::Exception& e) {
        throw DbError("cannot create the tables of " + _db_filename.toStdString() + ": " + e.what());
    }
    _solves = std::make_unique<SolveStore>(*_connections, *_checkpointer, clock, *_facts);
    _csv = std::make_unique<SolveCsvStore>(*_connections, *_checkpointer, clock);
    _solve_log = std::make_unique<SolveLogStore>(*_connections);
    _time_attack = std::make_unique<TimeAttackStore>(*_connections, *_facts);
    _graphic_solves = std::make_unique<GraphicSolveStore>(*_connections, clock);
    _battle_replays = std::make_unique<BattleReplayStore>(*_connections, clock);
    _algorithms = std::make_unique<AlgorithmStore>(*_connections, clock);
}

// The thread of the index work left by the schema ladder. Its statements can take a
// second or more on a large file, so a stop interrupts the one running.
struct DatabaseManager::DeferredIndexWork {
    std::thread thread;
    std::mutex mutex;
    std::condition_variable wake;
    bool stop = false;
    sqlite3* running = nullptr;  // the thread's connection while it works; under mutex

    void request_stop() {
        std::lock_guard<std::mutex> lock(mutex);
        stop = true;
        if (running) sqlite3_interrupt(running);
        wake.notify_all();
    }
    ~DeferredIndexWork() {
        request_stop();
        if (thread.joinable()) thread.join();
    }
};

DatabaseManager::~DatabaseManager() { _index_work.reset(); }

bool DatabaseManager::has_deferred_index_work() const { return !_facts->deferred_index_work.empty(); }

void DatabaseManager::start_deferred_index_work() {
    if (_index_work || _facts->deferred_index_work.empty()) return;
    _index_work = std::make_unique<DeferredIndexWork>();
    DeferredIndexWork& work = *_index_work;
    work.thread = std::thread([this, &work] {
        constexpr int ATTEMPTS = 120;
        try {
            SQLite::Database& db = _connections->get();
            {
                std::lock_guard<std::mutex> lock(work.mutex);
                if (work.stop) return;
                work.running = db.getHandle();
            }
            const auto stopped = [&work] {
                std::lock_guard<std::mutex> lock(work.mutex);
                return work.stop;
            };
            for (int attempt = 1;; ++attempt) {
                try {
                    run_deferred_index_work(db, stopped);
                    break;
                } catch (const SQLite::Exception& e) {
                    const int code = e.getErrorCode() & 0xff;
                    if ((code != SQLITE_BUSY && code != SQLITE_LOCKED) || attempt == ATTEMPTS) throw;
                }
                // The start-up check of the file holds its write lock until it has read it.
                std::unique_lock<std::mutex> lock(work.mutex);
                if (work.wake.wait_for(lock, std::chrono::seconds(1), [&work] { return work.stop; })) break;
            }
        } catch (const std::exception& e) {
            std::lock_guard<std::mutex> lock(work.mutex);
            if (!work.stop) console_line(std::string("[Storage] Index upkeep failed: ") + e.what());
        }
        std::lock_guard<std::mutex> lock(work.mutex);
        work.running = nullptr;
    });
}

void DatabaseManager::wait_for_deferred_index_work() {
    if (_index_work && _index_work->thread.joinable()) _index_work->thread.join();
}

bool DatabaseManager::is_open() const { return _connections->connection() != nullptr; }

void DatabaseManager::close() {
    // Its connection would keep the file open (a cleanup waits for every connection).
    _index_work.reset();
    _connections->close();
}

// ---- Timer solves and the statistics cache

std::int64_t DatabaseManager::add_solve(const SolveData& solve) { return _solves->add_solve(solve); }

void DatabaseManager::update_penalty(std::int64_t solve_id, Penalty penalty) {
    _solves->update_penalty(solve_id, penalty);
}

bool DatabaseManager::delete_solve(std::int64_t solve_id) {
    return reported_ok("Delete Error: ", [&] { _solves->delete_solve(solve_id); });
}

bool DatabaseManager::bulk_delete_solves(const std::vector<std::int64_t>& solve_ids) {
    return reported_ok("Bulk Delete Error: ", [&] { _solves->bulk_delete_solves(solve_ids); });
}

bool DatabaseManager::delete_session_solves_and_reindex(const std::string& session_name) {
    return reported_ok("Delete Session Error: ", [&] { _solves->delete_session_solves_and_reindex(session_name); });
}

bool DatabaseManager::delete_all_solves() {
    return reported_ok("Delete All Solves Error: ", [&] { _solves->delete_all_solves(); });
}

int DatabaseManager::bulk_insert_solves(const std::vector<BulkSolveRow>& rows) {
    return reported("Bulk Insert Error: ", 0, [&] { return _solves->bulk_insert_solves(rows); });
}

std::unique_ptr<SolveBulkRun> DatabaseManager::begin_bulk_solve_run(std::int64_t expected_rows) {
    return std::make_unique<SolveBulkRun>(*_connections, *_checkpointer, expected_rows);
}

std::vector<SolveData> DatabaseManager::get_all_solves() { return _solves->get_all_solves(); }

std::vector<SolveData> DatabaseManager::get_all_solves_lightweight(int limit) {
    return _solves->get_all_solves_lightweight(limit);
}

std::vector<SolveData> DatabaseManager::get_recent_solves_limited(int n, const std::string& session_name,
                                                                  CubeSizeCode cube_size) {
    return _solves->get_recent_solves_limited(n, session_name, cube_size);
}

std::vector<SolveData> DatabaseManager::get_solves_for_sliding_window(int /*n*/, const std::string& session_name,
                                                                      CubeSizeCode cube_size, int limit) {
    return _solves->get_solves_for_sliding_window(session_name, cube_size, limit);
}

std::vector<SolveData> DatabaseManager::get_solves_for_time_range(const std::string& session_name,
                                                                  CubeSizeCode cube_size, double start_time,
                                                                  double end_time) {
    return _solves->get_solves_for_time_range(session_name, cube_size, start_time, end_time);
}

std::vector<SolveData> DatabaseManager::get_recent_solves_for_time_range(int limit, const std::string& session_name,
                                                                         CubeSizeCode cube_size, double start_time,
                                                                         double end_time) {
    return _solves->get_recent_solves_for_time_range(limit, session_name, cube_size, start_time, end_time);
}

std::vector<SolveData> DatabaseManager::get_all_solves_for_full_scan(const std::string& session_name,
                                                                     CubeSizeCode cube_size) {
    return _solves->get_all_solves_for_full_scan(session_name, cube_size);
}

std::vector<SolveData> DatabaseManager::get_solves_by_id_range(std::int64_t start_id, int count,
                                                               const std::string& session_name,
                                                               CubeSizeCode cube_size) {
    return _solves->get_solves_by_id_range(start_id, count, session_name, cube_size);
}

std::optional<SolveData> DatabaseManager::get_solve_by_time(std::int64_t time_ms, const std::string& session_name,
                                                            CubeSizeCode cube_size, bool /*is_worst*/) {
    return _solves->get_solve_by_time(time_ms, session_name, cube_size);
}

std::vector<SolveGraphRow> DatabaseManager::get_solves_for_graph_filtered(const std::string& session_name,
                                                                          CubeSizeCode cube_size, double start_time,
                                                                          double end_time, int sample_rate) {
    return _solves->get_solves_for_graph_filtered(session_name, cube_size, start_time, end_time, sample_rate);
}

BasicStats DatabaseManager::get_basic_stats_sql(const std::string& session_name, CubeSizeCode cube_size,
                                                double start_time, double end_time, const ReadAbortCheck& abort) {
    return _solves->get_basic_stats_sql(session_name, cube_size, start_time, end_time, abort);
}

std::int64_t DatabaseManager::get_total_count(const std::string& session_name, CubeSizeCode cube_size,
                                              double start_time, double end_time) {
    return _solves->get_total_count(session_name, cube_size, start_time, end_time);
}

std::int64_t DatabaseManager::get_max_solve_id(const std::string& session_name, CubeSizeCode cube_size) {
    return _solves->get_max_solve_id(session_name, cube_size);
}

std::vector<std::string> DatabaseManager::get_session_names() { return _solves->get_session_names(); }

std::int64_t DatabaseManager::get_solve_count() { return _solves->get_solve_count(); }

std::optional<CachedStat> DatabaseManager::get_cached_stat(const std::string& session_name, CubeSizeCode cube_size,
                                                           const std::string& stat_key) {
    return _solves->get_cached_stat(session_name, cube_size, stat_key);
}

void DatabaseManager::save_cached_stat(const std::string& session_name, CubeSizeCode cube_size,
                                       const std::string& stat_key, std::optional<std::int64_t> value,
                                       std::int64_t last_solve_id, std::optional<std::int64_t> best_start_id) {
    _solves->save_cached_stat(session_name, cube_size, stat_key, value, last_solve_id, best_start_id);
}

bool DatabaseManager::has_full_scan_cache(const std::string& session_name, CubeSizeCode cube_size,
                                          const std::string& stat_key) {
    return quiet(false, [&] { return _solves->has_full_scan_cache(session_name, cube_size, stat_key); });
}

std::optional<std::int64_t> DatabaseManager::get_cached_stat_start_id(const std::string& session_name,
                                                                      CubeSizeCode cube_size,
                                                                      const std::string& stat_key) {
    const auto row = _solves->get_cached_stat(session_name, cube_size, stat_key);
    if (!row) return std::nullopt;
    return row->best_start_id;
}

bool DatabaseManager::clear_stats_cache(const std::string& session_name, CubeSizeCode cube_size) {
    return reported_ok("Error clearing stats cache: ", [&] { _solves->clear_stats_cache(session_name, cube_size); });
}

void DatabaseManager::invalidate_cache(const std::optional<std::string>& session_name,
                                       std::optional<CubeSizeCode> cube_size) {
    _solves->invalidate_cache(session_name, cube_size);
}

// ---- The Stats tab's solve log

// ---- CSV

bool DatabaseManager::export_to_csv(const QString& file_name, const std::vector<SolveData>& unsaved) {
    return _csv->export_to_csv(file_name, unsaved);
}

int DatabaseManager::import_from_csv(const QString& file_name, const std::string& session_name) {
    // Nothing of the file stays stored after a failure.
    return reported("[CSV Import] Error: ", 0, [&] { return _csv->import_from_csv(file_name, session_name); });
}

CsvImportReport DatabaseManager::import_csv_file(const QString& file_name, const std::string& session_name,
                                                 CsvImportProgress* progress) {
    CsvImportReport failed;
    failed.failed = true;
    return reported("[CSV Import] Error: ", failed,
                    [&] { return _csv->import_csv_file(file_name, session_name, progress); });
}

// ---- Time-attack sessions and logs

std::vector<TimeAttackSessionRow> DatabaseManager::get_ta_sessions_all() { return _time_attack->get_ta_sessions_all(); }

void DatabaseManager::create_ta_session(const std::string& name, std::optional<std::int64_t> parent_id) {
    _time_attack->create_ta_session(name, parent_id);
}

void DatabaseManager::rename_ta_session(std::int64_t session_id, const std::string& new_name) {
    _time_attack->rename_ta_session(session_id, new_name);
}

void DatabaseManager::move_ta_session(std::int64_t session_id, std::optional<std::int64_t> new_parent_id) {
    _time_attack->move_ta_session(session_id, new_parent_id);
}

std::optional<std::int64_t> DatabaseManager::get_session_by_name(const std::string& name,
                                                                 std::optional<std::int64_t> parent_id) {
    return _time_attack->get_session_by_name(name, parent_id);
}

std::int64_t DatabaseManager::get_or_create_session(const std::string& name, std::optional<std::int64_t> parent_id) {
    return _time_attack->get_or_create_session(name, parent_id);
}

std::int64_t DatabaseManager::save_time_attack(std::int64_t session_id, double date, std::int64_t time_ms,
                                               const std::string& scramble, int penalty,
                                               const std::vector<StageSplit>& splits,
                                               const std::vector<ReplayMove>& moves, CubeSizeCode cube_size,
                                               const std::optional<std::string>& notation_mode) {
    return _time_attack->save_time_attack(session_id, date, time_ms, scramble, penalty, splits, moves, cube_size,
                                          notation_mode);
}

std::int64_t DatabaseManager::save_time_attack_extended(
    std::int64_t session_id, double date, std::int64_t time_ms, const std::string& scramble, int penalty,
    const std::vector<StageSplit>& splits, const std::vector<ReplayMove>& moves, const std::string& source,
    const std::optional<std::string>& cuber_name, const std::optional<std::string>& competition,
    CubeSizeCode cube_size, const std::optional<std::string>& notation_mode) {
    return _time_attack->save_time_attack_extended(session_id, date, time_ms, scramble, penalty, splits, moves, source,
                                                   cuber_name, competition, cube_size, notation_mode);
}

std::vector<TimeAttackLogRow> DatabaseManager::get_ta_logs_in_session(std::int64_t session_id) {
    return _time_attack->get_ta_logs_in_session(session_id);
}

std::vector<TimeAttackLogRow> DatabaseManager::get_ta_logs_in_session_extended(std::int64_t session_id) {
    return _time_attack->get_ta_logs_in_session_extended(session_id);
}

std::optional<TimeAttackLogDetails> DatabaseManager::get_ta_log_details(std::int64_t log_id) {
    return _time_attack->get_ta_log_details(log_id);
}

std::optional<TimeAttackLogDetails> DatabaseManager::get_ta_log_details_extended(std::int64_t log_id) {
    return _time_attack->get_ta_log_details_extended(log_id);
}

void DatabaseManager::move_ta_log(std::int64_t log_id, std::int64_t target_session_id) {
    _time_attack->move_ta_log(log_id, target_session_id);
}

void DatabaseManager::rename_ta_log(std::int64_t log_id, const std::optional<std::string>& cuber_name,
                                    const std::optional<std::string>& competition) {
    _time_attack->rename_ta_log(log_id, cuber_name, competition);
}

bool DatabaseManager::check_duplicate_ta_log(const std::string& scramble, std::int64_t time_ms) {
    return _time_attack->check_duplicate_ta_log(scramble, time_ms);
}

int DatabaseManager::cleanup_orphan_ta_logs() {
    return reported("[Cleanup] Error: ", 0, [&] { return _time_attack->cleanup_orphan_ta_logs(); });
}

// ---- Graphic solves

std::int64_t DatabaseManager::add_graphic_solve(std::int64_t time_ms, const std::string& scramble,
                                                CubeSizeCode cube_size, const std::string& source, int penalty) {
    return reported("Error saving graphic solve: ", std::int64_t{-1},
                    [&] { return _graphic_solves->add_graphic_solve(time_ms, scramble, cube_size, source, penalty); });
}

std::vector<GraphicSolveRow> DatabaseManager::get_graphic_solves(const std::string& source, CubeSizeCode cube_size,
                                                                 const std::string& session_name,
                                                                 bool exclude_benchmark) {
    return reported("Error loading graphic solves: ", std::vector<GraphicSolveRow>{}, [&] {
        return _graphic_solves->get_graphic_solves(source, cube_size, session_name, exclude_benchmark);
    });
}

int DatabaseManager::bulk_insert_graphic_solves(const std::vector<BulkGraphicSolveRow>& rows) {
    return reported("Graphic Bulk Insert Error: ", 0, [&] { return _graphic_solves->bulk_insert_graphic_solves(rows); });
}

bool DatabaseManager::delete_graphic_solve(std::int64_t solve_id) {
    return reported("Error deleting graphic solve: ", false,
                    [&] { return _graphic_solves->delete_graphic_solve(solve_id); });
}

bool DatabaseManager::update_graphic_solves_penalty(const std::vector<std::int64_t>& solve_ids, int penalty) {
    return reported_ok("Error updating graphic solve status: ",
                       [&] { _graphic_solves->update_graphic_solves_penalty(solve_ids, penalty); });
}

bool DatabaseManager::delete_graphic_solves(const std::vector<std::int64_t>& solve_ids) {
    return reported_ok("Error deleting graphic solve: ", [&] { _graphic_solves->delete_graphic_solves(solve_ids); });
}

double DatabaseManager::get_graphic_average_time(CubeSizeCode cube_size, bool exclude_benchmark) {
    return quiet(0.0, [&] { return _graphic_solves->get_graphic_average_time(cube_size, exclude_benchmark); });
}

std::optional<double> DatabaseManager::read_graphic_average_time(CubeSizeCode cube_size, bool exclude_benchmark) {
    return quiet(std::optional<double>(), [&]() -> std::optional<double> {
        return _graphic_solves->get_graphic_average_time(cube_size, exclude_benchmark);
    });
}

// ---- Battle replays

std::int64_t DatabaseManager::save_battle_replay(const StoredBattleReplay& replay) {
    return save_battle_replay(replay, std::nullopt);
}

std::int64_t DatabaseManager::save_battle_replay(const StoredBattleReplay& replay,
                                                 const std::optional<nlohmann::ordered_json>& results, bool* added) {
    if (added) *added = false;
    return reported("Error saving battle replay: ", std::int64_t{-1},
                    [&] { return _battle_replays->save_battle_replay(replay, results, added); });
}

std::optional<nlohmann::ordered_json> DatabaseManager::load_battle_replay(std::int64_t replay_id) {
    return reported("Error loading battle replay: ", std::optional<nlohmann::ordered_json>{},
                    [&] { return _battle_replays->load_battle_replay(replay_id); });
}

std::vector<BattleReplaySummary> DatabaseManager::get_battle_replay_list(int limit) {
    return reported("Error loading battle replay list: ", std::vector<BattleReplaySummary>{},
                    [&] { return _battle_replays->get_battle_replay_list(limit); });
}

std::optional<BattleReplaySummary> DatabaseManager::get_battle_replay_summary(std::int64_t replay_id) {
    return reported("Error loading battle replay: ", std::optional<BattleReplaySummary>{},
                    [&] { return _battle_replays->get_battle_replay_summary(replay_id); });
}

bool DatabaseManager::delete_battle_replay(std::int64_t replay_id) {
    return reported("Error deleting battle replay: ", false,
                    [&] { return _battle_replays->delete_battle_replay(replay_id); });
}

// ---- Algorithm database

std::vector<AlgRecord> DatabaseManager::alg_get_all(const std::string& cube_size, const std::string& method,
                                                    const std::string& category, const std::string& collection_name) {
    return _algorithms->alg_get_all(cube_size, method, category, collection_name);
}

std::int64_t DatabaseManager::alg_add(const std::string& cube_size, const std::string& method,
                                      const std::string& category, const std::string& name, const std::string& moves,
                                      const std::optional<MoveColorRuns>& colors, const std::string& note,
                                      const std::string& collection_name) {
    return _algorithms->alg_add(cube_size, method, category, name, moves, colors, note, collection_name);
}

void DatabaseManager::alg_update(std::int64_t alg_id, const std::optional<std::string>& name,
                                 const std::optional<std::string>& moves, const std::optional<MoveColorRuns>& colors,
                                 const std::optional<std::string>& note) {
    _algorithms->alg_update(alg_id, name, moves, colors, note);
}

void DatabaseManager::alg_delete(std::int64_t alg_id) { _algorithms->alg_delete(alg_id); }

void DatabaseManager::alg_bulk_insert(const std::vector<AlgCollectionRecord>& algorithms,
                                      const std::string& collection_name) {
    _algorithms->alg_bulk_insert(algorithms, collection_name);
}

std::int64_t DatabaseManager::alg_count(const std::string& cube_size, const std::string& method,
                                        const std::string& category, const std::string& collection_name) {
    return _algorithms->alg_count(cube_size, method, category, collection_name);
}

void DatabaseManager::alg_swap_sort_order(std::int64_t alg_id_a, std::int64_t alg_id_b) {
    _algorithms->alg_swap_sort_order(alg_id_a, alg_id_b);
}

std::vector<std::string> DatabaseManager::alg_get_collections() { return _algorithms->alg_get_collections(); }

void DatabaseManager::alg_delete_collection(const std::string& collection_name) {
    _algorithms->alg_delete_collection(collection_name);
}

std::vector<AlgCollectionRecord> DatabaseManager::alg_export_collection(const std::string& collection_name) {
    return _algorithms->alg_export_collection(collection_name);
}

AlgImportCounts DatabaseManager::alg_import_collection(const std::vector<AlgFileRecord>& algorithms,
                                                       const std::string& collection_name,
                                                       const std::optional<std::string>& merge_into) {
    return _algorithms->alg_import_collection(algorithms, collection_name, merge_into);
}

}  // namespace korvane
