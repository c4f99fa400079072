#pragma once

// Timer files with a known damage, for the salvage tests of storage and of the start-up.

#include "storage/database_manager.h"

#include <QFile>
#include <QFileInfo>
#include <QString>

#include <SQLiteCpp/SQLiteCpp.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

namespace korvane::test {

// The scramble of numbered solve i, unique in the file.
inline QString numbered_scramble(int i) { return QStringLiteral("MARK-%1 R U R' U'").arg(i, 5, 10, QLatin1Char('0')); }

// A timer file of `count` solves with ids 1..count, time 10000 + id and numbered scrambles,
// closed so that everything is in the main file.
inline void write_numbered_solves(const QString& path, int count) {
    DatabaseManager db(path, "all");
    std::vector<BulkSolveRow> rows;
    for (int i = 1; i <= count; ++i)
        rows.push_back({1'700'000'000.0 + i, 10'000 + i, 0, numbered_scramble(i).toStdString(), "Main", 3});
    ASSERT_EQ(db.bulk_insert_solves(rows), count);
    db.close();
}

// Breaks the page that holds numbered solve i: its page-type byte no longer names a kind of
// page, so SQLite reports the file as malformed when it reaches that page.
inline void break_page_of_solve(const QString& path, int i) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    QByteArray bytes = file.readAll();
    const qsizetype at = bytes.indexOf(numbered_scramble(i).toUtf8());
    ASSERT_GE(at, 0);
    const qsizetype page_size = 4096;  // SQLite's default
    ASSERT_EQ(bytes.size() % page_size, 0);
    ASSERT_TRUE(file.seek(at - at % page_size));
    ASSERT_EQ(file.write("\x7f", 1), 1);
}

// A replay file of `count` graphic-mode solves, closed so that everything is in the main file.
inline void write_graphic_solves(const QString& path, int count) {
    DatabaseManager db(path, "replay");
    std::vector<BulkGraphicSolveRow> rows;
    for (int i = 1; i <= count; ++i) {
        BulkGraphicSolveRow row;
        row.timestamp = 1'700'000'000.0 + i;
        row.time_ms = 20'000 + i;
        row.scramble = numbered_scramble(i).toStdString();
        rows.push_back(std::move(row));
    }
    ASSERT_EQ(db.bulk_insert_graphic_solves(rows), count);
    db.close();
}

// Overwrites bytes [from, to) of the file with `fill`; to = -1 runs to the end.
inline void overwrite_bytes(const QString& path, qint64 from, qint64 to, char fill) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    if (to < 0) to = file.size();
    ASSERT_TRUE(file.seek(from));
    const QByteArray bytes(to - from, fill);
    ASSERT_EQ(file.write(bytes), bytes.size());
}

// Whether a scan of `table` from rowid 2 on, in the file at path, reads a row of a rowid
// below 2 (a zeroed cell reads as rowid 0) and then fails.
inline bool scan_turns_back(const QString& path, const char* table) {
    try {
        SQLite::Database db("file:" + path.toStdString() + "?immutable=1", SQLite::OPEN_READONLY | SQLite::OPEN_URI);
        SQLite::Statement q(db, std::string("SELECT rowid, * FROM ") + table + " WHERE rowid >= 2 ORDER BY rowid");
        bool turned_back = false;
        try {
            while (q.executeStep()) turned_back = turned_back || q.getColumn(0).getInt64() < 2;
        } catch (const SQLite::Exception&) {
            return turned_back;
        }
    } catch (const SQLite::Exception&) {
    }
    return false;
}

// Zeroes the file from a cut to its end, as a write cut off by a crash leaves it,
// choosing the first cut (after the first two pages, in steps of 256 bytes) that leaves
// a half-zeroed page of `table` that a scan from rowid 2 reads as rows of rowid 0 just
// before the read fails. False when no cut does.
inline bool zero_from_where_a_scan_turns_back(const QString& path, const char* table) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return false;
    const QByteArray whole = file.readAll();
    file.close();
    const QString probe = path + QStringLiteral(".probe");
    for (qsizetype cut = 8192; cut < whole.size(); cut += 256) {
        QByteArray bytes = whole;
        std::fill(bytes.begin() + cut, bytes.end(), '\0');
        QFile out(probe);
        if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate) || out.write(bytes) != bytes.size()) return false;
        out.close();
        if (!scan_turns_back(probe, table)) continue;
        QFile::remove(probe);
        QFile damaged(path);
        return damaged.open(QIODevice::WriteOnly | QIODevice::Truncate) && damaged.write(bytes) == bytes.size();
    }
    QFile::remove(probe);
    return false;
}

}  // namespace korvane::test
