// Reclaiming the unused space of a database file (the main window's clean-up).
#pragma once

#include <QString>

#include <vector>

namespace korvane {

class DatabaseManager;

// Bytes of a database file and of its "-wal" and "-shm" companions, each where it exists.
qint64 database_size_bytes(const QString& path);
// Megabytes (bytes / 1024 / 1024) with two decimals.
QString format_megabytes(qint64 bytes);

struct CleanupResult {
    bool ok = false;
    QString error;
    qint64 before_bytes = 0;
    qint64 after_bytes = 0;
};

// Reclaims unused space of a database file. First, for each of the program's
// own handles on it: waits for the checkpoint a bulk change left running, then
// commits and checkpoints the handle's GUI-thread connection (failures there
// are ignored; a closed handle is passed over). Then checkpoints and vacuums
// through a connection of its own. The handles stay open and usable. GUI thread only.
CleanupResult clean_database(const QString& path, const std::vector<DatabaseManager*>& own_handles,
                             int pause_ms = 100);

}  // namespace korvane
