#include "storage/database_salvage.h"

#include "storage/damaged_database.h"
#include "storage/database_manager.h"
#include "support/temp_dir.h"

#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <set>

namespace korvane {
namespace {

constexpr int kSolves = 2000;

using test::numbered_scramble;

class DatabaseSalvageTest : public testing::Test {
protected:
    QString path() const { return dir.file(QStringLiteral("data/timer_solves.db")); }

    void write_solves() { test::write_numbered_solves(path(), kSolves); }
    void break_page_of(int i) { test::break_page_of_solve(path(), i); }

    static QByteArray read(const QString& file) {
        QFile f(file);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    static void write(const QString& file, const QByteArray& bytes) {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
    }

    const QDateTime when{QDate(2025, 1, 2), QTime(3, 4, 5)};
    test::TempDataDir dir;
};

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
    dir.write_file(QStringLiteral("data/timer_solves.damaged-20250102-030405.db"), "taken");
    EXPECT_EQ(damaged_copy_path(path(), when), dir.file(QStringLiteral("data/timer_solves.damaged-20250102-030405-2.db")));
}

TEST_F(DatabaseSalvageTest, rows_around_a_damaged_page_are_copied_into_a_fresh_file_and_the_damaged_one_is_kept) {
    write_solves();
    break_page_of(kSolves / 2);
    const QByteArray damaged = read(path());

    const SalvageResult result = salvage_database(path(), "all", when);
    ASSERT_TRUE(result.ok) << result.error;
    EXPECT_EQ(result.kept_as, dir.file(QStringLiteral("data/timer_solves.damaged-20250102-030405.db")));
    EXPECT_EQ(read(result.kept_as), damaged);
    EXPECT_NE(result.error.find("malformed"), std::string::npos) << result.error;

    DatabaseManager fresh(path(), "all");
    EXPECT_FALSE(check_database_file(path()).damaged);
    std::set<std::int64_t> ids;
    for (const SolveData& s : fresh.get_all_solves()) {
        ids.insert(*s.id);
        EXPECT_EQ(s.scramble, numbered_scramble(static_cast<int>(*s.id)).toStdString());
        EXPECT_EQ(s.time_ms, 10'000 + *s.id);
    }
    EXPECT_EQ(result.rows_salvaged, static_cast<std::int64_t>(ids.size()));
    // Only the rows of the broken page are gone: those before and behind it were read.
    EXPECT_FALSE(ids.count(kSolves / 2));
    EXPECT_GT(ids.size(), static_cast<std::size_t>(kSolves - 200));
    EXPECT_TRUE(ids.count(1));
    EXPECT_TRUE(ids.count(kSolves));
    // The fresh file goes on counting after the salvaged ids.
    const std::int64_t next = fresh.add_solve(SolveData{std::nullopt, 1.0, 1, "", Penalty::NONE, "Main", 3});
    EXPECT_EQ(next, kSolves + 1);
}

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
    EXPECT_EQ(fresh.add_solve(SolveData{std::nullopt, 1.0, 1, "", Penalty::NONE, "Main", 3}), 1);
}

TEST_F(DatabaseSalvageTest, an_earlier_damaged_copy_of_the_same_second_is_never_replaced) {
    dir.write_file(QStringLiteral("data/timer_solves.damaged-20250102-030405.db"), "earlier copy");
    dir.write_file(QStringLiteral("data/timer_solves.db"), QByteArray(4096, 'x'));
    const SalvageResult result = salvage_database(path(), "all", when);
    ASSERT_TRUE(result.ok) << result.error;
    EXPECT_EQ(result.kept_as, dir.file(QStringLiteral("data/timer_solves.damaged-20250102-030405-2.db")));
    EXPECT_EQ(read(result.kept_as), QByteArray(4096, 'x'));
    EXPECT_EQ(dir.read_file(QStringLiteral("data/timer_solves.damaged-20250102-030405.db")), QByteArray("earlier copy"));
}

}  // namespace
}  // namespace korvane
