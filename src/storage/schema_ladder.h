// Storage-internal: the tables of the three database files and the steps that
// bring an older file up to them, run once when a handle opens its file.
#pragma once

#include <QString>

#include <SQLiteCpp/Database.h>

#include <functional>
#include <string>
#include <vector>

namespace korvane {

// What the ladder found in the file once it had run. A handle's type decides
// which tables it creates and migrates; a table of another type that stands in
// the same file keeps the columns it had, and the stores ask these facts
// instead of probing the table on every call.
struct SchemaFacts {
    bool cache_start_id = true;    // stats_cache has best_start_id
    bool log_name_columns = true;  // ta_logs has source, cuber_name and competition
    bool legacy_moves = false;     // ta_logs still has the old JSON move column
    // Index statements of the solves table that a large file still needs (indexes
    // to build, indexes of earlier versions to drop), left for after the start.
    std::vector<std::string> deferred_index_work;
};

// Creates the tables of the handle type ("timer", "replay", "algdb" or "all")
// and runs every migration step, in order. A failing table creation throws
// SQLite::Exception; the migration steps report on the console and go on.
SchemaFacts run_schema_ladder(SQLite::Database& db, const std::string& db_type, const QString& db_filename);

// Brings the solves table's indexes to this version's, one statement per
// transaction, asking `stop` before each; false when it stopped. A failure throws
// SQLite::Exception (a busy file among them); what was done before stays.
bool run_deferred_index_work(SQLite::Database& db, const std::function<bool()>& stop);

// Extra indexes of the replay tables (CREATE INDEX IF NOT EXISTS), for the
// session tree's reads.
void ensure_replay_indexes(SQLite::Database& db);

bool table_exists(SQLite::Database& db, const std::string& table);
bool column_exists(SQLite::Database& db, const std::string& table, const std::string& column);

}  // namespace korvane
