#include "storage/solve_bulk_run.h"

#include "core/console.h"
#include "core/db_error.h"
#include "storage/connection_pool.h"
#include "storage/wal_checkpointer.h"

#include <SQLiteCpp/SQLiteCpp.h>

#include <sqlite3.h>

#include <algorithm>
#include <string>
#include <utility>

namespace korvane {

namespace {

// The page cache of the run's connection while it is open. The pages of the
// indexes that a run keeps changing then stay in memory until the commit
// instead of spilling into the WAL in the middle of the transaction; with the
// indexes held back it is the sort memory of their rebuild.
constexpr int RUN_CACHE_KIB = 65536;

// Rows per INSERT statement: one statement step per hundred rows instead of
// per row. 600 parameters, well within SQLite's limit (999 on the oldest
// builds).
constexpr int ROWS_PER_STATEMENT = 100;
constexpr int COLUMNS = 6;

void print_error(const std::exception& e) { console_line(std::string("Bulk Insert Error: ") + e.what()); }

std::string bulk_quoted(const std::string& name) {
    std::string out = "\"";
    for (char c : name) {
        out += c;
        if (c == '"') out += '"';
    }
    return out + '"';
}

std::string insert_sql(int rows) {
    std::string sql = "INSERT INTO solves (timestamp, time_ms, penalty, scramble, session_name, cube_size) VALUES ";
    for (int i = 0; i < rows; ++i) sql += i ? ",(?,?,?,?,?,?)" : "(?,?,?,?,?,?)";
    return sql;
}

}  // namespace

struct SolveBulkRun::Connection {
    explicit Connection(SQLite::Database& database)
        : db(database),
          cache_size(database.execAndGet("PRAGMA cache_size").getInt()),
          temp_store(database.execAndGet("PRAGMA temp_store").getInt()),
          pause(database) {}
    ~Connection() {
        full.reset();
        tail.reset();
        const std::string restore = "PRAGMA cache_size=" + std::to_string(cache_size) +
                                    "; PRAGMA temp_store=" + std::to_string(temp_store);
        sqlite3_exec(db.getHandle(), restore.c_str(), nullptr, nullptr, nullptr);
    }

    bool in_transaction() const { return sqlite3_get_autocommit(db.getHandle()) == 0; }
    void exec(const std::string& sql) { db.exec(sql); }
    [[noreturn]] void fail() { throw DbError(sqlite3_errmsg(db.getHandle())); }

    struct Finalize {
        void operator()(sqlite3_stmt* s) const { sqlite3_finalize(s); }
    };
    using Statement = std::unique_ptr<sqlite3_stmt, Finalize>;

    Statement prepare(int rows) {
        sqlite3_stmt* s = nullptr;
        const std::string sql = insert_sql(rows);
        if (sqlite3_prepare_v3(db.getHandle(), sql.c_str(), static_cast<int>(sql.size()) + 1, SQLITE_PREPARE_PERSISTENT,
                               &s, nullptr) != SQLITE_OK) {
            sqlite3_finalize(s);
            fail();
        }
        return Statement(s);
    }

    // Inserts rows[first, first + count) with one statement; a statement of
    // each row count is prepared once and kept (the last rows of a batch
    // usually come in a shorter one).
    void insert(const std::vector<BulkSolveRow>& rows, std::size_t first, int count) {
        Statement* statement = &full;
        if (count != ROWS_PER_STATEMENT) {
            if (!tail || tail_rows != count) {
                tail.reset();
                tail = prepare(count);
                tail_rows = count;
            }
            statement = &tail;
        } else if (!full) {
            full = prepare(ROWS_PER_STATEMENT);
        }
        sqlite3_stmt* s = statement->get();
        int p = 1;
        // The texts are bound without a copy: the rows outlive the step.
        for (std::size_t i = first; i < first + static_cast<std::size_t>(count); ++i) {
            const BulkSolveRow& r = rows[i];
            sqlite3_bind_double(s, p++, r.timestamp);
            sqlite3_bind_int64(s, p++, r.time_ms);
            sqlite3_bind_int(s, p++, r.penalty);
            sqlite3_bind_text(s, p++, r.scramble.data(), static_cast<int>(r.scramble.size()), SQLITE_STATIC);
            sqlite3_bind_text(s, p++, r.session_name.data(), static_cast<int>(r.session_name.size()), SQLITE_STATIC);
            sqlite3_bind_int(s, p++, r.cube_size);
        }
        const int rc = sqlite3_step(s);
        if (rc != SQLITE_DONE) {
            // The error text is the connection's until the reset.
            const std::string message = sqlite3_errmsg(db.getHandle());
            sqlite3_reset(s);
            throw DbError(message);
        }
        sqlite3_reset(s);
    }

    SQLite::Database& db;
    int cache_size;
    int temp_store;
    AutoCheckpointPause pause;
    Statement full;
    Statement tail;
    int tail_rows = 0;
    // With the indexes held back: their names and CREATE statements as the
    // file holds them, so that the rebuild makes them exactly as they were.
    std::vector<std::pair<std::string, std::string>> indexes;
    bool indexes_dropped = false;  // in the open transaction
    std::size_t indexes_built = 0;  // of those, built again so far

    void forget_drop() {
        indexes_dropped = false;
        indexes_built = 0;
    }
};

SolveBulkRun::SolveBulkRun(ConnectionPool& connections, WalCheckpointer& checkpointer, std::int64_t expected_rows)
    : _checkpointer(checkpointer) {
    try {
        SQLite::Database& db = connections.get();
        _c = std::make_unique<Connection>(db);
        db.exec("PRAGMA cache_size=-" + std::to_string(RUN_CACHE_KIB));
        // A batch's savepoint keeps the earlier content of each page it changes
        // that the transaction had already changed, in a sub-journal that
        // otherwise spills to a temporary file after 64 KiB: a file write for
        // nearly every index page a batch touches. In memory it is a few MiB
        // a batch, freed at its release. (The connection has no temporary
        // tables that the change of setting would drop.)
        db.exec("PRAGMA temp_store=MEMORY");
        if (expected_rows > 0 && expected_rows >= db.execAndGet("SELECT count(*) FROM solves").getInt64()) {
            SQLite::Statement q(db,
                                "SELECT name, sql FROM sqlite_master WHERE type = 'index' AND tbl_name = 'solves' "
                                "AND sql IS NOT NULL ORDER BY name");
            while (q.executeStep()) _c->indexes.emplace_back(q.getColumn(0).getString(), q.getColumn(1).getString());
            _rebuilds_indexes = !_c->indexes.empty();
        }
    } catch (const std::exception& e) {
        // Every batch is then refused with its own line.
        print_error(e);
        _c.reset();
    }
}

SolveBulkRun::~SolveBulkRun() {
    if (_pending_batches > 0) commit();
    // A transaction with nothing pending in it (every batch refused) may
    // still hold the indexes dropped: undo it.
    if (_c && _c->in_transaction()) sqlite3_exec(_c->db.getHandle(), "ROLLBACK", nullptr, nullptr, nullptr);
}

void SolveBulkRun::_begin() {
    _c->exec("BEGIN");
    if (!_rebuilds_indexes) return;
    // Inside the transaction: until the commit rebuilt them, the file as every
    // other connection sees it (and as a crash would leave it) keeps them.
    for (const auto& [name, sql] : _c->indexes) _c->exec("DROP INDEX " + bulk_quoted(name));
    _c->indexes_dropped = true;
    _c->indexes_built = 0;
}

int SolveBulkRun::indexes_to_build() const {
    if (!_c || !_c->indexes_dropped) return 0;
    return static_cast<int>(_c->indexes.size() - _c->indexes_built);
}

bool SolveBulkRun::build_next_index() {
    if (indexes_to_build() == 0) return true;
    try {
        // One sorted build over the whole table costs far less than a B-tree
        // descent per row and index.
        _c->exec(_c->indexes[_c->indexes_built].second);
        ++_c->indexes_built;
        return true;
    } catch (const std::exception& e) {
        print_error(e);
        _roll_back();
        return false;
    }
}

void SolveBulkRun::_roll_back() {
    // The rollback also undoes the dropping of the indexes.
    if (_c->in_transaction()) sqlite3_exec(_c->db.getHandle(), "ROLLBACK", nullptr, nullptr, nullptr);
    _c->forget_drop();
    _pending_rows = 0;
    _pending_batches = 0;
}

int SolveBulkRun::insert(const std::vector<BulkSolveRow>& rows) {
    if (rows.empty()) return 0;
    try {
        if (!_c) throw DbError("the bulk run could not start");
        if (!_c->in_transaction()) {
            _c->forget_drop();
            _begin();
        }
        _c->exec("SAVEPOINT bulk_batch");
        try {
            for (std::size_t first = 0; first < rows.size(); first += ROWS_PER_STATEMENT)
                _c->insert(rows, first, static_cast<int>(std::min<std::size_t>(ROWS_PER_STATEMENT, rows.size() - first)));
            _c->exec("RELEASE bulk_batch");
        } catch (...) {
            if (_c->in_transaction()) {
                sqlite3_exec(_c->db.getHandle(), "ROLLBACK TO bulk_batch; RELEASE bulk_batch", nullptr, nullptr, nullptr);
            }
            if (!_c->in_transaction()) {
                // The failure (a RAISE(ROLLBACK), say) ended the whole
                // transaction: the pending batches went with it, and the
                // dropped indexes came back with the rollback.
                _c->forget_drop();
                _pending_rows = 0;
                _pending_batches = 0;
            }
            throw;
        }
        _pending_rows += static_cast<std::int64_t>(rows.size());
        ++_pending_batches;
        return static_cast<int>(rows.size());
    } catch (const std::exception& e) {
        print_error(e);
        return 0;
    }
}

bool SolveBulkRun::commit() {
    if (!_c || !_c->in_transaction()) return _pending_batches == 0;
    try {
        if (_pending_batches == 0) {
            // Nothing to keep; the rollback also brings back held indexes.
            _c->exec("ROLLBACK");
            _c->forget_drop();
            return true;
        }
        while (indexes_to_build() > 0) {
            _c->exec(_c->indexes[_c->indexes_built].second);
            ++_c->indexes_built;
        }
        _c->exec("COMMIT");
        _c->forget_drop();
        _committed_rows += _pending_rows;
        _committed_batches += _pending_batches;
        _pending_rows = 0;
        _pending_batches = 0;
        _checkpointer.request();
        return true;
    } catch (const std::exception& e) {
        print_error(e);
        _roll_back();
        return false;
    }
}

}  // namespace korvane
