#include "storage/database_cleanup.h"

#include "storage/database_manager.h"
#include "storage/sql_probe.h"
#include "support/temp_dir.h"

#include <QFileInfo>

#include <gtest/gtest.h>
#include <sqlite3.h>

namespace korvane {
namespace {

TEST(DatabaseCleanup, commits_the_own_handles_then_vacuums_and_leaves_them_usable) {
    test::TempDataDir dir;
    DatabaseManager timer(QString(), "timer");
    DatabaseManager closed(QString(), "timer");
    closed.close();
    std::vector<BulkSolveRow> rows(20000, BulkSolveRow{1.0, 1000, 0, std::string(60, 'R'), "Main", 3});
    ASSERT_EQ(timer.bulk_insert_solves(rows), 20000);
    ASSERT_TRUE(timer.delete_all_solves());
    // A change the handle's connection still holds open.
    SQLite::Database& own = *test::gui_connection(timer);
    own.exec("BEGIN");
    own.exec("INSERT INTO solves (timestamp, time_ms) VALUES (1, 2)");

    const QString path = timer.DB_FILENAME();
    const CleanupResult result = clean_database(path, {&timer, &closed, nullptr}, 0);
    ASSERT_TRUE(result.ok) << result.error.toStdString();
    EXPECT_GT(result.before_bytes, result.after_bytes);
    EXPECT_EQ(result.after_bytes, database_size_bytes(path));
    EXPECT_EQ(QFileInfo(path + QStringLiteral("-wal")).size(), 0);
    EXPECT_EQ(sqlite3_get_autocommit(own.getHandle()), 1);
    EXPECT_EQ(timer.get_solve_count(), 1);
    EXPECT_FALSE(closed.is_open());
}

TEST(DatabaseCleanup, a_file_it_cannot_open_fails_with_the_error) {
    test::TempDataDir dir;
    const CleanupResult result = clean_database(dir.file(QStringLiteral("missing.db")), {}, 0);
    EXPECT_FALSE(result.ok);
    EXPECT_FALSE(result.error.isEmpty());
}

}  // namespace
}  // namespace korvane
