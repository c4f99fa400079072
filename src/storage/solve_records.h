#pragma once

#include "core/codes.h"
#include "core/db_error.h"

#include <cstdint>
#include <functional>
#include <limits>
#include <optional>
#include <string>
#include <string_view>

namespace korvane {

// Aggregates of one solve filter. Final times: +2 adds 2000 ms, DNFs have none.
struct BasicStats {
    std::int64_t total = 0;  // rows of the filter, DNFs included
    std::optional<std::int64_t> best;
    std::optional<std::int64_t> worst;
    std::optional<double> mean;
    // The final time at position total / 2 of all solves with DNFs ranked slowest.
    std::optional<std::int64_t> median;
    std::optional<double> stddev;  // population form
    std::int64_t dnf_count = 0;
    std::int64_t max_id = 0;
    // The lowest id among the solves with the best and with the worst final
    // time: the solve behind each value, found on the same read.
    std::optional<std::int64_t> best_id;
    std::optional<std::int64_t> worst_id;
    friend bool operator==(const BasicStats&, const BasicStats&) = default;
};

// One row for bulk_insert_solves.
struct BulkSolveRow {
    double timestamp = 0.0;
    std::int64_t time_ms = 0;
    int penalty = 0;  // Penalty code
    std::string scramble;
    std::string session_name = "Main";
    CubeSizeCode cube_size = 3;
};

// One stored solve as a streaming read hands it over: the texts point into
// the read's current row and are valid only during the call.
struct SolveRowView {
    std::int64_t id = 0;
    double timestamp = 0.0;
    std::int64_t time_ms = 0;
    std::string_view scramble;
    int penalty = 0;  // Penalty code
    std::string_view session_name;
    CubeSizeCode cube_size = 3;
};

// One performance-graph row: raw time and penalty code. The statistics
// searches read solves in this form too: it is all a window needs.
struct SolveGraphRow {
    std::int64_t id = 0;
    std::int64_t time_ms = 0;
    int penalty = 0;
    friend bool operator==(const SolveGraphRow&, const SolveGraphRow&) = default;
};

// The (id, raw time, penalty) rows of a filter in id order, and their
// aggregates, taken on the same read.
struct SolveTimesWithStats {
    BasicStats stats;
    std::vector<SolveGraphRow> rows;
};

// One stats_cache row as the statistics thread reads it.
struct CachedStat {
    std::optional<std::int64_t> value;
    std::int64_t last_solve_id = 0;
    std::optional<std::int64_t> best_start_id;
    friend bool operator==(const CachedStat&, const CachedStat&) = default;
};

// Polled by the long reads of the statistics thread (every few thousand rows);
// returns true to stop the read.
using ReadAbortCheck = std::function<bool()>;

// Thrown by a read whose abort check asked it to stop. A DbError, so that a
// caller that handles only those still sees it.
class ReadAborted : public DbError {
public:
    ReadAborted() : DbError("read aborted") {}
};

inline constexpr double NO_END_TIME = std::numeric_limits<double>::infinity();

}  // namespace korvane
