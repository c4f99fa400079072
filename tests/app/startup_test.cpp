#include "app/startup.h"

#include "core/constants.h"
#include "support/temp_dir.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <SQLiteCpp/SQLiteCpp.h>
#include <gtest/gtest.h>

namespace korvane {
namespace {

using test::TempDataDir;

std::string capture_migration(const TempDataDir& dir) {
    testing::internal::CaptureStdout();
    migrate_data_files(dir.path(), dir.data_dir());
    return testing::internal::GetCapturedStdout();
}

TEST(BaseDir, appimage_decides_only_when_it_names_an_existing_file) {
    TempDataDir dir;
    dir.write_file(QStringLiteral("bundle/Korvane.AppImage"), "x");
    const QString exe = dir.file(QStringLiteral("bin/korvane"));
    const QString exe_dir = QFileInfo(exe).absolutePath();
    struct Case {
        const char* name;
        QByteArray appimage;
        QString expected;
    };
    const Case cases[] = {
        {"unset", QByteArray(), exe_dir},
        {"empty", QByteArray(""), exe_dir},
        {"missing file", QFile::encodeName(dir.file(QStringLiteral("nowhere/K.AppImage"))), exe_dir},
        {"existing file", QFile::encodeName(dir.file(QStringLiteral("bundle/Korvane.AppImage"))),
         QFileInfo(dir.file(QStringLiteral("bundle"))).absoluteFilePath()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(resolve_base_dir(exe, c.appimage), c.expected);
        EXPECT_EQ(is_packaged_form(c.appimage), std::string(c.name) == "existing file");
    }
}

TEST(BaseDir, the_program_file_is_the_first_candidate_that_names_a_file_outside_proc) {
    test::TempDataDir dir;
    dir.write_file(QStringLiteral("korvane"), "program");
    dir.write_file(QStringLiteral("other/korvane"), "program");
    const QString program = dir.file(QStringLiteral("korvane"));
    const QString other = dir.file(QStringLiteral("other/korvane"));
    struct Case {
        const char* name;
        QStringList candidates;
        QString expected;
    };
    const Case cases[] = {
        {"the first that exists", {program, other}, program},
        {"an unresolved link gives nothing", {QString(), other}, other},
        {"a path in /proc is no folder for data", {QStringLiteral("/proc/self/exe"), program}, program},
        {"a program file that is gone", {dir.file(QStringLiteral("gone")), other}, other},
        {"a folder is no program file", {dir.path(), program}, program},
        {"nothing resolves", {QString(), QStringLiteral("/proc/self/exe"), dir.file(QStringLiteral("gone"))}, QString()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(choose_executable_path(c.candidates), c.expected);
    }
}

TEST(DataDir, created_with_parents_and_existing_folder_is_fine) {
    TempDataDir dir;
    const QString nested = dir.file(QStringLiteral("a/b/data"));
    QString error;
    EXPECT_TRUE(create_data_dir(nested, &error));
    EXPECT_TRUE(QFileInfo(nested).isDir());
    EXPECT_TRUE(create_data_dir(nested, &error));
}

TEST(DataDir, a_file_in_the_way_is_an_error) {
    TempDataDir dir;
    dir.write_file(QStringLiteral("data"), "not a folder");
    QString error;
    EXPECT_FALSE(create_data_dir(dir.data_dir(), &error));
    EXPECT_FALSE(error.isEmpty());
}

TEST(Migration, moves_all_four_files_in_order_once) {
    TempDataDir dir;
    for (const QString& name : data_file_names()) dir.write_file(name, name.toUtf8());
    ASSERT_TRUE(create_data_dir(dir.data_dir(), nullptr));

    EXPECT_EQ(capture_migration(dir),
              "[Migration] Moved timer_solves.db -> data/timer_solves.db\n"
              "[Migration] Moved replay_data.db -> data/replay_data.db\n"
              "[Migration] Moved algorithm_db.db -> data/algorithm_db.db\n"
              "[Migration] Moved app_settings.json -> data/app_settings.json\n");
    for (const QString& name : data_file_names()) {
        EXPECT_FALSE(QFileInfo::exists(dir.file(name))) << name.toStdString();
        EXPECT_EQ(dir.read_file(QStringLiteral("data/") + name), name.toUtf8());
    }
    EXPECT_EQ(capture_migration(dir), "");
}

TEST(Migration, file_in_both_places_is_left_alone) {
    TempDataDir dir;
    dir.write_file(QStringLiteral("app_settings.json"), "old");
    dir.write_file(QStringLiteral("data/app_settings.json"), "current");
    EXPECT_EQ(capture_migration(dir), "");
    EXPECT_EQ(dir.read_file(QStringLiteral("app_settings.json")), "old");
    EXPECT_EQ(dir.read_file(QStringLiteral("data/app_settings.json")), "current");
}

TEST(Migration, failed_move_reports_and_goes_on) {
    TempDataDir dir;
    dir.write_file(QStringLiteral("timer_solves.db"), "t");
    dir.write_file(QStringLiteral("replay_data.db"), "r");
    // No data folder: the move of each file fails; both are reported, in order.
    const std::string out = capture_migration(dir);
    EXPECT_EQ(out.find("[Migration] Failed to move timer_solves.db: "), 0u) << out;
    EXPECT_NE(out.find("\n[Migration] Failed to move replay_data.db: "), std::string::npos) << out;
    EXPECT_TRUE(QFileInfo::exists(dir.file(QStringLiteral("timer_solves.db"))));
}

TEST(Migration, uncheckpointed_wal_moves_with_its_database) {
    TempDataDir dir;
    const std::string old_db = dir.file(QStringLiteral("timer_solves.db")).toStdString();
    {
        SQLite::Database db(old_db, SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
        db.exec("PRAGMA journal_mode=WAL");
        db.exec("PRAGMA wal_autocheckpoint=0");
        db.exec("CREATE TABLE solves (id INTEGER PRIMARY KEY, time_ms INTEGER)");
        db.exec("INSERT INTO solves (time_ms) VALUES (12345)");
        // Copy the files while the connection is open: the row exists only in the log.
        ASSERT_TRUE(QFileInfo::exists(dir.file(QStringLiteral("timer_solves.db-wal"))));
        const QString snap = dir.file(QStringLiteral("snap"));
        QDir().mkpath(snap);
        for (const char* suffix : {"", "-wal", "-shm"}) {
            const QString name = QStringLiteral("timer_solves.db") + QString::fromLatin1(suffix);
            ASSERT_TRUE(QFile::copy(dir.file(name), QDir(snap).filePath(name)));
        }
    }
    // Put the snapshot back as the old layout: database, -wal and -shm in the base folder.
    for (const char* suffix : {"", "-wal", "-shm"}) {
        const QString name = QStringLiteral("timer_solves.db") + QString::fromLatin1(suffix);
        QFile::remove(dir.file(name));
        ASSERT_TRUE(QFile::copy(QDir(dir.file(QStringLiteral("snap"))).filePath(name), dir.file(name)));
    }
    ASSERT_TRUE(create_data_dir(dir.data_dir(), nullptr));
    capture_migration(dir);
    EXPECT_FALSE(QFileInfo::exists(dir.file(QStringLiteral("timer_solves.db-wal"))));

    SQLite::Database moved(dir.file(QStringLiteral("data/timer_solves.db")).toStdString());
    EXPECT_EQ(moved.execAndGet("SELECT COUNT(*) FROM solves").getInt(), 1);
}

TEST(PackagedForm, path_gets_the_runtime_folder_first_without_empty_entries) {
    EXPECT_EQ(prepend_to_path(QStringLiteral("/opt/k/node"), QByteArray()), "/opt/k/node");
    EXPECT_EQ(prepend_to_path(QStringLiteral("/opt/k/node"), "/usr/bin:/bin"), "/opt/k/node:/usr/bin:/bin");
}

TEST(PackagedForm, reports_missing_runtime_and_components) {
    TempDataDir dir;
    const QByteArray saved_path = qgetenv("PATH");
    QStringList lines = setup_packaged_form(dir.path(), dir.file(QStringLiteral("korvane")));
    ASSERT_GE(lines.size(), 8);
    EXPECT_TRUE(lines[3].startsWith(QStringLiteral("[BUNDLE] WARNING: script runtime not found at: ")));
    EXPECT_TRUE(lines[4].startsWith(QStringLiteral("[BUNDLE]   node dir does NOT exist at: ")));
    for (const QString& line : lines) EXPECT_TRUE(line.startsWith(QStringLiteral("[BUNDLE]"))) << line.toStdString();
    EXPECT_TRUE(lines.last().contains(QStringLiteral("NOT FOUND at: ")));
    EXPECT_EQ(qgetenv(SCRIPT_RUNTIME_KIND_ENV), "Node");
    EXPECT_EQ(qgetenv("PATH"), saved_path);

    dir.write_file(QStringLiteral("node/readme.txt"), "x");
    lines = setup_packaged_form(dir.path(), dir.file(QStringLiteral("korvane")));
    EXPECT_EQ(lines[4], QStringLiteral("[BUNDLE]   node dir exists, contents: readme.txt"));
}

TEST(PackagedForm, runtime_found_goes_first_on_path_and_reports_its_version) {
    TempDataDir dir;
    dir.write_file(QStringLiteral("node/node"), "#!/bin/sh\necho v20.1.0\n");
    QFile::setPermissions(dir.file(QStringLiteral("node/node")), QFile::ReadOwner | QFile::ExeOwner | QFile::WriteOwner);
    const QByteArray saved_path = qgetenv("PATH");
    const QStringList lines = setup_packaged_form(dir.path(), dir.file(QStringLiteral("korvane")));
    const QByteArray new_path = qgetenv("PATH");
    qputenv("PATH", saved_path);
    EXPECT_TRUE(lines[3].startsWith(QStringLiteral("[BUNDLE] Script runtime found: ")));
    EXPECT_EQ(lines[4], QStringLiteral("[BUNDLE] Script runtime version: v20.1.0"));
    EXPECT_TRUE(new_path.startsWith(QFile::encodeName(dir.file(QStringLiteral("node")))));
    EXPECT_EQ(qgetenv(SCRIPT_RUNTIME_PATH_ENV), QFile::encodeName(dir.file(QStringLiteral("node/node"))));
}

TEST(Probe, flags_follow_the_engines_and_failures_warn) {
    testing::internal::CaptureStdout();
    probe_components({}, false);
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_FALSE(two_phase_available);
    EXPECT_FALSE(random_state_available);
    EXPECT_NE(out.find("WARNING: two-phase solver not found"), std::string::npos);
    EXPECT_NE(out.find("WARNING: random-state scrambler not found"), std::string::npos);
    EXPECT_EQ(out.find("[BUNDLE]"), std::string::npos);

    ComponentProbes ok{[](QString*) { return true; }, [](QString*) { return true; }, {}};
    testing::internal::CaptureStdout();
    probe_components(ok, false);
    out = testing::internal::GetCapturedStdout();
    EXPECT_TRUE(two_phase_available);
    EXPECT_TRUE(random_state_available);
    EXPECT_EQ(out, "");
    two_phase_available = random_state_available = false;
}

}  // namespace
}  // namespace korvane
