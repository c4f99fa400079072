// The tab's collection row on a real store: switching, the list (which keeps
// the current collection), deleting a collection, and export and import
// through scripted file and choice dialogs.
#include "algdb/alg_collection_file.h"
#include "algdb/algdb_tab_probe.h"
#include "algdb/algorithm_database_tab.h"
#include "core/translation_manager.h"
#include "storage/database_manager.h"
#include "support/scripted_prompts.h"
#include "support/temp_dir.h"
#include "support/test_clock.h"
#include "widgets/qt_prompts.h"

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QPushButton>
#include <QTableWidget>
#include <QTimer>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>

namespace korvane {
namespace {

using testing::ElementsAre;

QStringList items_of(const QComboBox* combo) {
    QStringList out;
    for (int i = 0; i < combo->count(); ++i) out << combo->itemText(i);
    return out;
}

QStringList column(const QTableWidget* table, int col) {
    QStringList out;
    for (int row = 0; row < table->rowCount(); ++row) out << table->item(row, col)->text();
    return out;
}

AlgCollectionRecord pll(const char* name, const char* moves) {
    return {"3x3", "CFOP", "pll", name, moves, std::nullopt, "", std::nullopt};
}

class TabCollections : public testing::Test {
protected:
    TabCollections() {
        for (const AlgRecord& r : db.alg_get_all("3x3", "CFOP", "pll", "default")) db.alg_delete(*r.id);
        db.alg_add("3x3", "CFOP", "pll", "T Perm", "R U R'", std::nullopt, "", "default");
        db.alg_add("3x3", "CFOP", "pll", "T Perm", "U R U'", std::nullopt, "", "mine");
        db.alg_add("3x3", "CFOP", "pll", "T Perm", "F R F'", std::nullopt, "", "mine");
        tab._show_top_page();
        tab._on_category_selected("3x3", "CFOP", "pll");
        prompts.clear();
    }
    std::vector<std::string> moves_in(const std::string& collection) {
        std::vector<std::string> out;
        for (const AlgRecord& r : db.alg_get_all("3x3", "CFOP", "pll", collection)) out.push_back(r.moves);
        return out;
    }
    // A collection file of records, written below the temporary folder.
    QString collection_file(const QString& name, const std::string& collection,
                            const std::vector<AlgCollectionRecord>& records) {
        dir.write_file(name, QByteArray::fromStdString(alg_collection_text(collection, records)));
        return dir.file(name);
    }

    test::TempDataDir dir;
    test::TestClock clock;
    DatabaseManager db{QString(), "algdb", clock};
    test::ScriptedPrompts prompts;
    AlgorithmDatabaseTab tab{&db};
};

TEST_F(TabCollections, choosing_a_collection_reloads_the_category_from_it) {
    EXPECT_EQ(items_of(test::collection_combo(tab)), (QStringList{"default", "mine"}));
    EXPECT_EQ(column(test::alg_table(tab), 2), (QStringList{"R U R'"}));
    test::collection_combo(tab)->setCurrentText("mine");
    EXPECT_EQ(tab.browse_state().collection(), "mine");
    EXPECT_EQ(column(test::alg_table(tab), 2), (QStringList{"U R U'", "F R F'"}));
    // Adding goes to the current collection.
    prompts.answer(QStringList{"T Perm", "R2", ""});
    test::list_editor(tab).add_algorithm();
    EXPECT_THAT(moves_in("mine"), ElementsAre("U R U'", "F R F'", "R2"));
    EXPECT_THAT(moves_in("default"), ElementsAre("R U R'"));

    test::collection_bar(tab).choose_collection("");
    EXPECT_EQ(tab.browse_state().collection(), "mine");
    test::collection_combo(tab)->setCurrentText("default");
    EXPECT_EQ(column(test::alg_table(tab), 2), (QStringList{"R U R'"}));
}

TEST_F(TabCollections, a_collection_that_lost_its_last_record_stays_listed_and_current) {
    test::collection_combo(tab)->setCurrentText("mine");
    for (int i = 0; i < 2; ++i) {
        test::alg_table(tab)->setCurrentCell(0, 0);
        test::list_editor(tab).delete_algorithm();
    }
    EXPECT_TRUE(moves_in("mine").empty());
    tab._show_top_page();  // refreshes the list
    EXPECT_EQ(items_of(test::collection_combo(tab)), (QStringList{"default", "mine"}));
    EXPECT_EQ(test::collection_combo(tab)->currentText(), "mine");
    EXPECT_EQ(tab.browse_state().collection(), "mine");
}

TEST_F(TabCollections, deleting_a_collection_asks_first_and_then_shows_default) {
    test::button(tab, "btn_del_collection")->click();
    ASSERT_EQ(prompts.shown().size(), 1u);
    EXPECT_EQ(prompts.last().kind, "warning");
    EXPECT_EQ(prompts.last().title, "Error");
    EXPECT_EQ(prompts.last().text, "'default' コレクションは削除できません。");

    test::collection_combo(tab)->setCurrentText("mine");
    prompts.clear();
    prompts.answer(static_cast<int>(QMessageBox::No));
    test::button(tab, "btn_del_collection")->click();
    ASSERT_EQ(prompts.shown().size(), 1u);
    EXPECT_EQ(prompts.last().kind, "question");
    EXPECT_EQ(prompts.last().title, "Delete Collection");
    EXPECT_EQ(prompts.last().text, "コレクション 'mine' を完全に削除しますか？\nこの操作は元に戻せません。");
    EXPECT_EQ(moves_in("mine").size(), 2u);
    EXPECT_EQ(tab.browse_state().collection(), "mine");

    prompts.answer(static_cast<int>(QMessageBox::Yes));
    test::button(tab, "btn_del_collection")->click();
    EXPECT_TRUE(moves_in("mine").empty());
    EXPECT_THAT(moves_in("default"), ElementsAre("R U R'"));
    EXPECT_EQ(tab.browse_state().collection(), "default");
    EXPECT_EQ(items_of(test::collection_combo(tab)), (QStringList{"default"}));
    EXPECT_EQ(test::collection_combo(tab)->currentText(), "default");
    EXPECT_EQ(column(test::alg_table(tab), 2), (QStringList{"R U R'"}));
}

TEST_F(TabCollections, export_writes_the_current_collection_to_the_chosen_file) {
    test::collection_combo(tab)->setCurrentText("mine");
    prompts.answer(QVariant());  // cancelled
    test::button(tab, "btn_export_alg")->click();
    ASSERT_EQ(prompts.shown().size(), 1u);
    EXPECT_EQ(prompts.last().kind, "save_file");
    EXPECT_EQ(prompts.last().title, "Export Algorithm Collection");
    EXPECT_EQ(prompts.last().initial, "alg_collection_mine.json");
    EXPECT_EQ(prompts.last().text, "JSON Files (*.json)");

    const QString path = dir.file("out.json");
    prompts.clear();
    prompts.answer(path);
    test::collection_bar(tab).export_collection();
    ASSERT_EQ(prompts.shown().size(), 2u);
    EXPECT_EQ(prompts.last().kind, "information");
    EXPECT_EQ(prompts.last().title, "Export");
    EXPECT_EQ(prompts.last().text, "エクスポート完了: 2件 → " + path);
    const nlohmann::json written = nlohmann::json::parse(dir.read_file("out.json").toStdString());
    EXPECT_EQ(written["collection_name"], "mine");
    EXPECT_EQ(written["count"], 2);
    ASSERT_EQ(written["algorithms"].size(), 2u);
    EXPECT_EQ(written["algorithms"][1]["moves"], "F R F'");

    // A file that cannot be written.
    prompts.clear();
    prompts.answer(dir.file("no/such/folder/out.json"));
    test::collection_bar(tab).export_collection();
    EXPECT_EQ(prompts.last().kind, "warning");
    EXPECT_EQ(prompts.last().title, "Export Error");
    EXPECT_FALSE(prompts.last().text.isEmpty());
}

TEST_F(TabCollections, the_proposed_export_name_never_leaves_the_folder_and_an_empty_collection_exports) {
    // A current collection without records (and a name no file may carry).
    test::collection_bar(tab).choose_collection("../x:y");
    const QString path = dir.file("empty.json");
    prompts.answer(path);
    test::collection_bar(tab).export_collection();
    EXPECT_EQ(prompts.shown().front().initial, "alg_collection_.._x_y.json");
    EXPECT_EQ(prompts.last().text, "エクスポート完了: 0件 → " + path);
    const nlohmann::json written = nlohmann::json::parse(dir.read_file("empty.json").toStdString());
    EXPECT_EQ(written["collection_name"], "../x:y");
    EXPECT_EQ(written["count"], 0);
    EXPECT_EQ(written["algorithms"], nlohmann::json::array());
}

TEST_F(TabCollections, an_unreadable_file_or_one_without_algorithms_is_reported_and_changes_nothing) {
    dir.write_file("broken.json", "{ not json");
    dir.write_file("empty.json", R"({"collection_name": "x", "algorithms": []})");
    dir.write_file("array.json", R"([{"name": "T"}])");
    struct Case {
        QString file;
        QString text_start;
    };
    const Case cases[] = {
        {dir.file("broken.json"), "ファイル読み込みエラー: "},
        {dir.file("missing.json"), "ファイル読み込みエラー: "},
        {dir.file("empty.json"), "手順データが見つかりません。"},
        {dir.file("array.json"), "手順データが見つかりません。"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file.toStdString());
        prompts.clear();
        prompts.answer(c.file);
        test::button(tab, "btn_import_alg")->click();
        ASSERT_EQ(prompts.shown().size(), 2u);
        EXPECT_EQ(prompts.shown().front().kind, "open_file");
        EXPECT_EQ(prompts.shown().front().title, "Import Algorithm Collection");
        EXPECT_EQ(prompts.shown().front().text, "JSON Files (*.json);;All Files (*)");
        EXPECT_EQ(prompts.shown().front().initial, "");
        EXPECT_EQ(prompts.last().kind, "warning");
        EXPECT_EQ(prompts.last().title, "Import Error");
        EXPECT_TRUE(prompts.last().text.startsWith(c.text_start)) << prompts.last().text.toStdString();
    }
    EXPECT_EQ(db.alg_get_collections(), (std::vector<std::string>{"default", "mine"}));
}

TEST_F(TabCollections, importing_into_a_new_collection_keeps_the_current_one_and_lists_the_new) {
    const QString file = collection_file("in.json", "shared", {pll("T Perm", "R U R'"), pll("J Perm", "R U2")});
    prompts.answer(file);
    prompts.answer(QString("新規コレクション: shared"));
    prompts.answer(QString("  fresh  "));
    test::collection_bar(tab).import_collection();
    ASSERT_EQ(prompts.shown().size(), 4u);
    const test::ScriptedPrompts::Shown& mode = prompts.shown()[1];
    EXPECT_EQ(mode.kind, "item");
    EXPECT_EQ(mode.title, "Import Mode / インポート方法");
    EXPECT_EQ(mode.text, "手順 2件 をどこにインポートしますか？");
    EXPECT_EQ(mode.initials, (QStringList{"新規コレクション: shared", "統合先: default", "統合先: mine"}));
    EXPECT_EQ(mode.initial, "新規コレクション: shared");
    const test::ScriptedPrompts::Shown& name = prompts.shown()[2];
    EXPECT_EQ(name.kind, "text");
    EXPECT_EQ(name.title, "Collection Name");
    EXPECT_EQ(name.text, "コレクション名:");
    EXPECT_EQ(name.initial, "shared");
    EXPECT_EQ(prompts.last().kind, "information");
    EXPECT_EQ(prompts.last().title, "Import Complete");
    EXPECT_EQ(prompts.last().text, "インポート完了!\n追加: 2件\nスキップ(重複): 0件");

    EXPECT_THAT(moves_in("fresh"), ElementsAre("R U R'", "R U2"));
    EXPECT_EQ(tab.browse_state().collection(), "default");
    EXPECT_EQ(items_of(test::collection_combo(tab)), (QStringList{"default", "fresh", "mine"}));
    EXPECT_EQ(test::collection_combo(tab)->currentText(), "default");
    EXPECT_EQ(column(test::alg_table(tab), 2), (QStringList{"R U R'"}));

    // A new collection under an existing name adds to it; its duplicates are skipped.
    prompts.clear();
    prompts.answer(file);
    prompts.answer(QString("新規コレクション: shared"));
    prompts.answer(QString("mine"));
    test::collection_bar(tab).import_collection();
    EXPECT_EQ(prompts.last().text, "インポート完了!\n追加: 2件\nスキップ(重複): 0件");
    prompts.clear();
    prompts.answer(file);
    prompts.answer(QString("新規コレクション: shared"));
    prompts.answer(QString("mine"));
    test::collection_bar(tab).import_collection();
    EXPECT_EQ(prompts.last().text, "インポート完了!\n追加: 0件\nスキップ(重複): 2件");
    EXPECT_THAT(moves_in("mine"), ElementsAre("U R U'", "F R F'", "R U R'", "R U2"));
}

TEST_F(TabCollections, merging_into_a_stored_collection_skips_what_it_holds_and_reloads_the_view) {
    const QString file = collection_file("in.json", "", {pll("T Perm", "R U R'"), pll("T Perm", "M2 U")});
    prompts.answer(file);
    prompts.answer(QString("統合先: default"));
    test::collection_bar(tab).import_collection();
    EXPECT_EQ(prompts.shown()[1].initials.front(), "新規コレクション: ");
    EXPECT_EQ(prompts.last().text, "インポート完了!\n追加: 1件\nスキップ(重複): 1件");
    EXPECT_THAT(moves_in("default"), ElementsAre("R U R'", "M2 U"));
    EXPECT_EQ(column(test::alg_table(tab), 2), (QStringList{"R U R'", "M2 U"}));
}

TEST_F(TabCollections, a_cancel_at_any_import_step_changes_nothing) {
    const QString file = collection_file("in.json", "shared", {pll("T Perm", "R U R'")});
    const std::vector<std::vector<QVariant>> scripts = {
        {QVariant()},
        {file, QVariant()},
        {file, QString("新規コレクション: shared"), QVariant()},
        {file, QString("新規コレクション: shared"), QString("   ")},
    };
    for (const std::vector<QVariant>& script : scripts) {
        SCOPED_TRACE(script.size());
        prompts.clear();
        for (const QVariant& answer : script) prompts.answer(answer);
        test::collection_bar(tab).import_collection();
        EXPECT_EQ(prompts.shown().size(), script.size());
        EXPECT_EQ(db.alg_get_collections(), (std::vector<std::string>{"default", "mine"}));
    }
}

// Renders the tab with the editing controls (a second collection listed, a row
// selected) to the PNG named by KORVANE_ALGDB_EDIT_SHOT, and the record form to
// that name with ".form.png" added, for looking at them; skipped without it.
TEST_F(TabCollections, editing_controls_screenshot) {
    const char* path = std::getenv("KORVANE_ALGDB_EDIT_SHOT");
    if (!path) GTEST_SKIP() << "KORVANE_ALGDB_EDIT_SHOT not set";
    test::collection_combo(tab)->setCurrentText("mine");
    test::alg_table(tab)->setCurrentCell(1, 0);
    emit test::alg_table(tab)->cellClicked(1, 0);
    tab.resize(1400, 900);
    tab.show();
    QApplication::processEvents();
    EXPECT_TRUE(tab.grab().save(QString::fromLocal8Bit(path)));

    // The record form as the Qt prompts show it, next to the tab's picture.
    QtPrompts qt;
    QTimer::singleShot(0, [path] {
        if (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
            EXPECT_TRUE(dialog->grab().save(QString::fromLocal8Bit(path) + QStringLiteral(".form.png")));
            dialog->reject();
        }
    });
    EXPECT_EQ(qt.get_form_texts(&tab, korvane::tr("db_add_alg"),
                                {{QStringLiteral("Name / 名前:"), QStringLiteral("T Perm"), QString()},
                                 {QStringLiteral("Moves / 手順:"), QString(), QStringLiteral("e.g. R U R' U'")},
                                 {QStringLiteral("Note / メモ:"), QString(), QString()}},
                                400),
              std::nullopt);
}

}  // namespace
}  // namespace korvane
