// The grouped insert that bulk_insert_solves and the CSV import share.
#pragma once

#include "storage/solve_records.h"

#include <SQLiteCpp/Database.h>

#include <vector>

namespace korvane {

// Stores the rows in list order, so their ids follow the list. Runs inside the
// caller's transaction and throws on any failure; a failing row has then
// already rolled that transaction back, so the caller must not go on with it.
void insert_solve_rows(SQLite::Database& db, const std::vector<BulkSolveRow>& rows);

}  // namespace korvane
