// Graphic-mode and online solve times in the replay file.
#include "storage/database_manager.h"

#include "core/clock.h"
#include "storage/sql_probe.h"
#include "support/temp_dir.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace korvane {
namespace {

using test::printed_by;

using testing::ElementsAre;
using testing::IsEmpty;
using testing::StartsWith;

constexpr int CODE_OK = static_cast<int>(GraphicPenalty::OK);
constexpr int CODE_PLUS_2 = static_cast<int>(GraphicPenalty::PLUS_2);
constexpr int CODE_DNF = static_cast<int>(GraphicPenalty::DNF);

class GraphicSolves : public testing::Test {
protected:
    void insert(std::int64_t time_ms, int penalty, const char* session, CubeSizeCode size = 3,
                const char* source = "solo") {
        BulkGraphicSolveRow row;
        row.timestamp = 1000.0 + static_cast<double>(++_inserted);
        row.time_ms = time_ms;
        row.penalty = penalty;
        row.scramble = "R U";
        row.session_name = session;
        row.cube_size = size;
        row.source = source;
        ASSERT_EQ(db.bulk_insert_graphic_solves({row}), 1);
    }
    static std::vector<std::int64_t> ids(const std::vector<GraphicSolveRow>& rows) {
        std::vector<std::int64_t> out;
        for (const auto& r : rows) out.push_back(r.id);
        return out;
    }
    std::vector<std::string> rows(const std::string& query) { return test::rows(*test::gui_connection(db), query); }

    test::TempDataDir dir;
    DatabaseManager db{QString(), "replay"};

private:
    int _inserted = 0;
};

TEST_F(GraphicSolves, added_solve_is_timed_now_in_the_session_of_its_source) {
    const double before = system_clock().wall_seconds();
    const std::int64_t solo = db.add_graphic_solve(12345, "R U R'", 4);
    const std::int64_t online = db.add_graphic_solve(9000, "", -1, "online", CODE_PLUS_2);
    const std::int64_t other = db.add_graphic_solve(8000, "F", 3, "tournament");
    const double after = system_clock().wall_seconds();
    EXPECT_EQ(solo, 1);
    EXPECT_EQ(online, 2);
    EXPECT_EQ(other, 3);

    const auto all = db.get_graphic_solves();
    ASSERT_EQ(all.size(), 3u);
    EXPECT_EQ(all[0], (GraphicSolveRow{1, all[0].timestamp, 12345, CODE_OK, "R U R'", "Graphic Mode", 4, "solo"}));
    EXPECT_EQ(all[1], (GraphicSolveRow{2, all[1].timestamp, 9000, CODE_PLUS_2, "", "Online Mode", -1, "online"}));
    EXPECT_EQ(all[2].session_name, "Online Mode");
    EXPECT_EQ(all[2].source, "tournament");
    for (const auto& r : all) {
        EXPECT_GE(r.timestamp, before);
        EXPECT_LE(r.timestamp, after);
    }
}

TEST_F(GraphicSolves, filters_apply_only_when_given) {
    insert(1000, CODE_OK, "Graphic Mode", 3, "solo");            // 1
    insert(2000, CODE_OK, "Online Mode", 3, "online");           // 2
    insert(3000, CODE_OK, "Graphic Mode", 4, "solo");            // 3
    insert(4000, CODE_OK, "Benchmark", 3, "solo");               // 4
    test::gui_connection(db)->exec("INSERT INTO graphic_solves (timestamp, time_ms, session_name) VALUES (5, 5000, NULL)");  // 5

    struct Case {
        const char* name;
        std::string source;
        CubeSizeCode size;
        std::string session;
        bool exclude_benchmark;
        std::vector<std::int64_t> ids;
    };
    const Case cases[] = {
        {"everything", "", 0, "", false, {1, 2, 3, 4, 5}},
        {"source", "solo", 0, "", false, {1, 3, 4, 5}},
        {"size", "", 3, "", false, {1, 2, 4, 5}},
        {"session", "", 0, "Graphic Mode", false, {1, 3}},
        {"without benchmark keeps null sessions", "", 0, "", true, {1, 2, 3, 5}},
        {"benchmark only", "", 0, "Benchmark", false, {4}},
        {"all filters", "solo", 3, "Graphic Mode", true, {1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ids(db.get_graphic_solves(c.source, c.size, c.session, c.exclude_benchmark)), c.ids);
    }
}

TEST_F(GraphicSolves, bulk_insert_stores_rows_in_order) {
    std::vector<BulkGraphicSolveRow> batch;
    for (int i = 0; i < 3; ++i) {
        BulkGraphicSolveRow r;
        r.timestamp = 100.5 + i;
        r.time_ms = 1000 * (i + 1);
        r.penalty = i == 2 ? CODE_DNF : CODE_OK;
        r.scramble = "S" + std::to_string(i);
        r.session_name = "Benchmark";
        r.cube_size = -2;
        r.source = "solo";
        batch.push_back(r);
    }
    EXPECT_EQ(db.bulk_insert_graphic_solves(batch), 3);
    EXPECT_EQ(db.bulk_insert_graphic_solves({}), 0);
    EXPECT_THAT(rows("SELECT id, timestamp, time_ms, penalty, scramble, session_name, cube_size, source "
                     "FROM graphic_solves ORDER BY id"),
                ElementsAre("1|100.5|1000|0|S0|Benchmark|-2|solo", "2|101.5|2000|0|S1|Benchmark|-2|solo",
                            "3|102.5|3000|-1|S2|Benchmark|-2|solo"));
}

TEST_F(GraphicSolves, failed_bulk_insert_rolls_back_the_whole_batch) {
    test::gui_connection(db)->exec(
        "CREATE TRIGGER no_slow BEFORE INSERT ON graphic_solves WHEN NEW.time_ms > 5000 "
        "BEGIN SELECT RAISE(ABORT, 'too slow'); END");
    std::vector<BulkGraphicSolveRow> batch(3);
    batch[0].time_ms = 1000;
    batch[1].time_ms = 2000;
    batch[2].time_ms = 9000;
    int inserted = -1;
    const std::string printed = printed_by([&] { inserted = db.bulk_insert_graphic_solves(batch); });
    EXPECT_EQ(inserted, 0);
    EXPECT_EQ(printed, "Graphic Bulk Insert Error: too slow\n");
    EXPECT_THAT(rows("SELECT * FROM graphic_solves"), IsEmpty());
}

TEST_F(GraphicSolves, delete_tells_whether_a_row_went) {
    const std::int64_t id = db.add_graphic_solve(1000);
    EXPECT_TRUE(db.delete_graphic_solve(id));
    EXPECT_FALSE(db.delete_graphic_solve(id));
    EXPECT_THAT(db.get_graphic_solves(), IsEmpty());
}

TEST_F(GraphicSolves, status_change_and_delete_of_several_rows) {
    insert(1000, CODE_OK, "Graphic Mode");   // 1
    insert(2000, CODE_DNF, "Graphic Mode");  // 2
    insert(3000, CODE_OK, "Online Mode");    // 3
    insert(4000, CODE_PLUS_2, "Benchmark");  // 4

    EXPECT_TRUE(db.update_graphic_solves_penalty({1, 2, 99}, CODE_PLUS_2));  // 99 names no row
    EXPECT_TRUE(db.update_graphic_solves_penalty({4}, CODE_DNF));
    EXPECT_TRUE(db.update_graphic_solves_penalty({}, CODE_OK));
    EXPECT_THAT(rows("SELECT id, time_ms, penalty FROM graphic_solves ORDER BY id"),
                ElementsAre("1|1000|2", "2|2000|2", "3|3000|0", "4|4000|-1"));

    EXPECT_TRUE(db.delete_graphic_solves({2, 4, 99}));
    EXPECT_THAT(ids(db.get_graphic_solves()), ElementsAre(1, 3));
}

TEST_F(GraphicSolves, failed_status_change_or_delete_leaves_every_row) {
    insert(1000, CODE_OK, "Graphic Mode");  // 1
    insert(2000, CODE_OK, "Graphic Mode");  // 2
    insert(3000, CODE_OK, "Graphic Mode");  // 3
    // The third row refuses: the rows before it stay as they were.
    test::gui_connection(db)->exec(
        "CREATE TRIGGER keep_3 BEFORE UPDATE ON graphic_solves WHEN OLD.id = 3 "
        "BEGIN SELECT RAISE(ABORT, 'locked row'); END");
    test::gui_connection(db)->exec(
        "CREATE TRIGGER keep_3_del BEFORE DELETE ON graphic_solves WHEN OLD.id = 3 "
        "BEGIN SELECT RAISE(ABORT, 'locked row'); END");
    bool updated = true;
    bool deleted = true;
    bool bad_code = true;
    const std::string printed = printed_by([&] {
        updated = db.update_graphic_solves_penalty({1, 2, 3}, CODE_DNF);
        deleted = db.delete_graphic_solves({1, 2, 3});
        bad_code = db.update_graphic_solves_penalty({1}, 1);  // the timer's +2 code is not a graphic one
    });
    EXPECT_FALSE(updated);
    EXPECT_FALSE(deleted);
    EXPECT_FALSE(bad_code);
    EXPECT_EQ(printed,
              "Error updating graphic solve status: locked row\n"
              "Error deleting graphic solve: locked row\n"
              "Error updating graphic solve status: unknown graphic penalty code 1\n");
    EXPECT_THAT(rows("SELECT id, penalty FROM graphic_solves ORDER BY id"), ElementsAre("1|0", "2|0", "3|0"));
}

TEST_F(GraphicSolves, average_leaves_out_dnfs_and_benchmark_rows) {
    EXPECT_EQ(db.get_graphic_average_time(), 0.0);

    insert(10000, CODE_OK, "Graphic Mode", 3);
    insert(12000, CODE_PLUS_2, "Online Mode", 3);  // counts with its raw time
    insert(99999, CODE_DNF, "Graphic Mode", 3);
    insert(1000, CODE_OK, "Benchmark", 3);
    insert(20000, CODE_OK, "Graphic Mode", 4);
    test::gui_connection(db)->exec(
        "INSERT INTO graphic_solves (timestamp, time_ms, penalty, session_name, cube_size) VALUES (1, 14000, 0, NULL, 3)");

    struct Case {
        const char* name;
        CubeSizeCode size;
        bool exclude_benchmark;
        double mean;
    };
    constexpr Case cases[] = {
        {"3x3x3", 3, true, 12000.0},  // 10000, 12000, 14000
        {"3x3x3 with benchmark", 3, false, 9250.0},
        {"all sizes", 0, true, 14000.0},  // 10000, 12000, 20000, 14000
        {"no rows of the size", 5, true, 0.0},
        {"only a dnf", -1, true, 0.0},
    };
    insert(5000, CODE_DNF, "Graphic Mode", -1);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_DOUBLE_EQ(db.get_graphic_average_time(c.size, c.exclude_benchmark), c.mean);
    }
    EXPECT_DOUBLE_EQ(db.get_graphic_average_time(), 14000.0);  // the benchmark is left out by default
    // The answering form gives the same means; no rows is an answer of 0.0.
    EXPECT_EQ(db.read_graphic_average_time(3), std::optional<double>(12000.0));
    EXPECT_EQ(db.read_graphic_average_time(5), std::optional<double>(0.0));
}

TEST_F(GraphicSolves, failures_print_and_give_neutral_values) {
    test::gui_connection(db)->exec("DROP TABLE graphic_solves");
    std::int64_t id = 0;
    std::vector<GraphicSolveRow> list{GraphicSolveRow{}};
    bool deleted = true;
    double mean = -1.0;
    std::optional<double> answered = 1.0;
    const std::string printed = printed_by([&] {
        id = db.add_graphic_solve(1000);
        list = db.get_graphic_solves();
        deleted = db.delete_graphic_solve(1);
        mean = db.get_graphic_average_time();
        answered = db.read_graphic_average_time();
    });
    EXPECT_EQ(id, -1);
    EXPECT_THAT(list, IsEmpty());
    EXPECT_FALSE(deleted);
    EXPECT_EQ(mean, 0.0);
    EXPECT_EQ(answered, std::nullopt);  // told apart from "no solves"
    EXPECT_EQ(printed,
              "Error saving graphic solve: no such table: graphic_solves\n"
              "Error loading graphic solves: no such table: graphic_solves\n"
              "Error deleting graphic solve: no such table: graphic_solves\n");
}

}  // namespace
}  // namespace korvane
