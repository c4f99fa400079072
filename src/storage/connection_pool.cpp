#include "storage/connection_pool.h"

#include "core/db_error.h"

#include <QDir>
#include <QFileInfo>

#include <sqlite3.h>

#include <atomic>
#include <string>
#include <unordered_map>

namespace korvane {

namespace {

std::atomic<std::uint64_t> next_pool_id{1};

// Connections of the threads other than a pool's GUI thread, keyed by pool id
// (never by address, so a new pool at a freed address cannot inherit one).
// Destroyed, and so closed, when the thread ends.
struct WorkerConnections {
    std::unordered_map<std::uint64_t, std::unique_ptr<SQLite::Database>> by_pool;
};
thread_local WorkerConnections worker_connections;

}  // namespace

std::unique_ptr<SQLite::Database> open_database_connection(const QString& path) {
    try {
        const QString folder = QFileInfo(path).absolutePath();
        if (!QDir().mkpath(folder)) throw DbError("cannot create the folder " + folder.toStdString());
        // Every connection serves one thread only (see ConnectionPool::get), so
        // SQLite need not lock it on each call: a long read makes several
        // calls per row, and those locks took a tenth of a million-row read.
        auto db = std::make_unique<SQLite::Database>(
            path.toStdString(), SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE | SQLite::OPEN_NOMUTEX, BUSY_TIMEOUT_MS);
        db->exec("PRAGMA journal_mode=WAL");
        db->exec("PRAGMA synchronous=NORMAL");
        // No memory map (set, should a build of SQLite default to one): pages
        // are read into SQLite's own page cache. A map makes every new
        // connection fault in each page of the file it reads once more, and
        // most long reads run on a new one (each statistics run's thread, the
        // session tabs' full load): on a million-row file those reads took two
        // to three times the CPU time with a 256 MiB map, and the mapped pages
        // counted in the program's resident memory. SQLite's default 2 MiB
        // cache serves bulk changes better than a larger one: a 64 MiB cache
        // made a 10,000-id delete about 40 % slower (fresh cache pages cost a
        // fault each) and sped up no read. A large change maps the file for
        // its own duration only (FileMapScope).
        db->exec("PRAGMA mmap_size=0");
        return db;
    } catch (const DbError& e) {
        throw DbError("cannot open database " + path.toStdString() + ": " + e.what());
    } catch (const std::exception& e) {
        throw DbError("cannot open database " + path.toStdString() + ": " + e.what());
    }
}

FileMapScope::FileMapScope(SQLite::Database& db) : _db(db) {
    // SQLite maps no more than the file's size, and no more than its build's
    // limit (2 GiB in Debian's) whatever is asked; pages past the map are read
    // as before.
    _db.exec("PRAGMA mmap_size=" + std::to_string(std::int64_t{1} << 40));
}

FileMapScope::~FileMapScope() {
    // Unmaps the file; cannot fail on an open connection, and a destructor may not throw.
    sqlite3_exec(_db.getHandle(), "PRAGMA mmap_size=0", nullptr, nullptr, nullptr);
}

ConnectionPool::ConnectionPool(QString db_filename)
    : _db_filename(std::move(db_filename)),
      _pool_id(next_pool_id.fetch_add(1)),
      _gui_thread(std::this_thread::get_id()),
      _connection(open_database_connection(_db_filename)) {}

ConnectionPool::~ConnectionPool() { worker_connections.by_pool.erase(_pool_id); }

SQLite::Database& ConnectionPool::get() {
    if (is_gui_thread()) {
        if (!_connection) _connection = open_database_connection(_db_filename);
        return *_connection;
    }
    auto& slot = worker_connections.by_pool[_pool_id];
    if (!slot) slot = open_database_connection(_db_filename);
    return *slot;
}

void ConnectionPool::close() {
    // A worker never touches the GUI thread's connection: that would race with it.
    if (is_gui_thread()) _connection.reset();
    worker_connections.by_pool.erase(_pool_id);
}

}  // namespace korvane
