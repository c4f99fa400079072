/*
 * Checks the timer tab by using it as a person would: tests press keys on the logic, type times,
 * choose entries or emit scramble signals, then read the labels, the solve table, the stored
 * solves and the settings file. The base fixture supplies the database, the logic, the clock and
 * scripted scramble and Stackmat inputs, and run_for() lets time pass. make_tab() puts the tab
 * into a plain host window, so settings that the tab reads while it is built have to be set before
 * that call. The derived fixtures store solves in bulk to check the statistics panel, the session
 * tabs and a restart.
 */
#include "core/clock.h"
#include "timer/main_timer_tab.h"

#include "core/settings_manager.h"
#include "core/translation_manager.h"
#include "fake_audio_capture.h"
#include "puzzle/scramble_generator.h"
#include "storage/solve_records.h"
#include "storage/sql_probe.h"
#include "support/scripted_prompts.h"
#include "support/tab_parts.h"
#include "tavrel_fixture.h"
#include "timer/custom_stats_dialog.h"
#include "timer/scramble_area.h"
#include "timer/scramble_panel.h"
#include "timer/session_solves.h"
#include "timer/session_tab_manager.h"
#include "timer/stackmat_thread.h"
#include "timer/timer_stats_column.h"
#include "timer/square1_scramble_lines.h"
#include "puzzle/rigid_puzzle_factory.h"
#include "puzzle/square1_model.h"
#include "view3d/cube3d_canvas.h"
#include "view3d/puzzle3d_canvas.h"
#include "view3d/view_settings.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QFile>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QTest>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSpinBox>
#include <QSplitter>
#include <QStandardItemModel>
#include <QTabWidget>
#include <QTableView>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextDocumentFragment>
#include <QTextLayout>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace korvane {
namespace {

using test::TavrelFixture;

// The window the tab sits in; the tab tells it of stale statistics by a signal only.
using FakeMainWindow = QWidget;

// Reduces the panel's rich text to its visible words. Each table cell becomes a line of its own,
// which is why the tests look for a row as "Solves\n2", the name and then the value. Markup that
// was not escaped would vanish here, so a name that comes through whole was escaped.
std::string plain(const QString& html) {
    QTextDocument doc;
    doc.setHtml(html);
    return doc.toPlainText().toStdString();
}

// Owns the host window, and the host owns the tab as its child widget; `tab` is only a borrowed
// pointer and is dangling once host is reset. The language is set to English for each test,
// because many expectations are literal English texts and an earlier test may have left another
// language.
class MainTimerTabTest : public TavrelFixture {
protected:
    MainTimerTabTest() {
        SettingsManager::reset_instance_for_tests(dir.file("app_settings.json"));
        TranslationManager::set_language("en");
    }
    ~MainTimerTabTest() override {
        host.reset();  // the tab and its session tabs write settings as they go
        SettingsManager::clear_instance_for_tests();
    }

    SettingsManager& settings() { return SettingsManager::instance(); }

    // The stale signal is connected last, so stats_marks counts only what happens after
    // construction and the device probe. A setting changed after this call reaches the tab only
    // where the tab reads it anew or a test asks for a refresh.
    MainTimerTab& make_tab() {
        host = std::make_unique<FakeMainWindow>();
        tab = new MainTimerTab(db, *logic, host.get(), clock);
        tab->probe_input_devices();  // what the window does after its first frame
        QObject::connect(tab, &MainTimerTab::stats_stale, host.get(), [this] { ++stats_marks; });
        return *tab;
    }
    // Shows the tab's first scramble (the worker answers the tab's request).
    void deliver_first(const std::string& scramble = "R U R' U'", const std::string& next = "F2 D") {
        worker->deliver(logic->cube_size(), scramble);
        // The second answer is held back by the logic and shows once a solve or a typed time uses
        // up the first.
        worker->deliver(logic->cube_size(), next);
    }
    // Looked up on each call and not kept, because reload_all_data() replaces the session manager
    // together with its models.
    SolveTableModel* cumulative_model() {
        return tab->session_manager()->model_at(tab->session_manager()->cumulative_index());
    }
    // Finds the entry by its stored mode, not by its text or place. A combo box signals only a
    // changed index, so choosing the mode that is already current does nothing; tests that need a
    // fresh start also call set_mode() on the logic.
    void choose_mode(TimerMode mode) { combo_mode()->setCurrentIndex(combo_mode()->findData(static_cast<int>(mode))); }
    void choose_puzzle(const QString& text) { combo_puzzle()->setCurrentIndex(combo_puzzle()->findText(text)); }
    // Setting the text does not submit it, so the signal of the Enter key is emitted by hand. The
    // tab handles it before type() returns, and the caller can check the result at once.
    void type(const QString& text) {
        input_manual()->setText(text);
        emit input_manual()->returnPressed();
    }
    std::string panel() { return plain(tab->txt_stats()->text()); }
    // The tab's widgets and panels, found as a user finds them.
    QComboBox* combo_puzzle() { return test::part<QComboBox>(*tab, "combo_puzzle"); }
    QComboBox* combo_mode() { return test::part<QComboBox>(*tab, "combo_mode"); }
    QComboBox* combo_device() { return test::part<QComboBox>(*tab, "combo_device"); }
    QComboBox* combo_cube_size() { return test::part<QComboBox>(*tab, "combo_cube_size"); }
    QWidget* cube_size_row() { return test::part<QWidget>(*tab, "cube_size_row"); }
    QPushButton* btn_custom_stats() { return test::part<QPushButton>(*tab, "btn_custom_stats"); }
    QLineEdit* input_manual() { return test::part<QLineEdit>(*tab, "input_manual"); }
    QCheckBox* chk_show_cube() { return test::part<QCheckBox>(*tab, "chk_show_cube"); }
    QCheckBox* chk_rev_scramble() { return test::part<QCheckBox>(*tab, "chk_rev_scramble"); }
    QLabel* lbl_scramble_type() { return test::part<QLabel>(*tab, "lbl_scramble_type"); }
    QLabel* lbl_rev_scramble() { return test::part<QLabel>(*tab, "lbl_rev_scramble"); }
    QSplitter* cube_v_splitter() { return test::part<QSplitter>(*tab, "cube_v_splitter"); }
    QWidget* preview_column() { return test::part<QWidget>(*tab, "preview_column"); }
    QSplitter* splitter() { return test::part<QSplitter>(*tab, "timer_splitter"); }
    ScramblePanel* scramble_panel() { return test::part<ScramblePanel>(*tab, "scramble_panel"); }
    TimerStatsColumn* stats_column() { return test::part<TimerStatsColumn>(*tab, "stats_scroll"); }

    std::unique_ptr<FakeMainWindow> host;
    MainTimerTab* tab = nullptr;
    int stats_marks = 0;  // how often the tab said the Stats tab is stale
};

TEST_F(MainTimerTabTest, builds_the_choices_and_labels) {
    make_tab();
    std::vector<std::string> puzzles;
    for (int i = 0; i < combo_puzzle()->count(); ++i) puzzles.push_back(combo_puzzle()->itemText(i).toStdString());
    EXPECT_EQ(puzzles, (std::vector<std::string>{"2x2x2", "3x3x3", "4x4x4", "5x5x5", "6x6x6", "7x7x7", "Square-1",
                                                 "Skewb", "Pyraminx"}));
    EXPECT_EQ(combo_puzzle()->currentText(), QStringLiteral("3x3x3"));
    EXPECT_EQ(worker->requests, std::vector<int>{3});  // the first scramble, still on 3x3x3

    std::vector<std::string> modes;
    for (int i = 0; i < combo_mode()->count(); ++i) modes.push_back(combo_mode()->itemText(i).toStdString());
    EXPECT_EQ(modes, (std::vector<std::string>{"Inspection: WCA (15s)", "Inspection: None", "Input: Stackmat",
                                               "Input: Manual"}));
    EXPECT_EQ(combo_mode()->currentIndex(), 0);

    std::vector<std::string> sizes;
    for (int i = 0; i < combo_cube_size()->count(); ++i) sizes.push_back(combo_cube_size()->itemText(i).toStdString());
    EXPECT_EQ(sizes, (std::vector<std::string>{"2x2", "3x3", "4x4", "5x5", "6x6", "7x7", "Square-1", "Skewb", "Pyraminx"}));
    EXPECT_EQ(combo_cube_size()->currentData().toInt(), 3);

    EXPECT_EQ(tab->lbl_time()->text(), QStringLiteral("0.00"));
    EXPECT_EQ(tab->lbl_status()->text(), korvane::tr("hold_space"));
    // The worker has the request but has not answered, so the scramble label still holds the
    // placeholder and its type label says that one is loading.
    EXPECT_EQ(tab->lbl_scramble()->text(), QString::fromLatin1(TavrelLogic::PLACEHOLDER_SCRAMBLE));
    EXPECT_EQ(lbl_scramble_type()->text(), korvane::tr("scramble_loading"));
    EXPECT_TRUE(input_manual()->isHidden());
    EXPECT_TRUE(combo_device()->isHidden());
    EXPECT_TRUE(lbl_rev_scramble()->isHidden());
    EXPECT_EQ(input_manual()->placeholderText(), QStringLiteral("0.00"));
    EXPECT_EQ(btn_custom_stats()->toolTip(), QString::fromUtf8("統計の表示項目をカスタマイズ\nCustomize stats display items"));
    EXPECT_FALSE(cube_size_row()->isHidden());  // Cumulative is the first tab
    // Space must keep reaching the timer.
    for (QWidget* w : std::initializer_list<QWidget*>{combo_puzzle(), combo_mode(), combo_device(),
                                                      combo_cube_size(), chk_show_cube(), chk_rev_scramble(),
                                                      btn_custom_stats()})
        EXPECT_EQ(w->focusPolicy(), Qt::NoFocus) << w->objectName().toStdString();
    // The size checks further down rely on this order: index 1 is the session tabs, and index 2 is
    // the column with the preview and its check boxes.
    EXPECT_EQ(splitter()->count(), 3);
    EXPECT_EQ(splitter()->widget(1), tab->session_manager());
}

TEST_F(MainTimerTabTest, splitter_sizes_are_restored_and_stored_on_a_move) {
    // These add up to 1000 while the tab is made 1400 wide. The outer columns must keep 150 and
    // 250, so the extra width has to go to the session tabs in the middle.
    settings().splitter_sizes["timer_tab"] = {150, 600, 250};
    settings().splitter_sizes["cube_v_splitter"] = {70, 180};
    make_tab();
    tab->resize(1400, 900);
    host->show();
    const QList<int> sizes = splitter()->sizes();
    ASSERT_EQ(sizes.size(), 3);
    EXPECT_EQ(sizes[0], 150) << sizes[0] << " " << sizes[1] << " " << sizes[2];
    EXPECT_EQ(sizes[2], 250);

    splitter()->setSizes({200, 500, 300});
    // setSizes() does not send splitterMoved, the signal that comes with a drag by the user, so it
    // is emitted here. The tab stores the sizes when it arrives.
    emit splitter()->splitterMoved(200, 1);
    std::vector<int> stored;
    // The expected values are read back from the splitter instead of being 200, 500 and 300,
    // because the splitter fits a request to its real width and to the minimum sizes of its
    // columns.
    for (int v : splitter()->sizes()) stored.push_back(v);
    EXPECT_EQ(settings().splitter_sizes["timer_tab"].get<std::vector<int>>(), stored);
    // Parsed from disk to show that the move is written at once and not only kept in memory.
    const auto file = nlohmann::ordered_json::parse(dir.read_file("app_settings.json").toStdString());
    EXPECT_EQ(file["splitter_sizes"]["timer_tab"].get<std::vector<int>>(), stored);

    emit cube_v_splitter()->splitterMoved(60, 1);
    EXPECT_EQ(settings().splitter_sizes["cube_v_splitter"].size(), 2u);
    // Moving the inner splitter stores under its own key and leaves the sizes of the outer one
    // alone.
    EXPECT_EQ(settings().splitter_sizes["timer_tab"].get<std::vector<int>>(), stored);
}

TEST_F(MainTimerTabTest, three_digit_setting_changes_the_placeholder) {
    // Set before the tab is built, because the placeholder is expected without any refresh.
    settings().manual_input_decimal_digits = 3;
    make_tab();
    EXPECT_EQ(input_manual()->placeholderText(), QStringLiteral("0.000"));
}

TEST_F(MainTimerTabTest, first_panel_follows_at_once_after_construction) {
    make_tab();
    // The constructor leaves the panel empty and has it filled from the event loop: one pass of
    // the pending events brings the heading for a database without solves.
    EXPECT_TRUE(tab->txt_stats()->text().isEmpty());
    QCoreApplication::processEvents();
    EXPECT_EQ(tab->txt_stats()->text(), QStringLiteral("<h3>No Data</h3>"));
}

TEST_F(MainTimerTabTest, timed_solve_is_stored_listed_counted_and_flagged) {
    make_tab();
    deliver_first("R U R' U'");
    EXPECT_EQ(tab->lbl_scramble()->text(), QStringLiteral("R U R' U'"));
    EXPECT_EQ(lbl_scramble_type()->text(), korvane::tr("scramble_type_test"));

    // The first press and release start only the inspection. The second press has to be held until
    // the time turns green, here for 300 ms, and it is the release after it that starts the solve.
    logic->on_key_press();
    logic->on_key_release();
    EXPECT_EQ(tab->lbl_status()->text(), QStringLiteral("Inspection Running"));
    run_for(2000);
    logic->on_key_press();
    EXPECT_EQ(tab->lbl_status()->text(), korvane::tr("wait_green"));
    EXPECT_TRUE(tab->lbl_time()->styleSheet().contains(QLatin1String("#FF5555")));
    run_for(300);
    EXPECT_EQ(tab->lbl_status()->text(), korvane::tr("release_start"));
    EXPECT_TRUE(tab->lbl_time()->styleSheet().contains(QLatin1String("#00FF00")));
    logic->on_key_release();
    EXPECT_EQ(tab->lbl_status()->text(), korvane::tr("running"));
    EXPECT_TRUE(tab->lbl_time()->styleSheet().contains(QLatin1String("white")));
    run_for(12340);
    EXPECT_EQ(tab->lbl_time()->text(), QStringLiteral("12.34"));
    logic->on_key_press();
    EXPECT_EQ(tab->lbl_status()->text(), korvane::tr("finished"));

    const auto stored = db.get_all_solves();
    ASSERT_EQ(stored.size(), 1u);
    // The solve is stored in milliseconds, 12340, while the clock shows it in hundredths as 12.34.
    // The 2000 ms of inspection and the 300 ms of holding are not part of it.
    EXPECT_EQ(stored[0].time_ms, 12340);
    EXPECT_EQ(stored[0].scramble, "R U R' U'");
    EXPECT_EQ(stored[0].session_name, "Cumulative");
    ASSERT_EQ(cumulative_model()->rowCount(), 1);
    // Comparing the ids ties the top row of the table to the very solve in the database, not just
    // to one with an equal time.
    EXPECT_EQ(cumulative_model()->get_solve_at_index(cumulative_model()->index(0, 0)).id(), stored[0].id);
    EXPECT_NE(panel().find("Solves\n1"), std::string::npos) << panel();
    EXPECT_EQ(stats_marks, 1);
    EXPECT_EQ(tab->lbl_scramble()->text(), QStringLiteral("F2 D"));  // the buffered next one
}

// Closing the window while a solve runs: the tab asks, and the answer decides whether the
// solve is stopped and stored, left behind, or the window stays open.
TEST_F(MainTimerTabTest, a_close_during_a_running_solve_asks_and_keeps_it_when_told) {
    struct Case {
        const char* what;
        TimerMode mode;
        int answer;  // the button chosen; -1: the box closed
        bool closes;
        std::size_t stored;
        int buttons;
    };
    // The button numbers mean different things in the two questions. A keyboard solve offers three
    // choices, and 0 stops and stores it. With a Stackmat there is no choice to keep the time, so
    // 0 closes without storing and 1 cancels. Closing the box counts as a cancel in the case that
    // tries it.
    const Case cases[] = {
        {"stop and keep", TimerMode::NO_INSPECTION, 0, true, 1, 3},
        {"close without it", TimerMode::NO_INSPECTION, 1, true, 0, 3},
        {"cancel", TimerMode::NO_INSPECTION, 2, false, 0, 3},
        {"box closed", TimerMode::WCA_INSPECTION, -1, false, 0, 3},
        {"stackmat close anyway", TimerMode::STACKMAT, 0, true, 0, 2},
        {"stackmat cancel", TimerMode::STACKMAT, 1, false, 0, 2},
    };
    test::ScriptedPrompts prompts;
    make_tab();
    deliver_first("R U R' U'");
    EXPECT_TRUE(tab->confirm_close()) << "nothing runs: no question";
    EXPECT_TRUE(prompts.shown().empty());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        prompts.clear();
        // A fresh start whatever the last case left.
        choose_mode(TimerMode::WCA_INSPECTION);
        // Needed next to the choice above: the case "box closed" leaves WCA_INSPECTION chosen with
        // a solve still running, so choosing it again changes no index and sends no signal. Only
        // this direct call ends that solve for the next round.
        logic->set_mode(TimerMode::WCA_INSPECTION);
        choose_mode(c.mode);
        if (c.mode == TimerMode::STACKMAT) {
            // A frame at 0 followed by one at 10 with both flags swapped brings the logic to
            // RUNNING, which the assertion below requires. No key is pressed in this mode.
            stackmat->frame(0, false, true);
            stackmat->frame(10, true, false);
        } else {
            // With inspection on, one more press and release come first; without it the held press
            // alone leads to the solve.
            if (c.mode == TimerMode::WCA_INSPECTION) {
                logic->on_key_press();
                logic->on_key_release();
            }
            logic->on_key_press();
            run_for(300);
            logic->on_key_release();
            run_for(5000);
        }
        ASSERT_EQ(logic->state(), TimerState::RUNNING);
        // Solves stored by earlier cases stay in the database, so each case compares with the
        // counts it started from.
        const std::size_t before = db.get_all_solves().size();
        const int rows_before = cumulative_model()->rowCount();
        // Queued ahead of the call, because confirm_close() returns only after the question has
        // been answered.
        prompts.answer(c.answer);
        // The user reads the question for a while; that time is not part of the solve.
        prompts.on_shown = [this](const test::ScriptedPrompts::Shown&) { run_for(7759); };
        EXPECT_EQ(tab->confirm_close(), c.closes);
        prompts.on_shown = nullptr;
        ASSERT_EQ(prompts.shown().size(), 1u);
        EXPECT_EQ(prompts.last().kind, QStringLiteral("choice"));
        EXPECT_EQ(prompts.last().initials.size(), c.buttons) << prompts.last().initials.join(QLatin1Char('|')).toStdString();
        const auto stored = db.get_all_solves();
        ASSERT_EQ(stored.size(), before + c.stored);
        if (c.stored) {
            // 5000 ms is the time up to the question. Had the 7759 ms spent reading it been
            // counted, the solve would be stored as 12759.
            EXPECT_EQ(stored.back().time_ms, 5000);
            EXPECT_EQ(tab->lbl_time()->text().toStdString(), "5.00");
            EXPECT_EQ(cumulative_model()->rowCount(), rows_before + 1);
        } else {
            // When nothing is stored the logic is left running, also in the cases where the tab
            // agrees to close: the answer alone does not stop the solve.
            EXPECT_EQ(logic->state(), TimerState::RUNNING);
        }
    }
}

// A typed time's refusal and the close question speak the interface language, on the
// status line and in the question the window would show.
TEST_F(MainTimerTabTest, a_refusal_and_the_close_question_speak_the_interface_language) {
    struct Case {
        const char* lang;
        const char* typed;
        const char* status;
        TimerMode mode;  // of the running solve
        const char* title;
        const char* message;
        const char* buttons;
    };
    const Case cases[] = {
        {"en", "1:99.99", "Not recorded: in \"1:99.99\" the seconds after the colon must be below 60.",
         TimerMode::NO_INSPECTION, "Solve Running",
         "A solve is running. Stop it now and keep its time before Korvane closes?",
         "Stop and Keep|Close Without It|Cancel"},
        {"ja", "1:99.99", "記録していません: 「1:99.99」のコロンの後の秒は60未満にしてください。",
         TimerMode::NO_INSPECTION, "ソルブ計測中",
         "ソルブを計測中です。Korvaneを閉じる前に計測を止めて、そのタイムを記録しますか？",
         "止めて記録|記録せずに閉じる|キャンセル"},
        {"ja", "abc", "記録していません: 「abc」はタイムとして読めません。355、12.3、1:30.55 のように入力してください。",
         TimerMode::STACKMAT, "ソルブ計測中",
         "Stackmatタイマーが計測中です。今Korvaneを閉じると、そのタイムは記録されません。",
         "このまま閉じる|キャンセル"},
        {"ja", "0", "記録していません: タイムは0より大きくしてください。", TimerMode::NO_INSPECTION, "ソルブ計測中",
         "ソルブを計測中です。Korvaneを閉じる前に計測を止めて、そのタイムを記録しますか？",
         "止めて記録|記録せずに閉じる|キャンセル"},
        {"ja", "99999999999999999999999", "記録していません: 「99999999999999999999999」は1日より長いタイムです。",
         TimerMode::NO_INSPECTION, "ソルブ計測中",
         "ソルブを計測中です。Korvaneを閉じる前に計測を止めて、そのタイムを記録しますか？",
         "止めて記録|記録せずに閉じる|キャンセル"},
    };
    test::ScriptedPrompts prompts;
    make_tab();
    deliver_first("R U R' U'");
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.lang) + " " + c.typed);
        // No update_language() follows. The refusal and the question are put together when they
        // are needed, so they have to come out in the language set at that moment.
        TranslationManager::set_language(c.lang);
        choose_mode(TimerMode::WCA_INSPECTION);
        logic->set_mode(TimerMode::WCA_INSPECTION);
        choose_mode(TimerMode::MANUAL_INPUT);
        type(QString::fromLatin1(c.typed));
        EXPECT_EQ(tab->lbl_status()->text().toStdString(), c.status);
        // None of the typed texts is a time the tab accepts, and the solves started below are not
        // finished, so the database stays empty through all rounds.
        EXPECT_TRUE(db.get_all_solves().empty());

        choose_mode(c.mode);
        if (c.mode == TimerMode::STACKMAT) {
            stackmat->frame(0, false, true);
            stackmat->frame(10, true, false);
        } else {
            logic->on_key_press();
            run_for(300);
            logic->on_key_release();
            run_for(1000);
        }
        ASSERT_EQ(logic->state(), TimerState::RUNNING);
        prompts.clear();
        prompts.answer(-1);  // the box closed: the window stays
        EXPECT_FALSE(tab->confirm_close());
        ASSERT_EQ(prompts.shown().size(), 1u);
        EXPECT_EQ(prompts.last().title.toStdString(), c.title);
        EXPECT_EQ(prompts.last().text.toStdString(), c.message);
        EXPECT_EQ(prompts.last().initials.join(QLatin1Char('|')).toStdString(), c.buttons);
    }
    // The language is set through a static call and outlives this tab, so English is put back.
    TranslationManager::set_language("en");
}

// The finish shows the measured time whatever the penalty: the big clock reads the raw
// seconds of a solve started after 17 s of inspection, while its row reads DNF.
TEST_F(MainTimerTabTest, a_dnf_solve_shows_its_raw_time_on_the_clock_and_dnf_in_the_table) {
    make_tab();
    deliver_first("R U R' U'");
    // 17.5 s of inspection is past the 17 s up to which a late start costs only two seconds, so
    // the solve becomes a DNF; the solve itself takes 1730 ms and reads 1.73.
    wca_solve(17500, 1730);
    EXPECT_EQ(tab->lbl_time()->text(), QStringLiteral("1.73"));
    const auto stored = db.get_all_solves();
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(stored[0].penalty, Penalty::DNF);
    ASSERT_EQ(cumulative_model()->rowCount(), 1);
    const QModelIndex row = cumulative_model()->index(0, 0);
    // Collects the whole row, so the check does not depend on which column shows the result.
    QStringList cells;
    for (int c = 0; c < cumulative_model()->columnCount(); ++c)
        cells << cumulative_model()->data(row.siblingAtColumn(c)).toString();
    EXPECT_TRUE(cells.contains(QStringLiteral("DNF"))) << cells.join(QLatin1Char('|')).toStdString();
}

TEST_F(MainTimerTabTest, a_solve_that_cannot_be_saved_shows_why_keeps_the_time_and_the_solve) {
    test::ScriptedPrompts prompts;
    make_tab();
    deliver_first("R U R' U'");
    // Puts a trigger on the table that refuses an INSERT, so saving fails while reading still
    // works. Its message, "boom", has to reach the user's question. Further down the trigger is
    // dropped by name to let solves in again.
    test::make_fail(*test::gui_connection(db), "solves", "INSERT");
    choose_mode(TimerMode::NO_INSPECTION);
    logic->on_key_press();
    run_for(300);
    logic->on_key_release();
    run_for(12340);
    testing::internal::CaptureStdout();
    logic->on_key_press();
    // The box waits for the key handler to return; a retry that fails asks again.
    EXPECT_TRUE(prompts.shown().empty());
    // Two answers for two boxes: the retry runs into the same trigger and asks a second time,
    // which is why two questions are expected after a single pass of the event loop.
    prompts.answer(0);  // Retry: still refused
    prompts.answer(1);  // Keep in Memory
    QCoreApplication::processEvents();
    testing::internal::GetCapturedStdout();

    ASSERT_EQ(prompts.shown().size(), 2u);
    for (const auto& shown : prompts.shown()) {
        EXPECT_EQ(shown.kind, QStringLiteral("choice"));
        EXPECT_EQ(shown.title, QStringLiteral("Solve Not Saved"));
        EXPECT_TRUE(shown.text.contains(QStringLiteral("12.340"))) << shown.text.toStdString();
        EXPECT_TRUE(shown.text.contains(QStringLiteral("boom"))) << shown.text.toStdString();
        EXPECT_TRUE(shown.text.contains(db.DB_FILENAME())) << shown.text.toStdString();
    }
    EXPECT_EQ(tab->lbl_time()->text(), QStringLiteral("12.34"));
    EXPECT_TRUE(tab->lbl_status()->text().startsWith(QStringLiteral("Not saved"))) << tab->lbl_status()->text().toStdString();
    ASSERT_EQ(logic->unsaved_solves().size(), 1u);
    EXPECT_EQ(logic->unsaved_solves()[0].time_ms, 12340);
    EXPECT_EQ(cumulative_model()->rowCount(), 0);
    // A solve kept in memory is in neither the table nor the statistics, so the tab must not
    // report them as stale.
    EXPECT_EQ(stats_marks, 0);

    // A typed time while the file still refuses is kept behind it, with a box of its own.
    choose_mode(TimerMode::MANUAL_INPUT);
    testing::internal::CaptureStdout();
    // Plain digits are read with the last two as hundredths, so 955 is 9.55 s. This failure brings
    // one more box, the third in all, and a second entry in the list of kept solves.
    type(QStringLiteral("955"));
    prompts.answer(1);
    QCoreApplication::processEvents();
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(prompts.shown().size(), 3u);
    EXPECT_EQ(tab->lbl_status()->text(), QStringLiteral("Not saved: 9.550 (kept in memory)"));
    EXPECT_TRUE(input_manual()->text().isEmpty());
    EXPECT_EQ(logic->unsaved_solves().size(), 2u);

    // Once the file takes solves again, the next one stores the kept ones first, in order.
    test::gui_connection(db)->exec("DROP TRIGGER fail_solves_INSERT");
    // 1010 is read as 10.10 s. Storing it also writes the two kept solves, and these go in first:
    // the file then holds 12340, 9550 and 10100, the order in which they were made. No box is
    // shown, and the table gains all three rows.
    type(QStringLiteral("1010"));
    QCoreApplication::processEvents();
    EXPECT_EQ(prompts.shown().size(), 3u);
    const auto stored = db.get_all_solves();
    ASSERT_EQ(stored.size(), 3u);
    EXPECT_EQ(stored[0].time_ms, 12340);
    EXPECT_EQ(stored[1].time_ms, 9550);
    EXPECT_EQ(stored[2].time_ms, 10100);
    EXPECT_TRUE(logic->unsaved_solves().empty());
    EXPECT_EQ(cumulative_model()->rowCount(), 3);
}

TEST_F(MainTimerTabTest, inspection_warnings_colour_the_time) {
    make_tab();
    // Level 0 comes last so that the return from a warning colour to the normal one is seen, and
    // not just the colour the label started with.
    const std::pair<int, const char*> cases[] = {{1, "#FFD700"}, {2, "#FF5555"}, {0, "white"}};
    for (const auto& [level, colour] : cases) {
        emit logic->inspection_warning(level);
        EXPECT_EQ(tab->lbl_time()->styleSheet(), QStringLiteral("color: %1;").arg(QLatin1String(colour)));
    }
    // The normal colour depends on the theme and is looked up for each signal, so changing the
    // setting is enough; no refresh is called before black is expected.
    settings().dark_mode = false;
    emit logic->inspection_warning(0);
    EXPECT_EQ(tab->lbl_time()->styleSheet(), QStringLiteral("color: black;"));
}

TEST_F(MainTimerTabTest, typed_times_with_two_decimals) {
    make_tab();
    deliver_first("R U");
    choose_mode(TimerMode::MANUAL_INPUT);
    EXPECT_TRUE(tab->lbl_time()->isHidden());
    EXPECT_FALSE(input_manual()->isHidden());
    EXPECT_EQ(tab->lbl_status()->text(), QString::fromUtf8("Enter time and press Enter (e.g. 355→3.55, 1:30.55→90.55)"));
    EXPECT_EQ(logic->mode(), TimerMode::MANUAL_INPUT);

    struct Case {
        const char* text;
        std::int64_t ms;  // 0: refused
        const char* status;
    };
    // Digits without a point or colon end in hundredths: 136 is 1.36 s, or 1360 ms. With a colon
    // the minutes are added, so 1:30.55 is 60000 + 30550 = 90550 ms. Seconds alone may pass 60,
    // and 75.5 is then shown as 1:15.50, but after a colon they may not, so 2:60 is refused.
    const Case cases[] = {
        {"136", 1360, "Recorded: 1.36"}, {"1:30.55", 90550, "Recorded: 1:30.55"}, {"12.3", 12300, "Recorded: 12.30"},
        {"75.5", 75500, "Recorded: 1:15.50"},
        // A single is cut to hundredths, never rounded up to a time it did not reach.
        {"59.999", 59999, "Recorded: 59.99"}, {"1.129", 1129, "Recorded: 1.12"},
        {"abc", 0, "Not recorded: \"abc\" is not a time. Type 355, 12.3 or 1:30.55."},
        {"0", 0, "Not recorded: a time must be above zero."},
        {"0:00.000", 0, "Not recorded: a time must be above zero."},
        {"1:99.99", 0, "Not recorded: in \"1:99.99\" the seconds after the colon must be below 60."},
        {"2:60", 0, "Not recorded: in \"2:60\" the seconds after the colon must be below 60."},
        {"1:2:3", 0, "Not recorded: \"1:2:3\" is not a time. Type 355, 12.3 or 1:30.55."},
        {"99999999999999999999999", 0, "Not recorded: \"99999999999999999999999\" is longer than a day."},
        {"<b>9999999999999999999999999</b>", 0,
         "Not recorded: \"<b>99999999999999999999\u2026\" is not a time. Type 355, 12.3 or 1:30.55."},
    };
    // The number of times recorded so far. An accepted case raises it by one, and a refused one
    // must find the database still at this count.
    std::size_t rows = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        type(QString::fromLatin1(c.text));
        const auto stored = db.get_all_solves();
        if (c.ms == 0) {
            EXPECT_EQ(stored.size(), rows);
            // The refused text stays in the field and is selected, so the next typing replaces it.
            // An accepted one is cleared instead.
            EXPECT_EQ(input_manual()->selectedText(), QString::fromLatin1(c.text));
            EXPECT_EQ(tab->lbl_status()->text(), QString::fromUtf8(c.status));
            // The status repeats what was typed, so the label must not read it as markup: the
            // "<b>" of the last case has to appear as plain characters.
            EXPECT_EQ(tab->lbl_status()->textFormat(), Qt::PlainText);
            continue;
        }
        ASSERT_EQ(stored.size(), ++rows);
        EXPECT_EQ(stored.back().time_ms, c.ms);
        EXPECT_EQ(tab->lbl_status()->text(), QString::fromLatin1(c.status));
        EXPECT_TRUE(input_manual()->text().isEmpty());
        EXPECT_EQ(cumulative_model()->rowCount(), static_cast<int>(rows));
    }
    EXPECT_EQ(stats_marks, static_cast<int>(rows)) << "one mark per recorded time";

    const auto stored = db.get_all_solves();
    EXPECT_EQ(stored[0].scramble, "R U");
    EXPECT_EQ(stored[0].penalty, Penalty::NONE);
    EXPECT_EQ(stored[0].session_name, logic->current_session_name);
    EXPECT_EQ(stored[0].cube_size, 3);
    // No run_for() is called in this test, so the clock still stands where it stood when the first
    // time was typed.
    EXPECT_DOUBLE_EQ(stored[0].timestamp, clock.wall_seconds());
    EXPECT_EQ(stored[1].scramble, "F2 D");  // each entry asks for the next scramble

    // Leaving manual input has to undo the swap made on entering it: the clock returns, the field
    // goes, and the status again tells how to start by key.
    choose_mode(TimerMode::NO_INSPECTION);
    EXPECT_FALSE(tab->lbl_time()->isHidden());
    EXPECT_TRUE(input_manual()->isHidden());
    EXPECT_EQ(tab->lbl_status()->text(), korvane::tr("hold_space"));
}

TEST_F(MainTimerTabTest, typed_times_with_three_decimals) {
    settings().manual_input_decimal_digits = 3;
    make_tab();
    deliver_first();
    choose_mode(TimerMode::MANUAL_INPUT);
    EXPECT_EQ(tab->lbl_status()->text(),
              QString::fromUtf8("Enter time and press Enter (e.g. 4555→4.555, 1:30.555→90.555)"));
    // With three decimals the last three digits are thousandths: 1001 is 1.001 s, where the
    // setting of two would read it as 10.01 s.
    type(QStringLiteral("1001"));
    type(QStringLiteral("1:30.555"));
    const auto stored = db.get_all_solves();
    ASSERT_EQ(stored.size(), 2u);
    EXPECT_EQ(stored[0].time_ms, 1001);
    EXPECT_EQ(stored[1].time_ms, 90555);
}

TEST_F(MainTimerTabTest, typed_time_while_generating_stores_no_scramble_and_the_puzzle_code) {
    make_tab();  // nothing delivered: the placeholder shows
    choose_mode(TimerMode::MANUAL_INPUT);
    type(QStringLiteral("1234"));
    choose_puzzle(QStringLiteral("Skewb"));
    type(QStringLiteral("500"));
    choose_puzzle(QStringLiteral("5x5x5"));
    type(QStringLiteral("600"));
    // The placeholder is not a scramble, so a solve typed while it shows gets an empty text. That
    // holds for the 3x3x3 at the start and again after the change to 5x5x5, for which the worker
    // has not answered. The puzzle is stored as a code: the size for cubes, and -2 for Skewb.
    const auto stored = db.get_all_solves();
    ASSERT_EQ(stored.size(), 3u);
    EXPECT_EQ(stored[0].scramble, "");
    EXPECT_EQ(stored[0].cube_size, 3);
    EXPECT_EQ(stored[1].cube_size, -2);
    EXPECT_FALSE(stored[1].scramble.empty());  // Skewb scrambles are made at once
    EXPECT_EQ(stored[2].cube_size, 5);
    EXPECT_EQ(stored[2].scramble, "");
}

TEST_F(MainTimerTabTest, puzzle_choice_switches_logic_and_preview) {
    make_tab();
    choose_puzzle(QStringLiteral("4x4x4"));
    EXPECT_EQ(logic->cube_size(), 4);
    // A cube size and a special puzzle use different canvases. Only one of them is shown at a
    // time, so each choice has to set up its own canvas and hide the other.
    EXPECT_EQ(tab->cube_canvas()->cube_size(), 4);
    EXPECT_FALSE(tab->cube_canvas()->isHidden());
    EXPECT_TRUE(tab->puzzle_canvas()->isHidden());
    EXPECT_EQ(scramble_panel()->puzzle_type(), "cube");

    settings().pyraminx_3d_default_rot_x = 21.0;
    settings().pyraminx_3d_default_rot_y = -44.0;
    // An angle that differs from both new defaults, as if the view had been turned by hand;
    // choosing the puzzle must replace it.
    tab->puzzle_canvas()->view_rot_x = 5.0;
    choose_puzzle(QStringLiteral("Pyraminx"));
    EXPECT_EQ(logic->current_puzzle_type(), "pyraminx");
    EXPECT_EQ(scramble_panel()->puzzle_type(), "pyraminx");
    EXPECT_TRUE(tab->cube_canvas()->isHidden());
    EXPECT_FALSE(tab->puzzle_canvas()->isHidden());
    EXPECT_EQ(tab->puzzle_canvas()->puzzle_type(), "pyraminx");
    // The preview shows each puzzle at its own default angles.
    EXPECT_DOUBLE_EQ(tab->puzzle_canvas()->view_rot_x, 21.0);
    EXPECT_DOUBLE_EQ(tab->puzzle_canvas()->view_rot_y, -44.0);

    chk_show_cube()->setChecked(false);
    EXPECT_TRUE(tab->cube_canvas()->isHidden());
    EXPECT_TRUE(tab->puzzle_canvas()->isHidden());
    EXPECT_FALSE(settings().cube_3d_visible);
    EXPECT_NE(dir.read_file("app_settings.json").indexOf("\"cube_3d_visible\": false"), -1);
    // With the box off, a new choice must not bring a canvas back. It still decides which one
    // appears when the box is checked again: the cube's, though a Pyraminx was showing when it was
    // switched off.
    choose_puzzle(QStringLiteral("2x2x2"));
    EXPECT_TRUE(tab->cube_canvas()->isHidden());
    chk_show_cube()->setChecked(true);
    EXPECT_FALSE(tab->cube_canvas()->isHidden());
    EXPECT_TRUE(tab->puzzle_canvas()->isHidden());
    EXPECT_TRUE(settings().cube_3d_visible);
}

// The state a cube preview of size n shows for a scramble applied to a solved cube.
StickerState cube_state(int n, const std::string& scramble) {
    // Takes the colours in force at the time of the call. A state built before a colour change
    // therefore differs from one built after it, even for the same scramble.
    NxNCubeModel model(n, view_settings::cube_colors());
    model.apply_scramble(scramble);
    return model.state;
}

TEST_F(MainTimerTabTest, preview_takes_matching_stickers_else_draws_the_scramble_text) {
    make_tab();
    const StickerState solved = tab->cube_canvas()->model.state;
    StickerState scrambled = solved;
    // Swapping two of the 54 stickers gives a picture that the scramble "R" does not lead to. If
    // the canvas shows it, the list was taken as it came and not drawn from the text.
    std::swap(scrambled[0], scrambled[53]);
    ASSERT_NE(scrambled, solved);
    emit logic->scramble_generated("R", "scramble_type_test", scrambled);
    EXPECT_EQ(tab->cube_canvas()->model.state, scrambled);
    // A 2x2x2 list, or none, for the 3x3x3 view: the scramble beside it is drawn all the same.
    const std::string scramble = "L2 U2 L2 F D2 F L2 U2 F D2 B2 F D L D F2 D' R' B' L2";
    ASSERT_NE(cube_state(3, scramble), solved);
    // A 3x3x3 view needs 6 * 9 = 54 stickers. The first list has 6 * 4 = 24, as for a 2x2x2, and
    // the second has none, so neither can be shown and the text has to be used.
    for (const StickerState& list : {StickerState(24, "#FFFFFF"), StickerState{}}) {
        SCOPED_TRACE(list.size());
        emit logic->scramble_generated(scramble, "scramble_type_test", list);
        EXPECT_EQ(tab->lbl_scramble()->text(), QString::fromStdString(scramble));
        EXPECT_EQ(tab->cube_canvas()->model.state, cube_state(3, scramble));
    }
    // The placeholder beside it: solved.
    emit logic->scramble_generated(TavrelLogic::PLACEHOLDER_SCRAMBLE, TavrelLogic::PLACEHOLDER_TYPE, {});
    EXPECT_EQ(tab->cube_canvas()->model.state, solved);
    // Drawn from its text, as the list has the wrong size. It is the picture that the hidden
    // preview must still hold after the next scramble arrives.
    emit logic->scramble_generated("R U", "scramble_type_test", StickerState(24, "#FFFFFF"));

    // Hidden: not updated; shown again: the current scramble is drawn.
    chk_show_cube()->setChecked(false);
    emit logic->scramble_generated("F", "scramble_type_test", scrambled);
    EXPECT_EQ(tab->cube_canvas()->model.state, cube_state(3, "R U"));
    chk_show_cube()->setChecked(true);
    EXPECT_EQ(tab->cube_canvas()->model.state, scrambled);
}

// A settings refresh after the first scramble showed (as at a start-up whose long
// load ends after it): the preview draws that scramble again in the new colours.
TEST_F(MainTimerTabTest, a_settings_refresh_keeps_the_scramble_on_the_cube_preview) {
    make_tab();
    const std::string scramble = "L2 U2 L2 F D2 F L2 U2 F D2 B2 F D L D F2 D' R' B' L2";
    emit logic->scramble_generated(scramble, "scramble_type_test", cube_state(3, scramble));
    ASSERT_EQ(tab->cube_canvas()->model.state, cube_state(3, scramble));
    settings().set_color("U", "#123456");
    tab->refresh_from_settings();
    // Built after the colour was changed, so it holds the same turns in the new colours. The check
    // that follows makes sure the new colour really is in it; otherwise the comparison would also
    // pass with the old picture.
    const StickerState recoloured = cube_state(3, scramble);
    EXPECT_NE(std::find(recoloured.begin(), recoloured.end(), "#123456"), recoloured.end());
    EXPECT_EQ(tab->cube_canvas()->model.state, recoloured);
    // The same while hidden: it catches up when shown.
    chk_show_cube()->setChecked(false);
    // The canvas is hidden during this refresh, so it has to be brought up to date when the box is
    // checked again, not at the time of the call.
    tab->refresh_from_settings();
    chk_show_cube()->setChecked(true);
    EXPECT_EQ(tab->cube_canvas()->model.state, recoloured);
}

// The state a special puzzle reaches from the preview's solved start (the Square-1
// turned by its starting rotation "z") after moves applied at once.
std::vector<std::uint8_t> special_state(const std::string& type, const std::vector<std::string>& moves,
                                        const char* notation = nullptr) {
    auto model = make_rigid_puzzle_model(type);
    if (type == "square1") model->apply_move("z");
    for (const auto& m : moves) {
        // The notation decides how the move letters are read. Without one the argument is left
        // out, so the model falls back to its own default instead of being handed a null pointer.
        if (notation)
            model->apply_move(m, notation);
        else
            model->apply_move(m);
    }
    return model->orientation_state();
}

TEST_F(MainTimerTabTest, special_scrambles_are_drawn_from_solved_in_the_special_view) {
    // The user's Skewb notation is Sarah; scrambles are WCA all the same ("U" is WCA only).
    settings().skewb_notation_mode = "sarah";
    // The texts are uneven: doubled blanks, a blank inside "(1, 0)", a slash without one before
    // it, and Square-1 pairs without brackets. Each has to be read as the clean list of moves
    // given beside it.
    const struct {
        const char* choice;
        const char* type;
        const char* scramble;
        std::vector<std::string> moves;
        const char* notation;
    } cases[] = {
        {"Skewb", "skewb", "R U' L  B U", {"R", "U'", "L", "B", "U"}, "wca"},
        {"Square-1", "square1", "(1, 0)/ (-2,3) / (3,0)/", {"(1,0)", "/", "(-2,3)", "/", "(3,0)", "/"}, nullptr},
        {"Square-1", "square1", "1,0 / -2,3 /", {"(1,0)", "/", "(-2,3)", "/"}, nullptr},
        {"Pyraminx", "pyraminx", "U L' r b' [u]", {"U", "L'", "r", "b'", "[u]"}, nullptr},
    };
    make_tab();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.scramble);
        choose_puzzle(QString::fromLatin1(c.choice));
        emit logic->scramble_generated(c.scramble, "scramble_type_test", {});
        EXPECT_EQ(tab->lbl_scramble()->text(), QString::fromLatin1(c.scramble));
        const auto expected = special_state(c.type, c.moves, c.notation);
        // A scramble that led back to solved would let the next check pass on a preview that
        // ignored it.
        ASSERT_NE(expected, special_state(c.type, {}));
        EXPECT_EQ(tab->puzzle_canvas()->model().orientation_state(), expected);
        // The moves are applied at once: a scramble must not play as an animation, and the state
        // can be compared without waiting.
        EXPECT_FALSE(tab->puzzle_canvas()->anim_active());
        // The next scramble starts from solved again, and the placeholder shows solved.
        emit logic->scramble_generated(c.scramble, "scramble_type_test", {});
        EXPECT_EQ(tab->puzzle_canvas()->model().orientation_state(), expected);
        emit logic->scramble_generated(TavrelLogic::PLACEHOLDER_SCRAMBLE, TavrelLogic::PLACEHOLDER_TYPE, {});
        EXPECT_EQ(tab->puzzle_canvas()->model().orientation_state(), special_state(c.type, {}));
    }
}

TEST_F(MainTimerTabTest, the_logics_own_special_scramble_reaches_the_preview) {
    make_tab();
    choose_puzzle(QStringLiteral("Square-1"));
    ASSERT_FALSE(scramble_panel()->scramble().empty());
    // The logic makes this scramble itself, so its text is not known beforehand. The expected
    // state is built from what the panel shows, with the same starting rotation "z" that the
    // preview uses.
    Square1Model expected;
    expected.apply_move("z");
    for (const std::string& m : split_square1_moves(scramble_panel()->scramble())) expected.apply_move(m);
    EXPECT_EQ(tab->puzzle_canvas()->model().orientation_state(), expected.orientation_state());
}

TEST_F(MainTimerTabTest, hidden_special_preview_catches_up_when_shown_and_resets_on_settings) {
    make_tab();
    choose_puzzle(QStringLiteral("Skewb"));
    chk_show_cube()->setChecked(false);
    // Hidden, the preview keeps what it showed.
    const auto shown = tab->puzzle_canvas()->model().orientation_state();
    emit logic->scramble_generated("R L", "scramble_type_test", {});
    EXPECT_TRUE(tab->puzzle_canvas()->isHidden());
    // A scramble that arrives while the preview is hidden is remembered but not drawn. Checking
    // the box then draws it from solved, so the state equals "R L" alone.
    EXPECT_EQ(tab->puzzle_canvas()->model().orientation_state(), shown);
    chk_show_cube()->setChecked(true);
    EXPECT_FALSE(tab->puzzle_canvas()->isHidden());
    EXPECT_EQ(tab->puzzle_canvas()->model().orientation_state(), special_state("skewb", {"R", "L"}, "wca"));

    // After a settings change the preview shows the same scramble, in the new colours.
    settings().set_puzzle_color("skewb", "U", "#123456");
    tab->refresh_from_settings();
    EXPECT_EQ(tab->puzzle_canvas()->model().orientation_state(), special_state("skewb", {"R", "L"}, "wca"));
    // The orientation state tells how the pieces are turned and not what colour they have, so the
    // new colour is looked for on the faces of the pieces.
    bool recoloured = false;
    for (const auto& piece : tab->puzzle_canvas()->model().pieces())
        for (const auto& colour : piece.face_colors) recoloured = recoloured || colour == "#123456";
    EXPECT_TRUE(recoloured);
}

TEST_F(MainTimerTabTest, show_cube_off_gives_the_preview_column_to_the_session_tabs) {
    settings().splitter_sizes["timer_tab"] = {180, 550, 260};
    make_tab();
    host->resize(1200, 800);
    tab->resize(1200, 800);
    host->show();
    const QList<int> open = splitter()->sizes();
    ASSERT_EQ(open.size(), 3);
    ASSERT_EQ(open[2], 260);

    chk_show_cube()->setChecked(false);
    QList<int> closed = splitter()->sizes();
    // The column shrinks but does not vanish, because the two check boxes stay in it; without them
    // the preview could not be switched on again.
    EXPECT_LT(closed[2], 150) << closed[2];
    EXPECT_EQ(closed[0], open[0]);
    // The session tabs get exactly what was freed. If the column goes from 260 to some width w,
    // the middle grows by 260 - w and the first column keeps its size.
    EXPECT_EQ(closed[1], open[1] + open[2] - closed[2]);
    EXPECT_TRUE(cube_v_splitter()->isHidden());
    EXPECT_FALSE(chk_show_cube()->isHidden());
    EXPECT_FALSE(chk_rev_scramble()->isHidden());
    EXPECT_LE(preview_column()->width(), closed[2]);
    // Both boxes still fit, one above the other, and stay at the bottom.
    preview_column()->layout()->activate();
    // Both rectangles are relative to the column, whose layout has just been activated by hand so
    // that they are current without a pass of the event loop.
    const QRect show = chk_show_cube()->geometry();
    const QRect rev = chk_rev_scramble()->geometry();
    EXPECT_LE(show.right(), preview_column()->width());
    EXPECT_LE(rev.right(), preview_column()->width());
    EXPECT_LT(show.bottom(), rev.top());
    EXPECT_GT(rev.bottom(), preview_column()->height() - 20);

    // A move while closed stores the open layout.
    emit splitter()->splitterMoved(closed[0], 1);
    // Storing the sizes as they are now would overwrite the 260 that checking the box has to bring
    // back, so the column's open width is stored in place of its closed one.
    EXPECT_EQ(settings().splitter_sizes["timer_tab"].get<std::vector<int>>(),
              (std::vector<int>{open[0], open[1], open[2]}));

    chk_show_cube()->setChecked(true);
    EXPECT_EQ(splitter()->sizes(), open);
    EXPECT_FALSE(cube_v_splitter()->isHidden());
}

TEST_F(MainTimerTabTest, a_tab_built_with_show_cube_off_opens_to_the_stored_width) {
    settings().splitter_sizes["timer_tab"] = {180, 550, 260};
    // Built closed, the tab has never had the column at its stored width in this run, so the 260
    // it opens to at the end can only come from the settings.
    settings().cube_3d_visible = false;
    make_tab();
    host->resize(1200, 800);
    tab->resize(1200, 800);
    host->show();
    EXPECT_LT(splitter()->sizes()[2], 150);
    tab->reload_all_data();  // restores the stored sizes: the column stays closed
    EXPECT_LT(splitter()->sizes()[2], 150);
    chk_show_cube()->setChecked(true);
    EXPECT_EQ(splitter()->sizes()[2], 260);
}

TEST_F(MainTimerTabTest, reverse_label_follows_the_box_and_the_puzzle) {
    make_tab();
    deliver_first("R U2 F'");
    EXPECT_TRUE(lbl_rev_scramble()->isHidden());
    chk_rev_scramble()->setChecked(true);
    EXPECT_FALSE(lbl_rev_scramble()->isHidden());
    EXPECT_EQ(lbl_rev_scramble()->text().toStdString(), "Reverse: " + NxNCubeModel::get_reverse_scramble("R U2 F'"));
    // The order is turned round and each turn inverted: F' comes first as F, U2 is its own inverse
    // and stays, and R comes last as R'.
    EXPECT_EQ(lbl_rev_scramble()->text(), QStringLiteral("Reverse: F U2 R'"));

    choose_puzzle(QStringLiteral("Skewb"));
    // A Skewb scramble is there at once without the worker, so the label must already have
    // changed. It is reversed by the rules of its own puzzle and not by those of the cube.
    ASSERT_FALSE(scramble_panel()->scramble().empty());
    EXPECT_EQ(lbl_rev_scramble()->text().toStdString(),
              "Reverse: " + ScrambleGenerator::reverse_scramble(scramble_panel()->scramble(), "skewb"));

    choose_puzzle(QStringLiteral("3x3x3"));  // the placeholder shows until the worker answers
    // The placeholder has nothing to reverse, so only the caption remains until a scramble is
    // delivered.
    EXPECT_EQ(lbl_rev_scramble()->text(), QStringLiteral("Reverse: "));
    chk_rev_scramble()->setChecked(false);
    EXPECT_TRUE(lbl_rev_scramble()->isHidden());
}

// At the window's first size every puzzle's longest scramble shows whole, above the time.
TEST_F(MainTimerTabTest, every_puzzles_longest_scramble_shows_whole_at_1200_by_800) {
    make_tab();
    host->resize(1200, 800);
    tab->resize(1200, 800);
    host->show();
    QCoreApplication::processEvents();
    const auto repeat = [](const std::string& token, int times) {
        std::string text;
        for (int i = 0; i < times; ++i) text += (i ? " " : "") + token;
        return text;
    };
    struct Case {
        const char* puzzle;
        std::string scramble;
        bool bounded = true;  // in the height the window can spare, the session table keeping its rows
    };
    // The rows made from random moves have the full length of their puzzle but vary in width from
    // run to run. The repeated tokens give fixed rows, such as the 7x7x7 one made only of "3Fw2".
    const Case cases[] = {
        {"3x3x3", ScrambleGenerator::_generate_random_moves(ScrambleGenerator::wca_length(3), 3)},
        {"5x5x5", ScrambleGenerator::_generate_random_moves(ScrambleGenerator::wca_length(5), 5)},
        {"6x6x6", ScrambleGenerator::_generate_random_moves(ScrambleGenerator::wca_length(6), 6)},
        {"7x7x7", ScrambleGenerator::_generate_random_moves(ScrambleGenerator::wca_length(7), 7)},
        // Every move of the longest kind: shown whole, a few pixels taller than the bound.
        {"7x7x7", repeat("3Fw2", ScrambleGenerator::wca_length(7)), false},
        {"Square-1", repeat("(-5,-4) /", ScrambleGenerator::SQUARE1_STEPS * 2)},
        {"Pyraminx", repeat("U'", ScrambleGenerator::PYRAMINX_LENGTH) + " l' r' b' u'"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.puzzle) + ": " + c.scramble.substr(0, 30));
        choose_puzzle(QString::fromLatin1(c.puzzle));
        emit logic->scramble_generated(c.scramble, "scramble_type_test", {});
        QCoreApplication::processEvents();
        QLabel* label = tab->lbl_scramble();
        ASSERT_EQ(label->text(), QString::fromStdString(c.scramble));
        // A scroll area puts its widget into a viewport, so the area is the label's grandparent.
        // The cast and the check after it catch a change in that nesting.
        auto* area = qobject_cast<QScrollArea*>(label->parentWidget()->parentWidget());
        ASSERT_NE(area, nullptr);
        // The height the wrapped text needs at the width it really has. The viewport must offer at
        // least that much, and a scroll bar with maximum 0 confirms that nothing is left to scroll
        // to.
        const int needed = label->heightForWidth(area->viewport()->width());
        EXPECT_GE(area->viewport()->height(), needed);
        EXPECT_EQ(area->verticalScrollBar()->maximum(), 0);
        if (c.bounded) {
            EXPECT_LE(area->height(), ScrambleArea::DEFAULT_MAX_HEIGHT);
        }
        const QPoint bottom = area->mapTo(tab, QPoint(0, area->height()));
        // Both positions are mapped to the tab, as the two labels lie in different parents. The
        // clock has to begin at or below the lower edge of the scramble.
        EXPECT_GE(tab->lbl_time()->mapTo(tab, QPoint(0, 0)).y(), bottom.y());
    }
}

// A long reverse wraps to several lines: the tab makes room for all of them in the same
// layout pass that takes the new text, and the time moves down below it.
TEST_F(MainTimerTabTest, a_long_reverse_gets_its_full_height_in_one_layout_pass) {
    make_tab();
    host->resize(1200, 800);
    tab->resize(1200, 800);
    host->show();
    chk_rev_scramble()->setChecked(true);
    QCoreApplication::processEvents();
    std::string scramble;
    // 40 times three moves make 120, enough for the reverse to wrap to more than two lines at this
    // width.
    for (int i = 0; i < 40; ++i) scramble += "Rw U' 3Fw2 ";
    emit logic->scramble_generated(scramble, "scramble_type_test", {});
    // One pass and no more: a label that gets its height only in a later pass would still be too
    // low when it is measured below.
    QCoreApplication::processEvents();
    QLabel* reverse = lbl_rev_scramble();
    ASSERT_FALSE(reverse->isHidden());
    const int needed = reverse->heightForWidth(reverse->width());
    EXPECT_GT(needed, 2 * reverse->fontMetrics().height());  // several lines
    EXPECT_GE(reverse->height(), needed);
    const QPoint reverse_bottom = reverse->mapTo(tab, QPoint(0, reverse->height()));
    EXPECT_GE(tab->lbl_time()->mapTo(tab, QPoint(0, 0)).y(), reverse_bottom.y());
}

TEST_F(MainTimerTabTest, stackmat_mode_lists_devices_and_restarts_on_a_choice) {
    make_tab();
    choose_mode(TimerMode::STACKMAT);
    EXPECT_FALSE(combo_device()->isHidden());
    ASSERT_EQ(combo_device()->count(), 2);
    EXPECT_EQ(combo_device()->itemText(0), QStringLiteral("(Default Input)"));
    EXPECT_EQ(combo_device()->itemText(1), QStringLiteral("Test input"));
    EXPECT_GE(combo_device()->minimumWidth(), 200);
    EXPECT_TRUE(stackmat->listening);
    // Cleared by hand, so that finding it true again shows that the choice of a device started the
    // listening anew. The mode itself is not changed in between.
    stackmat->listening = false;
    combo_device()->setCurrentIndex(1);
    EXPECT_TRUE(stackmat->listening);
    choose_mode(TimerMode::WCA_INSPECTION);
    EXPECT_TRUE(combo_device()->isHidden());
    // Leaving the mode also ends the listening, so the input is not held while the keyboard is in
    // use.
    EXPECT_FALSE(stackmat->listening);
}

TEST_F(MainTimerTabTest, without_capture_the_stackmat_entry_cannot_be_chosen) {
    // The input is handed to the logic when it is built, so the fixture's logic cannot be used.
    // This one shares only the database and the clock with it.
    TavrelLogic::Options options;
    options.clock = &clock;
    options.scramble_worker = std::make_unique<test::ScriptedScrambleWorker>();
    options.stackmat = std::make_unique<NoStackmatInput>();
    options.cube_colors = [] { return ColorMap{}; };
    TavrelLogic bare(db, std::move(options));
    FakeMainWindow window;
    // Declared after its window, so it is destroyed first and takes itself out of the window's
    // children. In the other order the window would delete an object that lives on the stack.
    MainTimerTab bare_tab(db, bare, &window, clock);
    bare_tab.probe_input_devices();
    EXPECT_EQ(test::part<QComboBox>(bare_tab, "combo_mode")->itemText(2), QStringLiteral("Stackmat (No Lib)"));
    auto* model = qobject_cast<QStandardItemModel*>(test::part<QComboBox>(bare_tab, "combo_mode")->model());
    ASSERT_NE(model, nullptr);
    EXPECT_FALSE(model->item(2)->isEnabled());
}

// The audio input offers the Stackmat mode exactly when the facility lists an
// input device, and the device choice lists those devices.
TEST_F(MainTimerTabTest, the_audio_input_offers_stackmat_only_with_an_input_device) {
    struct Case {
        const char* name;
        std::vector<std::pair<std::string, int>> devices;  // name, input channels
        bool enabled;
        std::vector<std::string> listed;
    };
    // A device with 0 input channels is an output. It must neither enable the mode nor appear in
    // the list: of the two devices in the last case only "USB line in" is listed, behind the entry
    // for the default.
    const Case cases[] = {
        {"no device", {}, false, {}},
        {"outputs only", {{"HDMI output", 0}}, false, {}},
        {"one input", {{"HDMI output", 0}, {"USB line in", 1}}, true, {"(Default Input)", "USB line in"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto capture = std::make_shared<test::FakeAudioCapture>();
        for (const auto& [name, channels] : c.devices) capture->add_device(name, channels, 48000);
        TavrelLogic::Options options;
        options.clock = &clock;
        options.scramble_worker = std::make_unique<test::ScriptedScrambleWorker>();
        options.stackmat = std::make_unique<StackmatThread>(capture);
        options.cube_colors = [] { return ColorMap{}; };
        TavrelLogic audio_logic(db, std::move(options));
        FakeMainWindow window;
        MainTimerTab audio_tab(db, audio_logic, &window, clock);

        auto* model = qobject_cast<QStandardItemModel*>(test::part<QComboBox>(audio_tab, "combo_mode")->model());
        ASSERT_NE(model, nullptr);
        // Building the tab must not ask the audio facility, so the entry stays disabled until
        // probe_input_devices() is called, even where an input exists.
        EXPECT_FALSE(model->item(2)->isEnabled()) << "offered before the facility was asked";
        audio_tab.probe_input_devices();
        EXPECT_EQ(model->item(2)->isEnabled(), c.enabled);
        EXPECT_EQ(test::part<QComboBox>(audio_tab, "combo_mode")->itemText(2).toStdString(), c.enabled ? "Input: Stackmat" : "Stackmat (No Lib)");
        if (!c.enabled) continue;
        test::part<QComboBox>(audio_tab, "combo_mode")->setCurrentIndex(2);
        std::vector<std::string> listed;
        for (int i = 0; i < test::part<QComboBox>(audio_tab, "combo_device")->count(); ++i)
            listed.push_back(test::part<QComboBox>(audio_tab, "combo_device")->itemText(i).toStdString());
        EXPECT_EQ(listed, c.listed);
        // Back to the first entry, which ends the listening before the tab and its logic go at the
        // end of the round.
        test::part<QComboBox>(audio_tab, "combo_mode")->setCurrentIndex(0);
    }
}

class MainTimerTabPanelTest : public MainTimerTabTest {
protected:
    // Writes solves straight to the database, one second apart. next_ts runs on across calls, so a
    // later batch is newer than all earlier ones, and the order of the calls decides which solves
    // a table lists first.
    void store(int count, CubeSizeCode size, const std::string& session = "Main", std::int64_t ms = 10000) {
        std::vector<BulkSolveRow> rows(static_cast<std::size_t>(count));
        for (std::size_t i = 0; i < rows.size(); ++i) {
            rows[i].timestamp = 1'600'000'000.0 + static_cast<double>(next_ts++);
            rows[i].time_ms = ms;
            rows[i].session_name = session;
            rows[i].cube_size = size;
        }
        ASSERT_EQ(db.bulk_insert_solves(rows), count);
    }
    int next_ts = 0;
};

TEST_F(MainTimerTabPanelTest, cumulative_tab_filters_by_the_chosen_size) {
    store(3, 3);
    // The Skewb solves take 20 s and the 3x3x3 ones 10 s, so the mean alone tells which of them
    // the panel counted.
    store(2, -2, "Main", 20000);
    settings().timer_cumulative_cube_size = -2;
    make_tab();
    tab->refresh_stats();
    EXPECT_EQ(combo_cube_size()->currentText(), QStringLiteral("Skewb"));
    std::string p = panel();
    // Searching backwards from position 0 can match only at the start, so this checks that the
    // panel begins with the heading.
    EXPECT_EQ(p.rfind("Stats (Skewb)", 0), 0u) << p;
    EXPECT_NE(p.find("Solves\n2"), std::string::npos) << p;
    EXPECT_NE(p.find("Mean\n20.00"), std::string::npos) << p;

    combo_cube_size()->setCurrentIndex(combo_cube_size()->findData(3));
    EXPECT_EQ(settings().timer_cumulative_cube_size, 3);
    EXPECT_NE(dir.read_file("app_settings.json").indexOf("\"timer_cumulative_cube_size\": 3"), -1);
    p = panel();
    EXPECT_EQ(p.rfind("Stats (3x3)", 0), 0u) << p;
    EXPECT_NE(p.find("Mean\n10.00"), std::string::npos) << p;

    // No Pyraminx solve was stored. The heading still names the chosen puzzle, and the rows give
    // way to the note.
    combo_cube_size()->setCurrentIndex(combo_cube_size()->findData(-3));
    EXPECT_EQ(panel(), "Stats (Pyraminx)\nNo Data");
}

TEST_F(MainTimerTabPanelTest, limit_counts_the_latest_after_the_full_load) {
    store(1500, 3);
    make_tab();
    test::part<SessionSolves>(*tab->session_manager(), "session_solves")->load_all();
    // The rest of the solves is read while the event loop runs, so the test has to turn it until
    // the manager reports the end of the load.
    ASSERT_TRUE(QTest::qWaitFor([&] { return tab->session_manager()->full_load_done(); }, 20000));
    tab->refresh_stats();
    EXPECT_NE(panel().find("Solves\n1000 (of 1500)"), std::string::npos) << panel();
    // The first count came from the limit in force, 1000 of the 1500 stored. Zero lifts the limit,
    // and the part in brackets goes with it.
    settings().timer_stats_limit = 0;
    tab->refresh_stats();
    EXPECT_NE(panel().find("Solves\n1500\n"), std::string::npos) << panel();
}

// A restart on a file of more solves than the first read loads. Where the file keeps its
// filters' aggregates (a Stats read stored them; solves may have been added since), the tables
// number their rows as the file does and the panel counts every solve from the first frame,
// before the full load has read them and after it. A file that keeps none opens as it always
// did: the first rows are numbered by themselves until the full load.
enum class Kept { AGGREGATES, AGGREGATES_AND_SOLVES_SINCE, NOTHING };
class MainTimerTabRestartTest : public MainTimerTabPanelTest, public ::testing::WithParamInterface<Kept> {};

TEST_P(MainTimerTabRestartTest, the_first_rows_are_numbered_and_counted_as_the_whole_file) {
    const Kept kept = GetParam();
    {
        settings().open_tabs = {"Main", "Other"};
        settings().last_active_tab_index = 1;  // Main
        const CubeSizeCode cumulative_size = settings().timer_cumulative_cube_size;
        // The results are not used. The read itself makes the database keep the aggregates for
        // each filter, which is what the case NOTHING goes without.
        const auto keep_aggregates = [&] {
            for (const auto& [session, size] : {std::pair<std::string, CubeSizeCode>{"", 0}, {"", cumulative_size},
                                                {"Main", 0}, {"Other", 0}})
                db.get_basic_stats_sql(session, size);
        };
        // Every case ends with the same file: 1500 solves in Main and then 17 in Other, 1517 in
        // all. In the middle case the aggregates are taken at 1400 and have to be brought up to
        // date for the 100 and the 17 that follow.
        store(kept == Kept::AGGREGATES_AND_SOLVES_SINCE ? 1400 : 1500, 3);
        if (kept != Kept::AGGREGATES_AND_SOLVES_SINCE) store(17, -2, "Other", 20000);
        if (kept != Kept::NOTHING) keep_aggregates();
        if (kept == Kept::AGGREGATES_AND_SOLVES_SINCE) {
            store(100, 3);
            store(17, -2, "Other", 20000);
        }
        make_tab();
        SessionTabManager& sessions = *tab->session_manager();
        ASSERT_FALSE(sessions.full_load_done());
        struct Tab {
            const char* name;
            int newest;  // the top row's number
            const char* first_count;  // the panel's Solves row: the first rows hold 983 of Main's
            const char* count;  // and after the full load
        };
        // The first read holds the newest 1000 solves of the file: the 17 of Other, stored last,
        // and 983 of Main. After the full load Main has all 1500, and the limit then cuts its
        // count to 1000.
        const Tab tabs[] = {
            {"Main", 1500, "Solves\n983 (of 1500)", "Solves\n1000 (of 1500)"},
            {"Cumulative", 1517, "Solves\n983 (of 1500)", "Solves\n1000 (of 1500)"},  // the 3x3 solves only
            {"Other", 17, "Solves\n17\n", "Solves\n17\n"},
        };
        for (const bool full : {false, true}) {
            SCOPED_TRACE(full ? "after the full load" : "first rows");
            if (full) {
                test::part<SessionSolves>(sessions, "session_solves")->load_all();
                ASSERT_TRUE(QTest::qWaitFor([&] { return sessions.full_load_done(); }, 20000));
            }
            for (const Tab& t : tabs) {
                SCOPED_TRACE(t.name);
                sessions.tabs->setCurrentIndex(sessions.find_tab(QString::fromLatin1(t.name)));
                tab->refresh_stats();
                SolveTableModel* model = sessions.current_model();
                ASSERT_NE(model, nullptr);
                ASSERT_GT(model->rowCount(), 0);
                const bool true_count = full || kept != Kept::NOTHING;
                // Without kept aggregates the size of the whole file is not yet known, so the top
                // row is numbered by the rows that were loaded.
                const int newest = true_count ? t.newest : model->rowCount();
                EXPECT_EQ(model->index(0, 0).data().toLongLong(), newest);
                // Numbers fall by one from row to row. Main's 983 first rows run from 1500 down to
                // 1500 - 983 + 1 = 518, and after the full load the last one is 1.
                EXPECT_EQ(model->index(model->rowCount() - 1, 0).data().toLongLong(), newest - model->rowCount() + 1);
                if (true_count) EXPECT_NE(panel().find(full ? t.count : t.first_count), std::string::npos) << panel();
                else EXPECT_EQ(panel().find("1500"), std::string::npos) << panel();
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Kept, MainTimerTabRestartTest,
                         ::testing::Values(Kept::AGGREGATES, Kept::AGGREGATES_AND_SOLVES_SINCE, Kept::NOTHING));

// At the window's first size every row of the panel is one line, long counts and long
// item names included: the column widens to them.
TEST_F(MainTimerTabPanelTest, every_row_of_the_panel_fits_on_one_line) {
    store(1500, 3);
    settings().custom_stats_items = {
        CustomStatsItem{.type = "count", .label = "Count", .n = {}, .show_best = {}, .dnf_in_mo = {}},
        CustomStatsItem{.type = "ao", .label = "Best Ao100", .n = 100, .show_best = true, .dnf_in_mo = {}},
        CustomStatsItem{.type = "separator", .label = {}, .n = {}, .show_best = {}, .dnf_in_mo = {}},
        CustomStatsItem{.type = "mean", .label = "Mean of every solve this month", .n = {}, .show_best = {}, .dnf_in_mo = {}},
    };
    make_tab();
    host->resize(1200, 800);
    tab->resize(1200, 800);
    host->show();
    test::part<SessionSolves>(*tab->session_manager(), "session_solves")->load_all();
    ASSERT_TRUE(QTest::qWaitFor([&] { return tab->session_manager()->full_load_done(); }, 20000));
    struct Case {
        const char* what;
        int limit;
        const char* row;
    };
    const Case cases[] = {
        {"cut by the limit", 1000, "1000 (of 1500)"},
        {"no limit", 0, "1500"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        settings().timer_stats_limit = c.limit;
        tab->refresh_stats();
        QCoreApplication::processEvents();
        ASSERT_NE(panel().find(c.row), std::string::npos) << panel();
        // The panel's text laid out as the label lays it out, in the width it has.
        QLabel* label = tab->txt_stats();
        QTextDocument doc;
        doc.setDefaultFont(label->font());
        // A document has a margin of its own by default. It is removed here, so that the text
        // width set below is just the label's contents less the padding on both sides.
        doc.setDocumentMargin(0);
        doc.setHtml(label->text());
        doc.setTextWidth(label->contentsRect().width() - 2 * TimerStatsColumn::PANEL_PADDING);
        ASSERT_GT(doc.size().height(), 0);  // lays it out
        // idealWidth() is the width the text really takes, so a value above the width that was set
        // means a row that could not be broken to fit.
        EXPECT_LE(doc.idealWidth(), doc.textWidth()) << "rows wider than the panel are cut off";
        for (QTextBlock block = doc.begin(); block.isValid(); block = block.next()) {
            if (block.text().trimmed().isEmpty()) continue;
            EXPECT_EQ(block.layout()->lineCount(), 1) << block.text().toStdString();
        }
        // The width follows the rows, not the width it was given: refreshes do not widen it.
        const int width = stats_column()->minimumWidth();
        for (int i = 0; i < 3; ++i) {
            tab->refresh_stats();
            QCoreApplication::processEvents();
        }
        EXPECT_EQ(stats_column()->minimumWidth(), width);
        EXPECT_LT(width, 400);
    }
}

TEST_F(MainTimerTabPanelTest, session_tab_shows_its_name_and_hides_the_size_row) {
    store(2, 3, "Evening <b>");
    store(1, 3, "Main");
    make_tab();
    ASSERT_TRUE(tab->add_session_by_name(QStringLiteral("Evening <b>")));
    EXPECT_TRUE(cube_size_row()->isHidden());
    const std::string p = panel();
    // The name holds "<b>" and must show as typed. Read as markup it would disappear when plain()
    // strips the text, and the heading would not match.
    EXPECT_EQ(p.rfind("Stats (Evening <b>)", 0), 0u) << p;
    EXPECT_NE(p.find("Solves\n2"), std::string::npos) << p;
    tab->session_manager()->tabs->setCurrentIndex(tab->session_manager()->cumulative_index());
    EXPECT_FALSE(cube_size_row()->isHidden());
}

// A long session name is cut in the panel's heading, as on its tab, with the whole name as
// the panel's tool tip: the column keeps the width its rows need and the solve table its room
// and place, to the pixel.
TEST_F(MainTimerTabPanelTest, a_long_session_name_is_elided_in_the_heading_and_shown_whole_as_the_tool_tip) {
    const QString long_name = QStringLiteral("Evening practice <before> the regional competition, one-handed and feet");
    struct Case {
        const char* what;
        QString name;
        bool elided;
    };
    // The short name has to come first: its round records the column widths and the place of the
    // table that the two long names are measured against.
    const Case cases[] = {
        {"short", QStringLiteral("Evening"), false},
        {"long", long_name, true},
        {"long without spaces", QString(60, QLatin1Char('W')), true},
    };
    for (const Case& c : cases) store(2, 3, c.name.toStdString());
    make_tab();
    host->resize(1200, 800);
    tab->resize(1200, 800);
    host->show();
    // Widths are compared to the pixel, so the window has to be really on show and laid out before
    // the first one is read.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(host.get()));
    int short_width = 0;
    int short_column_width = 0;
    int short_table_x = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(tab->add_session_by_name(c.name));
        QCoreApplication::processEvents();
        // The heading is one line at the panel's width: a cut name never wraps either.
        QLabel* label = tab->txt_stats();
        QTextDocument doc;
        doc.setDefaultFont(label->font());
        doc.setDocumentMargin(0);
        doc.setHtml(label->text());
        doc.setTextWidth(label->contentsRect().width() - 2 * TimerStatsColumn::PANEL_PADDING);
        ASSERT_GT(doc.size().height(), 0);
        EXPECT_EQ(doc.begin().layout()->lineCount(), 1) << doc.begin().text().toStdString();
        const std::string p = panel();
        const std::string heading = p.substr(0, p.find('\n'));
        EXPECT_NE(p.find("Solves\n2"), std::string::npos) << p;
        const QString tip = tab->txt_stats()->toolTip();
        if (!c.elided) {
            EXPECT_EQ(heading, "Stats (" + c.name.toStdString() + ")");
            EXPECT_TRUE(tip.isEmpty()) << tip.toStdString();
            short_width = stats_column()->minimumWidth();
            short_column_width = stats_column()->width();
            short_table_x = tab->session_manager()->mapTo(tab, QPoint(0, 0)).x();
            continue;
        }
        EXPECT_EQ(heading.rfind("Stats (", 0), 0u) << heading;
        EXPECT_NE(heading.find("\u2026)"), std::string::npos) << heading;
        // Both lengths are in bytes. The heading adds "Stats (", the bracket and a three-byte
        // ellipsis, 11 bytes in all, so the name must have lost more than that for this to hold.
        EXPECT_LT(heading.size(), c.name.toStdString().size());
        // The whole name, shown as the text it is (its "<before>" is no markup).
        EXPECT_EQ(QTextDocumentFragment::fromHtml(tip).toPlainText(), c.name);
        EXPECT_EQ(stats_column()->minimumWidth(), short_width) << "the name widens the column";
        // The label must not ask for more than the column's minimum either, or its text would push
        // the column wider at the next layout.
        EXPECT_LE(tab->txt_stats()->minimumSizeHint().width(), stats_column()->minimumWidth());
        EXPECT_EQ(stats_column()->width(), short_column_width) << "the column squeezes the solve table";
        EXPECT_EQ(tab->session_manager()->mapTo(tab, QPoint(0, 0)).x(), short_table_x) << "the solve table moves";
        // KORVANE_STATS_TITLE_SHOT=<file.png> saves the tab at 1200x800, to look at.
        if (const QByteArray shot = qgetenv("KORVANE_STATS_TITLE_SHOT"); !shot.isEmpty() && c.name == long_name) {
            EXPECT_TRUE(host->grab().save(QString::fromLocal8Bit(shot)));
        }
    }
}

TEST_F(MainTimerTabPanelTest, reload_rebuilds_the_tabs_and_keeps_the_current_one) {
    store(2, 3, "Evening");
    make_tab();
    ASSERT_TRUE(tab->add_session_by_name(QStringLiteral("Evening")));
    // A QPointer turns null when its object is deleted, which lets the test tell a manager that
    // was only replaced from one that is gone.
    QPointer<SessionTabManager> old = tab->session_manager();
    store(3, 3, "Evening");
    tab->reload_all_data();
    ASSERT_NE(tab->session_manager(), old.data());
    EXPECT_EQ(splitter()->widget(1), tab->session_manager());
    EXPECT_EQ(tab->session_manager()->current_tab_name(), QStringLiteral("Evening"));
    EXPECT_EQ(logic->current_session_name, "Evening");
    // The 2 solves from before the tab was built and the 3 stored behind its back make 5, so the
    // reload has read the database again.
    EXPECT_NE(panel().find("Solves\n5"), std::string::npos) << panel();
    EXPECT_FALSE(old.isNull());  // deleted once control is back in the event loop
    // Sends the postponed deletions and nothing else, in place of the event loop that would do so
    // in the program.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(old.isNull());
    // The new tabs drive the panel.
    tab->session_manager()->tabs->setCurrentIndex(tab->session_manager()->cumulative_index());
    EXPECT_FALSE(cube_size_row()->isHidden());
}

// A tab closed before the event loop deleted the replaced manager takes it along, so its
// delayed full load never runs on a storage handle that is gone.
TEST_F(MainTimerTabPanelTest, a_replaced_session_manager_goes_with_the_tab) {
    make_tab();
    QPointer<SessionTabManager> old = tab->session_manager();
    tab->reload_all_data();
    ASSERT_FALSE(old.isNull());
    EXPECT_TRUE(old->isHidden());
    // No postponed deletion has been sent up to here, so the old manager can only go because it is
    // still part of the window's tree of children.
    host.reset();
    EXPECT_TRUE(old.isNull());
}

TEST_F(MainTimerTabTest, language_change_retranslates_the_tab_texts) {
    make_tab();
    deliver_first();
    // Any text will do, so long as it is not the expected one: update_language() has to write the
    // label anew for the next check to pass.
    tab->lbl_status()->setText(QStringLiteral("x"));
    TranslationManager::set_language("ja");
    tab->update_language();
    EXPECT_EQ(tab->lbl_status()->text(), korvane::tr("hold_space"));
    // Compared with the Japanese entry itself as well, since the check before it would also pass
    // if both sides had stayed English.
    EXPECT_EQ(tab->lbl_status()->text(), QString::fromUtf8(TranslationManager::lookup("ja", "hold_space")));
    EXPECT_EQ(lbl_scramble_type()->text(), korvane::tr("scramble_type_test"));
    EXPECT_EQ(tab->session_manager()->input_session->placeholderText(), QStringLiteral("New Session Name"));
}

TEST_F(MainTimerTabTest, custom_stats_ok_writes_exactly_the_edited_items) {
    make_tab();
    settings().save_settings();
    std::vector<CustomStatsItem> edited;
    // Takes the place of running the dialog for a user. The button's handler calls it with the
    // dialog ready, and the result says whether the edits are to be stored; the list is copied
    // before OK, to compare with what reaches the settings.
    stats_column()->run_custom_stats_dialog = [&](CustomStatsDialog& d) {
        d.btn_restore->click();
        d.list_items->setCurrentRow(0);
        d.btn_delete->click();
        d.combo_type->setCurrentIndex(d.combo_type->findData(QStringLiteral("ao")));
        d.spin_n->setValue(12);
        d.chk_best->setChecked(true);
        d.btn_add->click();
        edited = d.get_items();
        d.btn_ok->click();
        return d.result() == QDialog::Accepted;
    };
    btn_custom_stats()->click();
    // 18 defaults, less the deleted first one, plus the added average, make 18 again.
    ASSERT_EQ(edited.size(), 18u);
    EXPECT_EQ(edited.back().label, "Best Ao12");
    EXPECT_EQ(settings().custom_stats_items, edited);
    const auto file = nlohmann::ordered_json::parse(dir.read_file("app_settings.json").toStdString());
    EXPECT_EQ(custom_stats_items_from_json(file.at("custom_stats_items")), edited);
    EXPECT_EQ(file.at("custom_stats_items"), custom_stats_items_to_json(edited));
    tab->refresh_stats();
    EXPECT_EQ(panel().find("Count\n"), std::string::npos);  // the deleted first item
}

TEST_F(MainTimerTabTest, custom_stats_cancel_leaves_the_settings_file_untouched) {
    make_tab();
    settings().save_settings();
    const QByteArray before = dir.read_file("app_settings.json");
    // read_file() gives empty bytes for a file that is not there, so without this check two failed
    // reads would count as an untouched file.
    ASSERT_FALSE(before.isEmpty());
    // Restores, deletes and adds before the cancel, so there are real changes that could have
    // leaked into the settings or the file.
    stats_column()->run_custom_stats_dialog = [](CustomStatsDialog& d) {
        d.btn_restore->click();
        d.list_items->setCurrentRow(3);
        d.btn_delete->click();
        d.btn_add->click();
        d.btn_cancel->click();
        return d.result() == QDialog::Accepted;
    };
    btn_custom_stats()->click();
    EXPECT_EQ(dir.read_file("app_settings.json"), before);
    EXPECT_EQ(settings().custom_stats_items, default_custom_stats_items());
}

}  // namespace
}  // namespace korvane
