// Editing the algorithm list from the tab's buttons, on a real store: each
// action's effect on the stored rows and on the table, the dialogs answered
// by scripted prompts, and the same buttons without a store (on the cache).
#include "algdb/alg_database_tree_widget.h"
#include "algdb/algdb_tab_probe.h"
#include "algdb/algorithm_database_tab.h"
#include "core/translation_manager.h"
#include "storage/database_manager.h"
#include "support/scripted_prompts.h"
#include "support/temp_dir.h"
#include "support/test_clock.h"

#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTableWidget>
#include <QTreeWidgetItem>

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sqlite3.h>

namespace korvane {
namespace {

using testing::ElementsAre;

// Drives the tab's edit actions and checks their effect in two places: the rows read back from the
// store, and the table and tree that the tab shows. The first fixture replaces the seeded rows
// with three records of its own in one category, two under one case name and one under another, so
// a case's table is shorter than its category. Answers are queued before an action starts, because
// the dialog is answered while the action runs. The second fixture gives the tab no store and
// repeats the main actions against the category cache.
constexpr const char* T1 = "R U R' U' R' F R2 U' R' U' R U R' F'";
constexpr const char* T2 = "x R2 D2 R U R' D2 R U' R x'";
constexpr const char* T3 = "R U2 R'";
constexpr const char* Y1 = "F R U' R' U' R U R' F' R U R' U' R' F R F'";

// Reads the cells through their items, so a row without an item in this column would dereference
// null. In these tests column 2 holds the moves and column 3 the note.
QStringList column_texts(const QTableWidget* table, int col) {
    QStringList out;
    for (int row = 0; row < table->rowCount(); ++row) out << table->item(row, col)->text();
    return out;
}

// Trims the node texts so that padding around a name in the tree does not matter to the
// comparison.
QStringList children(const QTreeWidgetItem* node) {
    QStringList out;
    for (int i = 0; i < node->childCount(); ++i) out << node->child(i)->text(0).trimmed();
    return out;
}

class TabEditing : public testing::Test {
protected:
    // The tab member is already built when this body runs, so the seeded rows are there to delete.
    // The rows below go straight into the store behind the tab's back; selecting the category
    // afterwards makes the tab show them, with T Perm as the current case and no row selected.
    TabEditing() {
        // The built-in PLLs were seeded by the tab; the tests work on three rows of their own.
        for (const AlgRecord& r : db.alg_get_all("3x3", "CFOP", "pll", "default")) db.alg_delete(*r.id);
        t1 = db.alg_add("3x3", "CFOP", "pll", "T Perm", T1, MoveColorRuns{{"R ", "#FF0000"}}, "first", "default");
        t2 = db.alg_add("3x3", "CFOP", "pll", "T Perm", T2, std::nullopt, "", "default");
        y1 = db.alg_add("3x3", "CFOP", "pll", "Y Perm", Y1, std::nullopt, "", "default");
        tab._on_category_selected("3x3", "CFOP", "pll");
        prompts.clear();
    }

    // "name|moves|note|colours" of the stored category, in the store's order.
    std::vector<std::string> stored(const std::string& collection = "default") {
        // Colours enter the string as a count of runs. T1 therefore ends in "|1" and the others in
        // "|0", and a change of colour value alone would not show here.
        std::vector<std::string> out;
        for (const AlgRecord& r : db.alg_get_all("3x3", "CFOP", "pll", collection))
            out.push_back(r.name + "|" + r.moves + "|" + r.note + "|" + std::to_string(r.colors.size()));
        return out;
    }
    // Reads the store again on each call, so a result kept from an earlier call serves as a
    // snapshot to compare with. An unknown id fails the test but still returns an empty record, so
    // the caller goes on.
    AlgRecord row_of(std::int64_t id) {
        for (const AlgRecord& r : db.alg_get_all("3x3", "CFOP", "pll", "default"))
            if (r.id == id) return r;
        ADD_FAILURE() << "no row " << id;
        return {};
    }
    // Moves the table's current row without emitting cellClicked. The edit actions work on the
    // current row, so this is enough for them and nothing is shown in the preview.
    void select(int row) { test::alg_table(tab)->setCurrentCell(row, 0); }
    QStringList pattern_nodes() { return children(tab.tree()->category_item("3x3", "CFOP", "pll")); }
    void sql(const char* statement) {
        // Uses a second connection to the same database file, to reach states the tab itself
        // offers no way to make. ASSERT_EQ leaves this helper but not the calling test. The error
        // text belongs to the connection, so it is read before the close.
        sqlite3* raw = nullptr;
        ASSERT_EQ(sqlite3_open(db.DB_FILENAME().toUtf8().constData(), &raw), SQLITE_OK);
        EXPECT_EQ(sqlite3_exec(raw, statement, nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(raw);
        sqlite3_close(raw);
    }

    // Members are built in this order and destroyed in reverse. The tab is given the address of
    // db, so db has to stand before it and outlive it.
    test::TempDataDir dir;
    test::TestClock clock;
    DatabaseManager db{QString(), "algdb", clock};
    test::ScriptedPrompts prompts;
    AlgorithmDatabaseTab tab{&db};
    std::int64_t t1 = 0, t2 = 0, y1 = 0;
};

TEST_F(TabEditing, add_opens_the_record_dialog_and_appends_the_trimmed_record) {
    EXPECT_EQ(tab.browse_state().pattern(), "T Perm");
    // The spaces around all three fields are there to be trimmed: the stored row is expected as "T
    // Perm|R U R'|mine". Sharing the name T Perm is allowed because the moves differ from T1 and
    // T2.
    prompts.answer(QStringList{"  T Perm ", " R U R' ", "  mine  "});
    test::button(tab, "btn_add_alg")->click();
    ASSERT_EQ(prompts.shown().size(), 1u);
    const test::ScriptedPrompts::Shown& form = prompts.last();
    EXPECT_EQ(form.kind, "form_texts");
    EXPECT_EQ(form.title, korvane::tr("db_add_alg"));
    EXPECT_EQ(form.text, "Name / 名前:\nMoves / 手順:\nNote / メモ:");
    EXPECT_EQ(form.initials, (QStringList{"T Perm", "", ""}));  // the current pattern's name
    EXPECT_EQ(form.placeholders, (QStringList{"", "e.g. R U R' U'", ""}));
    EXPECT_GE(form.min_width, 400);

    // Last in its category, one above the highest sort order, without colours.
    EXPECT_THAT(stored(), ElementsAre(std::string("T Perm|") + T1 + "|first|1", std::string("T Perm|") + T2 + "||0",
                                      std::string("Y Perm|") + Y1 + "||0", "T Perm|R U R'|mine|0"));
    const AlgRecord added = db.alg_get_all("3x3", "CFOP", "pll", "default").back();
    EXPECT_EQ(added.sort_order, row_of(y1).sort_order.value() + 1);
    // The new record is fourth in the category but third here, because the table lists the current
    // case and leaves Y Perm's row out.
    EXPECT_EQ(column_texts(test::alg_table(tab), 2), (QStringList{T1, T2, "R U R'"}));

    // A name new to the category is a new case node, and not a row of this case.
    prompts.answer(QStringList{"Z Perm", "M2 U M2 U", ""});
    test::list_editor(tab).add_algorithm();
    EXPECT_EQ(pattern_nodes(), (QStringList{"T Perm", "Y Perm", "Z Perm"}));
    EXPECT_EQ(test::alg_table(tab)->rowCount(), 3);
    EXPECT_EQ(tab.browse_state().pattern(), "T Perm");
}

TEST_F(TabEditing, add_refuses_empty_fields_a_cancel_and_a_duplicate_without_changing_the_store) {
    const std::vector<std::string> before = stored();
    struct Case {
        const char* what;
        QVariant answer;
        // A refused field or a cancel is silent, so one prompt means the form alone.
        std::size_t prompts_shown;  // the form, and a warning for the duplicate
    };
    // The duplicate differs from the stored T Perm in its note, which shows that name and moves
    // alone decide. It has to stay the last case, since the check after the loop reads the kind of
    // the last prompt. An invalid QVariant stands for a cancelled form.
    const Case cases[] = {
        {"empty name", QStringList{"   ", "R U", ""}, 1},
        {"empty moves", QStringList{"X", " \t ", "note"}, 1},
        {"cancel", QVariant(), 1},
        {"same name and moves", QStringList{"T Perm", T2, "other note"}, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Starts the count afresh for this case; otherwise the prompts of the earlier cases would
        // add to the expected number.
        prompts.clear();
        prompts.answer(c.answer);
        test::list_editor(tab).add_algorithm();
        EXPECT_EQ(prompts.shown().size(), c.prompts_shown);
        EXPECT_EQ(stored(), before);
        // Two is the number of T Perm rows; the category itself holds three.
        EXPECT_EQ(test::alg_table(tab)->rowCount(), 2);
    }
    EXPECT_EQ(prompts.last().kind, "warning");

    // The top page has no category to add to.
    tab._show_top_page();
    prompts.clear();
    test::list_editor(tab).add_algorithm();
    EXPECT_TRUE(prompts.shown().empty());
}

TEST_F(TabEditing, edit_replaces_the_fields_and_clears_the_colours_even_for_a_new_note) {
    test::list_editor(tab).edit_algorithm();  // no selected row: nothing opens
    EXPECT_TRUE(prompts.shown().empty());

    select(0);
    // Name and moves are the stored ones and just the note differs, yet the one colour run set up
    // for this record must be gone afterwards. It also shows that a record does not count as a
    // duplicate of itself.
    prompts.answer(QStringList{"T Perm", T1, " only the note "});
    test::button(tab, "btn_edit_alg")->click();
    ASSERT_EQ(prompts.shown().size(), 1u);
    EXPECT_EQ(prompts.last().title, korvane::tr("db_edit_alg"));
    EXPECT_EQ(prompts.last().initials, (QStringList{"T Perm", T1, "first"}));
    EXPECT_EQ(prompts.last().placeholders, (QStringList{"", "", ""}));
    const AlgRecord edited = row_of(t1);
    EXPECT_EQ(edited.note, "only the note");
    EXPECT_TRUE(edited.colors.empty());
    EXPECT_EQ(column_texts(test::alg_table(tab), 3), (QStringList{"only the note", ""}));

    // Empty moves change nothing.
    select(0);
    prompts.answer(QStringList{"T Perm", "  ", "x"});
    test::list_editor(tab).edit_algorithm();
    // Compares with the record as the first edit left it, so a partly applied edit, such as the
    // note "x" without the moves, would be noticed.
    EXPECT_EQ(row_of(t1), edited);

    // A duplicate of the other T Perm is refused by the store and reported.
    select(0);
    prompts.clear();
    prompts.answer(QStringList{"T Perm", T2, ""});
    test::list_editor(tab).edit_algorithm();
    EXPECT_EQ(prompts.last().kind, "warning");
    EXPECT_EQ(row_of(t1), edited);

    // A new name moves the record to another case.
    select(1);
    // Y Perm already exists as a case, so the tree keeps the same two nodes while T2 leaves the T
    // Perm table. A name no record had used would have added a node.
    prompts.answer(QStringList{"Y Perm", T2, ""});
    test::list_editor(tab).edit_algorithm();
    EXPECT_EQ(row_of(t2).name, "Y Perm");
    EXPECT_EQ(column_texts(test::alg_table(tab), 2), (QStringList{T1}));
    EXPECT_EQ(pattern_nodes(), (QStringList{"T Perm", "Y Perm"}));
}

TEST_F(TabEditing, an_emptied_name_takes_the_record_out_of_every_case_but_not_out_of_its_category) {
    tab._on_pattern_selected("3x3", "CFOP", "pll", "Y Perm");
    select(0);  // the only record of its case
    // An edit accepts an empty name, whereas adding a record with one is refused. Y1 was the last
    // record named Y Perm, so that case disappears from both the browse state and the tree, but
    // the category still counts three rows.
    prompts.answer(QStringList{"", Y1, ""});
    test::list_editor(tab).edit_algorithm();
    EXPECT_EQ(row_of(y1).name, "");
    EXPECT_EQ(tab.browse_state().pattern_names(), (QStringList{"T Perm"}));
    EXPECT_EQ(pattern_nodes(), (QStringList{"T Perm"}));
    EXPECT_EQ(db.alg_get_all("3x3", "CFOP", "pll", "default").size(), 3u);
}

TEST_F(TabEditing, delete_removes_the_selected_record_at_once) {
    test::list_editor(tab).delete_algorithm();  // nothing selected
    EXPECT_EQ(stored().size(), 3u);
    select(1);
    test::button(tab, "btn_del_alg")->click();
    EXPECT_TRUE(prompts.shown().empty());  // no question asked
    EXPECT_THAT(stored(), ElementsAre(std::string("T Perm|") + T1 + "|first|1", std::string("Y Perm|") + Y1 + "||0"));
    EXPECT_EQ(column_texts(test::alg_table(tab), 2), (QStringList{T1}));
}

TEST_F(TabEditing, up_and_down_swap_neighbours_and_select_the_moved_row_without_showing_it) {
    db.alg_add("3x3", "CFOP", "pll", "T Perm", T3, std::nullopt, "", "default");
    // Brings the row just added to the store into the table. The case now has T1, T2 and T3, with
    // Y1 lying between T2 and T3 in the store's order.
    tab._reload_current_view();
    // Shows T2 in the preview first, so that there is a label and a history to compare once rows
    // have been moved.
    emit test::alg_table(tab)->cellClicked(1, 0);
    const QString label = test::label(tab, "lbl_current_alg")->text();
    const int history = test::history_list(tab)->count();

    select(1);
    test::button(tab, "btn_move_up")->click();
    EXPECT_EQ(column_texts(test::alg_table(tab), 2), (QStringList{T2, T1, T3}));
    EXPECT_EQ(test::alg_table(tab)->currentRow(), 0);
    EXPECT_EQ(test::label(tab, "lbl_current_alg")->text(), label);
    EXPECT_EQ(test::history_list(tab)->count(), history);
    test::button(tab, "btn_move_up")->click();  // already first
    EXPECT_EQ(column_texts(test::alg_table(tab), 2), (QStringList{T2, T1, T3}));

    // Two presses need no new selection in between, because the moved row stays the current one.
    // T2 goes from row 0 to 1 and then to 2.
    test::button(tab, "btn_move_down")->click();
    test::button(tab, "btn_move_down")->click();
    EXPECT_EQ(column_texts(test::alg_table(tab), 2), (QStringList{T1, T3, T2}));
    EXPECT_EQ(test::alg_table(tab)->currentRow(), 2);
    test::button(tab, "btn_move_down")->click();  // already last
    EXPECT_EQ(column_texts(test::alg_table(tab), 2), (QStringList{T1, T3, T2}));
    // The order is the store's.
    std::vector<std::string> moves;
    for (const AlgRecord& r : db.alg_get_all("3x3", "CFOP", "pll", "default")) moves.push_back(r.moves);
    // Neighbours are taken from the table, so a swap can jump over another case's row. With the
    // four rows numbered 1 to 4 as T1, T2, Y1, T3, the last move exchanges 2 and 4 and leaves Y1
    // at 3.
    EXPECT_THAT(moves, ElementsAre(T1, T3, Y1, T2));  // T3 took T2's number, below Y Perm's
    EXPECT_TRUE(prompts.shown().empty());
}

TEST_F(TabEditing, rows_sharing_a_sort_order_are_renumbered_so_that_they_still_move) {
    // Gives the whole category the number 5. Exchanging 5 with 5 would change nothing, so a plain
    // swap could not move these rows.
    sql("UPDATE alg_database SET sort_order = 5 WHERE category = 'pll'");
    tab._reload_current_view();
    select(0);
    test::list_editor(tab).move_down();
    EXPECT_EQ(column_texts(test::alg_table(tab), 2), (QStringList{T2, T1}));
    EXPECT_EQ(test::alg_table(tab)->currentRow(), 1);
    std::vector<std::int64_t> orders;
    for (const AlgRecord& r : db.alg_get_all("3x3", "CFOP", "pll", "default")) orders.push_back(*r.sort_order);
    // The renumbering covers the category and not just the case on show, so Y Perm's row gets a
    // number of its own too.
    EXPECT_THAT(orders, ElementsAre(1, 2, 3));  // t2, t1, y1
    EXPECT_EQ(row_of(t2).sort_order, 1);

    // Now that every number is its own, the plain swap moves them back.
    test::list_editor(tab).move_up();
    EXPECT_EQ(column_texts(test::alg_table(tab), 2), (QStringList{T1, T2}));
}

TEST_F(TabEditing, a_store_failure_leaves_the_rows_and_the_selection) {
    // The trigger aborts every UPDATE of the table, which is how a reorder is written. Its text
    // "boom" must reach the warning, and row 1 stays current, where a successful move would have
    // selected row 0.
    sql("CREATE TRIGGER refuse BEFORE UPDATE ON alg_database BEGIN SELECT RAISE(ABORT, 'boom'); END");
    select(1);
    test::list_editor(tab).move_up();
    EXPECT_EQ(column_texts(test::alg_table(tab), 2), (QStringList{T1, T2}));
    EXPECT_EQ(test::alg_table(tab)->currentRow(), 1);
    ASSERT_EQ(prompts.shown().size(), 1u);
    EXPECT_EQ(prompts.last().kind, "warning");
    EXPECT_THAT(prompts.last().text.toStdString(), testing::HasSubstr("boom"));
}

TEST_F(TabEditing, the_colour_button_opens_the_dialog_on_the_selected_record) {
    test::list_editor(tab).edit_colors();
    EXPECT_EQ(tab.findChild<QDialog*>(), nullptr);
    select(0);
    test::button(tab, "btn_color_alg")->click();
    // The click has returned while the dialog still exists, so opening it does not block. It is
    // found as a child of the tab and is destroyed with it, which is why the test can leave it
    // open.
    EXPECT_NE(tab.findChild<QDialog*>(), nullptr);
}

// ---- Without a store: the buttons act on the category cache -------------------

class TabEditingInMemory : public testing::Test {
protected:
    // There is no store to fill directly, so the records come in through the add dialog. Selecting
    // T Perm at the end fixes which case the table shows, whatever the additions left current.
    TabEditingInMemory() {
        tab._on_category_selected("3x3", "CFOP", "pll");
        prompts.answer(QStringList{"T Perm", "R U", "a"});
        test::list_editor(tab).add_algorithm();
        prompts.answer(QStringList{"T Perm", "U R", "b"});
        test::list_editor(tab).add_algorithm();
        prompts.answer(QStringList{"Y Perm", "F R", "c"});
        test::list_editor(tab).add_algorithm();
        tab._on_pattern_selected("3x3", "CFOP", "pll", "T Perm");
        prompts.clear();
    }
    // Lists the whole category under the current key, including Y Perm's "F R", which the table
    // for T Perm does not show.
    QStringList cached_moves() {
        QStringList out;
        for (const AlgRecord& r : tab.browse_state().alg_data().at(tab.browse_state().key())) out << QString::fromStdString(r.moves);
        return out;
    }
    test::ScriptedPrompts prompts;
    AlgorithmDatabaseTab tab{nullptr};
};

TEST_F(TabEditingInMemory, add_edit_delete_and_reorder_change_the_cache) {
    EXPECT_EQ(cached_moves(), (QStringList{"R U", "U R", "F R"}));
    EXPECT_EQ(column_texts(test::alg_table(tab), 2), (QStringList{"R U", "U R"}));

    test::alg_table(tab)->setCurrentCell(1, 0);
    prompts.answer(QStringList{"T Perm", "U2 R", "new"});
    test::list_editor(tab).edit_algorithm();
    EXPECT_EQ(cached_moves(), (QStringList{"R U", "U2 R", "F R"}));
    EXPECT_TRUE(tab.browse_state().alg_data().at(tab.browse_state().key())[1].colors.empty());

    test::alg_table(tab)->setCurrentCell(1, 0);
    test::list_editor(tab).move_up();
    EXPECT_EQ(cached_moves(), (QStringList{"U2 R", "R U", "F R"}));
    EXPECT_EQ(column_texts(test::alg_table(tab), 2), (QStringList{"U2 R", "R U"}));
    EXPECT_EQ(test::alg_table(tab)->currentRow(), 0);

    prompts.clear();
    // Acts on row 0, which the move just made current, so "U2 R" goes. The prompts were cleared
    // before it because the edit form would otherwise still be counted.
    test::list_editor(tab).delete_algorithm();
    EXPECT_EQ(cached_moves(), (QStringList{"R U", "F R"}));
    EXPECT_TRUE(prompts.shown().empty());  // no question
}

TEST_F(TabEditingInMemory, collections_export_and_import_need_a_store) {
    test::button(tab, "btn_export_alg")->click();
    test::button(tab, "btn_import_alg")->click();
    EXPECT_TRUE(prompts.shown().empty());
    EXPECT_EQ(test::collection_combo(tab)->count(), 1);
    // Deleting the default collection is refused with a message even without a store, while export
    // and import show nothing at all.
    test::button(tab, "btn_del_collection")->click();
    ASSERT_EQ(prompts.shown().size(), 1u);
    EXPECT_EQ(prompts.last().kind, "warning");
    EXPECT_EQ(prompts.last().text, "'default' コレクションは削除できません。");
}

}  // namespace
}  // namespace korvane
