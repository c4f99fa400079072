#include "graphic/cross_table_builder.h"

#include "cross_test_util.h"
#include "storage/gzip.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QSignalSpy>

namespace korvane {
namespace {

class CrossTableBuilderTest : public testing::Test {
protected:
    // Runs a builder to its end and collects what it said.
    struct Run {
        std::vector<std::pair<int, QString>> progress;
        CrossEngineHandle engine;
        int done_count = 0;
    };
    Run run(CrossTableBuilder& builder) {
        Run r;
        QObject::connect(&builder, &CrossTableBuilder::progress, [&](int p, const QString& t) { r.progress.emplace_back(p, t); });
        QObject::connect(&builder, &CrossTableBuilder::done, [&](CrossEngineHandle e) {
            r.engine = std::move(e);
            ++r.done_count;
        });
        QSignalSpy finished(&builder, &QThread::finished);
        builder.start();
        EXPECT_TRUE(finished.wait(60000));
        QCoreApplication::processEvents();
        return r;
    }
    static QByteArray good_file() { return gzip_compress(serialize_cross_table(test::shared_cross_table()), 1); }

    test::TempDataDir dir;
    QString path = dir.file(QString::fromLatin1(CROSS_TABLE_FILE));
};

TEST_F(CrossTableBuilderTest, builds_saves_and_then_loads_the_table) {
    CrossTableBuilder first(path);
    const Run built = run(first);
    ASSERT_EQ(built.done_count, 1);
    ASSERT_TRUE(built.engine);
    EXPECT_EQ(built.engine->table().size(), CROSS_STATE_COUNT);
    ASSERT_GE(built.progress.size(), 2u);
    EXPECT_EQ(built.progress[0], std::make_pair(0, QStringLiteral("Building Cross Table (One-time, ~60s)...")));
    EXPECT_EQ(built.progress[1], std::make_pair(5, QStringLiteral("Mapping 10000...")));
    EXPECT_EQ(built.progress.back(), std::make_pair(99, QStringLiteral("Mapping 190000...")));
    EXPECT_EQ(built.progress.size(), 1u + 19u);
    ASSERT_TRUE(QFile::exists(path));
    const std::optional<QByteArray> bytes = gzip_decompress(dir.read_file(QString::fromLatin1(CROSS_TABLE_FILE)), 32u << 20);
    ASSERT_TRUE(bytes);
    EXPECT_TRUE(parse_cross_table(*bytes));

    CrossTableBuilder second(path);
    const Run loaded = run(second);
    ASSERT_EQ(loaded.done_count, 1);
    EXPECT_EQ(loaded.progress, (std::vector<std::pair<int, QString>>{{10, QStringLiteral("Loading Cross Table...")}}));
    EXPECT_EQ(loaded.engine->table().dist, built.engine->table().dist);
}

TEST_F(CrossTableBuilderTest, a_damaged_cache_is_rebuilt_and_replaced) {
    QByteArray damaged_table = serialize_cross_table(test::shared_cross_table());
    damaged_table[damaged_table.size() - 1] = 3;  // the last state's distance
    const std::pair<const char*, QByteArray> cases[] = {
        {"garbage", QByteArray("not a cross table at all")},
        {"a gzip of garbage", gzip_compress(QByteArray(5000, 'x'))},
        {"a table with a wrong distance", gzip_compress(damaged_table, 1)},
        {"an empty file", QByteArray()},
    };
    for (const auto& [name, bytes] : cases) {
        SCOPED_TRACE(name);
        dir.write_file(QString::fromLatin1(CROSS_TABLE_FILE), bytes);
        CrossTableBuilder builder(path);
        const Run r = run(builder);
        ASSERT_EQ(r.done_count, 1);
        ASSERT_GE(r.progress.size(), 2u);
        EXPECT_EQ(r.progress[0].first, 10);
        EXPECT_EQ(r.progress[1].first, 0) << "falls through to a build";
        const std::optional<QByteArray> now = gzip_decompress(dir.read_file(QString::fromLatin1(CROSS_TABLE_FILE)), 32u << 20);
        ASSERT_TRUE(now);
        EXPECT_TRUE(parse_cross_table(*now));
    }
}

TEST_F(CrossTableBuilderTest, an_abort_while_mapping_emits_nothing_more_and_writes_nothing) {
    CrossTableBuilder builder(path);
    int after_abort = 0;
    bool aborted = false;
    // Direct: the abort lands while the worker is still mapping.
    QObject::connect(&builder, &CrossTableBuilder::progress, &builder, [&](int, const QString& text) {
        if (aborted) ++after_abort;
        if (text.startsWith(QStringLiteral("Mapping")) && !aborted) {
            builder.abort();
            aborted = true;
        }
    }, Qt::DirectConnection);
    const Run r = run(builder);
    EXPECT_TRUE(aborted);
    EXPECT_EQ(after_abort, 0);
    EXPECT_EQ(r.done_count, 0);
    EXPECT_FALSE(QFile::exists(path));
}

TEST_F(CrossTableBuilderTest, an_unwritable_folder_keeps_the_table_in_memory) {
    CrossTableBuilder builder(dir.file(QStringLiteral("missing/folder/")) + QString::fromLatin1(CROSS_TABLE_FILE));
    const Run r = run(builder);
    ASSERT_EQ(r.done_count, 1);
    EXPECT_EQ(r.engine->table().size(), CROSS_STATE_COUNT);
    EXPECT_FALSE(QFile::exists(builder.cache_path()));
}

// The cache lives in the data folder; one left in the working folder by an earlier
// version is taken over there, or used where it is when it cannot be moved.
TEST(CrossTablePath, the_cache_lives_in_the_data_folder_and_an_old_one_moves_there) {
    struct Case {
        const char* what;
        bool in_data, in_old, data_writable;
        const char* expected;  // "data" or "old"
        bool old_left;
    };
    const Case cases[] = {
        {"neither: the data folder's path", false, false, true, "data", false},
        {"only the old one: moved", false, true, true, "data", false},
        {"both: the data folder's, the old one untouched", true, true, true, "data", true},
        {"only in the data folder", true, false, true, "data", false},
        {"old one, no data folder can be made: used where it is", false, true, false, "old", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QTemporaryDir root;
        const QString data = root.filePath(QStringLiteral("base/data"));
        const QString old = root.filePath(QStringLiteral("cwd"));
        ASSERT_TRUE(QDir().mkpath(old));
        const QString name = QString::fromLatin1(CROSS_TABLE_FILE);
        const auto write = [](const QString& path, const QByteArray& bytes) {
            QFile f(path);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(bytes);
        };
        if (c.in_data) {
            ASSERT_TRUE(QDir().mkpath(data));
            write(QDir(data).filePath(name), "new");
        }
        if (c.in_old) write(QDir(old).filePath(name), "old table");
        if (!c.data_writable) write(root.filePath(QStringLiteral("base")), "a file where a folder would go");
        const QString got = cross_table_path(data, old);
        EXPECT_EQ(got, QDir(std::string(c.expected) == "data" ? data : old).filePath(name));
        EXPECT_EQ(QFileInfo::exists(QDir(old).filePath(name)), c.old_left);
        if (c.in_old && !c.in_data && c.data_writable) {
            QFile moved(got);
            ASSERT_TRUE(moved.open(QIODevice::ReadOnly));
            EXPECT_EQ(moved.readAll(), QByteArray("old table"));
        }
    }
    EXPECT_EQ(cross_table_path(QString(), QStringLiteral("/some/cwd")), QStringLiteral("/some/cwd/") + CROSS_TABLE_FILE);
}

}  // namespace
}  // namespace korvane
