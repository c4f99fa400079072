#pragma once

// The large timer file that the storage, statistics, session-tab and start-up benches read,
// shaped like a heavy user's file: 60 % of the solves in "Main" and the rest over five more
// sessions; 90 % 3x3x3 and every other cube code present; a random 20-move scramble of its
// own on every solve; timestamps with fractions of a second over about three years, in
// practice bursts with breaks between them; 2 % DNF, 5 % +2. The same seed every time, so
// every bench reads the same file.
//
// The file is built once per shape into a cache folder (one transaction of batches, the
// indexes built once at its end) and copied from there: a bench owns its copy, and a copy
// under a new name is not in the page cache when a fresh process first reads it.

#include "storage/database_clean_close.h"
#include "storage/database_manager.h"
#include "storage/solve_bulk_run.h"
#include "storage/solve_records.h"
#include "storage/wal_checkpointer.h"

#include <SQLiteCpp/SQLiteCpp.h>

#include <QDir>
#include <QFile>
#include <QString>

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace korvane::bench {

// The sessions of the file, the first (the heavy one) holding 60 % of the solves.
inline const std::array<const char*, 6> USER_SESSIONS = {"Main", "Session 1", "Session 2",
                                                         "Session 3", "Session 4", "Session 5"};
// The first solve's timestamp (December 2020); the last is about three years later.
inline constexpr double USER_FILE_FIRST_TS = 1'607'000'000.25;
inline constexpr double USER_FILE_SPAN_S = 3 * 365.25 * 86400;

// Makes the solves of the file in id order, a batch at a time.
class UserSolveRows {
public:
    explicit UserSolveRows(int count, std::uint64_t seed = 12345)
        : _count(count), _rng(seed), _ts(USER_FILE_FIRST_TS) {
        // The mean gap that spreads `count` solves over the span: solves come in bursts
        // of 15 to 45 s apart, and 3 gaps in 100 are a break of hours or days.
        const double mean_gap = USER_FILE_SPAN_S / std::max(1, count);
        _break_mean = std::max(60.0, (mean_gap - 0.97 * 30.0) / 0.03);
    }

    bool done() const { return _made >= _count; }

    std::vector<BulkSolveRow> next(int batch) {
        static constexpr int OTHER_CODES[] = {2, 4, 5, 6, 7, -1, -2, -3};
        static constexpr const char* FACES[] = {"U", "R", "F", "D", "L", "B"};
        static constexpr const char* TURNS[] = {"", "'", "2"};
        std::uniform_int_distribution<int> percent(0, 99);
        std::uniform_int_distribution<int> other_code(0, 7);
        std::uniform_int_distribution<int> other_session(1, 5);
        std::uniform_int_distribution<int> face(0, 5);
        std::uniform_int_distribution<int> turn(0, 2);
        std::uniform_real_distribution<double> burst_gap(15.0, 45.0);
        std::exponential_distribution<double> break_gap(1.0 / _break_mean);
        std::lognormal_distribution<double> time(9.55, 0.25);  // about 14 s, a long right tail
        const int n = std::min(batch, _count - _made);
        std::vector<BulkSolveRow> rows(static_cast<std::size_t>(std::max(0, n)));
        for (BulkSolveRow& r : rows) {
            _ts += percent(_rng) < 97 ? burst_gap(_rng) : 60.0 + break_gap(_rng);
            r.timestamp = _ts;
            const int p = percent(_rng);
            r.penalty = p < 2 ? 2 : (p < 7 ? 1 : 0);
            r.session_name = percent(_rng) < 60 ? USER_SESSIONS[0] : USER_SESSIONS[other_session(_rng)];
            r.cube_size = percent(_rng) < 90 ? 3 : OTHER_CODES[other_code(_rng)];
            const double scale = r.cube_size >= 2 ? (r.cube_size - 1) * (r.cube_size - 1) / 4.0 + 0.2 : 0.8;
            r.time_ms = std::max<std::int64_t>(500, static_cast<std::int64_t>(time(_rng) * scale));
            r.scramble.reserve(60);
            int last = -1;
            for (int m = 0; m < 20; ++m) {
                int f = face(_rng);
                while (f == last) f = face(_rng);
                last = f;
                if (m) r.scramble += ' ';
                r.scramble += FACES[f];
                r.scramble += TURNS[turn(_rng)];
            }
        }
        _made += n;
        return rows;
    }

private:
    int _count;
    int _made = 0;
    std::mt19937_64 _rng;
    double _ts;
    double _break_mean;
};

// The timestamp of the file's solve at `index` (0 the first), for a period around it.
inline double user_file_timestamp_at(int count, int index) {
    UserSolveRows source(count);
    double ts = USER_FILE_FIRST_TS;
    for (int done = 0; done <= index && !source.done(); done += 10'000) {
        const std::vector<BulkSolveRow> rows = source.next(10'000);
        if (index - done < static_cast<int>(rows.size())) return rows[static_cast<std::size_t>(index - done)].timestamp;
        ts = rows.back().timestamp;
    }
    return ts;
}

// All `count` solves at once, for the benches that time the insert itself.
inline std::vector<BulkSolveRow> make_mixed_solve_rows(int count) {
    UserSolveRows source(count);
    return source.next(count);
}

// The folder the built files are kept in between bench runs.
inline QString bench_cache_dir() {
    const QString dir = QDir::tempPath() + QStringLiteral("/korvane_bench_files");
    QDir().mkpath(dir);
    return dir;
}

// Fills a new timer store with `count` solves of the shape above in one transaction and
// (unless told not to) waits for its checkpoint. False, with a line, when the insert failed.
inline bool fill_user_rows(DatabaseManager& db, int count, bool wait_for_checkpoint = true) {
    auto run = db.begin_bulk_solve_run(count);
    UserSolveRows source(count);
    while (!source.done()) {
        const std::vector<BulkSolveRow> rows = source.next(50'000);
        if (run->insert(rows) != static_cast<int>(rows.size())) {
            std::printf("insert failed\n");
            return false;
        }
    }
    if (!run->commit()) {
        std::printf("insert failed\n");
        return false;
    }
    run.reset();
    if (wait_for_checkpoint) db.wal_checkpointer().wait_idle();
    return true;
}

// The cached file of `count` solves, built when missing. Its name carries the shape's
// version ("_v1"): a change of the rows above must change it, or benches read the old file. Empty, with a line, on failure.
// Open only copies of it (copy_user_file): a bench that opened the cached file would change it.
inline QString cached_user_file(int count) {
    const QString path = bench_cache_dir() + QStringLiteral("/user_timer_%1_v1.db").arg(count);
    if (QFile::exists(path)) return path;
    const QString part = path + QStringLiteral(".part");
    for (const char* suffix : {"", "-wal", "-shm", "-closed"}) QFile::remove(part + QLatin1String(suffix));
    {
        DatabaseManager db(part, "timer");
        if (!fill_user_rows(db, count)) return {};
        db.close();
    }
    for (const char* suffix : {"-wal", "-shm", "-closed"}) QFile::remove(part + QLatin1String(suffix));
    if (!QFile::rename(part, path)) {
        std::printf("cannot keep %s\n", path.toUtf8().constData());
        return {};
    }
    return path;
}

// Copies the cached file of `count` solves to `dest` (which must not exist yet).
inline bool copy_user_file(int count, const QString& dest) {
    const QString source = cached_user_file(count);
    for (const char* suffix : {"", "-wal", "-shm", "-closed"}) QFile::remove(dest + QLatin1String(suffix));
    if (source.isEmpty() || !QFile::copy(source, dest)) {
        std::printf("cannot copy the bench file to %s\n", dest.toUtf8().constData());
        return false;
    }
    QFile(dest).setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    return true;
}

// The same file as an earlier version left it: its indexes of the final time and the
// penalty still there, and none yet of a period under a size or a session and size (this
// version drops the first and adds the others), and the record of the clean close that
// version wrote when it closed.
inline bool copy_user_file_of_older_version(int count, const QString& dest) {
    const QString older = bench_cache_dir() + QStringLiteral("/user_timer_%1_older_v2.db").arg(count);
    if (!QFile::exists(older)) {
        const QString part = older + QStringLiteral(".part");
        if (!copy_user_file(count, part)) return false;
        try {
            SQLite::Database db(part.toStdString(), SQLite::OPEN_READWRITE);
            db.exec("CREATE INDEX idx_solves_final_time ON solves((CASE WHEN penalty = 2 THEN 999999999 "
                    "WHEN penalty = 1 THEN time_ms + 2000 ELSE time_ms END))");
            db.exec("CREATE INDEX idx_solves_penalty ON solves(penalty)");
            db.exec("DROP INDEX idx_cube_timestamp");
            db.exec("DROP INDEX idx_session_cube_timestamp");
        } catch (const std::exception& e) {
            std::printf("cannot make the older file: %s\n", e.what());
            return false;
        }
        for (const char* suffix : {"-wal", "-shm"}) QFile::remove(part + QLatin1String(suffix));
        if (!QFile::rename(part, older)) return false;
    }
    for (const char* suffix : {"", "-wal", "-shm", "-closed"}) QFile::remove(dest + QLatin1String(suffix));
    if (!QFile::copy(older, dest)) return false;
    QFile(dest).setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    return record_clean_close(dest);
}

// Fills the (new, empty) timer store of `db` with the solves of the file, as a copy of the
// cached one would hold them; prints the core count. For benches that keep their store open
// from the start: others copy the file (copy_user_file).
inline bool fill_timer_store(DatabaseManager& db, int count) {
    if (!fill_user_rows(db, count)) return false;
    std::printf("cores: %u\n", std::thread::hardware_concurrency());
    return true;
}

}  // namespace korvane::bench
