#pragma once

// The million-solve timer file that the storage and statistics benches read.

#include "storage/database_manager.h"
#include "storage/solve_records.h"
#include "storage/wal_checkpointer.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace korvane::bench {

// 10 sessions; 90 % 3x3x3 and the rest over the other eight codes, so one session and
// size holds about 90,000 rows of a million. 2 % DNF, 5 % +2. The same seed every time,
// so each bench reads the same file.
inline std::vector<BulkSolveRow> make_mixed_solve_rows(int count) {
    static constexpr int CUBE_CODES[] = {2, 3, 4, 5, 6, 7, -1, -2, -3};
    std::mt19937_64 rng(12345);
    std::uniform_int_distribution<int> session(0, 9);
    std::uniform_int_distribution<int> percent(0, 99);
    std::uniform_int_distribution<int> other_code(0, 8);
    std::normal_distribution<double> time(15000.0, 3000.0);
    std::vector<BulkSolveRow> rows(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        BulkSolveRow& r = rows[static_cast<std::size_t>(i)];
        r.timestamp = 1.6e9 + i * 30.0;
        r.time_ms = std::max<std::int64_t>(1000, static_cast<std::int64_t>(time(rng)));
        const int p = percent(rng);
        r.penalty = p < 2 ? 2 : (p < 7 ? 1 : 0);
        r.scramble = "R U R' U' F2 D L2 B' R2 U2 F' L D2 R' B2 U F R2 D' L' B";
        r.session_name = "Session " + std::to_string(session(rng));
        int code = CUBE_CODES[other_code(rng)];
        if (percent(rng) < 90) code = 3;
        r.cube_size = code;
    }
    return rows;
}

// Fills a new timer store with `count` of the rows above and waits for its checkpoint, so
// that the timings start on a settled file; prints the core count. False, with a line, when
// the insert failed.
inline bool fill_timer_store(DatabaseManager& db, int count) {
    if (db.bulk_insert_solves(make_mixed_solve_rows(count)) != count) {
        std::printf("insert failed\n");
        return false;
    }
    db.wal_checkpointer().wait_idle();
    std::printf("cores: %u\n", std::thread::hardware_concurrency());
    return true;
}

}  // namespace korvane::bench
