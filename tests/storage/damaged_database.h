#pragma once

// Timer files with a known damage, for the salvage tests of storage and of the start-up.

#include "storage/database_manager.h"

#include <QFile>
#include <QString>

#include <gtest/gtest.h>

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

}  // namespace korvane::test
