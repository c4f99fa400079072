// The collection file: its exact written form, what reading accepts and
// refuses, and good, partial and hostile files taken through the store.
#include "algdb/alg_collection_file.h"

#include "storage/database_manager.h"
#include "support/temp_dir.h"
#include "support/test_clock.h"

#include <QFile>
#include <QFileInfo>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace korvane {
namespace {

using json = nlohmann::json;
using testing::ElementsAre;
using testing::HasSubstr;
using testing::IsEmpty;
using testing::Not;
using testing::StartsWith;

const std::string PRACTICE = "\xE7\xB7\xB4\xE7\xBF\x92 set";  // 練習 set

QByteArray golden(const char* name) {
    QFile f(QStringLiteral(KORVANE_ALGDB_TEST_DATA "/") + QString::fromLatin1(name));
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << name;
    return f.readAll();
}

class CollectionFile : public testing::Test {
protected:
    // "size/method/category/name/moves/sort_order" of a collection in export order.
    std::vector<std::string> stored(const std::string& collection) {
        std::vector<std::string> out;
        for (const AlgCollectionRecord& r : db.alg_export_collection(collection))
            out.push_back(r.cube_size + "/" + r.method + "/" + r.category + "/" + r.name + "/" + r.moves + "/" +
                          std::to_string(r.sort_order.value_or(-1)));
        return out;
    }
    // Reads a file's text and imports it under its own name, as the tab does for a new collection.
    AlgImportCounts import_text(const std::string& text) {
        dir.write_file(QStringLiteral("in.json"), QByteArray::fromStdString(text));
        AlgCollectionReadResult read = read_alg_collection_file(dir.file(QStringLiteral("in.json")));
        EXPECT_EQ(read.error, AlgCollectionReadError::NONE) << read.detail;
        if (!read.file) return {};
        return db.alg_import_collection(read.file->algorithms, read.file->collection_name);
    }

    test::TempDataDir dir;
    test::TestClock clock;
    DatabaseManager db{QString(), "algdb", clock};
};

TEST_F(CollectionFile, an_export_is_written_exactly_as_the_golden_file) {
    db.alg_bulk_insert(
        {
            {"3x3", "CFOP", "OLL", "OLL 21 (Cross)", "R U R' U'",
             MoveColorRuns{{"R ", "#FF6B6B"}, {"U ", "#FFEE58"}, {"R' ", "#ff6b6b"}, {"U' ", "#FFEE58"}}, "", 1},
            {"3x3", "CFOP", "OLL", "Sune", "R U R' U R U2 R'", std::nullopt,
             "\xE5\x8F\xB3\xE6\x89\x8B \"fast\"\tno regrip\\", 2},
            // Ties with OLL 21 and was stored after it.
            {"3x3", "CFOP", "OLL", "Anti-Sune", "R U2 R' U' R U' R'", MoveColorRuns{}, "", 1},
            {"skewb", "Sarah", "L2L", "H perm", "R L R' L'", std::nullopt, "", 1},
            {"2x2", "Ortega", "PBL", "Adj", "R U R'", std::nullopt, "", 1},
        },
        PRACTICE);
    db.alg_add("3x3", "CFOP", "OLL", "Elsewhere", "R");

    const QString path = dir.file(QStringLiteral("alg_collection_practice.json"));
    EXPECT_EQ(write_alg_collection_file(path, PRACTICE, db.alg_export_collection(PRACTICE)), std::nullopt);
    EXPECT_EQ(dir.read_file(QStringLiteral("alg_collection_practice.json")), golden("alg_collection_export.json"));
}

TEST_F(CollectionFile, an_empty_collection_exports_a_count_of_0_and_is_refused_on_import) {
    const std::string text = alg_collection_text("nothing", db.alg_export_collection("nothing"));
    EXPECT_EQ(text,
              "{\n"
              "  \"format\": \"korvane_alg_collection\",\n"
              "  \"version\": \"12.2.0\",\n"
              "  \"collection_name\": \"nothing\",\n"
              "  \"count\": 0,\n"
              "  \"algorithms\": []\n"
              "}");
    EXPECT_EQ(parse_alg_collection(text).error, AlgCollectionReadError::NO_ALGORITHMS);
}

TEST_F(CollectionFile, a_stored_text_that_is_not_utf8_is_written_with_a_replacement_character) {
    const std::vector<AlgCollectionRecord> records = {
        {"3x3", "CFOP", "OLL", "bad \xFF byte", "R", std::nullopt, "", 1}};
    const AlgCollectionFile read = parse_alg_collection(alg_collection_text("x", records)).file.value();
    EXPECT_EQ(read.algorithms.at(0)["name"], "bad \xEF\xBF\xBD byte");
}

TEST_F(CollectionFile, a_file_is_read_for_its_name_and_records_only) {
    struct Case {
        const char* name;
        std::string text;
        std::string collection_name;
        std::size_t records;
    };
    const std::vector<Case> cases = {
        {"full", R"({"format": "korvane_alg_collection", "version": "12.2.0", "collection_name": "Mine",
                     "count": 1, "algorithms": [{"name": "A"}]})",
         "Mine", 1},
        {"no name", R"({"algorithms": [1, 2, 3]})", "imported", 3},
        {"a name that is no text", R"({"collection_name": 7, "algorithms": [{}]})", "imported", 1},
        {"a null name", R"({"collection_name": null, "algorithms": [{}]})", "imported", 1},
        {"an empty name", R"({"collection_name": "", "algorithms": [{}]})", "", 1},
        {"another format, version and count", R"({"format": "x", "version": 12, "count": 99, "algorithms": [{}]})",
         "imported", 1},
        {"a byte order mark", "\xEF\xBB\xBF{\"collection_name\": \"B\", \"algorithms\": [{}]}", "B", 1},
        {"non-ASCII name", "{\"collection_name\": \"\xE7\xB7\xB4\\u7fd2\", \"algorithms\": [{}]}",
         "\xE7\xB7\xB4\xE7\xBF\x92", 1},
        {"duplicate key, the last wins", R"({"collection_name": "A", "collection_name": "B", "algorithms": [{}]})",
         "B", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const AlgCollectionReadResult r = parse_alg_collection(c.text);
        ASSERT_EQ(r.error, AlgCollectionReadError::NONE) << r.detail;
        EXPECT_EQ(r.file->collection_name, c.collection_name);
        EXPECT_EQ(r.file->algorithms.size(), c.records);
    }
}

TEST_F(CollectionFile, a_file_without_algorithm_data_or_not_json_is_refused) {
    struct Case {
        const char* name;
        std::string text;
        AlgCollectionReadError error;
    };
    const std::vector<Case> cases = {
        {"empty", "", AlgCollectionReadError::NOT_JSON},
        {"cut short", R"({"algorithms": [{"name": "A"})", AlgCollectionReadError::NOT_JSON},
        {"trailing text", R"({"algorithms": [{}]} x)", AlgCollectionReadError::NOT_JSON},
        {"not UTF-8", "{\"algorithms\": [\"\xC3\x28\"]}", AlgCollectionReadError::NOT_JSON},
        {"a number too large", R"({"algorithms": [1e999]})", AlgCollectionReadError::NOT_JSON},
        {"a comment", "{\"algorithms\": [{}]} // x", AlgCollectionReadError::NOT_JSON},
        {"a top-level list", R"([{"name": "A"}])", AlgCollectionReadError::NO_ALGORITHMS},
        {"a top-level text", R"("algorithms")", AlgCollectionReadError::NO_ALGORITHMS},
        {"no algorithms", R"({"collection_name": "A"})", AlgCollectionReadError::NO_ALGORITHMS},
        {"empty algorithms", R"({"algorithms": []})", AlgCollectionReadError::NO_ALGORITHMS},
        {"algorithms as an object", R"({"algorithms": {"0": {}}})", AlgCollectionReadError::NO_ALGORITHMS},
        {"null algorithms", R"({"algorithms": null})", AlgCollectionReadError::NO_ALGORITHMS},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const AlgCollectionReadResult r = parse_alg_collection(c.text);
        EXPECT_EQ(r.error, c.error);
        EXPECT_FALSE(r.file.has_value());
        if (c.error == AlgCollectionReadError::NOT_JSON) {
            EXPECT_THAT(r.detail, Not(IsEmpty()));
            EXPECT_THAT(r.detail, Not(StartsWith("[json.exception")));
        }
    }
}

TEST_F(CollectionFile, files_that_cannot_be_read_or_written_say_why) {
    const AlgCollectionReadResult missing = read_alg_collection_file(dir.file(QStringLiteral("missing.json")));
    EXPECT_EQ(missing.error, AlgCollectionReadError::UNREADABLE);
    EXPECT_THAT(missing.detail, Not(IsEmpty()));

    const QString blocked = dir.file(QStringLiteral("no_folder/out.json"));
    const std::optional<std::string> error = write_alg_collection_file(blocked, "x", {});
    ASSERT_TRUE(error.has_value());
    EXPECT_THAT(*error, Not(IsEmpty()));
    EXPECT_FALSE(QFileInfo::exists(blocked));
}

TEST_F(CollectionFile, a_good_file_imports_into_a_new_collection_and_reexports_the_same_records) {
    db.alg_bulk_insert({
        {"3x3", "CFOP", "OLL", "Sune", "R U R' U R U2 R'", MoveColorRuns{{"R ", "#FF6B6B"}}, "fast", 1},
        {"3x3", "CFOP", "PLL", "T perm", "R U R' U' R' F R2 U' R' U' R U R' F'", std::nullopt, "", 4},
        {"skewb", "Sarah", "L2L", "H", "R L R' L'", std::nullopt, "\xE5\x8F\xB3", 2},
    });
    const std::vector<AlgCollectionRecord> original = db.alg_export_collection();
    EXPECT_EQ(import_text(alg_collection_text("copy", original)), (AlgImportCounts{3, 0}));
    // The file's sort orders are not taken: each category numbers from 1 in file order.
    std::vector<AlgCollectionRecord> expected = original;
    for (AlgCollectionRecord& r : expected) r.sort_order = 1;
    EXPECT_EQ(db.alg_export_collection("copy"), expected);
    // A second import of the same file merges and skips every record.
    EXPECT_EQ(import_text(alg_collection_text("copy", original)), (AlgImportCounts{0, 3}));
}

TEST_F(CollectionFile, a_partial_file_keeps_what_it_can_and_counts_the_rest) {
    // Optional fields left out, then records without their place, name or moves.
    const std::string text = R"({
        "collection_name": "partial",
        "algorithms": [
            {"cube_size": "3x3", "method": "CFOP", "category": "OLL", "name": "Bare", "moves": "R U"},
            {"cube_size": "3x3", "method": "CFOP", "category": "OLL", "name": "No moves"},
            {"cube_size": "3x3", "method": "CFOP", "name": "No category", "moves": "R"},
            {"cube_size": "3x3", "method": "CFOP", "category": "OLL", "moves": "F", "note": "no name"},
            {"cube_size": "3x3", "method": "CFOP", "category": "OLL", "name": "Noted", "moves": "F",
             "note": "n", "colors": null},
            {"cube_size": "3x3", "method": "CFOP", "category": "OLL", "name": "Bare", "moves": "R U"}
        ]})";
    EXPECT_EQ(import_text(text), (AlgImportCounts{2, 4}));
    EXPECT_THAT(stored("partial"), ElementsAre("3x3/CFOP/OLL/Bare/R U/1", "3x3/CFOP/OLL/Noted/F/4"));
}

TEST_F(CollectionFile, a_hostile_file_is_stored_as_plain_data_or_skipped) {
    std::string deep;
    for (int i = 0; i < 100000; ++i) deep += '[';
    for (int i = 0; i < 100000; ++i) deep += ']';
    const std::string text = std::string(R"json({
        "collection_name": "x'); DROP TABLE alg_database; --",
        "algorithms": [
            "not a record", 12, null, [1, 2],
            {"cube_size": "3x3", "method": "CFOP", "category": "OLL",
             "name": "'; DELETE FROM alg_database; --", "moves": "R"},
            {"cube_size": "3x3", "method": "CFOP", "category": "OLL", "name": "<b>bold</b>", "moves": "R",
             "colors": [["R ", "javascript:alert(1)"]]},
            {"cube_size": "3x3", "method": "CFOP", "category": "OLL", "name": "Deep", "moves": "R", "colors": )json") +
                             deep + R"json(},
            {"cube_size": "3x3", "method": "CFOP", "category": "OLL", "name": "Deeper", "moves": )json" + deep + R"json(},
            {"cube_size": )json" + deep + R"json(, "method": "CFOP", "category": "OLL", "name": "Deepest", "moves": "R"},
            {"cube_size": "3x3", "method": "CFOP", "category": "OLL", "name": "Numbered", "moves": "R",
             "sort_order": -9223372036854775808}
        ]})json";
    EXPECT_EQ(import_text(text), (AlgImportCounts{4, 6}));
    const std::string collection = "x'); DROP TABLE alg_database; --";
    EXPECT_THAT(db.alg_get_collections(), ElementsAre(collection));
    EXPECT_THAT(stored(collection),
                ElementsAre("3x3/CFOP/OLL/'; DELETE FROM alg_database; --/R/1", "3x3/CFOP/OLL/<b>bold</b>/R/2",
                            "3x3/CFOP/OLL/Deep/R/3", "3x3/CFOP/OLL/Numbered/R/5"));
    for (const AlgCollectionRecord& r : db.alg_export_collection(collection)) EXPECT_FALSE(r.colors) << r.name;
}

}  // namespace
}  // namespace korvane
