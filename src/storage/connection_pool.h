// Storage-internal: the SQLite connections of one database handle
// (DatabaseManager::connection_pool). Only src/storage and the tests include
// this header; other folders reach the file through DatabaseManager's operations.
#pragma once

#include <QString>

#include <SQLiteCpp/Database.h>

#include <cstdint>
#include <memory>
#include <thread>

namespace korvane {

// The thread that constructs the pool (the GUI thread) owns `connection`;
// every other thread gets its own connection on its first call of `get`,
// closed when that thread ends.
class ConnectionPool {
public:
    // Opens the GUI-thread connection; throws DbError when the file cannot be opened.
    explicit ConnectionPool(QString db_filename);
    // Only the destroying thread's connection can be reached; other workers'
    // connections for this pool close when their threads end.
    ~ConnectionPool();
    ConnectionPool(const ConnectionPool&) = delete;
    ConnectionPool& operator=(const ConnectionPool&) = delete;

    // The GUI-thread connection, or null after close(). GUI thread only.
    SQLite::Database* connection() const { return _connection.get(); }
    // The calling thread's connection, opened on first use (and reopened on the
    // GUI thread after close()).
    SQLite::Database& get();
    // Closes the GUI-thread connection when called on the GUI thread, and the
    // calling thread's own connection when it has one.
    void close();
    bool is_gui_thread() const { return std::this_thread::get_id() == _gui_thread; }
    const QString& db_filename() const { return _db_filename; }

private:
    QString _db_filename;
    std::uint64_t _pool_id;  // key of this pool in the per-thread connection stores
    std::thread::id _gui_thread;
    std::unique_ptr<SQLite::Database> _connection;
};

// How long a connection waits for another one's write to end.
inline constexpr int BUSY_TIMEOUT_MS = 5000;

// Opens a connection the way every connection of the program is opened:
// WAL journal, synchronous NORMAL, busy time-out BUSY_TIMEOUT_MS. Throws DbError with the path.
std::unique_ptr<SQLite::Database> open_database_connection(const QString& path);

// Reads the database file through a memory map on `db` for the scope's
// lifetime and ends the map afterwards (connections are opened without one,
// see open_database_connection). For one large change that visits tens of
// thousands of scattered pages, such as a delete of many random solves: each
// page it reads is then a copy out of the map, with the kernel filling the
// map in blocks of pages, rather than a read call of its own. Declare it
// before the change's transaction, so that the map ends after the commit or
// rollback, when no statement of the connection holds a page of it.
class FileMapScope {
public:
    explicit FileMapScope(SQLite::Database& db);
    ~FileMapScope();
    FileMapScope(const FileMapScope&) = delete;
    FileMapScope& operator=(const FileMapScope&) = delete;

private:
    SQLite::Database& _db;
};

}  // namespace korvane
