#include "app/terms_of_service_dialog.h"

#include "core/translation_manager.h"

#include <QCheckBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTextBrowser>

#include <gtest/gtest.h>

namespace korvane {
namespace {

template <typename T>
T* child(QWidget& w, const char* name) {
    return w.findChild<T*>(QString::fromLatin1(name));
}

TEST(TermsDialog, accept_follows_the_check_box) {
    TermsOfServiceDialog dialog(nullptr, true);
    auto* check = child<QCheckBox>(dialog, "terms_agree");
    auto* accept = child<QPushButton>(dialog, "terms_accept");
    ASSERT_TRUE(check && accept && child<QPushButton>(dialog, "terms_decline"));
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Korvane - 利用規約 / Terms of Service"));
    EXPECT_EQ(accept->text(), QStringLiteral("同意して続行 / Accept && Continue"));
    EXPECT_FALSE(accept->isEnabled());
    check->setChecked(true);
    EXPECT_TRUE(accept->isEnabled());
    check->setChecked(false);
    EXPECT_FALSE(accept->isEnabled());
    EXPECT_GE(dialog.minimumWidth(), 600);
    EXPECT_GE(dialog.minimumHeight(), 500);
}

TEST(TermsDialog, accept_decline_and_escape_outcomes) {
    {
        TermsOfServiceDialog dialog(nullptr, true);
        child<QCheckBox>(dialog, "terms_agree")->setChecked(true);
        child<QPushButton>(dialog, "terms_accept")->click();
        EXPECT_EQ(dialog.result(), QDialog::Accepted);
        EXPECT_TRUE(dialog.is_accepted());
    }
    {
        TermsOfServiceDialog dialog(nullptr, true);
        child<QPushButton>(dialog, "terms_decline")->click();
        EXPECT_EQ(dialog.result(), QDialog::Rejected);
        EXPECT_FALSE(dialog.is_accepted());
    }
    {
        TermsOfServiceDialog dialog(nullptr, true);
        dialog.show();
        QTest::keyClick(&dialog, Qt::Key_Escape);
        EXPECT_EQ(dialog.result(), QDialog::Rejected);
        EXPECT_FALSE(dialog.is_accepted());
    }
}

TEST(TermsDialog, view_mode_has_one_close_button) {
    TermsOfServiceDialog dialog(nullptr, false);
    EXPECT_EQ(child<QCheckBox>(dialog, "terms_agree"), nullptr);
    EXPECT_EQ(child<QPushButton>(dialog, "terms_accept"), nullptr);
    auto* close = child<QPushButton>(dialog, "terms_close");
    ASSERT_NE(close, nullptr);
    EXPECT_EQ(close->text(), QStringLiteral("閉じる / Close"));
    close->click();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_FALSE(dialog.is_accepted());
}

TEST(TermsDialog, text_follows_the_language) {
    const std::string saved = TranslationManager::current_lang();
    TranslationManager::set_language("en");
    {
        TermsOfServiceDialog dialog(nullptr, true);
        const QString text = child<QTextBrowser>(dialog, "terms_browser")->toPlainText();
        EXPECT_TRUE(text.contains(QStringLiteral("Last Updated: March 31, 2026 / Version: 1.0")));
        EXPECT_TRUE(text.contains(QStringLiteral("Article 17 (Governing Law)")));
    }
    TranslationManager::set_language("ja");
    {
        TermsOfServiceDialog dialog(nullptr, true);
        const QString text = child<QTextBrowser>(dialog, "terms_browser")->toPlainText();
        EXPECT_TRUE(text.contains(QStringLiteral("最終更新日: 2026年3月31日 / バージョン: 1.0")));
        EXPECT_TRUE(text.contains(QStringLiteral("第1条（目的）")));
        EXPECT_TRUE(text.contains(QStringLiteral("第17条")));
    }
    TranslationManager::set_language(saved);
}

}  // namespace
}  // namespace korvane
