#pragma once

// Small readers of a SQLite file's schema and contents for the tests, and the
// storage-internal connections of a handle, for setting up faults.

#include "storage/connection_pool.h"
#include "storage/database_manager.h"
#include "storage/schema_ladder.h"

#include <SQLiteCpp/SQLiteCpp.h>

#include <QString>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace korvane::test {

// The handle's GUI-thread connection, or null after close().
inline SQLite::Database* gui_connection(DatabaseManager& db) { return db.connection_pool().connection(); }
// The calling thread's connection of the handle, opened on first use.
inline SQLite::Database& thread_connection(DatabaseManager& db) { return db.connection_pool().get(); }

// What body printed on standard output (the capture ends even when body throws).
template <typename F>
std::string printed_by(F&& body) {
    testing::internal::CaptureStdout();
    try {
        body();
    } catch (...) {
        testing::internal::GetCapturedStdout();
        throw;
    }
    return testing::internal::GetCapturedStdout();
}

// A trigger that makes the named statement (INSERT, UPDATE, DELETE) on the table fail.
inline void make_fail(SQLite::Database& db, const std::string& table, const std::string& event) {
    db.exec("CREATE TRIGGER fail_" + table + "_" + event + " BEFORE " + event + " ON " + table +
            " BEGIN SELECT RAISE(ABORT, 'boom'); END");
}

// "name TYPE [NOT NULL] [DEFAULT x]" per column, in column order; the primary
// key column reads "id INTEGER PK".
inline std::vector<std::string> describe_columns(SQLite::Database& db, const std::string& table) {
    std::vector<std::string> out;
    SQLite::Statement q(db, "SELECT name, type, \"notnull\", dflt_value, pk FROM pragma_table_info(?) ORDER BY cid");
    q.bind(1, table);
    while (q.executeStep()) {
        std::string d = q.getColumn(0).getString() + " " + q.getColumn(1).getString();
        if (q.getColumn(4).getInt() == 1) d += " PK";
        if (q.getColumn(2).getInt() == 1) d += " NOT NULL";
        if (!q.getColumn(3).isNull()) d += " DEFAULT " + q.getColumn(3).getString();
        out.push_back(d);
    }
    return out;
}

// "index_name(col1, col2 DESC)" per named index of the table, sorted by name;
// unique indexes read "UNIQUE(...)" with the automatic name left out.
inline std::vector<std::string> describe_indexes(SQLite::Database& db, const std::string& table) {
    std::vector<std::string> out;
    SQLite::Statement list(db, "SELECT name, \"unique\", origin FROM pragma_index_list(?) ORDER BY name");
    list.bind(1, table);
    while (list.executeStep()) {
        const std::string name = list.getColumn(0).getString();
        const bool unique = list.getColumn(1).getInt() == 1;
        const std::string origin = list.getColumn(2).getString();
        if (origin == "pk") continue;
        std::string cols;
        SQLite::Statement info(db, "SELECT name, \"desc\" FROM pragma_index_xinfo(?) WHERE key = 1 ORDER BY seqno");
        info.bind(1, name);
        while (info.executeStep()) {
            if (!cols.empty()) cols += ", ";
            cols += info.getColumn(0).isNull() ? std::string("<expression>") : info.getColumn(0).getString();
            if (info.getColumn(1).getInt() == 1) cols += " DESC";
        }
        out.push_back((origin == "u" ? std::string("UNIQUE") : name + (unique ? " UNIQUE" : "")) + "(" + cols + ")");
    }
    std::sort(out.begin(), out.end());
    return out;
}

inline std::vector<std::string> table_names(SQLite::Database& db) {
    std::vector<std::string> out;
    SQLite::Statement q(db,
                        "SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite_%' ORDER BY name");
    while (q.executeStep()) out.push_back(q.getColumn(0).getString());
    return out;
}

// Each row of a query as its values joined by "|" ("NULL" for null).
inline std::vector<std::string> rows(SQLite::Database& db, const std::string& sql) {
    std::vector<std::string> out;
    SQLite::Statement q(db, sql);
    while (q.executeStep()) {
        std::string r;
        for (int i = 0; i < q.getColumnCount(); ++i) {
            if (i) r += "|";
            r += q.getColumn(i).isNull() ? std::string("NULL") : q.getColumn(i).getString();
        }
        out.push_back(r);
    }
    return out;
}

// A plain connection, as another process would open the file. It waits for a lock as long as
// the program's own connections do, since another connection of the program (a checkpoint's,
// say) can hold one briefly; a probe that gave up at once failed a test now and then with
// "database is locked".
inline SQLite::Database open_raw(const QString& path) {
    return SQLite::Database(path.toStdString(), SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE, 5000);
}

}  // namespace korvane::test
