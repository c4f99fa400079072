// The grouped insert that bulk_insert_solves and the CSV import share.
#pragma once

#include "storage/solve_records.h"

#include <SQLiteCpp/Database.h>

#include <cstddef>
#include <functional>
#include <vector>

namespace korvane {

// Stores the rows in list order, so their ids follow the list. Runs inside the
// caller's transaction and throws on any failure; a failing row has then
// already rolled that transaction back, so the caller must not go on with it.
// `after_group`, when given, is told the rows stored so far after each group;
// when it answers false the insert stops there and returns false, and the
// caller rolls its transaction back.
bool insert_solve_rows(SQLite::Database& db, const std::vector<BulkSolveRow>& rows,
                       const std::function<bool(std::size_t)>& after_group = {});

}  // namespace korvane
