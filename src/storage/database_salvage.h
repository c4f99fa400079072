#pragma once

// A damaged database file found at start-up, and the way forward from it: the damaged file
// is kept under a new name beside it, a fresh file takes its place, and every row that can
// still be read is copied into the fresh file. Nothing is deleted.

#include <QDateTime>
#include <QString>

#include <cstdint>
#include <string>

namespace korvane {

struct DatabaseCheck {
    bool damaged = false;
    std::string reason;  // SQLite's error text when damaged
};

// Reads the whole file once (SQLite's quick check). Only a file that is not a database or
// whose pages are malformed counts as damaged; a missing file, or one that cannot be opened
// for another reason (permissions, a lock), is left to the normal start.
DatabaseCheck check_database_file(const QString& path);

// Where the damaged file is kept: "<folder>/<name>.damaged-<yyyyMMdd-HHmmss>.<suffix>",
// with "-2", "-3"... added while that name is taken.
QString damaged_copy_path(const QString& path, const QDateTime& when);

struct SalvageResult {
    bool ok = false;  // the damaged file was kept and a fresh one created
    QString kept_as;
    std::int64_t rows_salvaged = 0;
    std::string error;  // why not ok; otherwise the first read error met while copying
};

// Moves the file (with its "-wal" and "-shm" companions) to damaged_copy_path(path, when),
// creates a fresh file of db_type ("timer", "replay", "algdb" or "all") at path and copies
// into it, table by table, every row of the kept file that can still be read, skipping
// damaged pages. Ids are kept; rows the fresh file refuses are left out.
SalvageResult salvage_database(const QString& path, const std::string& db_type, const QDateTime& when);

}  // namespace korvane
