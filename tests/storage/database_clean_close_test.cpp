#include "storage/database_clean_close.h"

#include "storage/damaged_database.h"
#include "storage/database_salvage.h"
#include "support/temp_dir.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <SQLiteCpp/SQLiteCpp.h>
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cstdlib>
#include <functional>

#include <fcntl.h>
#include <sys/stat.h>

namespace korvane {
namespace {

class CleanCloseTest : public testing::Test {
protected:
    QString path() const { return dir.file(QStringLiteral("data/timer_solves.db")); }
    QString marker() const { return clean_close_marker_path(path()); }

    static void add_solve_with_another_program(const QString& file) {
        SQLite::Database db(file.toStdString(), SQLite::OPEN_READWRITE);
        db.exec("INSERT INTO solves (timestamp, time_ms, scramble) VALUES (1.0, 9000, 'R U')");
    }
    // Sets the file's modification time back to what it was, to the nanosecond.
    static void set_modified(const QString& file, const struct timespec& when) {
        const struct timespec times[2] = {when, when};
        ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(file).constData(), times, 0), 0);
    }
    static struct timespec modified_of(const QString& file) {
        struct stat st {};
        EXPECT_EQ(::stat(QFile::encodeName(file).constData(), &st), 0);
        return st.st_mtim;
    }

    test::TempDataDir dir;
};

TEST_F(CleanCloseTest, only_a_file_left_as_it_was_closed_skips_the_full_check) {
    struct Case {
        const char* what;
        std::function<void(const QString& file, const QString& marker)> change;
        bool unchanged;
    };
    const Case cases[] = {
        {"untouched", [](const QString&, const QString&) {}, true},
        {"a solve added by another program",
         [](const QString& file, const QString&) { add_solve_with_another_program(file); }, false},
        {"a page broken in place, its modification time set back",
         [](const QString& file, const QString&) {
             const struct timespec before = modified_of(file);
             test::break_page_of_solve(file, 100);
             set_modified(file, before);
         },
         false},
        {"the file replaced by a copy of itself",
         [](const QString& file, const QString&) {
             const QString copy = file + QStringLiteral(".copy");
             ASSERT_TRUE(QFile::copy(file, copy));
             ASSERT_TRUE(QFile::remove(file));
             ASSERT_TRUE(QFile::rename(copy, file));
         },
         false},
        {"a log with data beside it",
         [](const QString& file, const QString&) {
             QFile wal(file + QStringLiteral("-wal"));
             ASSERT_TRUE(wal.open(QIODevice::WriteOnly));
             wal.write(QByteArray(4096, '\x01'));
         },
         false},
        {"the file removed", [](const QString& file, const QString&) { ASSERT_TRUE(QFile::remove(file)); }, false},
        {"the record garbled",
         [](const QString&, const QString& marker) {
             QFile f(marker);
             ASSERT_TRUE(f.open(QIODevice::ReadWrite));
             ASSERT_TRUE(f.seek(5));  // the first digit of the size
             f.write("x");
         },
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QFile::remove(path());
        QFile::remove(path() + QStringLiteral("-wal"));
        test::write_numbered_solves(path(), 500);
        ASSERT_TRUE(record_clean_close(path()));
        ASSERT_TRUE(QFileInfo::exists(marker()));
        c.change(path(), marker());
        EXPECT_EQ(take_clean_close(path()), c.unchanged);
        // The record is used up: a crash of the run it let through leaves none.
        EXPECT_FALSE(QFileInfo::exists(marker()));
        EXPECT_FALSE(take_clean_close(path()));
    }
}

TEST_F(CleanCloseTest, no_clean_close_is_recorded_while_rows_are_still_only_in_the_log) {
    test::write_numbered_solves(path(), 50);
    ASSERT_TRUE(record_clean_close(path()));
    {
        SQLite::Database open(path().toStdString(), SQLite::OPEN_READWRITE);
        open.exec("PRAGMA journal_mode=WAL");
        open.exec("INSERT INTO solves (timestamp, time_ms, scramble) VALUES (1.0, 9000, 'R U')");
        ASSERT_GT(QFileInfo(path() + QStringLiteral("-wal")).size(), 0);
        // The record of the earlier close goes too: it no longer tells how the file is.
        EXPECT_FALSE(record_clean_close(path()));
        EXPECT_FALSE(QFileInfo::exists(marker()));
    }
    // The last connection closed: the rows are in the file and the log is gone.
    EXPECT_TRUE(record_clean_close(path()));
    EXPECT_TRUE(take_clean_close(path()));
    EXPECT_FALSE(record_clean_close(dir.file(QStringLiteral("data/missing.db"))));
}

TEST_F(CleanCloseTest, the_schema_check_still_finds_a_file_whose_header_or_schema_is_damaged) {
    test::write_numbered_solves(path(), 500);
    EXPECT_FALSE(check_database_file(path(), CheckDepth::SCHEMA).damaged);
    EXPECT_FALSE(QFileInfo::exists(path() + QStringLiteral("-wal")));
    EXPECT_FALSE(QFileInfo::exists(path() + QStringLiteral("-shm")));

    struct Case {
        const char* what;
        qint64 from, to;
    };
    const Case cases[] = {
        {"magic garbled", 0, 16},
        {"whole header zeroed", 0, 100},
        {"schema rows on the first page garbled", 100, 4096},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QFile::remove(path());
        test::write_numbered_solves(path(), 500);
        test::overwrite_bytes(path(), c.from, c.to, c.from == 0 ? '\0' : '\x7f');
        const DatabaseCheck check = check_database_file(path(), CheckDepth::SCHEMA);
        EXPECT_TRUE(check.damaged);
        EXPECT_FALSE(check.reason.empty());
    }
}

// SQLite's log can only be hooked before it starts, so the watch runs in a process of its own.
TEST(DamageWatch, a_damaged_page_met_by_any_connection_is_noticed) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            sqlite3_shutdown();
            test::TempDataDir dir;
            const QString file = dir.file(QStringLiteral("data/timer_solves.db"));
            bool ok = watch_for_damage() && watched_without_damage();
            test::write_numbered_solves(file, 2000);
            ok = ok && watched_without_damage();  // a healthy file's writes and reads
            test::break_page_of_solve(file, 1000);
            try {
                SQLite::Database db(file.toStdString(), SQLite::OPEN_READONLY);
                db.execAndGet("SELECT sum(length(scramble)) FROM solves");
            } catch (const SQLite::Exception&) {
            }
            std::exit(ok && !watched_without_damage() ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace korvane
