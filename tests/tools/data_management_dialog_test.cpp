#include "tools/data_management_dialog.h"

#include "storage/database_manager.h"
#include "storage/solve_records.h"
#include "support/scripted_prompts.h"
#include "support/temp_dir.h"
#include "storage/solve_store.h"

#include <QListWidget>
#include <QLabel>
#include <QPushButton>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace korvane {
namespace {

using test::ScriptedPrompts;

class DataManagementTest : public testing::Test {
protected:
    DataManagementTest() : db(std::make_unique<DatabaseManager>(dir.file(QStringLiteral("timer.db")), "timer")) {}

    void add(const std::string& session, int count) {
        std::vector<BulkSolveRow> rows;
        for (int i = 0; i < count; ++i) rows.push_back({1.7e9 + i, 10000 + i, 0, "R U", session, 3});
        ASSERT_EQ(db->bulk_insert_solves(rows), count);
    }
    static QStringList items(const DataManagementDialog& d) {
        QStringList out;
        for (int i = 0; i < d.session_list->count(); ++i) out << d.session_list->item(i)->text();
        return out;
    }
    static void select(DataManagementDialog& d, const QStringList& names) {
        for (int i = 0; i < d.session_list->count(); ++i) {
            QListWidgetItem* item = d.session_list->item(i);
            item->setSelected(names.contains(item->data(Qt::UserRole).toString()));
        }
    }
    std::int64_t max_id() { return db->get_max_solve_id(); }

    test::TempDataDir dir;
    std::unique_ptr<DatabaseManager> db;
};

TEST(DataManagementText, thousands_separators) {
    const std::pair<std::int64_t, const char*> cases[] = {
        {0, "0"}, {999, "999"}, {1000, "1,000"}, {1234567, "1,234,567"}, {100000, "100,000"}};
    for (const auto& [value, text] : cases) EXPECT_EQ(DataManagementDialog::with_commas(value), QString::fromLatin1(text));
}

TEST_F(DataManagementTest, lists_sessions_with_counts_and_deletes_the_chosen_ones) {
    add("Main", 1200);
    add("OH (left)", 3);
    add("", 2);  // a stored empty name is a session of its own, not "all"
    add("Zeta", 5);
    DataManagementDialog dialog(db.get());
    EXPECT_EQ(items(dialog), (QStringList{" (2 records)", "Main (1,200 records)", "OH (left) (3 records)", "Zeta (5 records)"}));
    EXPECT_EQ(dialog.lbl_stats->text(), QStringLiteral("Total Records: 1,210\nSessions: 4"));

    ScriptedPrompts prompts;
    dialog.btn_delete_selected->click();
    EXPECT_EQ(prompts.last().title, QStringLiteral("No Selection"));
    EXPECT_EQ(prompts.last().text, QStringLiteral("Please select session(s) to delete."));

    // No keeps everything.
    select(dialog, {"OH (left)", "Zeta"});
    prompts.answer(int(QMessageBox::No));
    dialog.btn_delete_selected->click();
    EXPECT_EQ(prompts.last().title, QStringLiteral("Confirm Delete"));
    EXPECT_EQ(prompts.last().text,
              QStringLiteral("Delete 2 session(s) with 8 records?\n\nSessions: OH (left), Zeta\n\nThis action cannot be undone!"));
    EXPECT_EQ(db->get_solve_count(), 1210);

    // Yes deletes by the stored names; the other solves keep their ids, and the cache
    // rows of the deleted sessions go.
    db->save_cached_stat("Zeta", 3, "ao5", 12000, 1210);
    db->save_cached_stat("Main", 3, "ao5", 11000, 1200);
    const std::int64_t highest = max_id();
    prompts.clear();
    prompts.answer(int(QMessageBox::Yes));
    dialog.btn_delete_selected->click();
    ASSERT_EQ(prompts.shown().size(), 2u);
    EXPECT_EQ(prompts.last().kind, QStringLiteral("information"));
    EXPECT_EQ(prompts.last().text, QStringLiteral("Deleted 2 session(s)."));
    EXPECT_EQ(items(dialog), (QStringList{" (2 records)", "Main (1,200 records)"}));
    EXPECT_EQ(db->get_solve_count(), 1202);
    EXPECT_EQ(db->solves().count_session_solves(""), 2);
    EXPECT_FALSE(db->get_cached_stat("Zeta", 3, "ao5"));
    EXPECT_TRUE(db->get_cached_stat("Main", 3, "ao5"));
    add("Main", 1);
    EXPECT_EQ(max_id(), highest + 1);  // new ids go on from the highest ever given
}

TEST_F(DataManagementTest, delete_all_asks_twice_and_resets_the_ids) {
    add("Main", 4);
    add("B", 2);
    db->save_cached_stat("Main", 3, "ao5", 12000, 4);
    db->save_cached_stat("B", 3, "best", 10000, 6);
    DataManagementDialog dialog(db.get());
    struct Step {
        const char* name;
        std::vector<QVariant> answers;
        QStringList shown;  // "kind|title"
        std::int64_t left;
    };
    const QVariant yes = int(QMessageBox::Yes);
    const std::vector<Step> steps = {
        {"no", {int(QMessageBox::No)}, {QString::fromUtf8("question|⚠️ WARNING")}, 6},
        {"typing_cancelled", {yes, QVariant()}, {QString::fromUtf8("question|⚠️ WARNING"), "text|Final Confirmation"}, 6},
        {"lower_case", {yes, QStringLiteral("delete")},
         {QString::fromUtf8("question|⚠️ WARNING"), "text|Final Confirmation", "warning|Cancelled"}, 6},
        {"blank_after", {yes, QStringLiteral("DELETE ")},
         {QString::fromUtf8("question|⚠️ WARNING"), "text|Final Confirmation", "warning|Cancelled"}, 6},
        {"confirmed", {yes, QStringLiteral("DELETE")},
         {QString::fromUtf8("question|⚠️ WARNING"), "text|Final Confirmation", "information|Complete"}, 0},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        ScriptedPrompts prompts;
        for (const QVariant& a : step.answers) prompts.answer(a);
        dialog.btn_delete_all->click();
        QStringList shown;
        for (const auto& p : prompts.shown()) shown << p.kind + QLatin1Char('|') + p.title;
        EXPECT_EQ(shown, step.shown);
        EXPECT_EQ(prompts.shown().front().text,
                  QStringLiteral("You are about to DELETE ALL 6 records!\n\nThis action CANNOT be undone!\n\nAre you sure?"));
        EXPECT_EQ(db->get_solve_count(), step.left);
    }
    EXPECT_EQ(dialog.session_list->count(), 0);
    EXPECT_EQ(dialog.lbl_stats->text(), QStringLiteral("Total Records: 0\nSessions: 0"));
    EXPECT_FALSE(db->get_cached_stat("Main", 3, "ao5"));  // the cache is emptied too
    EXPECT_FALSE(db->get_cached_stat("B", 3, "best"));
    add("Main", 1);
    EXPECT_EQ(max_id(), 1);  // the id sequence starts again
}

}  // namespace
}  // namespace korvane
