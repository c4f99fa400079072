#include "tools/settings_tab.h"
#include "tools/online_settings_page.h"

#include "core/online_constants.h"
#include "core/credential_store.h"
#include "core/settings_manager.h"
#include "core/translation_manager.h"
#include "storage/database_manager.h"
#include "support/scripted_prompts.h"
#include "support/temp_dir.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QDoubleSpinBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTabWidget>
#include <QTest>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace korvane {
namespace {

using json = nlohmann::json;
using test::ScriptedPrompts;
using test::TempDataDir;

// A settings file in a temporary data folder with an in-memory credential store, the
// Settings tab built on it (with or without a replay handle), and its announcements
// counted.
class OnlineSettingsPageTest : public testing::Test {
protected:
    OnlineSettingsPageTest() {
        TranslationManager::set_language("en");
        SettingsManager::reset_instance_for_tests(settings_path(), store);
    }
    ~OnlineSettingsPageTest() override {
        _tab.reset();
        SettingsManager::clear_instance_for_tests();
        TranslationManager::set_language("ja");
    }

    QString settings_path() const { return dir.file(QStringLiteral("data/app_settings.json")); }
    SettingsManager& settings() const { return SettingsManager::instance(); }

    void start_with_file(const json& content) {
        _tab.reset();  // it holds the settings object that is replaced
        dir.write_file(QStringLiteral("data/app_settings.json"), QByteArray::fromStdString(content.dump(4)));
        SettingsManager::reset_instance_for_tests(settings_path(), store);
    }
    QByteArray file_bytes() const { return dir.read_file(QStringLiteral("data/app_settings.json")); }
    json file_json() const {
        const QByteArray bytes = file_bytes();
        return bytes.isEmpty() ? json() : json::parse(bytes.toStdString());
    }

    SettingsTab& make_tab(DatabaseManager* db = nullptr) {
        _tab.reset();
        _tab = std::make_unique<SettingsTab>(db);
        _spy = std::make_unique<QSignalSpy>(_tab.get(), &SettingsTab::settings_changed);
        _tab->resize(1000, 800);
        _tab->show();
        child<QTabWidget>("settings_tabs")->setCurrentWidget(child<QWidget>("page_online"));
        return *_tab;
    }
    int announcements() const { return static_cast<int>(_spy->count()); }

    template <typename T>
    T* child(const QString& name) const {
        T* found = _tab->findChild<T*>(name);
        EXPECT_NE(found, nullptr) << name.toStdString();
        return found;
    }
    template <typename T>
    T* child(const char* name) const {
        return child<T>(QString::fromLatin1(name));
    }
    // The stage editor's rows, as the online page holds them.
    const std::vector<OnlineSettingsPage::MmStageRowWidgets>& mm_stage_rows() const {
        return child<OnlineSettingsPage>("page_online")->mm_stage_rows();
    }

    void click(QAbstractButton* button) const {
        ASSERT_NE(button, nullptr);
        const bool small_hit = qobject_cast<QRadioButton*>(button) || qobject_cast<QCheckBox*>(button);
        QTest::mouseClick(button, Qt::LeftButton, {}, small_hit ? QPoint(8, button->height() / 2) : button->rect().center());
    }
    void click(const char* name) const { click(child<QAbstractButton>(name)); }

    // Types into a line edit and presses Enter, which finishes the editing.
    void type_and_enter(const char* name, const QString& text) const {
        QLineEdit* edit = child<QLineEdit>(name);
        edit->selectAll();
        QTest::keyClick(edit, Qt::Key_Backspace);
        QTest::keyClicks(edit, text);
        QTest::keyClick(edit, Qt::Key_Return);
    }

    // The stage rows as the file holds them.
    json file_stages() const { return file_json().value("matchmaking_stages", json()); }

    TempDataDir dir;
    std::shared_ptr<InMemoryCredentialStore> store = std::make_shared<InMemoryCredentialStore>();
    std::unique_ptr<SettingsTab> _tab;
    std::unique_ptr<QSignalSpy> _spy;
};

json stage(int until, int pct) { return {{"until_sec", until}, {"tolerance_pct", pct}}; }
json manual_stage(int until, int pct, double lo, double hi) {
    return {{"until_sec", until}, {"tolerance_pct", pct}, {"manual_min", lo}, {"manual_max", hi}};
}

TEST_F(OnlineSettingsPageTest, page_groups_and_fields_in_order) {
    SettingsTab& tab = make_tab();
    QWidget* page_online = tab.findChild<QWidget*>(QStringLiteral("page_online"));
    ASSERT_NE(page_online, nullptr);
    auto* settings_tabs = child<QTabWidget>("settings_tabs");
    EXPECT_EQ(settings_tabs->tabText(settings_tabs->indexOf(page_online)), QStringLiteral("Online Settings"));

    const char* groups[] = {"group_online_connection", "group_online_display", "group_online_replay",
                            "group_online_chat", "group_online_matchmaking"};
    const char* titles[] = {"Connection Settings", "Display Settings", "Replay Settings", "Chat Settings",
                            "Random Match Settings"};
    int previous_y = -1;
    for (int i = 0; i < 5; ++i) {
        SCOPED_TRACE(groups[i]);
        auto* box = child<QGroupBox>(groups[i]);
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(box->title(), QString::fromLatin1(titles[i]));
        EXPECT_GT(box->y(), previous_y);
        previous_y = box->y();
    }
    for (const char* name : {"edit_online_host", "edit_online_player_name", "edit_online_user_id", "edit_online_password",
                             "edit_online_server_password"})
        EXPECT_EQ(child<QLineEdit>(name)->width(), 200) << name;
    EXPECT_EQ(child<QLineEdit>("edit_online_player_name")->maxLength(), 20);
    EXPECT_EQ(child<QLineEdit>("edit_online_user_id")->maxLength(), 20);
    EXPECT_EQ(child<QLineEdit>("edit_online_password")->echoMode(), QLineEdit::Password);
    EXPECT_EQ(child<QLineEdit>("edit_online_server_password")->echoMode(), QLineEdit::Password);
    EXPECT_EQ(child<QLineEdit>("edit_online_server_password")->placeholderText(), QStringLiteral("(optional)"));
    EXPECT_EQ(child<QSpinBox>("spin_online_port")->minimum(), 1024);
    EXPECT_EQ(child<QSpinBox>("spin_online_port")->maximum(), 65535);
    EXPECT_EQ(child<QSpinBox>("spin_chat_font_size")->minimum(), 8);
    EXPECT_EQ(child<QSpinBox>("spin_chat_font_size")->maximum(), 24);
    EXPECT_EQ(child<QSpinBox>("spin_chat_font_size")->suffix(), QStringLiteral("px"));
    EXPECT_EQ(child<QPushButton>("btn_online_reset_connection")->width(), 150);
    EXPECT_TRUE(child<QLabel>("lbl_online_server_password_note")->styleSheet().contains(QStringLiteral("#888")));
}

// The controls show what the file holds (the passwords what the store holds); building
// writes and announces nothing.
TEST_F(OnlineSettingsPageTest, building_shows_the_stored_values_and_writes_nothing) {
    struct Case {
        const char* name;
        json file;
        const char* opponent;
        const char* spectator;
        const char* replay;
        const char* mode;
    };
    const Case cases[] = {
        {"stored_choices",
         {{"online_server_host", "battle.example.org"}, {"online_server_port", 20000},
          {"online_player_name", "Alice"}, {"online_user_id", "alice01"}, {"online_stealth_mode", true},
          {"online_opponent_colors", "mine"}, {"online_spectator_colors", "mine"}, {"online_show_keyboard", false},
          {"online_replay_auto_save", false}, {"online_chat_font_size", 14}, {"matchmaking_mode", "custom"},
          {"matchmaking_require_mutual", true}},
         "radio_opponent_mine", "radio_spectator_mine", "radio_replay_manual", "radio_mm_custom"},
        {"texts_no_radio_stands_for",
         {{"online_opponent_colors", "MINE"}, {"online_spectator_colors", "both"}, {"matchmaking_mode", "auto"}},
         "radio_opponent_theirs", "radio_spectator_theirs", "radio_replay_auto", "radio_mm_default"},
    };
    store->set_entry("online_password", "pw one");
    store->set_entry("online_server_password", "server pw");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        start_with_file(c.file);
        const QByteArray before = file_bytes();
        store->reset_counts();
        make_tab();
        const SettingsManager& s = settings();
        EXPECT_EQ(child<QLineEdit>("edit_online_host")->text().toStdString(), s.online_server_host);
        EXPECT_EQ(child<QSpinBox>("spin_online_port")->value(), s.online_server_port);
        EXPECT_EQ(child<QLineEdit>("edit_online_player_name")->text().toStdString(), s.online_player_name);
        EXPECT_EQ(child<QLineEdit>("edit_online_user_id")->text().toStdString(), s.online_user_id);
        EXPECT_EQ(child<QLineEdit>("edit_online_password")->text(), QStringLiteral("pw one"));
        EXPECT_EQ(child<QLineEdit>("edit_online_server_password")->text(), QStringLiteral("server pw"));
        EXPECT_EQ(child<QCheckBox>("chk_online_stealth")->isChecked(), s.online_stealth_mode);
        EXPECT_TRUE(child<QRadioButton>(c.opponent)->isChecked());
        EXPECT_TRUE(child<QRadioButton>(c.spectator)->isChecked());
        EXPECT_EQ(child<QCheckBox>("chk_online_show_keyboard")->isChecked(), s.online_show_keyboard);
        EXPECT_TRUE(child<QRadioButton>(c.replay)->isChecked());
        EXPECT_EQ(child<QSpinBox>("spin_chat_font_size")->value(), s.online_chat_font_size);
        EXPECT_TRUE(child<QRadioButton>(c.mode)->isChecked());
        EXPECT_EQ(child<QCheckBox>("chk_mm_require_mutual")->isChecked(), s.matchmaking_require_mutual);

        EXPECT_EQ(file_bytes(), before);
        EXPECT_EQ(announcements(), 0);
        EXPECT_EQ(store->write_count() + store->remove_count(), 0);
        _tab.reset();
    }
}

// One user action on each field: the value it leaves in the file, and one announcement
// that finds the file saved. A settings object loaded afresh from the file and the store
// then holds every value the page wrote.
TEST_F(OnlineSettingsPageTest, each_field_round_trips_through_the_file) {
    struct Step {
        const char* name;
        std::function<void()> act;
        const char* key;
        json value;  // null for a password: never in the file
    };
    const std::vector<Step> steps = {
        {"host_trimmed", [this] { type_and_enter("edit_online_host", QStringLiteral("  cube.example.net ")); },
         "online_server_host", "cube.example.net"},
        {"port", [this] { child<QSpinBox>("spin_online_port")->setValue(20001); }, "online_server_port", 20001},
        {"port_step", [this] { QTest::keyClick(child<QSpinBox>("spin_online_port"), Qt::Key_Up); },
         "online_server_port", 20002},
        {"name_trimmed", [this] { type_and_enter("edit_online_player_name", QStringLiteral(" Bob ")); },
         "online_player_name", "Bob"},
        {"user_id_trimmed", [this] { type_and_enter("edit_online_user_id", QStringLiteral("bob_77 ")); },
         "online_user_id", "bob_77"},
        {"password_as_typed", [this] { type_and_enter("edit_online_password", QStringLiteral(" pa ss ")); },
         "online_password", nullptr},
        {"server_password_as_typed", [this] { type_and_enter("edit_online_server_password", QStringLiteral("srv")); },
         "online_server_password", nullptr},
        {"stealth", [this] { click("chk_online_stealth"); }, "online_stealth_mode", true},
        {"opponent_mine", [this] { click("radio_opponent_mine"); }, "online_opponent_colors", "mine"},
        {"spectator_mine", [this] { click("radio_spectator_mine"); }, "online_spectator_colors", "mine"},
        {"spectator_theirs", [this] { click("radio_spectator_theirs"); }, "online_spectator_colors", "theirs"},
        {"keyboard_off", [this] { click("chk_online_show_keyboard"); }, "online_show_keyboard", false},
        {"replay_manual", [this] { click("radio_replay_manual"); }, "online_replay_auto_save", false},
        {"font_size", [this] { child<QSpinBox>("spin_chat_font_size")->setValue(16); }, "online_chat_font_size", 16},
        {"empty_name_is_stored", [this] { type_and_enter("edit_online_player_name", QString()); },
         "online_player_name", ""},
    };

    make_tab();
    std::vector<json> at_announcement;
    QObject::connect(_tab.get(), &SettingsTab::settings_changed, _tab.get(),
                     [&] { at_announcement.push_back(file_json()); });
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        _spy->clear();
        at_announcement.clear();
        step.act();
        EXPECT_EQ(announcements(), 1);
        ASSERT_EQ(at_announcement.size(), 1u);
        const json file = file_json();
        if (step.value.is_null()) {
            EXPECT_FALSE(file.contains(step.key));
        } else {
            EXPECT_EQ(file.at(step.key), step.value);
            EXPECT_EQ(at_announcement[0].at(step.key), step.value);
        }
    }

    SettingsManager reloaded(settings_path(), store);
    EXPECT_EQ(reloaded.online_server_host, "cube.example.net");
    EXPECT_EQ(reloaded.online_server_port, 20002);
    EXPECT_EQ(reloaded.online_player_name, "");
    EXPECT_EQ(reloaded.online_user_id, "bob_77");
    EXPECT_EQ(reloaded.online_password, " pa ss ");
    EXPECT_EQ(reloaded.online_server_password, "srv");
    EXPECT_TRUE(reloaded.online_stealth_mode);
    EXPECT_EQ(reloaded.online_opponent_colors, "mine");
    EXPECT_EQ(reloaded.online_spectator_colors, "theirs");
    EXPECT_FALSE(reloaded.online_show_keyboard);
    EXPECT_FALSE(reloaded.online_replay_auto_save);
    EXPECT_EQ(reloaded.online_chat_font_size, 16);
}

// The passwords go to the credential store, once per change, and are found neither in
// the settings file nor on the console nor in any box, even when the store stops
// answering.
TEST_F(OnlineSettingsPageTest, passwords_reach_only_the_credential_store) {
    ScriptedPrompts prompts;
    make_tab();
    testing::internal::CaptureStdout();

    store->reset_counts();
    type_and_enter("edit_online_host", QStringLiteral("h.example"));
    EXPECT_EQ(store->write_count() + store->remove_count(), 0) << "unchanged passwords are not written again";

    type_and_enter("edit_online_password", QStringLiteral("Tr0ub4dor&3"));
    EXPECT_EQ(store->write_count(), 1);
    EXPECT_EQ(store->entries().at("online_password"), "Tr0ub4dor&3");

    // Finishing the edit again, or any other field, leaves the store alone.
    QTest::keyClick(child<QLineEdit>("edit_online_password"), Qt::Key_Return);
    click("chk_online_stealth");
    EXPECT_EQ(store->write_count(), 1);

    type_and_enter("edit_online_server_password", QStringLiteral("letmein-42"));
    EXPECT_EQ(store->write_count(), 2);
    EXPECT_EQ(store->entries().at("online_server_password"), "letmein-42");

    // Cleared: the entry is removed, not stored empty.
    type_and_enter("edit_online_server_password", QString());
    EXPECT_EQ(store->remove_count(), 1);
    EXPECT_EQ(store->entries().count("online_server_password"), 0u);

    // The store stops answering: the password stays in memory for the session only.
    store->set_available(false);
    type_and_enter("edit_online_password", QStringLiteral("hunter2-new"));
    EXPECT_EQ(settings().online_password, "hunter2-new");

    const std::string console = testing::internal::GetCapturedStdout();
    const QByteArray file = file_bytes();
    for (const char* secret : {"Tr0ub4dor&3", "letmein-42", "hunter2-new"}) {
        SCOPED_TRACE(secret);
        EXPECT_FALSE(file.contains(secret));
        EXPECT_EQ(console.find(secret), std::string::npos);
    }
    EXPECT_FALSE(file_json().contains("online_password"));
    EXPECT_FALSE(file_json().contains("online_server_password"));
    EXPECT_EQ(file_json().at("online_server_host"), "h.example");
    EXPECT_TRUE(prompts.shown().empty());
}

TEST_F(OnlineSettingsPageTest, connection_reset_changes_only_host_and_port) {
    store->set_entry("online_password", "pw");
    start_with_file({{"online_server_host", "far.example"},
                     {"online_server_port", 30000},
                     {"online_player_name", "Carol"},
                     {"online_user_id", "carol"},
                     {"online_stealth_mode", true}});
    ScriptedPrompts prompts;
    make_tab();

    // No: nothing changes, nothing is written.
    const QByteArray before = file_bytes();
    prompts.answer(int(QMessageBox::No));
    click("btn_online_reset_connection");
    ASSERT_EQ(prompts.shown().size(), 1u);
    EXPECT_EQ(prompts.last().kind, QStringLiteral("question"));
    EXPECT_EQ(prompts.last().title, QString::fromUtf8("確認 / Confirm"));
    EXPECT_EQ(prompts.last().text,
              QString::fromUtf8("接続設定をデフォルトに戻しますか？\nReset connection settings to default?"));
    EXPECT_EQ(child<QLineEdit>("edit_online_host")->text(), QStringLiteral("far.example"));
    EXPECT_EQ(file_bytes(), before);
    EXPECT_EQ(announcements(), 0);

    // Yes: the host and the port go back to the defaults; the account stays.
    prompts.answer(int(QMessageBox::Yes));
    click("btn_online_reset_connection");
    EXPECT_EQ(child<QLineEdit>("edit_online_host")->text(), QString::fromUtf8(ONLINE_DEFAULT_HOST));
    EXPECT_EQ(child<QSpinBox>("spin_online_port")->value(), ONLINE_DEFAULT_PORT);
    const json file = file_json();
    EXPECT_EQ(file.at("online_server_host"), ONLINE_DEFAULT_HOST);
    EXPECT_EQ(file.at("online_server_port"), 19876);
    EXPECT_EQ(file.at("online_player_name"), "Carol");
    EXPECT_EQ(file.at("online_user_id"), "carol");
    EXPECT_EQ(file.at("online_stealth_mode"), true);
    EXPECT_EQ(settings().online_password, "pw");
    EXPECT_GE(announcements(), 1);
}

// Add, Remove and the row order through the real buttons: the final row stays last and
// has no until box, at least one timed stage stays, and Add stops at ten rows.
TEST_F(OnlineSettingsPageTest, stage_editor_add_remove_and_the_final_row) {
    start_with_file({{"matchmaking_mode", "custom"}});
    make_tab();
    const auto rows_are = [&](const json& expected) {
        EXPECT_EQ(file_stages(), expected);
        ASSERT_EQ(mm_stage_rows().size(), expected.size());
        for (std::size_t i = 0; i < expected.size(); ++i) {
            const bool final_row = expected[i]["until_sec"] == -1;
            EXPECT_EQ(mm_stage_rows()[i].final_row, final_row) << i;
            EXPECT_EQ(mm_stage_rows()[i].until == nullptr, final_row) << i;
            if (!final_row) {
                EXPECT_EQ(mm_stage_rows()[i].until->value(), expected[i]["until_sec"].get<int>()) << i;
            }
        }
    };

    ASSERT_EQ(mm_stage_rows().size(), 3u);
    EXPECT_TRUE(mm_stage_rows()[2].final_row);

    click("btn_mm_add_stage");
    rows_are(json::array({stage(20, 10), stage(30, 30), stage(40, 30), stage(-1, 50)}));

    for (int i = 0; i < 6; ++i) click("btn_mm_add_stage");
    ASSERT_EQ(mm_stage_rows().size(), 10u);
    EXPECT_EQ(file_stages()[8], stage(100, 30));
    EXPECT_EQ(file_stages()[9], stage(-1, 50));
    const QByteArray at_ten = file_bytes();
    click("btn_mm_add_stage");
    EXPECT_EQ(mm_stage_rows().size(), 10u);
    EXPECT_EQ(file_bytes(), at_ten);

    for (int i = 0; i < 8; ++i) click("btn_mm_remove_stage");
    rows_are(json::array({stage(20, 10), stage(-1, 50)}));
    const QByteArray at_one = file_bytes();
    click("btn_mm_remove_stage");
    rows_are(json::array({stage(20, 10), stage(-1, 50)}));
    EXPECT_EQ(file_bytes(), at_one);

    // Edits go through the rows in their order: the until box of the one timed row.
    mm_stage_rows()[0].until->setValue(295);
    click("btn_mm_add_stage");
    // 305 s is past the box's top: stored as the box shows it.
    rows_are(json::array({stage(295, 10), stage(300, 30), stage(-1, 50)}));
    click("btn_mm_add_stage");
    rows_are(json::array({stage(295, 10), stage(300, 30), stage(300, 30), stage(-1, 50)}));

    // The stage editor saves without announcing: no other tab reads it at once.
    EXPECT_EQ(announcements(), 0);
}

// A list read from the file as it stands: longer than ten rows, without a final stage,
// a tolerance of 0, a negative tolerance. Rows show them; the next collect settles them.
TEST_F(OnlineSettingsPageTest, stored_lists_are_shown_whole_and_settle_at_the_next_edit) {
    json long_list = json::array();
    for (int i = 1; i <= 11; ++i) long_list.push_back(stage(5 * i, 10));
    long_list.push_back(stage(-1, -1));
    start_with_file({{"matchmaking_mode", "custom"}, {"matchmaking_stages", long_list}});
    make_tab();
    EXPECT_EQ(mm_stage_rows().size(), 12u);
    const QByteArray before = file_bytes();
    click("btn_mm_add_stage");
    EXPECT_EQ(file_bytes(), before);

    start_with_file({{"matchmaking_mode", "custom"},
                     {"matchmaking_stages", json::array({stage(20, 0), stage(40, -5)})}});
    make_tab();
    ASSERT_EQ(mm_stage_rows().size(), 2u);
    EXPECT_EQ(mm_stage_rows()[0].tolerance->value(), 1);
    EXPECT_TRUE(mm_stage_rows()[1].all->isChecked());
    EXPECT_FALSE(mm_stage_rows()[1].tolerance->isEnabled());
    click("btn_mm_add_stage");
    // No final stage: {30 s, 30 %} is appended, after the collect settled the others.
    EXPECT_EQ(file_stages(), json::array({stage(20, 1), stage(40, -1), stage(30, 30)}));
    EXPECT_EQ(child<QLabel>("lbl_mm_preview")->text(),
              QString::fromUtf8("📋 Preview: 0-20s: ±1% → 20-30s: ±30% → 30-40s: ALL"));
}

// "ALL" and "Manual:" exclude each other; what is stored follows the boxes once they
// settle, and the boxes they govern are enabled to match.
TEST_F(OnlineSettingsPageTest, all_and_manual_boxes_exclude_each_other) {
    start_with_file({{"matchmaking_mode", "custom"}});
    make_tab();
    const OnlineSettingsPage::MmStageRowWidgets row = mm_stage_rows()[1];
    const auto enabled = [&](QWidget* w) { return w->isEnabledTo(child<QWidget>("mm_stage_container")); };
    ASSERT_FALSE(enabled(row.manual_min));
    ASSERT_TRUE(enabled(row.tolerance));

    click(row.manual);
    EXPECT_TRUE(row.manual->isChecked());
    EXPECT_TRUE(enabled(row.manual_min));
    EXPECT_TRUE(enabled(row.manual_max));
    EXPECT_FALSE(enabled(row.tolerance));
    EXPECT_EQ(file_stages()[1], manual_stage(30, 30, 0.0, 0.0));

    row.manual_min->setValue(15.5);
    row.manual_max->setValue(21.0);
    EXPECT_EQ(file_stages()[1], manual_stage(30, 30, 15.5, 21.0));
    EXPECT_EQ(child<QLabel>("lbl_mm_preview")->text(),
              QString::fromUtf8("📋 Preview: 0-20s: ±10% → 20-30s: 15.5s~21.0s → 30s+: ±50%"));

    click(row.all);
    EXPECT_TRUE(row.all->isChecked());
    EXPECT_FALSE(row.manual->isChecked());
    EXPECT_FALSE(enabled(row.manual_min));
    EXPECT_FALSE(enabled(row.tolerance));
    EXPECT_EQ(file_stages()[1], stage(30, -1));

    click(row.manual);  // back to a window: "ALL" is unchecked
    EXPECT_FALSE(row.all->isChecked());
    EXPECT_EQ(file_stages()[1], manual_stage(30, 30, 15.5, 21.0));

    click(row.manual);
    EXPECT_TRUE(enabled(row.tolerance));
    EXPECT_EQ(file_stages()[1], stage(30, 30));

    // The final row edits the same way; it stores -1 as its until value.
    const OnlineSettingsPage::MmStageRowWidgets last = mm_stage_rows()[2];
    last.tolerance->setValue(75);
    EXPECT_EQ(file_stages()[2], stage(-1, 75));
    EXPECT_EQ(announcements(), 0);
}

// The default mode greys the editor and keeps the list; presets replace it whole.
TEST_F(OnlineSettingsPageTest, mode_switch_keeps_the_list_and_presets_replace_it) {
    make_tab();
    // The container is replaced at every rebuild: look it up each time.
    const auto editors = [&] {
        return std::vector<QWidget*>{child<QWidget>("mm_stage_container"),   child<QPushButton>("btn_mm_add_stage"),     child<QPushButton>("btn_mm_remove_stage"),
                                     child<QPushButton>("btn_mm_preset_default"), child<QPushButton>("btn_mm_preset_strict"), child<QPushButton>("btn_mm_preset_relaxed")};
    };
    for (QWidget* w : editors()) EXPECT_FALSE(w->isEnabled()) << w->objectName().toStdString();
    EXPECT_TRUE(child<QRadioButton>("radio_mm_custom")->isEnabled());
    EXPECT_TRUE(child<QCheckBox>("chk_mm_require_mutual")->isEnabled());
    EXPECT_TRUE(child<QLabel>("lbl_mm_preview")->text().startsWith(QString::fromUtf8("📋 Default: ")));

    click("radio_mm_custom");
    EXPECT_EQ(file_json().at("matchmaking_mode"), "custom");
    for (QWidget* w : editors()) EXPECT_TRUE(w->isEnabled()) << w->objectName().toStdString();
    EXPECT_EQ(child<QLabel>("lbl_mm_preview")->text(),
              QString::fromUtf8("📋 Preview: 0-20s: ±10% → 20-30s: ±30% → 30s+: ±50%"));

    click("btn_mm_preset_strict");
    const json strict = json::array({stage(20, 10), stage(40, 20), stage(-1, 30)});
    EXPECT_EQ(file_stages(), strict);
    EXPECT_EQ(mm_stage_rows().size(), 3u);
    EXPECT_EQ(mm_stage_rows()[1].until->value(), 40);
    EXPECT_EQ(child<QLabel>("lbl_mm_preview")->text(),
              QString::fromUtf8("📋 Preview: 0-20s: ±10% → 20-40s: ±20% → 40s+: ±30%"));

    // Presets write no window keys, whatever the rows held.
    click(mm_stage_rows()[0].manual);
    click("btn_mm_preset_default");
    EXPECT_EQ(file_stages(), json::array({stage(10, 20), stage(20, 35), stage(30, 50), stage(-1, -1)}));
    click("btn_mm_preset_relaxed");
    EXPECT_EQ(file_stages(), json::array({stage(10, 30), stage(20, 50), stage(-1, -1)}));
    EXPECT_TRUE(child<QWidget>("mm_stage_container")->isEnabled());

    click("radio_mm_default");
    EXPECT_EQ(file_json().at("matchmaking_mode"), "default");
    EXPECT_EQ(file_stages(), json::array({stage(10, 30), stage(20, 50), stage(-1, -1)}));
    for (QWidget* w : editors()) EXPECT_FALSE(w->isEnabled()) << w->objectName().toStdString();
    click("radio_mm_custom");
    EXPECT_EQ(mm_stage_rows().size(), 3u);
    EXPECT_EQ(mm_stage_rows()[1].until->value(), 20);

    click("chk_mm_require_mutual");
    EXPECT_EQ(file_json().at("matchmaking_require_mutual"), true);
    click("chk_mm_require_mutual");
    EXPECT_EQ(file_json().at("matchmaking_require_mutual"), false);
    EXPECT_EQ(announcements(), 0);
}

// The reference line and the preview's seconds come from the graphic-mode solves of the
// replay file, without DNFs and the "Benchmark" session. No handle, or a handle whose
// read fails, leaves the line empty and the preview without seconds.
TEST_F(OnlineSettingsPageTest, reference_line_and_preview_from_the_replay_file) {
    start_with_file({{"matchmaking_mode", "custom"}});
    DatabaseManager replay(dir.file(QStringLiteral("replay.db")), "replay");
    ASSERT_GT(replay.add_graphic_solve(18000, "", 3, "solo", 0), 0);
    ASSERT_GT(replay.add_graphic_solve(22000, "", 3, "battle", 0), 0);
    ASSERT_GT(replay.add_graphic_solve(99000, "", 3, "solo", -1), 0);  // DNF
    ASSERT_EQ(replay.bulk_insert_graphic_solves({{1.0, 1000, 0, "", "Benchmark", 3, "solo"}}), 1);
    ASSERT_GT(replay.add_graphic_solve(6543, "", -2, "solo", 0), 0);
    ASSERT_GT(replay.add_graphic_solve(3210, "", 2, "solo", 0), 0);

    make_tab(&replay);
    EXPECT_EQ(child<QLabel>("lbl_mm_ref_time")->text(),
              QString::fromUtf8("📊 Ref. avg times (from Graphic/Online mode):  2x2: 3.21s  |  3x3: 20.00s  |  skewb: 6.54s"));
    EXPECT_EQ(child<QLabel>("lbl_mm_preview")->text(),
              QString::fromUtf8("📋 Preview: 0-20s: ±10% (18.0~22.0s) → 20-30s: ±30% (14.0~26.0s) → 30s+: ±50% (10.0~30.0s)"));

    DatabaseManager empty(dir.file(QStringLiteral("empty.db")), "replay");
    make_tab(&empty);
    EXPECT_EQ(child<QLabel>("lbl_mm_ref_time")->text(), QString::fromUtf8("📊 No solve data in Graphic/Online mode yet"));

    // A timer file has no graphic-mode table: every read fails.
    DatabaseManager wrong(dir.file(QStringLiteral("timer.db")), "timer");
    make_tab(&wrong);
    EXPECT_EQ(child<QLabel>("lbl_mm_ref_time")->text(), QString());
    EXPECT_EQ(child<QLabel>("lbl_mm_preview")->text(),
              QString::fromUtf8("📋 Preview: 0-20s: ±10% → 20-30s: ±30% → 30s+: ±50%"));

    make_tab(nullptr);
    EXPECT_EQ(child<QLabel>("lbl_mm_ref_time")->text(), QString());
    _tab.reset();
}

// refresh_all (the tab shown again) puts the connection, display and replay settings
// back; a signalling control that changes runs the shared handler once, with every text
// already refreshed. The font size and the random-match controls are left alone.
TEST_F(OnlineSettingsPageTest, refresh_all_takes_the_online_fields_back) {
    SettingsTab& tab = make_tab();
    SettingsManager& s = settings();

    tab.refresh_all();
    EXPECT_EQ(announcements(), 0);
    EXPECT_TRUE(file_bytes().isEmpty());

    // Only texts changed (the lobby wrote the server's display name): shown, not saved.
    s.online_player_name = "FromServer";
    tab.tab_shown();
    EXPECT_EQ(child<QLineEdit>("edit_online_player_name")->text(), QStringLiteral("FromServer"));
    EXPECT_EQ(announcements(), 0);
    EXPECT_TRUE(file_bytes().isEmpty());

    s.online_server_host = "other.example";
    s.online_server_port = 21000;
    s.online_player_name = "Renamed";
    s.online_password = "stored-pw";
    s.online_stealth_mode = true;
    s.online_opponent_colors = "mine";
    s.online_spectator_colors = "mine";
    s.online_show_keyboard = false;
    s.online_replay_auto_save = false;
    s.online_chat_font_size = 20;
    s.matchmaking_mode = "custom";
    tab.tab_shown();
    EXPECT_EQ(child<QLineEdit>("edit_online_host")->text(), QStringLiteral("other.example"));
    EXPECT_EQ(child<QSpinBox>("spin_online_port")->value(), 21000);
    EXPECT_EQ(child<QLineEdit>("edit_online_password")->text(), QStringLiteral("stored-pw"));
    EXPECT_TRUE(child<QCheckBox>("chk_online_stealth")->isChecked());
    EXPECT_TRUE(child<QRadioButton>("radio_opponent_mine")->isChecked());
    EXPECT_TRUE(child<QRadioButton>("radio_spectator_mine")->isChecked());
    EXPECT_FALSE(child<QCheckBox>("chk_online_show_keyboard")->isChecked());
    EXPECT_TRUE(child<QRadioButton>("radio_replay_manual")->isChecked());
    EXPECT_EQ(announcements(), 1);
    const json file = file_json();
    EXPECT_EQ(file.at("online_server_host"), "other.example");
    EXPECT_EQ(file.at("online_server_port"), 21000);
    EXPECT_EQ(file.at("online_player_name"), "Renamed");
    // Not re-read: the handler wrote what the page shows.
    EXPECT_EQ(child<QSpinBox>("spin_chat_font_size")->value(), 11);
    EXPECT_EQ(file.at("online_chat_font_size"), 11);
    EXPECT_TRUE(child<QRadioButton>("radio_mm_default")->isChecked());
    EXPECT_EQ(store->entries().at("online_password"), "stored-pw");
}

}  // namespace
}  // namespace korvane
