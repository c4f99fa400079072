// The algorithm store: rows by puzzle, method, category and collection, their
// numbering, colours, reordering, collections, export and import.
#include "storage/database_manager.h"

#include "core/db_error.h"
#include "storage/sql_probe.h"
#include "support/temp_dir.h"
#include "support/test_clock.h"
#include "storage/algorithm_store.h"

#include <sqlite3.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <functional>

namespace korvane {
namespace {

using json = nlohmann::json;
using test::printed_by;
using testing::ElementsAre;
using testing::IsEmpty;

// Runs each test on a database of its own with a clock that moves only when told, so that stamps
// can be compared as exact text. Most expectations go through the DatabaseManager calls, while
// sql() reaches below them.
class AlgorithmStoreTest : public testing::Test {
protected:
    // The connection the store itself works on. Tests use it to make states the calls do not
    // offer, such as NULL or tied sort orders, and to set triggers and limits that the store's own
    // statements then run into.
    SQLite::Database& sql() { return *test::gui_connection(db); }
    std::vector<std::string> rows(const std::string& query) { return test::rows(sql(), query); }
    // "name|sort_order" of one category of a collection, in display order.
    std::vector<std::string> shown(const std::string& category, const std::string& collection = "default") {
        // Keeps the order in which alg_get_all returns the rows, so a comparison checks the
        // sorting as well as the numbers. A missing sort order is printed as NULL.
        std::vector<std::string> out;
        for (const AlgRecord& r : db.alg_get_all("3x3", "CFOP", category, collection))
            out.push_back(r.name + "|" + (r.sort_order ? std::to_string(*r.sort_order) : "NULL"));
        return out;
    }
    // Adds a 3x3 CFOP row without colours or note and returns its id. Two calls with the same
    // name, moves, category and collection conflict.
    std::int64_t add(const std::string& name, const std::string& moves, const std::string& category = "OLL",
                     const std::string& collection = "default") {
        return db.alg_add("3x3", "CFOP", category, name, moves, std::nullopt, "", collection);
    }

    test::TempDataDir dir;
    // Stamps start at 1700000000.5 seconds, and advance counts in milliseconds: advance(1000)
    // gives 1700000001.5. The clock is declared before db because db is built with it.
    test::TestClock clock{1'000'000, 1'700'000'000.5};
    DatabaseManager db{QString(), "algdb", clock};
};

TEST_F(AlgorithmStoreTest, added_rows_go_to_the_end_of_their_category_and_freed_numbers_stay_free) {
    struct Case {
        const char* name;
        int deleted;  // which of the first three rows goes before the fourth is added
        std::int64_t expected;
    };
    // A new row gets one more than the highest number left. With 1 and 2 left after deleting the
    // last row, that is 3 again; with 1 and 3 left after deleting the middle one, it is 4, and the
    // gap at 2 is not filled.
    for (const Case c : {Case{"last deleted", 3, 3}, Case{"middle deleted", 2, 4}}) {
        SCOPED_TRACE(c.name);
        sql().exec("DELETE FROM alg_database");
        std::vector<std::int64_t> ids;
        for (const char* n : {"A", "B", "C"}) ids.push_back(add(n, "R U"));
        EXPECT_THAT(shown("OLL"), ElementsAre("A|1", "B|2", "C|3"));
        // The case counts rows from 1, the vector from 0.
        db.alg_delete(ids[static_cast<std::size_t>(c.deleted - 1)]);
        add("D", "R U");
        EXPECT_EQ(db.alg_get_all("3x3", "CFOP", "OLL").back().sort_order, c.expected);
    }
    // Another category, another collection and another puzzle count from 1 again.
    add("X", "R", "PLL");
    // The row A is still stored under number 1 in the default collection, and higher numbers are
    // in use there, yet Y gets 1: the count belongs to puzzle, method, category and collection
    // together.
    add("Y", "R", "OLL", "mine");
    db.alg_add("2x2", "CFOP", "OLL", "Z", "R");
    EXPECT_THAT(shown("PLL"), ElementsAre("X|1"));
    EXPECT_THAT(shown("OLL", "mine"), ElementsAre("Y|1"));
    EXPECT_EQ(db.alg_get_all("2x2", "CFOP", "OLL").at(0).sort_order, 1);
}

TEST_F(AlgorithmStoreTest, an_added_row_keeps_its_fields_and_is_stamped_by_the_clock) {
    const std::int64_t plain = add("Sune", "R U R' U R U2 R'");
    const std::int64_t coloured =
        db.alg_add("3x3", "CFOP", "OLL", "Anti", "R U2", MoveColorRuns{{"R ", "#FF6B6B"}, {"U2 ", "#ffee58"}}, "note",
                   "mine");
    // An empty list of runs is stored as NULL, just like no list at all, so the column has one
    // form for "no colours".
    const std::int64_t uncoloured = db.alg_add("3x3", "CFOP", "OLL", "Empty", "U", MoveColorRuns{});
    EXPECT_GT(coloured, plain);
    // In these lines NULL is printed as the word and an empty text as nothing: "NULL||1" means no
    // colours, an empty note and sort order 1. Anti also has number 1, because it is in another
    // collection; Empty gets 2, after Sune.
    EXPECT_THAT(rows("SELECT id, cube_size, method, category, name, moves, colors_json, note, sort_order, "
                     "collection_name, created_at, updated_at FROM alg_database ORDER BY id"),
                ElementsAre(std::to_string(plain) + "|3x3|CFOP|OLL|Sune|R U R' U R U2 R'|NULL||1|default|"
                                                    "1700000000.5|1700000000.5",
                            std::to_string(coloured) + "|3x3|CFOP|OLL|Anti|R U2|[[\"R \", \"#FF6B6B\"], "
                                                       "[\"U2 \", \"#ffee58\"]]|note|1|mine|1700000000.5|1700000000.5",
                            std::to_string(uncoloured) + "|3x3|CFOP|OLL|Empty|U|NULL||2|default|1700000000.5|"
                                                         "1700000000.5"));
}

TEST_F(AlgorithmStoreTest, the_same_name_and_moves_twice_in_a_category_is_refused) {
    add("Sune", "R U R'");
    // The conflict has its own exception type, so that a caller can tell it from a storage
    // failure. It must leave no second row and use up no number: the next row accepted in this
    // category gets 2.
    EXPECT_THROW(add("Sune", "R U R'"), AlgKeyConflict);
    EXPECT_THAT(shown("OLL"), ElementsAre("Sune|1"));
    // Texts compare exactly: case and blanks make another algorithm, and so do
    // another category and another collection.
    EXPECT_NO_THROW(add("Sune", "R  U R'"));
    EXPECT_NO_THROW(add("sune", "R U R'"));
    EXPECT_NO_THROW(add("Sune", "R U R'", "PLL"));
    EXPECT_NO_THROW(add("Sune", "R U R'", "OLL", "mine"));
    EXPECT_THAT(shown("OLL"), ElementsAre("Sune|1", "Sune|2", "sune|3"));
}

TEST_F(AlgorithmStoreTest, stored_colours_read_as_runs_or_as_none) {
    struct Case {
        const char* name;
        const char* stored;  // nullptr = NULL
        // Empty wherever the stored text is not wholly valid: one faulty run discards the whole
        // list, and none of these texts may make reading fail.
        MoveColorRuns expected;
    };
    const std::vector<Case> cases = {
        {"runs", R"([["R ", "#FF6B6B"], ["U' ", "#a0b0c0"]])", {{"R ", "#FF6B6B"}, {"U' ", "#a0b0c0"}}},
        {"null", nullptr, {}},
        {"empty text", "", {}},
        {"not JSON", "[[\"R \", ", {}},
        {"not a list", R"({"R ": "#FF6B6B"})", {}},
        {"a run of three", R"([["R ", "#FF6B6B", 1]])", {}},
        {"not a colour", R"([["R ", "red"]])", {}},
        {"empty list", "[]", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        sql().exec("DELETE FROM alg_database");
        const std::int64_t id = add("Case", "R U");
        // Writes past the store to get texts that it would not write itself, and sets note and
        // sort_order to NULL along the way.
        SQLite::Statement q(sql(), "UPDATE alg_database SET colors_json = ?, note = NULL, sort_order = NULL "
                                   "WHERE id = ?");
        // A parameter that is not bound counts as NULL in SQLite, so skipping the call is how the
        // "null" case is stored.
        if (c.stored) q.bind(1, c.stored);
        q.bind(2, id);
        q.exec();
        const std::vector<AlgRecord> read = db.alg_get_all("3x3", "CFOP", "OLL");
        ASSERT_EQ(read.size(), 1u);
        // A NULL note reads as an empty text, while a NULL sort order stays without a value.
        EXPECT_EQ(read[0], (AlgRecord{id, "Case", "R U", c.expected, "", std::nullopt}));
        const std::vector<AlgCollectionRecord> exported = db.alg_export_collection();
        ASSERT_EQ(exported.size(), 1u);
        // The export keeps "no colours" as an absent value, where alg_get_all gives an empty list.
        // Unreadable colours therefore leave as absent, not as an empty list.
        EXPECT_EQ(exported[0].colors,
                  c.expected.empty() ? std::nullopt : std::optional<MoveColorRuns>(c.expected));
    }
}

TEST_F(AlgorithmStoreTest, rows_read_by_sort_order_then_id_within_their_collection) {
    add("A", "R");
    add("B", "U");
    add("C", "F");
    add("Other", "R", "OLL", "mine");
    // With A and C both at 1, the id decides: A was stored first and stays ahead. B, at 2, comes
    // last although it was stored before C.
    sql().exec("UPDATE alg_database SET sort_order = 1 WHERE name = 'C'");  // ties with A, stored later
    EXPECT_THAT(shown("OLL"), ElementsAre("A|1", "C|1", "B|2"));
    EXPECT_THAT(shown("OLL", "mine"), ElementsAre("Other|1"));
    EXPECT_THAT(shown("PLL"), IsEmpty());
}

TEST_F(AlgorithmStoreTest, an_update_sets_the_given_fields_and_keeps_the_others) {
    const std::int64_t id =
        db.alg_add("3x3", "CFOP", "OLL", "Sune", "R U R'", MoveColorRuns{{"R ", "#FF0000"}}, "first");
    const std::string created = "1700000000.5";
    // Reads the row afresh at each call; at(0) throws if the row has gone, instead of comparing
    // nothing.
    auto row = [&] {
        return rows("SELECT name, moves, colors_json, note, created_at, updated_at FROM alg_database WHERE id = " +
                    std::to_string(id))
            .at(0);
    };
    struct Step {
        const char* name;
        std::function<void()> update;
        std::string expected;  // name|moves|colors_json|note|created_at|updated_at
    };
    // The steps build on one another, each starting from the row the last one left. An absent
    // value keeps a field and an empty one sets it: in the last step "" empties the name and the
    // note, and an empty list of runs turns the colours into NULL.
    const std::vector<Step> steps = {
        {"nothing given", [&] { db.alg_update(id); },
         "Sune|R U R'|[[\"R \", \"#FF0000\"]]|first|" + created + "|1700000001.5"},
        {"colours absent keep them", [&] { db.alg_update(id, "Sune 2", "R U2 R'", std::nullopt, "second"); },
         "Sune 2|R U2 R'|[[\"R \", \"#FF0000\"]]|second|" + created + "|1700000002.5"},
        {"new colours alone", [&] { db.alg_update(id, std::nullopt, std::nullopt, MoveColorRuns{{"R ", "#00ff00"}}); },
         "Sune 2|R U2 R'|[[\"R \", \"#00ff00\"]]|second|" + created + "|1700000003.5"},
        {"empty colours clear them", [&] { db.alg_update(id, "", "R", MoveColorRuns{}, ""); },
         "|R|NULL||" + created + "|1700000004.5"},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.name);
        // One second per step, so that each update shows a stamp of its own. Even the step that
        // gives no field moves updated_at, while created_at stays where it was.
        clock.advance(1000);
        s.update();
        EXPECT_EQ(row(), s.expected);
    }
    // An id that is not stored changes nothing.
    EXPECT_NO_THROW(db.alg_update(id + 100, "Ghost"));
    // Still the one row, with the empty name of the last step: the unknown id was neither inserted
    // nor applied to another row.
    EXPECT_THAT(rows("SELECT name FROM alg_database"), ElementsAre(""));
}

TEST_F(AlgorithmStoreTest, an_update_onto_another_rows_key_is_refused_and_changes_nothing) {
    add("Sune", "R U R'");
    const std::int64_t other = db.alg_add("3x3", "CFOP", "OLL", "Anti", "R U2 R'", MoveColorRuns{{"R ", "#FF0000"}});
    // Moves the time on, so that a stamp written by the refused update would show below.
    clock.advance(5000);
    // Name and moves together make the key that collides with Sune. The cleared colours are part
    // of the same call and must not get through on their own.
    EXPECT_THROW(db.alg_update(other, "Sune", "R U R'", MoveColorRuns{}), AlgKeyConflict);
    EXPECT_THAT(rows("SELECT name, moves, colors_json, updated_at FROM alg_database WHERE id = " +
                     std::to_string(other)),
                ElementsAre("Anti|R U2 R'|[[\"R \", \"#FF0000\"]]|1700000000.5"));
}

TEST_F(AlgorithmStoreTest, a_bulk_insert_keeps_list_order_and_leaves_out_stored_keys) {
    add("Stored", "R");
    clock.advance(2000);
    // A record without a sort order gets its place in the whole list, counted from 1 over all
    // categories: First gets 1 although Stored already has 1, and Fifth gets 5 although it is the
    // first of PLL. Own keeps its 7. Records left out still take up their place.
    std::vector<AlgCollectionRecord> records = {
        {"3x3", "CFOP", "OLL", "First", "F", std::nullopt, "", std::nullopt},
        {"3x3", "CFOP", "OLL", "Stored", "R", std::nullopt, "ignored", std::nullopt},
        {"3x3", "CFOP", "OLL", "Own", "U", MoveColorRuns{{"U ", "#FFEE58"}}, "kept", 7},
        {"3x3", "CFOP", "OLL", "First", "F", std::nullopt, "", std::nullopt},  // twice in the list
        {"3x3", "CFOP", "PLL", "Fifth", "R2", MoveColorRuns{}, "", std::nullopt},
    };
    db.alg_bulk_insert(records);
    EXPECT_THAT(rows("SELECT name, category, colors_json, note, sort_order, created_at, updated_at FROM "
                     "alg_database ORDER BY id"),
                ElementsAre("Stored|OLL|NULL||1|1700000000.5|1700000000.5",
                            "First|OLL|NULL||1|1700000002.5|1700000002.5",
                            "Own|OLL|[[\"U \", \"#FFEE58\"]]|kept|7|1700000002.5|1700000002.5",
                            "Fifth|PLL|NULL||5|1700000002.5|1700000002.5"));
    // The collection belongs to the call and not to the record, so the same record is no duplicate
    // in "mine" and is stored there.
    db.alg_bulk_insert({records[0]}, "mine");
    EXPECT_THAT(shown("OLL", "mine"), ElementsAre("First|1"));
}

TEST_F(AlgorithmStoreTest, a_count_is_narrowed_by_each_filter_that_is_given) {
    add("A", "R");
    add("B", "R", "PLL");
    db.alg_add("2x2", "Ortega", "OLL", "C", "R");
    db.alg_add("skewb", "Sarah", "L2L", "D", "R", std::nullopt, "", "mine");
    struct Case {
        const char* cube_size;
        const char* method;
        const char* category;
        const char* collection;
        std::int64_t expected;
    };
    // An empty text means that the filter is not set, but the collection is applied in every row.
    // "skewb" in the default collection is therefore 0, although D is a skewb row: it is in
    // "mine".
    const Case cases[] = {
        {"", "", "", "default", 3},   {"3x3", "", "", "default", 2},  {"3x3", "CFOP", "OLL", "default", 1},
        {"", "", "OLL", "default", 2}, {"", "Ortega", "", "default", 1}, {"", "", "", "mine", 1},
        {"skewb", "", "", "default", 0}, {"", "", "", "nothing", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.cube_size) + "/" + c.method + "/" + c.category + "/" + c.collection);
        EXPECT_EQ(db.alg_count(c.cube_size, c.method, c.category, c.collection), c.expected);
    }
    // Without arguments the count covers the default collection, not the whole table: three of the
    // four rows.
    EXPECT_EQ(db.alg_count(), 3);
}

TEST_F(AlgorithmStoreTest, a_swap_exchanges_sort_orders_only_when_both_rows_exist) {
    const std::int64_t a = add("A", "R");
    const std::int64_t b = add("B", "U");
    const std::int64_t c = add("C", "F");
    clock.advance(1000);
    // A and C trade 1 and 3, and both get the new stamp; B, which lies between them, is not
    // touched.
    db.alg_swap_sort_order(a, c);
    EXPECT_THAT(shown("OLL"), ElementsAre("C|1", "B|2", "A|3"));
    EXPECT_THAT(rows("SELECT name, updated_at FROM alg_database ORDER BY id"),
                ElementsAre("A|1700000001.5", "B|1700000000.5", "C|1700000001.5"));

    clock.advance(1000);
    // The missing id is tried as the second and as the first argument, since a swap that wrote one
    // row before looking for the other would fail in just one of the two. The clock was moved so
    // that a needless stamp would show.
    db.alg_swap_sort_order(b, c + 100);
    db.alg_swap_sort_order(c + 100, b);
    EXPECT_THAT(rows("SELECT name, sort_order, updated_at FROM alg_database ORDER BY id"),
                ElementsAre("A|3|1700000001.5", "B|2|1700000000.5", "C|1|1700000001.5"));

    // Equal sort orders: the rows keep their places.
    sql().exec("UPDATE alg_database SET sort_order = 2 WHERE id = " + std::to_string(c));
    // Both are at 2, so exchanging the numbers changes nothing and the ids go on deciding: B
    // before C.
    db.alg_swap_sort_order(b, c);
    EXPECT_THAT(shown("OLL"), ElementsAre("B|2", "C|2", "A|3"));
}

TEST_F(AlgorithmStoreTest, new_sort_orders_are_set_together_and_unknown_ids_passed_over) {
    const std::int64_t a = add("A", "R");
    const std::int64_t b = add("B", "U");
    const std::int64_t c = add("C", "F");
    // All three start level, so the order expected below cannot be left over from the numbers they
    // were added with.
    sql().exec("UPDATE alg_database SET sort_order = 1");
    clock.advance(1000);
    // The unknown id stands in the middle of the list: it must not stop the entry after it or undo
    // those before it.
    db.algorithms().alg_set_sort_orders({{c, 1}, {a, 2}, {c + 100, 7}, {b, 3}});
    EXPECT_THAT(shown("OLL"), ElementsAre("C|1", "A|2", "B|3"));
    EXPECT_THAT(rows("SELECT name, updated_at FROM alg_database ORDER BY id"),
                ElementsAre("A|1700000001.5", "B|1700000001.5", "C|1700000001.5"));
    // An empty list is allowed and leaves the numbers as they are.
    db.algorithms().alg_set_sort_orders({});
    EXPECT_THAT(shown("OLL"), ElementsAre("C|1", "A|2", "B|3"));
}

TEST_F(AlgorithmStoreTest, collections_are_listed_in_byte_order_and_deleted_whole) {
    EXPECT_THAT(db.alg_get_collections(), IsEmpty());
    // Makes each name different, so that the two rows of "zeta" do not conflict with each other.
    int n = 0;
    for (const char* collection : {"default", "zeta", "Zeta", "alpha", "\xC3\xA4rger", "zeta"})
        db.alg_add("3x3", "CFOP", "OLL", "N" + std::to_string(++n), "R", std::nullopt, "", collection);
    // In byte order a capital Z (5a) comes before the small letters, and the two-byte letter
    // starting with c3 after them all. "zeta" holds two rows but is listed once.
    EXPECT_THAT(db.alg_get_collections(), ElementsAre("Zeta", "alpha", "default", "zeta", "\xC3\xA4rger"));
    // Both rows go with one call. "Zeta" stays, so the name is compared with its case.
    db.alg_delete_collection("zeta");
    EXPECT_THAT(db.alg_get_collections(), ElementsAre("Zeta", "alpha", "default", "\xC3\xA4rger"));
    EXPECT_EQ(db.alg_count("", "", "", "zeta"), 0);
    EXPECT_EQ(db.alg_count("", "", "", "default"), 1);
    EXPECT_EQ(db.alg_count("", "", "", "Zeta"), 1);
}

TEST_F(AlgorithmStoreTest, an_export_orders_by_place_in_byte_order_then_sort_order_then_id) {
    db.alg_add("skewb", "Sarah", "L2L", "S1", "R", std::nullopt, "n");
    db.alg_add("3x3", "CFOP", "PLL", "P1", "R");
    db.alg_add("3x3", "CFOP", "OLL", "O1", "R", MoveColorRuns{{"R ", "#FF6B6B"}});
    db.alg_add("3x3", "CFOP", "OLL", "O2", "U");
    db.alg_add("3x3", "CFOP", "OLL", "O3", "F");
    db.alg_add("3x3", "Roux", "CMLL", "R1", "R");
    db.alg_add("3x3", "CFOP", "OLL", "Elsewhere", "R", std::nullopt, "", "mine");
    db.alg_add("2x2", "CFOP", "OLL", "T1", "R");
    // O3 ties with O1 and was stored later; the "Z" puzzle sorts before lower case.
    sql().exec("UPDATE alg_database SET sort_order = 1 WHERE name = 'O3'");
    db.alg_add("Zz", "CFOP", "OLL", "Z1", "R");

    // Joins the sort keys into one text per record. A missing sort order would show as -1, which
    // is not a number any of these rows has.
    std::vector<std::string> order;
    for (const AlgCollectionRecord& r : db.alg_export_collection())
        order.push_back(r.cube_size + "/" + r.method + "/" + r.category + "/" + r.name + "/" +
                        std::to_string(r.sort_order.value_or(-1)));
    // The digits come first, then "Zz" before "skewb", because Z (5a) is less than s (73). Within
    // the 3x3 OLL rows O1 and O3 are both at 1 and follow their ids, with O2 at 2 after them. The
    // row in "mine" is left out.
    EXPECT_THAT(order, ElementsAre("2x2/CFOP/OLL/T1/1", "3x3/CFOP/OLL/O1/1", "3x3/CFOP/OLL/O3/1",
                                   "3x3/CFOP/OLL/O2/2", "3x3/CFOP/PLL/P1/1", "3x3/Roux/CMLL/R1/1",
                                   "Zz/CFOP/OLL/Z1/1", "skewb/Sarah/L2L/S1/1"));
    const auto records = db.alg_export_collection();
    EXPECT_EQ(records[1], (AlgCollectionRecord{"3x3", "CFOP", "OLL", "O1", "R", MoveColorRuns{{"R ", "#FF6B6B"}}, "",
                                               1}));
    EXPECT_EQ(records.back().note, "n");
    EXPECT_THAT(db.alg_export_collection("nothing"), IsEmpty());
}

// ---- Import

TEST_F(AlgorithmStoreTest, imported_rows_follow_the_targets_rows_and_a_skipped_record_leaves_a_gap) {
    add("A", "R");
    add("B", "U");
    // Opens a gap, so that counting on from the number of rows would give 3, while counting on
    // from the highest number gives 6.
    sql().exec("UPDATE alg_database SET sort_order = 5 WHERE name = 'B'");
    const std::vector<json> file = {
        json{{"cube_size", "3x3"}, {"method", "CFOP"}, {"category", "OLL"}, {"name", "New 1"}, {"moves", "F"}},
        json{{"cube_size", "3x3"}, {"method", "CFOP"}, {"category", "OLL"}, {"name", "B"}, {"moves", "U"}},
        json{{"cube_size", "3x3"}, {"method", "CFOP"}, {"category", "OLL"}, {"name", "New 2"}, {"moves", "F2"},
             {"sort_order", 1}},
    };
    clock.advance(3000);
    // The counts are rows added, then records skipped. New 1 gets 6, the duplicate B uses up 7,
    // and New 2 gets 8: the sort_order of 1 in its own record is not used, as numbers follow the
    // order of the list.
    EXPECT_EQ(db.alg_import_collection(file, "default"), (AlgImportCounts{2, 1}));
    EXPECT_THAT(shown("OLL"), ElementsAre("A|1", "B|5", "New 1|6", "New 2|8"));
    EXPECT_THAT(rows("SELECT created_at, updated_at FROM alg_database WHERE name LIKE 'New%'"),
                ElementsAre("1700000003.5|1700000003.5", "1700000003.5|1700000003.5"));
}

TEST_F(AlgorithmStoreTest, an_import_goes_to_merge_into_when_given_else_to_its_own_name) {
    add("A", "R", "OLL", "target");
    const std::vector<json> file = {
        json{{"cube_size", "3x3"}, {"method", "CFOP"}, {"category", "OLL"}, {"name", "A"}, {"moves", "R"}},
        json{{"cube_size", "3x3"}, {"method", "CFOP"}, {"category", "OLL"}, {"name", "B"}, {"moves", "U"}},
    };
    // The row that is already in "target" decides both things: A is skipped as a duplicate, and B
    // gets 3, because A had 1 and its skipped copy took 2.
    EXPECT_EQ(db.alg_import_collection(file, "source", std::string("target")), (AlgImportCounts{1, 1}));
    EXPECT_THAT(shown("OLL", "target"), ElementsAre("A|1", "B|3"));
    // An empty target counts as none given, so the rows go to "source", where both are new.
    EXPECT_EQ(db.alg_import_collection(file, "source", std::string("")), (AlgImportCounts{2, 0}));
    EXPECT_THAT(shown("OLL", "source"), ElementsAre("A|1", "B|2"));
    // Importing again under a name in use merges: everything is already there.
    EXPECT_EQ(db.alg_import_collection(file, "source"), (AlgImportCounts{0, 2}));
    EXPECT_THAT(db.alg_get_collections(), ElementsAre("source", "target"));
}

TEST_F(AlgorithmStoreTest, a_category_whose_sort_orders_are_all_null_counts_from_zero) {
    add("A", "R");
    sql().exec("UPDATE alg_database SET sort_order = NULL");
    const std::vector<json> file = {
        json{{"cube_size", "3x3"}, {"method", "CFOP"}, {"category", "OLL"}, {"name", "B"}, {"moves", "U"}}};
    // There is no highest number to go on from, so the count starts as if it were 0 and B gets 1.
    // A is listed first because SQLite sorts NULL before numbers.
    EXPECT_EQ(db.alg_import_collection(file, "default"), (AlgImportCounts{1, 0}));
    EXPECT_THAT(shown("OLL"), ElementsAre("A|NULL", "B|1"));
}

// Each hostile or incomplete record is counted as skipped, and never stops the
// records around it. "numbered" says whether it used up a number of its
// category, which shows in the sort order of the good record after it.
TEST_F(AlgorithmStoreTest, bad_records_are_skipped_one_by_one) {
    // Follows each bad record in the import, to show that reading goes on and which number comes
    // next.
    const json good = {{"cube_size", "3x3"}, {"method", "CFOP"}, {"category", "OLL"}, {"name", "Good"},
                       {"moves", "R U"}};
    auto with = [&](const char* key, json value) {
        // Renamed first, so that a bad record is not the twin of the good one. If it were wrongly
        // stored under the same key, the good one would be skipped as a duplicate, and the counts
        // would still be 1 and 1.
        json r = good;
        r["name"] = "Bad";
        r[key] = std::move(value);
        return r;
    };
    auto without = [&](const char* key) {
        json r = good;
        r["name"] = "Bad";
        r.erase(key);
        return r;
    };
    struct Case {
        const char* name;
        json record;
        // True where puzzle, method and category are readable: the record then belongs to a
        // category and takes its next number, even though its name, moves or note is refused.
        // Without them there is no category to count in.
        bool numbered;
    };
    const std::vector<Case> cases = {
        {"a number", json(42), false},
        {"a text", json("R U"), false},
        {"an array", json::array({"3x3", "CFOP"}), false},
        {"null", json(), false},
        {"no cube_size", without("cube_size"), false},
        {"no method", without("method"), false},
        {"no category", without("category"), false},
        {"a cube_size that is no text", with("cube_size", 3), false},
        {"a category that is an object", with("category", json::object({{"a", 1}})), false},
        {"no name", without("name"), true},
        {"no moves", without("moves"), true},
        {"null name", with("name", nullptr), true},
        {"null moves", with("moves", nullptr), true},
        {"a name that is a number", with("name", 21), true},
        {"moves that are a list", with("moves", json::array({"R", "U"})), true},
        {"a note that is an object", with("note", json::object()), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Empties the table for each case, so that the numbers start from 1 again and no earlier
        // "Good" is met as a duplicate.
        sql().exec("DELETE FROM alg_database");
        EXPECT_EQ(db.alg_import_collection({c.record, good}, "default"), (AlgImportCounts{1, 1}));
        EXPECT_THAT(shown("OLL"), ElementsAre(c.numbered ? "Good|2" : "Good|1"));
    }
}

TEST_F(AlgorithmStoreTest, imported_colours_are_kept_only_as_text_and_colour_pairs) {
    auto record = [](const char* name, json colors) {
        json r = {{"cube_size", "3x3"}, {"method", "CFOP"}, {"category", "OLL"}, {"name", name}, {"moves", "R U"}};
        // A discarded value stands for "leave the key out". It has to differ from JSON null, which
        // is a case of its own: the key is there and holds null.
        if (!colors.is_discarded()) r["colors"] = std::move(colors);
        return r;
    };
    struct Case {
        const char* name;
        json colors;           // discarded = key absent
        const char* expected;  // colors_json as stored
    };
    const std::vector<Case> cases = {
        {"pairs", json::parse(R"([["R ", "#FF6B6B"], ["U ", "#ffee58"]])"),
         R"([["R ", "#FF6B6B"], ["U ", "#ffee58"]])"},
        {"non-ASCII text", json::parse(R"([["R\u00e9 ", "#000000"]])"), R"([["R\u00e9 ", "#000000"]])"},
        {"absent", json(json::value_t::discarded), "NULL"},
        {"null", json(), "NULL"},
        {"empty list", json::array(), "NULL"},
        {"a colour name", json::parse(R"([["R ", "red"]])"), "NULL"},
        {"short hex", json::parse(R"([["R ", "#FFF"]])"), "NULL"},
        {"not hex", json::parse(R"([["R ", "#GG0000"]])"), "NULL"},
        {"markup", json::parse(R"([["R ", "<b>x</b>"]])"), "NULL"},
        {"one bad run of two", json::parse(R"([["R ", "#FF0000"], ["U ", 7]])"), "NULL"},
        {"a run of three", json::parse(R"([["R ", "#FF0000", "x"]])"), "NULL"},
        {"text that is no text", json::parse(R"([[1, "#FF0000"]])"), "NULL"},
        {"an object", json::parse(R"({"R ": "#FF0000"})"), "NULL"},
        {"a text", json("#FF0000"), "NULL"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        sql().exec("DELETE FROM alg_database");
        // Unusable colours cost the record its colours and nothing else: it still counts as added.
        EXPECT_EQ(db.alg_import_collection({record(c.name, c.colors)}, "default"), (AlgImportCounts{1, 0}));
        EXPECT_THAT(rows("SELECT colors_json FROM alg_database"), ElementsAre(c.expected));
    }
}

TEST_F(AlgorithmStoreTest, imported_texts_are_stored_as_they_are) {
    // If this text were put into a statement instead of being bound, the table would be lost or
    // the insert would fail; here it has to come back as the name, letter by letter.
    const std::string injection = "x'); DROP TABLE alg_database; --";
    // The length is given because the text has a NUL in the middle: three characters must be kept,
    // not just the R.
    const std::string with_nul("R\0U", 3);
    const std::vector<json> file = {
        json{{"cube_size", "3x3"}, {"method", "CFOP"}, {"category", "OLL"}, {"name", injection}, {"moves", "R"},
             {"note", "\xE6\x89\x8B\xE9\xA0\x86"}},
        json{{"cube_size", "3x3"}, {"method", "CFOP"}, {"category", "OLL"}, {"name", "nul"}, {"moves", with_nul},
             {"note", nullptr}},
        json{{"cube_size", ""}, {"method", ""}, {"category", ""}, {"name", ""}, {"moves", ""}},
    };
    EXPECT_EQ(db.alg_import_collection(file, "default"), (AlgImportCounts{3, 0}));
    const auto records = db.alg_export_collection();
    // The third record has empty texts throughout and is still accepted, because an empty text is
    // a text. Its empty cube_size sorts before "3x3", which is why it is the first one exported.
    // The null note of the second comes back as "".
    ASSERT_EQ(records.size(), 3u);
    EXPECT_EQ(records[1].name, injection);
    EXPECT_EQ(records[1].note, "\xE6\x89\x8B\xE9\xA0\x86");
    EXPECT_EQ(records[2].moves, with_nul);
    EXPECT_EQ(records[2].note, "");
    EXPECT_EQ(records[0].name, "");
}

TEST_F(AlgorithmStoreTest, a_record_too_long_for_the_file_is_skipped) {
    // Limits what SQLite takes as one text or row on this connection to 4000 bytes. The note of
    // 5000 then fails while it is being stored, not when the record is checked.
    sqlite3_limit(sql().getHandle(), SQLITE_LIMIT_LENGTH, 4000);
    const std::vector<json> file = {
        json{{"cube_size", "3x3"}, {"method", "CFOP"}, {"category", "OLL"}, {"name", "Long"}, {"moves", "R"},
             {"note", std::string(5000, 'x')}},
        json{{"cube_size", "3x3"}, {"method", "CFOP"}, {"category", "OLL"}, {"name", "Short"}, {"moves", "R"}},
    };
    EXPECT_EQ(db.alg_import_collection(file, "default"), (AlgImportCounts{1, 1}));
    // The long record had already taken number 1 when it failed, so the next one gets 2. This
    // failure belongs to one record and does not end the import, unlike the trigger failures
    // tested further down.
    EXPECT_THAT(shown("OLL"), ElementsAre("Short|2"));
}

// ---- Failures

TEST_F(AlgorithmStoreTest, a_storage_failure_keeps_nothing_of_the_operation) {
    // The update trigger below refuses any change to this row, while Other can be changed; the
    // swap and the new sort orders name both, with Other first.
    const std::int64_t kept = add("Kept", "R");
    const std::int64_t other = add("Other", "U");
    // Two builders for the same contents, because the import takes JSON and the bulk insert takes
    // records. Both use the moves R; the names keep the keys apart.
    auto place = [](const char* name) {
        return json{{"cube_size", "3x3"}, {"method", "CFOP"}, {"category", "OLL"}, {"name", name}, {"moves", "R"}};
    };
    auto record = [](const char* name) {
        return AlgCollectionRecord{"3x3", "CFOP", "OLL", name, "R", std::nullopt, "", std::nullopt};
    };
    // The failing statement comes after one that succeeded in the same operation.
    sql().exec("CREATE TRIGGER refuse_insert BEFORE INSERT ON alg_database WHEN NEW.name = 'Poison' "
               "BEGIN SELECT RAISE(ABORT, 'boom'); END");
    sql().exec("CREATE TRIGGER refuse_update BEFORE UPDATE ON alg_database WHEN OLD.name = 'Kept' "
               "BEGIN SELECT RAISE(ABORT, 'boom'); END");
    struct Case {
        const char* name;
        std::function<void()> op;
    };
    const std::vector<Case> cases = {
        {"import", [&] { db.alg_import_collection({place("Fine"), place("Poison")}, "default"); }},
        {"bulk insert", [&] { db.alg_bulk_insert({record("Fine"), record("Poison")}); }},
        {"add", [&] { add("Poison", "F"); }},
        {"swap", [&] { db.alg_swap_sort_order(other, kept); }},
        {"set sort orders", [&] { db.algorithms().alg_set_sort_orders({{other, 9}, {kept, 8}}); }},
        {"update", [&] { db.alg_update(kept, "Renamed"); }},
    };
    // Taken after the triggers are set, with all columns, so that a changed number or stamp shows
    // as well as an added row.
    const std::vector<std::string> before = rows("SELECT * FROM alg_database ORDER BY id");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string error;
        // A trigger's ABORT reaches the caller as a constraint error, the same family as a broken
        // unique key. The conflict is caught separately to show that the store tells the two
        // apart.
        const std::string printed = printed_by([&] {
            try {
                c.op();
            } catch (const AlgKeyConflict& e) {
                ADD_FAILURE() << "a storage failure reads as a key conflict: " << e.what();
            } catch (const DbError& e) {
                error = e.what();
            }
        });
        EXPECT_EQ(printed, "");  // the caller decides what to tell
        // Also fails if nothing was thrown, as the text is then still empty. The trigger's message
        // must survive the way up.
        EXPECT_THAT(error, testing::HasSubstr("boom"));
        // The failed operation must be undone as a whole: "Fine" may not remain from the import or
        // the bulk insert, nor a new number on Other. The cases share one table, so this also
        // leaves the next case a clean start.
        EXPECT_EQ(rows("SELECT * FROM alg_database ORDER BY id"), before);
    }
}

TEST_F(AlgorithmStoreTest, every_operation_hands_a_failure_on_as_db_error_without_a_line) {
    // Without its table each statement on it fails, so every call below can be tested without a
    // trigger made for it.
    sql().exec("DROP TABLE alg_database");
    struct Case {
        const char* name;
        std::function<void()> op;
    };
    // Even an empty bulk insert has to report the failure, and so does an import whose one record
    // would be skipped anyway: having nothing to store does not hide a broken table.
    const std::vector<Case> cases = {
        {"alg_get_all", [&] { db.alg_get_all("3x3", "CFOP", "OLL"); }},
        {"alg_add", [&] { add("A", "R"); }},
        {"alg_update", [&] { db.alg_update(1, "A"); }},
        {"alg_delete", [&] { db.alg_delete(1); }},
        {"alg_bulk_insert", [&] { db.alg_bulk_insert({}); }},
        {"alg_count", [&] { db.alg_count(); }},
        {"alg_swap_sort_order", [&] { db.alg_swap_sort_order(1, 2); }},
        {"alg_set_sort_orders", [&] { db.algorithms().alg_set_sort_orders({{1, 2}}); }},
        {"alg_get_collections", [&] { db.alg_get_collections(); }},
        {"alg_delete_collection", [&] { db.alg_delete_collection("mine"); }},
        {"alg_export_collection", [&] { db.alg_export_collection(); }},
        {"alg_import_collection", [&] { db.alg_import_collection({json::object()}, "mine"); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The failure must arrive as DbError and nothing may be printed on the way.
        EXPECT_EQ(printed_by([&] { EXPECT_THROW(c.op(), DbError); }), "");
    }
}

}  // namespace
}  // namespace korvane
