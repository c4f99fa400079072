#include "storage/database_salvage.h"

#include "core/clock.h"
#include "storage/database_header_repair.h"
#include "storage/database_manager.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <SQLiteCpp/SQLiteCpp.h>
#include <sqlite3.h>

#include <algorithm>
#include <limits>
#include <memory>
#include <optional>
#include <vector>

namespace korvane {

namespace {

bool is_damage(const SQLite::Exception& e) {
    const int code = e.getErrorCode() & 0xff;
    return code == SQLITE_CORRUPT || code == SQLITE_NOTADB;
}

// Only our own table and column names reach the statements, and always quoted.
std::string quoted(const std::string& name) {
    std::string out = "\"";
    for (char c : name) {
        if (c == '"') out += '"';
        out += c;
    }
    return out + "\"";
}

std::vector<std::string> table_names(SQLite::Database& db) {
    std::vector<std::string> names;
    SQLite::Statement q(db, "SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite_%' "
                            "ORDER BY name");
    while (q.executeStep()) names.push_back(q.getColumn(0).getString());
    return names;
}

std::vector<std::string> column_names(SQLite::Database& db, const std::string& table) {
    std::vector<std::string> names;
    SQLite::Statement q(db, "SELECT name FROM pragma_table_info(?)");
    q.bind(1, table);
    while (q.executeStep()) names.push_back(q.getColumn(0).getString());
    return names;
}

void bind_value(SQLite::Statement& insert, int index, const SQLite::Column& value) {
    switch (value.getType()) {
    case SQLITE_INTEGER: insert.bind(index, value.getInt64()); break;
    case SQLITE_FLOAT: insert.bind(index, value.getDouble()); break;
    case SQLITE_TEXT: insert.bind(index, value.getString()); break;
    case SQLITE_BLOB: insert.bind(index, value.getBlob(), value.getBytes()); break;
    default: insert.bind(index); break;
    }
}

// What the copy may still spend: time on the injected clock and reads of the damaged file.
class SalvageBudget {
public:
    SalvageBudget(const SalvageLimits& limits, const Clock& clock)
        : _clock(clock), _deadline(clock.now_ms() + limits.time_ms), _reads_left(limits.reads) {}

    bool time_left() {
        if (_stopped == SalvageStop::NONE && _clock.now_ms() >= _deadline) _stopped = SalvageStop::TIME_LIMIT;
        return _stopped == SalvageStop::NONE;
    }
    // Takes one read; false once a limit is reached.
    bool take_read() {
        if (!time_left()) return false;
        if (_reads_left <= 0) {
            _stopped = SalvageStop::READ_LIMIT;
            return false;
        }
        --_reads_left;
        return true;
    }
    SalvageStop stopped() const { return _stopped; }

private:
    const Clock& _clock;
    std::int64_t _deadline;
    std::int64_t _reads_left;
    SalvageStop _stopped = SalvageStop::NONE;
};

// Copies the rows of one table in rowid order. A damaged page breaks the scan; the scan
// then looks for the first rowid past the damage from which a read works again (ever
// larger steps, then halving back), so that the rows behind the damage are read too.
// Every read of the damaged file is an error of that file, whatever SQLite calls it:
// the copy is private and opened read-only.
class TableCopy {
public:
    TableCopy(SQLite::Database& from, SQLite::Database& to, const std::string& table,
              const std::vector<std::string>& columns, std::string& first_error, SalvageBudget& budget)
        : _from(from), _first_error(first_error), _budget(budget) {
        std::string list;
        std::string marks;
        for (const std::string& c : columns) {
            if (!list.empty()) {
                list += ", ";
                marks += ", ";
            }
            list += quoted(c);
            marks += "?";
        }
        _select = "SELECT rowid, " + list + " FROM " + quoted(table) + " WHERE rowid >= ? ORDER BY rowid";
        _insert = std::make_unique<SQLite::Statement>(
            to, "INSERT OR IGNORE INTO " + quoted(table) + " (" + list + ") VALUES (" + marks + ")");
    }

    std::int64_t run() {
        std::int64_t start = std::numeric_limits<std::int64_t>::min();
        while (_budget.take_read()) {
            const std::optional<std::int64_t> stopped_at = _scan_from(start);
            if (!stopped_at) return _copied;
            // A damaged page can hand out rowids below the one asked for (a half-zeroed
            // page reads as rowid 0): the search goes on strictly after this start, so
            // every scan begins later than the one before.
            const std::optional<std::int64_t> resume = _first_readable_after(std::max(*stopped_at, start));
            if (!resume) return _copied;
            start = *resume;
        }
        return _copied;
    }

private:
    // Copies rows from `start` on; nothing when the table ended (or time ran out), else
    // the rowid at which reading failed.
    std::optional<std::int64_t> _scan_from(std::int64_t start) {
        std::int64_t next = start;
        std::int64_t rows = 0;
        try {
            SQLite::Statement q(_from, _select);
            q.bind(1, start);
            while (q.executeStep()) {
                const std::int64_t rowid = q.getColumn(0).getInt64();
                _insert->reset();
                _insert->clearBindings();
                for (int i = 1; i < q.getColumnCount(); ++i) bind_value(*_insert, i, q.getColumn(i));
                try {
                    _copied += _insert->exec();
                } catch (const SQLite::Exception&) {
                    // A row the fresh file refuses (a value of the wrong type) is left out.
                }
                if (rowid == std::numeric_limits<std::int64_t>::max()) return std::nullopt;
                next = std::max(next, rowid + 1);
                if (++rows % 256 == 0 && !_budget.time_left()) return std::nullopt;
            }
            return std::nullopt;
        } catch (const SQLite::Exception& e) {
            if (_first_error.empty()) _first_error = e.what();
            return next;
        }
    }

    // Whether a read from `start` works; nothing when the budget is spent.
    std::optional<bool> _readable_from(std::int64_t start) {
        if (!_budget.take_read()) return std::nullopt;
        try {
            SQLite::Statement q(_from, _select + " LIMIT 1");
            q.bind(1, start);
            (void)q.executeStep();
            return true;
        } catch (const SQLite::Exception&) {
            return false;
        }
    }

    // The smallest rowid after `failed` from which a read works, if any.
    std::optional<std::int64_t> _first_readable_after(std::int64_t failed) {
        constexpr std::int64_t top = std::numeric_limits<std::int64_t>::max();
        std::int64_t bad = failed;
        std::int64_t step = 1;
        std::int64_t good = 0;
        while (true) {
            if (bad > top - step) return std::nullopt;
            good = bad + step;
            const std::optional<bool> readable = _readable_from(good);
            if (!readable) return std::nullopt;
            if (*readable) break;
            bad = good;
            if (step < (std::int64_t{1} << 61)) step *= 2;
        }
        while (good - bad > 1) {
            const std::int64_t mid = bad + (good - bad) / 2;
            const std::optional<bool> readable = _readable_from(mid);
            if (!readable) return std::nullopt;
            (*readable ? good : bad) = mid;
        }
        return good;
    }

    SQLite::Database& _from;
    std::string& _first_error;
    SalvageBudget& _budget;
    std::string _select;
    std::unique_ptr<SQLite::Statement> _insert;
    std::int64_t _copied = 0;
};

QString wal_of(const QString& path) { return path + QStringLiteral("-wal"); }
QString shm_of(const QString& path) { return path + QStringLiteral("-shm"); }

// A "-wal" with content goes with its file, and its "-shm" with it. An empty "-wal"
// holds no data and a "-shm" is only an index into the "-wal": without data in the log
// both are removed, so that neither a stale index stays beside the fresh file nor an
// empty pair beside the kept one.
bool move_with_companions(const QString& from, const QString& to, std::string& error) {
    if (!QFile::rename(from, to)) {
        error = "the damaged file could not be renamed to " + to.toStdString();
        return false;
    }
    const QFileInfo wal(wal_of(from));
    if (wal.exists() && wal.size() > 0) {
        if (!QFile::rename(wal_of(from), wal_of(to))) {
            error = "the damaged file's -wal file could not be moved";
            return false;
        }
        if (QFileInfo::exists(shm_of(from)) && !QFile::rename(shm_of(from), shm_of(to))) {
            error = "the damaged file's -shm file could not be moved";
            return false;
        }
        return true;
    }
    if (wal.exists()) QFile::remove(wal_of(from));
    if (QFileInfo::exists(shm_of(from))) QFile::remove(shm_of(from));
    return true;
}

// The companions that a read-only open of a file in write-ahead-log mode creates beside
// it (an empty "-wal" and its "-shm") are removed again when the open made them.
class CompanionGuard {
public:
    explicit CompanionGuard(const QString& path)
        : _path(path), _had_wal(QFileInfo::exists(wal_of(path))), _had_shm(QFileInfo::exists(shm_of(path))) {}
    ~CompanionGuard() {
        const QFileInfo wal(wal_of(_path));
        if (!_had_wal && wal.exists() && wal.size() == 0) QFile::remove(wal_of(_path));
        if (!_had_shm && !QFileInfo::exists(wal_of(_path)) && QFileInfo::exists(shm_of(_path)))
            QFile::remove(shm_of(_path));
    }
    CompanionGuard(const CompanionGuard&) = delete;
    CompanionGuard& operator=(const CompanionGuard&) = delete;

private:
    QString _path;
    bool _had_wal;
    bool _had_shm;
};

}  // namespace

DatabaseCheck check_database_file(const QString& path, CheckDepth depth) {
    DatabaseCheck check;
    if (!QFileInfo(path).isFile()) return check;
    const CompanionGuard guard(path);
    try {
        SQLite::Database db(path.toStdString(), SQLite::OPEN_READONLY);
        if (depth == CheckDepth::SCHEMA) {
            // Opening reads no page; the schema's rows need the header and the schema pages.
            SQLite::Statement schema(db, "SELECT count(*), sum(length(sql)) FROM sqlite_master");
            schema.executeStep();
            return check;
        }
        SQLite::Statement q(db, "PRAGMA quick_check(1)");
        if (q.executeStep()) {
            const std::string result = q.getColumn(0).getString();
            if (result != "ok") {
                check.damaged = true;
                check.reason = "database disk image is malformed (" + result + ")";
            }
        }
    } catch (const SQLite::Exception& e) {
        if (is_damage(e)) {
            check.damaged = true;
            check.reason = e.what();
        }
    }
    return check;
}

QString damaged_copy_path(const QString& path, const QDateTime& when) {
    const QFileInfo info(path);
    const QString stamp = when.toString(QStringLiteral("yyyyMMdd-HHmmss"));
    const QString suffix = info.suffix().isEmpty() ? QString() : QStringLiteral(".") + info.suffix();
    const QDir dir = info.absoluteDir();
    for (int n = 1;; ++n) {
        const QString tail = n == 1 ? QString() : QStringLiteral("-%1").arg(n);
        const QString candidate =
            dir.filePath(info.completeBaseName() + QStringLiteral(".damaged-") + stamp + tail + suffix);
        if (!QFileInfo::exists(candidate)) return candidate;
    }
}

SalvageResult salvage_database(const QString& path, const std::string& db_type, const QDateTime& when,
                               const SalvageLimits& limits, const Clock& clock) {
    SalvageResult result;
    result.kept_as = damaged_copy_path(path, when);
    if (!move_with_companions(path, result.kept_as, result.error)) return result;
    try {
        // The fresh file with every table of its type, as a first start makes it.
        DatabaseManager(path, db_type).close();
    } catch (const std::exception& e) {
        result.error = std::string("a fresh file could not be created: ") + e.what();
        return result;
    }
    result.ok = true;

    // The reading is done on a copy in a private folder beside the file (the same disk,
    // which has room for it): the kept file is never opened, and the copy's header may
    // be rebuilt.
    QTemporaryDir work(QFileInfo(path).absoluteDir().filePath(QStringLiteral(".salvage-XXXXXX")));
    const QString copy = work.filePath(QStringLiteral("damaged.db"));
    const bool with_wal = QFileInfo::exists(wal_of(result.kept_as));
    if (!work.isValid() || !QFile::copy(result.kept_as, copy) ||
        (with_wal && !QFile::copy(wal_of(result.kept_as), wal_of(copy)))) {
        result.error = "no working copy of the damaged file could be made beside it";
        return result;
    }

    SalvageBudget budget(limits, clock);
    try {
        SQLite::Database to(path.toStdString(), SQLite::OPEN_READWRITE);
        std::unique_ptr<SQLite::Database> from;
        std::vector<std::string> damaged_tables;
        const auto open_copy = [&] {
            from = std::make_unique<SQLite::Database>(copy.toStdString(), SQLite::OPEN_READONLY);
            damaged_tables = table_names(*from);
        };
        try {
            open_copy();
        } catch (const SQLite::Exception& e) {
            result.error = e.what();
            from.reset();
            if (!is_damage(e)) return result;
            // A garbled header keeps every page from being read; rebuilt from the pages
            // themselves, the rest of the file may be whole.
            const HeaderRepair repair = repair_database_header(copy, with_wal);
            if (!repair.repaired) return result;
            try {
                open_copy();
                result.header_page_size = repair.page_size;
            } catch (const SQLite::Exception& again) {
                result.error += std::string("; with its header rebuilt: ") + again.what();
                return result;  // not even the list of tables can be read
            }
        }
        for (const std::string& table : table_names(to)) {
            if (!budget.time_left()) break;
            // The statistics cache describes the solves as they were: with some of
            // them lost, its rows would still look current to the statistics
            // thread. It fills again from the solves that were copied.
            if (table == "stats_cache") continue;
            if (std::find(damaged_tables.begin(), damaged_tables.end(), table) == damaged_tables.end()) continue;
            std::vector<std::string> columns;
            try {
                const std::vector<std::string> theirs = column_names(*from, table);
                for (const std::string& c : column_names(to, table))
                    if (std::find(theirs.begin(), theirs.end(), c) != theirs.end()) columns.push_back(c);
            } catch (const SQLite::Exception& e) {
                if (result.error.empty()) result.error = e.what();
                continue;
            }
            if (columns.empty()) continue;
            SQLite::Transaction transaction(to);
            result.rows_salvaged += TableCopy(*from, to, table, columns, result.error, budget).run();
            transaction.commit();
        }
    } catch (const std::exception& e) {
        // What was committed so far stays; the fresh file is usable either way.
        if (result.error.empty()) result.error = e.what();
    }
    result.stopped = budget.stopped();
    return result;
}

}  // namespace korvane
