/*
 * Drives a graphical tab through its child widgets and checks what it shows, stores and restores.
 * The fixture supplies fresh settings, a test clock and a database in a temporary folder, which
 * the tests share with the tab they build. Settings and sessions that the tab picks up while it is
 * built are put in place first; changes made to a living tab's data are followed by an emitted
 * signal or a refresh call. Results are read back from widget texts, the tab's own state, the
 * settings or the database. The tests cover sessions, splitters, angles, timer mode, translation,
 * key map, statistics, cube size and cross hints.
 */
#include "graphic/visualizer_tab.h"
#include "graphic/session_tree_pane.h"

#include "cross_test_util.h"
#include "graphic/cross_hints_widget.h"
#include "storage/gzip.h"

#include "core/settings_manager.h"
#include "core/translation_manager.h"
#include "storage/database_manager.h"
#include "support/scripted_prompts.h"
#include "graphic/visualizer_tab_parts.h"
#include "support/tab_parts.h"
#include "widgets/fitted_text.h"
#include "support/temp_dir.h"
#include "support/test_clock.h"
#include "view3d/cube3d_canvas.h"
#include "view3d/puzzle3d_canvas.h"
#include "view3d/virtual_keyboard_widget.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QDoubleSpinBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSplitter>
#include <QTabWidget>
#include <QTableWidget>
#include <QTreeWidget>

#include <memory>

namespace korvane {
namespace {

// Member order matters: settings is initialised from a path inside dir and db opens a file there,
// so dir is declared before both. A tab made by a test refers to the fixture's objects and is a
// local of the test, so it is gone before they are.
class VisualizerTabTest : public testing::Test {
protected:
    // Replaces the settings singleton for each test, so that values one test sets do not reach the
    // next.
    VisualizerTabTest() : settings(SettingsManager::reset_instance_for_tests(dir.file("app_settings.json"))) {}
    // Runs before the members are destroyed, so the singleton is dropped while the temporary
    // folder object still exists.
    ~VisualizerTabTest() override { SettingsManager::clear_instance_for_tests(); }

    // Builds a new tab on the same database and clock at each call; a test that needs a restart
    // drops one tab and calls this again. The tab has no parent, so the returned pointer is its
    // sole owner.
    std::unique_ptr<VisualizerTab> make_tab() { return std::make_unique<VisualizerTab>(db, nullptr, clock); }

    // Turns the QList into a std::vector so that it compares directly with saved() and with
    // restored_splitter_sizes.
    static std::vector<int> sizes(const QSplitter* s) {
        const QList<int> list = s->sizes();
        return std::vector<int>(list.begin(), list.end());
    }
    // Reads the settings object in memory, not the file. A key that was never stored gives an
    // empty vector, which the tests use as the sign for "not saved".
    std::vector<int> saved(const char* key) const {
        std::vector<int> out;
        // The check has to come first: operator[] on a const JSON object requires the key to
        // exist.
        if (settings.splitter_sizes.contains(key))
            for (const auto& v : settings.splitter_sizes[key]) out.push_back(v.get<int>());
        return out;
    }
    // Joins the five columns of each row with " | ", in the order stage, current, average, best
    // and TPS, so that a whole table is compared as a list of lines. Every cell must hold an item,
    // because item() returns null for an empty one.
    std::vector<std::string> stats_cells(const VisualizerTab& tab) const {
        std::vector<std::string> out;
        for (int r = 0; r < test::part<QTableWidget>(tab, "tbl_sess_stats")->rowCount(); ++r) {
            std::string line;
            for (int c = 0; c < 5; ++c) line += (c ? " | " : "") + test::part<QTableWidget>(tab, "tbl_sess_stats")->item(r, c)->text().toStdString();
            out.push_back(line);
        }
        return out;
    }

    test::TempDataDir dir;
    SettingsManager& settings;
    test::TestClock clock;
    DatabaseManager db{dir.file("replay_data.db"), "replay"};
};

// Builds a tab twice on one store: the first finds no session and adds a root one, the second must
// find that one and add nothing.
TEST_F(VisualizerTabTest, an_empty_store_gets_the_default_session) {
    auto tab = make_tab();
    const std::vector<TimeAttackSessionRow> sessions = db.get_ta_sessions_all();
    ASSERT_EQ(sessions.size(), 1u);
    EXPECT_EQ(sessions[0].name, "Default Session");
    EXPECT_FALSE(sessions[0].parent_id);
    EXPECT_EQ(tab->current_session_id(), sessions[0].id);
    ASSERT_EQ(test::part<SessionTreeWidget>(*tab, "tree")->topLevelItemCount(), 1);
    EXPECT_EQ(test::part<SessionTreeWidget>(*tab, "tree")->topLevelItem(0)->text(0), QStringLiteral("Default Session"));
    EXPECT_EQ(test::part<QTableWidget>(*tab, "tbl_sess_stats")->rowCount(), 0);

    // The first tab goes before the second is built, as in a restart of the program. The second is
    // a temporary that lives only for its own statement, since just its effect on the store
    // counts.
    tab.reset();
    make_tab();
    EXPECT_EQ(db.get_ta_sessions_all().size(), 1u) << "a store with sessions gets none";
}

// At the window's first size the tab's field hints show whole.
TEST_F(VisualizerTabTest, the_session_fields_hint_is_shown_whole) {
    auto tab = make_tab();
    // Widgets get their real widths only once they are shown and the pending layout events have
    // run; measured earlier, the field's width would say nothing about what the user sees.
    tab->resize(1200, 760);
    tab->show();
    QCoreApplication::processEvents();
    QLineEdit* field = test::part<QLineEdit>(*tab, "input_session");
    // An empty hint has width 0 and would pass the comparison below without testing anything.
    ASSERT_FALSE(field->placeholderText().isEmpty());
    EXPECT_LT(field->fontMetrics().horizontalAdvance(field->placeholderText()), line_edit_text_width(*field));
}

// Since sessions exist already, no default one may be added: the count stays at two. "Child" hangs
// below "Later", so the tree has a single top-level item.
TEST_F(VisualizerTabTest, the_current_session_is_the_lowest_id) {
    db.create_ta_session("Later");
    db.create_ta_session("Child", db.get_ta_sessions_all().front().id);
    auto tab = make_tab();
    EXPECT_EQ(tab->current_session_id(), db.get_ta_sessions_all().front().id);
    EXPECT_EQ(db.get_ta_sessions_all().size(), 2u);
    ASSERT_EQ(test::part<SessionTreeWidget>(*tab, "tree")->topLevelItemCount(), 1);
    EXPECT_EQ(test::part<SessionTreeWidget>(*tab, "tree")->topLevelItem(0)->child(0)->text(0), QStringLiteral("Child"));
}

// Which saved sizes fit is covered on choose_splitter_sizes; here each splitter must get
// its own key, its pane count and its defaults. The splitters themselves are not laid out
// in these tests, so their sizes() are squeezed and only their pane count is checked.
TEST_F(VisualizerTabTest, each_splitter_is_given_its_own_saved_sizes_or_its_defaults) {
    // One row of the table: the JSON put into the settings and the sizes expected for the three
    // splitters. An empty tab vector means that the tab splitter has no default sizes to restore.
    struct Case {
        const char* name;
        nlohmann::ordered_json stored;
        std::vector<int> main, center, tab;
    };
    // In "counts swapped" each list has the wrong length for its splitter: two values for the
    // three main panes, three for the two center panes. Each falls back on its own, as "one
    // stored" shows, where the center keeps 300 and 250 while main takes its defaults. "not
    // numbers" has a text inside a list and a text in place of a list.
    const std::vector<Case> cases = {
        {"nothing stored", nlohmann::ordered_json::object(), {200, 500, 300}, {400, 180}, {}},
        {"all stored",
         {{"visualizer_main", {150, 650, 200}}, {"visualizer_center", {300, 250}}, {"visualizer_tab", {310, 190}}},
         {150, 650, 200},
         {300, 250},
         {310, 190}},
        {"counts swapped",
         {{"visualizer_main", {300, 250}}, {"visualizer_center", {150, 650, 200}}, {"visualizer_tab", {1, 2, 3}}},
         {200, 500, 300},
         {400, 180},
         {}},
        {"one stored", {{"visualizer_center", {300, 250}}}, {200, 500, 300}, {300, 250}, {}},
        {"not numbers", {{"visualizer_main", {"a", 2, 3}}, {"visualizer_center", "x"}}, {200, 500, 300}, {400, 180}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Has to be set before make_tab(), because the sizes are taken while the tab is being
        // built.
        settings.splitter_sizes = c.stored;
        auto tab = make_tab();
        EXPECT_EQ(tab->restored_splitter_sizes.main, c.main);
        EXPECT_EQ(tab->restored_splitter_sizes.center, c.center);
        EXPECT_EQ(tab->restored_splitter_sizes.tab, c.tab);
        // The pane count is the splitter's own, whatever was stored, so a stored list of the wrong
        // length must not change it.
        EXPECT_EQ(test::part<QSplitter>(*tab, "visualizer_main_splitter")->count(), 3);
        EXPECT_EQ(sizes(test::part<QSplitter>(*tab, "visualizer_main_splitter")).size(), 3u);
        EXPECT_EQ(sizes(test::part<QSplitter>(*tab, "visualizer_center_splitter")).size(), 2u);
        EXPECT_EQ(sizes(test::part<QSplitter>(*tab, "visualizer_tab_splitter")).size(), 2u);
    }
}

// Runs the whole round trip: move, save, drop the tab, read the settings file again, build a new
// tab. The sizes are carried over in the three vectors declared first, which outlive the first
// tab.
TEST_F(VisualizerTabTest, splitter_moves_are_saved_at_once_and_restored) {
    std::vector<int> main_moved, center_moved, tab_moved;
    {
        auto tab = make_tab();
        // A handle move saves what the splitter reports right then, under its own key.
        test::part<QSplitter>(*tab, "visualizer_main_splitter")->setSizes({120, 580, 300});
        // QSplitter::setSizes() does not emit splitterMoved, which Qt sends for a dragged handle,
        // so the test emits it itself.
        emit test::part<QSplitter>(*tab, "visualizer_main_splitter")->splitterMoved(120, 1);
        // Compared with what the splitter reports rather than with 120, 580 and 300, because a
        // splitter that is not laid out may not keep the sizes asked for.
        main_moved = sizes(test::part<QSplitter>(*tab, "visualizer_main_splitter"));
        EXPECT_EQ(saved("visualizer_main"), main_moved);
        EXPECT_TRUE(saved("visualizer_center").empty()) << "only the moved splitter is saved";
        test::part<QSplitter>(*tab, "visualizer_center_splitter")->setSizes({350, 230});
        emit test::part<QSplitter>(*tab, "visualizer_center_splitter")->splitterMoved(350, 1);
        center_moved = sizes(test::part<QSplitter>(*tab, "visualizer_center_splitter"));
        test::part<QSplitter>(*tab, "visualizer_tab_splitter")->setSizes({310, 190});
        emit test::part<QSplitter>(*tab, "visualizer_tab_splitter")->splitterMoved(310, 1);
        tab_moved = sizes(test::part<QSplitter>(*tab, "visualizer_tab_splitter"));
        // Checked again after the other two moves: saving one splitter must not drop or overwrite
        // the keys of the others.
        EXPECT_EQ(saved("visualizer_main"), main_moved);
        EXPECT_EQ(saved("visualizer_center"), center_moved);
        EXPECT_EQ(saved("visualizer_tab"), tab_moved);
    }
    ASSERT_EQ(main_moved.size(), 3u);
    ASSERT_EQ(center_moved.size(), 2u);
    ASSERT_EQ(tab_moved.size(), 2u);
    // From the file, by a fresh settings object.
    SettingsManager& again = SettingsManager::reset_instance_for_tests(dir.file("app_settings.json"));
    // Proves that the move itself wrote the file. Without this check, a missing key would show up
    // only as a mismatch in the restored sizes.
    ASSERT_TRUE(again.splitter_sizes.contains("visualizer_tab"));
    auto tab = make_tab();
    EXPECT_EQ(tab->restored_splitter_sizes.main, main_moved);
    EXPECT_EQ(tab->restored_splitter_sizes.center, center_moved);
    EXPECT_EQ(tab->restored_splitter_sizes.tab, tab_moved);
}

// Laid out at a real size, the saved proportions come back and a move saves the sizes seen on screen.
TEST_F(VisualizerTabTest, a_laid_out_tab_saves_the_sizes_on_screen) {
    // The outer braces become a JSON object because the inner pair starts with a text; {200, 700}
    // starts with a number and stays a list.
    settings.splitter_sizes = {{"visualizer_tab", {200, 700}}};
    auto tab = make_tab();
    tab->resize(1600, 1000);
    tab->show();
    QCoreApplication::processEvents();
    // Only the order of the two sizes is checked, since the splitter spreads the saved 200 and 700
    // over the space it really has.
    const std::vector<int> shown = sizes(test::part<QSplitter>(*tab, "visualizer_tab_splitter"));
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_LT(shown[0], shown[1]) << "the larger saved pane stays the larger";
    emit test::part<QSplitter>(*tab, "visualizer_tab_splitter")->splitterMoved(shown[0], 1);
    EXPECT_EQ(saved("visualizer_tab"), shown);
}

// The text is a fixed guide followed by the angles with one decimal. It is checked at start with
// the settings' defaults, after a turn of the cube, and after the other canvas has taken its
// place.
TEST_F(VisualizerTabTest, the_status_bar_shows_the_angles_of_the_visible_view) {
    settings.cube_3d_default_rot_x = 25.0;
    settings.cube_3d_default_rot_y = -30.0;
    auto tab = make_tab();
    const QString guide = QStringLiteral(
        "Tree: F1=Move Up | F2=Move Down | F3=Move Out | D&D=Move to folder | Right-click=Menu  |  ");
    EXPECT_EQ(test::part<QLabel>(*tab, "visualizer_status_bar")->text(), guide + QString::fromUtf8("3D View: RotX=25.0° RotY=-30.0°"));

    // Writing the fields does not announce the change, so view_changed is emitted after both are
    // set. The values show the rounding: 12.34 becomes 12.3 and -7.06 becomes -7.1.
    test::part<Cube3DCanvas>(*tab, "canvas")->view_rot_x = 12.34;
    test::part<Cube3DCanvas>(*tab, "canvas")->view_rot_y = -7.06;
    emit test::part<Cube3DCanvas>(*tab, "canvas")->view_changed();
    EXPECT_EQ(test::part<QLabel>(*tab, "visualizer_status_bar")->text(), guide + QString::fromUtf8("3D View: RotX=12.3° RotY=-7.1°"));

    // Which canvas is hidden decides whose angles are shown. Only the X angle of the second canvas
    // is changed, so its Y angle must still be the default from the settings.
    test::part<Cube3DCanvas>(*tab, "canvas")->hide();
    test::part<Puzzle3DCanvas>(*tab, "puzzle_canvas")->show();
    test::part<Puzzle3DCanvas>(*tab, "puzzle_canvas")->view_rot_x = 33.0;
    emit test::part<Puzzle3DCanvas>(*tab, "puzzle_canvas")->view_changed();
    EXPECT_EQ(test::part<QLabel>(*tab, "visualizer_status_bar")->text(),
              guide + QString::fromUtf8("3D View: RotX=33.0° RotY=%1°").arg(settings.skewb_3d_default_rot_y, 0, 'f', 1));
}

// Fills everything a solve leaves on screen, then switches the mode off and on. Only the switch to
// on may clear it.
TEST_F(VisualizerTabTest, timer_mode_back_on_clears_the_solve_but_keeps_the_scramble) {
    auto tab = make_tab();
    test::shown_solve(*tab).current_scramble = "R U F";
    test::part<QLineEdit>(*tab, "input_scramble")->setText(QStringLiteral("R U F"));
    test::part<QLabel>(*tab, "lbl_rev_scramble")->setText(QStringLiteral("F' U' R'"));
    test::part<QListWidget>(*tab, "lst_moves")->addItem(QStringLiteral("0.10 R"));
    test::part<QTableWidget>(*tab, "tbl_splits")->setRowCount(2);
    test::part<QLabel>(*tab, "lbl_timer")->setText(QStringLiteral("3.21"));
    test::part<Cube3DCanvas>(*tab, "canvas")->model.apply_scramble("R U F");
    // Gives the controller a move to animate, so that the check on is_animating after the switch
    // has something to stop.
    test::shown_solve(*tab).controller->push_singleshot_move("D");

    // setChecked() signals only a real change, so the box is turned off first; otherwise turning
    // it on might do nothing.
    test::part<QCheckBox>(*tab, "chk_timer_mode")->setChecked(false);
    EXPECT_FALSE(test::shown_solve(*tab).controller->is_animating);
    EXPECT_EQ(test::part<QListWidget>(*tab, "lst_moves")->count(), 1) << "turning it off clears nothing";
    test::part<QCheckBox>(*tab, "chk_timer_mode")->setChecked(true);
    EXPECT_TRUE(test::part<QLineEdit>(*tab, "input_scramble")->text().isEmpty());
    EXPECT_TRUE(test::part<QLabel>(*tab, "lbl_rev_scramble")->text().isEmpty());
    EXPECT_EQ(test::part<QListWidget>(*tab, "lst_moves")->count(), 0);
    EXPECT_EQ(test::part<QTableWidget>(*tab, "tbl_splits")->rowCount(), 0);
    EXPECT_EQ(test::part<QLabel>(*tab, "lbl_timer")->text(), QStringLiteral("0.00"));
    EXPECT_TRUE(test::part<Cube3DCanvas>(*tab, "canvas")->model.is_solved());
    // The scramble field is emptied, but the scramble of the solve itself stays, so the two must
    // not be treated as one value.
    EXPECT_EQ(test::shown_solve(*tab).current_scramble, "R U F");
    EXPECT_EQ(test::part<QPushButton>(*tab, "btn_play")->text(), korvane::tr("btn_play"));
}

TEST_F(VisualizerTabTest, replay_buttons_show_symbols_until_the_first_retranslation) {
    auto tab = make_tab();
    const std::vector<QString> before = {test::part<QPushButton>(*tab, "btn_first")->text(), test::part<QPushButton>(*tab, "btn_prev")->text(), test::part<QPushButton>(*tab, "btn_play")->text(),
                                         test::part<QPushButton>(*tab, "btn_next")->text(), test::part<QPushButton>(*tab, "btn_last")->text()};
    EXPECT_EQ(before, (std::vector<QString>{"|<", "<", "Play", ">", ">|"}));

    // The only move comes at 5000, well after the start at 0, so the replay still has something
    // ahead when the texts are renewed. The Play button then has to show the pause text, because
    // its label depends on the state and not just on the language.
    test::shown_solve(*tab).controller->load_replay_data("", {ReplayEvent{"log", "TIMER_START", 0, 0}, ReplayEvent{"move", "R", 5000, 1}});
    ASSERT_TRUE(test::shown_solve(*tab).controller->toggle_play());
    tab->update_language();
    // The first and last buttons take their texts from the keys btn_reset and btn_end, not from
    // keys named after the widgets.
    EXPECT_EQ(test::part<QPushButton>(*tab, "btn_first")->text(), korvane::tr("btn_reset"));
    EXPECT_EQ(test::part<QPushButton>(*tab, "btn_prev")->text(), korvane::tr("btn_prev"));
    EXPECT_EQ(test::part<QPushButton>(*tab, "btn_next")->text(), korvane::tr("btn_next"));
    EXPECT_EQ(test::part<QPushButton>(*tab, "btn_last")->text(), korvane::tr("btn_end"));
    EXPECT_EQ(test::part<QPushButton>(*tab, "btn_play")->text(), korvane::tr("btn_pause")) << "a replay is playing";
    EXPECT_EQ(test::part<QTabWidget>(*tab, "tabs_analysis")->tabText(1), korvane::tr("session_stats"));
    EXPECT_EQ(test::part<QTabWidget>(*tab, "tabs_analysis")->tabText(test::part<QTabWidget>(*tab, "tabs_analysis")->indexOf(tab->cross_hints_widget)),
              korvane::tr("cross_hints"));
}

// Starts from an empty key map, so a reset is visible as the map no longer being empty. The answer
// No must leave it empty.
TEST_F(VisualizerTabTest, the_key_map_reset_asks_first) {
    test::ScriptedPrompts prompts;
    // Both the map stored for size 3 and the general one are emptied before the tab is built, so
    // that the keyboard starts without keys.
    settings.key_maps_by_size.insert_or_assign(3, KeyMap{});
    settings.key_map = KeyMap{};
    auto tab = make_tab();
    ASSERT_TRUE(test::part<VirtualKeyboardWidget>(*tab, "keyboard")->key_map().empty());

    // The answer is given before the click, because click() runs the connected code, prompt
    // included, before it returns.
    prompts.answer(static_cast<int>(QMessageBox::No));
    test::part<QPushButton>(*tab, "btn_reset_keymap")->click();
    EXPECT_TRUE(test::part<VirtualKeyboardWidget>(*tab, "keyboard")->key_map().empty());
    ASSERT_EQ(prompts.shown().size(), 1u);
    EXPECT_EQ(prompts.last().title, QStringLiteral("Confirm"));
    EXPECT_EQ(prompts.last().text, QStringLiteral("Reset keyboard mapping to default?"));

    prompts.answer(static_cast<int>(QMessageBox::Yes));
    test::part<QPushButton>(*tab, "btn_reset_keymap")->click();
    EXPECT_FALSE(test::part<VirtualKeyboardWidget>(*tab, "keyboard")->key_map().empty());
    // Three prompts in all: the question answered with No, the question answered with Yes, and the
    // message that confirms the reset.
    ASSERT_EQ(prompts.shown().size(), 3u);
    EXPECT_EQ(prompts.last().kind, QStringLiteral("information"));
    EXPECT_EQ(prompts.last().title, QStringLiteral("Done"));
    EXPECT_EQ(prompts.last().text, QStringLiteral("Keyboard mapping has been reset."));
}

// Five logs are stored, of which just the first two count for the root: they belong to its tree,
// are of size 3 and have splits. Each of the other three would change the figures if it slipped
// in.
TEST_F(VisualizerTabTest, session_stats_cover_the_session_and_its_descendants) {
    db.create_ta_session("Root");
    const std::int64_t root = db.get_ta_sessions_all().front().id;
    db.create_ta_session("Child", root);
    const std::int64_t child = *db.get_session_by_name("Child", root);
    db.create_ta_session("Other");
    const std::int64_t other = *db.get_session_by_name("Other");
    // Splits are times since the start, so a stage lasts from the previous split to its own. F2L
    // takes 8000 - 2000 = 6000 here and 7000 - 3000 = 4000 in the next log, which gives the
    // average 5.00 and the best 4.00. "X Cross" counts as the cross: 2000 and 3000 average 2.50.
    db.save_time_attack(root, 1.0, 10000, "R", 0, {{"Cross", 2000}, {"F2L All", 8000}}, {}, 3);
    db.save_time_attack(child, 1.0, 12000, "R", 0, {{"X Cross", 3000}, {"F2L All", 7000}}, {}, 3);
    // If this log counted, the ALL row would have a best time of 9.00 instead of 10.00.
    db.save_time_attack(child, 1.0, 9000, "R", 0, {}, {}, 3);                        // no splits
    db.save_time_attack(child, 1.0, 60000, "R", 0, {{"Cross", 9000}}, {}, 4);        // another size
    db.save_time_attack(other, 1.0, 5000, "R", 0, {{"Cross", 500}}, {}, 3);          // another tree
    // A parent cycle that a damaged file may hold: the walk must still end.
    db.move_ta_session(root, child);

    auto tab = make_tab();
    ASSERT_EQ(tab->current_session_id(), root);
    // Each session is listed once although root and child are now each other's parent.
    EXPECT_EQ(tab->_get_all_descendant_session_ids(root), (std::vector<std::int64_t>{root, child}));
    EXPECT_EQ(stats_cells(*tab), (std::vector<std::string>{
                                     "Cross | - | 2.50 | 2.00 | -",
                                     "F2L All | - | 5.00 | 4.00 | -",
                                     "OLL | - | - | - | -",
                                     "PLL | - | - | - | -",
                                     "ALL | - | 11.00 | 10.00 | -",
                                 }));

    // The solve on display gives the Current column and, from the splits table, its TPS.
    test::shown_solve(*tab).splits = {{"X Cross", 1500}};
    test::shown_solve(*tab).moves_log = {{"R", 100}, {"U", 1500}};
    test::part<QTableWidget>(*tab, "tbl_splits")->setRowCount(1);
    test::part<QTableWidget>(*tab, "tbl_splits")->setItem(0, 0, new QTableWidgetItem(QStringLiteral("X Cross")));
    // Two moves in 1.5 seconds give 1.33. The statistics take over the figure and leave out the
    // move count in brackets.
    test::part<QTableWidget>(*tab, "tbl_splits")->setItem(0, 2, new QTableWidgetItem(QStringLiteral("1.33 (2)")));
    tab->_update_session_stats_table();
    EXPECT_EQ(stats_cells(*tab).front(), "Cross | 1.50 | 2.50 | 2.00 | 1.33");
    EXPECT_EQ(stats_cells(*tab).back(), "ALL | 1.50 | 11.00 | 10.00 | -");

    // A session without 3x3x3 logs of its own tree: no rows.
    test::part<SessionTreePane>(*tab, "session_tree_pane")->set_current_session_id(child);
    // Moving both sessions to the top level undoes the parent cycle made above.
    db.move_ta_session(child, std::nullopt);
    db.move_ta_session(root, std::nullopt);
    test::part<SessionTreePane>(*tab, "session_tree_pane")->set_current_session_id(*db.get_session_by_name("Other"));
    tab->_update_session_stats_table();
    // One log with a single split is enough for the full table: the row count is the five fixed
    // stages, not the number of stages that have times.
    EXPECT_EQ(test::part<QTableWidget>(*tab, "tbl_sess_stats")->rowCount(), 5);
    db.create_ta_session("Empty");
    test::part<SessionTreePane>(*tab, "session_tree_pane")->set_current_session_id(*db.get_session_by_name("Empty"));
    tab->_update_session_stats_table();
    EXPECT_EQ(test::part<QTableWidget>(*tab, "tbl_sess_stats")->rowCount(), 0);
}

// Sizes that are no cube give the default, while 5 is kept, which shows that a valid value is not
// replaced. -1 is used as the size of Square-1 logs, but it is not a cube size.
TEST_F(VisualizerTabTest, a_stored_size_that_is_no_cube_falls_back_to_the_default) {
    for (int stored : {-1, 0, 9, 5}) {
        SCOPED_TRACE(stored);
        settings.visualizer_cube_size = stored;
        auto tab = make_tab();
        const int expected = stored == 5 ? 5 : DEFAULT_CUBE_SIZE;
        // The solve, the canvas, the logic model and the puzzle box must agree on the size, so all
        // four are compared with the same number.
        EXPECT_EQ(test::shown_solve(*tab).current_cube_size, expected);
        EXPECT_EQ(test::part<Cube3DCanvas>(*tab, "canvas")->cube_size(), expected);
        EXPECT_EQ(test::shown_solve(*tab).logic_model.size, expected);
        // arg() replaces every %1 at once, so 5 gives "5x5x5".
        EXPECT_EQ(test::part<QComboBox>(*tab, "combo_puzzle")->currentText(), QStringLiteral("%1x%1x%1").arg(expected));
    }
}


// Returns the move list as the user reads it, top row first. Row 0 is the scramble line in the
// cross hint test, so moves start at row 1, or at row 2 below a setup row.
QStringList history(const VisualizerTab& tab) {
    QStringList out;
    const QListWidget* list = test::part<QListWidget>(tab, "lst_moves");
    for (int i = 0; i < list->count(); ++i) out << list->item(i)->text();
    return out;
}

// The signal carries the scramble, the setup, the y rotation and two forms of the solution. The
// last form is the one replayed: "R' F" gives the rows R' and F, while "F R'" does not appear.
TEST_F(VisualizerTabTest, a_cross_hint_replays_its_setup_as_inspection_and_then_its_moves) {
    auto tab = make_tab();
    const QString scramble = QStringLiteral("R U F' D2");
    emit tab->cross_hints_widget->solution_selected(scramble, QStringLiteral("x2"), QStringLiteral("y'"), QStringLiteral("F R'"), QStringLiteral("R' F"));
    EXPECT_EQ(history(*tab), (QStringList{QStringLiteral("--- SCRAMBLE: R U F' D2 ---"), QStringLiteral("Setup (Inspection): x2 y'"),
                                          QStringLiteral("Move 1: R'"), QStringLiteral("Move 2: F")}));
    // The setup row is tied to no event and carries -1. A move row carries the index of its event,
    // so "Move 2" in row 3 carries 1.
    EXPECT_EQ(test::part<QListWidget>(*tab, "lst_moves")->item(1)->data(Qt::UserRole).toInt(), -1);
    EXPECT_EQ(test::part<QListWidget>(*tab, "lst_moves")->item(3)->data(Qt::UserRole).toInt(), 1);
    // The reference is kept for the later selections too, so the checks below rely on the tab
    // loading new data into the same controller.
    const ReplayController& c = *test::shown_solve(*tab).controller;
    ASSERT_EQ(c.events.size(), 2u);
    // The fields after the move are its time and its history row. The first move starts at 0 in
    // row 2, below the scramble and setup rows; the second follows 500 later, which is also the
    // total replay time.
    EXPECT_EQ(c.events[0], (ReplayEvent{"move", "R'", 0, 2}));
    EXPECT_EQ(c.events[1], (ReplayEvent{"move", "F", 500, 3}));
    EXPECT_EQ(c.current_scramble, "R U F' D2 x2 y'");
    EXPECT_EQ(c.current_idx, 0);
    EXPECT_EQ(c.total_replay_time, 500);
    EXPECT_EQ(c.final_display_time, 500);
    EXPECT_DOUBLE_EQ(c.anim_duration(), 0.4);
    EXPECT_EQ(test::part<QLabel>(*tab, "lbl_timer")->text(), QStringLiteral("0.00"));
    EXPECT_FALSE(c.is_playing);

    // The view shows the scramble with the setup applied, before any hint move.
    NxNCubeModel expected(3);
    // The setup turns follow the scramble, in the same order as in current_scramble; turning the
    // cube first would give another state.
    for (const char* t : {"R", "U", "F'", "D2", "x2", "y'"}) expected.apply_move(t);
    EXPECT_EQ(test::part<Cube3DCanvas>(*tab, "canvas")->model.state, expected.state);

    // No setup and no y rotation: no setup row, the first move is History row 1.
    tab->cross_hints_widget->spin_speed->setValue(0.3);
    emit tab->cross_hints_widget->solution_selected(scramble, QString(), QString(), QStringLiteral("D2 F"), QStringLiteral("D2 F"));
    EXPECT_EQ(history(*tab), (QStringList{QStringLiteral("--- SCRAMBLE: R U F' D2 ---"), QStringLiteral("Move 1: D2"),
                                          QStringLiteral("Move 2: F")}));
    EXPECT_EQ(c.events[0].row_idx, 1);
    EXPECT_EQ(c.events[1].time, 300);
    EXPECT_EQ(c.current_scramble, "R U F' D2");

    // An already solved cross changes nothing.
    emit tab->cross_hints_widget->solution_selected(QStringLiteral("U"), QStringLiteral("x"), QString(), QStringLiteral("(Already Solved)"), QString());
    EXPECT_EQ(history(*tab).size(), 3);
    EXPECT_EQ(c.current_scramble, "R U F' D2");
}

// Puts a ready cross table into the working folder and opens the hints page. The table must be
// loaded without a prompt and end up in the data folder.
TEST_F(VisualizerTabTest, showing_cross_hints_loads_an_existing_table_without_a_question) {
    const QString before = QDir::currentPath();
    // The table is looked for in the working folder, so the test makes its temporary folder the
    // current one before the tab exists.
    ASSERT_TRUE(QDir::setCurrent(dir.path()));
    dir.write_file(QString::fromLatin1(CROSS_TABLE_FILE),
                   gzip_compress(serialize_cross_table(test::shared_cross_table()), 1));
    test::ScriptedPrompts prompts;
    {
        auto tab = make_tab();
        test::part<QTabWidget>(*tab, "tabs_analysis")->setCurrentWidget(tab->cross_hints_widget);
        CrossHintsWidget& hints = *tab->cross_hints_widget;
        ASSERT_TRUE(hints.builder);
        ASSERT_TRUE(hints.builder->wait(60000));
        // Events queued for this thread during the blocking wait are delivered only here, so
        // table_loaded is checked afterwards.
        QCoreApplication::processEvents();
        EXPECT_TRUE(hints.table_loaded);
        EXPECT_TRUE(prompts.shown().empty());
        // The working folder's table, left by an earlier version, now lives with the data.
        EXPECT_EQ(hints.builder->cache_path(), QDir(dir.data_dir()).filePath(QString::fromLatin1(CROSS_TABLE_FILE)));
        // The file must be moved, not copied: nothing may remain at the old place.
        EXPECT_FALSE(QFileInfo::exists(dir.file(QString::fromLatin1(CROSS_TABLE_FILE))));
    }
    // The working folder belongs to the whole process and would otherwise stay changed for the
    // tests that follow.
    QDir::setCurrent(before);
}

}  // namespace
}  // namespace korvane
