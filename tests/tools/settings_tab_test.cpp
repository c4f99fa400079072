/*
 * Drives the settings tab through its real widgets and checks that three things agree: what the
 * controls show, what the JSON settings file holds and how often a change is announced. The
 * fixture points the settings object at a temporary folder; a test may first write a file there,
 * then builds the tab, acts on controls found by object name, and reads the spies and the file.
 * Language, settings object, library flags and generator choice are shared by the whole process,
 * so they are set or saved before a test and put back after it. Later tests carry a choice into a
 * running scramble worker, send wheel events and switch the language under a live tab.
 */
#include "tools/settings_tab.h"

#include "core/constants.h"
#include "core/settings_manager.h"
#include "core/translation_manager.h"
#include "puzzle/scramble_doubles.h"
#include "puzzle/scramble_generator.h"
#include "puzzle/scramble_manager.h"
#include "support/temp_dir.h"
#include "support/wheel_delivery.h"
#include "widgets/wheel_focus_filter.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QDoubleSpinBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QScrollArea>
#include <QScrollBar>
#include <QSet>
#include <QSignalSpy>
#include <QSpinBox>
#include <QStyle>
#include <QTabWidget>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace korvane {
namespace {

using json = nlohmann::json;
using test::GeneratorGuard;
using test::ScriptedEngine;
using test::TempDataDir;

// A settings file in a temporary data folder, the tab built on it, and the two signals
// counted: the tab's own and the settings object's, which the main window listens to.
class SettingsTabTest : public testing::Test {
protected:
    // The language is set before a tab exists because the tests compare English captions. No
    // settings file is in the folder yet, so a test that skips start_with_file runs on the default
    // values.
    SettingsTabTest() {
        TranslationManager::set_language("en");
        SettingsManager::reset_instance_for_tests(settings_path());
    }
    ~SettingsTabTest() override {
        // The tab goes first, while the settings object it was built on is still there. The
        // language then returns to a fixed "ja", whereas the two library flags return to the
        // values saved when the fixture was made.
        _tab.reset();
        SettingsManager::clear_instance_for_tests();
        TranslationManager::set_language("ja");
        random_state_available = _random_state_was;
        two_phase_available = _two_phase_was;
    }

    QString settings_path() const { return dir.file(QStringLiteral("data/app_settings.json")); }

    // Writes a settings file and loads it, as at a start of the program.
    void start_with_file(const json& content) {
        // The file has to be in place before the reset, which reads it. Call this before make_tab,
        // since that hooks its spy to the settings object current at that moment.
        dir.write_file(QStringLiteral("data/app_settings.json"), QByteArray::fromStdString(content.dump(4)));
        SettingsManager::reset_instance_for_tests(settings_path());
    }

    QByteArray file_bytes() const { return dir.read_file(QStringLiteral("data/app_settings.json")); }
    json file_json() const {
        const QByteArray bytes = file_bytes();
        // An empty read becomes a null JSON value because parse throws on empty input. A lookup
        // with contains on that null is simply false, so a test fails cleanly instead of ending in
        // an exception.
        return bytes.isEmpty() ? json() : json::parse(bytes.toStdString());
    }

    SettingsTab& make_tab() {
        // A second call builds the new tab before the old one is destroyed, so loops that build
        // several tabs reset _tab at the end of each pass.
        _tab = std::make_unique<SettingsTab>();
        // Both spies are attached once the constructor has finished, so their counts start from
        // the finished tab.
        _tab_spy = std::make_unique<QSignalSpy>(_tab.get(), &SettingsTab::settings_changed);
        _settings_spy = std::make_unique<QSignalSpy>(&SettingsManager::instance(), &SettingsManager::settings_changed);
        // The tab is sized and shown so that its layouts run, as click aims by the height and
        // rectangle a button really has.
        _tab->resize(900, 700);
        _tab->show();
        return *_tab;
    }

    template <typename T>
    T* child(const char* name) const {
        // The search goes through all nested pages and matches type as well as name: the right
        // name on a widget of another class counts as not found. The check below records a failure
        // but does not stop the test, so the result can still be null.
        T* found = _tab->findChild<T*>(QString::fromLatin1(name));
        EXPECT_NE(found, nullptr) << name;
        return found;
    }

    // A real mouse click. A radio button takes it only on its indicator and text, and
    // the buttons are as wide as their group, so it lands on the indicator.
    void click(const char* name) const {
        auto* button = child<QAbstractButton>(name);
        if (!button) return;
        const bool is_radio = qobject_cast<QRadioButton*>(button) != nullptr;
        QTest::mouseClick(button, Qt::LeftButton, {},
                          is_radio ? QPoint(8, button->height() / 2) : button->rect().center());
    }

    int tab_signals() const { return static_cast<int>(_tab_spy->count()); }
    int settings_signals() const { return static_cast<int>(_settings_spy->count()); }
    // Called before each step, so that the counts belong to that step alone and not to the ones
    // before it.
    void clear_spies() {
        _tab_spy->clear();
        _settings_spy->clear();
    }

    // Declared first, so the folder exists before the constructor body asks for a path in it and
    // is removed only after the tab and the spies are gone.
    TempDataDir dir;
    std::unique_ptr<SettingsTab> _tab;
    std::unique_ptr<QSignalSpy> _tab_spy;
    std::unique_ptr<QSignalSpy> _settings_spy;
    // These initialisers run before the constructor body and the test, so they hold the flags as
    // they were before a test overwrites them.
    bool _random_state_was = random_state_available;
    bool _two_phase_was = two_phase_available;
};

TEST_F(SettingsTabTest, pages_are_frameless_scroll_areas_in_row_order) {
    SettingsTab& tab = make_tab();
    QTabWidget* settings_tabs = child<QTabWidget>("settings_tabs");
    ASSERT_NE(settings_tabs, nullptr);
    EXPECT_EQ(tab.layout()->contentsMargins(), QMargins(0, 0, 0, 0));

    // The order matters: the loop compares by position, and the special case for index 4 below is
    // the Pyraminx page. Adding or moving a page means changing this list, that index and the two
    // name checks at the end.
    const QStringList titles = {QString::fromUtf8("🌐 Global"),   QString::fromUtf8("🧊 Cube"),
                                QString::fromUtf8("⬛ Square-1"), QString::fromUtf8("🔷 Skewb"),
                                QString::fromUtf8("🔺 Pyraminx"), QStringLiteral("Online Settings")};
    // The last title belongs to the online feature, so with the feature off the test stops here
    // with a clear cause and not at the count.
    ASSERT_TRUE(ONLINE_FEATURE_ENABLED);
    ASSERT_EQ(settings_tabs->count(), titles.size());
    for (int i = 0; i < titles.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(settings_tabs->tabText(i), titles[i]);
        // The scroll area itself is the tab's page, and the layout under test belongs to the
        // widget inside it.
        auto* scroll = qobject_cast<QScrollArea*>(settings_tabs->widget(i));
        ASSERT_NE(scroll, nullptr);
        EXPECT_TRUE(scroll->widgetResizable());
        EXPECT_EQ(scroll->frameShape(), QFrame::NoFrame);
        auto* stack = qobject_cast<QVBoxLayout*>(scroll->widget()->layout());
        ASSERT_NE(stack, nullptr);
        // The Pyraminx page keeps the style's margins.
        if (i == 4) {
            const int m = scroll->widget()->style()->pixelMetric(QStyle::PM_LayoutLeftMargin);
            EXPECT_EQ(stack->contentsMargins(), QMargins(m, m, m, m));
            // If the style's own margin were 20, the check above could not tell this page from the
            // others, so the test insists that the two differ.
            EXPECT_NE(m, 20);
        } else
            EXPECT_EQ(stack->contentsMargins(), QMargins(20, 20, 20, 20));
        EXPECT_EQ(stack->spacing(), 15);
        EXPECT_NE(stack->itemAt(stack->count() - 1)->spacerItem(), nullptr);  // the final stretch
    }
    // Ties object names to positions; the wheel test below picks its page by the name page_cube.
    EXPECT_EQ(child<QWidget>("page_cube"), settings_tabs->widget(1));
    EXPECT_EQ(child<QWidget>("page_online"), settings_tabs->widget(5));
}

// What a settings file holds is what the controls show; values no control stands for
// show the default or the clamped value, and nothing is written back while building.
TEST_F(SettingsTabTest, building_shows_the_stored_values_and_writes_nothing) {
    // One settings file and what the controls must show for it. The button fields name the radio
    // button expected to be checked in each group, and the last fields hold the values of the spin
    // boxes and the text field.
    struct Case {
        const char* name;
        json file;
        const char* theme_button;
        const char* scramble_button;
        const char* stats_button;
        int limit;
        const char* digits_button;
        double speed;
        const char* offset;
    };
    // A missing key shows its default: limit 1000, two digits, speed 0.5, empty offset. A number
    // out of range is clamped, so a limit of 5000000 shows 1000000 and a speed of 10.0 shows 3.0.
    // A value of the wrong type counts as missing: the text "fast" shows 0.5, and the number 2 as
    // an offset shows an empty field.
    const Case cases[] = {
        {"stored_choices",
         {{"theme_name", "forest_green"},
          {"scramble_library", "two_phase"},
          {"stats_calc_mode", "auto"},
          {"timer_stats_limit", 0},
          {"manual_input_decimal_digits", 3},
          {"splitter_sizes", {{"algdb_anim_speed", 1.25}, {"algdb_orientation_offset", "x2"}}}},
         "radio_theme_forest_green", "radio_scramble_two_phase", "radio_stats_auto", 0, "radio_3digits", 1.25, "x2"},
        {"random_source_light_theme",
         {{"theme_name", "light"}, {"scramble_library", "random"}, {"stats_calc_mode", "manual"}},
         "radio_theme_light", "radio_scramble_random", "radio_stats_manual", 1000, "radio_2digits", 0.5, ""},
        {"values_no_control_stands_for",
         {{"theme_name", "sepia"},
          {"scramble_library", "csTimer"},
          {"stats_calc_mode", "sometimes"},
          {"timer_stats_limit", 5000000},
          {"splitter_sizes", {{"algdb_anim_speed", "fast"}, {"algdb_orientation_offset", 2}}}},
         "radio_theme_dark", "radio_scramble_random_state", "radio_stats_manual", 1000000, "radio_2digits", 0.5, ""},
        {"speed_above_range", {{"splitter_sizes", {{"algdb_anim_speed", 10.0}}}}, "radio_theme_dark",
         "radio_scramble_random_state", "radio_stats_manual", 1000, "radio_2digits", 3.0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        start_with_file(c.file);
        // Raw bytes are compared, not parsed values, so even a save that only added default keys
        // or changed the layout of the file would be noticed.
        const QByteArray before = file_bytes();
        make_tab();
        EXPECT_TRUE(child<QRadioButton>(c.theme_button)->isChecked());
        EXPECT_TRUE(child<QRadioButton>(c.scramble_button)->isChecked());
        EXPECT_TRUE(child<QRadioButton>(c.stats_button)->isChecked());
        EXPECT_EQ(child<QSpinBox>("spin_timer_stats_limit")->value(), c.limit);
        EXPECT_TRUE(child<QRadioButton>(c.digits_button)->isChecked());
        EXPECT_DOUBLE_EQ(child<QDoubleSpinBox>("spin_algdb_anim_speed")->value(), c.speed);
        EXPECT_EQ(child<QLineEdit>("edit_algdb_orientation")->text(), QString::fromUtf8(c.offset));

        // Showing a value is no change: the file and the values stay as they were.
        EXPECT_EQ(file_bytes(), before);
        EXPECT_EQ(tab_signals(), 0);
        EXPECT_EQ(settings_signals(), 0);
        // The settings object keeps the raw value although the control shows another: with "sepia"
        // stored the Dark button is checked, yet theme_name is still "sepia", and the limit stays
        // 5000000 behind a spin box showing 1000000.
        EXPECT_EQ(SettingsManager::instance().theme_name, c.file.value("theme_name", std::string("dark")));
        EXPECT_EQ(SettingsManager::instance().timer_stats_limit, c.file.value("timer_stats_limit", 1000));
        // Removes the tab before the next pass resets the settings object under it.
        _tab.reset();
    }
}

// One user action on each control: what it leaves in the settings file, and how many
// times it is announced. Each announcement finds the file already saved.
TEST_F(SettingsTabTest, each_control_saves_its_value_and_announces_once) {
    // The pointer is a JSON pointer, so "/splitter_sizes/algdb_anim_speed" reaches a key inside
    // the nested object.
    struct Expect {
        const char* pointer;
        json value;
    };
    // One action and its result. With announcements at 0 the expected list is empty, and the file
    // must stay the same byte for byte.
    struct Step {
        const char* name;
        std::function<void()> act;
        std::vector<Expect> file;
        int announcements;
    };
    SettingsTab* tab = nullptr;
    auto set_spin = [this](const char* name, int v) { child<QSpinBox>(name)->setValue(v); };
    // Types key by key, as a user would, without pressing the apply button; the steps show that
    // typing alone neither saves nor announces.
    auto type_offset = [this](const char* text) {
        QLineEdit* edit = child<QLineEdit>("edit_algdb_orientation");
        edit->clear();
        QTest::keyClicks(edit, QString::fromUtf8(text));
    };
    // The steps share one tab and run in order, each starting from what the last one left. Limit 0
    // followed by one Up key gives 100, which fixes the step size of the spin box. A click on a
    // radio button already checked changes nothing, hence 0 announcements. Applying the offset
    // must also leave the speed of 1.25 in place, since both live in the same splitter_sizes
    // object. The actions look up their controls only when run, so the list can be built before
    // the tab.
    const std::vector<Step> steps = {
        {"light", [this] { click("radio_theme_light"); }, {{"/theme_name", "light"}, {"/dark_mode", false}}, 1},
        {"ocean_blue", [this] { click("radio_theme_ocean_blue"); },
         {{"/theme_name", "ocean_blue"}, {"/dark_mode", true}}, 1},
        {"light_again", [this] { click("radio_theme_light"); }, {{"/theme_name", "light"}, {"/dark_mode", false}}, 1},
        {"forest_green", [this] { click("radio_theme_forest_green"); },
         {{"/theme_name", "forest_green"}, {"/dark_mode", true}}, 1},
        {"light_once_more", [this] { click("radio_theme_light"); }, {{"/dark_mode", false}}, 1},
        {"midnight_purple", [this] { click("radio_theme_midnight_purple"); },
         {{"/theme_name", "midnight_purple"}, {"/dark_mode", true}}, 1},
        {"dark", [this] { click("radio_theme_dark"); }, {{"/theme_name", "dark"}, {"/dark_mode", true}}, 1},
        {"dark_clicked_again", [this] { click("radio_theme_dark"); }, {}, 0},
        {"two_phase", [this] { click("radio_scramble_two_phase"); }, {{"/scramble_library", "two_phase"}}, 1},
        {"random", [this] { click("radio_scramble_random"); }, {{"/scramble_library", "random"}}, 1},
        {"random_clicked_again", [this] { click("radio_scramble_random"); }, {}, 0},
        {"random_state", [this] { click("radio_scramble_random_state"); }, {{"/scramble_library", "random_state"}}, 1},
        {"stats_auto", [this] { click("radio_stats_auto"); }, {{"/stats_calc_mode", "auto"}}, 1},
        {"stats_manual", [this] { click("radio_stats_manual"); }, {{"/stats_calc_mode", "manual"}}, 1},
        {"limit_zero", [&] { set_spin("spin_timer_stats_limit", 0); }, {{"/timer_stats_limit", 0}}, 1},
        {"limit_step_up", [this] { QTest::keyClick(child<QSpinBox>("spin_timer_stats_limit"), Qt::Key_Up); },
         {{"/timer_stats_limit", 100}}, 1},
        {"limit_top", [&] { set_spin("spin_timer_stats_limit", 1000000); }, {{"/timer_stats_limit", 1000000}}, 1},
        {"three_digits", [this] { click("radio_3digits"); }, {{"/manual_input_decimal_digits", 3}}, 1},
        {"two_digits", [this] { click("radio_2digits"); }, {{"/manual_input_decimal_digits", 2}}, 1},
        {"algdb_speed", [this] { child<QDoubleSpinBox>("spin_algdb_anim_speed")->setValue(1.25); },
         {{"/splitter_sizes/algdb_anim_speed", 1.25}}, 1},
        {"typing_an_offset_stores_nothing", [&] { type_offset("  x2 "); }, {}, 0},
        {"apply_trims_the_offset", [this] { click("btn_algdb_orient_apply"); },
         {{"/splitter_sizes/algdb_orientation_offset", "x2"}, {"/splitter_sizes/algdb_anim_speed", 1.25}}, 1},
        {"typing_blanks_stores_nothing", [&] { type_offset("   "); }, {}, 0},
        {"apply_blanks_stores_empty", [this] { click("btn_algdb_orient_apply"); },
         {{"/splitter_sizes/algdb_orientation_offset", ""}}, 1},
    };

    // The scramble clicks below change a choice that ScrambleGenerator holds for the whole
    // process, so the guard is held through the test.
    GeneratorGuard guard;
    tab = &make_tab();
    ASSERT_NE(tab, nullptr);
    // What the file held each time the change was announced.
    std::vector<json> at_announcement;
    // The lambda runs inside the emission and reads the file from disk at that moment. A tab that
    // announced first and saved afterwards would leave the old value here, even though the file
    // looks right once the step is over.
    QObject::connect(tab, &SettingsTab::settings_changed, tab, [&] { at_announcement.push_back(file_json()); });

    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        const QByteArray before = file_bytes();
        clear_spies();
        at_announcement.clear();
        step.act();
        EXPECT_EQ(tab_signals(), step.announcements);
        EXPECT_EQ(settings_signals(), step.announcements);
        if (step.announcements == 0) {
            EXPECT_EQ(file_bytes(), before);
            continue;
        }
        const json file = file_json();
        // Exactly one snapshot must exist before the loop below reads index 0.
        ASSERT_EQ(at_announcement.size(), 1u);
        for (const Expect& e : step.file) {
            SCOPED_TRACE(e.pointer);
            const json::json_pointer p(e.pointer);
            // Stops at a missing key, because at() would throw on it.
            ASSERT_TRUE(file.contains(p));
            EXPECT_EQ(file.at(p), e.value);
            ASSERT_TRUE(at_announcement[0].contains(p));
            EXPECT_EQ(at_announcement[0].at(p), e.value);
        }
    }
}

// The generator holds the choice as one value: the step it is under reads it once, so
// a scramble that began keeps its source and the next one takes the new choice.
TEST_F(SettingsTabTest, scramble_choice_reaches_the_generator_between_two_scrambles) {
    using B = ScriptedEngine::Behaviour;
    GeneratorGuard guard;
    ScrambleGenerator::set_library("random_state");
    // The first engine holds its call until release, which keeps a scramble under way while the
    // user changes the choice. The second answers with its text, so the two results can be told
    // apart.
    auto random_state = std::make_shared<ScriptedEngine>(B::BLOCKS, "R U R'");
    auto two_phase = std::make_shared<ScriptedEngine>(B::TEXT, "D2 B' L");
    ScrambleGenerator::set_sources(random_state, two_phase);
    make_tab();
    ASSERT_TRUE(child<QRadioButton>("radio_scramble_random_state")->isChecked());

    std::vector<std::pair<std::string, std::string>> results;
    ScrambleManager manager;
    // The tab is the receiver, so the lambda runs on the test's own thread while qWaitFor handles
    // events, and results needs no lock.
    QObject::connect(&manager, &ScrambleManager::scramble_ready, _tab.get(),
                     [&](const std::string& text, const std::string& key, const StickerState&) {
                         results.emplace_back(text, key);
                     });
    manager.start();
    manager.request(3);
    // The click must come after the worker has entered the engine. Without this wait the generator
    // might not have read its choice yet, and the first scramble could take the new source.
    random_state->wait_until_blocked();

    click("radio_scramble_random");
    EXPECT_EQ(ScrambleGenerator::library(), ScrambleGenerator::Library::RANDOM);
    random_state->release();
    ASSERT_TRUE(QTest::qWaitFor([&] { return results.size() == 1; }, 5000));
    // The key names the source that made the scramble: the first is still random_state, although
    // the library had changed before the engine was released.
    EXPECT_EQ(results[0], std::make_pair(std::string("R U R'"), std::string("scramble_type_random_state_333")));

    manager.request(3);
    ASSERT_TRUE(QTest::qWaitFor([&] { return results.size() == 2; }, 5000));
    EXPECT_EQ(results[1].second, "scramble_type_rnd");

    click("radio_scramble_two_phase");
    manager.request(3);
    ASSERT_TRUE(QTest::qWaitFor([&] { return results.size() == 3; }, 5000));
    EXPECT_EQ(results[2].second, "scramble_type_two_phase");

    // Three scrambles, but only one call for each engine: the second scramble came from the random
    // source, which asks neither of them.
    EXPECT_EQ(random_state->calls(), std::vector<std::string>{"3"});
    EXPECT_EQ(two_phase->calls().size(), 1u);
    EXPECT_TRUE(manager.stop());
}

// The status lines tell what the start-up probe found; the buttons stay selectable
// either way, and the generator's own fallbacks decide.
TEST_F(SettingsTabTest, library_status_follows_the_start_up_probe) {
    // What the probe found, the kind of theme, and the text and colours the two labels must then
    // have.
    struct Case {
        bool random_state;
        bool two_phase;
        bool dark_mode;
        const char* text;
        const char* status_colour;
        const char* note_colour;
    };
    const Case cases[] = {
        {true, true, true,
         "Library Status:\nKorvane Scrambler: ✅ Available\nKociemba Two-Phase: ✅ Available", "#aaa", "#888"},
        {false, true, false,
         "Library Status:\nKorvane Scrambler: ❌ Not installed\nKociemba Two-Phase: ✅ Available", "#555", "#666"},
        {true, false, true,
         "Library Status:\nKorvane Scrambler: ✅ Available\nKociemba Two-Phase: ❌ Not installed", "#aaa", "#888"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // The flags have to be set before make_tab, as the status text is checked right after
        // building. The fixture's destructor puts the old values back.
        random_state_available = c.random_state;
        two_phase_available = c.two_phase;
        // The dark cases use ocean_blue and not the default dark theme, so the colours must follow
        // from the theme being dark and not from one theme name.
        start_with_file({{"theme_name", c.dark_mode ? "ocean_blue" : "light"}});
        make_tab();
        auto* status = child<QLabel>("lbl_scramble_lib_status");
        EXPECT_EQ(status->text(), QString::fromUtf8(c.text));
        EXPECT_EQ(status->textFormat(), Qt::PlainText);
        EXPECT_TRUE(status->styleSheet().contains(QString::fromLatin1(c.status_colour)));
        EXPECT_TRUE(child<QLabel>("lbl_scramble_lib_note")->styleSheet().contains(QString::fromLatin1(c.note_colour)));
        // The pattern is anchored at the start of the object name, and the count of three makes
        // sure the loop below does not pass on an empty list.
        const auto scramble_buttons =
            _tab->findChildren<QRadioButton*>(QRegularExpression(QStringLiteral("^radio_scramble_")));
        EXPECT_EQ(scramble_buttons.size(), 3);
        for (QAbstractButton* b : scramble_buttons) EXPECT_TRUE(b->isEnabled());
        _tab.reset();
    }
}

// refresh_all brings the theme buttons back in line with the store; a button that changes
// runs its handler as a click would. The other Global controls keep what they show.
TEST_F(SettingsTabTest, refresh_all_after_an_outside_change) {
    SettingsTab& tab = make_tab();
    SettingsManager& s = SettingsManager::instance();

    // Right after building, nothing differs: no file is even written.
    tab.refresh_all();
    EXPECT_EQ(tab_signals(), 0);
    EXPECT_TRUE(file_bytes().isEmpty());

    struct Step {
        const char* stored_theme;
        const char* checked;
        int announcements;
        const char* file_theme;  // nullptr: the file is not written
        bool file_dark_mode;
    };
    // The rows build on each other, starting from the default Dark Mode. Storing "light" checks
    // another button and saves once; storing it again changes no button and writes nothing. The
    // last row starts with Light checked, so falling back to Dark is a real change: its handler
    // runs and replaces "sepia" with "dark" in the file.
    const Step steps[] = {
        {"light", "radio_theme_light", 1, "light", false},
        {"light", "radio_theme_light", 0, nullptr, false},
        {"midnight_purple", "radio_theme_midnight_purple", 1, "midnight_purple", true},
        {"light", "radio_theme_light", 1, "light", false},
        // A name no button stands for shows Dark Mode, and Dark Mode's handler runs.
        {"sepia", "radio_theme_dark", 1, "dark", true},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(std::string(step.stored_theme) + " -> " + step.checked);
        clear_spies();
        const QByteArray before = file_bytes();
        // Written straight into the settings object, past the controls, so an announcement counted
        // below comes from the refresh.
        s.theme_name = step.stored_theme;
        tab.tab_shown();  // what the main window calls when the tab becomes current
        EXPECT_TRUE(child<QRadioButton>(step.checked)->isChecked());
        EXPECT_EQ(tab_signals(), step.announcements);
        EXPECT_EQ(settings_signals(), step.announcements);
        if (!step.file_theme) {
            EXPECT_EQ(file_bytes(), before);
            continue;
        }
        const json file = file_json();
        EXPECT_EQ(file.at("theme_name"), step.file_theme);
        EXPECT_EQ(file.at("dark_mode"), step.file_dark_mode);
    }

    // Controls refresh_all leaves as they are: the store changes, the controls do not,
    // and nothing is written or announced.
    clear_spies();
    const QByteArray before = file_bytes();
    // Each value differs from what its control shows, for example 7 against 1000 and 2.0 against
    // 0.5, so a control that did follow the store would be caught. The theme still matches its
    // button after the last step and causes no save.
    s.scramble_library = "random";
    s.stats_calc_mode = "auto";
    s.timer_stats_limit = 7;
    s.manual_input_decimal_digits = 3;
    s.splitter_sizes["algdb_anim_speed"] = 2.0;
    s.splitter_sizes["algdb_orientation_offset"] = "y";
    tab.refresh_all();
    EXPECT_TRUE(child<QRadioButton>("radio_scramble_random_state")->isChecked());
    EXPECT_TRUE(child<QRadioButton>("radio_stats_manual")->isChecked());
    EXPECT_EQ(child<QSpinBox>("spin_timer_stats_limit")->value(), 1000);
    EXPECT_TRUE(child<QRadioButton>("radio_2digits")->isChecked());
    EXPECT_DOUBLE_EQ(child<QDoubleSpinBox>("spin_algdb_anim_speed")->value(), 0.5);
    EXPECT_EQ(child<QLineEdit>("edit_algdb_orientation")->text(), QString());
    EXPECT_EQ(tab_signals(), 0);
    EXPECT_EQ(file_bytes(), before);
}

// Scrolling a settings page with the wheel passes over its controls: X-Rotation went from
// 25 to -20 and was saved while the user only scrolled. Once clicked, a control turns.
TEST_F(SettingsTabTest, the_wheel_scrolls_a_page_past_its_controls_and_turns_only_a_focused_one) {
    WheelFocusFilter filter;
    // Installed on the application, the filter sees an event before the widget it is meant for
    // does.
    qApp->installEventFilter(&filter);
    SettingsTab& tab = make_tab();
    tab.resize(900, 300);  // shorter than the Cube page, so that it scrolls
    tab.activateWindow();
    // A widget gets keyboard focus only in an active window, and the second half of the test
    // depends on focus.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&tab));
    auto* pages = child<QTabWidget>("settings_tabs");
    pages->setCurrentWidget(child<QWidget>("page_cube"));
    auto* page = qobject_cast<QScrollArea*>(pages->currentWidget());
    ASSERT_NE(page, nullptr);
    auto* spin = child<QDoubleSpinBox>("spin_rot_x_cube");
    ASSERT_NE(spin, nullptr);
    page->ensureWidgetVisible(spin);
    // Lets pending layout and scroll events finish, so that the positions read below are settled.
    QApplication::processEvents();
    // Moves the focus away from the spin box; if it had focus already, the first wheel turn would
    // be allowed to change it.
    pages->setFocus();
    const double value = spin->value();
    const QByteArray file = file_bytes();
    const int scrolled = page->verticalScrollBar()->value();
    ASSERT_GT(page->verticalScrollBar()->maximum(), 0);

    // The direction depends on where the page stands: at the top it turns one way and otherwise
    // the other, so the page has room to move and the check on the scroll bar means something.
    test::wheel_over(*spin, scrolled > 0 ? 1 : -1);
    EXPECT_EQ(spin->value(), value);
    EXPECT_EQ(file_bytes(), file) << "nothing is saved";
    EXPECT_NE(page->verticalScrollBar()->value(), scrolled) << "the page scrolls";

    // The same control now gets the focus through a click, and the next wheel turn must change its
    // value.
    QTest::mouseClick(spin, Qt::LeftButton, Qt::NoModifier, spin->rect().center());
    ASSERT_TRUE(spin->hasFocus());
    test::wheel_over(*spin, 1);
    EXPECT_NE(spin->value(), value);
    // The filter is a local object and is taken off the application here, so later tests get their
    // wheel events unfiltered.
    qApp->removeEventFilter(&filter);
}

// In English the pages speak English, apart from the few labels that are Japanese in both
// languages by design (they stand beside an English group title). A text that slips through
// untranslated shows up here.
// Every text the tab shows, in widget order: captions, buttons, group titles, field hints
// and the page titles.
QStringList shown_texts(const QWidget& tab) {
    // The lists are compared place by place, which works because two tabs built by the same code
    // have their children in the same order. The line edits inside spin boxes are found too and
    // add their hints equally on both sides. Page titles belong to the tab widget and not to a
    // child, so they are read by index.
    QStringList texts;
    for (const QWidget* widget : tab.findChildren<QWidget*>()) {
        if (const auto* label = qobject_cast<const QLabel*>(widget))
            texts << label->text();
        else if (const auto* button = qobject_cast<const QAbstractButton*>(widget))
            texts << button->text();
        else if (const auto* box = qobject_cast<const QGroupBox*>(widget))
            texts << box->title();
        else if (const auto* edit = qobject_cast<const QLineEdit*>(widget))
            texts << edit->placeholderText();
        else if (const auto* tabs = qobject_cast<const QTabWidget*>(widget))
            for (int i = 0; i < tabs->count(); ++i) texts << tabs->tabText(i);
    }
    return texts;
}

TEST_F(SettingsTabTest, a_language_change_shows_every_text_as_a_tab_built_in_that_language) {
    // The fixture starts in English, so the language is switched before building to make the first
    // change a real one.
    TranslationManager::set_language("ja");
    SettingsTab& tab = make_tab();
    const QStringList japanese = shown_texts(tab);
    for (const char* lang : {"en", "ja"}) {
        SCOPED_TRACE(lang);
        TranslationManager::set_language(lang);
        tab.update_language();
        // A second tab built in the current language supplies the expected texts, so no list has
        // to be kept by hand. A text set only while building and forgotten in update_language
        // shows up as a difference at its place.
        const SettingsTab built_now;
        const QStringList expected = shown_texts(built_now);
        ASSERT_EQ(shown_texts(tab), expected);
        // The texts users met in the old language, by their place.
        const bool en = std::string(lang) == "en";
        // Comparing two tabs would also pass if both were in the wrong language, so a few texts
        // are checked against fixed words and the translation table.
        EXPECT_EQ(child<QGroupBox>("group_theme")->title(), en ? QStringLiteral("Theme Settings") : QString::fromUtf8("テーマ設定"));
        EXPECT_EQ(child<QRadioButton>("radio_theme_dark")->text(), en ? QStringLiteral("Dark Mode") : QString::fromUtf8("ダークモード"));
        EXPECT_EQ(child<QGroupBox>("group_stats_calc_mode")->title(),
                  QString::fromUtf8(TranslationManager::lookup(lang, "settings_stats_calc_mode")));
        if (ONLINE_FEATURE_ENABLED) {
            auto* pages = child<QTabWidget>("settings_tabs");
            EXPECT_EQ(pages->tabText(pages->count() - 1), en ? QStringLiteral("Online Settings") : QString::fromUtf8("オンライン設定"));
        }
    }
    // Back in Japanese, nothing differs from the first build.
    EXPECT_EQ(shown_texts(tab), japanese);
}

TEST_F(SettingsTabTest, in_english_no_text_is_japanese_alone_but_the_labels_meant_so) {
    SettingsTab& tab = make_tab();
    // Entries must match a whole text or a trimmed line exactly, so rewording one of these labels
    // means changing it here as well.
    const QSet<QString> japanese_by_design = {
        QString::fromUtf8("最大件数:"),
        QString::fromUtf8("再生速度 (秒/手):"),
        QString::fromUtf8("向きオフセット:"),
        QString::fromUtf8("適用"),
        QString::fromUtf8("※ タイマー画面左の簡易統計で計算に使用する最新ソルブ件数です。0で全件表示。"),
        QString::fromUtf8("例: x2 → 黄色上、x → 緑上、x' → 青上、空欄 → 白上(デフォルト)"),
        QString::fromUtf8("※ 手動保存: 対戦終了時に保存するか確認ダイアログを表示します"),
        QString::fromUtf8("※ 観戦者も対戦リプレイを保存できます"),
    };
    // Covers hiragana, katakana and the common ideographs. Signs such as ※ and → lie outside the
    // ranges and do not make a line Japanese.
    static const QRegularExpression japanese(QStringLiteral("[\\x{3040}-\\x{30ff}\\x{4e00}-\\x{9fff}]"));
    // Two Latin letters in a row count as English, so a line that carries both languages passes.
    // Move names such as x2 have only one letter, which is why the offset example needs its place
    // in the list above.
    static const QRegularExpression english(QStringLiteral("[A-Za-z]{2,}"));
    QStringList texts;
    for (const QLabel* label : tab.findChildren<QLabel*>()) texts << label->text();
    for (const QAbstractButton* button : tab.findChildren<QAbstractButton*>()) texts << button->text();
    for (const QGroupBox* box : tab.findChildren<QGroupBox*>()) texts << box->title();
    QStringList japanese_alone;
    for (const QString& text : texts) {
        // A multi-line help text is judged line by line.
        for (const QString& line : text.split(QLatin1Char('\n'))) {
            // A text can be allowed whole or one line at a time; trimming lets an indented line
            // match its entry.
            if (japanese_by_design.contains(line.trimmed()) || japanese_by_design.contains(text)) continue;
            if (line.contains(japanese) && !line.contains(english)) japanese_alone << line;
        }
    }
    // On failure the message lists the offending lines, which leads straight to the labels left
    // untranslated.
    EXPECT_TRUE(japanese_alone.isEmpty()) << japanese_alone.join(QLatin1Char('|')).toStdString();
}

}  // namespace
}  // namespace korvane
