#include "widgets/main_tab_group.h"

#include "core/translation_manager.h"
#include "support/recording_tab.h"

#include <QTabWidget>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace korvane {
namespace {

using test::RecordingTab;

class MainTabGroupTest : public testing::Test {
protected:
    MainTabGroupTest() {
        TranslationManager::set_language("en");
        group.add_page(new RecordingTab("normal", log), "stats_normal_mode");
        group.add_page(new RecordingTab("graphic", log), "stats_graphic_mode");
    }
    ~MainTabGroupTest() override { TranslationManager::set_language("ja"); }

    std::vector<std::string> log;
    MainTabGroup group{QStringLiteral("group"), QStringLiteral("group_sub_tabs")};
};

TEST_F(MainTabGroupTest, passes_every_call_to_every_page_in_order) {
    EXPECT_EQ(group.objectName(), QStringLiteral("group"));
    EXPECT_EQ(group.sub_tabs()->objectName(), QStringLiteral("group_sub_tabs"));
    ASSERT_EQ(group.sub_tabs()->count(), 2);
    EXPECT_EQ(group.sub_tabs()->widget(0), group.pages()[0]);

    group.apply_theme(Theme::named("light"));
    group.refresh_from_settings();
    group.update_language();
    group.tab_shown();
    EXPECT_EQ(log, (std::vector<std::string>{"normal:theme:light", "graphic:theme:light", "normal:settings",
                                             "graphic:settings", "normal:language", "graphic:language",
                                             "normal:shown", "graphic:shown"}));
}

TEST_F(MainTabGroupTest, retitles_its_sub_tabs_in_the_new_language) {
    EXPECT_EQ(group.sub_tabs()->tabText(0), QStringLiteral("Normal Mode"));
    TranslationManager::set_language("ja");
    EXPECT_EQ(group.sub_tabs()->tabText(0), QStringLiteral("Normal Mode"));
    group.update_language();
    EXPECT_EQ(group.sub_tabs()->tabText(0), QStringLiteral("通常モード"));
    EXPECT_EQ(group.sub_tabs()->tabText(1), QStringLiteral("グラフィックモード"));
}

TEST_F(MainTabGroupTest, only_coloured_themes_style_the_sub_tab_bar) {
    const Theme forest = Theme::named("forest_green");
    group.apply_theme(forest);
    EXPECT_EQ(group.sub_tabs()->styleSheet(), sub_tabs_style(forest.colors));
    EXPECT_TRUE(group.sub_tabs()->styleSheet().contains(QStringLiteral("#3a5a3c")));
    // Back to a theme without a bar style: nothing of the coloured one is left.
    group.apply_theme(Theme::named("dark"));
    EXPECT_TRUE(group.sub_tabs()->styleSheet().isEmpty());
}

}  // namespace
}  // namespace korvane
