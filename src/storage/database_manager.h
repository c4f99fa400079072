#pragma once

#include "storage/move_codec.h"

#include <QByteArray>
#include <QString>

#include <SQLiteCpp/SQLiteCpp.h>
#include <nlohmann/json.hpp>

#include <cstdint>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace korvane {

// A handle on one SQLite file of the program. The thread that constructs the
// handle (the GUI thread) owns `connection`; every other thread gets its own
// connection on its first call of `_get_connection`, closed when that thread ends.
class DatabaseManager {
public:
    // db_type: "timer", "replay", "algdb" or "all". An empty file name picks the
    // type's default file. Creates the tables and migrates older files; throws
    // DbError when the file cannot be opened or a table cannot be created.
    explicit DatabaseManager(const QString& db_filename = QString(), const std::string& db_type = "all");
    ~DatabaseManager();
    DatabaseManager(const DatabaseManager&) = delete;
    DatabaseManager& operator=(const DatabaseManager&) = delete;

    const std::string& db_type() const { return _db_type; }
    const QString& DB_FILENAME() const { return _db_filename; }

    // The GUI-thread connection, or null after close(). GUI thread only.
    SQLite::Database* connection() const { return _connection.get(); }
    // The calling thread's connection, opened on first use (and reopened on the
    // GUI thread after close()).
    SQLite::Database& _get_connection();
    // Closes the GUI-thread connection when called on the GUI thread, and the
    // calling thread's own connection when it has one.
    void close();

    // The stored move list codec (see move_codec.h).
    static QByteArray _encode_moves(const nlohmann::json& moves) { return encode_moves(moves); }
    static QByteArray _encode_moves(const std::vector<ReplayMove>& moves) { return encode_moves(moves); }
    static std::vector<ReplayMove> _decode_moves(const QByteArray& stored) { return decode_moves(stored); }
    static const std::map<std::string, int, std::less<>>& _MOVE_ID_MAP() { return move_id_map(); }
    static const std::array<std::string, 256>& _MOVE_ID_REVERSE() { return move_id_reverse(); }

    // Replay store operations (database_manager_replay.cpp)

private:
    std::unique_ptr<SQLite::Database> _open_connection() const;
    bool _is_gui_thread() const { return std::this_thread::get_id() == _gui_thread; }

    void _create_timer_tables(SQLite::Database& db);
    void _create_replay_tables(SQLite::Database& db);
    void _create_algdb_tables(SQLite::Database& db);
    void _migrate_legacy_moves(SQLite::Database& db);
    void _migrate_alg_unique(SQLite::Database& db);
    void _move_algdb_from_replay_file(SQLite::Database& db);

    std::string _db_type;
    QString _db_filename;
    std::uint64_t _handle_id;  // key of this handle in the per-thread connection stores
    std::thread::id _gui_thread;
    std::unique_ptr<SQLite::Database> _connection;
};

// Schema helpers shared by the storage sources.
bool table_exists(SQLite::Database& db, const std::string& table);
bool column_exists(SQLite::Database& db, const std::string& table, const std::string& column);
// Opens a connection the way every connection of the program is opened:
// WAL journal, synchronous NORMAL, busy time-out 5000 ms. Throws DbError with the path.
std::unique_ptr<SQLite::Database> open_database_connection(const QString& path);

}  // namespace korvane
