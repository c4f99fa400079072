// Runs the real program binary, copied into a temporary base folder, on the offscreen platform.
#include "support/temp_dir.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>

#include <gtest/gtest.h>

namespace korvane {
namespace {

struct RunResult {
    int exit_code = -1;
    QString out;
};

class ProgramRun : public testing::Test {
protected:
    void SetUp() override {
        _exe = _dir.file(QStringLiteral("korvane"));
        ASSERT_TRUE(QFile::copy(QStringLiteral(KORVANE_BINARY), _exe));
        QFile::setPermissions(_exe, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }

    RunResult run(const QString& terms_answer, int quit_after_ms = 300) {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.remove(QStringLiteral("APPIMAGE"));
        if (!terms_answer.isEmpty()) env.insert(QStringLiteral("KORVANE_TEST_TERMS_ANSWER"), terms_answer);
        env.insert(QStringLiteral("KORVANE_TEST_QUIT_AFTER_MS"), QString::number(quit_after_ms));
        // Keep the credential store out of these runs.
        env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), QStringLiteral("unix:path=/nonexistent"));
        p.setProcessEnvironment(env);
        p.setProcessChannelMode(QProcess::MergedChannels);
        p.start(_exe, {});
        EXPECT_TRUE(p.waitForFinished(30000));
        return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, QString::fromUtf8(p.readAll())};
    }

    QString settings_path() const { return _dir.file(QStringLiteral("data/app_settings.json")); }

    QJsonObject settings() const {
        QFile f(settings_path());
        if (!f.open(QIODevice::ReadOnly)) return {};
        return QJsonDocument::fromJson(f.readAll()).object();
    }

    test::TempDataDir _dir;
    QString _exe;
};

TEST_F(ProgramRun, declining_or_closing_exits_zero_and_writes_nothing) {
    for (const char* answer : {"decline", "close", "accept_unticked"}) {
        SCOPED_TRACE(answer);
        const RunResult r = run(QString::fromLatin1(answer));
        EXPECT_EQ(r.exit_code, 0) << r.out.toStdString();
        EXPECT_FALSE(QFile::exists(settings_path()));
        EXPECT_TRUE(QDir(_dir.data_dir()).exists());
    }
}

TEST_F(ProgramRun, declining_leaves_an_old_consent_file_byte_identical) {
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
    _dir.write_file(QStringLiteral("data/app_settings.json"),
                    "{\"terms_accepted\": true, \"terms_accepted_version\": \"\"}");
    EXPECT_EQ(run(QStringLiteral("accept")).exit_code, 0);
    EXPECT_EQ(settings().value(QStringLiteral("terms_accepted_version")).toString(), QStringLiteral("1.0"));
}

TEST_F(ProgramRun, data_folder_that_cannot_be_created_fails_with_a_message) {
    _dir.write_file(QStringLiteral("data"), "a file where the folder should be");
    const RunResult r = run(QStringLiteral("accept"));
    EXPECT_NE(r.exit_code, 0);
    EXPECT_TRUE(r.out.contains(QStringLiteral("Cannot create the data folder"))) << r.out.toStdString();
    EXPECT_TRUE(r.out.contains(_dir.data_dir())) << r.out.toStdString();
}

TEST_F(ProgramRun, old_files_beside_the_program_move_into_data) {
    _dir.write_file(QStringLiteral("app_settings.json"),
                    "{\"terms_accepted\": true, \"terms_accepted_version\": \"1.0\", \"language\": \"en\"}");
    const RunResult r = run(QString());
    EXPECT_EQ(r.exit_code, 0) << r.out.toStdString();
    EXPECT_TRUE(r.out.contains(QStringLiteral("[Migration] Moved app_settings.json -> data/app_settings.json")))
        << r.out.toStdString();
    EXPECT_FALSE(QFile::exists(_dir.file(QStringLiteral("app_settings.json"))));
    EXPECT_EQ(settings().value(QStringLiteral("language")).toString(), QStringLiteral("en"));
}

}  // namespace
}  // namespace korvane
