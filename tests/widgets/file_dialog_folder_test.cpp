#include "widgets/file_dialog_folder.h"

#include "core/settings_manager.h"
#include "support/temp_dir.h"
#include "widgets/qt_prompts.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>

namespace korvane {
namespace {

TEST(FileDialogStart, a_name_or_nothing_goes_to_the_last_folder_else_home) {
    test::TempDataDir dir;
    const QString last = dir.path();
    const QString gone = dir.file(QStringLiteral("removed since"));
    const QString home = QStringLiteral("/home/cuber");
    struct Case {
        const char* what;
        QString offered, last_folder, expected;
    };
    const Case cases[] = {
        {"nothing, no folder used yet", QString(), QString(), home},
        {"a name, no folder used yet", QStringLiteral("export.json"), QString(), home + QStringLiteral("/export.json")},
        {"nothing, a folder used before", QString(), last, last},
        {"a name, a folder used before", QStringLiteral("export.json"), last, last + QStringLiteral("/export.json")},
        {"the folder used is gone", QStringLiteral("export.json"), gone, home + QStringLiteral("/export.json")},
        {"a relative folder is no folder", QString(), QStringLiteral("data"), home},
        {"a path is kept", QStringLiteral("/tmp/given/x.csv"), last, QStringLiteral("/tmp/given/x.csv")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(file_dialog_start(c.offered, c.last_folder, home), c.expected);
    }
}

// The real dialogs of the program: each opens where the last choice was made, the first one
// in the home folder, and never in the working folder.
class QtFileDialogTest : public testing::Test {
protected:
    QtFileDialogTest() {
        _home = qgetenv("HOME");
        qputenv("HOME", dir.file(QStringLiteral("home")).toLocal8Bit());
        QDir().mkpath(dir.file(QStringLiteral("home")));
        QDir().mkpath(dir.file(QStringLiteral("exports")));
        SettingsManager::reset_instance_for_tests(dir.file(QStringLiteral("app_settings.json")));
    }
    ~QtFileDialogTest() override {
        SettingsManager::clear_instance_for_tests();
        qputenv("HOME", _home);
    }

    // Runs `open` while a timer answers the dialog it shows: notes the folder it opened
    // in and the file it offered, then chooses `choose` (or cancels when empty).
    template <typename Open>
    void answer(const QString& choose, Open open) {
        opened_in.clear();
        offered.clear();
        QTimer timer;
        timer.setInterval(10);
        QObject::connect(&timer, &QTimer::timeout, [&] {
            auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            if (!dialog) return;
            timer.stop();
            opened_in = dialog->directory().absolutePath();
            offered = dialog->selectedFiles().value(0);
            if (choose.isEmpty()) {
                dialog->reject();
                return;
            }
            dialog->selectFile(choose);
            static_cast<QDialog*>(dialog)->accept();  // the file dialog's own accept, as OK runs it
        });
        timer.start();
        open();
    }

    test::TempDataDir dir;
    QtPrompts prompts;
    QString opened_in;
    QString offered;

private:
    QByteArray _home;
};

TEST_F(QtFileDialogTest, each_dialog_opens_in_the_folder_last_used) {
    const QString home = dir.file(QStringLiteral("home"));
    const QString exports = dir.file(QStringLiteral("exports"));
    ASSERT_NE(QDir::currentPath(), home);

    std::optional<QString> chosen;
    answer(QString(), [&] { chosen = prompts.get_open_file_name(nullptr, "Open", QString(), "All Files (*)"); });
    EXPECT_EQ(opened_in, home) << "the first dialog: the home folder";
    EXPECT_FALSE(chosen);
    EXPECT_TRUE(SettingsManager::instance().last_file_folder.empty()) << "a cancel remembers nothing";

    answer(exports + QStringLiteral("/replays.json"),
           [&] { chosen = prompts.get_save_file_name(nullptr, "Save", QStringLiteral("replays.json"), "JSON (*.json)"); });
    EXPECT_EQ(offered, home + QStringLiteral("/replays.json")) << "a bare name is offered in the home folder";
    ASSERT_TRUE(chosen);
    EXPECT_EQ(SettingsManager::instance().last_file_folder, exports.toStdString());

    answer(QString(), [&] { chosen = prompts.get_open_file_name(nullptr, "Open", QString(), "All Files (*)"); });
    EXPECT_EQ(opened_in, exports) << "the next one: where the last file was chosen";
    answer(QString(), [&] { prompts.get_open_file_names(nullptr, "Open", QString(), "All Files (*)"); });
    EXPECT_EQ(opened_in, exports);
    answer(QString(),
           [&] { chosen = prompts.get_save_file_name(nullptr, "Save", QStringLiteral("export.csv"), "CSV (*.csv)"); });
    EXPECT_EQ(offered, exports + QStringLiteral("/export.csv"));

    // Kept across runs: the settings file has it.
    SettingsManager::reset_instance_for_tests(dir.file(QStringLiteral("app_settings.json")));
    EXPECT_EQ(SettingsManager::instance().last_file_folder, exports.toStdString());
}

}  // namespace
}  // namespace korvane
