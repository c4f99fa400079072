#include "storage/schema_ladder.h"

#include "core/console.h"
#include "core/data_paths.h"
#include "storage/connection_pool.h"
#include "storage/move_codec.h"

#include <QFileInfo>

#include <SQLiteCpp/SQLiteCpp.h>
#include <nlohmann/json.hpp>
#include <sqlite3.h>

#include <algorithm>
#include <vector>

namespace korvane {

namespace {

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

// The secondary indexes of the solves table, as this version keeps them.
struct TimerIndex {
    const char* name;
    const char* sql;
};
constexpr TimerIndex TIMER_INDEXES[] = {
    {"idx_session", "CREATE INDEX IF NOT EXISTS idx_session ON solves(session_name)"},
    {"idx_cube_size", "CREATE INDEX IF NOT EXISTS idx_cube_size ON solves(cube_size)"},
    {"idx_timestamp", "CREATE INDEX IF NOT EXISTS idx_timestamp ON solves(timestamp)"},
    {"idx_session_cube", "CREATE INDEX IF NOT EXISTS idx_session_cube ON solves(session_name, cube_size)"},
    // A period under a size, or under a session and a size (the Stats tab's
    // usual filters), is a range of these: with the size index alone a one-day
    // period walked every solve of the size.
    {"idx_cube_timestamp", "CREATE INDEX IF NOT EXISTS idx_cube_timestamp ON solves(cube_size, timestamp)"},
    {"idx_session_cube_timestamp",
     "CREATE INDEX IF NOT EXISTS idx_session_cube_timestamp ON solves(session_name, cube_size, timestamp)"},
};
// Indexes of files made by earlier versions. The id is the table's own key,
// which SQLite walks either way, so idx_id_desc only cost every insert, delete
// and import one more update per row. The Stats tab's log walks the Date, Cube
// and Session sorts along idx_timestamp, idx_cube_size and idx_session
// (solve_log_store.cpp); its Time and Status sorts are listed in memory, as the
// Scramble sort is, and the indexes of each cost every insert, import and delete
// of solves two more index updates per row (a delete of 10,000 scattered solves
// a fifth of its time) for sorts that the listing answers as fast.
constexpr const char* OBSOLETE_TIMER_INDEXES[] = {"idx_id_desc", "idx_solves_final_time", "idx_solves_penalty"};

// On a file of this many solves or more, building or dropping an index takes longer
// than the rest of the start (a million solves: over a second for the two period
// indexes from a file not in the page cache), so it waits until the window is up.
constexpr std::int64_t DEFERRED_INDEX_WORK_ROWS = 100'000;

// The statements that bring the solves table's indexes to this version's.
std::vector<std::string> timer_index_work(SQLite::Database& db) {
    std::vector<std::string> present;
    SQLite::Statement q(db, "SELECT name FROM sqlite_master WHERE type = 'index' AND tbl_name = 'solves'");
    while (q.executeStep()) present.push_back(q.getColumn(0).getString());
    auto has = [&](const std::string& name) { return std::find(present.begin(), present.end(), name) != present.end(); };
    // The drops first: the pages they free go to the indexes built after them.
    std::vector<std::string> work;
    for (const char* name : OBSOLETE_TIMER_INDEXES)
        if (has(name)) work.push_back(std::string("DROP INDEX IF EXISTS ") + name);
    for (const TimerIndex& index : TIMER_INDEXES)
        if (!has(index.name)) work.emplace_back(index.sql);
    return work;
}

void create_timer_tables(SQLite::Database& db, std::vector<std::string>& deferred_index_work) {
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
    // Every read gives the same rows with or without any of these indexes (none is
    // named in a query), so on a large file the work waits for run_deferred_index_work.
    std::vector<std::string> work = timer_index_work(db);
    if (!work.empty()) {
        const std::int64_t rows = db.execAndGet("SELECT COALESCE(MAX(rowid), 0) FROM solves").getInt64();
        if (rows >= DEFERRED_INDEX_WORK_ROWS) {
            deferred_index_work = std::move(work);
        } else {
            for (const std::string& statement : work) db.exec(statement);
        }
    }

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

void migrate_legacy_moves(SQLite::Database& db) {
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

bool has_log_name_columns(SQLite::Database& db) {
    return column_exists(db, "ta_logs", "source") && column_exists(db, "ta_logs", "cuber_name") &&
           column_exists(db, "ta_logs", "competition");
}

// The display name parts and the source of a log; files written before the
// replay import existed lack them.
void add_log_name_columns(SQLite::Database& db) {
    if (has_log_name_columns(db)) return;
    SQLite::Transaction tx(db);
    if (!column_exists(db, "ta_logs", "source")) db.exec("ALTER TABLE ta_logs ADD COLUMN source TEXT DEFAULT 'manual'");
    if (!column_exists(db, "ta_logs", "cuber_name")) db.exec("ALTER TABLE ta_logs ADD COLUMN cuber_name TEXT");
    if (!column_exists(db, "ta_logs", "competition")) db.exec("ALTER TABLE ta_logs ADD COLUMN competition TEXT");
    tx.commit();
}

void create_replay_tables(SQLite::Database& db) {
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
        "notation_mode TEXT, "
        "source TEXT DEFAULT 'manual', "
        "cuber_name TEXT, "
        "competition TEXT)");
    db.exec(
        "CREATE TABLE IF NOT EXISTS ta_replay_data ("
        "id INTEGER PRIMARY KEY AUTOINCREMENT, "
        "log_id INTEGER NOT NULL UNIQUE, "
        "moves_compressed BLOB, "
        "FOREIGN KEY(log_id) REFERENCES ta_logs(id) ON DELETE CASCADE)");
    db.exec("CREATE INDEX IF NOT EXISTS idx_replay_log_id ON ta_replay_data(log_id)");
    if (!column_exists(db, "ta_logs", "cube_size")) db.exec("ALTER TABLE ta_logs ADD COLUMN cube_size INTEGER DEFAULT 3");
    if (column_exists(db, "ta_logs", "moves")) migrate_legacy_moves(db);
    if (!column_exists(db, "ta_logs", "notation_mode")) db.exec("ALTER TABLE ta_logs ADD COLUMN notation_mode TEXT");
    add_log_name_columns(db);
    ensure_replay_indexes(db);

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

void migrate_alg_unique(SQLite::Database& db) {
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

void move_algdb_from_replay_file(SQLite::Database& db, const QString& db_filename) {
    try {
        {
            SQLite::Statement q(db, "SELECT 1 FROM alg_database LIMIT 1");
            if (q.executeStep()) return;
        }
        const QString replay_path = DB_FILENAME_REPLAY();
        if (replay_path.isEmpty() || !QFileInfo::exists(replay_path)) return;
        // Never move a table onto itself.
        if (QFileInfo(replay_path).canonicalFilePath() == QFileInfo(db_filename).canonicalFilePath()) return;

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

void create_algdb_tables(SQLite::Database& db, const std::string& db_type, const QString& db_filename) {
    db.exec(ALG_DATABASE_SCHEMA);
    // The column comes before the indexes: idx_alg_collection needs it on older files.
    if (!column_exists(db, "alg_database", "collection_name")) {
        SQLite::Transaction tx(db);
        db.exec("ALTER TABLE alg_database ADD COLUMN collection_name TEXT DEFAULT 'default'");
        db.exec("UPDATE alg_database SET collection_name = 'default' WHERE collection_name IS NULL");
        tx.commit();
    }
    create_alg_indexes(db);
    migrate_alg_unique(db);
    if (db_type == "algdb") move_algdb_from_replay_file(db, db_filename);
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

bool run_deferred_index_work(SQLite::Database& db, const std::function<bool()>& stop) {
    // Asked again: another handle on the file may have done some of it.
    for (const std::string& statement : timer_index_work(db)) {
        if (stop && stop()) return false;
        SQLite::Transaction tx(db);
        db.exec(statement);
        tx.commit();
    }
    return true;
}

void ensure_replay_indexes(SQLite::Database& db) {
    // The session tree reads the logs of every session, newest first, after each
    // change: the date column lets the read walk the index instead of sorting.
    db.exec("CREATE INDEX IF NOT EXISTS idx_ta_logs_session ON ta_logs(session_id, date)");
}

SchemaFacts run_schema_ladder(SQLite::Database& db, const std::string& db_type, const QString& db_filename) {
    SchemaFacts facts;
    if (db_type == "timer" || db_type == "all") create_timer_tables(db, facts.deferred_index_work);
    if (db_type == "replay" || db_type == "all") create_replay_tables(db);
    if (db_type == "algdb" || db_type == "all") create_algdb_tables(db, db_type, db_filename);

    facts.cache_start_id = column_exists(db, "stats_cache", "best_start_id");
    facts.log_name_columns = has_log_name_columns(db);
    facts.legacy_moves = column_exists(db, "ta_logs", "moves");
    return facts;
}

}  // namespace korvane
