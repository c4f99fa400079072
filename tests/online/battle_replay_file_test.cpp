// The exported battle replay file: writing, naming and reading it.
#include "online/battle_replay_file.h"

#include "online/battle_replay_fixture.h"
#include "support/temp_dir.h"

#include <QFile>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace korvane {
namespace {

using nlohmann::ordered_json;

QByteArray golden_file() {
    QFile f(QStringLiteral(KORVANE_ONLINE_TEST_DATA "/battle_replay_golden.json"));
    if (!f.open(QIODevice::ReadOnly)) return {};
    return f.readAll();
}

std::string_view view(const QByteArray& bytes) {
    return std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

BattleReplayFile::ReadResult read_text(const std::string& text) { return BattleReplayFile::read(text); }

// The file of the fixture battle, written by hand: 2-space indent, keys in their
// order, text outside ASCII as itself.
TEST(BattleReplayFile, fixture_battle_is_written_as_the_golden_file) {
    const QByteArray golden = golden_file();
    ASSERT_FALSE(golden.isEmpty()) << "golden file not found";
    const QByteArray written = BattleReplayFile::write(test::fixture_battle(), test::fixture_results(),
                                                       QStringLiteral("2024-03-09T12:40:01.000250"));
    EXPECT_EQ(written.toStdString(), golden.toStdString());
}

TEST(BattleReplayFile, golden_file_reads_back_as_the_fixture) {
    const BattleReplayFile::ReadResult r = BattleReplayFile::read(view(golden_file()));
    ASSERT_TRUE(r.record) << r.error.toStdString();
    EXPECT_EQ(*r.record, test::fixture_battle());
    EXPECT_EQ(r.results, test::fixture_results());
    EXPECT_EQ(r.results.dump(), test::fixture_results().dump());  // key order kept
}

TEST(BattleReplayFile, round_trip_keeps_every_field) {
    BattleReplayData r = test::fixture_battle();
    r.cube_size = -2;
    r.room_name = "Ümit's 😀 room";
    r.battle_date = 0.0;
    r.add_event(-15, "MOVE", "Alice", std::string("x'"));  // a remote clock a little behind ours
    const QByteArray file = BattleReplayFile::write(r, ordered_json::array(), QStringLiteral("2024-01-01T00:00:00"));
    const BattleReplayFile::ReadResult back = BattleReplayFile::read(view(file));
    ASSERT_TRUE(back.record) << back.error.toStdString();
    EXPECT_EQ(*back.record, r);  // events in the file's order, not sorted
    EXPECT_EQ(back.results, ordered_json::array());
}

TEST(BattleReplayFile, exported_at_is_local_iso_time_with_microseconds_when_not_zero) {
    struct Case {
        double seconds;
        const char* text;
    };
    const Case cases[] = {
        {1709987696.0, "2024-03-09T12:34:56"},
        {1709987696.25, "2024-03-09T12:34:56.250000"},
        {1709987696.000001, "2024-03-09T12:34:56.000001"},
        {1709987696.9999996, "2024-03-09T12:34:57"},  // rounds into the next second
        {0.0, "1970-01-01T00:00:00"},
        {1e300, "1970-01-01T00:00:00"},  // beyond any calendar date
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(BattleReplayFile::exported_at_text(c.seconds).toStdString(), c.text);
    }
}

TEST(BattleReplayFile, default_name_has_the_local_date_and_a_safe_room_part) {
    struct Case {
        const char* name;
        double date;
        std::string room;
        std::string expected;
    };
    const Case cases[] = {
        {"no date", 0.0, "A b/c", "battle_replay_unknown_A_b_c.json"},
        {"dated", 1709987696.75, "Room_1-x", "battle_replay_20240309_123456_Room_1-x.json"},
        {"letters of any script", 1.0, "日本の部屋", "battle_replay_19700101_000001_日本の部屋.json"},
        {"path characters", 0.0, "../..\\x:y*", "battle_replay_unknown_______x_y_.json"},
        {"one mark per character", 0.0, "a😀b", "battle_replay_unknown_a_b.json"},
        {"empty room", 0.0, "", "battle_replay_unknown_.json"},
        {"long room cut", 0.0, std::string(300, 'r'), "battle_replay_unknown_" + std::string(100, 'r') + ".json"},
        // An imported file can date its battle anywhere.
        {"date beyond any calendar", 1.5e96, "r", "battle_replay_unknown_r.json"},
        {"date before any calendar", -1.5e96, "r", "battle_replay_unknown_r.json"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BattleReplayData r;
        r.battle_date = c.date;
        r.room_name = c.room;
        EXPECT_EQ(BattleReplayFile::default_file_name(r).toStdString(), c.expected);
    }
}

TEST(BattleReplayFile, reading_accepts_the_three_forms_and_refuses_the_rest) {
    const std::string replay = R"({"scramble": "R", "events": [{"t": 0, "type": "COUNTDOWN_START"}]})";
    const std::string tagged_replay = R"({"mode": "online_battle", "events": [{"t": 1, "type": "DNF", "player": "A"}]})";
    struct Case {
        const char* name;
        std::string text;
        const char* error;  // empty when accepted
    };
    const Case cases[] = {
        {"tagged", R"({"korvane_battle_replay": true, "replay": )" + replay + "}", ""},
        {"tagged with results", R"({"korvane_battle_replay": true, "replay": )" + replay + R"(, "results": [{"rank": 1}]})", ""},
        {"mode only", R"({"replay": )" + tagged_replay + "}", ""},
        {"replay and results", R"({"results": [], "replay": )" + replay + "}", ""},
        {"neither", R"({"replay": )" + replay + "}", "Not a valid battle replay file"},
        {"tag not true", R"({"korvane_battle_replay": "yes", "replay": )" + replay + "}", "Not a valid battle replay file"},
        {"another program's file", R"({"format": "korvane_alg_collection", "version": "12.2.0"})",
         "Not a valid battle replay file"},
        {"tagged without replay", R"({"korvane_battle_replay": true})", "No events in replay"},
        {"no events", R"({"korvane_battle_replay": true, "replay": {"scramble": "R"}})", "No events in replay"},
        {"empty events", R"({"replay": {"mode": "online_battle", "events": []}})", "No events in replay"},
        {"list at the top", "[" + replay + "]", "The file holds a JSON array, not an object"},
        {"results not a list", R"({"korvane_battle_replay": true, "results": {}, "replay": )" + replay + "}",
         "results is an object, not a list"},
        {"replay not an object", R"({"replay": [1], "results": []})", "replay is an array, not an object"},
        {"wrong type inside", R"({"korvane_battle_replay": true, "replay": {"events": [{"t": []}]}})",
         "replay: event 1: t is an array, not a number"},
        {"bad size", R"({"korvane_battle_replay": true, "replay": {"cube_size": 0, "events": [{}]}})",
         "replay: cube_size 0 is no puzzle size"},
        {"not json", "{\"korvane_battle_replay\": tru", "Not valid JSON at line 1, column 29"},
        {"empty file", "", "Not valid JSON at line 1, column 1"},
        {"invalid utf-8", "{\"replay\": {\"room_name\": \"\xC3\x28\"}}", "Not valid JSON at line 1, column 28"},
        {"too deep", R"({"korvane_battle_replay": true, "results": [)" + std::string(100, '[') + std::string(100, ']') +
                         "], \"replay\": " + replay + "}",
         "JSON nested deeper than 64 levels"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const BattleReplayFile::ReadResult r = read_text(c.text);
        EXPECT_EQ(r.error.toStdString(), c.error);
        EXPECT_EQ(r.record.has_value(), *c.error == '\0');
    }
}

TEST(BattleReplayFile, reading_takes_the_results_as_they_stand) {
    const BattleReplayFile::ReadResult r = read_text(
        R"({"results": [{"player": "B", "rank": 2, "note": "x"}, 7], "replay": {"events": [{"t": 0}]}})");
    ASSERT_TRUE(r.record) << r.error.toStdString();
    EXPECT_EQ(r.results.dump(), R"([{"player":"B","rank":2,"note":"x"},7])");
}

// A hostile file: what it can make the reader hold is bounded by the caps, and
// each is refused with a message.
TEST(BattleReplayFile, oversized_files_are_refused) {
    test::TempDataDir dir;
    {
        QFile big(dir.file(QStringLiteral("big.json")));
        ASSERT_TRUE(big.open(QIODevice::WriteOnly));
        ASSERT_TRUE(big.resize(static_cast<qint64>(BattleReplayFile::MAX_FILE_BYTES) + 1));
    }
    EXPECT_EQ(BattleReplayFile::read_file(dir.file(QStringLiteral("big.json"))).error.toStdString(),
              "The file is larger than 32 MiB");

    // Within the size, but far more values than any battle has.
    std::string many_values = R"({"korvane_battle_replay": true, "results": [)";
    for (int i = 0; i < 1'100'000; ++i) many_values += "0,";
    many_values += R"(0], "replay": {"events": [{}]}})";
    EXPECT_EQ(read_text(many_values).error.toStdString(), "More than 1000000 JSON values");

    std::string many_events = R"({"korvane_battle_replay": true, "replay": {"events": [)";
    for (std::size_t i = 0; i <= BattleReplayData::MAX_EVENTS; ++i) many_events += "{\"t\": 1},";
    many_events.back() = ']';
    many_events += "}}";
    EXPECT_EQ(read_text(many_events).error.toStdString(), "replay: more than 100000 events");

    // Within every cap as read, but not as the program would write it again: each
    // {} becomes {"t": 0, "type": ""}, three values.
    std::string grows = R"({"korvane_battle_replay": true, "results": [)";
    for (int i = 0; i < 800'000; ++i) grows += "0,";
    grows += R"(0], "replay": {"events": [)";
    for (std::size_t i = 0; i < BattleReplayData::MAX_EVENTS; ++i) grows += "{},";
    grows.back() = ']';
    grows += "}}";
    EXPECT_EQ(read_text(grows).error.toStdString(), "The replay is too large");
}

TEST(BattleReplayFile, files_that_cannot_be_read_are_refused_with_the_reason) {
    test::TempDataDir dir;
    const BattleReplayFile::ReadResult missing = BattleReplayFile::read_file(dir.file(QStringLiteral("none.json")));
    EXPECT_FALSE(missing.record);
    EXPECT_FALSE(missing.error.isEmpty());
    const BattleReplayFile::ReadResult folder = BattleReplayFile::read_file(dir.path());
    EXPECT_FALSE(folder.record);
    EXPECT_FALSE(folder.error.isEmpty());

    dir.write_file(QStringLiteral("ok.json"), golden_file());
    EXPECT_EQ(BattleReplayFile::read_file(dir.file(QStringLiteral("ok.json"))).record, test::fixture_battle());
}

TEST(BattleReplayFile, save_writes_the_whole_file_or_reports_why_not) {
    test::TempDataDir dir;
    const QString path = dir.file(QStringLiteral("out.json"));
    EXPECT_EQ(BattleReplayFile::save(path, "{}\n"), std::nullopt);
    EXPECT_EQ(dir.read_file(QStringLiteral("out.json")), QByteArray("{}\n"));
    const std::optional<QString> error = BattleReplayFile::save(dir.file(QStringLiteral("no/such/dir/out.json")), "{}");
    ASSERT_TRUE(error);
    EXPECT_FALSE(error->isEmpty());
}

}  // namespace
}  // namespace korvane
