// Solve CSV export and import over the timer file (layout in solve_csv.h).
#pragma once

#include "core/solve_data.h"
#include "storage/solve_csv_import.h"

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
    // (0 for a file that cannot be read or holds nothing). A row is dated now by
    // the clock only when the file has no date column.
    int import_from_csv(const QString& file_name, const std::string& session_name);
    // The same with the account of what was passed over. Runs on any thread
    // (through that thread's connection); `progress`, when given, is updated
    // as it goes, and its abort flag stops the import with nothing stored.
    CsvImportReport import_csv_file(const QString& file_name, const std::string& session_name,
                                    CsvImportProgress* progress = nullptr);

private:
    ConnectionPool& _connections;
    WalCheckpointer& _checkpointer;
    const Clock& _clock;
};

}  // namespace korvane
