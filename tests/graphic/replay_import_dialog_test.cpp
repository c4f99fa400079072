// The import and export dialogs and the tab's import: what OK hands over, the
// override, the escaped preview, the one transaction and the one tree rebuild, and
// the export dialog's check marks, file and drops.
#include "graphic/replay_export_dialog.h"
#include "graphic/replay_import_dialog.h"
#include "graphic/visualizer_tab.h"

#include "core/settings_manager.h"
#include "storage/database_manager.h"
#include "storage/sql_probe.h"
#include "support/scripted_prompts.h"
#include "graphic/visualizer_tab_parts.h"
#include "support/tab_parts.h"
#include "support/temp_dir.h"
#include "support/test_clock.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTextEdit>
#include <QTreeWidget>

#include <fstream>

namespace korvane {
namespace {

using testing::ElementsAre;
using testing::HasSubstr;

// Three replays: Ann and Bo are readable, and the middle one is refused for cube_size 12, so tests
// that read this text get two records out of three. Bo covers the sparse forms: a null display
// name, an empty session path and a move given as a bare string without a time. The null and the
// "x" under Solo put odd entries in the tree as well.
constexpr const char* FILE_TEXT = R"({
  "tree_structure": {"Club/2024": ["Ann - 9.59s"], "Solo": [null, "x"]},
  "replays": [
    {"cuber_name": "Ann", "display_name": "Ann - 9.59s", "total_time_ms": 9590, "scramble": "R U",
     "moves": [{"move": "U'", "time": 400}, {"move": "R'", "time": 900}], "cube_size": 3, "session_path": "Club/2024"},
    {"cuber_name": "<b>Bad</b>", "total_time_ms": 1000, "cube_size": 12},
    {"cuber_name": "Bo", "display_name": null, "total_time_ms": 4000, "scramble": "R", "moves": ["R'"],
     "cube_size": 4, "session_path": ""}
  ]})";

// Folds each record into "name/size", so that one ElementsAre checks the order, the number of
// records and any size override together. Bo overridden to size -2 reads "Bo/-2"; a record with no
// name reads "null/...".
std::vector<std::string> names_of(const std::vector<ReplayImportRecord>& records) {
    std::vector<std::string> out;
    for (const auto& r : records) out.push_back(r.replay.cuber_name.value_or("null") + "/" + std::to_string(r.replay.cube_size));
    return out;
}

class ReplayImportDialogTest : public testing::Test {
protected:
    ReplayImportDialogTest() {
        // The stream is a temporary, so it is flushed and closed at the end of this statement and
        // the file is whole before a test opens it. Binary mode keeps the line ends as written.
        std::ofstream(path.toStdString(), std::ios::binary) << FILE_TEXT;
    }
    // Must stay above path: members are initialised in the order they are declared, and path asks
    // dir for its file name.
    test::TempDataDir dir;
    QString path = dir.file("export.json");
    // Stands in for the file and message boxes. An answer has to be queued before the call that
    // opens the box; afterwards last() tells which box was shown and with what text.
    test::ScriptedPrompts prompts;
    test::TestClock clock;
};

// The preview shows what the current sub-tab made: a failed paste is not left standing
// over the file tab, nor the file's list over the paste tab.
TEST_F(ReplayImportDialogTest, each_sub_tab_shows_its_own_preview) {
    ReplayImportDialog dialog(nullptr, clock);
    // Reads the widget anew at each call, since the text changes from step to step.
    const auto preview = [&] { return dialog.txt_preview->toPlainText().toStdString(); };
    struct Step {
        const char* what;
        int tab;            // the sub-tab made current first
        const char* paste;  // text previewed on the paste tab; nullptr: none
        bool load_file;
        const char* shown;  // part of the preview; "" for an empty one
    };
    // The steps run on one dialog and build on each other: the fourth expects the failed paste of
    // the first to be remembered, and the fifth the file loaded in the third. Reordering them
    // changes what is tested.
    const Step steps[] = {
        {"a paste that cannot be read", ReplayImportDialog::PASTE_TAB, "not a replay", false, "Parse failed"},
        {"the file tab has made nothing yet", ReplayImportDialog::FILE_TAB, nullptr, false, ""},
        {"a file loaded", ReplayImportDialog::FILE_TAB, nullptr, true, "Loaded 2 replays from file"},
        {"back on the paste tab: its own", ReplayImportDialog::PASTE_TAB, nullptr, false, "Parse failed"},
        {"and the file's again", ReplayImportDialog::FILE_TAB, nullptr, false, "Loaded 2 replays from file"},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        // The switch comes before the action, so that a paste or a load happens with its own tab
        // showing.
        dialog.tabs->setCurrentIndex(step.tab);
        if (step.paste) {
            dialog.txt_paste->setPlainText(QString::fromLatin1(step.paste));
            dialog._on_preview_text();
        }
        if (step.load_file) {
            prompts.answer(path);
            dialog._on_browse_file();
        }
        // HasSubstr("") matches any text, so a step that expects an empty preview needs the exact
        // comparison instead.
        if (*step.shown)
            EXPECT_THAT(preview(), HasSubstr(step.shown));
        else
            EXPECT_EQ(preview(), "");
    }
}

TEST_F(ReplayImportDialogTest, a_file_lists_its_good_replays_and_names_the_bad_one) {
    ReplayImportDialog dialog(nullptr, clock);
    dialog.tabs->setCurrentIndex(ReplayImportDialog::FILE_TAB);
    prompts.answer(path);
    dialog._on_browse_file();
    EXPECT_EQ(prompts.last().kind, QStringLiteral("open_file"));
    EXPECT_EQ(prompts.last().title, QStringLiteral("Open Exported Replay File"));
    EXPECT_EQ(dialog.input_file->text(), path);
    ASSERT_EQ(dialog.lst_replays->count(), 2);
    EXPECT_EQ(dialog.lst_replays->item(0)->text(), QStringLiteral("Ann - 9.59s [Club/2024]"));
    // Bo has no display name, so the label is made from the cuber name and the time, 4000 ms
    // giving "4.00s". The empty session path adds no brackets, unlike Ann's.
    EXPECT_EQ(dialog.lst_replays->item(1)->text(), QStringLiteral("Bo - 4.00s"));
    // The total is 3 although the list holds 2: the skipped replay does not lower it.
    EXPECT_EQ(dialog.lbl_file_info->text(), QStringLiteral("Sessions: 2 | Total Logs: 3"));
    const QString preview = dialog.txt_preview->toPlainText();
    EXPECT_THAT(preview.toStdString(), HasSubstr("Loaded 2 replays from file"));
    // The name is shown as written, not as markup.
    EXPECT_THAT(preview.toStdString(), HasSubstr("Replay 2 (<b>Bad</b>) skipped: cube_size 12"));

    // OK with one item selected hands over that one, with the override applied.
    dialog.lst_replays->item(1)->setSelected(true);
    // findText gives -1 for an entry that is not there, which would clear the combo box; the -2
    // expected below also proves that Skewb was found.
    dialog.combo_cube_size->setCurrentIndex(dialog.combo_cube_size->findText(QStringLiteral("Skewb")));
    dialog._on_accept();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_THAT(names_of(dialog.get_parsed_data_list()), ElementsAre("Bo/-2"));
}

TEST_F(ReplayImportDialogTest, ok_hands_over_the_records_of_the_tab_that_shows) {
    ReplayImportDialog dialog(nullptr, clock);
    // Loads by path without the file box, so no answer has to be queued.
    ASSERT_TRUE(dialog._load_file(path));
    // With nothing selected, every loaded record; the override applies to all.
    dialog.tabs->setCurrentIndex(ReplayImportDialog::FILE_TAB);
    // Skewb is stored as size -2, so Ann's 3 and Bo's 4 both have to come out as -2.
    dialog.combo_cube_size->setCurrentIndex(dialog.combo_cube_size->findText(QStringLiteral("Skewb")));
    dialog._on_accept();
    EXPECT_THAT(names_of(dialog.get_parsed_data_list()), ElementsAre("Ann/-2", "Bo/-2"));

    // On the paste tab the pasted replay goes, although a file is loaded.
    dialog.combo_cube_size->setCurrentIndex(0);
    dialog.tabs->setCurrentIndex(ReplayImportDialog::PASTE_TAB);
    // The head line carries the name, the session path in parentheses, the time and the size; the
    // scramble and the moves follow on their own lines. No preview is asked for here: OK has to
    // read the text itself.
    dialog.txt_paste->setPlainText(QStringLiteral("Cuber(Club/2024) - 9.59 [3x3]\nR U\nU' R'"));
    dialog._on_accept();
    const auto pasted = dialog.get_parsed_data_list();
    // Exactly one record: the two from the file are neither added nor left over from the earlier
    // OK.
    ASSERT_EQ(pasted.size(), 1u);
    EXPECT_EQ(pasted[0].replay.cuber_name, "Cuber");
    EXPECT_EQ(pasted[0].replay.session_path, "Club/2024");
    EXPECT_EQ(dialog.combo_cube_size->currentText(), QStringLiteral("3x3")) << "the preview chose the detected size";
}

TEST_F(ReplayImportDialogTest, failures_keep_the_dialog_open_with_a_message) {
    ReplayImportDialog dialog(nullptr, clock);
    dialog.tabs->setCurrentIndex(ReplayImportDialog::FILE_TAB);
    // OK before any file was loaded: the list handed over has to stay empty as well as the message
    // appear.
    dialog._on_accept();
    EXPECT_EQ(prompts.last().text, QStringLiteral("No replays loaded. Please select a file first."));
    EXPECT_TRUE(dialog.get_parsed_data_list().empty());

    const QString broken = dir.file("broken.json");
    // Valid JSON whose "replays" has the wrong type, so the failure comes from the check of the
    // content and not from the JSON parser.
    std::ofstream(broken.toStdString()) << R"({"replays": 5})";
    EXPECT_FALSE(dialog._load_file(broken));
    EXPECT_EQ(dialog.txt_preview->toPlainText(), QStringLiteral("Error loading file: the file holds no \"replays\" list"));
    // Only the start of the message is compared for a file that does not exist; the text after it
    // is left open.
    EXPECT_FALSE(dialog._load_file(dir.file("missing.json")));
    EXPECT_THAT(dialog.txt_preview->toPlainText().toStdString(), HasSubstr("Error loading file: "));

    dialog.tabs->setCurrentIndex(ReplayImportDialog::PASTE_TAB);
    dialog.txt_paste->setPlainText(QStringLiteral("nothing to see"));
    // A failed parse on OK reports twice: in the preview and in a message box, each with its own
    // wording.
    dialog._on_accept();
    EXPECT_EQ(dialog.txt_preview->toPlainText(), QStringLiteral("Parse failed. Please check the format or URL."));
    EXPECT_EQ(prompts.last().text, QStringLiteral("Failed to parse replay data. Please check the format."));

    // A size the store cannot take stops OK until an override replaces it.
    dialog.txt_paste->setPlainText(QStringLiteral("Cuber - 9.59 [9x9]\nR U\nU' R'"));
    dialog._on_preview_text();
    ASSERT_TRUE(dialog.result_data);
    // Parsing accepts 9x9 and keeps the 9, so the preview can show the replay; the size is refused
    // later, at OK.
    EXPECT_EQ(dialog.result_data->replay.cube_size, 9);
    dialog._on_accept();
    EXPECT_THAT(prompts.last().text.toStdString(), HasSubstr("Unsupported cube size 9"));
    EXPECT_TRUE(dialog.get_parsed_data_list().empty());
    // The override takes the place of the detected 9, so the same pasted text now passes and is
    // handed over with size 4.
    dialog.combo_cube_size->setCurrentIndex(dialog.combo_cube_size->findText(QStringLiteral("4x4")));
    dialog._on_accept();
    EXPECT_THAT(names_of(dialog.get_parsed_data_list()), ElementsAre("Cuber/4"));
}

TEST_F(ReplayImportDialogTest, the_preview_escapes_its_texts_and_asks_about_glued_moves) {
    ParsedReplay r;
    r.cuber_name = "<i>Ann</i> & co";
    r.total_time_ms = 9590;
    // Ten characters over what the preview shows: the first 50 are kept and "..." is added.
    r.scramble = std::string(60, 'R');
    // The third move has an empty stage name, which the summary counts as "solve"; hence
    // "cross(2), solve(1)".
    r.moves = {{"R", 0, "cross"}, {"U", 0, "cross"}, {"F", 0, ""}};
    const QString html = import_preview_html(r);
    // Checked on the raw HTML, because the escapes are gone once a text widget has rendered it.
    EXPECT_THAT(html.toStdString(), HasSubstr("&lt;i&gt;Ann&lt;/i&gt; &amp; co"));
    // Rendering the HTML and reading it back as plain text lets the checks below compare what a
    // user reads, whatever tags lie between a label and its value.
    QTextEdit shown;
    shown.setHtml(html);
    const std::string text = shown.toPlainText().toStdString();
    EXPECT_THAT(text, HasSubstr("Time: 9.59s"));
    EXPECT_THAT(text, HasSubstr("Competition: N/A"));
    EXPECT_THAT(text, HasSubstr("Scramble: " + std::string(50, 'R') + "..."));
    EXPECT_THAT(text, HasSubstr("Moves: 3 detected"));
    EXPECT_THAT(text, HasSubstr("Stages: cross(2), solve(1)"));

    ReplayImportDialog dialog(nullptr, clock);
    // "RU'" is two moves written without a space. The move line has six words, and splitting that
    // one gives the seven moves counted at the end.
    dialog.txt_paste->setPlainText(QStringLiteral("Ann - 9.59 [3x3]\nD2 F2 R2 U' L2 B2\nRU' R U R' U' F // cross"));
    // Queued before the preview, which asks during the call. Yes makes it rewrite the pasted text
    // and parse the corrected version.
    prompts.answer(QMessageBox::Yes);
    dialog._on_preview_text();
    ASSERT_FALSE(prompts.shown().empty());
    EXPECT_EQ(prompts.last().title, QStringLiteral("連結ムーブ検出 / Concatenated Moves Detected"));
    EXPECT_THAT(prompts.last().text.toStdString(), HasSubstr("Auto-fix?\n\n  RU'  →  R U'"));
    // The leading line break ties the match to the start of the move line, where the glued word
    // stood.
    EXPECT_THAT(dialog.txt_paste->toPlainText().toStdString(), HasSubstr("\nR U' R U R' U' F"));
    ASSERT_TRUE(dialog.result_data);
    EXPECT_EQ(dialog.result_data->replay.moves.size(), 7u);
}

// ---- the tab's import

class TabImport : public testing::Test {
protected:
    TabImport() : settings(SettingsManager::reset_instance_for_tests(dir.file("app_settings.json"))) {}
    // The settings instance is global, so it is cleared here, while the directory holding its file
    // still exists; members are destroyed only after this body.
    ~TabImport() override { SettingsManager::clear_instance_for_tests(); }

    // Parses the text afresh at each call, so a second import gets equal but separate records. The
    // size 12 replay is already dropped here, which is why the tab reports 2.
    std::vector<ReplayImportRecord> file_records() {
        return read_replay_import_file(FILE_TEXT).records;
    }

    // Declared first because settings and db take their paths from it; being destroyed last, it
    // also outlives the open database.
    test::TempDataDir dir;
    SettingsManager& settings;
    // The second value is the wall time in seconds since 1970: 1773174600 is 2026-03-10 20:30 UTC,
    // the date seen in the generated display name.
    test::TestClock clock{1'000'000, 1773174600.0};
    test::ScriptedPrompts prompts;
    DatabaseManager db{dir.file("replay_data.db"), "replay"};
};

TEST_F(TabImport, a_file_is_stored_with_one_tree_rebuild_and_its_last_replay_shown) {
    VisualizerTab tab(db, nullptr, clock);
    // Attached after the tab is built, so that only resets caused by the import count. Two replays
    // have to cause one reset, not one each.
    QSignalSpy rebuilds(test::part<SessionTreeWidget>(tab, "tree")->model(), &QAbstractItemModel::modelReset);
    const auto last = tab._import_replays(file_records());
    ASSERT_TRUE(last);
    EXPECT_EQ(rebuilds.count(), 1);
    EXPECT_EQ(test::shown_solve(tab).active_log_id, last);
    ASSERT_TRUE(test::part<SessionTreeWidget>(tab, "tree")->currentItem());
    // A log's item carries its id in the user data of column 0; comparing it shows that the
    // selection, too, moved to the last replay.
    EXPECT_EQ(test::part<SessionTreeWidget>(tab, "tree")->currentItem()->data(0, Qt::UserRole).toLongLong(), *last);
    // The tree's label is the store's display name: the stored name and the time.
    EXPECT_EQ(test::part<SessionTreeWidget>(tab, "tree")->currentItem()->text(0), QStringLiteral("Bo - 4.00s - 4.00s"));
    EXPECT_EQ(prompts.last().text, QStringLiteral("Successfully imported 2 replays\n2 imported, 0 already there"));
    // The tab's own session takes id 1, so Club becomes 2 and its child 2024 becomes 3. The lookup
    // goes through the parent, since names are found per folder.
    EXPECT_EQ(db.get_session_by_name("2024", db.get_session_by_name("Club")), std::optional<std::int64_t>(3));

    // The same replays again: all duplicates, the full count still reported, nothing
    // loaded, no folder made twice.
    test::shown_solve(tab).active_log_id.reset();
    EXPECT_EQ(tab._import_replays(file_records()), std::nullopt);
    EXPECT_EQ(prompts.last().text, QStringLiteral("Successfully imported 2 replays\n0 imported, 2 already there"));
    EXPECT_EQ(test::shown_solve(tab).active_log_id, std::nullopt);
    // A folder made again by the second import would raise this number.
    EXPECT_EQ(db.get_ta_sessions_all().size(), 4u);
}

TEST_F(TabImport, a_pasted_replay_without_a_name_goes_to_the_current_session) {
    VisualizerTab tab(db, nullptr, clock);
    // No cuber name, session path or display name is set, so the import has to fall back for each
    // of them.
    ReplayImportRecord r;
    r.replay.total_time_ms = 2000;
    r.replay.scramble = "R";
    r.replay.moves = {{"R'", 0, "solve"}};
    const auto id = tab._import_replays({r});
    ASSERT_TRUE(id);
    // "Unknown" appears in the message only; the stored name stays null, as checked below.
    EXPECT_EQ(prompts.last().text, QStringLiteral("Imported: Unknown - 2.00s\n1 imported, 0 already there"));
    const auto logs = db.get_ta_logs_in_session_extended(tab.current_session_id());
    ASSERT_EQ(logs.size(), 1u);
    EXPECT_EQ(logs[0].cuber_name, std::nullopt);
    // Built from the clock and the time, 2000 ms giving "2.00s", as neither a name nor a display
    // name came with the replay.
    EXPECT_EQ(logs[0].display_name, "[2026-03-10 20:30] 2.00s");

    // The same text again is already there: the box says so under its first line.
    EXPECT_EQ(tab._import_replays({r}), std::nullopt);
    EXPECT_EQ(prompts.last().text, QStringLiteral("Imported: Unknown - 2.00s\n0 imported, 1 already there"));
}

TEST_F(TabImport, a_storage_failure_stores_nothing_and_reports_no_success) {
    VisualizerTab tab(db, nullptr, clock);
    // The trigger refuses size 4, which is Bo, the second record. Ann is accepted before it, so
    // the test covers a failure halfway. ABORT undoes just the failing statement in SQLite; the
    // earlier inserts go away only if the whole transaction is rolled back.
    test::gui_connection(db)->exec(
        "CREATE TRIGGER no_four BEFORE INSERT ON ta_logs WHEN NEW.cube_size = 4 BEGIN SELECT RAISE(ABORT, 'full'); END");
    EXPECT_EQ(tab._import_replays(file_records()), std::nullopt);
    EXPECT_EQ(prompts.last().kind, QStringLiteral("warning"));
    EXPECT_THAT(prompts.last().text.toStdString(), HasSubstr("Nothing was imported."));
    // The folders made for Ann's path have to vanish along with her replay.
    EXPECT_EQ(db.get_ta_sessions_all().size(), 1u) << "only the tab's own session";
}

// ---- the export dialog

class ExportDialogTest : public testing::Test {
protected:
    // Root 1 > Sub 2 > Deep 4; Root 1 holds log 1; Sub 2 logs 2 and 3; Other 3 log 4.
    ExportDialogTest() {
        // The ids follow the order of these calls, and the parent arguments and the logs below use
        // them as plain numbers; a session inserted in between would shift them.
        db.create_ta_session("Root");
        db.create_ta_session("Sub", 1);
        db.create_ta_session("Other");
        db.create_ta_session("Deep", 2);
        db.save_time_attack_extended(1, 100.0, 1000, "R", 0, {}, {}, "manual", "Ann - 1.00s", std::nullopt, 3);
        // The second argument is the time of the solve: 200 against 300 makes log 3 newer than log
        // 2, which fixes their order in the tree. The last is the cube size, -1 showing as SQ1.
        db.save_time_attack(2, 200.0, 2000, "U", 0, {}, {}, -1);
        db.save_time_attack(2, 300.0, 3000, "F", 0, {}, {}, 5);
        db.save_time_attack(3, 400.0, 4000, "D", 0, {}, {}, -2);
    }
    // Searches all levels by exact text in the first column and returns the first match, or
    // nullptr. Texts therefore have to be unique in the tree for the result to be certain.
    static QTreeWidgetItem* find(QTreeWidget* tree, const QString& text) {
        const auto items = tree->findItems(text, Qt::MatchExactly | Qt::MatchRecursive);
        return items.isEmpty() ? nullptr : items.front();
    }

    test::TempDataDir dir;
    test::ScriptedPrompts prompts;
    test::TestClock clock{1'000'000, 1773174600.0};
    DatabaseManager db{dir.file("replay_data.db"), "replay"};
};

TEST_F(ExportDialogTest, check_marks_spread_down_and_up_and_the_checked_logs_are_written) {
    ReplayExportDialog dialog(db, nullptr, clock);
    QTreeWidgetItem* root = find(dialog.tree, QStringLiteral("Root"));
    QTreeWidgetItem* sub = find(dialog.tree, QStringLiteral("Sub"));
    ASSERT_TRUE(root && sub);
    // The number covers the folder's own logs: Root says 1 although Sub below it holds 2 more.
    EXPECT_EQ(root->text(2), QStringLiteral("1 replays"));
    EXPECT_EQ(sub->text(2), QStringLiteral("2 replays"));
    // Sub's children: Deep, then its logs newest first.
    EXPECT_EQ(sub->child(0)->text(0), QStringLiteral("Deep"));
    EXPECT_EQ(sub->child(1)->text(2), QStringLiteral("5x5"));
    EXPECT_EQ(sub->child(2)->text(2), QStringLiteral("SQ1"));

    // Checking Root takes in its own log and Sub's two, 3 in all; the log in Other stays out.
    root->setCheckState(0, Qt::Checked);
    EXPECT_EQ(sub->child(1)->checkState(0), Qt::Checked);
    EXPECT_EQ(dialog.lbl_count->text(), QStringLiteral("Selected: 3 replays"));
    // Unchecks log 2. Sub keeps log 3 and Root keeps log 1, so both become partial and the count
    // drops from 3 to 2.
    sub->child(2)->setCheckState(0, Qt::Unchecked);
    EXPECT_EQ(sub->checkState(0), Qt::PartiallyChecked);
    EXPECT_EQ(root->checkState(0), Qt::PartiallyChecked);
    EXPECT_EQ(dialog.lbl_count->text(), QStringLiteral("Selected: 2 replays"));

    std::vector<ReplayExportEntry> entries;
    // Walks down from the hidden root with an empty path, each folder adding its name. Subfolders
    // come before a folder's own logs, so log 3 from Root/Sub precedes log 1 from Root.
    dialog._collect_selected_logs(dialog.tree->invisibleRootItem(), entries, {});
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].session_path, "Root/Sub");
    EXPECT_EQ(entries[0].log_id, 3);
    EXPECT_EQ(entries[1].session_path, "Root");
    // The names one by one too, for the file's list where a name holds "/".
    EXPECT_EQ(entries[0].session_names, (std::vector<std::string>{"Root", "Sub"}));
    EXPECT_EQ(entries[1].session_names, (std::vector<std::string>{"Root"}));

    const QString out = dir.file("out.json");
    prompts.answer(out);
    dialog._on_export();
    // Two boxes appear: the first asks for the file name, the last reports the result.
    EXPECT_EQ(prompts.shown().at(0).title, QStringLiteral("Export Replays"));
    EXPECT_EQ(prompts.shown().at(0).initial, QStringLiteral("replays_export.json"));
    EXPECT_EQ(prompts.last().text, QStringLiteral("Exported 2 replays to:\n") + out);
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    QFile f(out);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // Reads the file back with the importer's own reader, so the test also shows that an export
    // can be imported again.
    const ReplayImportFile read = read_replay_import_file(f.readAll().toStdString());
    ASSERT_EQ(read.records.size(), 2u);
    EXPECT_EQ(read.records[1].display_name, "Ann - 1.00s");
    EXPECT_EQ(read.tree_paths, 2u);
}

TEST_F(ExportDialogTest, nothing_checked_warns_and_drops_move_in_the_store) {
    ReplayExportDialog dialog(db, nullptr, clock);
    // Nothing is checked, so the warning has to come before any file name is asked for; no answer
    // is queued.
    dialog._on_export();
    EXPECT_EQ(prompts.last().text, QStringLiteral("Please select at least one replay to export."));

    // Looks the item up again at each use, so that no pointer is kept across a drop that may
    // replace the tree's items.
    auto item = [&](const char* text) { return find(dialog.tree, QString::fromUtf8(text)); };
    // Log 1 ("Ann - 1.00s") in Root.
    auto ann = [&] {
        QTreeWidgetItem* root = item("Root");
        // Folders are listed before logs, so Root's single log is its last child.
        return root ? root->child(root->childCount() - 1) : nullptr;
    };
    ASSERT_TRUE(ann());
    ASSERT_EQ(ann()->data(0, Qt::UserRole).toLongLong(), 1);
    EXPECT_FALSE(dialog._handle_drop(item("Root"), item("Root")));
    EXPECT_EQ(prompts.last().text, QStringLiteral("Cannot move a folder into itself."));
    EXPECT_FALSE(dialog._handle_drop(item("Root"), item("Deep")));
    EXPECT_EQ(prompts.last().text, QStringLiteral("Cannot move a folder into its own descendant."));
    // Three more refusals: a folder onto a log, a log onto the root level (a null target), and a
    // drop with nothing dragged.
    EXPECT_FALSE(dialog._handle_drop(item("Root"), ann()));
    EXPECT_FALSE(dialog._handle_drop(ann(), nullptr));
    EXPECT_FALSE(dialog._handle_drop(nullptr, item("Root")));

    EXPECT_TRUE(dialog._handle_drop(ann(), item("Other")));
    EXPECT_EQ(prompts.last().text, QStringLiteral("Replay moved successfully."));
    // Session 3 is Other: its own log 4 and the moved log 1 make two.
    EXPECT_EQ(db.get_ta_logs_in_session(3).size(), 2u);
    // A null target means the root level, which is allowed for a folder though refused above for a
    // log.
    EXPECT_TRUE(dialog._handle_drop(item("Sub"), nullptr));
    EXPECT_EQ(prompts.last().text, QStringLiteral("Folder moved to root."));
    // The same move was refused earlier. Now Sub, and Deep with it, has left Root, so Deep is no
    // longer a descendant and no cycle arises.
    EXPECT_TRUE(dialog._handle_drop(item("Root"), item("Deep")));
    EXPECT_EQ(prompts.last().text, QStringLiteral("Folder moved successfully."));
    EXPECT_EQ(dialog.tree->topLevelItemCount(), 2) << "Sub (with Deep > Root) and Other";
}

}  // namespace
}  // namespace korvane
