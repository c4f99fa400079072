#include "timer/session_solves.h"

#include "core/settings_manager.h"
#include "storage/database_manager.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace korvane {
namespace {

// The lists the tabs show, straight from the loaded rows: the cumulative list holds
// each stored solve once, in record order, and skips deleted ones; a session's list
// holds that session's live records.
class SessionSolvesTest : public testing::Test {
protected:
    SessionSolvesTest() { SettingsManager::reset_instance_for_tests(dir.file("app_settings.json")); }
    ~SessionSolvesTest() override { SettingsManager::clear_instance_for_tests(); }

    // Ids 1..4, sessions A, B, A, B.
    void seed() {
        std::vector<BulkSolveRow> rows;
        for (int i = 0; i < 4; ++i) {
            BulkSolveRow r;
            r.timestamp = 1'700'000'000.0 + i;
            r.time_ms = 10'000 + i;
            r.scramble = "R U";
            r.session_name = i % 2 == 0 ? "A" : "B";
            rows.push_back(r);
        }
        ASSERT_EQ(db.bulk_insert_solves(rows), 4);
    }

    // The ids of the listed records, -1 for a solve without one.
    static std::vector<std::int64_t> ids(const SessionSolves& solves, const SessionSolves::Records& records) {
        std::vector<std::int64_t> out;
        for (std::uint32_t r : records) out.push_back(solves.rows().id(r).value_or(-1));
        return out;
    }

    test::TempDataDir dir;
    DatabaseManager db{dir.file("timer_solves.db"), "timer"};
};

SolveData new_solve(std::optional<std::int64_t> id, const char* session) {
    SolveData s;
    s.id = id;
    s.time_ms = 9'000;
    s.session_name = session;
    return s;
}

TEST_F(SessionSolvesTest, lists_hold_each_live_solve_once) {
    struct Case {
        const char* name;
        std::function<void(SessionSolves&)> change;
        std::vector<std::int64_t> cumulative;
        std::vector<std::int64_t> session_a;
    };
    const std::vector<Case> cases = {
        {"as loaded", [](SessionSolves&) {}, {1, 2, 3, 4}, {1, 3}},
        {"a new solve", [](SessionSolves& s) { s.append(new_solve(5, "A")); }, {1, 2, 3, 4, 5}, {1, 3, 5}},
        // Without an id the order check fails and every record is looked at.
        {"a solve the file did not take",
         [](SessionSolves& s) { s.append(new_solve(std::nullopt, "A")); },
         {1, 2, 3, 4, -1},
         {1, 3, -1}},
        {"a solve appended twice", [](SessionSolves& s) { s.append(new_solve(2, "B")); }, {1, 2, 3, 4}, {1, 3}},
        {"a deleted solve",
         [](SessionSolves& s) {
             // Record 2 holds id 3.
             EXPECT_EQ(s.remove(SolveRef{s.shared_rows(), 2}), (std::vector<std::size_t>{2}));
         },
         {1, 2, 4},
         {1}},
        {"a deleted session", [](SessionSolves& s) { s.remove_session("A"); }, {2, 4}, {}},
    };
    seed();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SessionSolves solves(db);
        c.change(solves);
        EXPECT_EQ(ids(solves, solves.cumulative_records()), c.cumulative);
        EXPECT_EQ(ids(solves, solves.session_records("A")), c.session_a);
    }
}

}  // namespace
}  // namespace korvane
