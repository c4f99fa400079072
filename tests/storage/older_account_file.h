#pragma once

// An account file as a server of an older version left it (before the look-alike keys and
// before registrations were counted): the two tables of then, with these account rows.

#include <SQLiteCpp/Database.h>

#include <initializer_list>
#include <string>

namespace korvane::test {

inline void write_file_of_an_older_server(const std::string& path, std::initializer_list<const char*> account_rows) {
    SQLite::Database db(path, SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
    db.exec(
        "CREATE TABLE accounts (user_key TEXT PRIMARY KEY, user_id TEXT NOT NULL, name_key TEXT NOT NULL UNIQUE,"
        " display_name TEXT NOT NULL, password_record TEXT NOT NULL, created_at REAL NOT NULL)");
    db.exec(
        "CREATE TABLE friends (user_key TEXT NOT NULL, friend_key TEXT NOT NULL, added_at REAL NOT NULL,"
        " PRIMARY KEY (user_key, friend_key))");
    for (const char* row : account_rows) db.exec(std::string("INSERT INTO accounts VALUES ") + row);
}

}  // namespace korvane::test
