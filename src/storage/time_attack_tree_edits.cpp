#include "storage/connection_pool.h"
#include "storage/sql_error.h"
#include "storage/time_attack_store.h"

#include <SQLiteCpp/SQLiteCpp.h>
#include <sqlite3.h>

#include <string>
#include <vector>

namespace korvane {

namespace {

// The id no session ever takes; the logs and children of one session wait there
// while the other session's move over.
constexpr std::int64_t PARKED_SESSION = -1;

// A log's size code as the tree groups it: a missing code is 3x3x3.
constexpr const char* GROUP_FILTER = "session_id = ? AND COALESCE(cube_size, 3) = ?";

int exec_bound(SQLite::Database& db, const std::string& sql, std::int64_t a, std::int64_t b) {
    SQLite::Statement q(db, sql);
    q.bind(1, a);
    q.bind(2, b);
    return q.exec();
}

void move_owner(SQLite::Database& db, const char* table, const char* column, std::int64_t from, std::int64_t to) {
    exec_bound(db, std::string("UPDATE ") + table + " SET " + column + " = ? WHERE " + column + " = ?", to, from);
}

// One stored value kept with its own type, so a date written back is the same double.
struct StoredValue {
    int type = SQLITE_NULL;
    std::int64_t integer = 0;
    double real = 0.0;
    std::string text;
};

StoredValue read_stored_value(const SQLite::Column& column) {
    StoredValue v;
    v.type = column.getType();
    if (v.type == SQLITE_INTEGER) v.integer = column.getInt64();
    if (v.type == SQLITE_FLOAT) v.real = column.getDouble();
    if (v.type == SQLITE_TEXT || v.type == SQLITE_BLOB) v.text = column.getString();
    return v;
}

void bind_stored_value(SQLite::Statement& q, int index, const StoredValue& v) {
    switch (v.type) {
        case SQLITE_INTEGER: q.bind(index, v.integer); break;
        case SQLITE_FLOAT: q.bind(index, v.real); break;
        case SQLITE_NULL: q.bind(index); break;
        default: q.bind(index, v.text);
    }
}

// Reads one column of both rows, then writes each the other's value. (An UPDATE whose
// subquery reads the same table sees the rows it has already changed, so the exchange
// cannot be one statement.) Nothing happens unless both rows exist.
void exchange_column(SQLite::Database& db, const char* table, const char* column, std::int64_t a, std::int64_t b) {
    SQLite::Statement read(db, std::string("SELECT ") + column + " FROM " + table + " WHERE id = ?");
    std::vector<StoredValue> values;
    for (std::int64_t id : {a, b}) {
        read.bind(1, id);
        if (!read.executeStep()) return;
        values.push_back(read_stored_value(read.getColumn(0)));
        read.reset();
    }
    SQLite::Statement write(db, std::string("UPDATE ") + table + " SET " + column + " = ? WHERE id = ?");
    for (int i = 0; i < 2; ++i) {
        bind_stored_value(write, 1, values[static_cast<std::size_t>(1 - i)]);
        write.bind(2, i == 0 ? a : b);
        write.exec();
        write.reset();
    }
}

// One UPDATE of a size group's logs (?1 session, ?2 size code, ?3 the new value) in its own
// transaction; the rows it changed.
int update_group_logs(ConnectionPool& connections, const char* sql, std::int64_t session_id, CubeSizeCode cube_size,
                      std::int64_t value) {
    return rethrow_as_db_error([&] {
        SQLite::Database& db = connections.get();
        SQLite::Transaction tx(db);
        SQLite::Statement q(db, sql);
        q.bind(1, session_id);
        q.bind(2, cube_size);
        q.bind(3, value);
        const int changed = q.exec();
        tx.commit();
        return changed;
    });
}

}  // namespace

void TimeAttackStore::swap_ta_log_dates(std::int64_t log_a, std::int64_t log_b) {
    rethrow_as_db_error([&] {
        SQLite::Database& db = _connections.get();
        SQLite::Transaction tx(db);
        exchange_column(db, "ta_logs", "date", log_a, log_b);
        tx.commit();
    });
}

void TimeAttackStore::swap_ta_sessions(std::int64_t session_a, std::int64_t session_b) {
    rethrow_as_db_error([&] {
        SQLite::Database& db = _connections.get();
        SQLite::Transaction tx(db);
        exchange_column(db, "ta_sessions", "name", session_a, session_b);
        for (const auto& [table, column] : {std::pair{"ta_logs", "session_id"}, std::pair{"ta_sessions", "parent_id"}}) {
            move_owner(db, table, column, session_a, PARKED_SESSION);
            move_owner(db, table, column, session_b, session_a);
            move_owner(db, table, column, PARKED_SESSION, session_b);
        }
        tx.commit();
    });
}

void TimeAttackStore::delete_ta_sessions(const std::vector<std::int64_t>& session_ids) {
    rethrow_as_db_error([&] {
        SQLite::Database& db = _connections.get();
        SQLite::Transaction tx(db);
        SQLite::Statement blobs(db, "DELETE FROM ta_replay_data WHERE log_id IN (SELECT id FROM ta_logs WHERE session_id = ?)");
        SQLite::Statement logs(db, "DELETE FROM ta_logs WHERE session_id = ?");
        SQLite::Statement session(db, "DELETE FROM ta_sessions WHERE id = ?");
        for (std::int64_t id : session_ids) {
            for (SQLite::Statement* q : {&blobs, &logs, &session}) {
                q->bind(1, id);
                q->exec();
                q->reset();
            }
        }
        tx.commit();
    });
}

void TimeAttackStore::delete_ta_log(std::int64_t log_id) {
    rethrow_as_db_error([&] {
        SQLite::Database& db = _connections.get();
        SQLite::Transaction tx(db);
        for (const char* sql : {"DELETE FROM ta_replay_data WHERE log_id = ?", "DELETE FROM ta_logs WHERE id = ?"}) {
            SQLite::Statement q(db, sql);
            q.bind(1, log_id);
            q.exec();
        }
        tx.commit();
    });
}

void TimeAttackStore::set_ta_log_cube_size(std::int64_t log_id, CubeSizeCode cube_size) {
    rethrow_as_db_error([&] {
        SQLite::Database& db = _connections.get();
        SQLite::Transaction tx(db);
        exec_bound(db, "UPDATE ta_logs SET cube_size = ? WHERE id = ?", cube_size, log_id);
        tx.commit();
    });
}

int TimeAttackStore::count_ta_group_logs(std::int64_t session_id, CubeSizeCode cube_size) {
    return rethrow_as_db_error([&] {
        SQLite::Statement q(_connections.get(), std::string("SELECT COUNT(*) FROM ta_logs WHERE ") + GROUP_FILTER);
        q.bind(1, session_id);
        q.bind(2, cube_size);
        q.executeStep();
        return q.getColumn(0).getInt();
    });
}

int TimeAttackStore::set_ta_group_cube_size(std::int64_t session_id, CubeSizeCode cube_size, CubeSizeCode new_size) {
    return update_group_logs(_connections, "UPDATE ta_logs SET cube_size = ?3 WHERE session_id = ?1 AND COALESCE(cube_size, 3) = ?2",
                             session_id, cube_size, new_size);
}

int TimeAttackStore::move_ta_group_logs(std::int64_t session_id, CubeSizeCode cube_size, std::int64_t target_session_id) {
    return update_group_logs(_connections, "UPDATE ta_logs SET session_id = ?3 WHERE session_id = ?1 AND COALESCE(cube_size, 3) = ?2",
                             session_id, cube_size, target_session_id);
}

int TimeAttackStore::delete_ta_group_logs(std::int64_t session_id, CubeSizeCode cube_size) {
    return rethrow_as_db_error([&] {
        SQLite::Database& db = _connections.get();
        SQLite::Transaction tx(db);
        SQLite::Statement blobs(db, std::string("DELETE FROM ta_replay_data WHERE log_id IN (SELECT id FROM ta_logs WHERE ") +
                                        GROUP_FILTER + ")");
        SQLite::Statement logs(db, std::string("DELETE FROM ta_logs WHERE ") + GROUP_FILTER);
        int removed = 0;
        for (SQLite::Statement* q : {&blobs, &logs}) {
            q->bind(1, session_id);
            q->bind(2, cube_size);
            removed = q->exec();
        }
        tx.commit();
        return removed;
    });
}

}  // namespace korvane
