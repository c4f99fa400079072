/*
 * Drives the statistics page as a user and the main window would, over a temporary solve store,
 * and checks what reaches the store, the settings, the panel, the log and the graph. The fixture
 * builds the page in a host window, and a first load starts from the page's deferred timer or from
 * tab_shown. A load starts a run on the statistics thread, whose result arrives later, so a test
 * acts, waits with finish_run and then reads the rows or the panel. Whether a run started is read
 * from the thread's generation number, and edits are counted through the solves_edited signal.
 */
#include "stats/advanced_stats_widget.h"
#include "widgets/fitted_text.h"

#include "core/main_window_services.h"
#include "core/settings_manager.h"
#include "core/translation_manager.h"
#include "stats/performance_graph_widget.h"
#include "stats/log_menu_probe.h"
#include "stats/stats_db_fixture.h"
#include "stats/virtualized_solve_table_model.h"
#include "support/scripted_prompts.h"
#include "storage/solve_store.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSignalSpy>
#include <QSplitter>
#include <QTabWidget>
#include <QTableView>
#include <QTest>
#include <QTextBrowser>
#include <QTimer>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>
#include <QVBoxLayout>

#include <numeric>

#include <gmock/gmock.h>
#include <QFontMetrics>

#include <gtest/gtest.h>

#include <memory>

namespace korvane {
namespace {

using test::S;
using testing::ElementsAre;

// Spreads n times over base to base + 4999 ms without randomness: 20000, 20037, 20074 and so on.
// 37 and 5000 share no factor, so the first 5000 times are all different. Tests rely on the
// bounds, for example that base 9000 stays below 14 s.
std::vector<S> times_ms(std::size_t n, std::int64_t base = 20000) {
    std::vector<S> out;
    for (std::size_t i = 0; i < n; ++i) out.push_back({base + static_cast<std::int64_t>((i * 37) % 5000)});
    return out;
}

// Everything is public because a TEST_F body is a member of a derived class, and a lambda there
// that takes a plain StatsTabTest& could not reach protected members through it.
class StatsTabTest : public testing::Test {
public:  // the steps of the lazy-loading table reach the fixture
    StatsTabTest() {
        // The settings file lives in the store's own directory, so a test can read back what was
        // written and nothing carries over to the next one. The member store is already built when
        // this body runs.
        SettingsManager::reset_instance_for_tests(store.dir.file(QStringLiteral("app_settings.json")));
        // The expected texts in the tests are the English ones.
        TranslationManager::set_language("en");
    }
    ~StatsTabTest() override {
        // The page goes first, while the settings and the store it was built on still exist.
        // Members are destroyed only after this body, which would be too late for the settings.
        host.reset();
        SettingsManager::clear_instance_for_tests();
    }

    SettingsManager& settings() { return SettingsManager::instance(); }

    // Builds a new page and replaces an earlier one together with its host. The host owns the page
    // as its Qt parent, so tab is a plain pointer that is valid only as long as host. With show
    // false the page stays hidden, and no load is deferred.
    AdvancedStatsWidget& make_tab(bool show = true) {
        host = std::make_unique<QWidget>();
        host->resize(1300, 900);
        auto* layout = new QVBoxLayout(host.get());
        tab = new AdvancedStatsWidget(store.db, host.get());
        layout->addWidget(tab);
        // A new spy for each page, so timer_reloads counts from zero again.
        edits = std::make_unique<QSignalSpy>(tab, &AdvancedStatsWidget::solves_edited);
        if (show) host->show();
        return *tab;
    }
    // Shows the page and lets its first load, after the deferred start, run to the end.
    AdvancedStatsWidget& loaded_tab() {
        make_tab();
        // The timer can only fire once wait runs the event loop, so a spy attached after the show
        // still catches the timeout.
        QSignalSpy fired(deferred_timer(), &QTimer::timeout);
        EXPECT_TRUE(fired.wait(5000));
        finish_run();
        return *tab;
    }
    // Waits for the newest run's result to be shown.
    void finish_run() {
        // A spy records only what is emitted after it was built, so call this straight after the
        // step that starts a run. If no run is under way it fails after ten seconds. The ASSERT
        // leaves only this helper, not the calling test.
        QSignalSpy spy(&tab->statistics_thread(), &StatCalcThread::calculation_finished);
        ASSERT_TRUE(spy.wait(10000));
    }
    template <class T>
    T* child(const char* name) const {
        // Finds the widget by its object name, so renaming an object in the page breaks the tests
        // here. The name is printed when nothing is found.
        T* found = tab->findChild<T*>(QString::fromLatin1(name));
        EXPECT_NE(found, nullptr) << name;
        return found;
    }
    QTimer* deferred_timer() const { return child<QTimer>("deferred_reload_timer"); }
    QTextBrowser* txt_stats() const { return child<QTextBrowser>("txt_stats"); }
    QTableView* view_log() const { return child<QTableView>("view_log"); }
    QComboBox* combo_size() const { return child<QComboBox>("combo_size"); }
    QComboBox* combo_session() const { return child<QComboBox>("combo_session"); }
    QLineEdit* edit_start() const { return child<QLineEdit>("edit_start"); }
    QLineEdit* edit_end() const { return child<QLineEdit>("edit_end"); }
    QPushButton* button(const char* name) const { return child<QPushButton>(name); }
    // Tests compare this number before and after an action: a change means that a run was started,
    // and no change means that the page had nothing to do or refused.
    std::uint64_t generation() const { return tab->statistics_thread().generation(); }
    int timer_reloads() const { return static_cast<int>(edits->count()); }

    std::string panel() const { return txt_stats()->toPlainText().toStdString(); }
    // Gives -1 while the page has no log model, so a missing log cannot pass for an empty one.
    int rows() const { return tab->log_model() ? tab->log_model()->rowCount() : -1; }
    // Replaces the selection with whole rows. The row numbers are those of the log as it stands
    // now, newest solve first, so they mean other solves after an edit or a reload.
    void select_rows(const std::vector<int>& list) {
        view_log()->selectionModel()->select(tab->log_model()->selection_of_rows(list),
                                             QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    }
    // Emits the browser's signal directly, so no link has to be found and hit with the mouse.
    void click_link(const char* url) { emit txt_stats()->anchorClicked(QUrl(QString::fromLatin1(url))); }
    // Right-clicks the log (see open_log_menu).
    QStringList context_menu(const QString& pick = {}) { return test::open_log_menu(*view_log(), pick); }
    // The ids come in the order of the selected rows, so they run from newest to oldest and not by
    // rising id.
    std::vector<std::int64_t> selected_ids() { return tab->log_model()->get_ids_at_rows(tab->selected_rows()); }
    // Reads the store and not the page, which shows whether an edit was really written.
    std::vector<SolveData> stored(const std::vector<std::int64_t>& ids) { return store.db.solves().get_solves_by_ids(ids); }

    test::StatsDb store;
    std::unique_ptr<QWidget> host;
    AdvancedStatsWidget* tab = nullptr;
    // The page's notices that stored solves changed (the main window reloads the timer tab).
    std::unique_ptr<QSignalSpy> edits;
};

// Each step runs on the same page, in order: what it does, and whether it
// started a run, left the page flagged and left a deferred load waiting.
TEST_F(StatsTabTest, lazy_loading_matrix) {
    store.add(times_ms(20));
    make_tab(false);
    // The last three fields are compared after the action. State carries over from step to step,
    // so a step that is moved or added can change what the later ones must expect.
    struct Step {
        const char* name;
        std::function<void(StatsTabTest&)> action;
        bool run_started;
        bool needs_update;
        bool deferred_waiting;
    };
    auto* t = this;
    const std::vector<Step> steps = {
        {"built_hidden", [](StatsTabTest&) {}, false, true, false},
        {"reload_while_hidden_only_flags", [](StatsTabTest& f) { f.tab->reload_data(); }, false, true, false},
        {"a_deferred_load_that_fires_while_hidden_does_nothing",
         [](StatsTabTest& f) {
             f.host->show();
             // The show starts the timer and the hide does not wait for it, so the timeout arrives
             // on a hidden page. No run may start, the flag must stay, and the timer must not be
             // waiting again afterwards.
             f.host->hide();
             QSignalSpy fired(f.deferred_timer(), &QTimer::timeout);
             EXPECT_TRUE(fired.wait(5000));
         },
         false, true, false},
        {"show_defers_the_first_load", [](StatsTabTest& f) { f.host->show(); }, false, true, true},
        {"deferred_load_runs", [](StatsTabTest& f) { EXPECT_TRUE(QSignalSpy(f.deferred_timer(), &QTimer::timeout).wait(5000)); },
         true, false, false},
        {"reload_with_nothing_new_starts_nothing", [](StatsTabTest& f) { f.tab->reload_data(); }, false, false, false},
        {"tab_shown_with_nothing_new_starts_nothing", [](StatsTabTest& f) { f.tab->tab_shown(); }, false, false, false},
        {"hide_and_show_with_nothing_new_defers_nothing",
         [](StatsTabTest& f) {
             // Only the page is hidden here, the host stays visible. The flag is clear at this
             // point, so the new show has no reason to start the timer.
             f.tab->hide();
             f.tab->show();
         },
         false, false, false},
        {"a_new_solve_is_seen_by_the_count", [](StatsTabTest& f) { f.store.add_ms({9000}); f.tab->reload_data(); },
         true, false, false},
        {"flag_alone_loads_nothing", [](StatsTabTest& f) { f.tab->mark_needs_update(); }, false, true, false},
        {"flag_then_show_defers_a_reload",
         [](StatsTabTest& f) {
             // The step before left the flag set, and this show turns it into a waiting load. The
             // run itself starts in the next step, when the timer fires.
             f.tab->hide();
             f.tab->show();
         },
         false, true, true},
        {"deferred_reload_runs", [](StatsTabTest& f) { EXPECT_TRUE(QSignalSpy(f.deferred_timer(), &QTimer::timeout).wait(5000)); },
         true, false, false},
        {"flagged_tab_shown_reloads_at_once",
         [](StatsTabTest& f) {
             f.tab->mark_needs_update();
             // Unlike a plain show, tab_shown loads at once: the run has started when it returns
             // and no timer is left waiting.
             f.tab->tab_shown();
         },
         true, false, false},
        {"hidden_reload_flags_for_the_next_show",
         [](StatsTabTest& f) {
             f.tab->hide();
             // The count in the file moves while the page is hidden, and even that only sets the
             // flag.
             f.store.add_ms({9100});
             f.tab->reload_data();
         },
         false, true, false},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.name);
        // Taken anew for each step, so a step is judged only by the runs it started itself.
        const std::uint64_t before = generation();
        s.action(*t);
        EXPECT_EQ(generation() != before, s.run_started);
        EXPECT_EQ(tab->needs_update(), s.needs_update);
        EXPECT_EQ(deferred_timer()->isActive(), s.deferred_waiting);
    }
    // 20 solves and the one of 9000 ms. The solve of 9100 ms was stored while the page was hidden
    // and was never loaded, so the count is not 22.
    EXPECT_EQ(tab->solve_count_at_last_load(), 21);
}

// The file's count at a load decides whether a later unasked reload runs. A page of
// every solve takes it from its run's result rather than counting the file first; either
// way an unchanged file starts no run, and a solve stored behind the page's back does.
TEST_F(StatsTabTest, an_unasked_reload_runs_only_after_the_file_s_count_moved) {
    for (const CubeSizeCode size : {CubeSizeCode{0}, CubeSizeCode{3}}) {
        SCOPED_TRACE(size);
        // The second pass uses the same store, so the first pass's solves have to go before 17 can
        // be expected again.
        store.db.delete_all_solves();
        store.add(times_ms(12));
        store.add(times_ms(5), "Other", 4);
        // Set before the page is built, because the saved choices are restored from the settings.
        settings().stats_tab_cube_size = size;
        loaded_tab();
        // 12 + 5: the count covers the whole file. With size 3 chosen the five solves of size 4
        // are not shown, but they still count.
        EXPECT_EQ(tab->solve_count_at_last_load(), 17);
        std::uint64_t before = generation();
        tab->reload_data();
        EXPECT_EQ(generation(), before);
        // This solve has size 4, so a page limited to size 3 does not show it, and yet it moves
        // the file's count and makes the next reload run.
        store.add_ms({9000}, "Other", 4);
        tab->reload_data();
        EXPECT_NE(generation(), before);
        finish_run();
        EXPECT_EQ(tab->solve_count_at_last_load(), 18);
        before = generation();
        tab->reload_data();
        EXPECT_EQ(generation(), before);
    }
}

// A reload asked for while one is being set up (here from inside the warning about an
// unreadable period) is refused: no second run, the page stays flagged meanwhile.
TEST_F(StatsTabTest, a_reload_while_loading_is_refused) {
    store.add(times_ms(5));
    loaded_tab();
    test::ScriptedPrompts prompts;
    edit_start()->setText(QStringLiteral("soon"));
    // The new solve, like the flag set below, would be reason enough for a run. An unchanged
    // generation inside the warning therefore means refused and not merely nothing to do.
    store.add_ms({9000});
    // Without this the test would pass if the warning never appeared, since the checks inside the
    // callback would not run at all.
    bool asked = false;
    prompts.on_shown = [&](const test::ScriptedPrompts::Shown&) {
        asked = true;
        const std::uint64_t before = generation();
        tab->reload_data();
        EXPECT_EQ(generation(), before);
        EXPECT_TRUE(tab->needs_update());
        EXPECT_FALSE(deferred_timer()->isActive());
    };
    tab->mark_needs_update();
    const std::uint64_t before = generation();
    // The warning comes up inside this call, before the run starts, so the nested reload above
    // happens while this one is still on the stack.
    tab->reload_data();
    EXPECT_TRUE(asked);
    // The reload that was being set up goes on: one run.
    EXPECT_EQ(generation(), before + 1);
    finish_run();
}

// Uses make_tab and not loaded_tab, so after the show the test only lets the event loop run: the
// timer has to fire and the run has to finish on their own.
TEST_F(StatsTabTest, the_deferred_load_fires_by_itself_after_a_show) {
    store.add(times_ms(5));
    make_tab();
    EXPECT_EQ(deferred_timer()->interval(), 50);
    QSignalSpy spy(&tab->statistics_thread(), &StatCalcThread::calculation_finished);
    ASSERT_TRUE(spy.wait(10000));
    EXPECT_TRUE(tab->initial_load_done());
    EXPECT_THAT(panel(), testing::HasSubstr("Stats (5)"));
}

// The three groups tell the filters apart: session B alone would give 6 solves, and only B
// together with size 4 gives the 4 that are expected.
TEST_F(StatsTabTest, the_first_show_restores_the_saved_choices_and_shows_loading_until_the_result) {
    store.add(times_ms(7), "A", 3);
    store.add(times_ms(4), "B", 4);
    store.add(times_ms(2), "B", 3);
    settings().stats_tab_cube_size = 4;
    settings().stats_tab_session = "B";
    make_tab();
    // Attached before any events are processed, so the timeout is recorded even if it falls into
    // finish_run below. The wait at the end is needed only if it has not come by then; waiting
    // without that check could hang on a second timeout that never comes.
    QSignalSpy deferred_fired(deferred_timer(), &QTimer::timeout);
    EXPECT_EQ(combo_size()->currentText(), QStringLiteral("4x4"));
    EXPECT_EQ(combo_session()->count(), 1);  // sessions are read by the first load
    tab->tab_shown();                            // the main window's call when the tab becomes current
    // tab_shown has already started the run here, ahead of the timer. The same number at the end
    // shows that the late timeout did not start another one.
    const std::uint64_t generation_of_load = generation();
    EXPECT_EQ(tab->run_filter().session, "B");
    EXPECT_EQ(tab->run_filter().cube_size, 4);
    EXPECT_EQ(panel(), "Loading...");
    EXPECT_EQ(combo_session()->currentText(), QStringLiteral("B"));
    finish_run();
    EXPECT_THAT(panel(), testing::HasSubstr("Stats (4)"));
    EXPECT_EQ(rows(), 4);
    // The deferred load after the show has nothing left to do.
    if (deferred_fired.isEmpty()) {
        EXPECT_TRUE(deferred_fired.wait(5000));
    }
    EXPECT_EQ(generation(), generation_of_load);
}

// 11 is in no entry of the size list, so the page falls back to 3x3. After that each choice must
// reach the settings as well as the filter of the run it starts.
TEST_F(StatsTabTest, choices_are_stored_and_a_saved_size_outside_the_list_gives_3x3) {
    store.add(times_ms(3), "A", 3);
    store.add(times_ms(2), "A", -1);
    settings().stats_tab_cube_size = 11;
    loaded_tab();
    EXPECT_EQ(combo_size()->currentText(), QStringLiteral("3x3"));
    QStringList sizes;
    for (int i = 0; i < combo_size()->count(); ++i) sizes << combo_size()->itemText(i);
    EXPECT_EQ(sizes.join(QLatin1Char(',')),
              QStringLiteral("2x2,3x3,4x4,5x5,6x6,7x7,Square-1,Skewb,Pyraminx,All Sizes"));

    // The -1 is the entry's data and not findData's answer for nothing found. The two solves
    // stored with size -1 are the ones the log must show.
    combo_size()->setCurrentIndex(combo_size()->findData(-1));
    EXPECT_EQ(settings().stats_tab_cube_size, -1);
    EXPECT_TRUE(store.dir.read_file(QStringLiteral("app_settings.json")).contains("\"stats_tab_cube_size\": -1"));
    EXPECT_EQ(tab->run_filter().cube_size, -1);
    EXPECT_EQ(panel(), "Loading...");
    finish_run();
    EXPECT_EQ(rows(), 2);

    // The run that this choice starts is not waited for, because Reset starts a newer one whose
    // result replaces it.
    combo_session()->setCurrentIndex(combo_session()->findData(QStringLiteral("A")));
    EXPECT_EQ(settings().stats_tab_session, "A");
    // The 140-pixel fields show their whole placeholder.
    for (const QLineEdit* field : {edit_start(), edit_end()}) {
        EXPECT_EQ(field->width(), 140);
        EXPECT_LT(QFontMetrics(field->font()).horizontalAdvance(field->placeholderText()),
                  line_edit_text_width(*field));
    }
    // Gives Reset a text to clear. Setting text from code does not count as editing in Qt, so this
    // alone sends no editingFinished.
    edit_start()->setText(QStringLiteral("1970/01/01"));
    button("btn_reset")->click();
    EXPECT_TRUE(edit_start()->text().isEmpty());
    EXPECT_EQ(settings().stats_tab_cube_size, 3);
    EXPECT_EQ(settings().stats_tab_session, "");
    EXPECT_EQ(tab->run_filter().session, "");
    EXPECT_EQ(tab->run_filter().cube_size, 3);
    finish_run();
    // Reset leads back to size 3 and all sessions, which gives the three solves stored with size
    // 3.
    EXPECT_EQ(rows(), 3);
}

TEST_F(StatsTabTest, an_unreadable_start_warns_once_and_filters_by_the_end_only) {
    // Solves at 1,000,000 s to 1,000,009 s after the epoch (UTC): 1970/01/12 13:46:40 on.
    store.add(times_ms(10));
    loaded_tab();
    test::ScriptedPrompts prompts;
    edit_start()->setText(QStringLiteral("last week"));
    edit_end()->setText(QStringLiteral("1970/01/12 13:46:44"));
    button("btn_apply")->click();
    // The warning is shown during the click, before any result has arrived, so it can be checked
    // without waiting.
    ASSERT_EQ(prompts.shown().size(), 1u);
    EXPECT_EQ(prompts.last().title, QStringLiteral("Date Format Error"));
    EXPECT_TRUE(prompts.last().text.startsWith(QStringLiteral("Could not parse: Start: 'last week'\n\n")));
    // A start that cannot be read becomes 0, the epoch, which shuts out no solve, so only the end
    // limits the result.
    EXPECT_EQ(tab->run_filter().start_ts, 0.0);
    finish_run();
    // The result is shown for the filter the run was started with: no second reading, no second box.
    EXPECT_EQ(prompts.shown().size(), 1u);
    EXPECT_EQ(rows(), 5);  // 13:46:40 to 13:46:44, the named second included
    EXPECT_THAT(panel(), testing::HasSubstr("Stats (5)"));
}

TEST_F(StatsTabTest, enter_in_the_log_takes_the_period_of_the_selected_solves) {
    store.add(times_ms(10));
    loaded_tab();
    // Newest first: rows 2 to 4 are ids 8 to 6, at 1,000,005 to 1,000,007 s.
    select_rows({2, 4});
    QTest::keyClick(view_log(), Qt::Key_Return);
    EXPECT_EQ(edit_start()->text(), QStringLiteral("1970/01/12 13:46:45"));
    EXPECT_EQ(edit_end()->text(), QStringLiteral("1970/01/12 13:46:47"));
    EXPECT_EQ(tab->run_filter().start_ts, 1'000'005.0);
    finish_run();
    // Three rows although only two were selected: the period reaches from the oldest to the newest
    // selected solve, and id 7 at 1,000,006 s lies between them.
    EXPECT_EQ(rows(), 3);

    // Without a selection Enter does nothing.
    view_log()->clearSelection();
    const std::uint64_t before = generation();
    // Key_Enter is the key on the number pad and Key_Return above is the main one, so the two
    // presses cover both keys.
    QTest::keyClick(view_log(), Qt::Key_Enter);
    EXPECT_EQ(generation(), before);
}

TEST_F(StatsTabTest, a_statistics_link_selects_exactly_its_solves_and_centres_them) {
    // 600 solves with one fast stretch of twelve, getting faster, at ids 300 to 311.
    std::vector<S> list = times_ms(600);
    // Ids start at 1, so index 299 is id 300. The times fall from 9000 to 8890 ms, far below the
    // 20000 ms and more of all the others.
    for (std::size_t i = 299; i < 311; ++i) list[i] = {9000 - 10 * static_cast<std::int64_t>(i - 299)};
    store.add(list);
    store.add(times_ms(30), "Other");  // outside nothing: every solve is in the log
    loaded_tab();
    ASSERT_EQ(rows(), 630);
    // The highlights are stored under the same labels that the links carry, so they give the
    // solves a link has to select.
    const std::vector<std::int64_t> best = test::ids_of(tab->stat_highlights().at("Best Ao12"));
    ASSERT_EQ(best.size(), 12u);
    EXPECT_EQ(best.front(), 300);

    // Some other row is selected first, so the link has to replace the selection and not add to
    // it.
    select_rows({0});
    // The %20 has to be decoded to a space before the label can be found.
    click_link("Best%20Ao12");
    std::vector<std::int64_t> got = selected_ids();
    // The selection comes newest first and best is by rising id, so the order is evened out before
    // comparing.
    std::sort(got.begin(), got.end());
    EXPECT_EQ(got, best);
    const std::vector<int> selected = tab->selected_rows();
    const int first_row = selected.front();
    EXPECT_EQ(view_log()->currentIndex().row(), first_row);
    // Id 311 is row 319 of 630, far below the first screenful, so the row is visible only if the
    // link scrolled to it.
    const QRect shown = view_log()->visualRect(tab->log_model()->index(first_row, 0));
    EXPECT_TRUE(view_log()->viewport()->rect().intersects(shown));
    // Where the platform gives no window the focus, as in a run without a display, focus cannot be
    // checked and the second half lets the test pass.
    EXPECT_TRUE(view_log()->hasFocus() || !QApplication::focusWindow());

    // A value with no window behind it, and an unknown label, leave the selection alone.
    click_link("Best%20Ao1000");
    click_link("Nothing");
    EXPECT_EQ(tab->selected_rows(), selected);
    // The single Best solve, reached through a link with a scheme as well.
    click_link("stat:///Best");
    EXPECT_EQ(selected_ids(), test::ids_of(tab->stat_highlights().at("Best")));
}

TEST_F(StatsTabTest, context_menu_offers_the_edits_for_a_selection) {
    store.add(times_ms(3));
    loaded_tab();
    // Without a selection no menu opens.
    EXPECT_TRUE(context_menu().isEmpty());
    select_rows({0});
    const QStringList texts = context_menu();
    // The helper's list marks a separator with a dash and the entries of the Status submenu with a
    // leading >.
    EXPECT_EQ(texts.join(QLatin1Char('|')),
              QStringLiteral("Copy Scramble|Copy Reverse Scramble|-|Status|>OK|>+2|>DNF|Edit Time...|"
                             "Change Session...|-|Delete"));

    // In SQL a quote inside a string is doubled, so the stored scramble is R U2 F'. Id 3 is the
    // newest of the three solves and therefore row 0.
    store.exec("UPDATE solves SET scramble = 'R U2 F''' WHERE id = 3");
    // The statement goes past the page, so the log has to be told to read its rows again.
    tab->log_model()->refresh();
    select_rows({0});
    context_menu(QStringLiteral("Copy Scramble"));
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("R U2 F'"));
    context_menu(QStringLiteral("Copy Reverse Scramble"));
    // Reversing turns the order round and inverts each move: F' becomes F, U2 is its own inverse
    // and R becomes R'.
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("F U2 R'"));
}

TEST_F(StatsTabTest, status_changes_reach_the_store_the_page_and_the_timer_tab) {
    store.add(times_ms(6));
    loaded_tab();
    struct Case {
        const char* name;
        Penalty penalty;
        const char* entry;  // of the log's Status menu
    };
    const Case cases[] = {{"dnf", Penalty::DNF, "DNF"}, {"plus2", Penalty::PLUS_2, "+2"}, {"ok", Penalty::NONE, "OK"}};
    // Counts one notice for each status change and not one for each solve: two solves are changed
    // at a time.
    int reloads = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        select_rows({1, 3});
        const std::vector<std::int64_t> ids = selected_ids();
        ASSERT_THAT(ids, ElementsAre(5, 3));
        context_menu(QStringLiteral("Status/") + QString::fromLatin1(c.entry));
        for (const SolveData& s : stored({3, 5})) EXPECT_EQ(s.penalty, c.penalty);
        // The solves that were not selected must keep their penalty.
        for (const SolveData& s : stored({1, 2, 4, 6})) EXPECT_EQ(s.penalty, Penalty::NONE);
        EXPECT_EQ(timer_reloads(), ++reloads);
        // The reload starts inside the menu action, so the panel has already dropped its old
        // result when the action returns.
        EXPECT_EQ(panel(), "Loading...");
        finish_run();
        // Column 3 of the log holds the status, and row 1 is id 5. This is read after the run, so
        // it shows the reloaded log.
        EXPECT_EQ(tab->log_model()->data(tab->log_model()->index(1, 3)).toString().toStdString(),
                  c.penalty == Penalty::DNF ? "DNF" : c.penalty == Penalty::PLUS_2 ? "+2" : "OK");
    }
}

TEST_F(StatsTabTest, edit_time_writes_the_raw_time_and_ok_on_a_plus_two_changes_nothing) {
    store.add({{12345, Penalty::PLUS_2}, {8000}});
    loaded_tab();
    test::ScriptedPrompts prompts;
    struct Case {
        const char* name;
        QVariant answer;  // invalid: cancelled
        std::int64_t time_ms;
        bool reloaded;
    };
    // Blank, negative and unreadable answers and anything above 86400 s, one day, are dropped
    // without a second box. " 9.8765 " is trimmed and rounded: 9876.5 ms becomes 9877. Accepting
    // the unchanged text still counts as an edit and reloads.
    const Case cases[] = {
        {"ok_on_the_offered_text", QStringLiteral("12.345"), 12345, true},
        {"cancelled", QVariant(), 12345, false},
        {"blank", QStringLiteral("  "), 12345, false},
        {"not_a_number", QStringLiteral("fast"), 12345, false},
        {"negative", QStringLiteral("-1"), 12345, false},
        {"more_than_a_day", QStringLiteral("86400.5"), 12345, false},
        {"new_time", QStringLiteral(" 9.8765 "), 9877, true},
    };
    int reloads = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Empties the list of shown boxes, so the size check below counts only the boxes of this
        // case.
        prompts.clear();
        prompts.answer(c.answer);
        select_rows({1});  // id 1, the +2 solve
        context_menu(QStringLiteral("Edit Time..."));
        ASSERT_EQ(prompts.shown().size(), 1u);
        EXPECT_EQ(prompts.last().title, QStringLiteral("Edit Time"));
        EXPECT_EQ(prompts.last().text, QStringLiteral("Time (seconds):"));
        const SolveData s = stored({1}).at(0);
        EXPECT_EQ(s.time_ms, c.time_ms);
        EXPECT_EQ(s.penalty, Penalty::PLUS_2);
        if (c.reloaded) ++reloads;
        EXPECT_EQ(timer_reloads(), reloads);
        // A refused answer starts no run, and waiting for one would fail after the timeout.
        if (c.reloaded) finish_run();
    }
    // The next edit offers the new raw time, without the +2.
    prompts.clear();
    select_rows({1});
    context_menu(QStringLiteral("Edit Time..."));
    ASSERT_EQ(prompts.shown().size(), 1u);
    EXPECT_EQ(prompts.last().initial, QStringLiteral("9.877"));
    // The solve that was not selected keeps its time through all the edits.
    EXPECT_EQ(stored({2}).at(0).time_ms, 8000);
}

TEST_F(StatsTabTest, change_session_moves_every_selected_solve) {
    store.add(times_ms(5), "Main");
    loaded_tab();
    test::ScriptedPrompts prompts;
    // Every other row, ids 5, 3 and 1, so a move that takes the whole range from first to last
    // would be noticed.
    select_rows({0, 2, 4});
    // A name of blanks only is refused: nothing is moved and no notice goes out, which is why a
    // single reload is expected at the end.
    prompts.answer(QStringLiteral("   "));
    context_menu(QStringLiteral("Change Session..."));
    EXPECT_EQ(store.db.get_total_count("Main"), 5);
    prompts.answer(QStringLiteral("  Practice  "));
    context_menu(QStringLiteral("Change Session..."));
    EXPECT_EQ(prompts.last().title, QStringLiteral("Change Session"));
    EXPECT_EQ(prompts.last().text, QStringLiteral("New Session Name:"));
    // The blanks around the name are trimmed before it is stored, otherwise this count would be 0.
    EXPECT_EQ(store.db.get_total_count("Practice"), 3);
    for (const SolveData& s : stored({1, 3, 5})) EXPECT_EQ(s.session_name, "Practice");
    EXPECT_EQ(timer_reloads(), 1);
    finish_run();
    // The reload reads the sessions again, so the new one can be chosen at once. findData gives -1
    // for an entry that is not there.
    EXPECT_NE(combo_session()->findData(QStringLiteral("Practice")), -1);
}

TEST_F(StatsTabTest, delete_asks_by_the_count_and_removes_the_selected_solves) {
    store.add(times_ms(1600));
    loaded_tab();
    test::ScriptedPrompts prompts;

    select_rows({0, 1, 2});
    prompts.answer(QMessageBox::No);
    context_menu(QStringLiteral("Delete"));
    EXPECT_EQ(prompts.last().title, QStringLiteral("Delete"));
    EXPECT_EQ(prompts.last().text, QStringLiteral("Delete 3 logs?"));
    // Answering No leaves every solve in place.
    EXPECT_EQ(store.db.get_solve_count(), 1600);

    prompts.answer(QMessageBox::Yes);
    context_menu(QStringLiteral("Delete"));
    EXPECT_EQ(store.db.get_solve_count(), 1597);
    // Rows 0 to 2 are the newest solves, ids 1600 down to 1598.
    EXPECT_TRUE(stored({1598, 1599, 1600}).empty());
    EXPECT_EQ(timer_reloads(), 1);
    // The log must show the 1597 remaining solves before rows are picked again, since the row
    // numbers below count on it.
    finish_run();

    std::vector<int> many;
    // Rows 97 to 1596 make 1500 solves. Row r now holds id 1597 - r, so these are ids 1500 down to
    // 1.
    for (int r = 97; r < 1597; ++r) many.push_back(r);
    select_rows(many);
    prompts.answer(QMessageBox::Yes);
    context_menu(QStringLiteral("Delete"));
    // A large count is written with a thousands separator and brings a second paragraph that the
    // question for three solves did not have.
    EXPECT_EQ(prompts.last().text,
              QStringLiteral("Delete 1,500 logs?\n\nThis may take a moment for large amounts of data."));
    EXPECT_EQ(store.db.get_solve_count(), 97);
    // The newest 97 stay: rows 0 to 96 were ids 1597 down to 1501.
    EXPECT_EQ(stored({1500}).size(), 0u);
    EXPECT_EQ(stored({1501}).size(), 1u);
    finish_run();
    EXPECT_EQ(rows(), 97);
}

TEST_F(StatsTabTest, recalculate_all_clears_the_filter_and_forces_a_full_scan) {
    store.add(times_ms(40));
    store.add(times_ms(20), "Other");
    loaded_tab();
    ASSERT_FALSE(button("btn_recalc")->isHidden());
    EXPECT_TRUE(button("btn_recalc")->isEnabled());
    EXPECT_EQ(button("btn_recalc")->text(), QStringLiteral("🔄 Recalculate All Stats"));
    EXPECT_TRUE(button("btn_recalc")->toolTip().startsWith(QStringLiteral("Recalculate all statistics from entire dataset\n")));
    // A wrong row that looks current: only a forced scan replaces it.
    store.db.save_cached_stat("", 3, "best_mo3", 1, 60, 1);
    test::ScriptedPrompts prompts;

    prompts.answer(QMessageBox::No);
    button("btn_recalc")->click();
    EXPECT_EQ(prompts.last().title, QStringLiteral("Recalculate All Stats"));
    EXPECT_EQ(prompts.last().text, QStringLiteral("Recalculate all statistics from entire dataset?\n"
                                                  "This may take a while for large datasets."));
    // Answering No must leave even the wrong row as it was.
    EXPECT_EQ(store.db.get_cached_stat("", 3, "best_mo3")->value, 1);

    prompts.on_shown = nullptr;
    prompts.answer(QMessageBox::Yes);
    button("btn_recalc")->click();
    EXPECT_EQ(button("btn_recalc")->text(), QStringLiteral("🔄 Recalculate All Stats"));
    EXPECT_TRUE(button("btn_recalc")->isEnabled());
    finish_run();
    // No time is below 20000 ms and no three in a row are all 20000, so a real scan must give
    // more.
    EXPECT_GT(store.db.get_cached_stat("", 3, "best_mo3")->value, 20000);
    // All Sessions clears the size's rows of every session; they are computed again when shown.
    EXPECT_FALSE(store.db.get_cached_stat("Other", 3, "best_mo3").has_value());

    // A failure is named and the button comes back.
    store.exec("CREATE TRIGGER refuse BEFORE DELETE ON stats_cache BEGIN SELECT RAISE(ABORT, 'boom'); END");
    prompts.answer(QMessageBox::Yes);
    button("btn_recalc")->click();
    EXPECT_EQ(prompts.last().title, QStringLiteral("Error"));
    EXPECT_TRUE(prompts.last().text.startsWith(QStringLiteral("Recalculation failed: ")));
    EXPECT_EQ(button("btn_recalc")->text(), QStringLiteral("🔄 Recalculate All Stats"));
    EXPECT_TRUE(button("btn_recalc")->isEnabled());

    // With the calculation mode set to auto the button is hidden and disabled as well, once the
    // page has read the settings again.
    settings().stats_calc_mode = "auto";
    tab->refresh_from_settings();
    EXPECT_TRUE(button("btn_recalc")->isHidden());
    EXPECT_FALSE(button("btn_recalc")->isEnabled());
}

TEST_F(StatsTabTest, a_large_filter_gives_the_graph_a_sample_and_the_true_count) {
    store.add(times_ms(4500));
    store.add(times_ms(700), "Other");
    loaded_tab();
    // The reference stays good across runs, because new results go into the same model. That is
    // why it can be read again after the filter has changed.
    const GraphModel& graph = tab->graph_widget->model;
    EXPECT_EQ(graph.total_data_count(), 5200);
    EXPECT_EQ(graph.lightweight_data().size(), 2600u);  // every second solve
    // The mean line is the run's mean of every solve, not of the sample.
    const double mean_s = *store.db.get_basic_stats_sql("", 3).mean / 1000.0;
    EXPECT_DOUBLE_EQ(graph.mean_val(), mean_s);

    combo_session()->setCurrentIndex(combo_session()->findData(QStringLiteral("Other")));
    finish_run();
    EXPECT_EQ(graph.total_data_count(), 700);
    // 700 solves are few enough to be passed on whole, so the sample and the count agree here.
    EXPECT_EQ(graph.lightweight_data().size(), 700u);
}

// The bars count every solve of the filter, not the time series' sample: read when the
// histogram is first shown (the time series alone reads no final time beyond its sample),
// then after new solves (which the next run adds to what was counted), and for another filter.
TEST_F(StatsTabTest, the_histogram_counts_every_solve_of_the_filter) {
    std::vector<S> main = times_ms(4500);
    main[10] = test::DNF;  // DNFs have no bar
    main[11] = test::plus2(21000);  // counts at its final time
    store.add(main);
    // These times lie between 9 and 14 s and Main's start at 20 s, so a limit of 20 s separates
    // the two sessions exactly.
    store.add(times_ms(700, 9000), "Other");
    loaded_tab();
    const GraphModel& graph = tab->graph_widget->model;
    EXPECT_EQ(graph.time_counts(), nullptr) << "counted before the histogram was shown";
    EXPECT_FALSE(tab->reading_time_counts());
    tab->graph_options->setCurrentIndex(1);
    // The counts are read in the background after the page is switched, so the bars are complete
    // only once this flag is down.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !tab->reading_time_counts(); }, 10000));
    tab->chk_outlier->setChecked(false);  // two sessions far apart: no solve is an outlier here
    ASSERT_FALSE(graph.enable_outlier_filter);
    // Adds up all bars. -1 stands for no histogram at all, which keeps that apart from one whose
    // bars are empty.
    auto bars = [&] {
        const auto& hist = graph.hist_data();
        return hist ? std::accumulate(hist->counts.begin(), hist->counts.end(), std::int64_t{0}) : -1;
    };
    // Counts a bar by its left edge, so a bar that starts below the limit is left out whole. The
    // exact 4499 thus needs a bar edge at 20.0, where Main's times begin. It expects a histogram
    // to be there.
    auto bars_at_or_above = [&](double seconds) {
        const auto& hist = graph.hist_data();
        std::int64_t n = 0;
        for (std::size_t i = 0; i < hist->counts.size(); ++i)
            if (hist->min_x + static_cast<double>(i) * hist->step >= seconds) n += hist->counts[i];
        return n;
    };
    ASSERT_LT(graph.lightweight_data().size(), 5200u);  // the time series has its sample
    // 4500 + 700 solves less the one DNF.
    EXPECT_EQ(bars(), 5199);
    EXPECT_EQ(bars_at_or_above(20.0), 4499);  // Main's solves (the +2 at 23.000 among them)

    // 300 more solves from 30 s up: the total rises to 5500 and the bars to 5499, the DNF still
    // being left out.
    store.add(times_ms(300, 30000));
    tab->mark_needs_update();
    tab->reload_data();
    finish_run();
    // Checked right after the run: a second full reading in the background would still show here
    // as under way.
    EXPECT_FALSE(tab->reading_time_counts()) << "the run did not keep the counts up to date";
    EXPECT_EQ(graph.total_data_count(), 5500);
    EXPECT_EQ(bars(), 5499);

    combo_session()->setCurrentIndex(combo_session()->findData(QStringLiteral("Other")));
    finish_run();
    EXPECT_EQ(bars(), 700);
    EXPECT_EQ(bars_at_or_above(20.0), 0);
}

// Every row of the panel is one line, a long custom name included: the panel widens to it.
TEST_F(StatsTabTest, every_row_of_the_panel_fits_on_one_line) {
    // Enough solves for the average of 100 among the custom rows to have a value.
    store.add(times_ms(120));
    settings().custom_stats_items = {
        CustomStatsItem{.type = "count", .label = "Count", .n = {}, .show_best = {}, .dnf_in_mo = {}},
        CustomStatsItem{.type = "mean", .label = "Mean of every solve this month", .n = {}, .show_best = {}, .dnf_in_mo = {}},
        CustomStatsItem{.type = "ao", .label = "Best Ao100", .n = 100, .show_best = true, .dnf_in_mo = {}},
    };
    loaded_tab();
    host->resize(1200, 760);  // the tab's room in a window of the first size
    // Lets the resize reach the layouts before anything is measured.
    QCoreApplication::processEvents();
    ASSERT_NE(panel().find("Mean of every solve this month"), std::string::npos) << panel();
    QTextDocument* doc = txt_stats()->document();
    ASSERT_GT(doc->size().height(), 0);  // laid out at the panel's width
    // idealWidth is what the longest row needs without a break, and textWidth is what the panel
    // gives it.
    EXPECT_LE(doc->idealWidth(), doc->textWidth()) << "rows wider than the panel are cut off";
    for (QTextBlock block = doc->begin(); block.isValid(); block = block.next()) {
        // Empty blocks only separate the rows and have no text that could break.
        if (block.text().trimmed().isEmpty()) continue;
        EXPECT_EQ(block.layout()->lineCount(), 1) << block.text().toStdString();
    }
    // The width follows the rows, not the width it was given: new results do not widen it.
    const int width = txt_stats()->minimumWidth();
    // Each reload builds the panel again. If its width were taken from the width it already has, a
    // little would be added each time and show up after three rounds.
    for (int i = 0; i < 3; ++i) {
        tab->mark_needs_update();
        tab->reload_data();
        finish_run();
        QCoreApplication::processEvents();
    }
    EXPECT_EQ(txt_stats()->minimumWidth(), width);
    // The panel must not take the room of the log and the graph, even with the long name.
    EXPECT_LT(width, 400);
}

TEST_F(StatsTabTest, graph_options_reach_the_graph_and_bad_fields_fall_back) {
    store.add(times_ms(30));
    loaded_tab();
    const GraphModel& graph = tab->graph_widget->model;
    // The limits can be edited only while Auto Range is off.
    EXPECT_FALSE(tab->edit_min->isEnabled());
    tab->chk_auto_range->setChecked(false);
    EXPECT_TRUE(tab->edit_min->isEnabled());
    tab->edit_min->setText(QStringLiteral("5"));
    tab->edit_max->setText(QStringLiteral("25"));
    // Setting text from code does not send editingFinished, so the signal that makes the page read
    // the fields is sent by hand.
    emit tab->edit_max->editingFinished();
    EXPECT_FALSE(graph.auto_range);
    EXPECT_EQ(graph.manual_min_val, 5.0);
    EXPECT_EQ(graph.manual_max_val, 25.0);
    // A checkbox takes effect at once, and the line is computed with it.
    tab->chk_ao5->setChecked(true);
    EXPECT_TRUE(graph.show_ao5);
    EXPECT_FALSE(graph.ao5_line().empty());

    // One unreadable field resets the others too: the valid 5 and 25 are given up together with
    // it.
    tab->edit_bin_width->setText(QStringLiteral("wide"));
    emit tab->edit_bin_width->editingFinished();
    EXPECT_EQ(graph.manual_min_val, 0.0);  // every field back to its default
    EXPECT_EQ(graph.manual_max_val, 30.0);
    EXPECT_EQ(graph.hist_bin_width, 1.0);

    // A width of 0 could make no bars. With the automatic bin width in force the histogram is
    // built all the same.
    tab->edit_bin_width->setText(QStringLiteral("0"));
    tab->graph_options->setCurrentIndex(1);
    EXPECT_EQ(graph.mode, GraphMode::HISTOGRAM);
    EXPECT_TRUE(graph.auto_range);  // the histogram page's own Auto Range
    EXPECT_TRUE(graph.auto_bin_width);
    EXPECT_TRUE(graph.hist_data().has_value());
}

TEST_F(StatsTabTest, layout_memory_and_theme) {
    // Both are set before the page is built, because it takes its saved widths from the settings.
    settings().column_widths["stats_log_table"] = {61, 141, 71, 51, 71, 451, 99};
    settings().splitter_sizes["stats_tab"] = {250, 900};
    store.add(times_ms(3));
    loaded_tab();
    EXPECT_EQ(view_log()->columnWidth(1), 141);
    QSplitter* splitter = child<QSplitter>("stats_tab_splitter");
    EXPECT_EQ(splitter->handleWidth(), 1);
    // Resizing one column saves the widths of all seven, not only the changed one.
    view_log()->setColumnWidth(2, 90);
    EXPECT_EQ(settings().column_widths["stats_log_table"][2], 90);
    EXPECT_EQ(settings().column_widths["stats_log_table"].size(), 7u);
    // Stands for a drag of the splitter, whose signal Qt sends only for a move by the user. Only
    // the number of saved sizes is checked.
    emit splitter->splitterMoved(300, 1);
    EXPECT_EQ(settings().splitter_sizes["stats_tab"].size(), 2u);
    EXPECT_TRUE(store.dir.read_file(QStringLiteral("app_settings.json")).contains("\"stats_tab\""));

    // Applying one theme after the other shows that the second replaces the first one's style
    // completely.
    tab->apply_theme(Theme::named("light"));
    EXPECT_EQ(txt_stats()->styleSheet(),
              QStringLiteral("background: white; padding: 5px; border: none; color: #333;"));
    EXPECT_EQ(view_log()->styleSheet(), table_style(ThemeKind::LIGHT));
    tab->apply_theme(Theme::named("dark"));
    EXPECT_EQ(txt_stats()->styleSheet(),
              QStringLiteral("background: #222; padding: 5px; border: none; color: white;"));
}

}  // namespace
}  // namespace korvane
