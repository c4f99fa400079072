// deps: korvane_stats korvane_storage
// The Stats tab's solve log on a 1,000,000-row timer file: one "name: value unit"
// line each. For three filters (none; 3x3x3, the tab's default; one session's
// 3x3x3) and every column in both directions: the index that a model builds on
// construction and on each sort (its time and what it holds), the slowest and the median page of 100 rows
// over offsets spread through the whole list, the ids at rows 0 and 5,000, and
// the rows of 1,000 ids (scattered, and one block of consecutive solves as a
// best Ao1000 gives). Then the model itself scrolling through the list.
#include "mixed_solve_rows.h"
#include "core/data_paths.h"
#include "core/settings_manager.h"
#include "stats/virtualized_solve_table_model.h"
#include "storage/database_manager.h"
#include "storage/wal_checkpointer.h"
#include "storage/solve_log_store.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <random>
#include <string>
#include <variant>

using namespace korvane;

namespace {

constexpr int ROWS = 1'000'000;

template <typename F>
double ms_of(F&& body) {
    const auto start = std::chrono::steady_clock::now();
    body();
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

void line(const std::string& name, double value, const char* unit) {
    std::printf("%s: %.1f %s\n", name.c_str(), value, unit);
    std::fflush(stdout);
}

// What a model holds for its row index: the anchors and the texts of their keys.
std::size_t index_bytes(const SolveLogIndex& index) {
    std::size_t bytes = sizeof(index) + index.anchors.capacity() * sizeof(SolveLogAnchor);
    for (const SolveLogAnchor& a : index.anchors)
        if (const auto* text = std::get_if<std::string>(&a.key))
            if (text->capacity() > 15) bytes += text->capacity() + 1;  // beyond the short-string buffer
    return bytes;
}

const char* const COLUMN_NAMES[] = {"number", "date", "time", "status", "cube", "scramble", "session"};

struct FilterCase {
    const char* name;
    SolveLogFilter filter;
};

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    set_base_dir(dir.path());
    SettingsManager::reset_instance_for_tests(dir.filePath(QStringLiteral("app_settings.json")));
    // An optional argument names a timer file to keep between runs; it is
    // filled on the first.
    DatabaseManager db(argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString(), "timer");
    if (db.get_solve_count() == 0) {
        const auto rows = bench::make_mixed_solve_rows(ROWS);
        int inserted = 0;
        line("bulk_insert_1m_rows", ms_of([&] { inserted = db.bulk_insert_solves(rows); }), "ms");
        if (inserted != ROWS) {
            std::printf("insert failed\n");
            return 1;
        }
        db.wal_checkpointer().wait_idle();
    }

    const FilterCase filters[] = {
        {"all", {}},
        {"cube3", {std::nullopt, 3, std::nullopt, std::nullopt}},
        {"session4_cube3", {std::string("Session 4"), 3, std::nullopt, std::nullopt}},
    };
    // An optional second argument runs only the figures whose names start with it.
    const std::string only = argc > 2 ? argv[2] : "";
    auto wanted = [&](const std::string& name) {
        return name.compare(0, only.size(), only) == 0 || only.compare(0, name.size(), name) == 0;
    };
    std::mt19937_64 rng(99);
    for (const FilterCase& f : filters) {
        if (!wanted(f.name)) continue;
        // Ids of the filter, for the lookups: every id in id order.
        const SolveLogIndex by_id = db.solve_log().index(f.filter, {SolveColumn::NUMBER, false});
        std::vector<std::int64_t> all_rows(static_cast<std::size_t>(by_id.count));
        for (std::size_t i = 0; i < all_rows.size(); ++i) all_rows[i] = static_cast<std::int64_t>(i);
        const std::vector<std::int64_t> filter_ids = db.solve_log().ids_at_rows(by_id, all_rows);
        line(std::string("rows_") + f.name, static_cast<double>(filter_ids.size()), "rows");
        std::vector<std::int64_t> scattered;
        std::uniform_int_distribution<std::size_t> pick(0, filter_ids.size() - 1);
        while (scattered.size() < 1000) scattered.push_back(filter_ids[pick(rng)]);
        const std::size_t block_start = filter_ids.size() / 3;
        const std::vector<std::int64_t> block(filter_ids.begin() + static_cast<std::ptrdiff_t>(block_start),
                                              filter_ids.begin() + static_cast<std::ptrdiff_t>(block_start + 1000));

        for (int column = 0; column < SOLVE_COLUMN_COUNT; ++column) {
            for (const bool descending : {true, false}) {
                const SolveLogOrder order{static_cast<SolveColumn>(column), descending};
                const std::string name =
                    std::string(f.name) + "_" + COLUMN_NAMES[column] + (descending ? "_desc" : "_asc");
                if (!wanted(name)) continue;
                SolveLogIndex index;
                line(name + "_index", ms_of([&] { index = db.solve_log().index(f.filter, order); }), "ms");
                line(name + "_index_memory", static_cast<double>(index_bytes(index)) / 1024.0, "KiB");

                // Offsets at every tenth of the list, the last page, and 20 at random.
                std::vector<std::int64_t> offsets;
                for (int tenth = 0; tenth < 10; ++tenth) offsets.push_back(index.count * tenth / 10);
                offsets.push_back(std::max<std::int64_t>(0, index.count - 100));
                std::uniform_int_distribution<std::int64_t> any(0, index.count - 1);
                for (int i = 0; i < 20; ++i) offsets.push_back(any(rng));
                std::vector<double> times;
                for (const std::int64_t offset : offsets) {
                    std::size_t got = 0;
                    times.push_back(ms_of([&] { got = db.solve_log().page(index, offset, 100).size(); }));
                    if (got == 0) return 1;
                }
                std::sort(times.begin(), times.end());
                line(name + "_page_max", times.back(), "ms");
                line(name + "_page_median", times[times.size() / 2], "ms");

                line(name + "_ids_at_rows_0_and_5000",
                     ms_of([&] { db.solve_log().ids_at_rows(index, {0, 5000}); }), "ms");
                std::size_t found = 0;
                line(name + "_find_1000_scattered",
                     ms_of([&] { found = db.solve_log().find_rows(index, scattered).size(); }), "ms");
                if (found == 0) return 1;
                line(name + "_find_1000_consecutive",
                     ms_of([&] { found = db.solve_log().find_rows(index, block).size(); }), "ms");
                if (found != 1000) return 1;
            }
        }
    }

    // The model as the Stats tab builds it, then scrolled through in steps of a
    // screen (30 rows) from the top to the end: the cache never holds more than
    // 400 rows, so each step away from what it holds reads one page.
    std::unique_ptr<VirtualizedSolveTableModel> model;
    line("model_construct_cube3",
         ms_of([&] { model = std::make_unique<VirtualizedSolveTableModel>(db, std::nullopt, std::nullopt, 3); }),
         "ms");
    double worst_step = 0;
    std::size_t most_cached = 0;
    const int count = model->rowCount();
    const double scroll = ms_of([&] {
        for (int row = 0; row < count; row += count / 200) {
            const double step = ms_of([&] {
                for (int r = row; r < std::min(count, row + 30); ++r) model->data(model->index(r, 2));
            });
            worst_step = std::max(worst_step, step);
            most_cached = std::max(most_cached, model->cached_row_count());
        }
    });
    line("model_scroll_200_screens_cube3", scroll, "ms");
    line("model_scroll_worst_screen_cube3", worst_step, "ms");
    line("model_cache_most_rows", static_cast<double>(most_cached), "rows");
    line("model_sort_by_time_cube3", ms_of([&] { model->sort(2, Qt::AscendingOrder); }), "ms");
    return 0;
}
