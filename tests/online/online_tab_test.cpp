// The Online tab: its pages at start, the settings refresh of the lobby's fields, and
// the answer to a found random match.
#include "online/online_tab.h"

#include "core/settings_manager.h"
#include "core/translation_manager.h"
#include "online/loopback_battle_server.h"
#include "online/online_lobby_widget.h"
#include "support/temp_dir.h"
#include "support/wait_until.h"

#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTabWidget>
#include <QThread>

#include <gtest/gtest.h>

#include <chrono>

namespace korvane {
namespace {

using test::wait_until;

class OnlineTabTest : public testing::Test {
protected:
    void SetUp() override {
        TranslationManager::set_language("en");
        SettingsManager& s = SettingsManager::reset_instance_for_tests(dir.file(QStringLiteral("app_settings.json")));
        s.online_server_host = "battle.example";
        s.online_server_port = 20000;
        s.online_player_name = "Ayaka";
        s.online_user_id = "ayaka01";
        tab = std::make_unique<OnlineTab>(nullptr);
    }
    void TearDown() override {
        tab.reset();
        SettingsManager::clear_instance_for_tests();
        TranslationManager::set_language("ja");
    }

    template <typename T>
    T& lobby_child(const char* name) {
        T* found = tab->lobby()->findChild<T*>(QString::fromLatin1(name));
        if (!found) throw std::runtime_error(std::string("no widget ") + name);
        return *found;
    }

    test::TempDataDir dir;
    std::unique_ptr<OnlineTab> tab;
};

TEST_F(OnlineTabTest, starts_on_battle_mode_showing_the_lobby) {
    QTabWidget* sub = tab->sub_tabs();
    ASSERT_EQ(sub->count(), 2);
    EXPECT_EQ(sub->tabText(0), "Battle Mode");
    EXPECT_EQ(sub->tabText(1), "Replay Viewer");
    EXPECT_EQ(sub->currentIndex(), 0);
    EXPECT_EQ(tab->stack()->currentWidget(), tab->lobby());
    EXPECT_TRUE(tab->stack()->isAncestorOf(tab->lobby()));
    EXPECT_EQ(tab->network()->parent(), tab.get());
    EXPECT_EQ(lobby_child<QLabel>("lbl_connection_status").text(), "Disconnected");
}

TEST_F(OnlineTabTest, a_settings_refresh_replaces_host_port_display_name_and_a_changed_user_id_but_not_the_password) {
    lobby_child<QLineEdit>("txt_host").setText(QStringLiteral("typed.example"));
    lobby_child<QSpinBox>("spin_port").setValue(3000);
    lobby_child<QLineEdit>("txt_display_name").setText(QStringLiteral("Typed"));
    lobby_child<QLineEdit>("txt_user_id").setText(QStringLiteral("typed_id"));
    lobby_child<QLineEdit>("txt_password").setText(QStringLiteral("typed pw"));
    SettingsManager& s = SettingsManager::instance();
    s.online_server_host = "other.example";
    s.online_server_port = 21000;
    s.online_player_name = "Ayaka A.";
    s.online_user_id = "someone_else";
    tab->refresh_from_settings();
    EXPECT_EQ(lobby_child<QLineEdit>("txt_host").text(), "other.example");
    EXPECT_EQ(lobby_child<QSpinBox>("spin_port").value(), 21000);
    EXPECT_EQ(lobby_child<QLineEdit>("txt_display_name").text(), "Ayaka A.");
    // The User ID set in the settings arrives at once; a later refresh that leaves that
    // setting alone keeps what the user types over it.
    EXPECT_EQ(lobby_child<QLineEdit>("txt_user_id").text(), "someone_else");
    EXPECT_EQ(lobby_child<QLineEdit>("txt_password").text(), "typed pw");
    lobby_child<QLineEdit>("txt_user_id").setText(QStringLiteral("typed_id"));
    s.online_player_name = "Ayaka B.";
    tab->refresh_from_settings();
    EXPECT_EQ(lobby_child<QLineEdit>("txt_user_id").text(), "typed_id");
    EXPECT_EQ(lobby_child<QLineEdit>("txt_display_name").text(), "Ayaka B.");
}

TEST_F(OnlineTabTest, a_language_change_retitles_the_sub_tabs_and_says_the_screens_follow_at_the_next_start) {
    struct Case {
        const char* lang;
        const char* battle_title;
        const char* notice;  // empty: no notice
    };
    const Case cases[] = {
        {"ja", "バトルモード", "オンラインタブはプログラムの再起動後に新しい言語で表示されます。"},
        {"en", "Battle Mode", ""},  // back to the language the tab was built in
    };
    tab->resize(1200, 800);
    tab->show();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lang);
        TranslationManager::set_language(c.lang);
        tab->update_language();
        EXPECT_EQ(tab->sub_tabs()->tabText(0), QString::fromUtf8(c.battle_title));
        EXPECT_EQ(tab->language_notice()->isVisible(), *c.notice != 0);
        EXPECT_EQ(tab->language_notice()->text(), QString::fromUtf8(c.notice));
    }
}

TEST_F(OnlineTabTest, a_found_match_brings_battle_mode_to_the_front) {
    QSignalSpy force(tab.get(), &OnlineTab::matchmaking_force_switch);
    tab->sub_tabs()->setCurrentIndex(1);
    Q_EMIT tab->lobby()->matchmaking_force_enter();
    EXPECT_EQ(tab->sub_tabs()->currentIndex(), 0);
    EXPECT_EQ(force.count(), 1);
}

TEST_F(OnlineTabTest, the_end_of_a_connection_keeps_the_sub_tab_and_the_stack) {
    test::LoopbackBattleServer server;
    server.answer_login();
    lobby_child<QLineEdit>("txt_host").setText(QString::fromLatin1(test::LoopbackBattleServer::HOST));
    lobby_child<QSpinBox>("spin_port").setValue(server.port());
    lobby_child<QLineEdit>("txt_password").setText(QStringLiteral("pw"));
    lobby_child<QPushButton>("btn_login").click();
    ASSERT_TRUE(wait_until([&] { return tab->network()->is_connected() && lobby_child<QLabel>("lbl_connection_status").text() == "Connected"; }));
    tab->sub_tabs()->setCurrentIndex(1);
    server.close();
    ASSERT_TRUE(wait_until([&] { return lobby_child<QLabel>("lbl_connection_status").text() == "Disconnected"; }));
    EXPECT_EQ(tab->sub_tabs()->currentIndex(), 1);
    EXPECT_EQ(tab->stack()->currentWidget(), tab->lobby());
}

}  // namespace
}  // namespace korvane
