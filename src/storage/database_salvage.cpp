#include "storage/database_salvage.h"

#include "storage/database_manager.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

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

// Copies the rows of one table in rowid order. A damaged page breaks the scan; the scan
// then looks for the first rowid past the damage from which a read works again (ever
// larger steps, then halving back), so that the rows behind the damage are read too.
class TableCopy {
public:
    TableCopy(SQLite::Database& from, SQLite::Database& to, const std::string& table,
              const std::vector<std::string>& columns, std::string& first_error)
        : _from(from), _first_error(first_error) {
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
        while (true) {
            const std::optional<std::int64_t> stopped_at = _scan_from(start);
            if (!stopped_at) return _copied;
            const std::optional<std::int64_t> resume = _first_readable_after(*stopped_at);
            if (!resume) return _copied;
            start = *resume;
        }
    }

private:
    // Copies rows from `start` on; nothing when the table ended, else the rowid at which
    // reading failed.
    std::optional<std::int64_t> _scan_from(std::int64_t start) {
        std::int64_t next = start;
        try {
            SQLite::Statement q(_from, _select);
            q.bind(1, start);
            while (q.executeStep()) {
                const std::int64_t rowid = q.getColumn(0).getInt64();
                _insert->reset();
                _insert->clearBindings();
                for (int i = 1; i < q.getColumnCount(); ++i) bind_value(*_insert, i, q.getColumn(i));
                _copied += _insert->exec();
                if (rowid == std::numeric_limits<std::int64_t>::max()) return std::nullopt;
                next = rowid + 1;
            }
            return std::nullopt;
        } catch (const SQLite::Exception& e) {
            if (!is_damage(e)) throw;
            if (_first_error.empty()) _first_error = e.what();
            return next;
        }
    }

    bool _readable_from(std::int64_t start) {
        try {
            SQLite::Statement q(_from, _select + " LIMIT 1");
            q.bind(1, start);
            (void)q.executeStep();
            return true;
        } catch (const SQLite::Exception& e) {
            if (!is_damage(e)) throw;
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
            if (_readable_from(good)) break;
            bad = good;
            if (step < (std::int64_t{1} << 61)) step *= 2;
        }
        while (good - bad > 1) {
            const std::int64_t mid = bad + (good - bad) / 2;
            (_readable_from(mid) ? good : bad) = mid;
        }
        return good;
    }

    SQLite::Database& _from;
    std::string& _first_error;
    std::string _select;
    std::unique_ptr<SQLite::Statement> _insert;
    std::int64_t _copied = 0;
};

bool move_with_companions(const QString& from, const QString& to, std::string& error) {
    if (!QFile::rename(from, to)) {
        error = "the damaged file could not be renamed to " + to.toStdString();
        return false;
    }
    for (const char* suffix : {"-wal", "-shm"}) {
        const QString companion = from + QString::fromLatin1(suffix);
        if (QFileInfo::exists(companion) && !QFile::rename(companion, to + QString::fromLatin1(suffix))) {
            error = "the damaged file's " + std::string(suffix) + " file could not be moved";
            return false;
        }
    }
    return true;
}

}  // namespace

DatabaseCheck check_database_file(const QString& path) {
    DatabaseCheck check;
    if (!QFileInfo(path).isFile()) return check;
    try {
        SQLite::Database db(path.toStdString(), SQLite::OPEN_READONLY);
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

SalvageResult salvage_database(const QString& path, const std::string& db_type, const QDateTime& when) {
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

    try {
        SQLite::Database to(path.toStdString(), SQLite::OPEN_READWRITE);
        SQLite::Database from(result.kept_as.toStdString(), SQLite::OPEN_READONLY);
        std::vector<std::string> damaged_tables;
        try {
            damaged_tables = table_names(from);
        } catch (const SQLite::Exception& e) {
            result.error = e.what();  // not even the list of tables can be read
            return result;
        }
        for (const std::string& table : table_names(to)) {
            if (std::find(damaged_tables.begin(), damaged_tables.end(), table) == damaged_tables.end()) continue;
            std::vector<std::string> columns;
            try {
                const std::vector<std::string> theirs = column_names(from, table);
                for (const std::string& c : column_names(to, table))
                    if (std::find(theirs.begin(), theirs.end(), c) != theirs.end()) columns.push_back(c);
            } catch (const SQLite::Exception& e) {
                if (result.error.empty()) result.error = e.what();
                continue;
            }
            if (columns.empty()) continue;
            SQLite::Transaction transaction(to);
            result.rows_salvaged += TableCopy(from, to, table, columns, result.error).run();
            transaction.commit();
        }
    } catch (const std::exception& e) {
        // What was committed so far stays; the fresh file is usable either way.
        if (result.error.empty()) result.error = e.what();
    }
    return result;
}

}  // namespace korvane
