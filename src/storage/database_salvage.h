#pragma once

// A damaged database file found at start-up, and the way forward from it: the damaged file
// is kept under a new name beside it, a fresh file takes its place, and every row that can
// still be read is copied into the fresh file. Nothing is deleted.

#include "core/clock_fwd.h"

#include <QDateTime>
#include <QString>

#include <cstdint>
#include <string>

namespace korvane {

struct DatabaseCheck {
    bool damaged = false;
    std::string reason;  // SQLite's error text when damaged
};

// How far the check reads: the header and the schema only (a few pages, for a file known
// to be as a clean close left it), or every page.
enum class CheckDepth { SCHEMA, EVERY_PAGE };

// Reads the whole file once (SQLite's quick check), or with SCHEMA its header and schema.
// Only a file that is not a database or whose pages are malformed counts as damaged; a
// missing file, or one that cannot be opened for another reason (permissions, a lock), is
// left to the normal start. The "-wal" and "-shm" files that the read creates beside the
// file are removed again.
DatabaseCheck check_database_file(const QString& path, CheckDepth depth = CheckDepth::EVERY_PAGE);

// Where the damaged file is kept: "<folder>/<name>.damaged-<yyyyMMdd-HHmmss>.<suffix>",
// with "-2", "-3"... added while that name is taken.
QString damaged_copy_path(const QString& path, const QDateTime& when);

// How long the copy may take and how many reads of the damaged file it may spend (each
// scan and each probe for the end of a damaged stretch is one), so that a file damaged in
// any way still ends the salvage.
struct SalvageLimits {
    std::int64_t time_ms = 60'000;
    std::int64_t reads = 100'000;
};

enum class SalvageStop { NONE, TIME_LIMIT, READ_LIMIT };

struct SalvageResult {
    bool ok = false;  // the damaged file was kept and a fresh one created
    QString kept_as;
    std::int64_t rows_salvaged = 0;
    std::string error;  // why not ok; otherwise the first read error met while copying
    // The copy's header was rebuilt before reading, with this page size (0: it was not).
    std::uint32_t header_page_size = 0;
    // A limit ended the copy; the rows copied until then are in the fresh file.
    SalvageStop stopped = SalvageStop::NONE;
};

// Moves the file (with its "-wal" and "-shm" companions) to damaged_copy_path(path, when),
// creates a fresh file of db_type ("timer", "replay", "algdb" or "all") at path and copies
// into it, table by table, every row of the kept file that can still be read, skipping
// damaged pages. Ids are kept; rows the fresh file refuses are left out. The reading is
// done on a read-only working copy (its header rebuilt when it alone keeps the file from
// opening), so that the kept file stays as it was found; an empty "-wal" and its "-shm",
// which hold no data, are removed rather than kept beside it.
SalvageResult salvage_database(const QString& path, const std::string& db_type, const QDateTime& when,
                               const SalvageLimits& limits = {}, const Clock& clock = system_clock());

}  // namespace korvane
