// deps: korvane_storage
// Timer-file figures on a 1,000,000-row table: one "name: value unit" line each.
// fresh_delete_10000_random_ids_*: in a new process on a copy of the bench file that is
// not in the page cache, the delete of 10,000 random ids (the first write of the process,
// as a user's multi-row delete comes), then another 10,000; three processes, the _best
// line the lowest.
#include "fresh_runs.h"
#include "mixed_solve_rows.h"
#include "core/data_paths.h"
#include "storage/database_manager.h"
#include "storage/wal_checkpointer.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

#include <chrono>
#include <cstdio>
#include <random>
#include <thread>

using namespace korvane;

namespace {

constexpr int ROWS = 1'000'000;

template <typename F>
double seconds_of(F&& body) {
    const auto start = std::chrono::steady_clock::now();
    body();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void line(const char* name, double value, const char* unit) {
    std::printf("%s: %.1f %s\n", name, value, unit);
    std::fflush(stdout);
}

std::vector<std::int64_t> random_ids(std::uint64_t seed, std::int64_t top, std::size_t n) {
    std::vector<std::int64_t> ids;
    std::mt19937_64 rng(seed);
    std::uniform_int_distribution<std::int64_t> id(1, top);
    while (ids.size() < n) ids.push_back(id(rng));
    return ids;
}

int delete_child(const QString& path) {
    DatabaseManager db(path, "timer");
    bool ok = true;
    line("fresh_delete_10000_random_ids",
         seconds_of([&] { ok = db.bulk_delete_solves(random_ids(7, ROWS, 10000)); }) * 1000, "ms");
    line("fresh_second_delete_10000_random_ids",
         seconds_of([&] { ok = ok && db.bulk_delete_solves(random_ids(8, ROWS, 10000)); }) * 1000, "ms");
    return ok ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    set_base_dir(dir.path());
    const QStringList args = QCoreApplication::arguments();
    if (args.size() == 3 && args[1] == QStringLiteral("--delete-child")) return delete_child(args[2]);
    std::printf("cores: %u\n", std::thread::hardware_concurrency());
    {
        bench::BestValues bests;
        for (int i = 1; i <= 3; ++i) {
            const QString copy = dir.filePath(QStringLiteral("delete_%1.db").arg(i));
            if (!bench::copy_user_file(ROWS, copy)) return 1;
            if (!bench::run_fresh_child(copy, {QStringLiteral("--delete-child"), copy},
                                        [&](const bench::ValueLine& l) {
                                            line((l.name + "_run" + std::to_string(i)).c_str(), l.value, "ms");
                                            bests.add(l);
                                        }))
                return 1;
            for (const char* suffix : {"", "-wal", "-shm", "-closed"}) QFile::remove(copy + QLatin1String(suffix));
        }
        for (const std::string& name : bests.order) line((name + "_best").c_str(), bests.best[name], "ms");
        if (args.contains(QStringLiteral("--delete-only"))) return 0;
    }
    DatabaseManager db(QString(), "timer");

    const auto rows = bench::make_mixed_solve_rows(ROWS);
    int inserted = 0;
    line("bulk_insert_1m_rows", seconds_of([&] { inserted = db.bulk_insert_solves(rows); }) * 1000, "ms");
    if (inserted != ROWS) {
        std::printf("insert failed\n");
        return 1;
    }
    // The insert leaves the copy of its log into the file to a thread of its
    // own; the reads below are measured once that has finished.
    line("wal_checkpoint_after_insert_in_background",
         seconds_of([&] { db.wal_checkpointer().wait_idle(); }) * 1000, "ms");

    BasicStats all;
    line("basic_stats_all_rows", seconds_of([&] { all = db.get_basic_stats_sql(); }) * 1000, "ms");
    const std::int64_t one_count = db.get_total_count("Session 4", 3);
    BasicStats one;
    line("basic_stats_one_session_size", seconds_of([&] { one = db.get_basic_stats_sql("Session 4", 3); }) * 1000,
         "ms");
    line("one_session_size_rows", static_cast<double>(one_count), "rows");

    std::int64_t max_id = 0;
    line("max_solve_id_all", seconds_of([&] { max_id = db.get_max_solve_id(); }) * 1000, "ms");
    line("max_solve_id_session_size", seconds_of([&] { max_id = db.get_max_solve_id("Session 4", 3); }) * 1000, "ms");
    std::size_t recent = 0;
    line("recent_solves_1000_all",
         seconds_of([&] { recent = db.get_recent_solves_limited(1000).size(); }) * 1000, "ms");
    line("recent_solves_1000_session_size",
         seconds_of([&] { recent += db.get_recent_solves_limited(1000, "Session 4", 3).size(); }) * 1000, "ms");

    const QString csv_path = dir.filePath(QStringLiteral("export.csv"));
    bool exported = false;
    line("export_csv_1m_solves", seconds_of([&] { exported = db.export_to_csv(csv_path); }) * 1000, "ms");
    if (!exported) return 1;

    // 100,000 rows in the web timer's own form: m:ss times, +2 and DNF texts.
    const QString import_path = dir.filePath(QStringLiteral("import.csv"));
    {
        std::string text = "No.;Time;Comment;Scramble;Date;P.1\n";
        for (int i = 0; i < 100000; ++i) {
            const int cs = 1000 + (i * 7919) % 90000;
            std::string t = std::to_string(cs / 6000) + ":" + std::to_string(cs / 100 % 60 / 10) +
                            std::to_string(cs / 100 % 10) + "." + std::to_string(cs % 100 / 10) + std::to_string(cs % 10);
            if (i % 50 == 0) t = "DNF(" + t + ")";
            else if (i % 20 == 0) t += "+";
            text += std::to_string(i + 1) + ";" + t + ";[3x3];\"R U R' U'\nF2 D\";2025-01-16 08:49:47;" + t + "\n";
        }
        FILE* f = std::fopen(import_path.toLocal8Bit().constData(), "wb");
        std::fwrite(text.data(), 1, text.size(), f);
        std::fclose(f);
    }
    int imported = 0;
    line("import_csv_100k_rows", seconds_of([&] { imported = db.import_from_csv(import_path, "CSV"); }) * 1000, "ms");
    if (imported != 100000) return 1;

    // The import too leaves its log to the checkpoint thread; a delete timed while that
    // copies would time the copy as well.
    line("wal_checkpoint_after_import_in_background",
         seconds_of([&] { db.wal_checkpointer().wait_idle(); }) * 1000, "ms");

    std::vector<std::int64_t> victims;
    std::mt19937_64 rng(99);
    std::uniform_int_distribution<std::int64_t> id(1, ROWS);
    while (victims.size() < 10000) victims.push_back(id(rng));
    line("bulk_delete_10000_random_ids", seconds_of([&] { db.bulk_delete_solves(victims); }) * 1000, "ms");
    // A selection of one session's newest 10,000 solves in its table: the ids
    // are spread over the last ~110,000 of the file, among the other sessions'.
    std::vector<std::int64_t> selected;
    for (const SolveData& s : db.get_recent_solves_limited(10000, "Session 4", 3)) selected.push_back(*s.id);
    line("bulk_delete_10000_selected_in_one_session",
         seconds_of([&] { db.bulk_delete_solves(selected); }) * 1000, "ms");
    // The same count as one block of the newest solves, as a multi-row selection in a session table gives.
    std::vector<std::int64_t> newest;
    const std::int64_t top = db.get_max_solve_id();
    for (std::int64_t v = top; v > top - 10000; --v) newest.push_back(v);
    line("bulk_delete_10000_newest_ids", seconds_of([&] { db.bulk_delete_solves(newest); }) * 1000, "ms");

    std::fprintf(stderr, "checks: total=%lld max_id=%lld recent=%zu count_after=%lld\n",
                 static_cast<long long>(all.total + one.total), static_cast<long long>(max_id), recent,
                 static_cast<long long>(db.get_solve_count()));
    return 0;
}
