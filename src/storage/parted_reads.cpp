#include "storage/parted_reads.h"

#include <SQLiteCpp/Statement.h>
#include <sqlite3.h>

#include <algorithm>

namespace korvane {

std::optional<std::pair<std::int64_t, std::int64_t>> solve_id_bounds(SQLite::Database& db) {
    // One subquery per end: SQLite reads a lone MIN or MAX from the end of the
    // table's b-tree, and answers the pair in one select by a walk of an index.
    SQLite::Statement ends(db, "SELECT (SELECT MIN(id) FROM solves), (SELECT MAX(id) FROM solves)");
    if (!ends.executeStep() || ends.getColumn(0).isNull()) return std::nullopt;
    return std::pair{ends.getColumn(0).getInt64(), ends.getColumn(1).getInt64()};
}

std::size_t parts_for_span(SQLite::Database& db, std::int64_t a, std::int64_t b, std::size_t parts,
                           std::int64_t min_span) {
    if (sqlite3_get_autocommit(db.getHandle()) == 0) return 1;
    const std::uint64_t apart = a <= b ? static_cast<std::uint64_t>(b) - static_cast<std::uint64_t>(a)
                                       : static_cast<std::uint64_t>(a) - static_cast<std::uint64_t>(b);
    // Ids spanned less one: a span of every 64-bit id does not overflow.
    if (apart < static_cast<std::uint64_t>(std::max<std::int64_t>(min_span, 1)) - 1) return 1;
    return std::max<std::size_t>(1, parts);
}

std::pair<std::int64_t, std::int64_t> id_part(std::int64_t low, std::int64_t high, std::size_t part,
                                              std::size_t parts) {
    const std::uint64_t span = static_cast<std::uint64_t>(high) - static_cast<std::uint64_t>(low) + 1;
    const std::uint64_t each = span / parts + (span % parts != 0);
    const std::uint64_t from = std::min<std::uint64_t>(span, each * part);
    const std::uint64_t to = std::min<std::uint64_t>(span, from + each);
    return {static_cast<std::int64_t>(static_cast<std::uint64_t>(low) + from),
            static_cast<std::int64_t>(static_cast<std::uint64_t>(low) + to) - 1};
}

}  // namespace korvane
