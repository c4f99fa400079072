// The Stats tab's solve log over `solves`: row indexes, pages, the ids at
// given rows and the rows of given ids, under a filter and a sort order.
#pragma once

#include "core/solve_data.h"
#include "storage/solve_log_records.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace korvane {

class ConnectionPool;

// Every operation hands a database failure to its caller as DbError. The sort
// key of each column comes from a fixed table inside the store, chosen by the
// column's number; no caller text reaches the SQL.
//
// Paging. A row index of a key walked through its own index records the key
// and id of every stride-th row of the order, so a page is read from the
// anchor just before it: the query reads at most a stride plus the page,
// wherever the page lies, instead of stepping over every row before it as an
// OFFSET would. Any other order is listed whole (an id per row, see
// SolveLogPlan), and a page is read by its ids.
class SolveLogStore {
public:
    struct Tuning {
        std::int64_t stride = 32;
        // Past this many anchors every other one is dropped and the stride doubles.
        std::size_t max_anchors = 65536;
        // A Time listing of a filter without a period reads its rows in this
        // many parts at once (stretches of ids, each on a thread with a
        // connection of its own) where the file spans at least `min_parted_span` ids.
        std::size_t parts = 4;
        std::int64_t min_parted_span = 65536;
    };

    explicit SolveLogStore(ConnectionPool& connections) : SolveLogStore(connections, Tuning()) {}
    SolveLogStore(ConnectionPool& connections, Tuning tuning);

    // Counts the rows of the filter and records the anchors of the order, in
    // one ordered read.
    SolveLogIndex index(const SolveLogFilter& filter, const SolveLogOrder& order);
    // The "#" index of the filter, made from its solves' ids as the caller has
    // just read them (every one, ascending) instead of from a read of the file:
    // the same index that index() makes for that order. Any other order is
    // made by index().
    SolveLogIndex index_of_ids(const SolveLogFilter& filter, const SolveLogOrder& order,
                               std::span<const std::int64_t> ids);
    // Rows [first_row, first_row + count) of the index's order; fewer at the end.
    std::vector<SolveData> page(const SolveLogIndex& index, std::int64_t first_row, std::int64_t count);
    // The ids at the given row numbers, in row order, from one query over the
    // rows between the smallest and the largest; rows outside the index are left out.
    std::vector<std::int64_t> ids_at_rows(const SolveLogIndex& index, const std::vector<std::int64_t>& rows);
    // The row number of each given id that lies under the index's filter,
    // sorted by row. Anchored: after a read of the ids' keys, one query numbers
    // the rows of the stretches of the order that hold the ids with
    // ROW_NUMBER() along the key's index (split only when the ids need more
    // bound values than one statement takes). Listed: one pass over the list.
    std::vector<SolveLogRow> find_rows(const SolveLogIndex& index, const std::vector<std::int64_t>& ids);

private:
    ConnectionPool& _connections;
    Tuning _tuning;
};

}  // namespace korvane
