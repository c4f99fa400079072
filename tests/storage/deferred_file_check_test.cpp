#include "storage/deferred_file_check.h"
#include "storage/damaged_database.h"
#include "support/temp_dir.h"

#include <QFile>
#include <QFileInfo>

#include <SQLiteCpp/SQLiteCpp.h>
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <atomic>

namespace korvane {
namespace {

QByteArray bytes_of(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Whether another connection could write the file right now (without waiting for a lock).
bool writable_now(const QString& path) {
    try {
        SQLite::Database db(path.toStdString(), SQLite::OPEN_READWRITE);
        db.exec("BEGIN IMMEDIATE");
        db.exec("ROLLBACK");
        return true;
    } catch (const SQLite::Exception& e) {
        EXPECT_EQ(e.getErrorCode() & 0xff, SQLITE_BUSY) << e.what();
        return false;
    }
}

// Rows added after the file was written, left in its log as a run that ended without
// closing its file leaves them.
void leave_rows_in_log(const QString& path) {
    SQLite::Database db(path.toStdString(), SQLite::OPEN_READWRITE);
    sqlite3_db_config(db.getHandle(), SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
    db.exec("PRAGMA journal_mode=WAL");
    db.exec("INSERT INTO solves (timestamp, time_ms, penalty, scramble, session_name, cube_size) "
            "VALUES (1800000000, 12345, 0, 'LATE', 'Main', 3)");
}

class DeferredFileCheckTest : public testing::Test {
protected:
    QString path() const { return _dir.file(QStringLiteral("data/timer_solves.db")); }
    QString wal() const { return path() + QStringLiteral("-wal"); }
    test::TempDataDir _dir;
};

TEST_F(DeferredFileCheckTest, a_sound_file_is_held_from_the_open_until_read_through) {
    test::write_numbered_solves(path(), 3000);
    DeferredFileCheck check({{path(), "all"}});
    EXPECT_TRUE(check.damaged_at_open().empty());
    // Nothing writes the file before it is known to be sound.
    EXPECT_FALSE(writable_now(path()));

    std::atomic<int> done_calls{0};
    check.start([&] { done_calls.fetch_add(1); });
    const std::vector<DeferredFileCheck::Result> results = check.wait();
    ASSERT_EQ(results.size(), 1u);
    EXPECT_FALSE(results[0].check.damaged) << results[0].check.reason;
    EXPECT_TRUE(results[0].complete);
    EXPECT_EQ(done_calls.load(), 1);
    EXPECT_TRUE(writable_now(path()));  // let go once read, before any release
}

TEST_F(DeferredFileCheckTest, a_damaged_page_is_found_and_the_file_stays_as_found) {
    // With and without rows left in the log: the check's connection must not move them
    // into the damaged file when it lets go.
    for (const bool rows_in_log : {false, true}) {
        SCOPED_TRACE(rows_in_log);
        QFile::remove(path());
        QFile::remove(wal());
        QFile::remove(path() + QStringLiteral("-shm"));
        test::write_numbered_solves(path(), 3000);
        test::break_page_of_solve(path(), 1500);
        if (rows_in_log) {
            leave_rows_in_log(path());
            ASSERT_GT(QFileInfo(wal()).size(), 0);
        }
        const QByteArray file_before = bytes_of(path());
        const QByteArray wal_before = bytes_of(wal());

        DeferredFileCheck check({{path(), "all"}});
        ASSERT_TRUE(check.damaged_at_open().empty());  // header and schema are intact
        check.start({});
        const std::vector<DeferredFileCheck::Result> results = check.wait();
        ASSERT_EQ(results.size(), 1u);
        EXPECT_TRUE(results[0].check.damaged);
        EXPECT_TRUE(results[0].complete);
        EXPECT_NE(results[0].check.reason.find("malformed"), std::string::npos) << results[0].check.reason;
        // Still held until the damage has been dealt with.
        EXPECT_FALSE(writable_now(path()));
        check.release();
        EXPECT_EQ(bytes_of(path()), file_before);
        EXPECT_EQ(bytes_of(wal()), wal_before);
    }
}

TEST_F(DeferredFileCheckTest, files_that_cannot_be_read_at_all_are_told_apart_at_the_open) {
    struct Case {
        const char* name;
        QByteArray content;  // empty: no file
        bool damaged;
    };
    const Case cases[] = {
        {"no database", QByteArray(8192, '\x5a'), true},
        {"missing", QByteArray(), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(path());
        if (!c.content.isEmpty()) _dir.write_file(QStringLiteral("data/timer_solves.db"), c.content);
        DeferredFileCheck check({{path(), "all"}});
        const std::vector<DeferredFileCheck::Result> found = check.damaged_at_open();
        ASSERT_EQ(found.size(), c.damaged ? 1u : 0u);
        if (c.damaged) {
            EXPECT_EQ(found[0].file.path, path());
            EXPECT_NE(found[0].check.reason.find("not a database"), std::string::npos) << found[0].check.reason;
        }
        bool done = false;
        check.start([&] { done = true; });
        EXPECT_TRUE(done);  // nothing left to read
        EXPECT_TRUE(check.wait().empty());  // a file found damaged at the open is not answered twice
        if (!c.content.isEmpty()) {
            EXPECT_EQ(bytes_of(path()), c.content);
        }
    }
}

TEST_F(DeferredFileCheckTest, a_file_locked_by_another_writer_is_still_read) {
    test::write_numbered_solves(path(), 3000);
    test::break_page_of_solve(path(), 10);
    SQLite::Database other(path().toStdString(), SQLite::OPEN_READWRITE);
    other.exec("PRAGMA journal_mode=WAL");
    other.exec("BEGIN IMMEDIATE");

    DeferredFileCheck check({{path(), "all"}});
    check.start({});
    const std::vector<DeferredFileCheck::Result> results = check.wait();
    ASSERT_EQ(results.size(), 1u);
    EXPECT_TRUE(results[0].check.damaged);
    other.exec("ROLLBACK");
}

}  // namespace
}  // namespace korvane
