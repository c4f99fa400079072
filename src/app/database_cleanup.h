#pragma once

#include <QString>

#include <vector>

namespace SQLite {
class Database;
}

namespace korvane {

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

// Reclaims unused space of a database file: commits and checkpoints the program's own
// connections on it (failures there are ignored), then checkpoints and vacuums through a
// connection of its own. The given connections stay open and usable.
CleanupResult clean_database(const QString& path, const std::vector<SQLite::Database*>& own_connections,
                             int pause_ms = 100);

}  // namespace korvane
