#include "storage/solve_store.h"

#include "core/big_block.h"
#include "core/clock.h"
#include "core/parts_runner.h"
#include "storage/connection_pool.h"
#include "storage/id_bitmap.h"
#include "storage/parted_reads.h"
#include "storage/raw_statement.h"
#include "storage/schema_ladder.h"
#include "storage/solve_aggregates.h"
#include "storage/solve_insert.h"
#include "storage/solve_row_batches.h"
#include "storage/sql_error.h"
#include "storage/stats_cache_guard.h"
#include "storage/wal_checkpointer.h"

#include <SQLiteCpp/SQLiteCpp.h>

#include <sqlite3.h>

#include <tuple>
#include <type_traits>

#include <algorithm>
#include <limits>
#include <cmath>
#include <optional>
#include <array>
#include <set>
#include <thread>
#include <variant>

namespace korvane {

namespace {

// Final time of a row; the DNF test is separate (penalty = 2).
constexpr const char* FINAL_TIME_EQUALS = "(CASE WHEN penalty = 1 THEN time_ms + 2000 ELSE time_ms END) = ?";
// "SELECT <solve columns> FROM solves <filter> <tail>". Built by appending: g++ 12
// warns falsely on chains of operator+ over literals.
std::string select_solves(const std::string& where, const char* tail) {
    std::string sql = "SELECT id, timestamp, time_ms, scramble, penalty, session_name, cube_size FROM solves";
    sql += where;
    sql += tail;
    return sql;
}
// SQLite's default limit on bound values per statement (a library built with
// a lower one is asked at run time).
constexpr int STORE_MAX_BOUND_VALUES = 32766;
// Rows per multi-row insert statement (six bound values each), when the limit allows.
constexpr std::size_t BULK_GROUP_ROWS = 1000;

// How many values one statement of this connection may bind.
std::size_t store_bound_value_limit(SQLite::Database& db) {
    const int limit = sqlite3_limit(db.getHandle(), SQLITE_LIMIT_VARIABLE_NUMBER, -1);
    return static_cast<std::size_t>(std::clamp(limit, 1, STORE_MAX_BOUND_VALUES));
}

// The WHERE clause of a solve filter and the values it binds, in order.
class SolveFilter {
public:
    SolveFilter(const std::string& session_name, CubeSizeCode cube_size, double start_time = 0,
                double end_time = NO_END_TIME) {
        if (!session_name.empty()) add("session_name = ?", session_name);
        if (cube_size != 0) add("cube_size = ?", static_cast<std::int64_t>(cube_size));
        if (start_time > 0) add("timestamp >= ?", start_time);
        if (std::isfinite(end_time)) add("timestamp <= ?", end_time);
    }
    SolveFilter& add(const std::string& condition, std::variant<std::int64_t, double, std::string> value) {
        _conditions.push_back(condition);
        _values.push_back(std::move(value));
        return *this;
    }
    SolveFilter& add(const std::string& condition) {
        _conditions.push_back(condition);
        return *this;
    }
    std::string where() const {
        std::string out;
        for (std::size_t i = 0; i < _conditions.size(); ++i) out += (i ? " AND " : " WHERE ") + _conditions[i];
        return out;
    }
    // Binds the filter's values from parameter 1 on; returns the next free index.
    template <typename Query>
    int bind(Query& q, int first = 1) const {
        int index = first;
        for (const auto& v : _values) {
            std::visit([&](const auto& x) { q.bind(index, x); }, v);
            ++index;
        }
        return index;
    }

private:
    std::vector<std::string> _conditions;
    std::vector<std::variant<std::int64_t, double, std::string>> _values;
};

// The filter of a period, as the id range its solves span plus the period
// itself, tested without a timestamp index. Through a timestamp index SQLite
// would visit every solve of the period in time order and sort them by id (or
// sort a whole period to keep its newest few); the id range is read in id
// order instead, through the table or the size's (or session and size's)
// index, and a narrow period stays a narrow read. Its bounds come from the
// index of the period under the same filter alone (idx_timestamp,
// idx_cube_timestamp, idx_session_cube_timestamp). A session without a size
// has no such index and keeps the plain filter.
// The session and size tested on each row (behind a unary plus, which keeps
// SQLite from their index): for a read by the table rather than the index.
SolveFilter row_tested_filter(const std::string& session_name, CubeSizeCode cube_size) {
    SolveFilter filter("", 0);
    if (!session_name.empty()) filter.add("+session_name = ?", session_name);
    if (cube_size != 0) filter.add("+cube_size = ?", static_cast<std::int64_t>(cube_size));
    return filter;
}

// The filter of a period's solves with ids in [low, high], tested without a
// timestamp index (see period_filter).
SolveFilter period_rows_filter(const std::string& session_name, CubeSizeCode cube_size, double start_time,
                               double end_time, bool table_scan, std::int64_t low, std::int64_t high) {
    SolveFilter filter = table_scan ? row_tested_filter(session_name, cube_size) : SolveFilter(session_name, cube_size);
    filter.add("id >= ?", low);
    filter.add("id <= ?", high);
    if (start_time > 0) filter.add("+timestamp >= ?", start_time);
    if (std::isfinite(end_time)) filter.add("+timestamp <= ?", end_time);
    return filter;
}

// With `table_scan`, the session and size are tested on each row of the id
// range (behind a unary plus) instead of being looked up in their index.
SolveFilter period_filter(SQLite::Database& db, const std::string& session_name, CubeSizeCode cube_size,
                          double start_time, double end_time, bool table_scan = false) {
    const bool has_start = start_time > 0;
    const bool has_end = std::isfinite(end_time);
    if ((!has_start && !has_end) || (!session_name.empty() && cube_size == 0))
        return SolveFilter(session_name, cube_size, start_time, end_time);
    const SolveFilter period(session_name, cube_size, start_time, end_time);
    SQLite::Statement bounds(db, "SELECT MIN(id), MAX(id) FROM solves" + period.where());
    period.bind(bounds);
    bounds.executeStep();
    if (bounds.getColumn(0).isNull()) {
        SolveFilter none = table_scan ? row_tested_filter(session_name, cube_size) : SolveFilter(session_name, cube_size);
        return none.add("0");
    }
    return period_rows_filter(session_name, cube_size, start_time, end_time, table_scan,
                              bounds.getColumn(0).getInt64(), bounds.getColumn(1).getInt64());
}

// The least and greatest value of `column` (id or timestamp) among the filter's
// solves; absent without any. One subquery per end: SQLite reads a lone MIN or
// MAX from the end of an index (or of the table's b-tree), and answers the pair
// in one select by a walk of a whole index.
template <class Value>
std::optional<std::pair<Value, Value>> column_ends(SQLite::Database& db, const SolveFilter& filter,
                                                   const char* column) {
    SQLite::Statement q(db, std::string("SELECT (SELECT MIN(") + column + ") FROM solves" + filter.where() +
                                "), (SELECT MAX(" + column + ") FROM solves" + filter.where() + ")");
    filter.bind(q, filter.bind(q));
    if (!q.executeStep() || q.getColumn(0).isNull()) return std::nullopt;
    if constexpr (std::is_same_v<Value, double>)
        return std::pair{q.getColumn(0).getDouble(), q.getColumn(1).getDouble()};
    else
        return std::pair{q.getColumn(0).getInt64(), q.getColumn(1).getInt64()};
}

std::optional<std::pair<std::int64_t, std::int64_t>> id_ends(SQLite::Database& db, const SolveFilter& filter) {
    return column_ends<std::int64_t>(db, filter, "id");
}

// Above this share of the file, a session or size filter is read by a plain
// scan of the table rather than through its index. Through the index each row
// costs an index step plus a lookup of the row in the table; the scan reads
// every row once, in id order, and tests the filter. Measured on a million
// solves, reading the 90 % of 3x3 solves by the scan took 35-40 % less CPU
// time, which puts the break-even near half of the file.
constexpr double STORE_TABLE_SCAN_SHARE = 0.5;
// Solves looked at to estimate a filter's share: each is one seek by id.
constexpr int STORE_SHARE_SAMPLES = 64;

// The share of the file's solves that a session and size filter holds,
// estimated from solves at evenly spaced ids (the first one at or after each).
// On a file not in the page cache each seek waits on the disk (a million
// solves: some 8 ms for all of them), so a read that may have to give way
// polls its abort check between them, not only once its rows arrive.
double estimated_share(SQLite::Database& db, const SolveFilter& filter, const ReadAbortCheck& abort) {
    const auto ends = solve_id_bounds(db);
    if (!ends) return 0.0;
    const auto [low, high] = *ends;
    // LIMIT keeps SQLite from moving the filter into the inner select: the
    // filter is tested on the one solve found.
    RawStatement q(db, "SELECT EXISTS (SELECT 1 FROM (SELECT * FROM solves WHERE id >= ? ORDER BY id LIMIT 1)" +
                           filter.where() + ")");
    const long double span = static_cast<long double>(high - low);
    int held = 0;
    for (int i = 0; i < STORE_SHARE_SAMPLES; ++i) {
        if (abort && abort()) throw ReadAborted();
        const auto id = low + static_cast<std::int64_t>(span * (i + 0.5L) / STORE_SHARE_SAMPLES);
        q.reset();
        q.bind(1, id);
        filter.bind(q, 2);
        if (q.step() && q.integer(0) != 0) ++held;
    }
    return static_cast<double>(held) / STORE_SHARE_SAMPLES;
}

// The filter of a read of every solve under it: as period_filter, but a
// session or size filter that holds most of the file is read by a scan of the
// table (its columns behind a unary plus, which keeps SQLite off their
// indexes). Both plans give the same rows in id order. A filter with a period
// is read over the id range of the period (period_filter), by the same choice.
// Whether that read goes by the table. The id range of a long period under a
// size that holds most of the file (3x3x3, say) is read as the table holds it,
// as the whole size is; a session's period without a size keeps its own filter.
bool reads_by_table(SQLite::Database& db, const std::string& session_name, CubeSizeCode cube_size,
                    bool has_period, const ReadAbortCheck& abort = {}) {
    if (has_period ? cube_size == 0 : session_name.empty() && cube_size == 0) return false;
    return estimated_share(db, SolveFilter(session_name, cube_size), abort) > STORE_TABLE_SCAN_SHARE;
}

SolveFilter full_read_filter(SQLite::Database& db, const std::string& session_name, CubeSizeCode cube_size,
                             double start_time, double end_time, const ReadAbortCheck& abort = {}) {
    const bool has_period = start_time > 0 || std::isfinite(end_time);
    if (session_name.empty() && cube_size == 0) return period_filter(db, session_name, cube_size, start_time, end_time);
    const bool scan = reads_by_table(db, session_name, cube_size, has_period, abort);
    if (has_period) return period_filter(db, session_name, cube_size, start_time, end_time, scan);
    return scan ? row_tested_filter(session_name, cube_size) : SolveFilter(session_name, cube_size);
}

SolveData store_solve_from_row(SQLite::Statement& q) {
    SolveData s;
    s.id = q.getColumn(0).getInt64();
    s.timestamp = q.getColumn(1).getDouble();
    s.time_ms = q.getColumn(2).getInt64();
    s.scramble = q.getColumn(3).getString();
    s.penalty = penalty_from_int(q.getColumn(4).getInt64());
    s.session_name = q.getColumn(5).getString();
    s.cube_size = q.getColumn(6).isNull() ? 3 : q.getColumn(6).getInt();
    return s;
}

// Rows between two polls of a read's abort check. A read of one session's size
// from a file not in the page cache takes a page from the disk for every few
// rows, so this is kept to about a millisecond of that (a new request waits
// that long for the read to give way); warm, it is a few microseconds.
constexpr std::int64_t ROWS_PER_ABORT_POLL = 128;

void poll_abort(const ReadAbortCheck& abort, std::int64_t rows_read) {
    if (abort && rows_read % ROWS_PER_ABORT_POLL == 0 && abort()) throw ReadAborted();
}

// Room for the rows of a long read, asked for before the first row: a vector
// that doubles while a million rows arrive copies them and faults in a fresh
// block each time, and on a busy machine one such step stalled the read (and
// its abort check) for over 100 ms. Untouched room costs no memory.
constexpr std::int64_t STORE_MAX_RESERVED_ROWS = std::int64_t{1} << 22;

// At most how many solves the session and size part of a filter holds (the
// span of its ids), from the ends of an index.
std::size_t expected_rows(SQLite::Database& db, const std::string& session_name, CubeSizeCode cube_size,
                          std::int64_t limit = STORE_MAX_RESERVED_ROWS) {
    const auto ends = id_ends(db, SolveFilter(session_name, cube_size));
    if (!ends) return 0;
    const std::int64_t span = ends->second - ends->first + 1;
    return static_cast<std::size_t>(std::clamp<std::int64_t>(span, 0, std::min(limit, STORE_MAX_RESERVED_ROWS)));
}

struct ReadToTheEnd {
    bool operator()(const SolveGraphRow&) const { return false; }
};

// The rows of q; with `stop`, up to and with the first row it is true of.
template <class Rows = std::vector<SolveGraphRow>, class Stop = ReadToTheEnd>
Rows read_time_rows(RawStatement& q, const ReadAbortCheck& abort, bool reverse, std::size_t expected,
                    Stop stop = {}) {
    Rows out;
    out.reserve(expected);
    std::int64_t rows = 0;
    while (q.step()) {
        poll_abort(abort, ++rows);
        out.push_back({q.int64(0), q.int64(1), q.integer(2)});
        if (stop(out.back())) break;
    }
    if (reverse) std::reverse(out.begin(), out.end());
    return out;
}

// ---- Reads in parts, each on a thread with a connection of its own.

// run_in_parts for reads: an abort ends them with ReadAborted.
void read_in_parts(std::size_t parts, const ReadAbortCheck& abort,
                   const std::function<void(std::size_t part, const ReadAbortCheck& stop)>& part) {
    if (!run_in_parts(parts, abort, part)) throw ReadAborted();
}

std::vector<SolveData> read_solves(SQLite::Statement& q, bool reverse) {
    std::vector<SolveData> out;
    while (q.executeStep()) out.push_back(store_solve_from_row(q));
    if (reverse) std::reverse(out.begin(), out.end());
    return out;
}

// The newest `limit` solves of a filter, oldest first.
std::vector<SolveData> newest_solves(SQLite::Database& db, const SolveFilter& filter, std::int64_t limit) {
    SQLite::Statement q(db, select_solves(filter.where(), " ORDER BY id DESC LIMIT ?"));
    q.bind(filter.bind(q), std::max<std::int64_t>(limit, 0));
    return read_solves(q, true);
}

std::vector<SolveData> all_solves(SQLite::Database& db, const SolveFilter& filter) {
    SQLite::Statement q(db, select_solves(filter.where(), " ORDER BY id"));
    filter.bind(q);
    return read_solves(q, false);
}

// The newest `limit` solves of a session or size, oldest first, read in id
// order from the first of them. Read newest first, the rows of a session
// spread over the table's last pages come in falling page order, which the
// kernel's read-ahead does not follow: on a new process's first run, the
// newest thousand solves of one session and size among a million took four
// to five times as long from a cold file. The first id comes from the
// filter's index in the same statement, so both see one state of the file.
std::vector<SolveData> newest_solves_in_id_order(SQLite::Database& db, const std::string& session_name,
                                                 CubeSizeCode cube_size, std::int64_t limit) {
    const SolveFilter filter(session_name, cube_size);
    if (limit <= 0 || (session_name.empty() && cube_size == 0)) return newest_solves(db, filter, limit);
    std::string where = filter.where();
    where += " AND id >= COALESCE((SELECT id FROM solves";
    where += filter.where();
    where += " ORDER BY id DESC LIMIT 1 OFFSET ?), ?)";
    SQLite::Statement q(db, select_solves(where, " ORDER BY id"));
    const int next = filter.bind(q, filter.bind(q));
    q.bind(next, limit - 1);
    q.bind(next + 1, std::numeric_limits<std::int64_t>::min());  // fewer solves than `limit`: all of them
    return read_solves(q, false);
}

void store_bind_optional(SQLite::Statement& q, int index, const std::optional<std::int64_t>& value) {
    if (value)
        q.bind(index, *value);
    else
        q.bind(index);
}

std::optional<std::int64_t> store_optional_int(const SQLite::Column& c) {
    if (c.isNull()) return std::nullopt;
    return c.getInt64();
}

using FilterKey = std::pair<std::string, CubeSizeCode>;

// Every cached filter that holds a solve of (session, size): the filter itself,
// the session with all sizes, all sessions with the size, and everything.
void remove_cache_rows_holding(SQLite::Database& db, const std::set<FilterKey>& pairs) {
    std::set<FilterKey> keys;
    for (const auto& [session, size] : pairs) {
        keys.insert({session, size});
        keys.insert({session, 0});
        keys.insert({"", size});
        keys.insert({"", 0});
    }
    SQLite::Statement del(db, "DELETE FROM stats_cache WHERE session_name = ? AND cube_size = ?");
    for (const auto& [session, size] : keys) {
        del.bind(1, session);
        del.bind(2, size);
        del.exec();
        del.reset();
    }
}

// The stats_cache key of a whole filter's aggregates (solve_aggregates.h).
// They live beside the filter's best-window rows, so every edit that removes
// those rows removes them too, whichever program version made the edit.
constexpr const char* BASIC_STATS_KEY = "basic_stats";

// The stored aggregates of a whole filter, while the filter's largest id is
// still the one they were stored with: an insert moves that id on, and every
// other edit of the filter's solves removes the row.
std::optional<BasicStats> current_stored_stats(SQLite::Database& db, const std::string& session_name,
                                               CubeSizeCode cube_size) {
    const SolveFilter filter(session_name, cube_size);
    // One statement, so that the row and the largest id are read from one state of the file.
    SQLite::Statement q(db, "SELECT stat_value, last_solve_id, (SELECT MAX(id) FROM solves" + filter.where() +
                                ") FROM stats_cache WHERE session_name = ? AND cube_size = ? AND stat_key = ?");
    int next = filter.bind(q);
    q.bind(next++, session_name);
    q.bind(next++, cube_size);
    q.bind(next, BASIC_STATS_KEY);
    if (!q.executeStep()) return std::nullopt;
    const SQLite::Column value = q.getColumn(0);
    const std::int64_t last_solve_id = q.getColumn(1).getInt64();
    if (!value.isBlob() || q.getColumn(2).isNull() || q.getColumn(2).getInt64() != last_solve_id) return std::nullopt;
    return basic_stats_from_stored(
        std::string_view(static_cast<const char*>(value.getBlob()), static_cast<std::size_t>(value.getBytes())),
        last_solve_id);
}

// The largest id the stored aggregates of a whole filter were made with; absent without a row.
std::optional<std::int64_t> stored_stats_id(SQLite::Database& db, const std::string& session_name,
                                            CubeSizeCode cube_size) {
    SQLite::Statement q(db, "SELECT last_solve_id FROM stats_cache WHERE session_name = ? AND cube_size = ? AND "
                            "stat_key = ?");
    q.bind(1, session_name);
    q.bind(2, cube_size);
    q.bind(3, BASIC_STATS_KEY);
    if (!q.executeStep()) return std::nullopt;
    return q.getColumn(0).getInt64();
}

void store_stats(SQLite::Database& db, const std::string& session_name, CubeSizeCode cube_size,
                 const BasicStats& stats, double now) {
    // A file another connection is writing is not waited for: the row only
    // saves a later read, and a bulk import holds the file for far longer
    // than a statistics read (or the GUI thread) should stand still.
    struct NoBusyWait {
        sqlite3* handle;
        explicit NoBusyWait(sqlite3* h) : handle(h) { sqlite3_busy_timeout(handle, 0); }
        ~NoBusyWait() { sqlite3_busy_timeout(handle, BUSY_TIMEOUT_MS); }
    } no_wait(db.getHandle());
    SQLite::Statement q(db,
                        "INSERT INTO stats_cache (session_name, cube_size, stat_key, stat_value, last_solve_id, "
                        "updated_at) VALUES (?, ?, ?, ?, ?, ?) ON CONFLICT(session_name, cube_size, stat_key) DO "
                        "UPDATE SET stat_value = excluded.stat_value, last_solve_id = excluded.last_solve_id, "
                        "updated_at = excluded.updated_at");
    const std::string value = stored_basic_stats(stats);
    q.bind(1, session_name);
    q.bind(2, cube_size);
    q.bind(3, BASIC_STATS_KEY);
    q.bind(4, value.data(), static_cast<int>(value.size()));
    q.bind(5, stats.max_id);
    q.bind(6, now);
    q.exec();
}

std::string placeholders(std::size_t n) {
    std::string out;
    for (std::size_t i = 0; i < n; ++i) out += i ? ",?" : "?";
    return out;
}

}  // namespace

SolveStore::SolveStore(ConnectionPool& connections, WalCheckpointer& checkpointer, const Clock& clock,
                       const SchemaFacts& facts)
    : _connections(connections),
      _checkpointer(checkpointer),
      _clock(clock),
      _facts(facts),
      _cache_guard(StatsCacheGuard::for_file(connections.db_filename())),
      _aggregates(std::make_unique<SolveAggregateCache>()) {}

SolveStore::~SolveStore() = default;

std::int64_t SolveStore::add_solve(const SolveData& solve) {
    return rethrow_as_db_error([&] {
        SQLite::Database& db = _connections.get();
        SQLite::Statement q(db,
                            "INSERT INTO solves (timestamp, time_ms, penalty, scramble, session_name, cube_size) "
                            "VALUES (?, ?, ?, ?, ?, ?)");
        q.bind(1, solve.timestamp);
        q.bind(2, solve.time_ms);
        q.bind(3, static_cast<int>(solve.penalty));
        q.bind(4, solve.scramble);
        q.bind(5, solve.session_name);
        q.bind(6, solve.cube_size);
        q.exec();
        return static_cast<std::int64_t>(db.getLastInsertRowid());
    });
}

namespace {

// The (session, size) filter of one stored solve; empty when the id is unknown.
std::set<FilterKey> filter_of_solve(SQLite::Database& db, std::int64_t solve_id) {
    std::set<FilterKey> pairs;
    SQLite::Statement q(db, "SELECT session_name, cube_size FROM solves WHERE id = ?");
    q.bind(1, solve_id);
    if (q.executeStep()) pairs.insert({q.getColumn(0).getString(), q.getColumn(1).getInt()});
    return pairs;
}

// Rows of one session, or of both filter values, that invalidate_cache removes.
void delete_cache_rows(SQLite::Database& db, const std::optional<std::string>& session_name,
                       std::optional<CubeSizeCode> cube_size) {
    SolveFilter filter("", 0);
    if (session_name) filter.add("session_name = ?", *session_name);
    if (cube_size) filter.add("cube_size = ?", static_cast<std::int64_t>(*cube_size));
    SQLite::Statement q(db, "DELETE FROM stats_cache" + filter.where());
    filter.bind(q);
    q.exec();
}

}  // namespace

void SolveStore::update_penalty(std::int64_t solve_id, Penalty penalty) {
    rethrow_as_db_error([&] {
        StatsCacheGuard::EditScope edit(*_cache_guard);
        SQLite::Database& db = _connections.get();
        SQLite::Transaction tx(db);
        const std::set<FilterKey> pairs = filter_of_solve(db, solve_id);
        SQLite::Statement q(db, "UPDATE solves SET penalty = ? WHERE id = ?");
        q.bind(1, static_cast<int>(penalty));
        q.bind(2, solve_id);
        q.exec();
        // A changed penalty changes every average that holds the solve, and the
        // filter's largest id stays the same, so the cached rows would look current.
        remove_cache_rows_holding(db, pairs);
        tx.commit();
    });
}

void SolveStore::delete_solve(std::int64_t solve_id) {
    rethrow_as_db_error([&] {
        StatsCacheGuard::EditScope edit(*_cache_guard);
        SQLite::Database& db = _connections.get();
        SQLite::Transaction tx(db);
        const std::set<FilterKey> pairs = filter_of_solve(db, solve_id);
        SQLite::Statement del(db, "DELETE FROM solves WHERE id = ?");
        del.bind(1, solve_id);
        del.exec();
        remove_cache_rows_holding(db, pairs);
        tx.commit();
    });
}

void SolveStore::update_time(std::int64_t solve_id, std::int64_t time_ms) {
    rethrow_as_db_error([&] {
        StatsCacheGuard::EditScope edit(*_cache_guard);
        SQLite::Database& db = _connections.get();
        SQLite::Transaction tx(db);
        const std::set<FilterKey> pairs = filter_of_solve(db, solve_id);
        SQLite::Statement q(db, "UPDATE solves SET time_ms = ? WHERE id = ?");
        q.bind(1, time_ms);
        q.bind(2, solve_id);
        q.exec();
        // As with a penalty: every average holding the solve changes while the
        // filter's largest id stays, so its cached rows would look current.
        remove_cache_rows_holding(db, pairs);
        tx.commit();
    });
}

namespace {

// Sorted ids without repeats, in chunks that one statement can bind beside
// `other_values` values of its own: calls each(" WHERE id IN (?,...)", first,
// count) for consecutive parts of `ids`.
template <class Each>
void for_each_id_chunk(SQLite::Database& db, const std::vector<std::int64_t>& ids, std::size_t other_values,
                       Each each) {
    const std::size_t limit = store_bound_value_limit(db);
    const std::size_t chunk = limit > other_values ? limit - other_values : 1;
    for (std::size_t start = 0; start < ids.size(); start += chunk) {
        const std::size_t n = std::min(chunk, ids.size() - start);
        each(" WHERE id IN (" + placeholders(n) + ")", start, n);
    }
}

std::vector<std::int64_t> sorted_unique(std::vector<std::int64_t> ids) {
    std::sort(ids.begin(), ids.end());
    ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
    return ids;
}

// The (session, size) filters that the solves of one chunk belong to.
void read_filters_of(SQLite::Database& db, const std::string& in, const std::vector<std::int64_t>& ids,
                     std::size_t first, std::size_t n, std::set<FilterKey>& pairs) {
    SQLite::Statement read(db, "SELECT DISTINCT session_name, cube_size FROM solves" + in);
    for (std::size_t i = 0; i < n; ++i) read.bind(static_cast<int>(i + 1), ids[first + i]);
    while (read.executeStep()) pairs.insert({read.getColumn(0).getString(), read.getColumn(1).getInt()});
}

// Sets one column (a name from this file, never outside text) of the solves `ids`, chunk by
// chunk, and returns the (session, size) filters those solves belonged to before.
template <class Value>
std::set<FilterKey> update_column(SQLite::Database& db, const std::vector<std::int64_t>& ids, const char* column,
                                  const Value& value) {
    std::set<FilterKey> pairs;
    for_each_id_chunk(db, ids, 1, [&](const std::string& in, std::size_t first, std::size_t n) {
        read_filters_of(db, in, ids, first, n, pairs);
        SQLite::Statement q(db, std::string("UPDATE solves SET ") + column + " = ?" + in);
        q.bind(1, value);
        for (std::size_t i = 0; i < n; ++i) q.bind(static_cast<int>(i + 2), ids[first + i]);
        q.exec();
    });
    return pairs;
}

}  // namespace

void SolveStore::bulk_update_penalty(const std::vector<std::int64_t>& solve_ids, Penalty penalty) {
    if (solve_ids.empty()) return;
    rethrow_as_db_error([&] {
        SQLite::Database& db = _connections.get();
        const std::vector<std::int64_t> ids = sorted_unique(solve_ids);
        StatsCacheGuard::EditScope edit(*_cache_guard);
        AutoCheckpointPause pause(db);
        SQLite::Transaction tx(db);
        remove_cache_rows_holding(db, update_column(db, ids, "penalty", static_cast<int>(penalty)));
        tx.commit();
        _checkpointer.request();
    });
}

void SolveStore::bulk_update_session(const std::vector<std::int64_t>& solve_ids, const std::string& session_name) {
    if (solve_ids.empty()) return;
    rethrow_as_db_error([&] {
        SQLite::Database& db = _connections.get();
        const std::vector<std::int64_t> ids = sorted_unique(solve_ids);
        StatsCacheGuard::EditScope edit(*_cache_guard);
        AutoCheckpointPause pause(db);
        SQLite::Transaction tx(db);
        const std::set<FilterKey> pairs = update_column(db, ids, "session_name", session_name);
        // The solves leave their old filters and join the new session's ones
        // with their sizes: the windows of both change.
        std::set<FilterKey> both = pairs;
        for (const auto& [old_session, size] : pairs) both.insert({session_name, size});
        remove_cache_rows_holding(db, both);
        tx.commit();
        _checkpointer.request();
    });
}

void SolveStore::bulk_delete_solves(const std::vector<std::int64_t>& solve_ids) {
    if (solve_ids.empty()) return;
    rethrow_as_db_error([&] {
        SQLite::Database& db = _connections.get();
        // Sorted and without repeats: the IN list is walked in id order anyway,
        // and a repeated id would only take a bound value.
        const std::vector<std::int64_t> ids = sorted_unique(solve_ids);
        StatsCacheGuard::EditScope edit(*_cache_guard);
        AutoCheckpointPause pause(db);
        // Random ids visit most leaf pages of the table and of each index:
        // on a million solves 10,000 of them read about 30,000 pages of the
        // file, through the map a tenth faster than by a read call each.
        FileMapScope map(db);
        SQLite::Transaction tx(db);
        std::set<FilterKey> pairs;
        for_each_id_chunk(db, ids, 0, [&](const std::string& in, std::size_t first, std::size_t n) {
            // The filters are read first, by a read-only walk that goes through
            // the map, and the delete then finds the table pages in memory. A
            // DELETE ... RETURNING instead keeps its rows aside and looks up every
            // row twice, once to note it and once to delete it: on a million
            // solves it was the slower of the two by a few per cent.
            read_filters_of(db, in, ids, first, n, pairs);
            SQLite::Statement del(db, "DELETE FROM solves" + in);
            for (std::size_t i = 0; i < n; ++i) del.bind(static_cast<int>(i + 1), ids[first + i]);
            del.exec();
        });
        remove_cache_rows_holding(db, pairs);
        tx.commit();
        _checkpointer.request();
    });
}

void SolveStore::delete_session_solves_and_reindex(const std::string& session_name) {
    rethrow_as_db_error([&] {
        StatsCacheGuard::EditScope edit(*_cache_guard);
        SQLite::Database& db = _connections.get();
        AutoCheckpointPause pause(db);
        SQLite::Transaction tx(db);
        SQLite::Statement del(db, "DELETE FROM solves WHERE session_name = ?");
        del.bind(1, session_name);
        del.exec();
        // The session's own rows, and every all-sessions row: each of those held its solves.
        SQLite::Statement cache(db, "DELETE FROM stats_cache WHERE session_name = ? OR session_name = ''");
        cache.bind(1, session_name);
        cache.exec();
        tx.commit();
        _checkpointer.request();
    });
}

void SolveStore::delete_all_solves() {
    rethrow_as_db_error([&] {
        // Ids start again at 1, so an old row could later look current.
        StatsCacheGuard::EditScope edit(*_cache_guard);
        SQLite::Database& db = _connections.get();
        SQLite::Transaction tx(db);
        db.exec("DELETE FROM solves");
        db.exec("DELETE FROM sqlite_sequence WHERE name = 'solves'");
        db.exec("DELETE FROM stats_cache");
        tx.commit();
    });
}

void SolveStore::rename_session_solves(const std::string& from, const std::string& to) {
    rethrow_as_db_error([&] {
        StatsCacheGuard::EditScope edit(*_cache_guard);
        SQLite::Database& db = _connections.get();
        SQLite::Transaction tx(db);
        SQLite::Statement q(db, "UPDATE solves SET session_name = ? WHERE session_name = ?");
        q.bind(1, to);
        q.bind(2, from);
        q.exec();
        // Best averages cached for either name no longer hold the right solves, and
        // their last solve id may still look current.
        delete_cache_rows(db, from, std::nullopt);
        delete_cache_rows(db, to, std::nullopt);
        tx.commit();
    });
}

bool insert_solve_rows(SQLite::Database& db, const std::vector<BulkSolveRow>& rows,
                       const std::function<bool(std::size_t)>& after_group) {
    // Rows go in groups of a multi-row VALUES statement: the table and its
    // five index cursors are then opened once per group, not once per row.
    // The rows keep their order, so the ids follow the list.
    //
    // OR ROLLBACK: a failing row ends the caller's whole transaction, which is
    // what the caller does with any failure anyway. A plain multi-row INSERT
    // would instead keep a statement journal so that it can undo just its own
    // rows, and that journal spills to a temporary file after 64 KiB: it
    // roughly doubled the time of a large import.
    auto insert_sql = [](std::size_t n) {
        std::string sql =
            "INSERT OR ROLLBACK INTO solves (timestamp, time_ms, penalty, scramble, session_name, cube_size) VALUES ";
        for (std::size_t i = 0; i < n; ++i) sql += i ? ",(?,?,?,?,?,?)" : "(?,?,?,?,?,?)";
        return sql;
    };
    const std::size_t group = std::clamp<std::size_t>(store_bound_value_limit(db) / 6, 1, BULK_GROUP_ROWS);
    std::optional<SQLite::Statement> full;
    std::size_t done = 0;
    while (done < rows.size()) {
        const std::size_t n = std::min(group, rows.size() - done);
        std::optional<SQLite::Statement> tail;
        if (n == group && !full) full.emplace(db, insert_sql(n));
        if (n != group) tail.emplace(db, insert_sql(n));
        SQLite::Statement& q = n == group ? *full : *tail;
        int index = 1;
        for (std::size_t i = done; i < done + n; ++i) {
            const BulkSolveRow& r = rows[i];
            q.bind(index++, r.timestamp);
            q.bind(index++, r.time_ms);
            q.bind(index++, r.penalty);
            q.bindNoCopy(index++, r.scramble);
            q.bindNoCopy(index++, r.session_name);
            q.bind(index++, r.cube_size);
        }
        q.exec();
        q.reset();
        done += n;
        if (after_group && !after_group(done)) return false;
    }
    return true;
}

int SolveStore::bulk_insert_solves(const std::vector<BulkSolveRow>& rows) {
    return rethrow_as_db_error([&] {
        SQLite::Database& db = _connections.get();
        AutoCheckpointPause pause(db);
        SQLite::Transaction tx(db);
        insert_solve_rows(db, rows);
        tx.commit();
        _checkpointer.request();
        return static_cast<int>(rows.size());
    });
}

std::vector<SolveData> SolveStore::get_all_solves() {
    return rethrow_as_db_error([&] { return all_solves(_connections.get(), SolveFilter("", 0)); });
}

namespace {

// Reads the solve rows of `q` into `row` and hands each to `visit`. The texts
// are read in place (a NULL one is empty), as store_solve_from_row reads the rest.
template <typename Visit>
void step_solve_rows(RawStatement& q, Visit&& visit) {
    SolveRowView row;
    while (q.step()) {
        row.id = q.int64(0);
        row.timestamp = q.real(1);
        row.time_ms = q.int64(2);
        row.scramble = q.text(3);
        row.penalty = static_cast<int>(penalty_from_int(q.int64(4)));
        row.session_name = q.text(5);
        row.cube_size = q.is_null(6) ? 3 : q.integer(6);
        if (!visit(row)) return;
    }
}

}  // namespace

void SolveStore::for_each_solve(const std::function<void(const SolveRowView&)>& visit) {
    SQLite::Database& own = _connections.get();
    if (sqlite3_get_autocommit(own.getHandle()) == 0) {
        // Inside this connection's transaction: another connection would not
        // see its rows.
        rethrow_as_db_error([&] {
            RawStatement q(own, select_solves("", " ORDER BY id"));
            step_solve_rows(q, [&](const SolveRowView& row) {
                visit(row);
                return true;
            });
        });
        return;
    }
    // Two threads step the rows, each with a connection of its own, while
    // `visit` runs here: the ids are cut into parts that the two read in
    // turns (ids sorted within a part), and the parts come back in order. A
    // read of a million rows then takes about as long as `visit` alone.
    std::int64_t first_id = 0;
    std::int64_t last_id = 0;
    bool any = false;
    rethrow_as_db_error([&] {
        if (const auto ends = solve_id_bounds(own)) {
            any = true;
            std::tie(first_id, last_id) = *ends;
        }
    });
    if (!any) return;
    constexpr std::size_t READERS = 2;
    // Parts of 32,768 ids, fewer and larger where the ids are far apart. The
    // offsets from the first id are unsigned: ids may lie anywhere in 64 bits.
    constexpr std::uint64_t MAX_PARTS = 4096;
    const std::uint64_t span = static_cast<std::uint64_t>(last_id) - static_cast<std::uint64_t>(first_id);
    const std::uint64_t part_ids = std::max<std::uint64_t>(32768, span / MAX_PARTS + 1);
    const std::int64_t parts = static_cast<std::int64_t>(span / part_ids + 1);
    // The first and last id of a part.
    auto part_ends = [&](std::int64_t part) {
        const std::uint64_t from = static_cast<std::uint64_t>(part) * part_ids;
        const std::uint64_t to = std::min(span, from + (part_ids - 1));
        return std::pair{static_cast<std::int64_t>(static_cast<std::uint64_t>(first_id) + from),
                         static_cast<std::int64_t>(static_cast<std::uint64_t>(first_id) + to)};
    };
    std::array<SolveRowBatchQueue, READERS> queues;
    auto read_parts = [&](std::size_t reader) {
        SolveRowBatchQueue& queue = queues[reader];
        try {
            rethrow_as_db_error([&] {
                SQLite::Database& db = _connections.get();
                // A read from one end to the other comes back to no page: a small
                // cache will do (the connection ends with the thread).
                db.exec("PRAGMA cache_size = -256");
                // One snapshot for all of this reader's parts.
                SQLite::Transaction snapshot(db, SQLite::TransactionBehavior::DEFERRED);
                RawStatement q(db, select_solves(" WHERE id >= ? AND id <= ?", " ORDER BY id"));
                std::unique_ptr<SolveRowBatch> batch = queue.take_empty();
                for (std::int64_t part = static_cast<std::int64_t>(reader); batch && part < parts;
                     part += static_cast<std::int64_t>(READERS)) {
                    q.reset();
                    const auto [from, to] = part_ends(part);
                    q.bind(1, from);
                    q.bind(2, to);
                    step_solve_rows(q, [&](const SolveRowView& row) {
                        batch->add(row);
                        if (batch->full()) {
                            queue.hand_on(std::move(batch));
                            batch = queue.take_empty();
                        }
                        return batch != nullptr;
                    });
                    if (!batch) break;
                    batch->set_ends_part();
                    queue.hand_on(std::move(batch));
                    batch = queue.take_empty();
                }
            });
            queue.finish();
        } catch (...) {
            queue.finish(std::current_exception());
        }
    };
    std::array<std::thread, READERS> readers;
    // The readers have ended when this returns, also when `visit` throws.
    struct Joined {
        std::array<SolveRowBatchQueue, READERS>& queues;
        std::array<std::thread, READERS>& readers;
        ~Joined() {
            for (SolveRowBatchQueue& q : queues) q.cancel();
            for (std::thread& t : readers)
                if (t.joinable()) t.join();
        }
    } joined{queues, readers};
    for (std::size_t r = 0; r < READERS; ++r) readers[r] = std::thread(read_parts, r);
    for (std::int64_t part = 0; part < parts; ++part) {
        SolveRowBatchQueue& queue = queues[static_cast<std::size_t>(part) % READERS];
        for (;;) {
            std::unique_ptr<SolveRowBatch> batch = queue.take_filled();
            if (!batch) throw DbError("the read of the solves ended early");
            for (std::size_t i = 0; i < batch->size(); ++i) visit(batch->view(i));
            const bool last = batch->ends_part();
            queue.give_back(std::move(batch));
            if (last) break;
        }
    }
}

std::vector<SolveData> SolveStore::get_all_solves_lightweight(int limit) {
    return rethrow_as_db_error([&] { return newest_solves(_connections.get(), SolveFilter("", 0), limit); });
}

std::vector<SolveData> SolveStore::get_recent_solves_limited(int n, const std::string& session_name,
                                                             CubeSizeCode cube_size) {
    return rethrow_as_db_error(
        [&] { return newest_solves_in_id_order(_connections.get(), session_name, cube_size, n); });
}

std::vector<SolveData> SolveStore::get_solves_for_sliding_window(const std::string& session_name,
                                                                 CubeSizeCode cube_size, int limit) {
    return rethrow_as_db_error(
        [&] { return newest_solves_in_id_order(_connections.get(), session_name, cube_size, limit); });
}

std::vector<SolveData> SolveStore::get_solves_for_time_range(const std::string& session_name, CubeSizeCode cube_size,
                                                             double start_time, double end_time) {
    return rethrow_as_db_error(
        [&] { return all_solves(_connections.get(), SolveFilter(session_name, cube_size, start_time, end_time)); });
}

std::vector<SolveData> SolveStore::get_recent_solves_for_time_range(int limit, const std::string& session_name,
                                                                    CubeSizeCode cube_size, double start_time,
                                                                    double end_time) {
    return rethrow_as_db_error([&] {
        SQLite::Database& db = _connections.get();
        return newest_solves(db, period_filter(db, session_name, cube_size, start_time, end_time), limit);
    });
}

std::vector<SolveData> SolveStore::get_all_solves_for_full_scan(const std::string& session_name,
                                                                CubeSizeCode cube_size) {
    return rethrow_as_db_error([&] { return all_solves(_connections.get(), SolveFilter(session_name, cube_size)); });
}

std::vector<SolveData> SolveStore::get_solves_by_id_range(std::int64_t start_id, int count,
                                                          const std::string& session_name, CubeSizeCode cube_size) {
    return rethrow_as_db_error([&] {
        SolveFilter filter(session_name, cube_size);
        filter.add("id >= ?", start_id);
        SQLite::Statement q(_connections.get(), select_solves(filter.where(), " ORDER BY id LIMIT ?"));
        q.bind(filter.bind(q), std::max(count, 0));
        return read_solves(q, false);
    });
}

std::optional<SolveData> SolveStore::get_solve_by_time(std::int64_t time_ms, const std::string& session_name,
                                                       CubeSizeCode cube_size) {
    return rethrow_as_db_error([&]() -> std::optional<SolveData> {
        SolveFilter filter(session_name, cube_size);
        filter.add("penalty IS NOT 2");
        filter.add(FINAL_TIME_EQUALS, time_ms);
        SQLite::Statement q(_connections.get(), select_solves(filter.where(), " ORDER BY id LIMIT 1"));
        filter.bind(q);
        if (!q.executeStep()) return std::nullopt;
        return store_solve_from_row(q);
    });
}

std::vector<SolveData> SolveStore::get_solves_by_ids(const std::vector<std::int64_t>& solve_ids) {
    if (solve_ids.empty()) return {};
    return rethrow_as_db_error([&] {
        SQLite::Database& db = _connections.get();
        std::vector<std::int64_t> ids = solve_ids;
        std::sort(ids.begin(), ids.end());
        ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
        const std::size_t chunk = store_bound_value_limit(db);
        std::vector<SolveData> out;
        // Chunks of the sorted ids, each read in id order: together in id order.
        for (std::size_t start = 0; start < ids.size(); start += chunk) {
            const std::size_t n = std::min(chunk, ids.size() - start);
            SQLite::Statement q(db, select_solves(" WHERE id IN (" + placeholders(n) + ")", " ORDER BY id"));
            for (std::size_t i = 0; i < n; ++i) q.bind(static_cast<int>(i + 1), ids[start + i]);
            std::vector<SolveData> part = read_solves(q, false);
            out.insert(out.end(), std::make_move_iterator(part.begin()), std::make_move_iterator(part.end()));
        }
        return out;
    });
}

std::optional<std::pair<std::int64_t, std::int64_t>> SolveStore::_period_id_bounds(
    const std::string& session_name, CubeSizeCode cube_size, double start_time, double end_time,
    const ReadAbortCheck& abort) {
    SQLite::Database& db = _connections.get();
    const SolveFilter whole(session_name, cube_size);
    const bool has_start = start_time > 0;
    const bool has_end = std::isfinite(end_time);
    // The period's ends in time, from the filter's timestamp index where it is open.
    double first = start_time;
    double last = end_time;
    if (!has_start || !has_end) {
        const auto ends = column_ends<double>(db, whole, "timestamp");
        if (!ends) return std::nullopt;
        if (!has_start) first = ends->first;
        if (!has_end) last = ends->second;
    }
    if (!(first <= last)) return std::nullopt;
    // The ids of the period's first and last solves in time tell how many ids
    // it spans, near enough to choose one read or several.
    std::size_t parts = 1;
    {
        SolveFilter from = whole;
        from.add("timestamp >= ?", first);
        SolveFilter to = whole;
        to.add("timestamp <= ?", last);
        SQLite::Statement q(db, "SELECT (SELECT id FROM solves" + from.where() +
                                    " ORDER BY timestamp LIMIT 1), (SELECT id FROM solves" + to.where() +
                                    " ORDER BY timestamp DESC LIMIT 1)");
        to.bind(q, from.bind(q));
        if (!q.executeStep() || q.getColumn(0).isNull() || q.getColumn(1).isNull()) return std::nullopt;
        parts = parts_for_span(db, q.getColumn(0).getInt64(), q.getColumn(1).getInt64(), _parted.parts,
                               _parted.min_span);
    }
    // MIN and MAX of the ids in one select walk every index entry of the
    // period: the walk is cut into stretches of time, one for each part.
    std::vector<std::optional<std::pair<std::int64_t, std::int64_t>>> found(parts);
    read_in_parts(parts, abort, [&](std::size_t part, const ReadAbortCheck&) {
        SQLite::Database& own = _connections.get();
        SolveFilter filter = whole;
        const double span = last - first;
        const double from = first + span * static_cast<double>(part) / static_cast<double>(parts);
        filter.add("timestamp >= ?", from);
        if (part + 1 == parts)
            filter.add("timestamp <= ?", last);
        else
            filter.add("timestamp < ?", first + span * static_cast<double>(part + 1) / static_cast<double>(parts));
        SQLite::Statement q(own, "SELECT MIN(id), MAX(id) FROM solves" + filter.where());
        filter.bind(q);
        if (q.executeStep() && !q.getColumn(0).isNull())
            found[part] = std::pair{q.getColumn(0).getInt64(), q.getColumn(1).getInt64()};
    });
    std::optional<std::pair<std::int64_t, std::int64_t>> bounds;
    for (const auto& f : found) {
        if (!f) continue;
        if (!bounds)
            bounds = f;
        else
            bounds = std::pair{std::min(bounds->first, f->first), std::max(bounds->second, f->second)};
    }
    return bounds;
}

std::vector<SolveGraphRow> SolveStore::_period_solve_times(const std::string& session_name, CubeSizeCode cube_size,
                                                           double start_time, double end_time,
                                                           const ReadAbortCheck& abort) {
    SQLite::Database& db = _connections.get();
    // As full_read_filter chooses: the id range of a long period under a size
    // that holds most of the file is read as the table holds it.
    const bool scan = reads_by_table(db, session_name, cube_size, true, abort);
    const auto bounds = _period_id_bounds(session_name, cube_size, start_time, end_time, abort);
    if (!bounds) return {};
    return _solve_times_over_ids(session_name, cube_size, start_time, end_time, scan, bounds->first, bounds->second,
                                 abort);
}

std::vector<SolveGraphRow> SolveStore::_solve_times_over_ids(const std::string& session_name, CubeSizeCode cube_size,
                                                             double start_time, double end_time, bool scan,
                                                             std::int64_t low, std::int64_t high,
                                                             const ReadAbortCheck& abort) {
    SQLite::Database& db = _connections.get();
    const std::size_t parts = parts_for_span(db, low, high, _parted.parts, _parted.min_span);
    // The parts' rows in blocks of their own, unmapped once joined: on the
    // parts' threads the heap would keep the room of each for the process's life.
    std::vector<BigVector<SolveGraphRow>> read(parts);
    read_in_parts(parts, abort, [&](std::size_t part, const ReadAbortCheck& check) {
        SQLite::Database& own = _connections.get();
        const auto [from, to] = id_part(low, high, part, parts);
        const SolveFilter filter = period_rows_filter(session_name, cube_size, start_time, end_time, scan, from, to);
        RawStatement q(own, "SELECT id, time_ms, penalty FROM solves" + filter.where() + " ORDER BY id");
        filter.bind(q);
        const auto span = static_cast<std::uint64_t>(to) - static_cast<std::uint64_t>(from) + 1;
        read[part] = read_time_rows<BigVector<SolveGraphRow>>(
            q, check, false,
            static_cast<std::size_t>(std::min<std::uint64_t>(span, static_cast<std::uint64_t>(STORE_MAX_RESERVED_ROWS))));
    });
    return joined_parts(read);
}

std::vector<SolveGraphRow> SolveStore::get_solve_times(const std::string& session_name, CubeSizeCode cube_size,
                                                       double start_time, double end_time,
                                                       const ReadAbortCheck& abort) {
    return rethrow_as_db_error([&] {
        SQLite::Database& db = _connections.get();
        // A period (not of a session without a size, which has no index of
        // its time) is read in parts on threads of their own; inside this
        // thread's transaction only this connection sees its rows.
        const bool has_period = start_time > 0 || std::isfinite(end_time);
        const bool own_transaction = sqlite3_get_autocommit(db.getHandle()) == 0;
        if (has_period && (session_name.empty() || cube_size != 0) && !own_transaction)
            return _period_solve_times(session_name, cube_size, start_time, end_time, abort);
        if (!has_period && !own_transaction) {
            // So is a whole filter, over the ends of its ids, by the plan
            // full_read_filter would choose for it.
            const SolveFilter indexed(session_name, cube_size);
            const auto ends = id_ends(db, indexed);
            if (!ends) return std::vector<SolveGraphRow>{};
            const bool scan = reads_by_table(db, session_name, cube_size, false, abort);
            return _solve_times_over_ids(session_name, cube_size, 0, NO_END_TIME, scan, ends->first, ends->second,
                                         abort);
        }
        const SolveFilter filter = full_read_filter(db, session_name, cube_size, start_time, end_time, abort);
        RawStatement q(db, "SELECT id, time_ms, penalty FROM solves" + filter.where() + " ORDER BY id");
        filter.bind(q);
        return read_time_rows(q, abort, false, expected_rows(db, session_name, cube_size));
    });
}

SolveTimesWithStats SolveStore::get_solve_times_with_stats(const std::string& session_name, CubeSizeCode cube_size,
                                                           double start_time, double end_time,
                                                           const ReadAbortCheck& abort) {
    SolveTimesWithStats out;
    // Before the rows: an edit after it makes a set of them stale.
    const std::uint64_t generation = _cache_guard->generation();
    out.rows = get_solve_times(session_name, cube_size, start_time, end_time, abort);
    out.stats = rethrow_as_db_error(
        [&] { return _basic_stats(session_name, cube_size, start_time, end_time, abort, generation, &out.rows); });
    return out;
}

std::vector<SolveGraphRow> SolveStore::get_recent_solve_times(int limit, const std::string& session_name,
                                                              CubeSizeCode cube_size, const ReadAbortCheck& abort) {
    // Every id is up to the largest: the read ends after `limit` rows, as the LIMIT does.
    return get_recent_solve_times_after(limit, std::numeric_limits<std::int64_t>::max(), limit, session_name,
                                        cube_size, abort);
}

std::vector<SolveGraphRow> SolveStore::get_recent_solve_times_after(int limit, std::int64_t after_id, int older,
                                                                    const std::string& session_name,
                                                                    CubeSizeCode cube_size, const ReadAbortCheck& abort) {
    return rethrow_as_db_error([&] {
        if (older <= 0 || limit <= 0) return std::vector<SolveGraphRow>{};
        SQLite::Database& db = _connections.get();
        SolveFilter filter(session_name, cube_size);
        RawStatement q(db, "SELECT id, time_ms, penalty FROM solves" + filter.where() + " ORDER BY id DESC LIMIT ?");
        q.bind(filter.bind(q), limit);
        int older_read = 0;
        return read_time_rows(q, abort, true, expected_rows(db, session_name, cube_size, limit),
                              [&](const SolveGraphRow& r) { return r.id <= after_id && ++older_read >= older; });
    });
}

namespace {

// (id, raw time, penalty) of the stored solves among ascending ids, in id order.
std::vector<SolveGraphRow> times_of_ids(SQLite::Database& db, const std::vector<std::int64_t>& ids) {
    std::vector<SolveGraphRow> out;
    out.reserve(ids.size());
    for_each_id_chunk(db, ids, 0, [&](const std::string& in, std::size_t first, std::size_t n) {
        RawStatement rows(db, "SELECT id, time_ms, penalty FROM solves" + in + " ORDER BY id");
        for (std::size_t i = 0; i < n; ++i) rows.bind(static_cast<int>(i + 1), ids[first + i]);
        while (rows.step()) out.push_back({rows.int64(0), rows.int64(1), rows.integer(2)});
    });
    return out;
}

}  // namespace

std::vector<std::int64_t> SolveStore::get_filter_ids(const std::string& session_name, CubeSizeCode cube_size,
                                                     const ReadAbortCheck& abort) {
    return rethrow_as_db_error([&] {
        SQLite::Database& db = _connections.get();
        const SolveFilter filter(session_name, cube_size);
        const auto ends = id_ends(db, filter);
        if (!ends) return std::vector<std::int64_t>{};
        const auto [low, high] = *ends;
        const std::size_t parts = parts_for_span(db, low, high, _parted.parts, _parted.min_span);
        // Each part walks its stretch of ids in the filter's index (the table's
        // own b-tree without a filter), which holds them in id order, into a
        // block of its own (see _solve_times_over_ids).
        std::vector<BigVector<std::int64_t>> read(parts);
        read_in_parts(parts, abort, [&](std::size_t part, const ReadAbortCheck& check) {
            SQLite::Database& own = _connections.get();
            const auto [from, to] = id_part(low, high, part, parts);
            SolveFilter stretch = filter;
            stretch.add("id >= ?", from);
            stretch.add("id <= ?", to);
            RawStatement q(own, "SELECT id FROM solves" + stretch.where() + " ORDER BY id");
            stretch.bind(q);
            BigVector<std::int64_t>& out = read[part];
            out.reserve(static_cast<std::size_t>(std::min<std::uint64_t>(
                static_cast<std::uint64_t>(to) - static_cast<std::uint64_t>(from) + 1,
                static_cast<std::uint64_t>(STORE_MAX_RESERVED_ROWS))));
            std::int64_t rows = 0;
            while (q.step()) {
                poll_abort(check, ++rows);
                out.push_back(q.int64(0));
            }
        });
        return joined_parts(read);
    });
}

std::vector<std::int64_t> SolveStore::get_filter_ids_after(const std::string& session_name,
                                                           CubeSizeCode cube_size, std::int64_t after_id,
                                                           const ReadAbortCheck& abort) {
    return rethrow_as_db_error([&] {
        SolveFilter filter(session_name, cube_size);
        filter.add("id > ?", after_id);
        RawStatement q(_connections.get(), "SELECT id FROM solves" + filter.where() + " ORDER BY id");
        filter.bind(q);
        std::vector<std::int64_t> ids;
        std::int64_t rows = 0;
        while (q.step()) {
            poll_abort(abort, ++rows);
            ids.push_back(q.int64(0));
        }
        return ids;
    });
}

std::vector<SolveGraphRow> SolveStore::get_graph_sample_of_ids(const std::vector<std::int64_t>& ids,
                                                               int sample_rate) {
    return rethrow_as_db_error([&] {
        const auto rate = static_cast<std::size_t>(std::max(sample_rate, 1));
        std::vector<std::int64_t> sampled;
        sampled.reserve(ids.size() / rate);
        for (std::size_t i = rate - 1; i < ids.size(); i += rate) sampled.push_back(ids[i]);
        SQLite::Database& db = _connections.get();
        // The sampled solves lie a table page or more apart: from a file not in
        // the page cache each is a read of the disk, and two thousand of them one
        // after the other took a quarter of a second. They are read in parts at
        // once, each part a stretch of the sampled ids (so the parts follow each
        // other in id order); inside this thread's transaction only this
        // connection sees its rows.
        const std::size_t parts = sqlite3_get_autocommit(db.getHandle()) == 0 ||
                                          sampled.size() < static_cast<std::size_t>(_parted.min_sample)
                                      ? 1
                                      : std::max<std::size_t>(1, _parted.parts);
        if (parts == 1) return times_of_ids(db, sampled);
        std::vector<std::vector<SolveGraphRow>> read(parts);
        const std::size_t each = (sampled.size() + parts - 1) / parts;
        read_in_parts(parts, {}, [&](std::size_t part, const ReadAbortCheck&) {
            const std::size_t from = std::min(sampled.size(), part * each);
            const std::size_t to = std::min(sampled.size(), from + each);
            const std::vector<std::int64_t> stretch(sampled.begin() + static_cast<std::ptrdiff_t>(from),
                                                    sampled.begin() + static_cast<std::ptrdiff_t>(to));
            read[part] = times_of_ids(_connections.get(), stretch);
        });
        return joined_parts(read);
    });
}

std::vector<SolveGraphRow> SolveStore::get_solves_for_graph_filtered(const std::string& session_name,
                                                                     CubeSizeCode cube_size, double start_time,
                                                                     double end_time, int sample_rate) {
    // A period that holds every solve of its filter has the filter's sample, which
    // is read without a walk of every solve.
    if ((start_time > 0 || std::isfinite(end_time)) &&
        period_holds_every_solve(session_name, cube_size, start_time, end_time)) {
        start_time = 0;
        end_time = NO_END_TIME;
    }
    return rethrow_as_db_error([&] {
        SQLite::Database& db = _connections.get();
        const std::int64_t rate = std::max(sample_rate, 1);
        const bool whole_filter = start_time <= 0 && !std::isfinite(end_time);
        if (rate > 1 && whole_filter) {
            // A session or size filter's index holds its ids in id order: the
            // positions are counted there, and only the sampled solves are
            // read from the table. A scan of the table for them read every
            // solve of a million for a sample of two thousand. Without a
            // filter the ids come as bits from the smallest index of the file.
            std::optional<SQLite::Transaction> snapshot;  // both reads see one state of the file
            if (sqlite3_get_autocommit(db.getHandle()) != 0) snapshot.emplace(db);
            std::vector<std::int64_t> sampled;
            sampled.reserve(expected_rows(db, session_name, cube_size) / static_cast<std::size_t>(rate) + 1);
            std::optional<IdBitmap> every_id;
            if (session_name.empty() && cube_size == 0) {
                if (const auto ends = solve_id_bounds(db)) {
                    const std::int64_t low = ends->first;
                    const std::int64_t span = ends->second - low + 1;
                    if (span <= IdBitmap::MAX_SPAN) {
                        every_id.emplace(low, span);
                        // No ORDER BY: SQLite reads the ids from an index rather than the table.
                        RawStatement ids(db, "SELECT id FROM solves");
                        while (ids.step()) every_id->insert(ids.int64(0));
                    }
                } else {
                    every_id.emplace(0, 0);  // no solves
                }
            }
            if (every_id) {
                std::int64_t position = 0;
                every_id->for_each(false, [&](std::int64_t id) {
                    if (++position % rate == 0) sampled.push_back(id);
                });
            } else {
                const SolveFilter filter(session_name, cube_size);
                RawStatement ids(db, "SELECT id FROM solves" + filter.where() + " ORDER BY id");
                filter.bind(ids);
                for (std::int64_t position = 1; ids.step(); ++position)
                    if (position % rate == 0) sampled.push_back(ids.int64(0));
            }
            return times_of_ids(db, sampled);
        }
        const SolveFilter filter = full_read_filter(db, session_name, cube_size, start_time, end_time);
        RawStatement q(db, "SELECT id, time_ms, penalty FROM solves" + filter.where() + " ORDER BY id");
        filter.bind(q);
        // A sample keeps every rate-th solve of the filter by its position
        // (the rate-th, the 2 * rate-th, ...): the ids of one session are
        // spread over the whole table, so "id divisible by the rate" could keep
        // far more or far fewer of them than one in rate, or none at all. The
        // positions are counted here as the rows arrive in id order: a
        // ROW_NUMBER() window over the filter made SQLite copy every row of it
        // into a temporary table first, which for a million solves cost several
        // times the read itself.
        std::vector<SolveGraphRow> out;
        if (rate > 1) out.reserve(expected_rows(db, session_name, cube_size) / static_cast<std::size_t>(rate) + 1);
        std::int64_t position = 0;
        while (q.step()) {
            if (++position % rate != 0) continue;
            out.push_back({q.int64(0), q.int64(1), q.integer(2)});
        }
        return out;
    });
}

namespace {

FilterAggregates aggregates_of(const std::vector<SolveGraphRow>& rows) {
    FilterAggregates set;
    set.reserve(rows.size());
    for (const SolveGraphRow& r : rows) set.add(r.id, r.time_ms, r.penalty);
    return set;
}

// Every solve of the filter, read into a set of aggregates.
FilterAggregates read_aggregates(SQLite::Database& db, const std::string& session_name, CubeSizeCode cube_size,
                                 double start_time, double end_time, const ReadAbortCheck& abort) {
    const SolveFilter filter = full_read_filter(db, session_name, cube_size, start_time, end_time, abort);
    RawStatement q(db, "SELECT id, time_ms, penalty FROM solves" + filter.where());
    filter.bind(q);
    FilterAggregates set;
    set.reserve(expected_rows(db, session_name, cube_size));
    std::int64_t rows = 0;
    while (q.step()) {
        poll_abort(abort, ++rows);
        set.add(q.int64(0), q.int64(1), q.integer(2));
    }
    return set;
}

}  // namespace

BasicStats SolveStore::get_basic_stats_sql(const std::string& session_name, CubeSizeCode cube_size, double start_time,
                                           double end_time, const ReadAbortCheck& abort) {
    return rethrow_as_db_error([&] {
        // Before the first read: an edit after it makes the set stale.
        const std::uint64_t generation = _cache_guard->generation();
        return _basic_stats(session_name, cube_size, start_time, end_time, abort, generation, nullptr);
    });
}

BasicStats SolveStore::_basic_stats(const std::string& session_name, CubeSizeCode cube_size, double start_time,
                                    double end_time, const ReadAbortCheck& abort, std::uint64_t generation,
                                    const std::vector<SolveGraphRow>* rows_read) {
    // One pass over (id, time, penalty) gives everything; the median needs the
    // final times anyway, so the sums are taken on the same read.
    SQLite::Database& db = _connections.get();
    // Inside an open transaction of this connection (a bulk run's) the read
    // sees rows that a rollback may still take back, and their ids with
    // them: such a read neither uses nor keeps a set.
    const bool whole_filter =
        start_time <= 0 && !std::isfinite(end_time) && sqlite3_get_autocommit(db.getHandle()) != 0;
    // The row in the file is only a shortcut: a file where it cannot be
    // read or written (an old table, a refused write) gives the same
    // aggregates from the solves, so its failures end nothing.
    auto stored = [&]() -> std::optional<BasicStats> {
        try {
            return current_stored_stats(db, session_name, cube_size);
        } catch (const SQLite::Exception&) {
            return std::nullopt;
        }
    };
    // Written only while no edit has begun or ended since `generation`
    // was read: the aggregates may hold solves that it changed.
    auto keep_in_file = [&](const BasicStats& stats) {
        if (stats.max_id <= 0) return;
        try {
            if (stored_stats_id(db, session_name, cube_size) == stats.max_id) return;
            _cache_guard->write_if_unchanged(
                generation, [&] { store_stats(db, session_name, cube_size, stats, _clock.wall_seconds()); });
        } catch (const SQLite::Exception&) {
            // The next read that makes or updates the set tries again.
        }
    };
    if (whole_filter) {
        // A set kept from an earlier read needs only the solves stored since.
        const std::optional<BasicStats> kept =
            _aggregates->updated(session_name, cube_size, generation, [&](FilterAggregates& set) {
                SolveFilter filter(session_name, cube_size);
                filter.add("id > ?", set.max_id());
                RawStatement q(db, "SELECT id, time_ms, penalty FROM solves" + filter.where() + " ORDER BY id");
                filter.bind(q);
                std::int64_t rows = 0;
                while (q.step()) {
                    poll_abort(abort, ++rows);
                    set.add(q.int64(0), q.int64(1), q.integer(2));
                }
            });
        if (kept) {
            keep_in_file(*kept);
            return *kept;
        }
        // Without a set (a new process, say), the file's row of an unchanged filter.
        // Solves added since cannot join its median without every time: they
        // are read whole, as without a row.
        if (const std::optional<BasicStats> row = stored()) return *row;
    }
    FilterAggregates set = rows_read ? aggregates_of(*rows_read)
                                     : read_aggregates(db, session_name, cube_size, start_time, end_time, abort);
    const BasicStats stats = set.stats();
    if (whole_filter) {
        _aggregates->store(session_name, cube_size, generation, std::move(set));
        keep_in_file(stats);
    }
    return stats;
}

bool SolveStore::holds_more_solves_than(std::int64_t n) {
    return rethrow_as_db_error([&] {
        SQLite::Statement q(_connections.get(), "SELECT 1 FROM solves LIMIT 1 OFFSET ?");
        q.bind(1, static_cast<std::int64_t>(std::max<std::int64_t>(n, 0)));
        return q.executeStep();
    });
}

void SolveStore::keep_aggregates_of(const std::string& session_name, CubeSizeCode cube_size,
                                    const ReadAbortCheck& abort) {
    rethrow_as_db_error([&] {
        SQLite::Database& db = _connections.get();
        if (sqlite3_get_autocommit(db.getHandle()) == 0) return;
        const std::uint64_t generation = _cache_guard->generation();
        if (_aggregates->holds(session_name, cube_size, generation)) return;
        FilterAggregates set = read_aggregates(db, session_name, cube_size, 0, NO_END_TIME, abort);
        // Its times are sorted now, while the user has yet to make the next solve,
        // rather than by the first read after it (a million times: tens of ms).
        set.stats();
        _aggregates->store(session_name, cube_size, generation, std::move(set));
    });
}

std::int64_t SolveStore::get_total_count(const std::string& session_name, CubeSizeCode cube_size, double start_time,
                                         double end_time) {
    return rethrow_as_db_error([&] {
        SolveFilter filter(session_name, cube_size, start_time, end_time);
        SQLite::Statement q(_connections.get(), "SELECT COUNT(*) FROM solves" + filter.where());
        filter.bind(q);
        q.executeStep();
        return q.getColumn(0).getInt64();
    });
}

bool SolveStore::period_holds_every_solve(const std::string& session_name, CubeSizeCode cube_size,
                                          double start_time, double end_time) {
    if (!session_name.empty() && cube_size == 0) return false;
    return rethrow_as_db_error([&] {
        SQLite::Database& db = _connections.get();
        const SolveFilter filter(session_name, cube_size);
        const auto ends = column_ends<double>(db, filter, "timestamp");
        if (!ends) return false;
        const auto [first, last] = *ends;
        return (start_time <= 0 || first >= start_time) && (!std::isfinite(end_time) || last <= end_time);
    });
}

std::int64_t SolveStore::get_max_solve_id(const std::string& session_name, CubeSizeCode cube_size) {
    return rethrow_as_db_error([&] {
        SolveFilter filter(session_name, cube_size);
        SQLite::Statement q(_connections.get(), "SELECT MAX(id) FROM solves" + filter.where());
        filter.bind(q);
        q.executeStep();
        return q.getColumn(0).isNull() ? std::int64_t{0} : q.getColumn(0).getInt64();
    });
}

std::vector<std::string> SolveStore::get_session_names() {
    return rethrow_as_db_error([&] {
        // One step along idx_session per name (the next name after the last one
        // found), in name order: DISTINCT would walk every solve's entry.
        SQLite::Statement q(_connections.get(),
                            "WITH RECURSIVE names(name) AS (SELECT MIN(session_name) FROM solves UNION ALL "
                            "SELECT (SELECT MIN(session_name) FROM solves WHERE session_name > names.name) "
                            "FROM names WHERE names.name IS NOT NULL) "
                            "SELECT name FROM names WHERE name IS NOT NULL");
        std::vector<std::string> out;
        while (q.executeStep()) out.push_back(q.getColumn(0).getString());
        return out;
    });
}

std::int64_t SolveStore::get_solve_count() {
    return rethrow_as_db_error([&] {
        SQLite::Database& db = _connections.get();
        // A current row of every solve's aggregates holds the count. COUNT(*) walks
        // a whole index: on a million solves not read since the program started,
        // a fifth of a second on the thread that asks (the Stats tab's first load).
        if (sqlite3_get_autocommit(db.getHandle()) != 0) {
            try {
                if (const std::optional<BasicStats> stored = current_stored_stats(db, "", 0)) return stored->total;
            } catch (const SQLite::Exception&) {
                // An old table, say: counted below.
            }
        }
        return db.execAndGet("SELECT COUNT(*) FROM solves").getInt64();
    });
}

std::optional<std::int64_t> SolveStore::stored_filter_count(const std::string& session_name,
                                                            CubeSizeCode cube_size) {
    // Solves a rollback may still take back are not counted as stored.
    SQLite::Database& db = _connections.get();
    if (sqlite3_get_autocommit(db.getHandle()) == 0) return std::nullopt;
    try {
        SQLite::Statement row(db, "SELECT stat_value, last_solve_id FROM stats_cache WHERE session_name = ? AND "
                                  "cube_size = ? AND stat_key = ?");
        row.bind(1, session_name);
        row.bind(2, cube_size);
        row.bind(3, BASIC_STATS_KEY);
        if (!row.executeStep()) return std::nullopt;
        const SQLite::Column value = row.getColumn(0);
        if (!value.isBlob()) return std::nullopt;
        const std::int64_t last_solve_id = row.getColumn(1).getInt64();
        const std::optional<BasicStats> stored = basic_stats_from_stored(
            std::string_view(static_cast<const char*>(value.getBlob()), static_cast<std::size_t>(value.getBytes())),
            last_solve_id);
        if (!stored) return std::nullopt;
        // Every edit but an insert removes the row, so the solves stored since are the
        // ones with a larger id: a short walk of the id range, given up when it is long.
        SolveFilter filter(session_name, cube_size);
        filter.add("id > ?", last_solve_id);
        SQLite::Statement since(db, "SELECT COUNT(*) FROM (SELECT 1 FROM solves" + filter.where() + " LIMIT ?)");
        since.bind(filter.bind(since), STORED_COUNT_WALK + 1);
        since.executeStep();
        const std::int64_t added = since.getColumn(0).getInt64();
        if (added > STORED_COUNT_WALK) return std::nullopt;
        return stored->total + added;
    } catch (const SQLite::Exception&) {
        return std::nullopt;  // an old table, say
    }
}

std::int64_t SolveStore::count_session_solves(const std::string& session_name) {
    return rethrow_as_db_error([&] {
        SQLite::Statement q(_connections.get(), "SELECT COUNT(*) FROM solves WHERE session_name = ?");
        q.bind(1, session_name);
        q.executeStep();
        return q.getColumn(0).getInt64();
    });
}

std::optional<CachedStat> SolveStore::get_cached_stat(const std::string& session_name, CubeSizeCode cube_size,
                                                      const std::string& stat_key) {
    return rethrow_as_db_error([&]() -> std::optional<CachedStat> {
        SQLite::Statement q(_connections.get(),
                            std::string("SELECT stat_value, last_solve_id, ") +
                                (_facts.cache_start_id ? "best_start_id" : "NULL") +
                                " FROM stats_cache WHERE session_name = ? AND cube_size = ? AND stat_key = ?");
        q.bind(1, session_name);
        q.bind(2, cube_size);
        q.bind(3, stat_key);
        if (!q.executeStep()) return std::nullopt;
        return CachedStat{store_optional_int(q.getColumn(0)), q.getColumn(1).getInt64(), store_optional_int(q.getColumn(2))};
    });
}

void SolveStore::save_cached_stat(const std::string& session_name, CubeSizeCode cube_size, const std::string& stat_key,
                                  std::optional<std::int64_t> value, std::int64_t last_solve_id,
                                  std::optional<std::int64_t> best_start_id) {
    rethrow_as_db_error([&] {
        const bool has_start = _facts.cache_start_id;
        const std::string sql =
            has_start
                ? "INSERT INTO stats_cache (session_name, cube_size, stat_key, stat_value, last_solve_id, updated_at, "
                  "best_start_id) VALUES (?, ?, ?, ?, ?, ?, ?) ON CONFLICT(session_name, cube_size, stat_key) DO "
                  "UPDATE SET stat_value = excluded.stat_value, last_solve_id = excluded.last_solve_id, "
                  "updated_at = excluded.updated_at, best_start_id = excluded.best_start_id"
                : "INSERT INTO stats_cache (session_name, cube_size, stat_key, stat_value, last_solve_id, updated_at) "
                  "VALUES (?, ?, ?, ?, ?, ?) ON CONFLICT(session_name, cube_size, stat_key) DO "
                  "UPDATE SET stat_value = excluded.stat_value, last_solve_id = excluded.last_solve_id, "
                  "updated_at = excluded.updated_at";
        SQLite::Statement q(_connections.get(), sql);
        q.bind(1, session_name);
        q.bind(2, cube_size);
        q.bind(3, stat_key);
        store_bind_optional(q, 4, value);
        q.bind(5, last_solve_id);
        q.bind(6, _clock.wall_seconds());
        if (has_start) store_bind_optional(q, 7, best_start_id);
        q.exec();
    });
}

std::uint64_t SolveStore::stats_cache_generation() const { return _cache_guard->generation(); }

bool SolveStore::save_cached_stat_if_unchanged(std::uint64_t generation, const std::string& session_name,
                                               CubeSizeCode cube_size, const std::string& stat_key,
                                               std::optional<std::int64_t> value, std::int64_t last_solve_id,
                                               std::optional<std::int64_t> best_start_id) {
    return _cache_guard->write_if_unchanged(generation, [&] {
        save_cached_stat(session_name, cube_size, stat_key, value, last_solve_id, best_start_id);
    });
}

bool SolveStore::has_full_scan_cache(const std::string& session_name, CubeSizeCode cube_size,
                                     const std::string& stat_key) {
    return rethrow_as_db_error([&] {
        SQLite::Statement q(_connections.get(),
                            "SELECT 1 FROM stats_cache WHERE session_name = ? AND cube_size = ? AND stat_key = ?");
        q.bind(1, session_name);
        q.bind(2, cube_size);
        q.bind(3, stat_key);
        return q.executeStep();
    });
}

void SolveStore::clear_stats_cache(const std::string& session_name, CubeSizeCode cube_size) {
    rethrow_as_db_error([&] {
        SolveFilter filter(session_name, cube_size);  // only its session and size conditions apply
        SQLite::Statement q(_connections.get(), "DELETE FROM stats_cache" + filter.where());
        filter.bind(q);
        q.exec();
    });
}

void SolveStore::invalidate_cache(const std::optional<std::string>& session_name,
                                  std::optional<CubeSizeCode> cube_size) {
    rethrow_as_db_error([&] { delete_cache_rows(_connections.get(), session_name, cube_size); });
}

}  // namespace korvane
