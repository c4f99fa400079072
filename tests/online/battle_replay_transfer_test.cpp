// Export and import of battle replay files, through the dialogs as the replay viewer runs them.
#include "online/battle_replay_file_actions.h"

#include "core/translation_manager.h"
#include "online/battle_replay_file.h"
#include "online/battle_replay_fixture.h"
#include "online/battle_replay_transfer.h"
#include "storage/battle_replay_summary.h"
#include "storage/database_manager.h"
#include "support/scripted_prompts.h"
#include "support/temp_dir.h"
#include "support/test_clock.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace korvane {
namespace {

using nlohmann::ordered_json;
using test::ScriptedPrompts;

class BattleReplayTransferTest : public testing::Test {
protected:
    void SetUp() override {
        _language = TranslationManager::current_lang();
        TranslationManager::set_language("en");
    }
    void TearDown() override { TranslationManager::set_language(_language); }

    QString file(const char* name) const { return dir.file(QString::fromUtf8(name)); }
    void write(const char* name, const QByteArray& bytes) const { dir.write_file(QString::fromUtf8(name), bytes); }
    std::size_t stored_count() { return db.get_battle_replay_list(1'000'000).size(); }

    // One stored battle per room, dated one second apart.
    std::int64_t store(const std::string& room, double date) {
        BattleReplayData r = test::fixture_battle();
        r.room_name = room;
        r.battle_date = date;
        return store_battle_replay(db, r, test::fixture_results());
    }

    test::TempDataDir dir;
    test::TestClock clock{0, 1709988001.00025};  // 2024-03-09T12:40:01.000250 UTC
    DatabaseManager db{QString(), "replay"};
    ScriptedPrompts prompts;

private:
    std::string _language;
};

TEST_F(BattleReplayTransferTest, export_writes_the_stored_battle_under_the_offered_name) {
    const std::int64_t id = store_battle_replay(db, test::fixture_battle(), test::fixture_results());
    prompts.answer(file("out.json"));
    export_battle_replay_file(nullptr, db, id, clock);

    ASSERT_EQ(prompts.shown().size(), 2u);
    EXPECT_EQ(prompts.shown()[0].kind, "save_file");
    EXPECT_EQ(prompts.shown()[0].title, "Export Battle Replay");
    EXPECT_EQ(prompts.shown()[0].initial, "battle_replay_20240309_123456_日本_Room_1.json");
    EXPECT_EQ(prompts.last().kind, "information");
    EXPECT_EQ(prompts.last().title, "Export Battle Replay");
    EXPECT_EQ(prompts.last().text, "Battle replay exported to JSON file.");
    // Byte for byte the hand-written file of the fixture.
    QFile golden(QStringLiteral(KORVANE_ONLINE_TEST_DATA "/battle_replay_golden.json"));
    ASSERT_TRUE(golden.open(QIODevice::ReadOnly));
    EXPECT_EQ(dir.read_file(QStringLiteral("out.json")).toStdString(), golden.readAll().toStdString());
}

// The results come from the battle's own row, however many newer battles are stored.
TEST_F(BattleReplayTransferTest, export_finds_the_results_of_an_old_battle) {
    const std::int64_t oldest = store("Old", 1000.0);
    for (int i = 1; i <= 1000; ++i) ASSERT_GT(store("New " + std::to_string(i), 1000.0 + i), 0);
    const auto prepared = BattleReplayTransfer::prepare_export(db, oldest);
    ASSERT_TRUE(std::holds_alternative<PreparedBattleExport>(prepared));
    EXPECT_EQ(std::get<PreparedBattleExport>(prepared).record.room_name, "Old");
    EXPECT_EQ(std::get<PreparedBattleExport>(prepared).results, test::fixture_results());
}

TEST_F(BattleReplayTransferTest, export_without_a_battle_says_why) {
    struct Case {
        const char* name;
        std::optional<std::int64_t> id;
        const char* kind;
        const char* text;
    };
    const Case cases[] = {
        {"no row selected", std::nullopt, "information", "No replay data available."},
        {"row gone", 42, "warning", "Export failed."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        prompts.clear();
        export_battle_replay_file(nullptr, db, c.id, clock);
        ASSERT_EQ(prompts.shown().size(), 1u);
        EXPECT_EQ(prompts.last().kind, c.kind);
        EXPECT_EQ(prompts.last().title, "Export Battle Replay");
        EXPECT_EQ(prompts.last().text, c.text);
    }
}

TEST_F(BattleReplayTransferTest, export_cancelled_or_failed) {
    BattleReplayData undated = test::fixture_battle();
    undated.battle_date = 0.0;
    undated.room_name = "A b/c";
    // Stored with the time of saving, but the record keeps its date 0.
    const std::int64_t id = store_battle_replay(db, undated);

    export_battle_replay_file(nullptr, db, id, clock);  // the save dialog is cancelled
    ASSERT_EQ(prompts.shown().size(), 1u);
    EXPECT_EQ(prompts.last().initial, "battle_replay_unknown_A_b_c.json");

    prompts.clear();
    prompts.answer(file("missing/folder/out.json"));
    export_battle_replay_file(nullptr, db, id, clock);
    EXPECT_EQ(prompts.last().kind, "warning");
    EXPECT_THAT(prompts.last().text.toStdString(), testing::StartsWith("Export failed.\n"));
    EXPECT_GT(prompts.last().text.size(), QStringLiteral("Export failed.\n").size());
}

TEST_F(BattleReplayTransferTest, import_of_three_files_with_one_broken) {
    BattleReplayData second = test::fixture_battle();
    second.room_name = "Second";
    write("one.json", BattleReplayFile::write(test::fixture_battle(), test::fixture_results(), "2024-01-01T00:00:00"));
    write("two.json", BattleReplayFile::write(second, ordered_json::array(), "2024-01-01T00:00:00"));
    write("broken.json", "{\"korvane_battle_replay\": true, \"replay\": {\"events\": [");
    prompts.answer(QStringList{file("one.json"), file("broken.json"), file("two.json")});

    EXPECT_TRUE(import_battle_replay_files(nullptr, db));
    ASSERT_EQ(prompts.shown().size(), 2u);
    EXPECT_EQ(prompts.shown()[0].kind, "open_files");
    EXPECT_EQ(prompts.shown()[0].title, "Import Battle Replay");
    EXPECT_EQ(prompts.last().kind, "information");
    EXPECT_EQ(prompts.last().title, "Import Battle Replay");
    EXPECT_EQ(prompts.last().text.toStdString(),
              "Battle replay imported successfully (2 replay(s)).\n2 newly stored, 0 already stored.\n\nErrors:\n"
              "broken.json: Not valid JSON at line 1, column 54");

    const auto list = db.get_battle_replay_list();
    ASSERT_EQ(list.size(), 2u);
    const auto first = std::find_if(list.begin(), list.end(), [](const auto& s) { return s.room_name != "Second"; });
    ASSERT_NE(first, list.end());
    EXPECT_EQ(first->results, test::fixture_results());
    EXPECT_EQ(first->winner_name, "Alice");
    EXPECT_EQ(load_stored_battle_replay(db, first->id), test::fixture_battle());
}

TEST_F(BattleReplayTransferTest, importing_an_exported_stored_battle_adds_no_row) {
    const std::int64_t id = store_battle_replay(db, test::fixture_battle(), test::fixture_results());
    prompts.answer(file("out.json"));
    export_battle_replay_file(nullptr, db, id, clock);
    prompts.clear();
    prompts.answer(QStringList{file("out.json")});

    EXPECT_TRUE(import_battle_replay_files(nullptr, db));
    EXPECT_EQ(prompts.last().text, "Battle replay imported successfully (1 replay(s)).\n0 newly stored, 1 already stored.");
    EXPECT_EQ(stored_count(), 1u);
}

// The same file imported twice is stored once, and the second import says that it found
// it stored; a battle without a date (dated by the clock when stored) included.
TEST_F(BattleReplayTransferTest, a_file_imported_twice_is_stored_once_and_the_second_import_says_so) {
    struct Case {
        const char* name;
        double battle_date;
    };
    for (const Case c : {Case{"dated", 1709987696.25}, Case{"undated", 0.0}}) {
        SCOPED_TRACE(c.name);
        DatabaseManager fresh{dir.file(QString::fromUtf8(c.name) + QStringLiteral("_replay.db")), "replay"};
        BattleReplayData record = test::fixture_battle();
        record.battle_date = c.battle_date;
        write("again.json", BattleReplayFile::write(record, test::fixture_results(), "2024-01-01T00:00:00"));
        for (const char* expected : {"Battle replay imported successfully (1 replay(s)).\n1 newly stored, 0 already stored.",
                                     "Battle replay imported successfully (1 replay(s)).\n0 newly stored, 1 already stored."}) {
            prompts.clear();
            prompts.answer(QStringList{file("again.json")});
            EXPECT_TRUE(import_battle_replay_files(nullptr, fresh));
            EXPECT_EQ(prompts.last().text.toStdString(), expected);
            EXPECT_EQ(fresh.get_battle_replay_list().size(), 1u);
        }
        // Another undated battle of the same room and scramble is another battle.
        BattleReplayData other = record;
        other.add_event(21000, "DNF", "Alice");
        write("other.json", BattleReplayFile::write(other, test::fixture_results(), "2024-01-01T00:00:00"));
        prompts.answer(QStringList{file("other.json")});
        EXPECT_TRUE(import_battle_replay_files(nullptr, fresh));
        EXPECT_EQ(fresh.get_battle_replay_list().size(), c.battle_date == 0.0 ? 2u : 1u);
    }
    TranslationManager::set_language("ja");
    BattleReplayTransfer::ImportReport report;
    report.imported = 1;
    report.already_stored = 1;
    EXPECT_EQ(BattleReplayTransfer::import_notice(report)->text.toStdString(),
              "バトルリプレイをインポートしました（1件）。\n新規保存 0件、保存済み 1件。");
}

TEST_F(BattleReplayTransferTest, import_with_nothing_imported_warns_with_every_reason) {
    write("list.json", "[1, 2]");
    write("empty.json", "{\"korvane_battle_replay\": true, \"replay\": {\"events\": []}}");
    write("other.json", "{\"version\": \"4.4\"}");
    {
        QFile big(file("big.json"));
        ASSERT_TRUE(big.open(QIODevice::WriteOnly));
        ASSERT_TRUE(big.resize(static_cast<qint64>(BattleReplayFile::MAX_FILE_BYTES) + 1));
    }
    prompts.answer(QStringList{file("list.json"), file("empty.json"), file("other.json"), file("big.json")});

    EXPECT_FALSE(import_battle_replay_files(nullptr, db));
    EXPECT_EQ(prompts.last().kind, "warning");
    EXPECT_EQ(prompts.last().title, "Import Battle Replay");
    EXPECT_EQ(prompts.last().text.toStdString(),
              "Failed to import battle replay.\n\n"
              "list.json: The file holds a JSON array, not an object\n"
              "empty.json: No events in replay\n"
              "other.json: Not a valid battle replay file\n"
              "big.json: The file is larger than 32 MiB");
    EXPECT_EQ(stored_count(), 0u);
}

TEST_F(BattleReplayTransferTest, import_that_the_store_refuses_says_db_save_failed) {
    // A handle on the timer file has no battle table: every save fails.
    DatabaseManager timer_db{dir.file(QStringLiteral("timer.db")), "timer"};
    write("one.json", BattleReplayFile::write(test::fixture_battle(), ordered_json::array(), "2024-01-01T00:00:00"));
    testing::internal::CaptureStdout();
    const auto report = BattleReplayTransfer::import_files(timer_db, {file("one.json")});
    EXPECT_THAT(testing::internal::GetCapturedStdout(), testing::StartsWith("Error saving battle replay: "));
    EXPECT_EQ(report.imported, 0);
    EXPECT_THAT(report.problems, testing::ElementsAre("one.json: DB save failed"));
}

TEST_F(BattleReplayTransferTest, import_cancelled_does_nothing) {
    EXPECT_FALSE(import_battle_replay_files(nullptr, db));
    ASSERT_EQ(prompts.shown().size(), 1u);  // only the dialog
    EXPECT_EQ(BattleReplayTransfer::import_notice({}), std::nullopt);
}

}  // namespace
}  // namespace korvane
