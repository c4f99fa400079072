/*
 * Checks how a damaged database file is recognised and how its readable rows are carried into a
 * fresh file at the same path while the damaged one is kept under a new name. The tests write
 * numbered rows, spoil the file in a chosen way, call check_database_file and salvage_database,
 * and compare the fresh file and the kept copy with what was written. Handles have to be closed
 * before bytes are spoilt, and the damaged bytes read before the salvage, since the path holds
 * another file afterwards. A fixed date makes the names of kept copies predictable, and two
 * artificial clocks control the time limit.
 */
#include "core/clock.h"
#include "storage/database_salvage.h"

#include "storage/damaged_database.h"
#include "storage/database_manager.h"
#include "support/temp_dir.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <SQLiteCpp/SQLiteCpp.h>
#include <gtest/gtest.h>

#include <set>

namespace korvane {
namespace {

// Row ids run from 1 to this number. It has to be large enough for the rows to fill many pages, so
// that breaking the page of one row leaves most of the others readable.
constexpr int kSolves = 2000;

using test::numbered_scramble;

class DatabaseSalvageTest : public testing::Test {
protected:
    QString path() const { return dir.file(QStringLiteral("data/timer_solves.db")); }

    void write_solves() { test::write_numbered_solves(path(), kSolves); }
    void break_page_of(int i) { test::break_page_of_solve(path(), i); }

    // Gives an empty array for a file that cannot be opened, so a comparison with non-empty bytes
    // also proves that the file exists.
    static QByteArray read(const QString& file) {
        QFile f(file);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    // Replaces the whole content. The file closes on return, so the bytes have been written before
    // anything else opens it. A failed ASSERT leaves only this helper, not the calling test.
    static void write(const QString& file, const QByteArray& bytes) {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
    }

    // Passed in place of the current time, so kept copies are named with 20250102-030405.
    const QDateTime when{QDate(2025, 1, 2), QTime(3, 4, 5)};
    test::TempDataDir dir;
};

// Goes through the states one file can be in: missing, intact, one broken page, and no SQLite
// content at all. The first two must not count as damage, or a first start would set off a
// salvage. The last two give different reasons, which the test tells apart by a part of the text.
TEST_F(DatabaseSalvageTest, only_a_file_that_is_no_database_or_is_malformed_counts_as_damaged) {
    EXPECT_FALSE(check_database_file(path()).damaged);  // missing: a first start
    write_solves();
    EXPECT_FALSE(check_database_file(path()).damaged);

    break_page_of(kSolves / 2);
    const DatabaseCheck malformed = check_database_file(path());
    EXPECT_TRUE(malformed.damaged);
    EXPECT_NE(malformed.reason.find("malformed"), std::string::npos) << malformed.reason;

    write(path(), QByteArray(8192, 'x'));
    const DatabaseCheck garbage = check_database_file(path());
    EXPECT_TRUE(garbage.damaged);
    EXPECT_NE(garbage.reason.find("not a database"), std::string::npos) << garbage.reason;
}

TEST_F(DatabaseSalvageTest, the_damaged_copy_is_named_by_its_time_beside_the_file) {
    const QString first = damaged_copy_path(path(), when);
    EXPECT_EQ(first, dir.file(QStringLiteral("data/timer_solves.damaged-20250102-030405.db")));
    // With the plain name taken, a counter starting at 2 goes in front of the extension.
    dir.write_file(QStringLiteral("data/timer_solves.damaged-20250102-030405.db"), "taken");
    EXPECT_EQ(damaged_copy_path(path(), when), dir.file(QStringLiteral("data/timer_solves.damaged-20250102-030405-2.db")));
}

TEST_F(DatabaseSalvageTest, rows_around_a_damaged_page_are_copied_into_a_fresh_file_and_the_damaged_one_is_kept) {
    write_solves();
    break_page_of(kSolves / 2);
    // Taken before the salvage, because afterwards this path holds the fresh file.
    const QByteArray damaged = read(path());

    const SalvageResult result = salvage_database(path(), "all", when);
    ASSERT_TRUE(result.ok) << result.error;
    EXPECT_EQ(result.kept_as, dir.file(QStringLiteral("data/timer_solves.damaged-20250102-030405.db")));
    EXPECT_EQ(read(result.kept_as), damaged);
    // The error text is filled although the salvage succeeded: it says what was wrong with the old
    // file. Callers have to look at ok to tell success from failure.
    EXPECT_NE(result.error.find("malformed"), std::string::npos) << result.error;

    DatabaseManager fresh(path(), "all");
    EXPECT_FALSE(check_database_file(path()).damaged);
    // Collected in a set so that a row copied twice would make the size differ from the reported
    // count.
    std::set<std::int64_t> ids;
    for (const SolveData& s : fresh.get_all_solves()) {
        ids.insert(*s.id);
        EXPECT_EQ(s.scramble, numbered_scramble(static_cast<int>(*s.id)).toStdString());
        // The numbered rows have times of 10'000 plus the id, for example 10'005 for id 5, so each
        // row can be checked against its own id.
        EXPECT_EQ(s.time_ms, 10'000 + *s.id);
    }
    EXPECT_EQ(result.rows_salvaged, static_cast<std::int64_t>(ids.size()));
    // Only the rows of the broken page are gone: those before and behind it were read.
    EXPECT_FALSE(ids.count(kSolves / 2));
    // One broken page may cost fewer than 200 rows, so more than 1800 of the 2000 have to arrive.
    EXPECT_GT(ids.size(), static_cast<std::size_t>(kSolves - 200));
    EXPECT_TRUE(ids.count(1));
    EXPECT_TRUE(ids.count(kSolves));
    // The fresh file goes on counting after the salvaged ids.
    const std::int64_t next = fresh.add_solve(SolveData{std::nullopt, 1.0, 1, "", Penalty::NONE, "Main", 3});
    // Row 2000 was salvaged, so the next id is 2001; the gap left by the broken page is not
    // filled.
    EXPECT_EQ(next, kSolves + 1);
}

// Cached figures describe all 2000 solves, but some of those are lost in the salvage. The cache
// must therefore not come along.
TEST_F(DatabaseSalvageTest, the_statistics_cache_of_the_damaged_file_is_left_behind) {
    write_solves();
    {
        DatabaseManager before(path(), "all");
        ASSERT_EQ(before.get_basic_stats_sql("Main", 3).total, kSolves);  // kept in the file
        // The value fits the rows: solves 1 to 5 take 10001 to 10005, and without the fastest and
        // the slowest their mean is 10003. The last two arguments are the newest solve and the one
        // the average starts at.
        before.save_cached_stat("Main", 3, "best_ao5", 10'003, kSolves, 1);
        before.close();
    }
    break_page_of(kSolves / 2);
    ASSERT_TRUE(salvage_database(path(), "all", when).ok);

    // The largest id survived, so rows of the old file would look current.
    DatabaseManager fresh(path(), "all");
    // Without this the test would prove little: with the largest id unchanged, a carried-over
    // cache entry would have nothing to give it away as outdated.
    ASSERT_EQ(fresh.get_max_solve_id("Main", 3), kSolves);
    const BasicStats stats = fresh.get_basic_stats_sql("Main", 3);
    EXPECT_EQ(stats.total, static_cast<std::int64_t>(fresh.get_all_solves().size()));
    EXPECT_LT(stats.total, kSolves);
    // The same figures requested for a period wide enough to hold every row have to agree with
    // those for no period.
    EXPECT_EQ(stats, fresh.get_basic_stats_sql("Main", 3, 1.0, 2e9));
    EXPECT_FALSE(fresh.get_cached_stat("Main", 3, "best_ao5").has_value());
}

// Nothing can be read here, yet the salvage counts as a success with 0 rows: the program gets an
// empty file to work with, and the old bytes stay available. The -wal file follows the kept copy
// under its new name, as SQLite finds a log by the name of its database.
TEST_F(DatabaseSalvageTest, a_file_that_is_no_database_gives_a_fresh_file_and_is_kept_with_its_companions) {
    const QByteArray garbage(8192, 'x');
    dir.write_file(QStringLiteral("data/timer_solves.db"), garbage);
    dir.write_file(QStringLiteral("data/timer_solves.db-wal"), "wal bytes");

    const SalvageResult result = salvage_database(path(), "all", when);
    ASSERT_TRUE(result.ok) << result.error;
    EXPECT_EQ(result.rows_salvaged, 0);
    EXPECT_EQ(read(result.kept_as), garbage);
    EXPECT_EQ(read(result.kept_as + QStringLiteral("-wal")), QByteArray("wal bytes"));

    DatabaseManager fresh(path(), "all");
    EXPECT_TRUE(fresh.get_all_solves().empty());
    // Id 1 shows that the fresh file starts counting from the beginning.
    EXPECT_EQ(fresh.add_solve(SolveData{std::nullopt, 1.0, 1, "", Penalty::NONE, "Main", 3}), 1);
}

// Two salvages within the same second would get the same name. The second has to take another one,
// and the earlier copy must keep its content.
TEST_F(DatabaseSalvageTest, an_earlier_damaged_copy_of_the_same_second_is_never_replaced) {
    dir.write_file(QStringLiteral("data/timer_solves.damaged-20250102-030405.db"), "earlier copy");
    dir.write_file(QStringLiteral("data/timer_solves.db"), QByteArray(4096, 'x'));
    const SalvageResult result = salvage_database(path(), "all", when);
    ASSERT_TRUE(result.ok) << result.error;
    EXPECT_EQ(result.kept_as, dir.file(QStringLiteral("data/timer_solves.damaged-20250102-030405-2.db")));
    EXPECT_EQ(read(result.kept_as), QByteArray(4096, 'x'));
    EXPECT_EQ(dir.read_file(QStringLiteral("data/timer_solves.damaged-20250102-030405.db")), QByteArray("earlier copy"));
}

// A clock that moves on by `step_ms` every time it is read.
class RunningClock final : public Clock {
public:
    explicit RunningClock(std::int64_t step_ms) : _step(step_ms) {}
    // Moves on first and then returns, so a step of 1000 gives 1000, 2000, 3000 and so on. With a
    // step of 0 it stays at 0.
    std::int64_t now_ms() const override { return _now += _step; }
    double wall_seconds() const override { return 0.0; }

private:
    std::int64_t _step;
    // Mutable because now_ms is const in the interface but has to advance the time.
    mutable std::int64_t _now = 0;
};

// A clock that never moves: only the reads bound the salvage.
class StoppedClock final : public Clock {
public:
    std::int64_t now_ms() const override { return 0; }
    double wall_seconds() const override { return 0.0; }
};

// Counts the rows stored in the file, independently of what the salvage reports. The table name is
// pasted in because SQL parameters cannot stand for names.
std::int64_t rows_in(const QString& path, const char* table) {
    SQLite::Database db(path.toStdString(), SQLite::OPEN_READONLY);
    return db.execAndGet(std::string("SELECT count(*) FROM ") + table).getInt64();
}

TEST_F(DatabaseSalvageTest, a_file_zeroed_from_a_cut_on_ends_with_the_rows_before_the_cut) {
    // A half-zeroed page reads as a row of rowid 0 just before the read fails; the copy
    // must still move on past every resume point and end by itself.
    const QString replay = dir.file(QStringLiteral("data/replay_data.db"));
    constexpr int kGraphic = 2000;
    test::write_graphic_solves(replay, kGraphic);
    ASSERT_TRUE(test::zero_from_where_a_scan_turns_back(replay, "graphic_solves"));
    ASSERT_TRUE(check_database_file(replay).damaged);

    // Time stands still, so the time limit cannot end the copy. If it kept returning to the same
    // rows, it would not finish with NONE as checked below.
    const StoppedClock clock;
    const SalvageResult result = salvage_database(replay, "replay", when, SalvageLimits{}, clock);
    ASSERT_TRUE(result.ok) << result.error;
    EXPECT_EQ(result.stopped, SalvageStop::NONE);
    // Equal numbers show that a row met more than once was neither stored nor counted twice.
    EXPECT_EQ(rows_in(replay, "graphic_solves"), result.rows_salvaged);
    EXPECT_LT(result.rows_salvaged, kGraphic);
    // The first rows lie on pages before the cut and come over as they were.
    SQLite::Database fresh(replay.toStdString(), SQLite::OPEN_READONLY);
    EXPECT_EQ(fresh.execAndGet("SELECT count(*) FROM graphic_solves WHERE id BETWEEN 1 AND 50").getInt(), 50);
    // Times in this table are 20'000 plus the id, so row 50 has 20'050.
    EXPECT_EQ(fresh.execAndGet("SELECT time_ms FROM graphic_solves WHERE id = 50").getInt(), 20'050);
}

// Running into a limit is not a failure: the result is still ok, names the limit and counts the
// rows that made it into the fresh file. In the second case the clock never moves, so only the ten
// reads can end the copy.
TEST_F(DatabaseSalvageTest, a_limit_ends_the_copy_and_what_was_copied_until_then_is_kept_and_counted) {
    struct Case {
        const char* name;
        SalvageLimits limits;
        std::int64_t clock_step_ms;
        SalvageStop expected;
    };
    const Case cases[] = {
        // Each read of the clock is a second later: twenty of them use up the time.
        {"time", SalvageLimits{20'000, 100'000}, 1000, SalvageStop::TIME_LIMIT},
        {"reads", SalvageLimits{60'000, 10}, 0, SalvageStop::READ_LIMIT},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets a folder of its own, since the salvage replaces the file and leaves a
        // kept copy behind.
        const test::TempDataDir here;
        const QString file = here.file(QStringLiteral("data/timer_solves.db"));
        test::write_numbered_solves(file, kSolves);
        test::break_page_of_solve(file, kSolves / 2);

        const RunningClock clock(c.clock_step_ms);
        const SalvageResult result = salvage_database(file, "all", when, c.limits, clock);
        ASSERT_TRUE(result.ok) << result.error;
        EXPECT_EQ(result.stopped, c.expected);
        EXPECT_EQ(rows_in(file, "solves"), result.rows_salvaged);
        // Short of what the whole copy reads (every row but those of the broken page).
        EXPECT_LT(result.rows_salvaged, kSolves - 200);
        EXPECT_GT(result.rows_salvaged, 0);
    }
}

// SQLite keeps the magic text, the page size and other settings in the first 100 bytes of the
// file, and the content of the first page starts after them. The cases overwrite only bytes in
// that range, so every row is still intact and must be found without help from the header.
TEST_F(DatabaseSalvageTest, every_row_of_intact_pages_is_read_when_only_the_header_is_garbled) {
    struct Case {
        const char* name;
        int page_size;  // 0: as the store makes it
        qint64 from;
        qint64 to;
        char fill;
    };
    // The range runs from the first offset up to but not including the second: 0 to 16 is the
    // magic text, and the two bytes at 16 hold the page size.
    const Case cases[] = {
        {"magic text", 0, 0, 16, '\x5a'},
        {"whole header zeroed", 0, 0, 100, '\0'},
        {"page size and fixed fields", 0, 16, 24, '\xff'},
        {"small pages, whole header", 1024, 0, 100, '\x11'},
        {"largest pages, magic and size", 65536, 0, 18, '\0'},
    };
    constexpr int kRows = 20000;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const test::TempDataDir here;
        const QString file = here.file(QStringLiteral("data/timer_solves.db"));
        test::write_numbered_solves(file, kRows);
        if (c.page_size != 0) {
            // A new page size takes effect only when VACUUM rebuilds the file, and SQLite does not
            // change it in WAL mode. Hence the switch of the journal mode comes first.
            SQLite::Database db(file.toStdString(), SQLite::OPEN_READWRITE);
            db.exec("PRAGMA journal_mode = DELETE");
            db.exec("PRAGMA page_size = " + std::to_string(c.page_size));
            db.exec("VACUUM");
        }
        test::overwrite_bytes(file, c.from, c.to, c.fill);
        ASSERT_TRUE(check_database_file(file).damaged);
        const QByteArray damaged = read(file);

        const SalvageResult result = salvage_database(file, "all", when);
        ASSERT_TRUE(result.ok) << result.error;
        // With the header spoilt, the page size has to be worked out from the rest of the file.
        // The result reports it, 4096 where the case leaves the store's own size.
        EXPECT_EQ(result.header_page_size, static_cast<std::uint32_t>(c.page_size == 0 ? 4096 : c.page_size));
        EXPECT_EQ(result.rows_salvaged, kRows) << result.error;
        EXPECT_EQ(read(result.kept_as), damaged);
        SQLite::Database fresh(file.toStdString(), SQLite::OPEN_READONLY);
        EXPECT_EQ(fresh.execAndGet("SELECT scramble FROM solves WHERE id = 12345").getString(),
                  numbered_scramble(12345).toStdString());
    }
}

TEST_F(DatabaseSalvageTest, neither_the_check_nor_the_salvage_leaves_log_files_that_were_not_there) {
    write_solves();
    EXPECT_FALSE(check_database_file(path()).damaged);
    // Hidden files are listed too, so that nothing the check leaves behind goes unnoticed.
    const QStringList after_check = QDir(dir.data_dir()).entryList(QDir::Files | QDir::Hidden);
    EXPECT_EQ(after_check, QStringList{QStringLiteral("timer_solves.db")});

    break_page_of(kSolves / 2);
    ASSERT_TRUE(check_database_file(path()).damaged);
    const SalvageResult result = salvage_database(path(), "all", when);
    ASSERT_TRUE(result.ok) << result.error;
    const QString kept = QFileInfo(result.kept_as).fileName();
    // Nothing beside the kept copy; the working copy's folder is gone.
    for (const QString& name : QDir(dir.data_dir()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden))
        EXPECT_FALSE(name.startsWith(kept + QStringLiteral("-")) || name.startsWith(QStringLiteral(".salvage")))
            << name.toStdString();

    // Empty log files left by an earlier run hold nothing and are not carried along.
    DatabaseManager(path(), "all").close();
    // The salvaged file is damaged a second time. Row 500 is far enough from the page lost around
    // row 1000 to have survived the first salvage.
    test::break_page_of_solve(path(), kSolves / 4);
    dir.write_file(QStringLiteral("data/timer_solves.db-wal"), QByteArray());
    dir.write_file(QStringLiteral("data/timer_solves.db-shm"), QByteArray(32768, '\0'));
    const SalvageResult second = salvage_database(path(), "all", when);
    ASSERT_TRUE(second.ok) << second.error;
    EXPECT_FALSE(QFileInfo::exists(second.kept_as + QStringLiteral("-wal")));
    EXPECT_FALSE(QFileInfo::exists(second.kept_as + QStringLiteral("-shm")));
}

// In WAL mode committed rows may exist only in the -wal file until they are written back. A
// salvage that read the main file alone would lose the latest solves.
TEST_F(DatabaseSalvageTest, rows_committed_only_to_the_log_of_a_crashed_run_are_salvaged_too) {
    write_solves();
    // A crash: the file and its log as they stood while the program still had them open.
    const QString snapshot = dir.file(QStringLiteral("data/snapshot.db"));
    {
        DatabaseManager open(path(), "all");
        for (int i = 1; i <= 10; ++i)
            open.add_solve(SolveData{std::nullopt, 1.0, 90'000 + i, "LOGGED", Penalty::NONE, "Main", 3});
        // Makes sure the ten rows are still in the log. Both files are copied while the handle is
        // open, because closing the last connection writes the log back and removes it.
        ASSERT_GT(QFileInfo(path() + QStringLiteral("-wal")).size(), 0);
        ASSERT_TRUE(QFile::copy(path(), snapshot));
        ASSERT_TRUE(QFile::copy(path() + QStringLiteral("-wal"), snapshot + QStringLiteral("-wal")));
    }
    // The original goes first because QFile::rename does not overwrite. The -shm file is not
    // needed: SQLite rebuilds it from the log.
    ASSERT_TRUE(QFile::remove(path()));
    ASSERT_TRUE(QFile::rename(snapshot, path()));
    ASSERT_TRUE(QFile::rename(snapshot + QStringLiteral("-wal"), path() + QStringLiteral("-wal")));
    break_page_of(kSolves / 2);
    const QByteArray log = read(path() + QStringLiteral("-wal"));

    const SalvageResult result = salvage_database(path(), "all", when);
    ASSERT_TRUE(result.ok) << result.error;
    // The log with data stays with the kept file, as it was.
    EXPECT_EQ(read(result.kept_as + QStringLiteral("-wal")), log);
    SQLite::Database fresh(path().toStdString(), SQLite::OPEN_READONLY);
    // All ten logged rows arrive although a page of the main file is broken, and so do the first
    // hundred rows, which lie well before that page.
    EXPECT_EQ(fresh.execAndGet("SELECT count(*) FROM solves WHERE scramble = 'LOGGED'").getInt(), 10);
    EXPECT_EQ(fresh.execAndGet("SELECT count(*) FROM solves WHERE id <= 100").getInt(), 100);
}

}  // namespace
}  // namespace korvane
