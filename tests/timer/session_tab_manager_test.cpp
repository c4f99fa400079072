/*
 * Drives a SessionTabManager against a real solve database and settings file in a temporary
 * directory, with scripted prompts, scramble worker and stackmat. Tests seed solves, build the
 * tabs with make(), act through signals, row menus or the tabs' parts, and compare what must
 * agree: the rows in memory, the lists shown and the files. Construction loads the newest thousand
 * solves; the rest is read on a thread and applied through the event loop, so a test of the full
 * load has to run that loop. Models and parts belong to one manager and are looked up again after
 * make() has built another.
 */
#include "timer/session_tab_manager.h"

#include "timer/delayed_settings_save.h"
#include "timer/session_actions.h"
#include "timer/session_solves.h"
#include "timer/solve_row_actions.h"

#include "core/settings_manager.h"
#include "core/translation_manager.h"
#include "storage/database_manager.h"
#include "storage/sql_probe.h"
#include "support/scripted_prompts.h"
#include "support/tab_parts.h"
#include "support/temp_dir.h"
#include "timer/tavrel_fixture.h"
#include "timer/tavrel_logic.h"

#include <QAbstractItemModelTester>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QHeaderView>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QStyle>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <thread>

namespace korvane {
namespace {

using test::ScriptedPrompts;
using test::TempDataDir;

// Stands in for the main window; it counts what the tabs ask for by their signals.
struct FakeWindow : QWidget {
    // The window is the context object of both connections. Building another manager does not
    // reset the counters, so a test that loops over cases sets them back itself.
    void watch(SessionTabManager& m) {
        QObject::connect(&m, &SessionTabManager::stats_stale, this, [this] { ++stats_marks; });
        QObject::connect(&m, &SessionTabManager::reload_requested, this, [this] { ++timer_reloads; });
    }
    // A rename or the deletion of a whole session raises both counters by one. For a penalty or a
    // single deleted solve the tests check this one only.
    int stats_marks = 0;
    int timer_reloads = 0;
};

// Runs the event loop until `done` holds or the time-out passes.
template <typename Pred>
bool wait_until(Pred done, int timeout_ms = 3000) {
    // The condition is looked at before the clock, so one that already holds returns true without
    // handling an event. The time-out is only tested between turns, so a slow event handler can
    // make the wait longer than asked.
    QElapsedTimer t;
    t.start();
    while (!done()) {
        if (t.elapsed() > timeout_ms) return false;
        // Events are handled in slices of about 20 ms, so that the condition and the time-out get
        // their turn even while events keep coming.
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 20);
    }
    return true;
}

// The parts the tabs are built from, found by their object names.
SessionSolves& solves_of(SessionTabManager& m) { return *test::part<SessionSolves>(m, "session_solves"); }
SolveRowActions& row_actions_of(SessionTabManager& m) {
    return *test::part<SolveRowActions>(m, "solve_row_actions");
}
SessionActions& actions_of(SessionTabManager& m) { return *test::part<SessionActions>(m, "session_actions"); }

// Starts the full load and waits for its rows: the file is read on a thread
// of its own and the rows arrive through the event loop.
bool load_fully(SessionTabManager& m) {
    // Calling the load directly saves the wait for its 500 ms timer.
    solves_of(m).load_all();
    // This asks the manager, not SessionSolves: the latter is done as soon as it has the rows,
    // while the manager is done only when the other tabs have them too.
    return wait_until([&] { return m.full_load_done(); }, 20000);
}

// Gives a test its own directory, database, settings and logic. The tabs are not built here, since
// their constructor reads the open tabs and already loads solves: a test seeds first and then
// calls make().
class SessionTabManagerTest : public testing::Test {
protected:
    // The members are built before this body runs, so the database is open when the logic takes
    // it. The settings are pointed at this test's file before the logic or the tabs exist.
    SessionTabManagerTest() {
        _lang = TranslationManager::current_lang();
        // The tests compare literal English texts such as "Rename Session" and "Status: OK", so
        // they can't run in whatever language was set before.
        TranslationManager::set_language("en");
        SettingsManager::reset_instance_for_tests(settings_path());
        TavrelLogic::Options options;
        // The worker and the stackmat are owned by the options and move into the logic with them,
        // which is why the options are passed on with std::move.
        options.scramble_worker = std::make_unique<test::ScriptedScrambleWorker>();
        options.stackmat = std::make_unique<test::ScriptedStackmat>();
        options.cube_colors = [] { return ColorMap{}; };
        logic = std::make_unique<TavrelLogic>(db, std::move(options));
    }
    // The order matters. Destroying the tabs writes settings that still wait for their delayed
    // save, so the settings instance must outlive them; the logic goes after the tabs because they
    // were built on it. The language is restored for the tests that follow.
    ~SessionTabManagerTest() override {
        manager.reset();
        logic.reset();
        SettingsManager::clear_instance_for_tests();
        TranslationManager::set_language(_lang);
    }

    // The shared settings instance and stored_settings() both use this path, which lets a test
    // compare what is set in memory with what was saved.
    QString settings_path() const { return dir.file("app_settings.json"); }
    SettingsManager& settings() { return SettingsManager::instance(); }
    // The settings as the file holds them now.
    std::unique_ptr<SettingsManager> stored_settings() const {
        // This is an object apart from the shared instance, built anew for each call. A value set
        // in memory but not yet saved is therefore absent here, and a caller must ask again after
        // a later save.
        return std::make_unique<SettingsManager>(settings_path(), nullptr);
    }

    // Stores `count` solves, ids 1..count, cycling through `sessions`.
    void seed(int count, const std::vector<std::string>& sessions) {
        // The record at index i gets id i + 1 when the table was empty, and takes 10,000 + i ms:
        // id 4 shows as 10.003, id 1500 as 11.499. The scramble ends in the id, so a test can tell
        // which solve a row shows.
        std::vector<BulkSolveRow> rows;
        for (int i = 0; i < count; ++i) {
            BulkSolveRow r;
            r.timestamp = 1'700'000'000.0 + i;
            r.time_ms = 10'000 + i;
            r.scramble = "R U " + std::to_string(i + 1);
            // With sessions {"A", "B"} the odd ids go to A and the even ones to B; with three
            // names, nine solves give each session three. The list must not be empty, as the
            // remainder would then divide by zero.
            r.session_name = sessions[static_cast<std::size_t>(i) % sessions.size()];
            rows.push_back(r);
        }
        // A failed ASSERT leaves only this helper. The calling test is marked as failed but goes
        // on.
        ASSERT_EQ(db.bulk_insert_solves(rows), count);
    }

    // Stores a new 7.777 s solve in `session` and tells `m`, as the timer does after a solve.
    void add_new_solve(SessionTabManager& m, const std::string& session) {
        // The timestamp lies after those of seed(), which makes this the newest solve.
        SolveData solve;
        solve.timestamp = 1'800'000'000.0;
        solve.time_ms = 7777;
        solve.session_name = session;
        // The file comes first: storing the solve yields the id that the tabs need to find the
        // same solve again, for example when the rows of a full load replace the present ones.
        solve.id = db.add_solve(solve);
        m.refresh_data(solve);
    }

    // Index 0 is the Cumulative tab, so index 1 selects the first of open_tabs. Both values are
    // only set in the settings object, not saved, so stored_settings() does not show them until
    // something writes the file.
    SessionTabManager& make(std::vector<std::string> open_tabs = {}, int index = 0) {
        settings().open_tabs = std::move(open_tabs);
        settings().last_active_tab_index = index;
        // The old tabs are destroyed before the new ones are built, so two managers do not share
        // the window, the logic and the settings. References and model pointers from an earlier
        // make() are dangling from here on.
        manager.reset();
        manager = std::make_unique<SessionTabManager>(db, *logic, &window);
        window.watch(*manager);
        return *manager;
    }

    // Returns -1 when there is no model for the name, which keeps a missing tab apart from an open
    // tab without solves, which gives 0.
    int tab_rows(const QString& name) const {
        SolveTableModel* m = manager->model_at(manager->find_tab(name));
        return m ? m->rowCount() : -1;
    }
    // The names come in the order the tabs have now, so the result also shows a move.
    QStringList tab_names() const {
        QStringList out;
        for (int i = 0; i < manager->tabs->count(); ++i) out << manager->tab_name(i);
        return out;
    }
    std::int64_t count_sql(const std::string& sql) { return test::gui_connection(db)->execAndGet(sql).getInt64(); }
    std::int64_t solves_in(const std::string& session) {
        SQLite::Statement q(*test::gui_connection(db), "SELECT COUNT(*) FROM solves WHERE session_name = ?");
        q.bind(1, session);
        q.executeStep();
        return q.getColumn(0).getInt64();
    }
    // Counts the cached statistics per session. A session without any has no key, so comparing the
    // whole map also proves that its rows are gone.
    std::map<std::string, int> cache_rows() {
        std::map<std::string, int> out;
        SQLite::Statement q(*test::gui_connection(db), "SELECT session_name FROM stats_cache");
        while (q.executeStep()) ++out[q.getColumn(0).getString()];
        return out;
    }
    // Writes two rows for each session, which is why an untouched session shows up as 2 in
    // cache_rows().
    void cache_for(const std::vector<std::string>& sessions) {
        for (const auto& s : sessions) {
            db.save_cached_stat(s, 3, "best_ao5", 9000, 100);
            db.save_cached_stat(s, 0, "best_ao12", 9500, 100);
        }
    }
    // The style decides whether close buttons sit left or right, and tabButton() has to be asked
    // for that side.
    QTabBar::ButtonPosition close_side() const {
        QTabBar* bar = manager->tabs->tabBar();
        return static_cast<QTabBar::ButtonPosition>(
            bar->style()->styleHint(QStyle::SH_TabBar_CloseButtonPosition, nullptr, bar));
    }

    // The order of the members counts: the database path comes from the directory, the logic uses
    // the database, and the manager is declared after everything it uses. Members are destroyed in
    // reverse order, so the directory goes after the database in it.
    TempDataDir dir;
    DatabaseManager db{dir.file("timer_solves.db"), "timer"};
    std::unique_ptr<TavrelLogic> logic;
    FakeWindow window;
    ScriptedPrompts prompts;
    std::unique_ptr<SessionTabManager> manager;

private:
    // The language in force before the test, for the destructor to restore.
    std::string _lang;
};

// ---- loading

TEST_F(SessionTabManagerTest, first_the_newest_thousand_then_everything) {
    // Ids 1 to 5000 alternate between A and B. The first load takes ids 4001 to 5000, half of them
    // from A, hence 1000 and 500 below.
    seed(5000, {"A", "B"});
    // "C" holds no solve: its tab stays empty.
    SessionTabManager& m = make({"A", "C"}, 1);
    EXPECT_EQ(solves_of(m).rows().live_count(), 1000u);
    EXPECT_EQ(tab_rows("Cumulative"), 1000);
    EXPECT_EQ(tab_rows("A"), 500);
    // Records run from oldest to newest, so record 0 is the oldest loaded solve. The models show
    // them the other way round, newest in row 0.
    EXPECT_EQ(solves_of(m).rows().id(0), 4001);
    // No event has been handled yet, so the single-shot timer is still waiting and the full load
    // cannot have begun.
    EXPECT_FALSE(m.full_load_done());
    EXPECT_TRUE(solves_of(m).full_load_timer().isActive());
    EXPECT_TRUE(solves_of(m).full_load_timer().isSingleShot());
    EXPECT_EQ(solves_of(m).full_load_timer().interval(), 500);

    // Kept only to compare the address later. The full load puts another model into the tab, so
    // this pointer must not be used after it.
    SolveTableModel* before = m.model_at(0);
    QSignalSpy finished(&m, &SessionTabManager::full_load_finished);
    ASSERT_TRUE(load_fully(m));
    EXPECT_EQ(finished.count(), 1);
    EXPECT_EQ(solves_of(m).rows().live_count(), 5000u);
    EXPECT_EQ(tab_rows("Cumulative"), 5000);
    EXPECT_EQ(tab_rows("A"), 2500);
    EXPECT_EQ(tab_rows("C"), 0);
    EXPECT_NE(m.model_at(0), before);
    SolveTableModel* cumulative = m.model_at(m.cumulative_index());
    // Column 0 numbers the rows from the newest down: 5000 in row 0, 1 in row 4999.
    EXPECT_EQ(cumulative->data(cumulative->index(0, 0)).toString(), "5000");
    EXPECT_EQ(cumulative->get_solve_at_index(cumulative->index(4999, 0)).id(), 1);
    // The new models keep the stored column widths.
    EXPECT_EQ(m.view_at(0)->columnWidth(1), 130);
    // The lists share their rows after the reload too.
    SolveTableModel* a = m.model_at(m.find_tab("A"));
    EXPECT_EQ(a->rows(), cumulative->rows());
    // After the full load, record r holds id r + 1. The newest solve of A is id 4999, so the last
    // entry of its list is record 4998.
    EXPECT_EQ(a->records().back(), 4998u);
    EXPECT_EQ(a->get_solve_at_index(a->index(0, 0)).id(), 4999);
}

// The file is read on another thread while the window goes on: a solve timed,
// a penalty set or a solve deleted after the read is in the rows that replace
// the loaded ones, once. The change is made once the read has ended and before
// its rows are applied (no event is handled in between), so the read holds the
// file from before it.
TEST_F(SessionTabManagerTest, changes_made_while_the_file_is_read_stay) {
    // The change and the check are separate functions because the rows are replaced between them:
    // the check sees what the change has become on the new rows.
    struct Case {
        const char* name;
        std::function<void(SessionTabManager&)> change;
        std::function<void(SessionTabManager&)> check;
    };
    const std::vector<Case> cases = {
        {"a new solve",
         [&](SessionTabManager& m) { add_new_solve(m, "A"); },
         [&](SessionTabManager& m) {
             EXPECT_EQ(solves_of(m).rows().live_count(), 5001u);
             EXPECT_EQ(tab_rows("Cumulative"), 5001);
             EXPECT_EQ(tab_rows("A"), 2501);
             // Exactly one record means that the solve was neither lost with the old rows nor
             // added a second time.
             EXPECT_EQ(solves_of(m).rows().records_with_id(5001).size(), 1u);
             SolveTableModel* cumulative = m.model_at(m.cumulative_index());
             EXPECT_EQ(cumulative->get_solve_at_index(cumulative->index(0, 0)).id(), 5001);
         }},
        {"a penalty",
         [&](SessionTabManager& m) {
             SolveTableModel* cumulative = m.model_at(m.cumulative_index());
             // Row 0 is id 5000, the one the check looks up again.
             ASSERT_TRUE(row_actions_of(m).set_solve_penalty(cumulative->get_solve_at_index(cumulative->index(0, 0)),
                                                             Penalty::DNF));
         },
         [&](SessionTabManager& m) {
             EXPECT_EQ(solves_of(m).rows().live_count(), 5000u);
             const std::vector<std::size_t> records = solves_of(m).rows().records_with_id(5000);
             ASSERT_EQ(records.size(), 1u);
             EXPECT_EQ(solves_of(m).rows().penalty(records[0]), Penalty::DNF);
         }},
        {"a deletion",
         [&](SessionTabManager& m) {
             SolveTableModel* cumulative = m.model_at(m.cumulative_index());
             // Row 1 is id 4999. Deleting it and not the newest one makes the check look for an id
             // in the middle of the rows.
             m.delete_solve_entry(cumulative->get_solve_at_index(cumulative->index(1, 0)));
         },
         [&](SessionTabManager& m) {
             EXPECT_EQ(solves_of(m).rows().live_count(), 4999u);
             EXPECT_EQ(tab_rows("Cumulative"), 4999);
             EXPECT_TRUE(solves_of(m).rows().records_with_id(4999).empty());
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Emptying the table lets every case start from the same solves; the expected ids, such as
        // 5001 for a new solve, rely on the numbering beginning at 1 again.
        ASSERT_TRUE(db.delete_all_solves());
        seed(5000, {"A", "B"});
        SessionTabManager& m = make({"A"}, 1);
        SessionSolves& solves = solves_of(m);
        // The loop below only yields and handles no event, so when it ends the read is over but
        // its rows still wait in the event queue.
        solves.load_all();
        while (solves.full_load_reading()) std::this_thread::yield();
        // Handling events before this call would apply the rows first, and the case would no
        // longer test a change the read has missed.
        c.change(m);
        ASSERT_TRUE(wait_until([&] { return m.full_load_done(); }, 20000));
        c.check(m);
    }
}

// The full load's rows reach the current tab at once and the others on later
// turns of the event loop. A change in between (a new solve, a penalty, a
// deletion) must find every tab it touches on the new rows: a record of them
// put on a list of the old rows would show another solve, or none.
TEST_F(SessionTabManagerTest, a_change_before_every_tab_has_the_loaded_rows_reaches_them) {
    struct Case {
        const char* name;
        std::function<void(SessionTabManager&)> change;
        // The row counts and the top id must hold right after the change and, for the counts,
        // again at the end of the load.
        int cumulative_rows;
        int b_rows;
        std::int64_t top_id;  // of the cumulative tab
    };
    auto top_of_cumulative = [](SessionTabManager& m) {
        SolveTableModel* cumulative = m.model_at(m.cumulative_index());
        return cumulative->get_solve_at_index(cumulative->index(0, 0));
    };
    // Each of A and B has 1500 of the 3000 solves. A new one in B gives 3001 and 1501. The newest
    // solve, id 3000, is even and so belongs to B: deleting it leaves 2999 and 1499, with id 2999
    // on top.
    const std::vector<Case> cases = {
        {"a new solve of a tab still to come",
         [&](SessionTabManager& m) { add_new_solve(m, "B"); },
         3001, 1501, 3001},
        {"a penalty",
         [&](SessionTabManager& m) {
             ASSERT_TRUE(row_actions_of(m).set_solve_penalty(top_of_cumulative(m), Penalty::DNF));
         },
         3000, 1500, 3000},
        {"a deletion", [&](SessionTabManager& m) { m.delete_solve_entry(top_of_cumulative(m)); }, 2999, 1499,
         2999},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(db.delete_all_solves());
        seed(3000, {"A", "B"});
        // Index 1 makes A the current tab, so A gets the new rows first while Cumulative and B
        // have to wait for their turn.
        SessionTabManager& m = make({"A", "B"}, 1);
        SessionSolves& solves = solves_of(m);
        QSignalSpy finished(&m, &SessionTabManager::full_load_finished);
        solves.load_all();
        while (solves.full_load_reading()) std::this_thread::yield();
        // The read's rows only, not the later tabs' turns.
        QCoreApplication::sendPostedEvents(&solves, QEvent::MetaCall);
        // These three checks pin down the moment under test: SessionSolves has all rows, the
        // current tab shows them, and Cumulative is still on the old ones. Without that gap the
        // case would pass without proving anything.
        ASSERT_TRUE(solves.full_load_done());
        ASSERT_FALSE(m.full_load_done());
        EXPECT_EQ(m.model_at(1)->rows(), solves.shared_rows());  // the current tab, A
        ASSERT_NE(m.model_at(m.cumulative_index())->rows(), solves.shared_rows());

        c.change(m);
        // The change has to move all tabs to the new rows at once, not only those it touches, as
        // no event has been handled since.
        for (int tab = 0; tab < m.tabs->count(); ++tab) {
            SCOPED_TRACE(tab);
            EXPECT_EQ(m.model_at(tab)->rows(), solves.shared_rows());
        }
        EXPECT_EQ(tab_rows("Cumulative"), c.cumulative_rows);
        EXPECT_EQ(tab_rows("B"), c.b_rows);
        EXPECT_EQ(top_of_cumulative(m).id(), c.top_id);
        // Only the penalty leaves the counts as they were, so it needs a look at the time cell of
        // the top row.
        if (std::string(c.name) == "a penalty") {
            SolveTableModel* cumulative = m.model_at(m.cumulative_index());
            EXPECT_EQ(cumulative->data(cumulative->index(0, 2)).toString(), "DNF");
        }
        // Now the turns that were put off run. The same counts afterwards show that they do not
        // apply the change a second time or undo it.
        ASSERT_TRUE(wait_until([&] { return m.full_load_done(); }, 20000));
        EXPECT_EQ(finished.count(), 1);
        EXPECT_EQ(tab_rows("Cumulative"), c.cumulative_rows);
        EXPECT_EQ(tab_rows("B"), c.b_rows);
    }
}

// A tab opened at any moment of the full load ends with every solve of its
// session, numbered from the newest down: before the read, while the file is
// read, and after the current tab has the new rows but before the others do.
TEST_F(SessionTabManagerTest, a_tab_opened_during_the_full_load_ends_with_every_solve) {
    // The moments at which the B tab is opened, in the order in which one load passes through
    // them.
    enum class When { BEFORE_THE_READ, WHILE_READING, BETWEEN_THE_TABS_TURNS };
    struct Case {
        const char* name;
        When when;
    };
    const Case cases[] = {
        {"before the read", When::BEFORE_THE_READ},
        {"while the file is read", When::WHILE_READING},
        {"between the tabs' turns", When::BETWEEN_THE_TABS_TURNS},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(db.delete_all_solves());
        seed(5000, {"A", "B"});
        SessionTabManager& m = make({"A"}, 1);
        SessionSolves& solves = solves_of(m);
        // The tab opens on the first thousand rows, so the load has to replace its list like those
        // of the others.
        if (c.when == When::BEFORE_THE_READ) {
            ASSERT_TRUE(m.add_session_by_name(QStringLiteral("B")));
        }
        solves.load_all();
        // Whether the read has already ended here does not matter: its rows arrive through the
        // event loop, which has not run since load_all().
        if (c.when == When::WHILE_READING) {
            ASSERT_TRUE(m.add_session_by_name(QStringLiteral("B")));
        }
        while (solves.full_load_reading()) std::this_thread::yield();
        if (c.when == When::BETWEEN_THE_TABS_TURNS) {
            // Delivers only the posted calls of SessionSolves, which hands the rows over without
            // running the later turns of the other tabs.
            QCoreApplication::sendPostedEvents(&solves, QEvent::MetaCall);
            ASSERT_TRUE(solves.full_load_done());
            ASSERT_FALSE(m.full_load_done());
            ASSERT_TRUE(m.add_session_by_name(QStringLiteral("B")));
        }
        ASSERT_TRUE(wait_until([&] { return m.full_load_done(); }, 20000));
        // B has the 2500 even ids. Its newest is id 5000, and that row carries the number 2500
        // because a tab counts its own solves only.
        EXPECT_EQ(tab_rows("B"), 2500);
        EXPECT_EQ(tab_rows("Cumulative"), 5000);
        SolveTableModel* b = m.model_at(m.find_tab(QStringLiteral("B")));
        ASSERT_NE(b, nullptr);
        EXPECT_EQ(b->data(b->index(0, 0)).toString(), "2500");
        EXPECT_EQ(b->get_solve_at_index(b->index(0, 0)).id(), 5000);
        EXPECT_EQ(b->rows(), solves.shared_rows());
    }
}

// Nothing calls load_all() here. The 500 ms timer has to start the load, within the 3 seconds that
// wait_until() allows by default.
TEST_F(SessionTabManagerTest, full_load_fires_on_its_own_timer) {
    seed(1200, {"A"});
    SessionTabManager& m = make();
    EXPECT_TRUE(wait_until([&] { return m.full_load_done(); }));
    EXPECT_EQ(tab_rows("Cumulative"), 1200);
}

TEST_F(SessionTabManagerTest, no_second_read_when_everything_is_loaded) {
    // With deleted solves the largest id is above the count: the reader counts and reads nothing.
    struct Case {
        const char* name;
        int seeded;
        std::vector<std::int64_t> deleted;
        int rows;
    };
    // The first case has 800 solves, which the first load takes whole. The second stores 1005 and
    // deletes six, which leaves 999: also fewer than a thousand, although the largest id is still
    // 1005.
    const Case cases[] = {{"ids_in_a_row", 800, {}, 800}, {"ids_with_gaps", 1005, {1, 2, 3, 500, 1001, 1002}, 999}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(db.delete_all_solves());
        seed(c.seeded, {"A"});
        if (!c.deleted.empty()) db.bulk_delete_solves(c.deleted);
        SessionTabManager& m = make();
        SolveTableModel* before = m.model_at(0);
        QSignalSpy finished(&m, &SessionTabManager::full_load_finished);
        ASSERT_TRUE(load_fully(m));
        // The signal comes even when nothing is read, so whoever waits for the end of the load is
        // not left waiting.
        EXPECT_EQ(finished.count(), 1);
        // The same model as before shows that the rows were not replaced.
        EXPECT_EQ(m.model_at(0), before);
        EXPECT_EQ(tab_rows("Cumulative"), c.rows);
    }
}

TEST_F(SessionTabManagerTest, empty_file_gives_an_empty_cumulative_tab) {
    SessionTabManager& m = make();
    EXPECT_EQ(tab_names(), QStringList{"Cumulative"});
    EXPECT_EQ(tab_rows("Cumulative"), 0);
    // A load with nothing to read must still come to an end.
    ASSERT_TRUE(load_fully(m));
}

// ---- restoring tab state

TEST_F(SessionTabManagerTest, saved_tabs_and_index_are_restored) {
    seed(30, {"A", "B", "C"});
    struct Case {
        const char* name;
        std::vector<std::string> open_tabs;
        int index;
        QStringList tabs;
        const char* current;
    };
    // The index counts the tabs really made. In the case with repeats, five stored names give
    // Cumulative, A and C, so index 2 means C; the blank name is skipped as well. An index outside
    // the tabs falls back to Cumulative.
    const Case cases[] = {
        {"valid index", {"A", "B"}, 2, {"Cumulative", "A", "B"}, "B"},
        {"index past the tabs", {"A", "B"}, 3, {"Cumulative", "A", "B"}, "Cumulative"},
        {"negative index", {"A"}, -1, {"Cumulative", "A"}, "Cumulative"},
        // Repeats and the reserved name do not make extra tabs; the index counts the real ones.
        {"repeats skipped", {"A", "Cumulative", "A", "", "C"}, 2, {"Cumulative", "A", "C"}, "C"},
        {"session without stored solves", {"Z"}, 1, {"Cumulative", "Z"}, "Z"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // No case expects this name, so the comparison below can only hold if building the tabs
        // has set the session.
        logic->current_session_name = "Main";
        SessionTabManager& m = make(c.open_tabs, c.index);
        EXPECT_EQ(tab_names(), c.tabs);
        EXPECT_EQ(m.current_tab_name(), c.current);
        EXPECT_EQ(logic->current_session_name, c.current);
    }
    // The manager of the last case is still the current one, and its tab Z is open but empty.
    EXPECT_EQ(tab_rows("Z"), 0);
}

TEST_F(SessionTabManagerTest, tab_state_survives_a_restart) {
    seed(12, {"A", "B"});
    {
        SessionTabManager& m = make();
        QSignalSpy changed(&m, &SessionTabManager::session_changed);
        m.add_session_by_name("B");
        m.add_session_by_name("A");
        // Opening a tab also switches to it, so two openings announce two session changes.
        ASSERT_EQ(changed.count(), 2);
        EXPECT_EQ(changed.last()[0].toString(), "A");
        // Tabs stand in the order of opening, so index 1 is B. Switching back makes the saved
        // index differ from that of the last tab opened.
        m.tabs->setCurrentIndex(1);
        EXPECT_EQ(logic->current_session_name, "B");
        auto stored = stored_settings();
        EXPECT_EQ(stored->open_tabs, (std::vector<std::string>{"B", "A"}));
        EXPECT_EQ(stored->last_active_tab_index, 1);
        EXPECT_EQ(stored->last_session_name, "B");
        // The tabs must be gone before the settings instance is replaced below, as their end can
        // still write settings.
        manager.reset();
    }
    // A fresh settings object, as at the next start.
    SettingsManager::reset_instance_for_tests(settings_path());
    // Built directly, because make() would overwrite the open tabs and the index that this test
    // wants to see restored from the file.
    manager = std::make_unique<SessionTabManager>(db, *logic, &window);
    window.watch(*manager);
    EXPECT_EQ(tab_names(), (QStringList{"Cumulative", "B", "A"}));
    EXPECT_EQ(manager->current_tab_name(), "B");
    EXPECT_EQ(tab_rows("B"), 6);
}

// ---- opening

TEST_F(SessionTabManagerTest, opening_from_the_field) {
    // Sessions 1 and 3 are open, so a blank field opens "Session 2", the first number without a
    // tab. Stored solves do not make a name taken: the five of Session 2 appear in its tab.
    seed(10, {"Session 2", "Other"});
    SessionTabManager& m = make({"Session 1", "Session 3"});
    m.input_session->setText("");
    test::part<QPushButton>(m, "btn_add_session")->click();
    EXPECT_EQ(m.current_tab_name(), "Session 2");
    EXPECT_EQ(tab_rows("Session 2"), 5);
    EXPECT_EQ(logic->current_session_name, "Session 2");

    // The blanks around the name are dropped, and the field is cleared once the tab is open.
    m.input_session->setText("  Other  ");
    emit m.input_session->returnPressed();
    EXPECT_EQ(m.current_tab_name(), "Other");
    EXPECT_TRUE(m.input_session->text().isEmpty());

    m.input_session->setText("Session 1");
    test::part<QPushButton>(m, "btn_add_session")->click();
    // Cumulative and the four sessions make five tabs.
    EXPECT_EQ(m.tabs->count(), 5);  // switched, not opened twice
    EXPECT_EQ(m.current_tab_name(), "Session 1");
    EXPECT_EQ(stored_settings()->open_tabs,
              (std::vector<std::string>{"Session 1", "Session 3", "Session 2", "Other"}));
}

TEST_F(SessionTabManagerTest, opening_by_name) {
    SessionTabManager& m = make({"A"}, 1);
    // A blank name is refused with false. A name that is already open, the reserved one included,
    // counts as success and only switches to its tab.
    EXPECT_FALSE(m.add_session_by_name(""));
    EXPECT_FALSE(m.add_session_by_name("   "));
    EXPECT_EQ(m.tabs->count(), 2);
    EXPECT_TRUE(m.add_session_by_name("Cumulative"));
    EXPECT_EQ(m.tabs->count(), 2);
    EXPECT_EQ(m.current_tab_name(), "Cumulative");
    EXPECT_EQ(logic->current_session_name, "Cumulative");
    // The name has both markup and an ampersand. current_tab_name() gives it back unchanged, while
    // the tab's own text holds a doubled '&', so tab text must not be used as a session name.
    EXPECT_TRUE(m.add_session_by_name("Bench <b>&amp;</b>"));
    EXPECT_EQ(m.current_tab_name(), "Bench <b>&amp;</b>");
    // The tab shows the name as written; '&' is no mnemonic.
    EXPECT_EQ(m.tabs->tabText(2), "Bench <b>&&amp;</b>");
}

// ---- rename

TEST_F(SessionTabManagerTest, refused_renames_change_nothing) {
    seed(6, {"A", "B"});
    struct Case {
        const char* name;
        // An empty QVariant stands for a dialog that was cancelled, as opposed to a text of
        // blanks.
        QVariant answer;
        const char* warning;  // null: no message
    };
    const Case cases[] = {
        {"cancelled", QVariant(), nullptr},
        {"blank", QString("   "), nullptr},
        {"unchanged", QString("A"), nullptr},
        {"reserved", QString("Cumulative"), "'Cumulative' is reserved and cannot be used."},
        {"open tab", QString("B"), "Session 'B' already exists."},
    };
    // One manager serves all cases. That works because a refused rename leaves nothing behind for
    // the next case.
    SessionTabManager& m = make({"A", "B"}, 1);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        prompts.clear();
        prompts.answer(c.answer);
        actions_of(m).rename_session(m.find_tab("A"));
        // An ASSERT, because the lines below index the first prompt.
        ASSERT_GE(prompts.shown().size(), 1u);
        EXPECT_EQ(prompts.shown()[0].kind, "text");
        EXPECT_EQ(prompts.shown()[0].title, "Rename Session");
        EXPECT_EQ(prompts.shown()[0].text, "Enter a new session name:");
        if (c.warning) {
            ASSERT_EQ(prompts.shown().size(), 2u);
            EXPECT_EQ(prompts.last().kind, "warning");
            EXPECT_EQ(prompts.last().title, "Error");
            EXPECT_EQ(prompts.last().text, c.warning);
        } else {
            EXPECT_EQ(prompts.shown().size(), 1u);
        }
        EXPECT_EQ(tab_names(), (QStringList{"Cumulative", "A", "B"}));
        EXPECT_EQ(solves_in("A"), 3);
        EXPECT_EQ(logic->current_session_name, "A");
    }
    EXPECT_EQ(window.timer_reloads, 0);

    // The fixed tab is never renamed; a double-click on it asks nothing.
    prompts.clear();
    emit m.tabs->tabBarDoubleClicked(m.cumulative_index());
    EXPECT_TRUE(prompts.shown().empty());
}

TEST_F(SessionTabManagerTest, rename_moves_the_solves_and_drops_both_names_cache_rows) {
    // Each of the three sessions has three solves. "Old" has no tab, which the second rename makes
    // use of.
    seed(9, {"A", "B", "Old"});
    // "C" gets cached rows although it has no solves yet, to show that the new name's rows are
    // dropped along with the old name's.
    cache_for({"A", "C", "B", ""});
    SessionTabManager& m = make({"A", "B"}, 1);
    prompts.answer(QString(" C "));
    emit m.tabs->tabBarDoubleClicked(1);

    EXPECT_EQ(solves_in("A"), 0);
    EXPECT_EQ(solves_in("C"), 3);
    // Both names lose their cached statistics, since the rename changes which solves belong to
    // them. B and the empty name keep their two rows each.
    EXPECT_EQ(cache_rows(), (std::map<std::string, int>{{"", 2}, {"B", 2}}));
    EXPECT_EQ(tab_names(), (QStringList{"Cumulative", "C", "B"}));
    EXPECT_EQ(m.tabs->tabText(1), "C");
    EXPECT_EQ(logic->current_session_name, "C");
    for (std::uint32_t r : m.model_at(1)->records()) EXPECT_EQ(solves_of(m).rows().session_name(r), "C");
    EXPECT_EQ(stored_settings()->open_tabs, (std::vector<std::string>{"C", "B"}));
    EXPECT_EQ(window.timer_reloads, 1);
    EXPECT_EQ(window.stats_marks, 1);

    // A name only stored solves use is free: the sessions join.
    m.tabs->setCurrentIndex(0);
    prompts.answer(QString("Old"));
    actions_of(m).rename_session(m.find_tab("B"));
    // The three solves of B join the three already stored under "Old".
    EXPECT_EQ(solves_in("Old"), 6);
    EXPECT_EQ(logic->current_session_name, "Cumulative");  // not the renamed tab's
    EXPECT_EQ(window.timer_reloads, 2);
}

TEST_F(SessionTabManagerTest, failed_file_updates_leave_tabs_and_memory_alone) {
    seed(4, {"A", "B"});
    SessionTabManager& m = make({"A"}, 1);
    // Taken while the table still exists, so that the failure below is that of the penalty change
    // and not of finding the solve.
    const SolveRef newest = m.model_at(1)->get_solve_at_index(m.model_at(1)->index(0, 0));
    // Without its table, each later statement on the solves fails, whichever action sends it.
    test::gui_connection(db)->exec("DROP TABLE solves");

    prompts.answer(QString("C"));
    actions_of(m).rename_session(1);
    EXPECT_EQ(tab_names(), (QStringList{"Cumulative", "A"}));
    EXPECT_EQ(logic->current_session_name, "A");
    EXPECT_EQ(solves_of(m).rows().session_name(0), "A");

    prompts.answer(0);
    actions_of(m).close_session_tab(1);
    EXPECT_EQ(m.tabs->count(), 2);

    EXPECT_FALSE(row_actions_of(m).set_solve_penalty(newest, Penalty::DNF));
    // The reference still shows the old penalty, so a change the file refused does not reach the
    // rows in memory.
    EXPECT_EQ(newest.value().penalty, Penalty::NONE);
    EXPECT_EQ(window.timer_reloads, 0);
    EXPECT_EQ(window.stats_marks, 0);
}

// A trigger refuses the file change: the tabs keep showing what the file holds,
// and the tab says on the console what it did not do.
TEST_F(SessionTabManagerTest, refused_file_changes_keep_tabs_and_file_in_agreement) {
    struct Case {
        const char* name;
        const char* refused;  // the statement the trigger refuses
        std::function<void(SessionTabManager&, ScriptedPrompts&)> act;
        const char* printed;  // the store's line, where it has one, then the tab's
    };
    const std::vector<Case> cases = {
        {"delete_log", "DELETE",
         [](SessionTabManager& m, ScriptedPrompts&) {
             // Row 0 of tab A is id 3, and the last action is "Delete Log". The menu is a
             // temporary that lives to the end of the statement, so it still exists while the
             // action runs.
             row_actions_of(m).build_row_menu(1, 0)->actions().back()->trigger();
         },
         "Delete Error: boom\n[Sessions] Delete failed: solve 3 was kept\n"},
        {"penalty", "UPDATE",
         [](SessionTabManager& m, ScriptedPrompts&) {
             // Action 2 is "Status: DNF".
             row_actions_of(m).build_row_menu(1, 0)->actions()[2]->trigger();
         },
         "[Sessions] Penalty change failed: boom\n"},
        {"rename", "UPDATE",
         [](SessionTabManager& m, ScriptedPrompts& p) {
             p.answer(QString("C"));
             actions_of(m).rename_session(1);
         },
         "[Sessions] Rename failed: boom\n"},
        {"merge", "UPDATE",
         [](SessionTabManager& m, ScriptedPrompts& p) {
             // Choice 0 merges the session into Cumulative.
             p.answer(0);
             actions_of(m).close_session_tab(1);
         },
         "[Sessions] Merge failed: boom\n"},
        {"delete_session", "DELETE",
         [](SessionTabManager& m, ScriptedPrompts& p) {
             // Choice 2 asks to delete all solves, and the second answer confirms it. The prompts
             // take the answers in this order.
             p.answer(2);
             p.answer(int(QMessageBox::Yes));
             actions_of(m).close_session_tab(1);
         },
         "Delete Session Error: boom\n[Sessions] Session delete failed: the solves of A were kept\n"},
    };
    // Seeded once for all cases, since every change is refused and the four solves stay as they
    // are.
    seed(4, {"A", "B"});
    SQLite::Database& sql = *test::gui_connection(db);
    // "id:penalty:session" of each solve, oldest first.
    auto described = [](const std::vector<SolveData>& solves) {
        std::vector<std::string> out;
        for (const SolveData& s : solves)
            out.push_back(std::to_string(*s.id) + ":" + penalty_text(s.penalty) + ":" + s.session_name);
        return out;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SessionTabManager& m = make({"A"}, 1);
        // The window outlives the managers, so its counters are cleared for each case.
        window.timer_reloads = window.stats_marks = 0;
        prompts.clear();
        // The trigger is set after the tabs are built and dropped by name before the next case, so
        // just this one action meets the refusal.
        test::make_fail(sql, "solves", c.refused);

        testing::internal::CaptureStdout();
        c.act(m, prompts);
        const std::string printed = testing::internal::GetCapturedStdout();
        sql.exec(std::string("DROP TRIGGER fail_solves_") + c.refused);

        const std::vector<std::string> file = described(db.get_all_solves());
        std::vector<SolveData> in_memory;
        // A deleted record keeps its place in the rows and is only marked as removed, so it has to
        // be skipped here.
        for (std::size_t r = 0; r < solves_of(m).rows().size(); ++r)
            if (!solves_of(m).rows().removed(r)) in_memory.push_back(solves_of(m).rows().solve(r));
        EXPECT_EQ(described(in_memory), file);
        EXPECT_EQ(tab_names(), (QStringList{"Cumulative", "A"}));
        EXPECT_EQ(described(m.model_at(0)->solve_values()), file);
        std::vector<std::string> file_a;
        for (const std::string& row : file)
            if (row.ends_with(":A")) file_a.push_back(row);
        EXPECT_EQ(described(m.model_at(1)->solve_values()), file_a);
        // The comparisons above only prove that file, memory and tabs agree. This one proves that
        // they agree on the unchanged solves.
        EXPECT_EQ(file, (std::vector<std::string>{"1:OK:A", "2:OK:B", "3:OK:A", "4:OK:B"}));
        EXPECT_EQ(printed, c.printed);
        EXPECT_EQ(window.timer_reloads, 0);
        EXPECT_EQ(window.stats_marks, 0);
    }
}

// ---- closing

TEST_F(SessionTabManagerTest, closing_an_empty_tab_asks_nothing) {
    seed(4, {"A"});
    SessionTabManager& m = make({"A", "Empty"}, 2);
    // The signal that a click on the tab's close button sends.
    emit m.tabs->tabCloseRequested(m.find_tab("Empty"));
    EXPECT_TRUE(prompts.shown().empty());
    EXPECT_EQ(tab_names(), (QStringList{"Cumulative", "A"}));
    EXPECT_EQ(stored_settings()->open_tabs, (std::vector<std::string>{"A"}));
    // The closed tab was the current one, so the logic must follow to the tab that takes its
    // place.
    EXPECT_EQ(logic->current_session_name, "A");
}

// The answers are positions among the choices of the prompt: 0 merges into Cumulative, 1 closes
// only the tab, 2 deletes the solves after a second question, and 3 cancels.
TEST_F(SessionTabManagerTest, close_choices) {
    seed(6, {"A", "B"});
    SessionTabManager& m = make({"A"}, 1);

    // Cancel (or closing the box) keeps everything.
    for (const QVariant& answer : {QVariant(3), QVariant()}) {
        // Clearing removes the previous round's prompt, so the count of one below is for this
        // answer alone.
        prompts.clear();
        prompts.answer(answer);
        actions_of(m).close_session_tab(1);
        ASSERT_EQ(prompts.shown().size(), 1u);
        EXPECT_EQ(prompts.last().kind, "choice");
        EXPECT_EQ(prompts.last().title, "Delete Session");
        EXPECT_EQ(prompts.last().text, "Session 'A' contains 3 solves.\nWhat do you want to do?");
        EXPECT_EQ(m.tabs->count(), 2);
    }

    // Deleting all, then answering No, keeps everything too.
    prompts.clear();
    prompts.answer(2);
    prompts.answer(int(QMessageBox::No));
    actions_of(m).close_session_tab(1);
    ASSERT_EQ(prompts.shown().size(), 2u);
    EXPECT_EQ(prompts.last().kind, "question");
    EXPECT_EQ(prompts.last().text, "Permanently delete all solves of this session?\nThis cannot be undone.");
    EXPECT_EQ(m.tabs->count(), 2);
    EXPECT_EQ(solves_in("A"), 3);

    // Closing the tab only keeps the solves.
    prompts.answer(1);
    actions_of(m).close_session_tab(1);
    EXPECT_EQ(tab_names(), QStringList{"Cumulative"});
    EXPECT_EQ(solves_in("A"), 3);
    // Cumulative lists the solves of sessions without a tab as well, so closing A takes nothing
    // from it.
    EXPECT_EQ(tab_rows("Cumulative"), 6);
    EXPECT_TRUE(stored_settings()->open_tabs.empty());
    EXPECT_EQ(window.timer_reloads, 0);
}

TEST_F(SessionTabManagerTest, merge_stores_the_solves_under_cumulative) {
    // Three solves already have "Cumulative" as their session, so the merge brings that session to
    // six.
    seed(6, {"A", "Cumulative"});
    cache_for({"A", "Cumulative", "B", ""});
    SessionTabManager& m = make({"A"}, 1);
    prompts.answer(0);
    actions_of(m).close_session_tab(1);
    EXPECT_EQ(solves_in("A"), 0);
    EXPECT_EQ(solves_in("Cumulative"), 6);
    // Both sides of the merge lose their cached statistics, as with a rename; the other sessions
    // keep theirs.
    EXPECT_EQ(cache_rows(), (std::map<std::string, int>{{"", 2}, {"B", 2}}));
    EXPECT_EQ(tab_names(), QStringList{"Cumulative"});
    EXPECT_EQ(logic->current_session_name, "Cumulative");
    EXPECT_EQ(window.timer_reloads, 1);
}

TEST_F(SessionTabManagerTest, delete_all_removes_the_session_everywhere) {
    seed(9, {"A", "B", "C"});
    SessionTabManager& m = make({"A", "B"}, 1);
    prompts.answer(2);
    prompts.answer(int(QMessageBox::Yes));
    actions_of(m).close_session_tab(m.find_tab("A"));
    EXPECT_EQ(solves_in("A"), 0);
    // B and C keep three solves each. C has no tab but still counts in the file and in the
    // Cumulative list.
    EXPECT_EQ(count_sql("SELECT COUNT(*) FROM solves"), 6);
    EXPECT_EQ(solves_of(m).rows().live_count(), 6u);
    EXPECT_EQ(tab_rows("Cumulative"), 6);
    EXPECT_EQ(tab_names(), (QStringList{"Cumulative", "B"}));
    // The columns of the Cumulative table keep their width when its list is rebuilt after the
    // deletion.
    EXPECT_EQ(m.view_at(m.cumulative_index())->columnWidth(0), 50);
    EXPECT_EQ(stored_settings()->open_tabs, (std::vector<std::string>{"B"}));
    EXPECT_EQ(window.timer_reloads, 1);
    EXPECT_EQ(window.stats_marks, 1);
}

TEST_F(SessionTabManagerTest, cumulative_stays_fixed_after_tabs_move) {
    seed(4, {"A", "B"});
    SessionTabManager& m = make({"A"}, 1);
    // Moves A in front, so that Cumulative is no longer at index 0. Code that took index 0 for the
    // fixed tab would fail from here on.
    m.tabs->tabBar()->moveTab(1, 0);
    ASSERT_EQ(tab_names(), (QStringList{"A", "Cumulative"}));
    EXPECT_EQ(m.tabs->tabBar()->tabButton(1, close_side()), nullptr);
    EXPECT_NE(m.tabs->tabBar()->tabButton(0, close_side()), nullptr);
    // Index 1 is now Cumulative, and a request to close it is ignored without a question.
    actions_of(m).close_session_tab(1);
    EXPECT_TRUE(prompts.shown().empty());
    EXPECT_EQ(m.tabs->count(), 2);

    // These solves go straight to refresh_data() and are not written to the file. The first
    // belongs to the session "Cumulative", so it adds a row to that tab and none to A; the second
    // adds one to both.
    SolveData solve;
    solve.id = 99;
    solve.time_ms = 8000;
    solve.session_name = "Cumulative";
    m.refresh_data(solve);
    EXPECT_EQ(tab_rows("Cumulative"), 5);
    EXPECT_EQ(tab_rows("A"), 2);
    EXPECT_EQ(m.view_at(m.cumulative_index())->verticalScrollBar()->value(), 0);
    solve.id = 100;
    solve.session_name = "A";
    m.refresh_data(solve);
    EXPECT_EQ(tab_rows("Cumulative"), 6);
    EXPECT_EQ(tab_rows("A"), 3);
    SolveTableModel* a = m.model_at(m.find_tab("A"));
    EXPECT_EQ(a->get_solve_at_index(a->index(0, 0)).id(), 100);
    EXPECT_EQ(a->data(a->index(0, 0)).toString(), "3");
    EXPECT_EQ(solves_of(m).rows().live_count(), 6u);
    // One shared record in both lists.
    EXPECT_EQ(a->records().back(), m.model_at(m.find_tab("Cumulative"))->records().back());
}

// ---- row menu

TEST_F(SessionTabManagerTest, row_menu_sets_penalties_everywhere) {
    seed(4, {"A"});
    settings().plus2_color = "#00FF00";
    SessionTabManager& m = make({"A"}, 1);
    // The tester watches the signals the model sends while its rows change and aborts the test on
    // a breach of the model rules.
    QAbstractItemModelTester tester(m.model_at(1), QAbstractItemModelTester::FailureReportingMode::Fatal);
    QSignalSpy changed(&m, &SessionTabManager::solves_changed);

    // Four solves give rows 0 to 3. A row outside that range has no menu, so callers have to
    // expect null.
    EXPECT_EQ(row_actions_of(m).build_row_menu(1, 4), nullptr);
    EXPECT_EQ(row_actions_of(m).build_row_menu(1, -1), nullptr);
    std::unique_ptr<QMenu> menu = row_actions_of(m).build_row_menu(1, 0);  // the newest solve, id 4
    ASSERT_NE(menu, nullptr);
    QStringList texts;
    for (QAction* a : menu->actions()) texts << (a->isSeparator() ? "-" : a->text());
    EXPECT_EQ(texts, (QStringList{"Status: OK", "Status: +2", "Status: DNF", "-", "Delete Log"}));

    // The position of the menu action, the number the file then holds as penalty, and the text of
    // the time cell.
    struct Step { int action; int stored; const char* time; };
    // Id 4 took 10,003 ms, so +2 shows 12.003+. The last step goes back to OK, and the plain time
    // returns because the stored time itself was not changed.
    const Step steps[] = {{1, 1, "12.003+"}, {2, 2, "DNF"}, {0, 0, "10.003"}};
    for (const Step& s : steps) {
        SCOPED_TRACE(s.time);
        // One menu serves all three steps: it stays tied to its solve while the penalty changes.
        menu->actions()[s.action]->trigger();
        EXPECT_EQ(count_sql("SELECT penalty FROM solves WHERE id = 4"), s.stored);
        for (const QString tab : {"Cumulative", "A"}) {
            SolveTableModel* model = m.model_at(m.find_tab(tab));
            EXPECT_EQ(model->data(model->index(0, 2)).toString(), s.time);
        }
    }
    EXPECT_EQ(changed.count(), 3);
    EXPECT_EQ(window.stats_marks, 3);

    // This time the menu comes from the Cumulative tab, and the last check reads the result from
    // A's list: 10,003 + 2,000 = 12,003 ms.
    row_actions_of(m).build_row_menu(0, 0)->actions()[1]->trigger();
    SolveTableModel* cumulative = m.model_at(0);
    EXPECT_EQ(cumulative->data(cumulative->index(0, 4), Qt::ForegroundRole).value<QColor>(), QColor("#00FF00"));
    EXPECT_EQ(m.model_at(1)->solve_values().back().final_time_ms(), 12'003);
}

TEST_F(SessionTabManagerTest, delete_log_removes_the_solve_and_renumbers) {
    seed(6, {"A", "B"});
    SessionTabManager& m = make({"A"}, 1);
    QSignalSpy changed(&m, &SessionTabManager::solves_changed);
    // Row 2 of A (newest first: ids 5, 3, 1) is id 1.
    row_actions_of(m).build_row_menu(1, 2)->actions().back()->trigger();
    EXPECT_EQ(count_sql("SELECT COUNT(*) FROM solves WHERE id = 1"), 0);
    EXPECT_EQ(solves_of(m).rows().live_count(), 5u);
    EXPECT_EQ(tab_rows("A"), 2);
    EXPECT_EQ(tab_rows("Cumulative"), 5);
    SolveTableModel* cumulative = m.model_at(0);
    EXPECT_EQ(cumulative->data(cumulative->index(0, 0)).toString(), "5");
    // The numbers close up: the last row is now id 2 but carries number 1, so a row number must
    // not be taken for an id.
    EXPECT_EQ(cumulative->data(cumulative->index(4, 0)).toString(), "1");
    EXPECT_EQ(cumulative->get_solve_at_index(cumulative->index(4, 0)).id(), 2);
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(window.stats_marks, 1);
    EXPECT_TRUE(prompts.shown().empty());
}

// Rows far past the first thousand: numbered, newest first, and the row menu
// changes exactly the solve of the row it was built on.
TEST_F(SessionTabManagerTest, fully_loaded_rows_keep_numbers_order_and_menus) {
    seed(1500, {"A", "B"});  // A holds the odd ids
    SessionTabManager& m = make({"A"}, 1);
    ASSERT_TRUE(load_fully(m));
    // Fetched after the load, because the load puts new models into the tabs.
    SolveTableModel* cumulative = m.model_at(0);
    SolveTableModel* a = m.model_at(1);
    QAbstractItemModelTester tester(cumulative, QAbstractItemModelTester::FailureReportingMode::Fatal);
    auto cell = [](SolveTableModel* model, int row, int column) {
        return model->data(model->index(row, column)).toString();
    };
    auto id_at = [](SolveTableModel* model, int row) {
        return model->get_solve_at_index(model->index(row, 0)).id().value_or(-1);
    };
    struct Row { int row; const char* number; std::int64_t id; const char* time; const char* scramble; };
    // Row r of Cumulative shows id 1500 - r. Row 1199 is id 301, the solve with index 300, so its
    // time is 10,300 ms.
    const Row rows[] = {{0, "1500", 1500, "11.499", "R U 1500"},
                        {1199, "301", 301, "10.300", "R U 301"},
                        {1499, "1", 1, "10.000", "R U 1"}};
    for (const Row& r : rows) {
        SCOPED_TRACE(r.row);
        EXPECT_EQ(cell(cumulative, r.row, 0), r.number);
        EXPECT_EQ(id_at(cumulative, r.row), r.id);
        EXPECT_EQ(cell(cumulative, r.row, 2), r.time);
        EXPECT_EQ(cell(cumulative, r.row, 4), r.scramble);
    }
    // Id 301 is A's 151st solve: row 599 of 750 there.
    ASSERT_EQ(id_at(a, 599), 301);
    EXPECT_EQ(cell(a, 599, 0), "151");

    row_actions_of(m).build_row_menu(0, 1199)->actions()[2]->trigger();
    EXPECT_EQ(count_sql("SELECT penalty FROM solves WHERE id = 301"), 2);
    // Exactly one changed solve in the file shows that the row was not mistaken for a record or an
    // id.
    EXPECT_EQ(count_sql("SELECT COUNT(*) FROM solves WHERE penalty <> 0"), 1);
    EXPECT_EQ(cell(cumulative, 1199, 2), "DNF");
    EXPECT_EQ(cell(a, 599, 3), "DNF");
    EXPECT_EQ(cell(cumulative, 1198, 2), "10.301");

    // A new solve goes on top; deleting through the other tab closes the numbers up.
    SolveData solve;
    solve.id = 1501;
    solve.time_ms = 7'000;
    solve.session_name = "A";
    m.refresh_data(solve);
    EXPECT_EQ(cell(cumulative, 0, 0), "1501");
    EXPECT_EQ(cell(a, 0, 0), "751");
    // The new solve pushes every older row of A down by one, from 599 to 600 for id 301.
    EXPECT_EQ(id_at(a, 600), 301);
    row_actions_of(m).build_row_menu(1, 600)->actions().back()->trigger();
    EXPECT_EQ(count_sql("SELECT COUNT(*) FROM solves WHERE id = 301"), 0);
    EXPECT_EQ(cumulative->rowCount(), 1500);
    EXPECT_EQ(a->rowCount(), 750);
    EXPECT_EQ(cell(cumulative, 0, 0), "1500");
    // After the new solve, row 1200 was id 301. With that gone, id 300 moves up into the row and
    // keeps number 300, while id 302 above it now counts as 301.
    EXPECT_EQ(id_at(cumulative, 1200), 300);
    EXPECT_EQ(cell(cumulative, 1200, 0), "300");
    EXPECT_EQ(id_at(cumulative, 1199), 302);
    EXPECT_EQ(cell(cumulative, 1199, 0), "301");
    EXPECT_EQ(id_at(a, 600), 299);
    EXPECT_EQ(solves_of(m).rows().live_count(), 1500u);
}

// A menu opened on the first thousand rows and used after the full load.
TEST_F(SessionTabManagerTest, a_menu_from_before_the_full_load_acts_on_the_loaded_rows) {
    seed(1200, {"A"});
    SessionTabManager& m = make({"A"}, 1);
    // With 1200 solves stored the full load does replace the rows, so the menu's solve has to be
    // found again on the new ones.
    std::unique_ptr<QMenu> menu = row_actions_of(m).build_row_menu(1, 0);  // id 1200
    ASSERT_TRUE(load_fully(m));
    ASSERT_EQ(m.model_at(1)->rowCount(), 1200);
    menu->actions()[1]->trigger();
    // Id 1200 took 11,199 ms, and two seconds more give 13.199.
    for (int tab = 0; tab < 2; ++tab) EXPECT_EQ(m.model_at(tab)->data(m.model_at(tab)->index(0, 2)).toString(), "13.199+");
    menu->actions().back()->trigger();
    EXPECT_EQ(count_sql("SELECT COUNT(*) FROM solves"), 1199);
    for (int tab = 0; tab < 2; ++tab) {
        EXPECT_EQ(m.model_at(tab)->rowCount(), 1199);
        EXPECT_EQ(m.model_at(tab)->get_solve_at_index(m.model_at(tab)->index(0, 0)).id(), 1199);
    }
}

// A solve the file did not take (no id) still answers its row menu, in memory only.
TEST_F(SessionTabManagerTest, a_solve_without_id_is_changed_and_deleted_in_memory) {
    seed(2, {"A"});
    SessionTabManager& m = make({"A"}, 1);
    // The id stays unset, so no statement on the file can name this solve.
    SolveData solve;
    solve.time_ms = 9'000;
    solve.session_name = "A";
    m.refresh_data(solve);
    ASSERT_EQ(m.model_at(1)->rowCount(), 3);
    row_actions_of(m).build_row_menu(1, 0)->actions()[2]->trigger();
    EXPECT_EQ(m.model_at(0)->data(m.model_at(0)->index(0, 3)).toString(), "DNF");
    EXPECT_EQ(count_sql("SELECT COUNT(*) FROM solves WHERE penalty <> 0"), 0);
    // Deleted through the Cumulative tab after the penalty was set through A: without an id, both
    // lists must still mean the same record.
    row_actions_of(m).build_row_menu(0, 0)->actions().back()->trigger();
    EXPECT_EQ(m.model_at(0)->rowCount(), 2);
    EXPECT_EQ(m.model_at(1)->rowCount(), 2);
    EXPECT_EQ(count_sql("SELECT COUNT(*) FROM solves"), 2);
}

// ---- settings writes

TEST_F(SessionTabManagerTest, column_widths_come_from_the_settings) {
    struct Case { const char* name; nlohmann::ordered_json stored; std::vector<int> expected; };
    const Case cases[] = {
        {"none", nlohmann::ordered_json::object(), {50, 130, 70, 50}},
        {"five", {{"timer_session_table", {40, 150, 80, 60, 200}}}, {40, 150, 80, 60}},
        {"too few", {{"timer_session_table", {40, 150, 80}}}, {50, 130, 70, 50}},
    };
    // Three stored widths are too few, and then all columns take the defaults rather than a
    // mixture. The fifth width is left out of the comparison, since the last column stretches.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        settings().column_widths = c.stored;
        SessionTabManager& m = make({"A"}, 0);
        for (int tab = 0; tab < 2; ++tab)
            for (int col = 0; col < 4; ++col) EXPECT_EQ(m.view_at(tab)->columnWidth(col), c.expected[col]);
    }
}

// The stored width of the Scramble column is the width it stretched to in the window of
// the last run. After a restart in a narrower table the column still ends at the table's
// right edge, so long scrambles wrap there instead of running off it.
TEST_F(SessionTabManagerTest, the_scramble_column_ends_at_the_right_edge_after_a_restart) {
    // The stored 900 is wider than the whole 600 pixel window below, so taking it literally would
    // push the column out of view.
    settings().column_widths = {{"timer_session_table", {40, 150, 80, 60, 900}}};
    SessionTabManager& m = make({"A"}, 0);
    m.resize(600, 400);
    // The layout has to run for the table to get its real size, so the widget is shown and its
    // events are handled before measuring.
    m.show();
    QCoreApplication::processEvents();
    QTableView* view = m.view_at(m.tabs->currentIndex());
    QHeaderView* header = view->horizontalHeader();
    EXPECT_EQ(header->sectionViewportPosition(4) + header->sectionSize(4), view->viewport()->width());
    EXPECT_EQ(view->horizontalScrollBar()->maximum(), 0);
    EXPECT_TRUE(view->wordWrap());
    // Narrower still: the column follows.
    m.resize(450, 400);
    QCoreApplication::processEvents();
    EXPECT_EQ(header->sectionViewportPosition(4) + header->sectionSize(4), view->viewport()->width());
}

TEST_F(SessionTabManagerTest, resizes_and_moves_are_saved_together_later) {
    SessionTabManager& m = make({"A", "B"}, 0);
    m.view_at(0)->horizontalHeader()->resizeSection(1, 111);
    // The tabs are Cumulative, A and B; moving index 2 to 1 puts B before A.
    m.tabs->tabBar()->moveTab(2, 1);
    // Stored in the object at once, written to the file only after the delay.
    EXPECT_EQ(settings().column_widths["timer_session_table"][1], 111);
    EXPECT_EQ(settings().open_tabs, (std::vector<std::string>{"B", "A"}));
    EXPECT_TRUE(stored_settings()->column_widths.empty());
    EXPECT_TRUE(stored_settings()->open_tabs.empty());

    // Writes at once what is waiting. The width and the tab order were changed separately and must
    // both be in the file after this one save.
    test::part<DelayedSettingsSave>(m, "settings_save")->flush();
    auto stored = stored_settings();
    ASSERT_TRUE(stored->column_widths.contains("timer_session_table"));
    EXPECT_EQ(stored->column_widths["timer_session_table"].size(), 5u);
    EXPECT_EQ(stored->column_widths["timer_session_table"][1], 111);
    EXPECT_EQ(stored->open_tabs, (std::vector<std::string>{"B", "A"}));

    // The delay runs out on its own, and destruction writes what is still waiting.
    m.view_at(0)->horizontalHeader()->resizeSection(2, 77);
    EXPECT_TRUE(wait_until([&] {
        // Each turn reads the file again. The key is tested before the width is indexed, as a
        // constant lookup of a missing key is not allowed.
        auto s = stored_settings();
        return s->column_widths.contains("timer_session_table") && s->column_widths["timer_session_table"][2] == 77;
    }));
    m.view_at(0)->horizontalHeader()->resizeSection(2, 66);
    // No event is handled after the last resize, so the delay cannot have run out, and the width
    // in the file can only come from the destruction.
    manager.reset();
    EXPECT_EQ(stored_settings()->column_widths["timer_session_table"][2], 66);
}

}  // namespace
}  // namespace korvane
