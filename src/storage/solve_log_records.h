// What the Stats tab's solve log asks of the timer file: a filter, a sort
// order, and the row index that lets it read any page without walking the rows
// before it.
#pragma once

#include "core/big_block.h"
#include "core/codes.h"
#include "core/solve_columns.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace korvane {

// Each part is optional. An empty session and size 0 mean all, as in every
// other solve filter; a start of 0 or less and an infinite end leave that
// bound open.
struct SolveLogFilter {
    std::optional<std::string> session_name;
    std::optional<CubeSizeCode> cube_size;
    std::optional<double> start_ts;
    std::optional<double> end_ts;
    friend bool operator==(const SolveLogFilter&, const SolveLogFilter&) = default;
};

// Rows are listed by the column's key in this direction, then by id descending.
struct SolveLogOrder {
    SolveColumn column = SolveColumn::NUMBER;
    bool descending = true;
    friend bool operator==(const SolveLogOrder&, const SolveLogOrder&) = default;
};

// One stored sort-key value as SQLite holds it: null, integer, real or text.
using SolveLogValue = std::variant<std::monostate, std::int64_t, double, std::string>;

// The position of one row in the listed order: its key and its id.
struct SolveLogAnchor {
    SolveLogValue key;
    std::int64_t id = 0;
};

// How the page queries find their rows. KEY_RANGE walks the index of the sort
// key (or, for the id key, the filter's index) between two anchors; ID_LIST
// holds every row's id in list order, listed once when the index is made (by
// a walk along the key's index, or a sort in memory), and reads a page by its
// ids. Keys listed under a filter, and keys without an index of their own,
// take ID_LIST.
enum class SolveLogPlan { KEY_RANGE, ID_LIST };

// A listing of many rows lives in big blocks (see big_block.h).
template <typename T>
using ListingAllocator = BigBlockAllocator<T>;

using SolveLogIds = std::vector<std::int64_t, ListingAllocator<std::int64_t>>;

// The rows of one filter in one order, as counted when the index was made:
// under KEY_RANGE `anchors[i]` is the row at position i * stride, under
// ID_LIST `ids[i]` is the row at position i. The store reads these fields; a
// caller only keeps the index and hands it back. It describes the file as it
// was when made: after the solves change, make a new one.
struct SolveLogIndex {
    SolveLogFilter filter;
    SolveLogOrder order;
    std::int64_t count = 0;
    std::int64_t stride = 1;
    std::vector<SolveLogAnchor> anchors;
    SolveLogAnchor last;  // the last row of the list, which bounds the last stretch
    SolveLogPlan plan = SolveLogPlan::KEY_RANGE;
    SolveLogIds ids;
};

// A solve's row number in an index's order, with its id.
struct SolveLogRow {
    std::int64_t row = 0;
    std::int64_t id = 0;
    friend bool operator==(const SolveLogRow&, const SolveLogRow&) = default;
};

}  // namespace korvane
