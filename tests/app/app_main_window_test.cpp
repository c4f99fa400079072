#include "app/app_main_window.h"

#include "app/space_key_filter.h"
#include "core/data_paths.h"
#include "core/qt_translations.h"
#include "core/settings_manager.h"
#include "core/translation_manager.h"
#include "algdb/algorithm_database_tab.h"
#include "graphic/timed_solve_session.h"
#include "graphic/visualizer_tab.h"
#include "stats/graphic_mode_stats_widget.h"
#include "storage/database_manager.h"
#include "storage/sql_probe.h"
#include "support/recording_tab.h"
#include "support/scripted_prompts.h"
#include "graphic/visualizer_tab_parts.h"
#include "support/tab_parts.h"
#include "support/temp_dir.h"
#include "support/wait_until.h"
#include "timer/main_timer_tab.h"
#include "timer/session_tab_manager.h"
#include "timer/solve_table_model.h"
#include "timer/tavrel_logic.h"
#include "online/loopback_battle_server.h"
#include "protocol/online_codes.h"
#include "online/online_lobby_widget.h"
#include "online/online_network_manager.h"
#include "online/online_tab.h"
#include "stats/advanced_stats_widget.h"
#include "stats/performance_graph_widget.h"
#include "stats/stat_calc_thread.h"
#include "tools/benchmark_dialog.h"
#include "tools/data_management_dialog.h"
#include "tools/settings_tab.h"
#include "view3d/cube3d_canvas.h"
#include "view3d/puzzle3d_canvas.h"
#include "view3d/virtual_keyboard_widget.h"
#include "widgets/main_tab_group.h"
#include "widgets/themes.h"
#include "storage/solve_store.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDateTime>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QElapsedTimer>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTableView>
#include <QHeaderView>
#include <QTest>
#include <QTextBrowser>
#include <QTimer>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <functional>
#include <memory>
#include <thread>

namespace korvane {
namespace {

using test::ScriptedPrompts;
using test::TempDataDir;

class MainWindowTest : public testing::Test {
protected:
    void SetUp() override {
        TranslationManager::set_language("ja");
        SettingsManager::reset_instance_for_tests(settings_file());
    }
    void TearDown() override {
        _window.reset();
        SettingsManager::clear_instance_for_tests();
        TranslationManager::set_language("ja");
        // Qt's texts back to English, as the other tests expect them.
        apply_qt_translations("en");
    }

    QString settings_file() const { return _dir.file(QStringLiteral("data/app_settings.json")); }

    AppMainWindow& make_window() {
        _window = std::make_unique<AppMainWindow>();
        return *_window;
    }

    static QStringList tab_titles(const QTabWidget* tabs) {
        QStringList titles;
        for (int i = 0; i < tabs->count(); ++i) titles << tabs->tabText(i);
        return titles;
    }

    static QStringList action_texts(const QMenu* menu) {
        QStringList texts;
        for (const QAction* a : menu->actions()) texts << (a->isSeparator() ? QStringLiteral("-") : a->text());
        return texts;
    }

    TempDataDir _dir;
    std::unique_ptr<AppMainWindow> _window;
};

TEST_F(MainWindowTest, title_size_and_minimum) {
    AppMainWindow& w = make_window();
    EXPECT_EQ(w.windowTitle(), QStringLiteral("Korvane v6.1.1"));
    EXPECT_EQ(w.size(), QSize(1200, 800));
    EXPECT_EQ(w.minimumSize(), QSize(800, 500));
}

TEST_F(MainWindowTest, stored_size_is_used_and_the_size_at_close_is_saved) {
    SettingsManager& s = SettingsManager::instance();
    s.window_width = 1500;
    s.window_height = 900;
    AppMainWindow& w = make_window();
    EXPECT_EQ(w.size(), QSize(1500, 900));
    w.resize(1000, 700);
    w.close();
    SettingsManager::reset_instance_for_tests(settings_file());
    EXPECT_EQ(SettingsManager::instance().window_width, 1000);
    EXPECT_EQ(SettingsManager::instance().window_height, 700);
}

TEST_F(MainWindowTest, sizes_from_the_file_are_bounded_to_the_screen_and_the_bound_is_saved) {
    // The test screen is 1920 x 1080 (offscreen_screen.json).
    struct Case {
        int width;
        int height;
        QSize opened;
    };
    const Case cases[] = {{1200, 2147483647, {1200, 1080}}, {100000, 100000, {1920, 1080}}, {0, -5, {800, 500}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << " x " << c.height);
        SettingsManager::reset_instance_for_tests(settings_file());
        SettingsManager::instance().window_width = c.width;
        SettingsManager::instance().window_height = c.height;
        AppMainWindow& w = make_window();
        EXPECT_EQ(w.size(), c.opened);
        w.close();
        SettingsManager::reset_instance_for_tests(settings_file());
        EXPECT_EQ(SettingsManager::instance().window_width, c.opened.width());
        EXPECT_EQ(SettingsManager::instance().window_height, c.opened.height());
        _window.reset();
    }
}

TEST_F(MainWindowTest, tabs_and_menus_in_order_in_both_languages) {
    AppMainWindow& w = make_window();
    EXPECT_EQ(tab_titles(w.tabs), (QStringList{QStringLiteral("タイマー"), QStringLiteral("データ / 統計"),
                                               QStringLiteral("グラフィックモード"), QStringLiteral("設定"),
                                               QStringLiteral("オンライン対戦")}));
    EXPECT_EQ(w.tabs->widget(1), w.tab_stats_container);
    EXPECT_EQ(tab_titles(w.stats_sub_tabs), (QStringList{QStringLiteral("通常モード"), QStringLiteral("グラフィックモード")}));
    EXPECT_EQ(w.tabs->indexOf(w.tab_settings), 3);
    EXPECT_EQ(w.tabs->indexOf(w.tab_online), 4);

    QStringList menus;
    for (QAction* a : w.menuBar()->actions()) menus << a->text();
    EXPECT_EQ(menus, (QStringList{QStringLiteral("ファイル"), QStringLiteral("Tools / ツール"), QStringLiteral("言語 (Language)")}));
    EXPECT_EQ(action_texts(w.file_menu),
              (QStringList{QStringLiteral("📜 利用規約 / Terms of Service"), QStringLiteral("-"), QStringLiteral("終了")}));
    EXPECT_EQ(action_texts(w.tools_menu),
              (QStringList{QStringLiteral("🔧 Benchmark Generator / ベンチマーク生成"),
                           QStringLiteral("🗂️ Data Management / データ管理"), QStringLiteral("-"),
                           QStringLiteral("📤 Export All to CSV / CSV出力"), QStringLiteral("📥 Import from CSV / CSVインポート"),
                           QStringLiteral("-"), QStringLiteral("🧹 Clean Timer DB / タイマーDB最適化"),
                           QStringLiteral("🧹 Clean Replay DB / リプレイDB最適化"), QStringLiteral("-"),
                           QStringLiteral("🧪 Rotation Debugger / 回転デバッガー")}));
    EXPECT_EQ(action_texts(w.lang_menu), (QStringList{QStringLiteral("English"), QStringLiteral("日本語")}));
    // The three dialog entries open their dialogs modally.
    const std::pair<QAction*, QString> dialogs[] = {
        {w.tools_menu->actions().at(0), QStringLiteral("benchmark_dialog")},
        {w.tools_menu->actions().at(1), QStringLiteral("data_management_dialog")},
        {w.tools_menu->actions().back(), QStringLiteral("rotation_debug_dialog")},
    };
    for (const auto& [action, name] : dialogs) {
        ASSERT_TRUE(action->isEnabled());
        QString opened;
        QTimer::singleShot(0, &w, [&] {
            if (QWidget* modal = QApplication::activeModalWidget()) {
                opened = modal->objectName();
                modal->close();
            }
        });
        action->trigger();
        EXPECT_EQ(opened, name);
    }
    EXPECT_TRUE(w.lang_actions.at("ja")->isChecked());
    EXPECT_FALSE(w.lang_actions.at("en")->isChecked());

    w.lang_actions.at("en")->trigger();
    EXPECT_EQ(TranslationManager::current_lang(), "en");
    EXPECT_TRUE(w.lang_actions.at("en")->isChecked());
    EXPECT_FALSE(w.lang_actions.at("ja")->isChecked());
    // The Online tab keeps the language it was built in until the next start.
    EXPECT_EQ(tab_titles(w.tabs), (QStringList{QStringLiteral("Timer"), QStringLiteral("Stats / Data"),
                                               QStringLiteral("Graphic Mode"), QStringLiteral("Settings"),
                                               QStringLiteral("オンライン対戦")}));
    EXPECT_EQ(tab_titles(w.stats_sub_tabs), (QStringList{QStringLiteral("Normal Mode"), QStringLiteral("Graphic Mode")}));
    EXPECT_EQ(w.file_menu->title(), QStringLiteral("File"));
    EXPECT_EQ(w.lang_menu->title(), QStringLiteral("Language"));
    EXPECT_EQ(w.exit_action->text(), QStringLiteral("Exit"));
    EXPECT_EQ(w.tab_timer->lbl_status()->text(), QStringLiteral("Hold Space to Start"));
    // The language is stored.
    QFile f(settings_file());
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_TRUE(f.readAll().contains("\"language\": \"en\""));
}

// The Settings and Stats pages and Qt's own buttons follow the menu at once, both ways; the
// Online tab says that it waits for a restart.
TEST_F(MainWindowTest, a_language_change_reaches_the_settings_and_stats_pages_and_qts_own_buttons) {
    AppMainWindow& w = make_window();
    // As at start-up in Japanese.
    apply_qt_translations("ja");
    // A box that is already open when the language changes.
    QDialogButtonBox open_box(QDialogButtonBox::Yes | QDialogButtonBox::No | QDialogButtonBox::Cancel);
    auto* recalc = w.tab_stats->findChild<QPushButton*>(QStringLiteral("btn_recalc"));
    auto* theme = w.tab_settings->findChild<QGroupBox*>(QStringLiteral("group_theme"));
    auto* notice = w.tab_online->findChild<QLabel*>(QStringLiteral("online_language_notice"));
    ASSERT_TRUE(recalc && theme && notice);
    struct Step {
        const char* lang;
        const char* recalc;
        const char* theme;
        const char* cancel;
        bool online_notice;
    };
    const Step steps[] = {
        {"en", "🔄 Recalculate All Stats", "Theme Settings", "Cancel", true},
        {"ja", "🔄 全統計を再計算", "テーマ設定", "キャンセル", false},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.lang);
        w.lang_actions.at(step.lang)->trigger();
        EXPECT_EQ(recalc->text(), QString::fromUtf8(step.recalc));
        EXPECT_EQ(theme->title(), QString::fromUtf8(step.theme));
        const QDialogButtonBox new_box(QDialogButtonBox::Cancel);
        EXPECT_EQ(new_box.button(QDialogButtonBox::Cancel)->text(), QString::fromUtf8(step.cancel));
        // Qt tells the widgets of the change by posted events.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LanguageChange);
        EXPECT_EQ(open_box.button(QDialogButtonBox::Cancel)->text(), QString::fromUtf8(step.cancel));
        EXPECT_EQ(notice->isVisibleTo(w.tab_online), step.online_notice);
    }
}

TEST(SpaceKeyRouting, rules_in_order) {
    struct Case {
        const char* name;
        KeyEventFacts facts;
        SpaceKeyAction expected;
    };
    auto space = [](bool press, bool repeat, bool timer_tab) {
        KeyEventFacts f;
        f.is_key_press = press;
        f.is_key_release = !press;
        f.key = Qt::Key_Space;
        f.auto_repeat = repeat;
        f.timer_tab_current = timer_tab;
        return f;
    };
    auto with = [](KeyEventFacts f, auto change) {
        change(f);
        return f;
    };
    const Case cases[] = {
        {"press on timer tab", space(true, false, true), SpaceKeyAction::TIMER_PRESS},
        {"release on timer tab", space(false, false, true), SpaceKeyAction::TIMER_RELEASE},
        {"repeat press on timer tab", space(true, true, true), SpaceKeyAction::SWALLOW},
        {"repeat press on another tab", space(true, true, false), SpaceKeyAction::SWALLOW},
        {"repeat release on timer tab", space(false, true, true), SpaceKeyAction::PASS},
        {"press on another tab", space(true, false, false), SpaceKeyAction::PASS},
        {"release on another tab", space(false, false, false), SpaceKeyAction::PASS},
        {"text field focused", with(space(true, false, true), [](auto& f) { f.focus_is_text_field = true; }),
         SpaceKeyAction::PASS},
        {"text field, repeat", with(space(true, true, true), [](auto& f) { f.focus_is_text_field = true; }),
         SpaceKeyAction::PASS},
        {"modal dialog open", with(space(true, false, true), [](auto& f) { f.main_window_active = false; }),
         SpaceKeyAction::PASS},
        {"input method native key", with(space(true, false, true), [](auto& f) { f.native_virtual_key = 229; }),
         SpaceKeyAction::PASS},
        {"input method event", with(space(true, false, true), [](auto& f) { f.is_input_method_event = true; }),
         SpaceKeyAction::PASS},
        {"kanji key", with(space(true, false, true), [](auto& f) { f.key = 16781601; }), SpaceKeyAction::PASS},
        {"unknown key", with(space(true, false, true), [](auto& f) { f.key = Qt::Key_unknown; }), SpaceKeyAction::PASS},
        {"other key", with(space(true, false, true), [](auto& f) { f.key = Qt::Key_A; }), SpaceKeyAction::PASS},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(route_key_event(c.facts), c.expected);
    }
}

// The key filter hands a release on a few milliseconds late, once it knows that no
// auto-repeated press belongs to it.
bool wait_for_state(const AppMainWindow& w, TimerState state) {
    QElapsedTimer waited;
    waited.start();
    while (w.logic->state() != state && waited.elapsed() < 2000) QTest::qWait(5);
    return w.logic->state() == state;
}

void send_space(QWidget* target, QEvent::Type type, std::uint64_t timestamp_ms) {
    QKeyEvent event(type, Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "));
    event.setTimestamp(timestamp_ms);
    QApplication::sendEvent(target, &event);
}

TEST_F(MainWindowTest, space_drives_the_timer_only_on_the_timer_tab) {
    AppMainWindow& w = make_window();
    w.show();
    QApplication::setActiveWindow(&w);
    w.logic->set_mode(TimerMode::WCA_INSPECTION);
    w.logic->generate_new_scramble();
    // The scramble comes from the resident scramble thread.
    QElapsedTimer waited;
    waited.start();
    while (w.logic->current_scramble().empty() && waited.elapsed() < 10000) QTest::qWait(10);
    ASSERT_FALSE(w.logic->current_scramble().empty());

    w.tabs->setCurrentWidget(w.tab_visualizer);
    QTest::keyPress(w.tabs, Qt::Key_Space);
    QTest::keyRelease(w.tabs, Qt::Key_Space);
    EXPECT_EQ(w.logic->state(), TimerState::IDLE);

    auto* field = new QLineEdit(w.tab_timer);
    w.tabs->setCurrentWidget(w.tab_timer);
    field->setFocus();
    QTest::keyClick(field, Qt::Key_Space);
    EXPECT_EQ(w.logic->state(), TimerState::IDLE);
    EXPECT_EQ(field->text(), QStringLiteral(" "));

    w.tabs->setFocus();
    QTest::qWait(30);  // a press right after a release would continue a held key
    QTest::keyPress(w.tabs, Qt::Key_Space);
    QTest::keyRelease(w.tabs, Qt::Key_Space);
    EXPECT_TRUE(wait_for_state(w, TimerState::INSPECTION));
}

TEST_F(MainWindowTest, a_timed_solve_through_the_key_filter_is_stored_and_listed) {
    AppMainWindow& w = make_window();
    w.show();
    QApplication::setActiveWindow(&w);
    w.logic->set_mode(TimerMode::NO_INSPECTION);
    QElapsedTimer waited;
    waited.start();
    while (w.logic->current_scramble().empty() && waited.elapsed() < 10000) QTest::qWait(10);
    ASSERT_FALSE(w.logic->current_scramble().empty());
    const std::string scramble = w.logic->current_scramble();
    const int rows_before = w.tab_timer->session_manager()->current_model()->rowCount();

    w.tabs->setFocus();
    QTest::keyPress(w.tabs, Qt::Key_Space);
    EXPECT_EQ(w.logic->state(), TimerState::HOLDING);
    QTest::qWait(600);  // past the 0.3 s hold, the tick turns the state to ready
    EXPECT_EQ(w.logic->state(), TimerState::READY);
    QTest::keyRelease(w.tabs, Qt::Key_Space);
    EXPECT_TRUE(wait_for_state(w, TimerState::RUNNING));
    QTest::qWait(30);
    QTest::keyPress(w.tabs, Qt::Key_Space);
    EXPECT_EQ(w.logic->state(), TimerState::FINISHED);
    QTest::keyRelease(w.tabs, Qt::Key_Space);

    const auto solves = w.db_timer->get_all_solves();
    ASSERT_EQ(solves.size(), 1u);
    EXPECT_EQ(solves[0].scramble, scramble);
    EXPECT_EQ(solves[0].session_name, w.logic->current_session_name);
    EXPECT_GE(solves[0].time_ms, 20);
    EXPECT_EQ(w.tab_timer->session_manager()->current_model()->rowCount(), rows_before + 1);
    EXPECT_TRUE(w.tab_stats->needs_update());
}

TEST_F(MainWindowTest, unflagged_repeat_pairs_of_a_held_space_neither_start_nor_stop_the_solve) {
    AppMainWindow& w = make_window();
    w.show();
    QApplication::setActiveWindow(&w);
    w.logic->set_mode(TimerMode::WCA_INSPECTION);
    QElapsedTimer waited;
    waited.start();
    while (w.logic->current_scramble().empty() && waited.elapsed() < 10000) QTest::qWait(10);
    ASSERT_FALSE(w.logic->current_scramble().empty());
    w.tabs->setFocus();

    // X event times in ms, as the server stamps them; an auto-repeat pair shares one.
    std::uint64_t t = 500000;
    send_space(w.tabs, QEvent::KeyPress, t);
    send_space(w.tabs, QEvent::KeyRelease, t += 80);
    ASSERT_TRUE(wait_for_state(w, TimerState::INSPECTION));
    QTest::qWait(50);
    send_space(w.tabs, QEvent::KeyPress, t += 1000);
    EXPECT_EQ(w.logic->state(), TimerState::HOLDING);
    QTest::qWait(450);
    ASSERT_EQ(w.logic->state(), TimerState::READY);
    // Still held: pairs 40 ms apart, none flagged as auto-repeat.
    for (int i = 0; i < 5; ++i) {
        t += 40;
        send_space(w.tabs, QEvent::KeyRelease, t);
        send_space(w.tabs, QEvent::KeyPress, t);
        QTest::qWait(40);
        EXPECT_EQ(w.logic->state(), TimerState::READY);
    }
    // The real release starts the solve, counted from the moment it came.
    QElapsedTimer held;
    held.start();
    send_space(w.tabs, QEvent::KeyRelease, t += 40);
    EXPECT_TRUE(wait_for_state(w, TimerState::RUNNING));
    QTest::qWait(300);
    const std::int64_t expected = held.elapsed();
    send_space(w.tabs, QEvent::KeyPress, t += 300);
    EXPECT_EQ(w.logic->state(), TimerState::FINISHED);
    send_space(w.tabs, QEvent::KeyRelease, t += 60);

    const auto solves = w.db_timer->get_all_solves();
    ASSERT_EQ(solves.size(), 1u);
    EXPECT_GE(solves[0].time_ms, expected - 5);
    EXPECT_LE(solves[0].time_ms, expected + 5);
}

TEST_F(MainWindowTest, a_held_space_acts_once_on_the_graphic_mode_tab) {
    AppMainWindow& w = make_window();
    w.show();
    QApplication::setActiveWindow(&w);
    VisualizerTab* tab = w.tab_visualizer;
    w.tabs->setCurrentWidget(tab);
    tab->setFocus();
    const TimedSolveSession& session = *test::part<TimedSolveSession>(*tab, "timed_solve_session");
    test::shown_solve(*tab).generate_scramble_auto();
    QElapsedTimer waited;
    waited.start();
    while (session.state() != TimeAttackState::SCRAMBLED && waited.elapsed() < 10000) QTest::qWait(10);
    ASSERT_EQ(session.state(), TimeAttackState::SCRAMBLED);
    auto move = [tab] {
        QTest::keyClick(tab, Qt::Key_I);  // R: starts the clock
    };
    move();
    ASSERT_EQ(session.state(), TimeAttackState::RUNNING);

    // Space ("reset") restarts the scramble once; a move while it is still held starts the
    // clock again, and the auto-repeat pairs of the held key, unflagged, change nothing.
    std::uint64_t t = 700000;
    send_space(tab, QEvent::KeyPress, t);
    EXPECT_EQ(session.state(), TimeAttackState::SCRAMBLED);
    move();
    ASSERT_EQ(session.state(), TimeAttackState::RUNNING);
    t += 660;
    for (int i = 0; i < 3; ++i, t += 40) {
        send_space(tab, QEvent::KeyRelease, t);
        send_space(tab, QEvent::KeyPress, t);
        EXPECT_EQ(session.state(), TimeAttackState::RUNNING);
    }
    send_space(tab, QEvent::KeyRelease, t);
    QTest::qWait(50);
    // A new press is a new action.
    send_space(tab, QEvent::KeyPress, t + 300);
    EXPECT_EQ(session.state(), TimeAttackState::SCRAMBLED);
    send_space(tab, QEvent::KeyRelease, t + 380);
}

TEST_F(MainWindowTest, stats_tab_reloads_lazily) {
    AppMainWindow& w = make_window();
    w.show();
    StatCalcThread* thread = &w.tab_stats->statistics_thread();
    EXPECT_EQ(thread->generation(), 0u);  // nothing is loaded before the tab is shown
    EXPECT_TRUE(w.tab_graphic_stats->needs_update());
    w.tabs->setCurrentIndex(1);
    const std::uint64_t first = thread->generation();
    EXPECT_GT(first, 0u);  // first load
    EXPECT_TRUE(w.tab_stats->initial_load_done());
    // The graphic sub-tab loads with it, though the normal one is shown.
    EXPECT_FALSE(w.tab_graphic_stats->needs_update());
    EXPECT_TRUE(w.tab_graphic_stats->current_solves().empty());
    w.tabs->setCurrentIndex(0);
    w.db_replay->add_graphic_solve(12345);
    w.tabs->setCurrentIndex(1);
    EXPECT_EQ(thread->generation(), first);  // nothing flagged
    EXPECT_TRUE(w.tab_graphic_stats->current_solves().empty());
    w.tabs->setCurrentIndex(0);
    w.mark_stats_needs_update();
    w.mark_graphic_stats_needs_update();
    w.tabs->setCurrentIndex(1);
    EXPECT_GT(thread->generation(), first);
    EXPECT_FALSE(w.tab_stats->needs_update());
    EXPECT_FALSE(w.tab_graphic_stats->needs_update());
    EXPECT_EQ(w.tab_graphic_stats->current_solves().size(), 1u);
}

// An edit in the Stats tab's log changes stored solves; the window has the timer tab read them again.
TEST_F(MainWindowTest, edits_in_the_stats_log_reach_the_timer_tab) {
    AppMainWindow& w = make_window();
    w.show();
    w.tabs->setCurrentIndex(1);
    const int rows_before = w.tab_timer->session_manager()->current_model()->rowCount();
    SolveData solve;
    solve.timestamp = 1700000000.0;
    solve.time_ms = 12345;
    solve.scramble = "R U";
    solve.session_name = w.logic->current_session_name;
    w.db_timer->add_solve(solve);
    EXPECT_EQ(w.tab_timer->session_manager()->current_model()->rowCount(), rows_before);
    emit w.tab_stats->solves_edited();
    EXPECT_EQ(w.tab_timer->session_manager()->current_model()->rowCount(), rows_before + 1);
}

TEST_F(MainWindowTest, csv_export_and_import_through_the_prompts) {
    AppMainWindow& w = make_window();
    ScriptedPrompts prompts;
    SolveData solve;
    solve.timestamp = 1700000000.0;
    solve.time_ms = 12345;
    solve.scramble = "R U";
    w.db_timer->add_solve(solve);

    const QString csv = _dir.file(QStringLiteral("out.csv"));
    prompts.answer(csv);
    w._export_csv();
    EXPECT_EQ(prompts.last().kind, QStringLiteral("information"));
    EXPECT_EQ(prompts.last().title, QStringLiteral("Export Complete"));
    EXPECT_EQ(prompts.last().text,
              QStringLiteral("Exported to: %1\n\nFormat: csTimer compatible (semicolon-separated)").arg(csv));

    prompts.clear();
    prompts.answer(_dir.file(QStringLiteral("missing_dir/out.csv")));
    w._export_csv();
    EXPECT_EQ(prompts.last().title, QStringLiteral("Export Failed"));
    EXPECT_EQ(prompts.last().text, QStringLiteral("Failed to export CSV file."));

    prompts.clear();
    prompts.answer(csv);
    prompts.answer(QStringLiteral("Imported"));
    w._import_csv();
    EXPECT_EQ(prompts.last().title, QStringLiteral("Import Complete"));
    EXPECT_EQ(prompts.last().text,
              QStringLiteral("Successfully imported 1 solves into session 'Imported'.\n"
                             "1件のソルブをセッション 'Imported' にインポートしました。"));
    EXPECT_EQ(w.tab_timer->session_manager()->current_tab_name(), QStringLiteral("Imported"));
    EXPECT_TRUE(w.tab_stats->needs_update());

    prompts.clear();
    _dir.write_file(QStringLiteral("empty.csv"), "");
    prompts.answer(_dir.file(QStringLiteral("empty.csv")));
    prompts.answer(QStringLiteral("Imported"));
    w._import_csv();
    EXPECT_EQ(prompts.last().title, QStringLiteral("Import Failed"));
    EXPECT_EQ(w.tab_timer->session_manager()->find_tab(QStringLiteral("Imported")) >= 0, true);

    // Cancelled dialogs do nothing.
    prompts.clear();
    w._import_csv();
    ASSERT_EQ(prompts.shown().size(), 1u);
    prompts.clear();
    prompts.answer(csv);
    prompts.answer(QString());
    w._import_csv();
    EXPECT_EQ(prompts.shown().size(), 2u);
}

// A CSV import larger than the tabs' first load: once the full load has run, the new
// session's tab lists and counts every imported row, numbered from the newest down.
TEST_F(MainWindowTest, a_large_csv_import_lists_and_counts_every_row_without_a_restart) {
    AppMainWindow& w = make_window();
    w.show();
    constexpr int ROWS = 5000;  // well past the newest solves the tabs load first
    QByteArray text("No.;Time;Comment;Scramble;Date;P.\r\n");
    const QDateTime first(QDate(2025, 1, 16), QTime(8, 0), Qt::UTC);
    for (int i = 0; i < ROWS; ++i)
        text += QByteArray::number(i + 1) + ";12.345;;R U R' U';" +
                first.addSecs(i).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")).toLatin1() + ";\r\n";
    _dir.write_file(QStringLiteral("big.csv"), text);
    ScriptedPrompts prompts;
    prompts.answer(_dir.file(QStringLiteral("big.csv")));
    prompts.answer(QStringLiteral("Imported"));
    w._import_csv();
    ASSERT_EQ(prompts.last().title, QStringLiteral("Import Complete"));
    ASSERT_EQ(w.db_timer->solves().count_session_solves("Imported"), ROWS);

    SessionTabManager* sessions = w.tab_timer->session_manager();
    ASSERT_EQ(sessions->current_tab_name(), QStringLiteral("Imported"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return w.tab_timer->session_manager()->full_load_done(); }, 20000));
    sessions = w.tab_timer->session_manager();
    ASSERT_EQ(sessions->current_tab_name(), QStringLiteral("Imported"));
    SolveTableModel* model = sessions->current_model();
    ASSERT_NE(model, nullptr);
    EXPECT_EQ(model->rowCount(), ROWS);
    EXPECT_EQ(model->index(0, 0).data().toString(), QString::number(ROWS));
    EXPECT_EQ(model->index(ROWS - 1, 0).data().toString(), QStringLiteral("1"));
    const QString panel = w.tab_timer->txt_stats()->text();
    EXPECT_TRUE(panel.contains(QStringLiteral("1000 (of %1)").arg(ROWS))) << panel.toStdString();
}

// Deleting every timer solve from the Data Management dialog empties every session
// tab at once and after the full load, and leaves no solve of the old file in the
// panel. The open tabs themselves stay: the tab state restores them with or without
// solves, and an empty one closes without a question.
TEST_F(MainWindowTest, deleting_every_solve_empties_the_session_tabs_and_keeps_them_open) {
    AppMainWindow& w = make_window();
    w.show();
    std::vector<BulkSolveRow> rows(1500);
    for (std::size_t i = 0; i < rows.size(); ++i) {
        rows[i].timestamp = 1'600'000'000.0 + static_cast<double>(i);
        rows[i].time_ms = 10000;
        rows[i].session_name = i % 2 == 0 ? "Benchmark" : "Main";
        rows[i].cube_size = 3;
    }
    ASSERT_EQ(w.db_timer->bulk_insert_solves(rows), 1500);
    w.tab_timer->reload_all_data();
    ASSERT_TRUE(w.tab_timer->add_session_by_name(QStringLiteral("Benchmark")));
    ASSERT_TRUE(QTest::qWaitFor([&] { return w.tab_timer->session_manager()->full_load_done(); }, 20000));
    ASSERT_EQ(w.tab_timer->session_manager()->current_model()->rowCount(), 750);

    ScriptedPrompts prompts;
    prompts.answer(int(QMessageBox::Yes));
    prompts.answer(QStringLiteral("DELETE"));
    QTimer::singleShot(0, &w, [&] {
        auto* dialog = qobject_cast<DataManagementDialog*>(QApplication::activeModalWidget());
        if (!dialog) return;
        dialog->btn_delete_all->click();
        dialog->close();
    });
    w.tools_menu->actions().at(1)->trigger();
    ASSERT_FALSE(prompts.shown().empty());
    EXPECT_EQ(prompts.last().text, QStringLiteral("All data has been deleted."));
    EXPECT_EQ(w.db_timer->get_solve_count(), 0);

    auto check_tabs = [&](const char* when) {
        SCOPED_TRACE(when);
        SessionTabManager* sessions = w.tab_timer->session_manager();
        QStringList names;
        for (int i = 0; i < sessions->tabs->count(); ++i) {
            names << sessions->tab_name(i);
            ASSERT_NE(sessions->model_at(i), nullptr);
            EXPECT_EQ(sessions->model_at(i)->rowCount(), 0) << sessions->tab_name(i).toStdString();
        }
        EXPECT_EQ(names, (QStringList{QStringLiteral("Cumulative"), QStringLiteral("Benchmark")}));
        EXPECT_EQ(sessions->current_tab_name(), QStringLiteral("Benchmark"));
        EXPECT_TRUE(w.tab_timer->txt_stats()->text().contains(QStringLiteral("No Data")))
            << w.tab_timer->txt_stats()->text().toStdString();
    };
    check_tabs("at once");
    ASSERT_TRUE(QTest::qWaitFor([&] { return w.tab_timer->session_manager()->full_load_done(); }, 20000));
    check_tabs("after the full load");
}

TEST_F(MainWindowTest, benchmark_run_from_the_menu_reloads_the_tabs_and_opens_its_session) {
    AppMainWindow& w = make_window();
    ScriptedPrompts prompts;
    // A graphic solve the page has not read yet: the reload after the run shows it.
    w.db_replay->add_graphic_solve(12345);
    QTimer::singleShot(0, &w, [&] {
        auto* dialog = qobject_cast<BenchmarkDialog*>(QApplication::activeModalWidget());
        if (!dialog) return;
        EXPECT_EQ(dialog->db_replay, w.db_replay.get());
        dialog->spin_count->setValue(150);
        dialog->edit_session->setText(QStringLiteral("Bench Run"));
        prompts.answer(int(QMessageBox::Yes));
        dialog->btn_generate->click();
        EXPECT_TRUE(QTest::qWaitFor([&] { return !dialog->is_running(); }, 60000));
        dialog->close();
    });
    w.tools_menu->actions().at(0)->trigger();
    EXPECT_EQ(prompts.last().title, QStringLiteral("Complete"));
    EXPECT_EQ(w.db_timer->solves().count_session_solves("Bench Run"), 150);
    EXPECT_EQ(w.tab_timer->session_manager()->current_tab_name(), QStringLiteral("Bench Run"));
    EXPECT_EQ(w.tab_timer->session_manager()->current_model()->rowCount(), 150);
    EXPECT_FALSE(w.tab_graphic_stats->needs_update());
    EXPECT_EQ(w.tab_graphic_stats->current_solves().size(), 1u);
}

TEST_F(MainWindowTest, solves_kept_in_memory_are_exported_and_offered_for_export_at_close) {
    AppMainWindow& w = make_window();
    ScriptedPrompts prompts;
    SolveData stored{std::nullopt, 1700000000.0, 11111, "R U", Penalty::NONE, "Main", 3};
    ASSERT_TRUE(w.logic->store_solve(stored));
    test::make_fail(*test::gui_connection(*w.db_timer), "solves", "INSERT");
    SolveData kept{std::nullopt, 1700000100.0, 22222, "F2", Penalty::NONE, "Main", 3};
    testing::internal::CaptureStdout();
    EXPECT_FALSE(w.logic->store_solve(kept));
    testing::internal::GetCapturedStdout();

    const QString csv = _dir.file(QStringLiteral("kept.csv"));
    prompts.answer(csv);
    w._export_csv();
    EXPECT_EQ(prompts.last().title, QStringLiteral("Export Complete"));
    const QByteArray exported = _dir.read_file(QStringLiteral("kept.csv"));
    EXPECT_TRUE(exported.contains("1;11.111;")) << exported.toStdString();
    EXPECT_TRUE(exported.contains("2;22.222;[Main][3x3];F2;")) << exported.toStdString();

    // Still refused at close: the user is asked before the kept solve is gone.
    prompts.clear();
    const QString at_close = _dir.file(QStringLiteral("at_close.csv"));
    prompts.answer(0);  // Export to CSV...
    prompts.answer(at_close);
    testing::internal::CaptureStdout();
    w.close();
    const std::string out = testing::internal::GetCapturedStdout();
    ASSERT_GE(prompts.shown().size(), 2u);
    EXPECT_EQ(prompts.shown()[0].kind, QStringLiteral("choice"));
    EXPECT_EQ(prompts.shown()[0].title, QStringLiteral("Unsaved Solves"));
    EXPECT_TRUE(prompts.shown()[0].text.startsWith(QStringLiteral("1 solve(s) could not be saved to %1:\nboom")
                                                       .arg(w.db_timer->DB_FILENAME())))
        << prompts.shown()[0].text.toStdString();
    EXPECT_TRUE(_dir.read_file(QStringLiteral("at_close.csv")).contains("2;22.222;"));
    EXPECT_NE(out.find("[Storage] 1 unsaved solve(s) were not stored at close."), std::string::npos) << out;
}

// Closing the window during a running solve asks first: Cancel keeps the window and the
// solve running; "Stop and Keep" (the first button) stores the solve and then closes.
TEST_F(MainWindowTest, a_close_during_a_running_solve_asks_and_keeps_the_solve) {
    AppMainWindow& w = make_window();
    w.show();
    ScriptedPrompts prompts;
    ASSERT_TRUE(QTest::qWaitFor([&] { return !w.logic->current_scramble().empty(); }, 20000));
    w.logic->set_mode(TimerMode::NO_INSPECTION);
    w.logic->hold_duration_ms = 0;
    w.logic->on_key_press();
    w.logic->_on_tick();
    w.logic->on_key_release();
    ASSERT_EQ(w.logic->state(), TimerState::RUNNING);

    prompts.answer(2);  // Cancel
    EXPECT_FALSE(w.close());
    EXPECT_TRUE(w.isVisible());
    ASSERT_EQ(prompts.shown().size(), 1u);
    EXPECT_EQ(prompts.last().title, QString::fromUtf8("ソルブ計測中"));  // the window speaks Japanese
    EXPECT_EQ(w.logic->state(), TimerState::RUNNING);

    prompts.answer(0);  // Stop and Keep
    EXPECT_TRUE(w.close());
    EXPECT_EQ(prompts.shown().size(), 2u);
    DatabaseManager reopened(DB_FILENAME_TIMER(), "timer");
    EXPECT_EQ(reopened.get_all_solves().size(), 1u);
}

TEST_F(MainWindowTest, solves_kept_in_memory_are_stored_at_close_when_the_file_takes_them_again) {
    AppMainWindow& w = make_window();
    ScriptedPrompts prompts;
    test::make_fail(*test::gui_connection(*w.db_timer), "solves", "INSERT");
    SolveData kept{std::nullopt, 1700000100.0, 22222, "F2", Penalty::NONE, "Main", 3};
    testing::internal::CaptureStdout();
    EXPECT_FALSE(w.logic->store_solve(kept));
    testing::internal::GetCapturedStdout();
    test::gui_connection(*w.db_timer)->exec("DROP TRIGGER fail_solves_INSERT");
    w.close();
    EXPECT_TRUE(prompts.shown().empty());
    DatabaseManager reopened(DB_FILENAME_TIMER(), "timer");
    ASSERT_EQ(reopened.get_all_solves().size(), 1u);
    EXPECT_EQ(reopened.get_all_solves()[0].time_ms, 22222);
}

TEST_F(MainWindowTest, timer_database_cleanup_reports_sizes) {
    AppMainWindow& w = make_window();
    std::vector<BulkSolveRow> rows;
    for (int i = 0; i < 20000; ++i) {
        BulkSolveRow r;
        r.timestamp = 1700000000.0 + i;
        r.time_ms = 10000 + i;
        r.scramble = std::string(60, 'R');
        r.session_name = "Main";
        r.cube_size = 3;
        rows.push_back(r);
    }
    w.db_timer->bulk_insert_solves(rows);
    w.db_timer->delete_all_solves();

    ScriptedPrompts prompts;
    prompts.answer(static_cast<int>(QMessageBox::Yes));
    w._clean_database(true);
    ASSERT_EQ(prompts.shown().size(), 2u);
    EXPECT_EQ(prompts.shown()[0].title, QStringLiteral("Confirm"));
    EXPECT_TRUE(prompts.shown()[0].text.startsWith(QStringLiteral("Clean the timer database (%1)?\n\nCurrent size (incl. WAL): ")
                                                       .arg(DB_FILENAME_TIMER())));
    const auto& done = prompts.shown()[1];
    EXPECT_EQ(done.title, QStringLiteral("Complete"));
    const QStringList lines = done.text.split(QLatin1Char('\n'));
    ASSERT_EQ(lines.size(), 5);
    EXPECT_EQ(lines[0], QStringLiteral("Timer database cleaned successfully!"));
    auto mb = [](const QString& line, const char* label) {
        EXPECT_TRUE(line.startsWith(QString::fromLatin1(label))) << line.toStdString();
        return line.section(QLatin1Char(' '), 1, 1).toDouble();
    };
    const double before = mb(lines[2], "Before: ");
    const double after = mb(lines[3], "After: ");
    const double saved = mb(lines[4], "Saved: ");
    EXPECT_GT(before, after);
    EXPECT_NEAR(saved, before - after, 0.011);
    // The handles stay usable.
    EXPECT_EQ(w.db_timer->get_solve_count(), 0);

    prompts.clear();
    prompts.answer(static_cast<int>(QMessageBox::No));
    w._clean_database(false);
    ASSERT_EQ(prompts.shown().size(), 1u);
    EXPECT_TRUE(prompts.last().text.startsWith(QStringLiteral("Clean the replay database (")));
}

// A worker thread that ends a while after it is asked to, and records what happened.
class SlowWorker final : public StoppableWorker {
public:
    SlowWorker(std::string name, std::vector<std::string>& log, int linger_ms)
        : _name(std::move(name)), _log(log), _linger_ms(linger_ms) {
        _thread = std::thread([this] {
            while (!_stop) std::this_thread::sleep_for(std::chrono::milliseconds(1));
            std::this_thread::sleep_for(std::chrono::milliseconds(_linger_ms));
            _running = false;
        });
    }
    ~SlowWorker() override {
        // The window must have waited for the thread before anything it uses goes away.
        EXPECT_FALSE(_running) << _name;
        _stop = true;
        _thread.join();
    }
    bool is_running() const override { return _running; }
    void request_stop() override {
        _log.push_back("stop:" + _name);
        _stop = true;
    }
    bool wait(int timeout_ms) override {
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
        while (_running && (timeout_ms < 0 || std::chrono::steady_clock::now() < until))
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        return !_running;
    }

private:
    std::string _name;
    std::vector<std::string>& _log;
    int _linger_ms;
    std::atomic<bool> _stop{false};
    std::atomic<bool> _running{true};
    std::thread _thread;
};

TEST_F(MainWindowTest, shutdown_runs_in_order_and_waits_for_every_worker) {
    std::vector<std::string> log;
    {
        SlowWorker visualizer("visualizer_scramble", log, 0);
        // Outlives its bounded wait by far, so that a loaded machine still sees it running at the
        // final clean-up.
        SlowWorker stats("stats_thread", log, 1500);
        SlowWorker cross("cross_builder", log, 0);
        AppMainWindow& w = make_window();
        AppMainWindow::ShutdownParts parts;
        parts.visualizer_scramble = &visualizer;
        parts.stats_thread = &stats;
        parts.cross_builder = &cross;
        parts.worker_wait_ms = 20;
        parts.trace = [&log](const std::string& step) { log.push_back(step); };
        w.set_shutdown_parts_for_tests(parts);

        w.close();
        EXPECT_FALSE(w.db_timer->is_open());
        EXPECT_FALSE(w.db_replay->is_open());
        EXPECT_TRUE(w.db->is_open());
        EXPECT_EQ(SettingsManager::instance().open_tabs, std::vector<std::string>{});
        w._final_cleanup();
        EXPECT_FALSE(stats.is_running());
        _window.reset();
    }
    EXPECT_EQ(log, (std::vector<std::string>{"save_settings", "stop_timer_scramble", "save_session_tabs",
                                             "stop_visualizer_scramble", "stop:visualizer_scramble",
                                             "abort_stats_thread", "stop:stats_thread", "abort_cross_builder",
                                             "stop:cross_builder", "disconnect_online", "close_databases",
                                             // the final clean-up's one more bounded wait
                                             "stop:stats_thread", "final_cleanup_done"}));
}

TEST_F(MainWindowTest, settings_tab_is_refreshed_when_shown_and_its_change_re_themes) {
    AppMainWindow& w = make_window();
    SettingsManager::instance().theme_name = "ocean_blue";
    Q_EMIT w.tab_settings->settings_changed();
    EXPECT_TRUE(w.tabs->styleSheet().contains(QStringLiteral("#3a5575")));
    EXPECT_EQ(QApplication::palette().color(QPalette::Window), QColor(QStringLiteral("#263850")));
    SettingsManager::instance().theme_name = "no_such_theme";
    Q_EMIT w.tab_settings->settings_changed();
    EXPECT_TRUE(w.tabs->styleSheet().isEmpty());
    EXPECT_EQ(QApplication::palette().color(QPalette::Window), QColor(30, 30, 30));

    // Changed outside the tab, then the tab is made current: its theme buttons follow, and
    // the button that changes re-themes the window as a click on it would.
    SettingsManager::instance().theme_name = "forest_green";
    w.tabs->setCurrentWidget(w.tab_settings);
    auto* forest = w.tab_settings->findChild<QAbstractButton*>(QStringLiteral("radio_theme_forest_green"));
    ASSERT_NE(forest, nullptr);
    EXPECT_TRUE(forest->isChecked());
    EXPECT_EQ(w.tabs->styleSheet(), main_tabs_style(theme_colors("forest_green")));

    // A click on a theme button reaches the window through the settings object.
    auto* light = w.tab_settings->findChild<QAbstractButton*>(QStringLiteral("radio_theme_light"));
    ASSERT_NE(light, nullptr);
    light->click();
    EXPECT_EQ(SettingsManager::instance().theme_name, "light");
    EXPECT_TRUE(w.tabs->styleSheet().isEmpty());
    EXPECT_EQ(QApplication::palette().color(QPalette::Window), theme_palette("light").color(QPalette::Window));
}

// The puzzle pages' colours and gaps reach the Timer tab's live views through the one
// announcement the window listens to.
TEST_F(MainWindowTest, puzzle_page_changes_reach_the_timer_tabs_views) {
    AppMainWindow& w = make_window();
    ScriptedPrompts prompts;
    auto button = [&](const QString& name) {
        auto* b = w.tab_settings->findChild<QAbstractButton*>(name);
        EXPECT_NE(b, nullptr) << name.toStdString();
        return b;
    };
    Cube3DCanvas* cube = w.tab_timer->cube_canvas();
    prompts.answer(QColor(0x11, 0x22, 0x33));
    button(QStringLiteral("btn_color_cube_R"))->click();
    EXPECT_EQ(cube->model.get_sticker('R', 0, 0), "#112233");

    const auto width = [](const Cube3DCanvas* view) {
        const auto& v = view->base_stickers.front().verts;
        return std::hypot(v[1].x - v[0].x, v[1].y - v[0].y, v[1].z - v[0].z);
    };
    const double before = width(cube);
    w.tab_settings->findChild<QDoubleSpinBox*>(QStringLiteral("spin_piece_gap_cube"))->setValue(0.2);
    EXPECT_NEAR(width(cube), before * 0.8, 1e-9);

    Puzzle3DCanvas* special = w.tab_timer->puzzle_canvas();
    const std::string type = special->puzzle_type();
    prompts.answer(QColor(0x44, 0x55, 0x66));
    button(QStringLiteral("btn_color_%1_F").arg(QString::fromStdString(type)))->click();
    bool drawn = false;
    for (const RenderFace& f : special->render_faces()) drawn = drawn || f.color == "#445566";
    EXPECT_TRUE(drawn) << type;
}

// Each theme gives the themed widgets of every tab these exact style sheets. The theme is
// changed through the Settings tab, as the user does it; each row follows the one above,
// so the online-count label under a coloured theme keeps what the theme before it set.
TEST_F(MainWindowTest, every_theme_styles_the_widgets_of_every_tab) {
    struct Case {
        const char* theme;
        const char* scramble;
        const char* time;
        const char* stats;
        const char* dim;
        const char* status;
        const char* session_table;
        const char* main_tabs;
        const char* sub_tabs;
        const char* lists;
        const char* online_count;
    };
    const char* dark_table =
        "QTableView { background-color: #1e1e1e; color: white; gridline-color: #444; }"
        " QTableView::item:selected { background-color: #0078d7; color: white; }"
        " QHeaderView::section { background-color: #333; color: white; border: 1px solid #444; }";
    const char* light_table =
        "QTableView { background-color: white; color: black; gridline-color: #ccc; }"
        " QTableView::item:selected { background-color: #0078d7; color: white; }"
        " QHeaderView::section { background-color: #f0f0f0; color: black; border: 1px solid #ccc; }";
    const char* dark_lists =
        "QListWidget { font-size: 11px; } QListWidget::item { padding: 2px 4px; }"
        " QListWidget::item:hover { background-color: #444466; }";
    const char* dark_count = "font-size: 12px; font-weight: bold; color: #55FF55; padding: 2px 4px;";
    const char* light_count = "font-size: 12px; font-weight: bold; color: #228B22; padding: 2px 4px;";
    const Case cases[] = {
        {"light", "color: #000;", "color: black;",
         "background: white; padding: 10px; border-radius: 0px; color: #333;", "color: #666;",
         "color: #666; font-size: 16px;", light_table, "", "",
         "QListWidget { font-size: 11px; background-color: #ffffff; color: #333; }"
         " QListWidget::item { padding: 2px 4px; } QListWidget::item:hover { background-color: #e0e0f0; }",
         light_count},
        {"ocean_blue", "color: #c8ddf5;", "color: #e0ecf8;",
         "background: #263850; padding: 10px; border-radius: 0px; color: #e0ecf8;", "color: #90b0d0;",
         "color: #90b0d0; font-size: 16px;", dark_table,
         "QTabWidget::pane { border: 1px solid #4a6888; background-color: #223248; }"
         " QTabBar::tab { background-color: #3a5575; color: #c0d8f0; padding: 6px 12px; border: 1px solid #4a6888;"
         " border-bottom: none; margin-right: 2px; }"
         " QTabBar::tab:selected { background-color: #223248; color: #e0ecf8; border-bottom: 1px solid #223248; }"
         " QTabBar::tab:hover { background-color: #4a6888; }",
         "QTabWidget::pane { border: 1px solid #4a6888; background-color: #223248; }"
         " QTabBar::tab { background-color: #3a5575; color: #c0d8f0; padding: 4px 10px; border: 1px solid #4a6888;"
         " border-bottom: none; margin-right: 1px; }"
         " QTabBar::tab:selected { background-color: #223248; color: #e0ecf8; }"
         " QTabBar::tab:hover { background-color: #4a6888; }",
         "QListWidget { font-size: 11px; background-color: #223248; color: #e0ecf8; }"
         " QListWidget::item { padding: 2px 4px; } QListWidget::item:hover { background-color: #3d5e80; }",
         light_count},
        {"dark", "color: #DDD;", "color: white;",
         "background: #222; padding: 10px; border-radius: 0px; color: white;", "color: #888;",
         "color: #888; font-size: 16px;", dark_table, "", "", dark_lists, dark_count},
        {"midnight_purple", "color: #dcc8f0;", "color: #ece0f8;",
         "background: #302840; padding: 10px; border-radius: 0px; color: #ece0f8;", "color: #b098c8;",
         "color: #b098c8; font-size: 16px;", dark_table,
         "QTabWidget::pane { border: 1px solid #5e4a7a; background-color: #2a2438; }"
         " QTabBar::tab { background-color: #4e3d68; color: #d4c0e8; padding: 6px 12px; border: 1px solid #5e4a7a;"
         " border-bottom: none; margin-right: 2px; }"
         " QTabBar::tab:selected { background-color: #2a2438; color: #ece0f8; border-bottom: 1px solid #2a2438; }"
         " QTabBar::tab:hover { background-color: #5e4a7a; }",
         "QTabWidget::pane { border: 1px solid #5e4a7a; background-color: #2a2438; }"
         " QTabBar::tab { background-color: #4e3d68; color: #d4c0e8; padding: 4px 10px; border: 1px solid #5e4a7a;"
         " border-bottom: none; margin-right: 1px; }"
         " QTabBar::tab:selected { background-color: #2a2438; color: #ece0f8; }"
         " QTabBar::tab:hover { background-color: #5e4a7a; }",
         "QListWidget { font-size: 11px; background-color: #2a2438; color: #ece0f8; }"
         " QListWidget::item { padding: 2px 4px; } QListWidget::item:hover { background-color: #5a4278; }",
         dark_count},
        {"no_such_theme", "color: #DDD;", "color: white;",
         "background: #222; padding: 10px; border-radius: 0px; color: white;", "color: #888;",
         "color: #888; font-size: 16px;", dark_table, "", "", dark_lists, dark_count},
    };
    AppMainWindow& w = make_window();
    auto sheet = [&w](const char* name) {
        auto* widget = w.findChild<QWidget*>(QString::fromLatin1(name));
        EXPECT_NE(widget, nullptr) << name;
        return widget ? widget->styleSheet().toStdString() : std::string();
    };
    auto* sessions = w.tab_timer->findChild<SessionTabManager*>();
    ASSERT_NE(sessions, nullptr);
    ASSERT_GT(sessions->tabs->count(), 0);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.theme);
        SettingsManager::instance().theme_name = c.theme;
        Q_EMIT w.tab_settings->settings_changed();
        EXPECT_EQ(sheet("lbl_scramble"), c.scramble);
        EXPECT_EQ(sheet("lbl_time"), c.time);
        // Both the Timer tab and the Stats tab have a panel of that name.
        EXPECT_EQ(w.tab_timer->findChild<QWidget*>(QStringLiteral("txt_stats"))->styleSheet().toStdString(), c.stats);
        EXPECT_EQ(sheet("lbl_scramble_type"), c.dim);
        // The Graphic Mode tab has a reverse-scramble label of the same name, styled its own way.
        EXPECT_EQ(w.tab_timer->findChild<QWidget*>(QStringLiteral("lbl_rev_scramble"))->styleSheet().toStdString(),
                  c.dim);
        EXPECT_EQ(sheet("lbl_status"), c.status);
        for (int i = 0; i < sessions->tabs->count(); ++i)
            EXPECT_EQ(sessions->tabs->widget(i)->styleSheet().toStdString(), c.session_table) << i;
        EXPECT_EQ(w.tabs->styleSheet().toStdString(), c.main_tabs);
        EXPECT_EQ(w.stats_sub_tabs->styleSheet().toStdString(), c.sub_tabs);
        EXPECT_EQ(sheet("user_list"), c.lists);
        EXPECT_EQ(sheet("friend_list"), c.lists);
        EXPECT_EQ(sheet("online_count_label"), c.online_count);
    }
}

// The themed widgets of the Stats tab, the graphic statistics, the Graphic Mode tab and the
// algorithm tab, in each theme, with these exact style sheets.
TEST_F(MainWindowTest, every_theme_styles_the_statistics_graphic_and_algorithm_tabs) {
    struct Case {
        const char* theme;
        const char* stats;
        const char* table;
        const char* timer;
        const char* rev_scramble;
        const char* phase;
    };
    const Case cases[] = {
        {"dark", "background: #222; padding: 5px; border: none; color: white;",
         "QTableView { background-color: #1e1e1e; color: white; gridline-color: #444; }"
         " QTableView::item:selected { background-color: #0078d7; color: white; }"
         " QHeaderView::section { background-color: #333; color: white; border: 1px solid #444; }",
         "color: white;", "color: #AAA; font-size: 11px;",
         "font-size: 11px; color: #AAA; padding: 2px 8px; border: 1px solid #555; border-radius: 4px;"
         " margin: 2px 20px;"},
        {"light", "background: white; padding: 5px; border: none; color: #333;",
         "QTableView { background-color: white; color: black; gridline-color: #ccc; }"
         " QTableView::item:selected { background-color: #0078d7; color: white; }"
         " QHeaderView::section { background-color: #f0f0f0; color: black; border: 1px solid #ccc; }",
         "color: black;", "color: #666; font-size: 11px;",
         "font-size: 11px; color: #666; padding: 2px 8px; border: 1px solid #CCC; border-radius: 4px;"
         " margin: 2px 20px;"},
        {"ocean_blue", "background: #263850; padding: 5px; border: none; color: #e0ecf8;",
         "QTableView { background-color: #223248; color: #e0ecf8; gridline-color: #4a6888; }"
         " QTableView::item:selected { background-color: #6ab0e8; color: white; }"
         " QHeaderView::section { background-color: #3a5575; color: #e0ecf8; border: 1px solid #4a6888; }",
         "color: #e0ecf8;", "color: #90b0d0; font-size: 11px;",
         "font-size: 11px; color: #90b0d0; padding: 2px 8px; border: 1px solid #4a6888; border-radius: 4px;"
         " margin: 2px 20px;"},
        {"forest_green", "background: #283828; padding: 5px; border: none; color: #e0f0e2;",
         "QTableView { background-color: #243424; color: #e0f0e2; gridline-color: #4a6a4c; }"
         " QTableView::item:selected { background-color: #68c070; color: white; }"
         " QHeaderView::section { background-color: #3a5a3c; color: #e0f0e2; border: 1px solid #4a6a4c; }",
         "color: #e0f0e2;", "color: #90b894; font-size: 11px;",
         "font-size: 11px; color: #90b894; padding: 2px 8px; border: 1px solid #4a6a4c; border-radius: 4px;"
         " margin: 2px 20px;"},
        {"midnight_purple", "background: #302840; padding: 5px; border: none; color: #ece0f8;",
         "QTableView { background-color: #2a2438; color: #ece0f8; gridline-color: #5e4a7a; }"
         " QTableView::item:selected { background-color: #a880d8; color: white; }"
         " QHeaderView::section { background-color: #4e3d68; color: #ece0f8; border: 1px solid #5e4a7a; }",
         "color: #ece0f8;", "color: #b098c8; font-size: 11px;",
         "font-size: 11px; color: #b098c8; padding: 2px 8px; border: 1px solid #5e4a7a; border-radius: 4px;"
         " margin: 2px 20px;"},
    };
    AppMainWindow& w = make_window();
    ASSERT_NE(w.tab_visualizer, nullptr);
    // The algorithm tab is built only behind its flag; without it, a tab of its own on the
    // window's algorithm database takes the themes the window would give it.
    std::unique_ptr<AlgorithmDatabaseTab> own_database_tab;
    AlgorithmDatabaseTab* database_tab = w.tab_database;
    if (!database_tab) {
        own_database_tab = std::make_unique<AlgorithmDatabaseTab>(w.db_algdb.get());
        database_tab = own_database_tab.get();
    }
    auto* phase = database_tab->findChild<QLabel*>(QStringLiteral("lbl_phase_desc"));
    ASSERT_NE(phase, nullptr);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.theme);
        SettingsManager::instance().theme_name = c.theme;
        SettingsManager::instance().dark_mode = std::string(c.theme) != "light";
        Q_EMIT w.tab_settings->settings_changed();
        if (own_database_tab) own_database_tab->apply_theme(Theme::named(c.theme));
        EXPECT_EQ(w.tab_stats->findChild<QTextBrowser*>(QStringLiteral("txt_stats"))->styleSheet().toStdString(), c.stats);
        EXPECT_EQ(w.tab_stats->findChild<QTableView*>(QStringLiteral("view_log"))->styleSheet().toStdString(), c.table);
        EXPECT_EQ(w.tab_graphic_stats->findChild<QTextBrowser*>(QStringLiteral("txt_stats"))->styleSheet().toStdString(), c.stats);
        EXPECT_EQ(w.tab_graphic_stats->findChild<QTableView*>(QStringLiteral("log_table"))->styleSheet().toStdString(), c.table);
        EXPECT_EQ(test::part<QLabel>(*w.tab_visualizer, "lbl_timer")->styleSheet().toStdString(), c.timer);
        EXPECT_EQ(test::part<QLabel>(*w.tab_visualizer, "lbl_rev_scramble")->styleSheet().toStdString(), c.rev_scramble);
        EXPECT_EQ(phase->styleSheet().toStdString(), c.phase);
    }
}

// On Windows the dark and light themes style the tab bars and the lobby's lists by hand;
// the platform is a parameter, so the Windows branch runs here too.
TEST_F(MainWindowTest, on_windows_the_dark_and_light_themes_style_tab_bars_and_lists) {
    AppMainWindow& w = make_window();
    auto sheet = [&w](const char* name) {
        auto* widget = w.findChild<QWidget*>(QString::fromLatin1(name));
        EXPECT_NE(widget, nullptr) << name;
        return widget ? widget->styleSheet() : QString();
    };
    struct Case {
        const char* theme;
        bool windows;
        QString tabs, sub_tabs, lists;
    };
    const auto& ocean = theme_colors("ocean_blue");
    const Case cases[] = {
        {"dark", true, windows_tabs_style(ThemeKind::DARK), windows_tabs_style(ThemeKind::DARK),
         windows_list_style(ThemeKind::DARK)},
        {"light", true, windows_tabs_style(ThemeKind::LIGHT), windows_tabs_style(ThemeKind::LIGHT),
         windows_list_style(ThemeKind::LIGHT)},
        {"ocean_blue", true, main_tabs_style(ocean), sub_tabs_style(ocean), list_style(ThemeKind::COLORED, ocean)},
        {"no_such_theme", true, windows_tabs_style(ThemeKind::DARK), windows_tabs_style(ThemeKind::DARK),
         windows_list_style(ThemeKind::DARK)},
        // The same window elsewhere: nothing of the Windows styles survives.
        {"light", false, QString(), QString(), list_style(ThemeKind::LIGHT)},
        {"ocean_blue", false, main_tabs_style(ocean), sub_tabs_style(ocean), list_style(ThemeKind::COLORED, ocean)},
        {"dark", false, QString(), QString(), list_style(ThemeKind::DARK)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.theme << (c.windows ? " on Windows" : " elsewhere"));
        w.windows_platform = c.windows;
        SettingsManager::instance().theme_name = c.theme;
        Q_EMIT w.tab_settings->settings_changed();
        EXPECT_EQ(w.tabs->styleSheet(), c.tabs);
        EXPECT_EQ(w.stats_sub_tabs->styleSheet(), c.sub_tabs);
        EXPECT_EQ(sheet("user_list"), c.lists);
        EXPECT_EQ(sheet("friend_list"), c.lists);
    }
}

namespace {

// Counts the paint events of the widgets it watches.
class PaintCounter : public QObject {
public:
    int count = 0;
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint) ++count;
        return false;
    }
};

}  // namespace

// The graph, the on-screen keyboard and the statistics texts take their colours from
// dark_mode as they draw or are written: a theme change repaints the first two and writes
// the texts again.
TEST_F(MainWindowTest, a_theme_change_repaints_the_graph_the_keyboard_and_the_statistics_texts) {
    AppMainWindow& w = make_window();
    SolveData solve;
    solve.timestamp = 1700000000.0;
    solve.time_ms = 12345;
    solve.scramble = "R U";
    w.db_timer->add_solve(solve);
    w.reload_timer_tab();
    w.db_replay->add_graphic_solve(12345);
    w.mark_graphic_stats_needs_update();
    w.show();
    QApplication::processEvents();
    auto set_theme = [&w](const char* name) {
        SettingsManager::instance().theme_name = name;
        SettingsManager::instance().dark_mode = std::string(name) != "light";
        Q_EMIT w.tab_settings->settings_changed();
        QApplication::processEvents();
    };
    struct Shown {
        QWidget* main_tab;
        QWidget* sub_page;
        QWidget* watched;
    };
    for (const Shown& c : {Shown{w.tab_stats_container, w.tab_stats, w.tab_stats->graph_widget},
                           Shown{w.tab_stats_container, w.tab_graphic_stats, w.tab_graphic_stats->graph_widget},
                           Shown{w.tab_visualizer, nullptr, test::part<VirtualKeyboardWidget>(*w.tab_visualizer, "keyboard")}}) {
        SCOPED_TRACE(c.watched->objectName().toStdString());
        w.tabs->setCurrentWidget(c.main_tab);
        if (c.sub_page) w.stats_sub_tabs->setCurrentWidget(c.sub_page);
        QApplication::processEvents();
        PaintCounter counter;
        c.watched->installEventFilter(&counter);
        for (const char* theme : {"light", "midnight_purple", "dark"}) {
            SCOPED_TRACE(theme);
            const int before = counter.count;
            set_theme(theme);
            EXPECT_GT(counter.count, before);
        }
        c.watched->removeEventFilter(&counter);
    }

    // The Timer tab's statistics panel and the graphic statistics text carry the colours
    // of the theme they were written in.
    QLabel* timer_stats = w.tab_timer->txt_stats();
    ASSERT_EQ(w.tab_graphic_stats->current_solves().size(), 1u);
    set_theme("light");
    EXPECT_TRUE(timer_stats->text().contains(QStringLiteral("#00796B"))) << timer_stats->text().toStdString();
    EXPECT_FALSE(timer_stats->text().contains(QStringLiteral("#00BCD4")));
    const QString light_graphic = w.tab_graphic_stats->stats_html();
    set_theme("ocean_blue");
    EXPECT_TRUE(timer_stats->text().contains(QStringLiteral("#00BCD4")));
    EXPECT_FALSE(timer_stats->text().contains(QStringLiteral("#00796B")));
    EXPECT_NE(w.tab_graphic_stats->stats_html(), light_graphic);

    // The Stats tab's text comes from a run on its worker: a change between the dark and
    // the light side runs it again, a change between two dark themes does not.
    w.tabs->setCurrentWidget(w.tab_stats_container);
    w.stats_sub_tabs->setCurrentWidget(w.tab_stats);
    QApplication::processEvents();
    ASSERT_TRUE(w.tab_stats->initial_load_done());
    // Showing the page may have scheduled its deferred reload; let it run first.
    QElapsedTimer settle;
    settle.start();
    const QTimer* deferred = w.tab_stats->findChild<QTimer*>(QStringLiteral("deferred_reload_timer"));
    ASSERT_NE(deferred, nullptr);
    while (deferred->isActive() && settle.elapsed() < 5000) QTest::qWait(10);
    ASSERT_FALSE(deferred->isActive());
    const std::uint64_t runs = w.tab_stats->statistics_thread().generation();
    set_theme("forest_green");
    EXPECT_EQ(w.tab_stats->statistics_thread().generation(), runs);
    set_theme("light");
    EXPECT_GT(w.tab_stats->statistics_thread().generation(), runs);
}

// At the opening size the session table shows at least ten rows, whatever the scramble:
// a long 7x7x7 scramble takes a smaller font or scrolls rather than push the table down.
TEST_F(MainWindowTest, at_the_opening_size_the_session_table_keeps_ten_rows_under_any_scramble) {
    AppMainWindow& w = make_window();
    ASSERT_EQ(w.size(), QSize(1200, 800));
    w.show();
    QApplication::processEvents();
    QStringList seven;
    const char* moves[] = {"3Rw", "U'", "3Fw2", "L", "Dw'", "B2", "3Uw", "R2", "F'", "2L"};
    for (int i = 0; i < 100; ++i) seven << QString::fromLatin1(moves[i % 10]);
    for (const QString& scramble : {QStringLiteral("R U R' U' F2 D L2 B' R2 U F2 D' L B2 R' U2 F D2 L' B"),
                                    seven.join(QLatin1Char(' '))}) {
        SCOPED_TRACE(scramble.size());
        Q_EMIT w.logic->scramble_generated(scramble.toStdString(), "scramble_type_rnd",
                                           w.logic->current_sticker_state());
        QApplication::processEvents();
        EXPECT_EQ(w.tab_timer->lbl_scramble()->text(), scramble);
        SessionTabManager* sessions = w.tab_timer->session_manager();
        QTableView* view = sessions->view_at(sessions->tabs->currentIndex());
        ASSERT_NE(view, nullptr);
        const int row = view->verticalHeader()->defaultSectionSize();
        EXPECT_GE(view->viewport()->height(), 10 * row) << view->viewport()->height() << " / " << row;
    }
}

TEST_F(MainWindowTest, every_main_tab_is_in_the_tab_loop) {
    AppMainWindow& w = make_window();
    const std::vector<MainTab*> loop = w.main_tabs();
    ASSERT_EQ(static_cast<int>(loop.size()), w.tabs->count());
    for (int i = 0; i < w.tabs->count(); ++i) EXPECT_EQ(w.tabs->widget(i), loop[i]) << i;
    // The statistics pages take part through their group.
    EXPECT_EQ(w.tab_stats_container->pages(), (std::vector<MainTab*>{w.tab_stats, w.tab_graphic_stats}));
}

// Records the first paint that a widget receives, before the widget itself handles it.
class FirstPaintWatch final : public QObject {
public:
    explicit FirstPaintWatch(QWidget* widget) { widget->installEventFilter(this); }
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint) painted = true;
        return false;
    }
    bool painted = false;
};

TEST_F(MainWindowTest, work_for_after_the_first_frame_runs_once_in_order_after_the_window_painted) {
    AppMainWindow& w = make_window();
    FirstPaintWatch watch(&w);
    std::vector<std::string> log;
    w.run_after_first_frame([&] { log.push_back(watch.painted ? "builds after paint" : "builds before paint"); });
    w.run_after_first_frame([&] { log.push_back("scan"); });
    // Built but not shown: nothing runs, however long the loop turns.
    test::wait_until([] { return false; }, 100);
    EXPECT_TRUE(log.empty());
    EXPECT_FALSE(w.first_frame_done());

    w.show();
    ASSERT_TRUE(test::wait_until([&] { return log.size() == 2; }));
    EXPECT_EQ(log, (std::vector<std::string>{"builds after paint", "scan"}));
    EXPECT_TRUE(w.first_frame_done());

    // Handed over after that moment: from the event loop, not inside the call.
    w.run_after_first_frame([&] { log.push_back("late"); });
    EXPECT_EQ(log.size(), 2u);
    ASSERT_TRUE(test::wait_until([&] { return log.size() == 3; }));
    // Later frames run nothing again.
    w.update();
    test::wait_until([] { return false; }, 100);
    EXPECT_EQ(log, (std::vector<std::string>{"builds after paint", "scan", "late"}));
}

TEST_F(MainWindowTest, tabs_built_after_the_first_frame_take_their_pages_places_in_tab_order) {
    QStringList eager_titles;
    {
        AppMainWindow& eager = make_window();
        eager_titles = tab_titles(eager.tabs);
    }
    _window = std::make_unique<AppMainWindow>(AppMainWindow::TabBuild::AFTER_FIRST_FRAME);
    AppMainWindow& w = *_window;
    // The first frame: the Timer tab, and an empty page under every other title.
    EXPECT_EQ(tab_titles(w.tabs), eager_titles);
    EXPECT_EQ(w.tabs->currentWidget(), w.tab_timer);
    EXPECT_EQ(w.main_tabs(), (std::vector<MainTab*>{w.tab_timer}));
    EXPECT_EQ(w.tab_stats, nullptr);
    EXPECT_EQ(w.tab_settings, nullptr);

    w.show();
    ASSERT_TRUE(test::wait_until([&] { return w.tab_online != nullptr; }));
    EXPECT_EQ(tab_titles(w.tabs), eager_titles);
    const std::vector<MainTab*> loop = w.main_tabs();
    ASSERT_EQ(static_cast<int>(loop.size()), w.tabs->count());
    for (int i = 0; i < w.tabs->count(); ++i) EXPECT_EQ(w.tabs->widget(i), loop[i]) << i;
    EXPECT_EQ(loop[1], w.tab_stats_container);
    EXPECT_EQ(loop[2], w.tab_visualizer);
    EXPECT_EQ(w.tabs->currentWidget(), w.tab_timer);
    // No tab change was handled on the way: the Stats tab has not loaded.
    EXPECT_FALSE(w.tab_stats->initial_load_done());
}

TEST_F(MainWindowTest, what_needs_a_tab_not_built_yet_builds_the_tabs_first) {
    struct Case {
        const char* what;
        std::function<void(AppMainWindow&)> act;
        std::function<bool(AppMainWindow&)> holds;
    };
    const Case cases[] = {
        {"a solve flags the Stats tab", [](AppMainWindow& w) { w.mark_stats_needs_update(); },
         [](AppMainWindow& w) { return w.tab_stats != nullptr && w.tab_graphic_stats != nullptr; }},
        {"a click on a title not built yet shows its tab",
         [](AppMainWindow& w) { w.tabs->setCurrentIndex(3); },
         [](AppMainWindow& w) { return w.tab_settings && w.tabs->currentWidget() == w.tab_settings; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        _window = std::make_unique<AppMainWindow>(AppMainWindow::TabBuild::AFTER_FIRST_FRAME);
        ASSERT_EQ(_window->tab_stats, nullptr);
        c.act(*_window);
        EXPECT_TRUE(c.holds(*_window));
        EXPECT_EQ(static_cast<int>(_window->main_tabs().size()), _window->tabs->count());
        _window.reset();
    }
}

// Two recording tabs join the loop beside the real ones: a settings change, a language
// change and a tab change reach each of them, and the real tabs, through the contract.
TEST_F(MainWindowTest, theme_settings_language_and_showing_reach_every_tab_through_the_contract) {
    AppMainWindow& w = make_window();
    std::vector<std::string> log;
    auto* first = new test::RecordingTab("first", log);
    auto* second = new test::RecordingTab("second", log);
    w.add_main_tab(first, "tab_3d");
    w.add_main_tab(second, "tab_online", false);
    EXPECT_EQ(w.tabs->tabText(w.tabs->indexOf(first)), QStringLiteral("グラフィックモード"));

    // Any component that announces a change through the settings object: the theme goes to
    // every tab first, then each re-reads the settings.
    Cube3DCanvas* preview = w.tab_timer->cube_canvas();
    preview->model.apply_scramble("R U F'");
    ASSERT_FALSE(preview->model.is_solved());
    SettingsManager::instance().theme_name = "forest_green";
    SettingsManager::instance().notify_changed();
    EXPECT_EQ(log, (std::vector<std::string>{"first:theme:colored", "second:theme:colored", "first:settings",
                                             "second:settings"}));
    EXPECT_EQ(w.tab_timer->lbl_time()->styleSheet(), QStringLiteral("color: #e0f0e2;"));
    EXPECT_TRUE(preview->model.is_solved());  // the preview is not kept
    // The statistics mode may have changed: the Stats tab looks at it again.
    SettingsManager::instance().stats_calc_mode = "auto";
    SettingsManager::instance().notify_changed();
    EXPECT_TRUE(w.tab_stats->findChild<QPushButton*>(QStringLiteral("btn_recalc"))->isHidden());
    SettingsManager::instance().stats_calc_mode = "manual";
    SettingsManager::instance().notify_changed();
    EXPECT_FALSE(w.tab_stats->findChild<QPushButton*>(QStringLiteral("btn_recalc"))->isHidden());
    EXPECT_EQ(w.stats_sub_tabs->styleSheet(), sub_tabs_style(theme_colors("forest_green")));

    log.clear();
    w.lang_actions.at("en")->trigger();
    EXPECT_EQ(log, (std::vector<std::string>{"first:language", "second:language"}));
    EXPECT_EQ(w.tabs->tabText(w.tabs->indexOf(first)), QStringLiteral("Graphic Mode"));
    EXPECT_EQ(w.tabs->tabText(w.tabs->indexOf(second)), QStringLiteral("オンライン対戦"));
    EXPECT_EQ(test::part<QPushButton>(*w.tab_visualizer, "btn_first")->text(), QStringLiteral("|< Start"));
    EXPECT_EQ(w.tab_timer->lbl_status()->text(), QStringLiteral("Hold Space to Start"));

    log.clear();
    w.tabs->setCurrentWidget(second);
    w.tabs->setCurrentWidget(first);
    w.tabs->setCurrentWidget(w.tab_timer);
    EXPECT_EQ(log, (std::vector<std::string>{"second:shown", "first:shown"}));
}

// ---- the Online tab in the window

template <typename Pred>
bool spin_until(Pred pred, int timeout_ms = 5000) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    while (!pred()) {
        if (std::chrono::steady_clock::now() >= deadline) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

TEST_F(MainWindowTest, closing_the_window_logs_out_of_the_battle_server) {
    test::LoopbackBattleServer server;
    server.answer_login();
    AppMainWindow& w = make_window();
    OnlineNetworkManager* network = w.tab_online->network();
    bool connected_when_handles_closed = true;
    AppMainWindow::ShutdownParts parts;
    parts.trace = [&](const std::string& step) {
        if (step == "close_databases") connected_when_handles_closed = network->is_connected();
    };
    w.set_shutdown_parts_for_tests(parts);
    network->connect_to_server(QString::fromLatin1(test::LoopbackBattleServer::HOST), server.port(), "Ayaka");
    ASSERT_TRUE(spin_until([&] { return network->is_connected() && server.types().size() >= 2; }));
    w.close();
    EXPECT_FALSE(connected_when_handles_closed);
    ASSERT_TRUE(server.wait_for_peer_close(5000));
    EXPECT_EQ(server.types(), (std::vector<std::string>{"PING", "LOGIN", "LOGOUT"}));
}

TEST_F(MainWindowTest, a_found_match_brings_the_online_tab_to_the_front) {
    AppMainWindow& w = make_window();
    w.tabs->setCurrentWidget(w.tab_timer);
    w.tab_online->sub_tabs()->setCurrentIndex(1);
    Q_EMIT w.tab_online->lobby()->matchmaking_force_enter();
    EXPECT_EQ(w.tabs->currentWidget(), w.tab_online);
    EXPECT_EQ(w.tab_online->sub_tabs()->currentIndex(), 0);
}

TEST_F(MainWindowTest, a_settings_change_reaches_the_lobbys_server_fields) {
    AppMainWindow& w = make_window();
    auto* host = w.tab_online->lobby()->findChild<QLineEdit*>(QStringLiteral("txt_host"));
    ASSERT_NE(host, nullptr);
    host->setText(QStringLiteral("typed.example"));
    SettingsManager::instance().online_server_host = "battle.example";
    SettingsManager::instance().notify_changed();
    EXPECT_EQ(host->text(), QStringLiteral("battle.example"));
}

}  // namespace
}  // namespace korvane
