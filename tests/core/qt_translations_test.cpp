#include "core/qt_translations.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFileInfo>
#include <QTemporaryDir>

#include <string>

namespace korvane {
namespace {

// The texts Qt's standard buttons and file dialogs take, as they look them up.
QString cancel_text() { return QCoreApplication::translate("QPlatformTheme", "Cancel"); }
QString file_name_label() { return QCoreApplication::translate("QFileDialog", "File &name:"); }

class QtTranslations : public testing::Test {
protected:
    void TearDown() override { apply_qt_translations("en"); }
};

TEST_F(QtTranslations, follow_the_interface_language_both_ways) {
    // scripts/setup installs the Japanese files; without them the program could not pass this.
    ASSERT_TRUE(QFileInfo::exists(qt_translations_folder() + QStringLiteral("/qtbase_ja.qm")))
        << qt_translations_folder().toStdString();
    const QString english_cancel = cancel_text();
    const QString english_label = file_name_label();
    EXPECT_EQ(english_cancel, QStringLiteral("Cancel"));

    struct Step {
        const char* lang;
        bool japanese;
    };
    // Twice over: a second switch must replace the first translator, not stack on it.
    constexpr Step steps[] = {{"ja", true}, {"en", false}, {"ja", true}, {"ja", true}, {"en", false}};
    for (const Step& step : steps) {
        SCOPED_TRACE(step.lang);
        EXPECT_TRUE(apply_qt_translations(step.lang));
        if (step.japanese) {
            EXPECT_EQ(cancel_text(), QString::fromUtf8("キャンセル"));
            EXPECT_NE(file_name_label(), english_label);
        } else {
            EXPECT_EQ(cancel_text(), english_cancel);
            EXPECT_EQ(file_name_label(), english_label);
        }
    }
}

TEST_F(QtTranslations, a_missing_file_says_so_and_leaves_english) {
    ASSERT_TRUE(apply_qt_translations("ja"));
    QTemporaryDir empty;
    testing::internal::CaptureStdout();
    const bool loaded = apply_qt_translations("ja", empty.path());
    const std::string printed = testing::internal::GetCapturedStdout();
    EXPECT_FALSE(loaded);
    // The translator of the earlier call is gone too: nothing half-Japanese stays.
    EXPECT_EQ(cancel_text(), QStringLiteral("Cancel"));
    EXPECT_NE(printed.find("[Translation]"), std::string::npos) << printed;
    EXPECT_NE(printed.find(empty.path().toStdString()), std::string::npos) << printed;
}

}  // namespace
}  // namespace korvane
