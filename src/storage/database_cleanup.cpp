#include "storage/database_cleanup.h"

#include "storage/connection_pool.h"
#include "storage/database_manager.h"
#include "storage/wal_checkpointer.h"

#include <QFileInfo>
#include <QThread>

#include <SQLiteCpp/SQLiteCpp.h>
#include <sqlite3.h>

namespace korvane {

qint64 database_size_bytes(const QString& path) {
    qint64 total = 0;
    for (const char* suffix : {"", "-wal", "-shm"}) {
        QFileInfo info(path + QString::fromLatin1(suffix));
        if (info.exists()) total += info.size();
    }
    return total;
}

QString format_megabytes(qint64 bytes) {
    return QString::number(static_cast<double>(bytes) / 1024.0 / 1024.0, 'f', 2);
}

namespace {

void checkpoint_truncate(SQLite::Database& db) { db.exec("PRAGMA wal_checkpoint(TRUNCATE)"); }

SQLite::Database open_autocommit(const QString& path) {
    SQLite::Database db(path.toStdString(), SQLite::OPEN_READWRITE, 5000);
    return db;
}

}  // namespace

CleanupResult clean_database(const QString& path, const std::vector<DatabaseManager*>& own_handles, int pause_ms) {
    CleanupResult result;
    result.before_bytes = database_size_bytes(path);
    std::vector<SQLite::Database*> own_connections;
    for (DatabaseManager* handle : own_handles) {
        if (!handle || !handle->is_open()) continue;
        // A checkpoint a bulk change left running holds a connection too, and
        // would keep the log from being truncated.
        handle->wal_checkpointer().wait_idle();
        own_connections.push_back(handle->connection_pool().connection());
    }
    for (SQLite::Database* db : own_connections) {
        try {
            if (!sqlite3_get_autocommit(db->getHandle())) db->exec("COMMIT");
            checkpoint_truncate(*db);
        } catch (const std::exception&) {
            // Best effort: the vacuum below works on whatever was committed.
        }
    }
    if (pause_ms > 0) QThread::msleep(static_cast<unsigned long>(pause_ms));
    try {
        {
            SQLite::Database db = open_autocommit(path);
            checkpoint_truncate(db);
            db.exec("VACUUM");
        }
        const QFileInfo wal(path + QStringLiteral("-wal"));
        if (wal.exists() && wal.size() > 0) {
            SQLite::Database db = open_autocommit(path);
            checkpoint_truncate(db);
        }
    } catch (const std::exception& e) {
        result.error = QString::fromUtf8(e.what());
        return result;
    }
    result.after_bytes = database_size_bytes(path);
    result.ok = true;
    return result;
}

}  // namespace korvane
