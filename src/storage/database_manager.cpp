#include "storage/database_manager.h"

#include "core/console.h"
#include "core/constants.h"
#include "core/db_error.h"

#include <QDir>
#include <QFileInfo>

#include <sqlite3.h>

#include <atomic>
#include <unordered_map>

namespace korvane {

namespace {

std::atomic<std::uint64_t> next_handle_id{1};

// Connections of the threads other than a handle's GUI thread, keyed by handle id
// (never by address, so a new handle at a freed address cannot inherit one).
// Destroyed, and so closed, when the thread ends.
struct WorkerConnections {
    std::unordered_map<std::uint64_t, std::unique_ptr<SQLite::Database>> by_handle;
};
thread_local WorkerConnections worker_connections;

const char* const ALG_DATABASE_SCHEMA =
    "CREATE TABLE IF NOT EXISTS alg_database ("
    "id INTEGER PRIMARY KEY AUTOINCREMENT, "
    "cube_size TEXT NOT NULL, "
    "method TEXT NOT NULL, "
    "category TEXT NOT NULL, "
    "name TEXT NOT NULL, "
    "moves TEXT NOT NULL, "
    "colors_json TEXT, "
    "note TEXT DEFAULT '', "
    "sort_order INTEGER DEFAULT 0, "
    "collection_name TEXT DEFAULT 'default', "
    "created_at REAL, "
    "updated_at REAL, "
    "UNIQUE(collection_name, cube_size, method, category, name, moves))";

const std::vector<std::string> ALG_COLUMNS = {"cube_size",   "method",          "category",   "name",
                                              "moves",       "colors_json",     "note",       "sort_order",
                                              "collection_name", "created_at", "updated_at"};

void create_alg_indexes(SQLite::Database& db) {
    db.exec("CREATE INDEX IF NOT EXISTS idx_alg_category ON alg_database(cube_size, method, category)");
    db.exec("CREATE INDEX IF NOT EXISTS idx_alg_name ON alg_database(name)");
    db.exec("CREATE INDEX IF NOT EXISTS idx_alg_collection ON alg_database(collection_name)");
}

std::vector<std::string> table_columns(SQLite::Database& db, const std::string& table) {
    std::vector<std::string> columns;
    SQLite::Statement q(db, "SELECT name FROM pragma_table_info(?) ORDER BY cid");
    q.bind(1, table);
    while (q.executeStep()) columns.push_back(q.getColumn(0).getString());
    return columns;
}

std::string join(const std::vector<std::string>& items, const std::string& separator) {
    std::string out;
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (i) out += separator;
        out += items[i];
    }
    return out;
}

}  // namespace

bool table_exists(SQLite::Database& db, const std::string& table) {
    SQLite::Statement q(db, "SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = ?");
    q.bind(1, table);
    return q.executeStep();
}

bool column_exists(SQLite::Database& db, const std::string& table, const std::string& column) {
    SQLite::Statement q(db, "SELECT 1 FROM pragma_table_info(?) WHERE name = ?");
    q.bind(1, table);
    q.bind(2, column);
    return q.executeStep();
}

std::unique_ptr<SQLite::Database> open_database_connection(const QString& path) {
    try {
        const QString folder = QFileInfo(path).absolutePath();
        if (!QDir().mkpath(folder)) throw DbError("cannot create the folder " + folder.toStdString());
        auto db = std::make_unique<SQLite::Database>(path.toStdString(), SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE,
                                                     5000);
        db->exec("PRAGMA journal_mode=WAL");
        db->exec("PRAGMA synchronous=NORMAL");
        // Reads go through a memory map instead of a copy per page; the
        // statistics of a large filter touch tens of thousands of pages. The
        // page cache then mostly holds pages being changed, and SQLite's
        // default 2 MiB serves bulk changes better than a larger one: measured
        // on a million-row file, a 64 MiB cache made a 10,000-id delete about
        // 40 % slower (fresh cache pages cost a fault each) and sped up no read.
        db->exec("PRAGMA mmap_size=268435456");
        return db;
    } catch (const DbError& e) {
        throw DbError("cannot open database " + path.toStdString() + ": " + e.what());
    } catch (const std::exception& e) {
        throw DbError("cannot open database " + path.toStdString() + ": " + e.what());
    }
}

DatabaseManager::DatabaseManager(const QString& db_filename, const std::string& db_type)
    : _db_type(db_type), _handle_id(next_handle_id.fetch_add(1)), _gui_thread(std::this_thread::get_id()) {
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

    _connection = _open_connection();
    _checkpointer = std::make_unique<WalCheckpointer>(_db_filename);
    SQLite::Database& db = *_connection;
    try {
        if (_db_type == "timer" || _db_type == "all") _create_timer_tables(db);
        if (_db_type == "replay" || _db_type == "all") _create_replay_tables(db);
        if (_db_type == "algdb" || _db_type == "all") _create_algdb_tables(db);
    } catch (const SQLite::Exception& e) {
        throw DbError("cannot create the tables of " + _db_filename.toStdString() + ": " + e.what());
    }
}

DatabaseManager::~DatabaseManager() {
    // Only the destroying thread's store can be reached; other workers' connections
    // for this handle close when their threads end.
    worker_connections.by_handle.erase(_handle_id);
}

std::unique_ptr<SQLite::Database> DatabaseManager::_open_connection() const {
    return open_database_connection(_db_filename);
}

SQLite::Database& DatabaseManager::_get_connection() {
    if (_is_gui_thread()) {
        if (!_connection) _connection = _open_connection();
        return *_connection;
    }
    auto& slot = worker_connections.by_handle[_handle_id];
    if (!slot) slot = _open_connection();
    return *slot;
}

void DatabaseManager::close() {
    // A worker never touches the GUI thread's connection: that would race with it.
    if (_is_gui_thread()) _connection.reset();
    worker_connections.by_handle.erase(_handle_id);
}

void DatabaseManager::_create_timer_tables(SQLite::Database& db) {
    db.exec(
        "CREATE TABLE IF NOT EXISTS solves ("
        "id INTEGER PRIMARY KEY AUTOINCREMENT, "
        "timestamp REAL NOT NULL, "
        "time_ms INTEGER NOT NULL, "
        "penalty INTEGER DEFAULT 0, "
        "scramble TEXT, "
        "session_name TEXT DEFAULT 'Main', "
        "cube_size INTEGER DEFAULT 3)");
    // The column comes before the indexes: idx_cube_size needs it on older files.
    if (!column_exists(db, "solves", "cube_size")) db.exec("ALTER TABLE solves ADD COLUMN cube_size INTEGER DEFAULT 3");
    db.exec("CREATE INDEX IF NOT EXISTS idx_session ON solves(session_name)");
    db.exec("CREATE INDEX IF NOT EXISTS idx_cube_size ON solves(cube_size)");
    db.exec("CREATE INDEX IF NOT EXISTS idx_timestamp ON solves(timestamp)");
    db.exec("CREATE INDEX IF NOT EXISTS idx_session_cube ON solves(session_name, cube_size)");
    db.exec("CREATE INDEX IF NOT EXISTS idx_id_desc ON solves(id DESC)");

    db.exec(
        "CREATE TABLE IF NOT EXISTS stats_cache ("
        "id INTEGER PRIMARY KEY AUTOINCREMENT, "
        "session_name TEXT NOT NULL, "
        "cube_size INTEGER NOT NULL, "
        "stat_key TEXT NOT NULL, "
        "stat_value INTEGER, "
        "last_solve_id INTEGER NOT NULL, "
        "updated_at REAL NOT NULL, "
        "best_start_id INTEGER, "
        "UNIQUE(session_name, cube_size, stat_key))");
    db.exec("CREATE INDEX IF NOT EXISTS idx_stats_cache_lookup ON stats_cache(session_name, cube_size, stat_key)");
    if (!column_exists(db, "stats_cache", "best_start_id"))
        db.exec("ALTER TABLE stats_cache ADD COLUMN best_start_id INTEGER");
}

void DatabaseManager::_create_replay_tables(SQLite::Database& db) {
    db.exec(
        "CREATE TABLE IF NOT EXISTS ta_sessions ("
        "id INTEGER PRIMARY KEY AUTOINCREMENT, "
        "name TEXT NOT NULL, "
        "parent_id INTEGER)");
    db.exec(
        "CREATE TABLE IF NOT EXISTS ta_logs ("
        "id INTEGER PRIMARY KEY AUTOINCREMENT, "
        "session_id INTEGER, "
        "date REAL, "
        "time_ms INTEGER, "
        "scramble TEXT, "
        "penalty INTEGER DEFAULT 0, "
        "splits TEXT, "
        "cube_size INTEGER DEFAULT 3, "
        "notation_mode TEXT)");
    db.exec(
        "CREATE TABLE IF NOT EXISTS ta_replay_data ("
        "id INTEGER PRIMARY KEY AUTOINCREMENT, "
        "log_id INTEGER NOT NULL UNIQUE, "
        "moves_compressed BLOB, "
        "FOREIGN KEY(log_id) REFERENCES ta_logs(id) ON DELETE CASCADE)");
    db.exec("CREATE INDEX IF NOT EXISTS idx_replay_log_id ON ta_replay_data(log_id)");
    if (!column_exists(db, "ta_logs", "cube_size")) db.exec("ALTER TABLE ta_logs ADD COLUMN cube_size INTEGER DEFAULT 3");
    if (column_exists(db, "ta_logs", "moves")) _migrate_legacy_moves(db);
    if (!column_exists(db, "ta_logs", "notation_mode")) db.exec("ALTER TABLE ta_logs ADD COLUMN notation_mode TEXT");
    _ensure_replay_indexes(db);

    db.exec(
        "CREATE TABLE IF NOT EXISTS online_battle_replays ("
        "id INTEGER PRIMARY KEY AUTOINCREMENT, "
        "battle_date REAL NOT NULL, "
        "room_name TEXT, "
        "scramble TEXT, "
        "cube_size INTEGER DEFAULT 3, "
        "player_count INTEGER DEFAULT 2, "
        "winner_name TEXT, "
        "replay_compressed BLOB, "
        "results_json TEXT)");
    db.exec("CREATE INDEX IF NOT EXISTS idx_battle_date ON online_battle_replays(battle_date DESC)");

    db.exec(
        "CREATE TABLE IF NOT EXISTS graphic_solves ("
        "id INTEGER PRIMARY KEY AUTOINCREMENT, "
        "timestamp REAL NOT NULL, "
        "time_ms INTEGER NOT NULL, "
        "penalty INTEGER DEFAULT 0, "
        "scramble TEXT, "
        "session_name TEXT DEFAULT 'Graphic Mode', "
        "cube_size INTEGER DEFAULT 3, "
        "source TEXT DEFAULT 'solo')");
    db.exec("CREATE INDEX IF NOT EXISTS idx_graphic_session ON graphic_solves(session_name)");
    db.exec("CREATE INDEX IF NOT EXISTS idx_graphic_source ON graphic_solves(source)");
    db.exec("CREATE INDEX IF NOT EXISTS idx_graphic_cube_size ON graphic_solves(cube_size)");
    db.exec("CREATE INDEX IF NOT EXISTS idx_graphic_timestamp ON graphic_solves(timestamp)");
}

void DatabaseManager::_create_algdb_tables(SQLite::Database& db) {
    db.exec(ALG_DATABASE_SCHEMA);
    // The column comes before the indexes: idx_alg_collection needs it on older files.
    if (!column_exists(db, "alg_database", "collection_name")) {
        SQLite::Transaction tx(db);
        db.exec("ALTER TABLE alg_database ADD COLUMN collection_name TEXT DEFAULT 'default'");
        db.exec("UPDATE alg_database SET collection_name = 'default' WHERE collection_name IS NULL");
        tx.commit();
    }
    create_alg_indexes(db);
    _migrate_alg_unique(db);
    if (_db_type == "algdb") _move_algdb_from_replay_file(db);
}

void DatabaseManager::_migrate_legacy_moves(SQLite::Database& db) {
    try {
        struct Pending {
            std::int64_t id;
            QByteArray stored;
        };
        std::vector<Pending> migrated;
        {
            SQLite::Statement q(db, "SELECT id, moves FROM ta_logs WHERE moves IS NOT NULL AND moves != ''");
            while (q.executeStep()) {
                const std::int64_t id = q.getColumn(0).getInt64();
                const std::string text = q.getColumn(1).getString();
                try {
                    migrated.push_back({id, encode_moves(nlohmann::json::parse(text))});
                } catch (const std::exception&) {
                    // Unreadable text stays in the log, untouched.
                }
            }
        }
        SQLite::Transaction tx(db);
        SQLite::Statement insert(db, "INSERT OR REPLACE INTO ta_replay_data (log_id, moves_compressed) VALUES (?, ?)");
        SQLite::Statement clear(db, "UPDATE ta_logs SET moves = NULL WHERE id = ?");
        for (const Pending& p : migrated) {
            insert.bind(1, p.id);
            insert.bind(2, p.stored.constData(), static_cast<int>(p.stored.size()));
            insert.exec();
            insert.reset();
            clear.bind(1, p.id);
            clear.exec();
            clear.reset();
        }
        tx.commit();
        console_line("Migrated " + std::to_string(migrated.size()) + " replay data entries to compressed format.");
    } catch (const std::exception& e) {
        console_line(std::string("Migration error: ") + e.what());
    }
}

void DatabaseManager::_migrate_alg_unique(SQLite::Database& db) {
    try {
        {
            SQLite::Statement q(db, "SELECT sql FROM sqlite_master WHERE type = 'table' AND name = 'alg_database'");
            if (!q.executeStep() || q.getColumn(0).getString().find("UNIQUE") != std::string::npos) return;
        }
        // One transaction: a failure leaves the old table exactly as it was.
        SQLite::Transaction tx(db);
        db.exec(
            "DELETE FROM alg_database WHERE id NOT IN (SELECT MIN(id) FROM alg_database "
            "GROUP BY collection_name, cube_size, method, category, name, moves)");
        db.exec("ALTER TABLE alg_database RENAME TO alg_database_old");
        db.exec(ALG_DATABASE_SCHEMA);
        std::vector<std::string> shared = {"id"};
        const auto old_columns = table_columns(db, "alg_database_old");
        for (const std::string& c : ALG_COLUMNS)
            if (std::find(old_columns.begin(), old_columns.end(), c) != old_columns.end()) shared.push_back(c);
        const std::string list = join(shared, ", ");
        db.exec("INSERT INTO alg_database (" + list + ") SELECT " + list + " FROM alg_database_old ORDER BY id");
        db.exec("DROP TABLE alg_database_old");
        create_alg_indexes(db);
        tx.commit();
    } catch (const std::exception& e) {
        console_line(std::string("Alg UNIQUE constraint migration: ") + e.what());
    }
}

void DatabaseManager::_move_algdb_from_replay_file(SQLite::Database& db) {
    try {
        {
            SQLite::Statement q(db, "SELECT 1 FROM alg_database LIMIT 1");
            if (q.executeStep()) return;
        }
        const QString replay_path = DB_FILENAME_REPLAY();
        if (replay_path.isEmpty() || !QFileInfo::exists(replay_path)) return;
        // Never move a table onto itself.
        if (QFileInfo(replay_path).canonicalFilePath() == QFileInfo(_db_filename).canonicalFilePath()) return;

        std::unique_ptr<SQLite::Database> old_db = open_database_connection(replay_path);
        if (!table_exists(*old_db, "alg_database")) return;

        const auto old_columns = table_columns(*old_db, "alg_database");
        std::vector<std::string> present;
        for (const std::string& c : ALG_COLUMNS)
            if (std::find(old_columns.begin(), old_columns.end(), c) != old_columns.end()) present.push_back(c);

        SQLite::Statement read(*old_db, "SELECT " + join(present, ", ") + " FROM alg_database ORDER BY id");
        const std::string placeholders = join(std::vector<std::string>(present.size(), "?"), ", ");
        SQLite::Transaction tx(db);
        SQLite::Statement insert(db, "INSERT INTO alg_database (" + join(present, ", ") + ") VALUES (" +
                                         placeholders + ")");
        std::size_t read_rows = 0;
        std::size_t failed_rows = 0;
        while (read.executeStep()) {
            ++read_rows;
            for (int i = 0; i < static_cast<int>(present.size()); ++i) {
                const SQLite::Column c = read.getColumn(i);
                switch (c.getType()) {
                case SQLITE_INTEGER:
                    insert.bind(i + 1, c.getInt64());
                    break;
                case SQLITE_FLOAT:
                    insert.bind(i + 1, c.getDouble());
                    break;
                case SQLITE_BLOB:
                    insert.bind(i + 1, c.getBlob(), c.getBytes());
                    break;
                case SQLITE_NULL:
                    if (present[static_cast<std::size_t>(i)] == "collection_name")
                        insert.bind(i + 1, "default");
                    else
                        insert.bind(i + 1);
                    break;
                default:
                    insert.bind(i + 1, c.getString());
                    break;
                }
            }
            try {
                insert.exec();
            } catch (const SQLite::Exception& e) {
                // A duplicate of a row already copied is expected; anything else keeps the old table.
                if (e.getExtendedErrorCode() != SQLITE_CONSTRAINT_UNIQUE) ++failed_rows;
            }
            insert.tryReset();  // reset() would rethrow the failed step
            insert.clearBindings();
        }
        if (read_rows > 0) {
            console_line("[AlgDB Migration] Migrated " + std::to_string(read_rows) +
                         " algorithms from replay_data.db to algorithm_db.db");
            tx.commit();
            if (failed_rows == 0) {
                read.reset();
                old_db->exec("DROP TABLE alg_database");
                console_line(std::string("[AlgDB Migration] Removed alg_database table from replay_data.db"));
            } else {
                console_line("[AlgDB Migration] Kept alg_database in replay_data.db: " + std::to_string(failed_rows) +
                             " rows could not be copied");
            }
        }
    } catch (const std::exception& e) {
        console_line(std::string("[AlgDB Migration] Error: ") + e.what());
    }
}

}  // namespace korvane
