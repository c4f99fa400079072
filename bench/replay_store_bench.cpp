// deps: korvane_storage
// Replay-file figures: the session tree's data (every session, then the logs of
// each) over 100 sessions and 50,000 logs. One "name: value unit" line each.
#include "core/data_paths.h"
#include "storage/connection_pool.h"
#include "storage/database_manager.h"
#include "storage/schema_ladder.h"

#include <SQLiteCpp/SQLiteCpp.h>

#include <QCoreApplication>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <random>

using namespace korvane;

namespace {

constexpr int SESSIONS = 100;
constexpr int LOGS = 50'000;
constexpr int RUNS = 7;
constexpr double START_DATE = 1.7e9;

template <typename F>
double ms_of(F&& body) {
    const auto start = std::chrono::steady_clock::now();
    body();
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

void line(const char* name, double value, const char* unit) { std::printf("%s: %.1f %s\n", name, value, unit); }

// Sessions in a tree (every fifth one a root); logs spread at random over the
// sessions, mostly with the automatic date name, some imported with names and
// colour marks, and a few puzzle sizes.
void fill(DatabaseManager& db) {
    for (int s = 0; s < SESSIONS; ++s) {
        if (s % 5 == 0)
            db.create_ta_session("Session " + std::to_string(s));
        else
            db.create_ta_session("Session " + std::to_string(s), s - (s % 5) + 1);
    }
    db.save_time_attack(1, START_DATE, 12000, "R U", 0, {{"Cross", 2000}}, {{"R", 100}});

    std::mt19937_64 rng(7);
    std::uniform_int_distribution<int> session(1, SESSIONS);
    std::uniform_int_distribution<int> percent(0, 99);
    std::normal_distribution<double> time(15000.0, 3000.0);
    SQLite::Database& sql = *db.connection_pool().connection();
    SQLite::Transaction tx(sql);
    SQLite::Statement q(sql,
                        "INSERT INTO ta_logs (session_id, date, time_ms, scramble, penalty, splits, cube_size, source, "
                        "cuber_name, competition) VALUES (?, ?, ?, ?, 0, ?, ?, ?, ?, ?)");
    for (int i = 1; i < LOGS; ++i) {
        const double date = START_DATE + i * 45.0;
        const int p = percent(rng);
        q.bind(1, session(rng));
        q.bind(2, date);
        q.bind(3, static_cast<std::int64_t>(std::max(1000.0, time(rng))));
        q.bind(4, "R U R' U' F2 D L2 B' R2 U2 F' L D2 R' B2 U F R2 D' L' B");
        q.bind(5, R"([{"stage": "Cross", "time": 2100}, {"stage": "F2L 1", "time": 4300}])");
        q.bind(6, p < 80 ? 3 : (p < 90 ? 4 : -1));
        if (p < 70) {
            q.bind(7, "manual");
            q.bind(8, "[2023-11-14 22:13]");
            q.bind(9);
        } else {
            q.bind(7, "import");
            q.bind(8, "color:#ff8800Cuber " + std::to_string(p) + " -");
            q.bind(9, "Open " + std::to_string(p % 7));
        }
        q.exec();
        q.reset();
    }
    tx.commit();
}

// What the session tree reads on a rebuild; returns the number of logs seen.
std::size_t read_tree(DatabaseManager& db) {
    std::size_t logs = 0;
    for (const TimeAttackSessionRow& s : db.get_ta_sessions_all()) logs += db.get_ta_logs_in_session_extended(s.id).size();
    return logs;
}

double median_rebuild_ms(DatabaseManager& db, std::size_t& logs) {
    std::vector<double> runs;
    for (int r = 0; r < RUNS; ++r) runs.push_back(ms_of([&] { logs = read_tree(db); }));
    std::sort(runs.begin(), runs.end());
    return runs[runs.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    set_base_dir(dir.path());
    DatabaseManager db(QString(), "replay");
    fill(db);

    std::size_t logs = 0;
    line("session_tree_rebuild_100_sessions_50k_logs", median_rebuild_ms(db, logs), "ms");
    line("session_tree_logs_read", static_cast<double>(logs), "logs");
    if (logs != static_cast<std::size_t>(LOGS)) return 1;

    // The same without the session index, for comparison.
    db.connection_pool().connection()->exec("DROP INDEX idx_ta_logs_session");
    line("session_tree_rebuild_without_session_index", median_rebuild_ms(db, logs), "ms");
    ensure_replay_indexes(*db.connection_pool().connection());

    // One finished solve stored with 60 moves and 4 splits, as the 3D tab does.
    std::vector<ReplayMove> moves;
    for (int i = 0; i < 60; ++i) moves.push_back({i % 3 ? "R" : "U'", i * 200});
    const std::vector<StageSplit> splits = {{"Cross", 2000}, {"F2L", 7000}, {"OLL", 9000}, {"PLL", 11800}};
    constexpr int SAVES = 500;
    const double save_ms = ms_of([&] {
        for (int i = 0; i < SAVES; ++i) db.save_time_attack(1, START_DATE + i, 12000, "R U", 0, splits, moves);
    });
    line("save_time_attack_per_log", save_ms / SAVES, "ms");
    return 0;
}
