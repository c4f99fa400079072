// Runs the real program binary, copied into a temporary base folder, on the offscreen platform.
#include "storage/damaged_database.h"
#include "support/temp_dir.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>

#include <SQLiteCpp/SQLiteCpp.h>
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <fcntl.h>
#include <grp.h>
#include <sys/stat.h>
#include <unistd.h>

namespace korvane {
namespace {

// Runs the program end to end, with every test working in its own temporary base folder that holds
// a copy of the binary. A test prepares files under data/, calls run(), and then judges the
// RunResult together with what the program left on disk. run() blocks until the process has ended,
// so files are written before it and read after it, and a second run() in one test starts from
// what the first one left. Environment variables steer the program: they answer its dialogs and
// end its main loop. The derived fixtures add helpers for damaged databases and for odd things in
// a data file's place.
struct RunResult {
    // -1 stands for an end that was not a normal exit, so a crash cannot match an expected 0 or 2.
    int exit_code = -1;
    QString out;
};

class ProgramRun : public testing::Test {
protected:
    void SetUp() override {
        // run() passes no argument and no working directory, so the place of this copy is what
        // ties the program to the temporary folder and its data/.
        _exe = _dir.file(QStringLiteral("korvane"));
        ASSERT_TRUE(QFile::copy(QStringLiteral(KORVANE_BINARY), _exe));
        // Owner bits are enough even when the program runs as kNobody, because give_to() makes
        // that user the owner of the copy as well.
        QFile::setPermissions(_exe, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }

    // `extra` adds environment variables; `as_nobody` runs the program as an ordinary user
    // when the tests run as root, for whom no file is read-only.
    RunResult run(const QString& terms_answer, int quit_after_ms = 300,
                  const std::vector<std::pair<QString, QString>>& extra = {}, bool as_nobody = false) {
        QProcess p;
        // Starts from the environment of the tests and then overrides it. Order matters: `extra`
        // comes after the defaults and can replace them, while HOME for kNobody is set later
        // still.
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // Replaces the value that offscreen_screen.cpp may have put into the test process with its
        // own screen file. The program therefore gets the platform's plain 800 x 800 screen, on
        // which the window size test relies.
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        // The AppImage runtime sets this to the path of its image; an inherited value would speak
        // of another program than the copy under test.
        env.remove(QStringLiteral("APPIMAGE"));
        // An empty answer adds no variable. Tests use that when the consent is already in a
        // settings file.
        if (!terms_answer.isEmpty()) env.insert(QStringLiteral("KORVANE_TEST_TERMS_ANSWER"), terms_answer);
        env.insert(QStringLiteral("KORVANE_TEST_QUIT_AFTER_MS"), QString::number(quit_after_ms));
        // Keep the credential store out of these runs.
        env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), QStringLiteral("unix:path=/nonexistent"));
        for (const auto& [name, value] : extra) env.insert(name, value);
        // Permission bits do not hold root back, so the read-only tests need an ordinary user.
        // When the tests already run as one, nothing has to change and the flag has no effect.
        if (as_nobody && ::geteuid() == 0) {
            give_to(kNobody);
            // The inherited HOME and runtime folder belong to the user running the tests, and
            // kNobody could not write there; the base folder has just been handed over.
            env.insert(QStringLiteral("HOME"), _dir.path());
            env.remove(QStringLiteral("XDG_RUNTIME_DIR"));
            // Runs in the child between fork and exec, so only plain system calls belong here.
            // Groups go first, then the group id, then the user id: after setuid the process would
            // no longer have the right to change the other two. Exit code 97 matches no code a
            // test expects, so a failed switch shows up as a failure instead of a run as root.
            p.setChildProcessModifier([] {
                if (::setgroups(0, nullptr) != 0 || ::setgid(kNobody) != 0 || ::setuid(kNobody) != 0) ::_exit(97);
            });
        }
        p.setProcessEnvironment(env);
        // One stream for stdout and stderr, so that the searches in `out` find a message whichever
        // of the two it was printed to.
        p.setProcessChannelMode(QProcess::MergedChannels);
        p.start(_exe, {});
        EXPECT_TRUE(p.waitForFinished(60000));
        return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, QString::fromUtf8(p.readAll())};
    }

    // Hands the whole base folder to the user `id`.
    void give_to(uid_t id) {
        // The iterator below yields only what lies inside the folder, so the folder itself is
        // changed here. googletest's ASSERT macros need a function returning void, which is why
        // this one has no result.
        ASSERT_EQ(::chown(QFile::encodeName(_dir.path()).constData(), id, id), 0);
        // Hidden and System bring in dot files, pipes and broken links, which a plain listing
        // would pass over.
        QDirIterator it(_dir.path(), QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) ASSERT_EQ(::lchown(QFile::encodeName(it.next()).constData(), id, id), 0);
    }

    void write_settings(const QByteArray& json) { _dir.write_file(QStringLiteral("data/app_settings.json"), json); }
    // The usual id of "nobody" on Linux, used as both user and group id. It is set by number, so
    // no account of that name has to exist.
    static constexpr uid_t kNobody = 65534;

    QString settings_path() const { return _dir.file(QStringLiteral("data/app_settings.json")); }

    // Reads the file anew at each call, so it has to be called again after another run. A missing
    // file or broken JSON gives an empty object, whose fields read as false, 0 or an empty string
    // and so fail the comparisons.
    QJsonObject settings() const {
        QFile f(settings_path());
        if (!f.open(QIODevice::ReadOnly)) return {};
        return QJsonDocument::fromJson(f.readAll()).object();
    }

    test::TempDataDir _dir;
    QString _exe;
};

TEST_F(ProgramRun, declining_or_closing_exits_zero_and_writes_nothing) {
    // The three runs share one base folder, so a settings file written by any of them fails the
    // checks from that point on.
    for (const char* answer : {"decline", "close", "accept_unticked"}) {
        SCOPED_TRACE(answer);
        const RunResult r = run(QString::fromLatin1(answer));
        EXPECT_EQ(r.exit_code, 0) << r.out.toStdString();
        EXPECT_FALSE(QFile::exists(settings_path()));
        EXPECT_TRUE(QDir(_dir.data_dir()).exists());
    }
}

TEST_F(ProgramRun, declining_leaves_an_old_consent_file_byte_identical) {
    // The text has no newline at its end, so reading it and saving it again with an indenting
    // writer such as QJsonDocument would already show up as a changed byte.
    const QByteArray old = "{\n    \"terms_accepted\": true,\n    \"terms_accepted_version\": \"0.9\"\n}";
    _dir.write_file(QStringLiteral("data/app_settings.json"), old);
    const RunResult r = run(QStringLiteral("decline"));
    EXPECT_EQ(r.exit_code, 0) << r.out.toStdString();
    EXPECT_EQ(_dir.read_file(QStringLiteral("data/app_settings.json")), old);
}

TEST_F(ProgramRun, accepting_stores_both_fields_and_the_next_start_asks_nothing) {
    RunResult r = run(QStringLiteral("accept"));
    EXPECT_EQ(r.exit_code, 0) << r.out.toStdString();
    QJsonObject s = settings();
    EXPECT_EQ(s.value(QStringLiteral("terms_accepted")).toBool(), true);
    EXPECT_EQ(s.value(QStringLiteral("terms_accepted_version")).toString(), QStringLiteral("1.0"));

    // Accepted for 1.0: a decline answer is never used because no dialog appears, and the
    // main window runs until the quit hook ends the loop.
    r = run(QStringLiteral("decline"));
    EXPECT_EQ(r.exit_code, 0) << r.out.toStdString();
    s = settings();
    EXPECT_EQ(s.value(QStringLiteral("terms_accepted")).toBool(), true);
}

TEST_F(ProgramRun, older_consent_asks_again) {
    // Consent with an empty version counts as older than 1.0, even though terms_accepted is true.
    _dir.write_file(QStringLiteral("data/app_settings.json"),
                    "{\"terms_accepted\": true, \"terms_accepted_version\": \"\"}");
    EXPECT_EQ(run(QStringLiteral("accept")).exit_code, 0);
    EXPECT_EQ(settings().value(QStringLiteral("terms_accepted_version")).toString(), QStringLiteral("1.0"));
}

TEST_F(ProgramRun, data_folder_that_cannot_be_created_fails_with_a_message) {
    // An ordinary file holds the name, so no folder can be made there. The terms answer is
    // "accept", so a declined dialog cannot be what ends the run.
    _dir.write_file(QStringLiteral("data"), "a file where the folder should be");
    const RunResult r = run(QStringLiteral("accept"));
    EXPECT_NE(r.exit_code, 0);
    EXPECT_TRUE(r.out.contains(QStringLiteral("Cannot create the data folder"))) << r.out.toStdString();
    EXPECT_TRUE(r.out.contains(_dir.data_dir())) << r.out.toStdString();
}

TEST_F(ProgramRun, old_files_beside_the_program_move_into_data) {
    _dir.write_file(QStringLiteral("app_settings.json"),
                    "{\"terms_accepted\": true, \"terms_accepted_version\": \"1.0\", \"language\": \"en\"}");
    // No terms answer is given: the consent has to come from the moved file within this same
    // start.
    const RunResult r = run(QString());
    EXPECT_EQ(r.exit_code, 0) << r.out.toStdString();
    EXPECT_TRUE(r.out.contains(QStringLiteral("[Migration] Moved app_settings.json -> data/app_settings.json")))
        << r.out.toStdString();
    EXPECT_FALSE(QFile::exists(_dir.file(QStringLiteral("app_settings.json"))));
    EXPECT_EQ(settings().value(QStringLiteral("language")).toString(), QStringLiteral("en"));
}


// ---------------------------------------------------------------- damaged and hostile files

const QByteArray kAccepted = R"({"terms_accepted": true, "terms_accepted_version": "1.0"})";

// The lines the test prompts print: "[Prompt] <kind> | <title> | <text>".
QString prompt_line(const QString& out, const QString& kind, const QString& title) {
    const QString head = QStringLiteral("[Prompt] %1 | %2 | ").arg(kind, title);
    // Finds the first prompt of that kind and title only; a test that expects a box several times
    // counts the titles in the output instead.
    const qsizetype at = out.indexOf(head);
    // A prompt that never appeared gives an empty string, which fails the contains() and
    // startsWith() checks of the callers.
    if (at < 0) return {};
    // A prompt's text may span several lines, so it ends at the next line starting with "[Prompt]"
    // and not at the first newline. With a prompt at 100 and that newline at 180, mid(100, 80) is
    // returned; for the last prompt, -1 takes all the rest, including other output after it.
    const qsizetype end = out.indexOf(QStringLiteral("\n[Prompt]"), at + 1);
    return out.mid(at, end < 0 ? -1 : end - at);
}

TEST_F(ProgramRun, a_solve_on_a_read_only_timer_file_is_announced_and_never_dropped_quietly) {
    write_settings(kAccepted);
    // The files have to exist with their tables before the timer file is made read-only, or the
    // next run would meet a missing file instead of one it cannot write.
    ASSERT_EQ(run(QString()).exit_code, 0);  // creates the data files
    const QString timer_file = _dir.file(QStringLiteral("data/timer_solves.db"));
    ASSERT_TRUE(QFile::exists(timer_file));
    ASSERT_TRUE(QFile::setPermissions(timer_file, QFileDevice::ReadOwner | QFileDevice::ReadGroup |
                                                      QFileDevice::ReadOther));  // 0444

    // The solve's box is answered "Keep in Memory", the one at close "Close Without Them".
    const RunResult r = run(QString(), 60000,
                            {{QStringLiteral("KORVANE_TEST_PROMPTS"), QStringLiteral("1,1")},
                             {QStringLiteral("KORVANE_TEST_SPACE_SOLVE"), QStringLiteral("1")}},
                            true);
    // The quit hook is set to 60000 ms here, as long as run() itself waits from the moment it
    // starts the process. The program therefore has to end by itself after the solve and its two
    // boxes.
    EXPECT_EQ(r.exit_code, 0) << r.out.toStdString();
    // Reported once at start, with its path.
    EXPECT_EQ(r.out.count(QStringLiteral("[Storage] Cannot write %1:").arg(timer_file)), 1) << r.out.toStdString();
    EXPECT_TRUE(prompt_line(r.out, QStringLiteral("warning"), QStringLiteral("Data Not Writable")).contains(timer_file))
        << r.out.toStdString();
    // The solve: a box that names the reason, and the solve kept until the close.
    const QString box = prompt_line(r.out, QStringLiteral("choice"), QStringLiteral("Solve Not Saved"));
    // The second line is SQLite's own text for a write to a read-only database, so the box has to
    // pass on the real cause.
    EXPECT_TRUE(box.contains(QStringLiteral("could not be saved to %1:\nattempt to write a readonly database")
                                 .arg(timer_file)))
        << r.out.toStdString();
    EXPECT_TRUE(prompt_line(r.out, QStringLiteral("choice"), QStringLiteral("Unsaved Solves"))
                    .startsWith(QStringLiteral("[Prompt] choice | Unsaved Solves | 1 solve(s) could not be saved")))
        << r.out.toStdString();
    EXPECT_TRUE(r.out.contains(QStringLiteral("[Storage] 1 unsaved solve(s) were not stored at close.")))
        << r.out.toStdString();
}

TEST_F(ProgramRun, a_settings_file_cut_inside_the_password_leaks_it_nowhere) {
    const QByteArray secret = "Pw-Leak-8899";
    // The JSON stops inside the password string, with no closing quote or brace. The consent
    // before it is lost with the parse, which is why this run needs the "accept" answer.
    write_settings(R"({"terms_accepted": true, "terms_accepted_version": "1.0", "online_password": ")" + secret);
    const RunResult r = run(QStringLiteral("accept"), 1500);
    EXPECT_EQ(r.exit_code, 0) << r.out.toStdString();
    EXPECT_TRUE(r.out.contains(QStringLiteral("Error loading settings: "))) << r.out.toStdString();
    EXPECT_FALSE(r.out.toUtf8().contains(secret)) << r.out.toStdString();

    const QString bad = _dir.file(QStringLiteral("data/app_settings.json.bad"));
    ASSERT_TRUE(QFile::exists(bad));
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(bad).constData(), &st), 0);
    // The mask drops the file type bits; what remains must be read and write for the owner alone.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    // Every file the run left in the base folder, the program copy aside.
    QDirIterator it(_dir.path(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    // Counted so that the search cannot pass merely because the loop found no files to look into.
    int files = 0;
    while (it.hasNext()) {
        const QString file = it.next();
        if (file == _exe) continue;
        ++files;
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << file.toStdString();
        // This covers the .bad copy too: it is kept, but the password must not be in it.
        EXPECT_FALSE(f.readAll().contains(secret)) << file.toStdString();
    }
    EXPECT_GE(files, 5);  // the settings file, its kept copy and the three databases
}

TEST_F(ProgramRun, window_sizes_from_the_file_are_bounded_to_the_screen) {
    // The program's offscreen screen is 800 x 800.
    for (const char* height : {"2147483647", "100000"}) {
        SCOPED_TRACE(height);
        write_settings(QByteArray(R"({"terms_accepted": true, "terms_accepted_version": "1.0", "window_width": 100000,
                                      "window_height": )") + height + "}");
        const RunResult r = run(QString(), 1500);
        EXPECT_EQ(r.exit_code, 0) << r.out.toStdString();
        // Qt prints this when painting starts on a surface that could not be set up, as with an
        // oversized window. It can come once per drawing call, hence the cut to 2000 characters.
        EXPECT_FALSE(r.out.contains(QStringLiteral("Painter not active"))) << r.out.left(2000).toStdString();
        const QJsonObject saved = settings();
        EXPECT_EQ(saved.value(QStringLiteral("window_width")).toInt(), 800);
        EXPECT_EQ(saved.value(QStringLiteral("window_height")).toInt(), 800);
    }
}

class DamagedTimerFile : public ProgramRun {
protected:
    QString timer_file() const { return _dir.file(QStringLiteral("data/timer_solves.db")); }
    // The files beside the timer file that the salvage kept.
    QStringList kept_copies() const {
        // The pattern ends in .db, so a log kept as "...db-wal" is not counted and one salvage
        // gives one entry.
        return QDir(_dir.data_dir()).entryList({QStringLiteral("timer_solves.damaged-*.db")}, QDir::Files);
    }
    static QByteArray bytes_of(const QString& path) {
        QFile f(path);
        // A file that cannot be opened gives empty bytes, which do not equal the non-empty
        // contents it is compared with.
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    static int solves_in(const QString& path) {
        // Opened read-only so that counting cannot alter the file. A file without the table makes
        // SQLiteCpp throw, which fails the test.
        SQLite::Database db(path.toStdString(), SQLite::OPEN_READONLY);
        return db.execAndGet("SELECT count(*) FROM solves").getInt();
    }
};

TEST_F(DamagedTimerFile, a_malformed_file_is_kept_and_its_readable_rows_start_a_fresh_one) {
    write_settings(kAccepted);
    test::write_numbered_solves(timer_file(), 2000);
    test::break_page_of_solve(timer_file(), 1000);
    // Taken after the damage and before the run: the kept copy must equal the file as the program
    // found it, not as it was when healthy.
    const QByteArray damaged = bytes_of(timer_file());

    const RunResult r = run(QString(), 1500, {{QStringLiteral("KORVANE_TEST_PROMPTS"), QStringLiteral("0")}});
    EXPECT_EQ(r.exit_code, 0) << r.out.toStdString();
    const QString offer = prompt_line(r.out, QStringLiteral("choice"), QStringLiteral("Damaged Data File"));
    EXPECT_TRUE(offer.contains(QStringLiteral("The data file %1 is damaged").arg(timer_file()))) << r.out.toStdString();
    EXPECT_TRUE(offer.contains(QStringLiteral("[Keep It and Start Fresh / Quit]"))) << r.out.toStdString();

    ASSERT_EQ(kept_copies().size(), 1);
    const QString kept = QDir(_dir.data_dir()).filePath(kept_copies().front());
    EXPECT_EQ(bytes_of(kept), damaged);
    const int salvaged = solves_in(timer_file());
    // One broken page takes all its rows with it, not just solve 1000. The bounds ask for at least
    // one lost row and fewer than 200: if the page held 60 rows, 1940 would remain.
    EXPECT_GT(salvaged, 1800);
    EXPECT_LT(salvaged, 2000);
    const QString done = prompt_line(r.out, QStringLiteral("information"), QStringLiteral("Data File Replaced"));
    EXPECT_TRUE(done.contains(QStringLiteral("kept as %1.\n%2 rows could still be read").arg(kept).arg(salvaged)))
        << r.out.toStdString();
}

TEST_F(DamagedTimerFile, damage_after_a_clean_close_is_still_found_at_the_next_start) {
    write_settings(kAccepted);
    test::write_numbered_solves(timer_file(), 2000);
    const QString closed = timer_file() + QStringLiteral("-closed");
    RunResult r = run(QString(), 300);
    ASSERT_EQ(r.exit_code, 0) << r.out.toStdString();
    ASSERT_TRUE(QFileInfo::exists(closed));  // a clean close is recorded

    // Damage in a page the schema check does not read, the file's times set back as they were.
    struct stat before {};
    // The times are read before the damage, since writing the page changes them, and are put back
    // after it. Only the access and modification times can be restored this way; utimensat cannot
    // set the change time.
    ASSERT_EQ(::stat(QFile::encodeName(timer_file()).constData(), &before), 0);
    test::break_page_of_solve(timer_file(), 1000);
    const struct timespec times[2] = {before.st_atim, before.st_mtim};
    ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(timer_file()).constData(), times, 0), 0);

    r = run(QString(), 1500, {{QStringLiteral("KORVANE_TEST_PROMPTS"), QStringLiteral("0")}});
    EXPECT_EQ(r.exit_code, 0) << r.out.toStdString();
    EXPECT_TRUE(prompt_line(r.out, QStringLiteral("choice"), QStringLiteral("Damaged Data File"))
                    .contains(QStringLiteral("The data file %1 is damaged").arg(timer_file())))
        << r.out.toStdString();
    EXPECT_EQ(kept_copies().size(), 1);
    EXPECT_GT(solves_in(timer_file()), 1800);
}

TEST_F(DamagedTimerFile, a_damaged_file_left_with_rows_in_its_log_is_kept_with_its_log_as_found) {
    write_settings(kAccepted);
    test::write_numbered_solves(timer_file(), 2000);
    {
        // A run that ended without closing the file leaves its last rows in the log.
        SQLite::Database db(timer_file().toStdString(), SQLite::OPEN_READWRITE);
        // By default SQLite moves the log into the database and deletes it when the last
        // connection closes. This switch keeps the inserted row in the -wal file, as after a run
        // that was cut off.
        sqlite3_db_config(db.getHandle(), SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
        // Has to come before the insert: only in WAL mode does a new row go to the log first.
        db.exec("PRAGMA journal_mode=WAL");
        db.exec("INSERT INTO solves (timestamp, time_ms, penalty, scramble, session_name, cube_size) "
                "VALUES (1800000000, 12345, 0, 'LATE', 'Main', 3)");
    }
    const QString wal = timer_file() + QStringLiteral("-wal");
    // Checks the setup itself: with an empty log the comparison further down would prove nothing.
    ASSERT_GT(QFileInfo(wal).size(), 0);
    test::break_page_of_solve(timer_file(), 1000);
    const QByteArray damaged = bytes_of(timer_file());
    const QByteArray damaged_wal = bytes_of(wal);

    // The window opens the file while it is being read through; nothing of it may reach the
    // file, and the log must not be moved into it.
    const RunResult r = run(QString(), 1500, {{QStringLiteral("KORVANE_TEST_PROMPTS"), QStringLiteral("0")}});
    EXPECT_EQ(r.exit_code, 0) << r.out.toStdString();
    EXPECT_TRUE(prompt_line(r.out, QStringLiteral("choice"), QStringLiteral("Damaged Data File"))
                    .contains(QStringLiteral("The data file %1 is damaged").arg(timer_file())))
        << r.out.toStdString();
    ASSERT_EQ(kept_copies().size(), 1);
    const QString kept = QDir(_dir.data_dir()).filePath(kept_copies().front());
    EXPECT_EQ(bytes_of(kept), damaged);
    // The log must keep the copy's full name plus "-wal", the name under which SQLite looks for
    // it; under another name its rows would no longer belong to the copy.
    EXPECT_EQ(bytes_of(kept + QStringLiteral("-wal")), damaged_wal);
    // The window came up again on the fresh file, with the rows that could be read.
    EXPECT_GT(solves_in(timer_file()), 1800);
    EXPECT_TRUE(r.out.contains(QStringLiteral("Data File Replaced"))) << r.out.toStdString();
}

TEST_F(DamagedTimerFile, a_file_that_is_no_database_is_kept_or_the_user_quits) {
    write_settings(kAccepted);
    const QByteArray garbage(8192, '\x5a');
    _dir.write_file(QStringLiteral("data/timer_solves.db"), garbage);

    // Answer 1 picks the second button, Quit. This run goes first because it must leave the file
    // untouched, so the next run meets the same garbage and can take the other button.
    RunResult r = run(QString(), 1500, {{QStringLiteral("KORVANE_TEST_PROMPTS"), QStringLiteral("1")}});
    EXPECT_EQ(r.exit_code, 2) << r.out.toStdString();
    EXPECT_TRUE(prompt_line(r.out, QStringLiteral("choice"), QStringLiteral("Damaged Data File"))
                    .contains(QStringLiteral("file is not a database")))
        << r.out.toStdString();
    EXPECT_EQ(bytes_of(timer_file()), garbage);
    EXPECT_TRUE(kept_copies().isEmpty());

    r = run(QString(), 1500, {{QStringLiteral("KORVANE_TEST_PROMPTS"), QStringLiteral("0")}});
    EXPECT_EQ(r.exit_code, 0) << r.out.toStdString();
    ASSERT_EQ(kept_copies().size(), 1);
    EXPECT_EQ(bytes_of(QDir(_dir.data_dir()).filePath(kept_copies().front())), garbage);
    EXPECT_TRUE(prompt_line(r.out, QStringLiteral("information"), QStringLiteral("Data File Replaced"))
                    .contains(QStringLiteral("0 rows could still be read")))
        << r.out.toStdString();
    // The count also shows that the fresh file has its solves table; without one the query would
    // throw.
    EXPECT_EQ(solves_in(timer_file()), 0);
}

TEST_F(DamagedTimerFile, a_garbled_header_alone_loses_no_row) {
    write_settings(kAccepted);
    test::write_numbered_solves(timer_file(), 20000);
    // The first 16 bytes of an SQLite file are its fixed signature. Without it SQLite reports
    // "file is not a database", just as for pure garbage, yet every page of rows is intact and all
    // 20000 must come back.
    test::overwrite_bytes(timer_file(), 0, 16, '\x5a');
    const QByteArray damaged = bytes_of(timer_file());

    const RunResult r = run(QString(), 1500, {{QStringLiteral("KORVANE_TEST_PROMPTS"), QStringLiteral("0")}});
    EXPECT_EQ(r.exit_code, 0) << r.out.toStdString();
    EXPECT_TRUE(prompt_line(r.out, QStringLiteral("choice"), QStringLiteral("Damaged Data File"))
                    .contains(QStringLiteral("file is not a database")))
        << r.out.toStdString();
    ASSERT_EQ(kept_copies().size(), 1);
    EXPECT_EQ(bytes_of(QDir(_dir.data_dir()).filePath(kept_copies().front())), damaged);
    EXPECT_EQ(solves_in(timer_file()), 20000);
    const QString done = prompt_line(r.out, QStringLiteral("information"), QStringLiteral("Data File Replaced"));
    EXPECT_TRUE(done.contains(QStringLiteral("20000 rows could still be read"))) << r.out.toStdString();
    EXPECT_TRUE(done.contains(QStringLiteral("header was damaged; it was rebuilt"))) << r.out.toStdString();
}

TEST_F(ProgramRun, a_replay_file_zeroed_from_a_cut_on_is_salvaged_and_the_window_comes_up) {
    write_settings(kAccepted);
    const QString replay = _dir.file(QStringLiteral("data/replay_data.db"));
    test::write_graphic_solves(replay, 2000);
    // The helper reports whether it could place the cut; without one the file would be healthy and
    // the test would check nothing.
    ASSERT_TRUE(test::zero_from_where_a_scan_turns_back(replay, "graphic_solves"));

    // The window's own quit hook ends the run: the salvage has to end first.
    const RunResult r = run(QString(), 1500, {{QStringLiteral("KORVANE_TEST_PROMPTS"), QStringLiteral("0")}});
    EXPECT_EQ(r.exit_code, 0) << r.out.toStdString();
    const QString done = prompt_line(r.out, QStringLiteral("information"), QStringLiteral("Data File Replaced"));
    EXPECT_TRUE(done.contains(QStringLiteral("rows could still be read"))) << r.out.toStdString();
    EXPECT_FALSE(done.contains(QStringLiteral("Reading stopped"))) << r.out.toStdString();

    // Lists everything instead of matching *.db, so that logs and working files left behind are
    // seen as well.
    const QStringList beside = QDir(_dir.data_dir()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
    const QStringList kept = beside.filter(QStringLiteral("replay_data.damaged-"));
    ASSERT_EQ(kept.size(), 1) << beside.join(QLatin1Char(' ')).toStdString();
    EXPECT_TRUE(kept.front().endsWith(QStringLiteral(".db"))) << kept.front().toStdString();  // no -wal, no -shm
    EXPECT_TRUE(beside.filter(QStringLiteral(".salvage")).isEmpty()) << beside.join(QLatin1Char(' ')).toStdString();
    SQLite::Database fresh(replay.toStdString(), SQLite::OPEN_READONLY);
    // Rows from the start of the table have to survive in full; how many later ones do is left
    // open.
    EXPECT_EQ(fresh.execAndGet("SELECT count(*) FROM graphic_solves WHERE id BETWEEN 1 AND 50").getInt(), 50);
}

// ---------------------------------------------------------------- things in a data file's place

class OddDataPath : public ProgramRun {
protected:
    QString data(const char* name) const { return _dir.file(QStringLiteral("data/") + QString::fromLatin1(name)); }
    QStringList entries() const {
        // Without System, QDir leaves out pipes and broken links, the very things these tests put
        // there.
        return QDir(_dir.data_dir()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
    }
    QString set_aside_of(const char* name) const {
        const QStringList found = entries().filter(QString::fromLatin1(name) + QStringLiteral(".set-aside-"));
        // Exactly one match gives a path; none or several give an empty string, so a caller that
        // asks for a path also checks that there is only one.
        return found.size() == 1 ? QDir(_dir.data_dir()).filePath(found.front()) : QString();
    }
};

TEST_F(OddDataPath, a_folder_a_broken_link_or_a_pipe_in_a_files_place_is_named_and_set_aside_only_when_asked) {
    enum class Kind { FOLDER, LINK, PIPE };
    struct Case {
        const char* name;
        Kind kind;
        const char* file;
        const char* title;
        const char* problem;
    };
    const Case cases[] = {
        {"folder", Kind::FOLDER, "timer_solves.db", "Folder in Place of a Data File",
         "a folder of that name is where the file should be"},
        {"broken link", Kind::LINK, "replay_data.db", "Broken Link to a Data File", "which does not exist"},
        // Opened as a database, a pipe would wait for a writer for ever.
        {"pipe", Kind::PIPE, "algorithm_db.db", "Data File Is Not a File", "is not an ordinary file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts without any data folder, so that nothing from the case before, such as
        // its set-aside entry, can count here.
        QDir(_dir.data_dir()).removeRecursively();
        write_settings(kAccepted);
        const QString path = data(c.file);
        // The folder "gone" is not created by the test, so a link to this path is broken.
        const QString target = _dir.file(QStringLiteral("gone/elsewhere.db"));
        switch (c.kind) {
        case Kind::FOLDER:
            _dir.write_file(QStringLiteral("data/") + QString::fromLatin1(c.file) + QStringLiteral("/inside.txt"),
                            "kept");
            break;
        case Kind::LINK: ASSERT_TRUE(QFile::link(target, path)); break;
        case Kind::PIPE: ASSERT_EQ(::mkfifo(QFile::encodeName(path).constData(), 0600), 0); break;
        }
        // Checks the entry itself and not what it leads to. isDir() and isFile() follow links, so
        // the folder case also rules out a link, and a pipe is known by existing while being
        // neither file nor folder.
        const auto unchanged = [&] {
            const QFileInfo info(path);
            switch (c.kind) {
            case Kind::FOLDER: return info.isDir() && !info.isSymLink();
            case Kind::LINK: return info.isSymLink() && info.symLinkTarget() == target;
            case Kind::PIPE: return info.exists() && !info.isFile() && !info.isDir();
            }
            // Reached only for a value outside the enum, as the switch returns for each of the
            // three kinds.
            return false;
        };

        // Quit: the box names the path and the problem, and nothing changes.
        RunResult r = run(QString(), 1500, {{QStringLiteral("KORVANE_TEST_PROMPTS"), QStringLiteral("1")}});
        EXPECT_EQ(r.exit_code, 2) << r.out.toStdString();
        const QString box = prompt_line(r.out, QStringLiteral("choice"), QString::fromLatin1(c.title));
        EXPECT_TRUE(box.contains(path)) << r.out.toStdString();
        EXPECT_TRUE(box.contains(QString::fromLatin1(c.problem))) << r.out.toStdString();
        EXPECT_TRUE(box.contains(QStringLiteral("[Set It Aside and Start Fresh / Quit]"))) << r.out.toStdString();
        if (c.kind == Kind::LINK) {
            EXPECT_TRUE(box.contains(target)) << r.out.toStdString();
        }
        EXPECT_FALSE(r.out.contains(QStringLiteral("could not open its data"))) << r.out.toStdString();
        EXPECT_TRUE(unchanged());
        EXPECT_TRUE(set_aside_of(c.file).isEmpty());

        // Set aside: renamed beside it, whole; a fresh file takes its place and the window comes up.
        r = run(QString(), 1500, {{QStringLiteral("KORVANE_TEST_PROMPTS"), QStringLiteral("0")}});
        EXPECT_EQ(r.exit_code, 0) << r.out.toStdString();
        const QString aside = set_aside_of(c.file);
        // Has to stop the test here, because the checks below build their paths from this name.
        ASSERT_FALSE(aside.isEmpty()) << entries().join(QLatin1Char(' ')).toStdString();
        const QFileInfo moved(aside);
        switch (c.kind) {
        case Kind::FOLDER: {
            QFile inside(aside + QStringLiteral("/inside.txt"));
            ASSERT_TRUE(inside.open(QIODevice::ReadOnly));
            EXPECT_EQ(inside.readAll(), QByteArray("kept"));
            break;
        }
        case Kind::LINK: EXPECT_EQ(moved.symLinkTarget(), target); break;
        case Kind::PIPE: EXPECT_TRUE(moved.exists() && !moved.isFile() && !moved.isDir()); break;
        }
        // isFile() alone would also accept a link whose target had been created, so the link has
        // to be ruled out separately.
        EXPECT_TRUE(QFileInfo(path).isFile() && !QFileInfo(path).isSymLink());
    }
}

TEST_F(OddDataPath, a_read_only_data_folder_is_named_and_offers_trying_again_or_quitting) {
    write_settings(kAccepted);
    ASSERT_EQ(run(QString()).exit_code, 0);  // creates the data files
    const QStringList before = entries();
    // Read and execute without write: the folder can be listed and its files opened, but no entry
    // can be created, renamed or removed in it.
    const QFile::Permissions read_only = QFileDevice::ReadOwner | QFileDevice::ExeOwner | QFileDevice::ReadGroup |
                                         QFileDevice::ExeGroup | QFileDevice::ReadOther | QFileDevice::ExeOther;
    ASSERT_TRUE(QFile::setPermissions(_dir.data_dir(), read_only));

    // Try Again finds the folder still read-only and asks again; the next box is closed.
    const RunResult r = run(QString(), 1500, {{QStringLiteral("KORVANE_TEST_PROMPTS"), QStringLiteral("0")}}, true);
    // Gives the owner write access again, without which an ordinary user could not clear the
    // folder away afterwards.
    QFile::setPermissions(_dir.data_dir(), read_only | QFileDevice::WriteOwner);
    EXPECT_EQ(r.exit_code, 2) << r.out.toStdString();
    const QString box = prompt_line(r.out, QStringLiteral("choice"), QStringLiteral("Data Folder Read-Only"));
    EXPECT_TRUE(box.contains(QStringLiteral("the folder %1, but that folder is read-only").arg(_dir.data_dir())))
        << r.out.toStdString();
    EXPECT_TRUE(box.contains(QStringLiteral("[Try Again / Quit]"))) << r.out.toStdString();
    // The single answer 0 is used up by the first box, Try Again. The second finds none left and
    // counts as closed, which ends the run like Quit, with exit code 2.
    EXPECT_EQ(r.out.count(QStringLiteral("| Data Folder Read-Only |")), 2) << r.out.toStdString();
    EXPECT_FALSE(r.out.contains(QStringLiteral("could not open its data"))) << r.out.toStdString();
    EXPECT_EQ(entries(), before);
}

}  // namespace
}  // namespace korvane
