// A held Space key: the guard's pairing rules, and the real program under an X server
// whose key auto-repeat is on, driven from outside with xdotool.
#include "app/space_key_filter.h"
#include "support/temp_dir.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QThread>

#include <SQLiteCpp/SQLiteCpp.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace korvane {
namespace {

// ---------------------------------------------------------------- the guard

struct KeyStep {
    bool press;
    bool flagged;
    std::uint64_t timestamp_ms;
    std::int64_t arrival_ms;
    bool repeat;  // expected: press_repeats, or for a release !release_is_real
};

struct GuardCase {
    const char* name;
    std::vector<KeyStep> steps;
    bool last_takes_back_release;
};

TEST(HeldKeyGuard, tells_repeats_from_real_presses) {
    const GuardCase cases[] = {
        {"a tap, then another tap later",
         {{true, false, 1000, 1000, false}, {false, false, 1080, 1080, false}, {true, false, 1400, 1400, false}},
         false},
        {"an X repeat pair with one timestamp, seen 12 ms apart",
         {{true, false, 1000, 1000, false}, {false, false, 1660, 1660, false}, {true, false, 1660, 1672, true}},
         true},
        {"a pair whose timestamps lie 3 ms apart",
         {{true, false, 1000, 1000, false}, {false, false, 1660, 1660, false}, {true, false, 1663, 1663, true}},
         true},
        {"timestamps 6 ms apart are two key strokes",
         {{true, false, 1000, 1000, false}, {false, false, 1660, 1660, false}, {true, false, 1666, 1661, false}},
         false},
        {"no timestamps: seen within 5 ms",
         {{true, false, 0, 1000, false}, {false, false, 0, 1660, false}, {true, false, 0, 1664, true}},
         true},
        {"no timestamps: seen 40 ms apart",
         {{true, false, 0, 1000, false}, {false, false, 0, 1660, false}, {true, false, 0, 1700, false}},
         false},
        {"flagged by the platform",
         {{true, false, 1000, 1000, false}, {false, true, 1660, 1660, true}, {true, true, 1660, 1660, true}},
         false},
        {"presses without releases repeat the first",
         {{true, false, 1000, 1000, false}, {true, false, 1660, 1660, true}, {true, false, 1700, 1700, true}},
         false},
        {"a press long after a lost release is real",
         {{true, false, 1000, 1000, false}, {true, false, 5000, 5000, false}},
         false},
        {"a release without a press before it is real",
         {{false, false, 1000, 1000, false}, {true, false, 1300, 1300, false}},
         false},
    };
    for (const GuardCase& c : cases) {
        SCOPED_TRACE(c.name);
        HeldKeyGuard guard;
        for (std::size_t i = 0; i < c.steps.size(); ++i) {
            SCOPED_TRACE(i);
            const KeyStep& s = c.steps[i];
            const HeldKeyGuard::KeyInstant at{s.timestamp_ms, s.arrival_ms};
            if (s.press)
                EXPECT_EQ(guard.press_repeats(s.flagged, at), s.repeat);
            else
                EXPECT_EQ(!guard.release_is_real(s.flagged, at), s.repeat);
        }
        EXPECT_EQ(guard.release_taken_back(), c.last_takes_back_release);
    }
}

TEST(HeldKeyGuard, a_long_hold_stays_down_through_every_pair) {
    HeldKeyGuard guard;
    EXPECT_FALSE(guard.press_repeats(false, {1000, 1000}));
    // 660 ms delay, then 25 repeats a second, for two seconds.
    for (std::uint64_t t = 1660; t < 3660; t += 40) {
        EXPECT_TRUE(guard.release_is_real(false, {t, static_cast<std::int64_t>(t)}));
        EXPECT_TRUE(guard.press_repeats(false, {t, static_cast<std::int64_t>(t) + 1}));
        EXPECT_TRUE(guard.is_down());
    }
    EXPECT_TRUE(guard.release_is_real(false, {3700, 3700}));
    EXPECT_FALSE(guard.is_down());
}

// ---------------------------------------------------------------- under X

// Runs a tool to its end; its exit code, or -1 when it could not be run in time.
int run_tool(const QString& program, const QStringList& args, const QProcessEnvironment& env,
             QString* out = nullptr, int timeout_ms = 20000) {
    QProcess p;
    p.setProcessEnvironment(env);
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(program, args);
    if (!p.waitForFinished(timeout_ms)) {
        p.kill();
        p.waitForFinished(2000);
        return -1;
    }
    if (out) *out = QString::fromUtf8(p.readAll());
    return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
}

// Stops a process that this test started, and waits for it.
void stop(QProcess& p) {
    if (p.state() == QProcess::NotRunning) return;
    p.terminate();
    if (!p.waitForFinished(5000)) {
        p.kill();
        p.waitForFinished(5000);
    }
}

class HeldSpaceUnderX : public testing::Test {
protected:
    void SetUp() override {
        _xvfb_exe = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
        _xdotool = QStandardPaths::findExecutable(QStringLiteral("xdotool"));
        _xset = QStandardPaths::findExecutable(QStringLiteral("xset"));
        if (_xvfb_exe.isEmpty() || _xdotool.isEmpty() || _xset.isEmpty())
            GTEST_SKIP() << "Xvfb, xdotool or xset is not installed (scripts/setup installs them)";

        // -displayfd: the server picks a free display and writes its number once it is up.
        // -noreset: by default the server starts over whenever its last client leaves, which
        // drops the repeat rate that xset has just set and refuses a client that connects
        // in the middle of it.
        _xvfb.setProcessChannelMode(QProcess::SeparateChannels);
        _xvfb.start(_xvfb_exe, {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-noreset"),
                                QStringLiteral("-screen"), QStringLiteral("0"), QStringLiteral("1600x1000x24"),
                                QStringLiteral("-nolisten"), QStringLiteral("tcp")});
        ASSERT_TRUE(_xvfb.waitForStarted(10000));
        QElapsedTimer waited;
        waited.start();
        QByteArray number;
        while (!number.contains('\n') && waited.elapsed() < 20000) {
            _xvfb.waitForReadyRead(200);
            number += _xvfb.readAllStandardOutput();
        }
        ASSERT_TRUE(number.contains('\n')) << "Xvfb did not start: " << _xvfb.readAllStandardError().toStdString();
        _env = QProcessEnvironment::systemEnvironment();
        _env.insert(QStringLiteral("DISPLAY"), QStringLiteral(":") + QString::fromLatin1(number.trimmed()));
        _env.remove(QStringLiteral("WAYLAND_DISPLAY"));
        _env.remove(QStringLiteral("XAUTHORITY"));
    }

    void TearDown() override {
        stop(_program);
        stop(_xvfb);
    }

    // Starts the program in the temporary base folder and waits until its Timer tab shows
    // a scramble; returns the id of its window.
    QString start_program() {
        const QString exe = _dir.file(QStringLiteral("korvane"));
        if (!QFile::copy(QStringLiteral(KORVANE_BINARY), exe)) return {};
        QFile::setPermissions(exe, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        _dir.write_file(QStringLiteral("data/app_settings.json"),
                        R"({"terms_accepted": true, "terms_accepted_version": "1.0", "language": "en"})");
        QProcessEnvironment env = _env;
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        env.insert(QStringLiteral("KORVANE_TEST_ANNOUNCE_SCRAMBLE"), QStringLiteral("1"));
        env.insert(QStringLiteral("KORVANE_TEST_QUIT_AFTER_MS"), QStringLiteral("120000"));
        env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), QStringLiteral("unix:path=/nonexistent"));
        env.remove(QStringLiteral("APPIMAGE"));
        _program.setProcessEnvironment(env);
        _program.setProcessChannelMode(QProcess::MergedChannels);
        _program.start(exe, {});
        if (!_program.waitForStarted(10000)) return {};
        QElapsedTimer waited;
        waited.start();
        while (!_out.contains(QStringLiteral("[Test] Scramble shown")) && waited.elapsed() < 60000 &&
               _program.state() == QProcess::Running) {
            _program.waitForReadyRead(200);
            _out += QString::fromUtf8(_program.readAll());
        }
        if (!_out.contains(QStringLiteral("[Test] Scramble shown"))) return {};
        QString id;
        if (xdotool({QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--name"),
                     QStringLiteral("^Korvane v")},
                    &id) != 0)
            return {};
        id = id.split(QLatin1Char('\n'), Qt::SkipEmptyParts).value(0).trimmed();
        // No window manager: the focus is given straight to the window.
        if (xdotool({QStringLiteral("windowfocus"), QStringLiteral("--sync"), id}) != 0) return {};
        return id;
    }

    int xdotool(const QStringList& args, QString* out = nullptr) { return run_tool(_xdotool, args, _env, out); }

    std::vector<std::int64_t> stored_times() const {
        std::vector<std::int64_t> times;
        SQLite::Database db(_dir.file(QStringLiteral("data/timer_solves.db")).toStdString(), SQLite::OPEN_READONLY);
        SQLite::Statement q(db, "SELECT time_ms FROM solves ORDER BY id");
        while (q.executeStep()) times.push_back(q.getColumn(0).getInt64());
        return times;
    }

    test::TempDataDir _dir;
    QString _xvfb_exe, _xdotool, _xset;
    QProcess _xvfb;
    QProcess _program;
    QProcessEnvironment _env;
    QString _out;
};

TEST_F(HeldSpaceUnderX, holding_space_through_the_ready_delay_stores_the_held_time) {
    // Auto-repeat on, from 250 ms of holding at 30 repeats a second: well inside the hold.
    ASSERT_EQ(run_tool(_xset, {QStringLiteral("r"), QStringLiteral("on")}, _env), 0);
    ASSERT_EQ(run_tool(_xset, {QStringLiteral("r"), QStringLiteral("rate"), QStringLiteral("250"), QStringLiteral("30")},
                       _env),
              0);
    QString settings;
    ASSERT_EQ(run_tool(_xset, {QStringLiteral("q")}, _env, &settings), 0);
    ASSERT_TRUE(settings.contains(QRegularExpression(QStringLiteral("auto repeat delay:\\s+250\\s"))))
        << settings.toStdString();
    const QString window = start_program();
    ASSERT_FALSE(window.isEmpty()) << _out.toStdString();

    // A tap starts the inspection; Space held for a second arms the timer and repeats
    // all along; its release starts the solve; a tap 700 ms later stops it.
    ASSERT_EQ(xdotool({QStringLiteral("key"), QStringLiteral("space")}), 0);
    QThread::msleep(1200);
    ASSERT_EQ(xdotool({QStringLiteral("keydown"), QStringLiteral("space")}), 0);
    QThread::msleep(1000);
    ASSERT_EQ(xdotool({QStringLiteral("keyup"), QStringLiteral("space")}), 0);
    QThread::msleep(700);
    ASSERT_EQ(xdotool({QStringLiteral("key"), QStringLiteral("space")}), 0);

    std::vector<std::int64_t> times;
    QElapsedTimer waited;
    waited.start();
    while (times.empty() && waited.elapsed() < 10000) {
        QThread::msleep(100);
        times = stored_times();
    }
    _out += QString::fromUtf8(_program.readAll());
    ASSERT_EQ(times.size(), 1u) << _out.toStdString();
    // The held time, from the keyup to the tap; the xdotool runs in between add a little.
    EXPECT_GE(times[0], 650) << _out.toStdString();
    EXPECT_LT(times[0], 2500) << _out.toStdString();
}

}  // namespace
}  // namespace korvane
