#include "storage/wal_checkpointer.h"

#include "storage/database_manager.h"
#include "storage/sql_probe.h"
#include "support/temp_dir.h"

#include <QFile>

#include <gtest/gtest.h>

namespace korvane {
namespace {

using test::printed_by;

std::vector<BulkSolveRow> solve_rows(int n, const std::string& session = "Main") {
    std::vector<BulkSolveRow> rows;
    for (int i = 0; i < n; ++i) rows.push_back({1000.0 + i, 9000 + i, 0, "R U R' U'", session, 3});
    return rows;
}

// Solves in the database file itself, read from a copy made without its WAL:
// only what a checkpoint has copied back is there.
std::int64_t solves_in_main_file(const test::TempDataDir& dir, const QString& db_file) {
    const QString copy = dir.file(QStringLiteral("main-file-only.db"));
    QFile::remove(copy);
    if (!QFile::copy(db_file, copy)) return -2;
    SQLite::Database db(copy.toStdString(), SQLite::OPEN_READONLY);
    if (!table_exists(db, "solves")) return -1;
    return db.execAndGet("SELECT count(*) FROM solves").getInt64();
}

TEST(WalCheckpointer, bulk_operations_leave_the_file_checkpointed_by_the_thread) {
    struct Case {
        const char* name;
        std::function<void(DatabaseManager&, const test::TempDataDir&)> change;
        std::int64_t solves_after;
    };
    const std::vector<Case> cases = {
        {"bulk_insert", [](DatabaseManager& d, const test::TempDataDir&) { d.bulk_insert_solves(solve_rows(4000)); },
         4000},
        {"bulk_delete",
         [](DatabaseManager& d, const test::TempDataDir&) {
             d.bulk_insert_solves(solve_rows(4000));
             d.wal_checkpointer().wait_idle();
             std::vector<std::int64_t> ids;
             for (std::int64_t id = 1; id <= 4000; id += 2) ids.push_back(id);
             d.bulk_delete_solves(ids);
         },
         2000},
        {"session_delete",
         [](DatabaseManager& d, const test::TempDataDir&) {
             d.bulk_insert_solves(solve_rows(3000, "A"));
             d.bulk_insert_solves(solve_rows(1000, "B"));
             d.wal_checkpointer().wait_idle();
             d.delete_session_solves_and_reindex("A");
         },
         1000},
        {"csv_import",
         [](DatabaseManager& d, const test::TempDataDir& dir) {
             std::string text = "No.;Time;Comment;Scramble;Date;P.\n";
             for (int i = 1; i <= 3000; ++i) text += std::to_string(i) + ";12.34;;R U;2025-01-16 08:49:47;\n";
             dir.write_file(QStringLiteral("in.csv"), QByteArray::fromStdString(text));
             d.import_from_csv(dir.file(QStringLiteral("in.csv")), "Main");
         },
         3000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::TempDataDir dir;
        DatabaseManager db(QString(), "timer");
        c.change(db, dir);
        db.wal_checkpointer().wait_idle();
        EXPECT_GE(db.wal_checkpointer().checkpoints_run(), 1u);
        EXPECT_EQ(db.wal_checkpointer().frames_left_by_last(), 0);
        EXPECT_EQ(solves_in_main_file(dir, db.DB_FILENAME()), c.solves_after);
        // The connection checkpoints by itself again afterwards.
        EXPECT_EQ(test::gui_connection(db)->execAndGet("PRAGMA wal_autocheckpoint").getInt(), 1000);
    }
}

TEST(WalCheckpointer, pause_restores_the_connection_setting_also_after_a_failed_batch) {
    test::TempDataDir dir;
    DatabaseManager db(QString(), "timer");
    SQLite::Database& conn = *test::gui_connection(db);
    conn.exec("PRAGMA wal_autocheckpoint=321");
    {
        AutoCheckpointPause pause(conn);
        EXPECT_EQ(conn.execAndGet("PRAGMA wal_autocheckpoint").getInt(), 0);
    }
    EXPECT_EQ(conn.execAndGet("PRAGMA wal_autocheckpoint").getInt(), 321);

    auto rows = solve_rows(10);
    rows[5].timestamp = std::nan("");
    printed_by([&] { EXPECT_EQ(db.bulk_insert_solves(rows), 0); });
    EXPECT_EQ(conn.execAndGet("PRAGMA wal_autocheckpoint").getInt(), 321);
}

TEST(WalCheckpointer, a_file_it_cannot_open_is_reported_on_the_console) {
    test::TempDataDir dir;
    dir.write_file(QStringLiteral("plain-file"), "x");
    WalCheckpointer checkpointer(dir.file(QStringLiteral("plain-file/sub/timer.db")));
    const std::string printed = printed_by([&] {
        checkpointer.request();
        checkpointer.wait_idle();
    });
    EXPECT_EQ(printed.rfind("WAL checkpoint error: cannot open database ", 0), 0u) << printed;
    EXPECT_EQ(checkpointer.frames_left_by_last(), -1);
}

TEST(WalCheckpointer, requests_while_busy_fold_into_one_and_destruction_waits) {
    test::TempDataDir dir;
    DatabaseManager db(QString(), "timer");
    db.bulk_insert_solves(solve_rows(2000));
    for (int round = 0; round < 3; ++round) {
        auto checkpointer = std::make_unique<WalCheckpointer>(db.DB_FILENAME());
        for (int i = 0; i < 200; ++i) checkpointer->request();
        if (round == 0) {
            checkpointer->wait_idle();
            EXPECT_GE(checkpointer->checkpoints_run(), 1u);
            EXPECT_LE(checkpointer->checkpoints_run(), 200u);
        }
        checkpointer.reset();  // rounds 1 and 2 end with checkpoints still asked for or running
    }
    EXPECT_EQ(db.get_solve_count(), 2000);
}

}  // namespace
}  // namespace korvane
