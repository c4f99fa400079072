// Solve CSV export and import over the timer file (layout in solve_csv.h).
#pragma once

#include "core/solve_data.h"

#include <QString>

#include <string>
#include <vector>

namespace korvane {

class Clock;
class ConnectionPool;
class WalCheckpointer;

// A database failure reaches the caller as DbError; a file that cannot be
// written or read is reported on the console here, with the neutral result.
class SolveCsvStore {
public:
    SolveCsvStore(ConnectionPool& connections, WalCheckpointer& checkpointer, const Clock& clock);

    // Writes every solve in id order, then the unsaved ones; false when the file
    // cannot be written.
    bool export_to_csv(const QString& file_name, const std::vector<SolveData>& unsaved = {});
    // Stores the file's solves in the session, all or none; returns how many
    // (0 for a file that cannot be read or holds nothing). A row without a date
    // is dated now by the clock.
    int import_from_csv(const QString& file_name, const std::string& session_name);

private:
    ConnectionPool& _connections;
    WalCheckpointer& _checkpointer;
    const Clock& _clock;
};

}  // namespace korvane
