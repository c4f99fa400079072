#include "widgets/live_texts.h"

#include "core/translation_manager.h"

#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>

#include <gtest/gtest.h>

#include <memory>

namespace korvane {
namespace {

QString text_of(const char* lang, const char* key) { return QString::fromUtf8(TranslationManager::lookup(lang, key)); }

class LiveTextsTest : public testing::Test {
protected:
    void SetUp() override { TranslationManager::set_language("ja"); }
    void TearDown() override { TranslationManager::set_language("ja"); }
};

TEST_F(LiveTextsTest, each_kind_of_text_follows_the_language_and_a_deleted_widget_is_passed_over) {
    QWidget page;
    LiveTexts texts;
    auto* box = texts.bind(new QGroupBox(&page), "settings_theme");
    auto* label = texts.bind(new QLabel(&page), [] { return korvane::tr("settings_rot_x") + QStringLiteral(":"); });
    auto* button = texts.bind(new QPushButton(&page), "settings_reset_colors");
    auto* edit = texts.bind(new QLineEdit(&page), "online_server_host");
    auto* gone = texts.bind(new QLabel(&page), "settings_gap");
    QTabWidget tabs;
    auto* tab_page = new QWidget;
    tabs.addTab(tab_page, QString());
    texts.add(tab_page, [&tabs, tab_page] { tabs.setTabText(tabs.indexOf(tab_page), korvane::tr("online_settings_title")); });

    for (const char* lang : {"ja", "en", "ja"}) {
        SCOPED_TRACE(lang);
        TranslationManager::set_language(lang);
        texts.refresh();
        EXPECT_EQ(box->title(), text_of(lang, "settings_theme"));
        EXPECT_EQ(label->text(), text_of(lang, "settings_rot_x") + QStringLiteral(":"));
        EXPECT_EQ(button->text(), text_of(lang, "settings_reset_colors"));
        EXPECT_EQ(edit->placeholderText(), text_of(lang, "online_server_host"));
        EXPECT_EQ(tabs.tabText(0), text_of(lang, "online_settings_title"));
        // A row rebuilt away (as the matchmaking stages are) leaves no dangling entry.
        if (gone) {
            EXPECT_EQ(gone->text(), text_of(lang, "settings_gap"));
            delete gone;
            gone = nullptr;
        }
    }
}

}  // namespace
}  // namespace korvane
