#include "storage/database_manager.h"

#include "storage/sql_probe.h"
#include "support/temp_dir.h"
#include "storage/time_attack_store.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <ostream>
#include <string>
#include <vector>

namespace korvane {

// Failures print the rows, not their bytes.
void PrintTo(const TimeAttackLogLabel& l, std::ostream* os) {
    *os << "{" << l.id << " in " << l.session_id << ", size " << l.cube_size << ", \"" << l.label << "\"}";
}

namespace {

// The one read of every log must list what the per-session reads give, session
// by session in their order, with the same label: dates of every kind SQLite
// keeps (ties, NULL, zero, before 1970, text), names or none, and minutes on
// both sides of the zone changes of the zones below.
struct ZoneCase {
    const char* tz;
    double change;  // a UTC second where the offset changes
};

std::vector<TimeAttackLogLabel> per_session(DatabaseManager& db) {
    std::vector<TimeAttackLogLabel> out;
    for (const TimeAttackSessionRow& s : db.get_ta_sessions_all())
        for (const TimeAttackLogRow& log : db.get_ta_logs_in_session_extended(s.id))
            out.push_back({log.id, s.id, log.cube_size, log.display_name.empty() ? "[" + log.date_str + "] " + log.time_str
                                                                                  : log.display_name});
    return out;
}

TEST(TaLogLabels, one_read_lists_what_the_session_reads_give_in_every_zone) {
    const ZoneCase zones[] = {
        {"UTC", 1700000000.0},
        {"Europe/Berlin", 1711846800.0},        // 2024-03-31 01:00 UTC, forward
        {"Europe/Berlin", 1729990800.0},        // 2024-10-27 01:00 UTC, back
        {"Australia/Lord_Howe", 1743865200.0},  // 2025-04-05 15:00 UTC, back 30 minutes
        {"Australia/Lord_Howe", 1759591800.0},  // 2025-10-04 15:30 UTC, forward 30 minutes, mid-hour
        {"America/St_Johns", 1710052200.0},     // 2024-03-10 05:30 UTC, half-hour zone
    };
    const char* old_tz = std::getenv("TZ");
    const std::string saved = old_tz ? old_tz : "";
    for (const ZoneCase& z : zones) {
        SCOPED_TRACE(std::string(z.tz) + " " + std::to_string(z.change));
        setenv("TZ", z.tz, 1);
        tzset();
        test::TempDataDir dir;
        DatabaseManager db{dir.file("replay.db"), "replay"};
        db.create_ta_session("A");
        const std::int64_t a = db.get_ta_sessions_all().back().id;
        db.create_ta_session("B", a);
        const std::int64_t b = db.get_ta_sessions_all().back().id;
        db.create_ta_session("C");
        const std::int64_t c = db.get_ta_sessions_all().back().id;
        // Around the change, every 7 minutes for two hours each side, spread over
        // the sessions in turn so that no session's logs stand together in the table.
        const std::int64_t ids[] = {a, b, c};
        int n = 0;
        for (double t = z.change - 7200; t <= z.change + 7200; t += 420, ++n)
            db.save_time_attack(ids[n % 3], t + (n % 2 ? 0.5 : 0.0), 1000 + 37 * n, "R U", 0, {}, {}, n % 4 ? 3 : -1);
        // Ties on the date (ordered by id), names, and the odd dates.
        db.save_time_attack_extended(a, z.change, 9990, "R", 0, {}, {}, "manual", "Ann", "Open 2024", 3, std::nullopt);
        db.save_time_attack_extended(a, z.change, 9991, "R", 0, {}, {}, "manual", "", std::nullopt, 3, std::nullopt);
        db.save_time_attack_extended(b, z.change, 9992, "R", 0, {}, {}, "manual", std::nullopt, "Cup", 2, std::nullopt);
        SQLite::Database& raw = test::thread_connection(db);
        const std::string insert = "INSERT INTO ta_logs (session_id, date, time_ms, scramble, cube_size) VALUES ";
        raw.exec(insert + "(" + std::to_string(a) + ", NULL, 5000, '', 3)");
        raw.exec(insert + "(" + std::to_string(a) + ", 0, 5001, '', 3)");
        raw.exec(insert + "(" + std::to_string(a) + ", -86400.5, 5002, '', 3)");
        raw.exec(insert + "(" + std::to_string(c) + ", 'soon', 5003, '', 3)");
        raw.exec(insert + "(" + std::to_string(c) + ", 'later', 5004, '', 3)");
        raw.exec(insert + "(" + std::to_string(c) + ", 1e15, 5005, '', 3)");
        raw.exec(insert + "(NULL, 1700000000, 5006, '', 3)");  // in no session: in neither read
        EXPECT_EQ(db.time_attack().get_ta_log_labels(), per_session(db));
    }
    if (old_tz)
        setenv("TZ", saved.c_str(), 1);
    else
        unsetenv("TZ");
    tzset();
}

// Logs stored as they are solved (each session's rows newest last in the table)
// and logs whose dates were changed afterwards, with sessions met in the table in
// another order than their ids: the sessions still come in id order, each one's
// logs newest first.
TEST(TaLogLabels, one_read_orders_sessions_by_id_whether_their_logs_came_in_date_order_or_not) {
    test::TempDataDir dir;
    DatabaseManager db{dir.file("replay.db"), "replay"};
    for (const char* name : {"A", "B", "C", "D"}) db.create_ta_session(name);
    const std::vector<TimeAttackSessionRow> s = db.get_ta_sessions_all();
    // D first, then C and A taking turns, B last; ids rise with the dates.
    const std::int64_t order[] = {s[3].id, s[2].id, s[0].id, s[2].id, s[0].id, s[2].id, s[0].id, s[1].id, s[1].id};
    std::vector<std::int64_t> ids;
    double date = 1700000000.0;
    for (const std::int64_t session : order) ids.push_back(db.save_time_attack(session, date += 60, 4000, "R", 0, {}, {}, 3));
    // C's middle log becomes its newest, A's newest its oldest.
    db.time_attack().swap_ta_log_dates(ids[3], ids[5]);
    db.time_attack().swap_ta_log_dates(ids[6], ids[2]);
    const std::vector<TimeAttackLogLabel> labels = db.time_attack().get_ta_log_labels();
    EXPECT_EQ(labels, per_session(db));
    std::vector<std::int64_t> listed;
    for (const TimeAttackLogLabel& l : labels) listed.push_back(l.id);
    const std::vector<std::int64_t> expected = {ids[2], ids[4], ids[6], ids[8], ids[7], ids[3], ids[5], ids[1], ids[0]};
    EXPECT_EQ(listed, expected);
}

}  // namespace
}  // namespace korvane
