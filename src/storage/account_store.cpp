#include "storage/account_store.h"

#include <QString>

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>
#include <SQLiteCpp/Transaction.h>

#include <chrono>

namespace korvane {

namespace {

double now_seconds() {
    using namespace std::chrono;
    return duration_cast<duration<double>>(system_clock::now().time_since_epoch()).count();
}

template <typename F>
auto guarded(F&& f) {
    try {
        return f();
    } catch (const SQLite::Exception& e) {
        throw AccountStoreError(e.what());
    }
}

Account read_account(SQLite::Statement& q) {
    return {q.getColumn(0).getString(), q.getColumn(1).getString(), q.getColumn(2).getString()};
}

}  // namespace

std::string fold_case(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())).toCaseFolded().toStdString();
}

AccountStore::AccountStore(const std::string& path) {
    guarded([&] {
        _db = std::make_unique<SQLite::Database>(path, SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
        _db->exec("PRAGMA journal_mode=WAL");
        _db->exec("PRAGMA synchronous=NORMAL");
        _db->setBusyTimeout(5000);
        SQLite::Transaction t(*_db);
        _db->exec(
            "CREATE TABLE IF NOT EXISTS accounts ("
            " user_key TEXT PRIMARY KEY,"
            " user_id TEXT NOT NULL,"
            " name_key TEXT NOT NULL UNIQUE,"
            " display_name TEXT NOT NULL,"
            " password_record TEXT NOT NULL,"
            " created_at REAL NOT NULL)");
        _db->exec(
            "CREATE TABLE IF NOT EXISTS friends ("
            " user_key TEXT NOT NULL,"
            " friend_key TEXT NOT NULL,"
            " added_at REAL NOT NULL,"
            " PRIMARY KEY (user_key, friend_key))");
        _db->exec("CREATE INDEX IF NOT EXISTS friends_by_friend ON friends(friend_key)");
        t.commit();
        return 0;
    });
}

AccountStore::~AccountStore() = default;

std::optional<Account> AccountStore::find(std::string_view user_id) {
    return guarded([&]() -> std::optional<Account> {
        SQLite::Statement q(*_db, "SELECT user_id, display_name, password_record FROM accounts WHERE user_key = ?");
        q.bind(1, fold_case(user_id));
        if (!q.executeStep()) return std::nullopt;
        return read_account(q);
    });
}

std::optional<Account> AccountStore::find_by_display_name(std::string_view display_name) {
    return guarded([&]() -> std::optional<Account> {
        SQLite::Statement q(*_db, "SELECT user_id, display_name, password_record FROM accounts WHERE name_key = ?");
        q.bind(1, fold_case(display_name));
        if (!q.executeStep()) return std::nullopt;
        return read_account(q);
    });
}

AccountStore::AddResult AccountStore::add(const Account& account) {
    return guarded([&] {
        SQLite::Transaction t(*_db);
        if (find(account.user_id)) return AddResult::USER_EXISTS;
        if (find_by_display_name(account.display_name)) return AddResult::NAME_TAKEN;
        SQLite::Statement q(*_db,
                            "INSERT INTO accounts (user_key, user_id, name_key, display_name, password_record, created_at)"
                            " VALUES (?, ?, ?, ?, ?, ?)");
        q.bind(1, fold_case(account.user_id));
        q.bind(2, account.user_id);
        q.bind(3, fold_case(account.display_name));
        q.bind(4, account.display_name);
        q.bind(5, account.password_record);
        q.bind(6, now_seconds());
        q.exec();
        t.commit();
        return AddResult::ADDED;
    });
}

bool AccountStore::set_display_name(std::string_view user_id, std::string_view display_name) {
    return guarded([&] {
        SQLite::Transaction t(*_db);
        const auto holder = find_by_display_name(display_name);
        if (holder && fold_case(holder->user_id) != fold_case(user_id)) return false;
        SQLite::Statement q(*_db, "UPDATE accounts SET display_name = ?, name_key = ? WHERE user_key = ?");
        q.bind(1, std::string(display_name));
        q.bind(2, fold_case(display_name));
        q.bind(3, fold_case(user_id));
        q.exec();
        t.commit();
        return true;
    });
}

void AccountStore::set_password_record(std::string_view user_id, std::string_view record) {
    guarded([&] {
        SQLite::Statement q(*_db, "UPDATE accounts SET password_record = ? WHERE user_key = ?");
        q.bind(1, std::string(record));
        q.bind(2, fold_case(user_id));
        q.exec();
        return 0;
    });
}

void AccountStore::remove(std::string_view user_id) {
    guarded([&] {
        const std::string key = fold_case(user_id);
        SQLite::Transaction t(*_db);
        SQLite::Statement a(*_db, "DELETE FROM accounts WHERE user_key = ?");
        a.bind(1, key);
        a.exec();
        SQLite::Statement f(*_db, "DELETE FROM friends WHERE user_key = ? OR friend_key = ?");
        f.bind(1, key);
        f.bind(2, key);
        f.exec();
        t.commit();
        return 0;
    });
}

std::vector<std::string> AccountStore::friends_of(std::string_view user_id) {
    return guarded([&] {
        std::vector<std::string> out;
        SQLite::Statement q(*_db,
                            "SELECT a.user_id FROM friends f JOIN accounts a ON a.user_key = f.friend_key"
                            " WHERE f.user_key = ? ORDER BY f.added_at, f.rowid");
        q.bind(1, fold_case(user_id));
        while (q.executeStep()) out.push_back(q.getColumn(0).getString());
        return out;
    });
}

std::vector<std::string> AccountStore::followers_of(std::string_view user_id) {
    return guarded([&] {
        std::vector<std::string> out;
        SQLite::Statement q(*_db,
                            "SELECT a.user_id FROM friends f JOIN accounts a ON a.user_key = f.user_key"
                            " WHERE f.friend_key = ?");
        q.bind(1, fold_case(user_id));
        while (q.executeStep()) out.push_back(q.getColumn(0).getString());
        return out;
    });
}

bool AccountStore::add_friend(std::string_view user_id, std::string_view friend_id) {
    return guarded([&] {
        SQLite::Statement q(*_db, "INSERT OR IGNORE INTO friends (user_key, friend_key, added_at) VALUES (?, ?, ?)");
        q.bind(1, fold_case(user_id));
        q.bind(2, fold_case(friend_id));
        q.bind(3, now_seconds());
        return q.exec() > 0;
    });
}

bool AccountStore::remove_friend(std::string_view user_id, std::string_view friend_id) {
    return guarded([&] {
        SQLite::Statement q(*_db, "DELETE FROM friends WHERE user_key = ? AND friend_key = ?");
        q.bind(1, fold_case(user_id));
        q.bind(2, fold_case(friend_id));
        return q.exec() > 0;
    });
}

int AccountStore::friend_count(std::string_view user_id) {
    return guarded([&] {
        SQLite::Statement q(*_db, "SELECT COUNT(*) FROM friends WHERE user_key = ?");
        q.bind(1, fold_case(user_id));
        q.executeStep();
        return q.getColumn(0).getInt();
    });
}

int AccountStore::account_count() {
    return guarded([&] {
        SQLite::Statement q(*_db, "SELECT COUNT(*) FROM accounts");
        q.executeStep();
        return q.getColumn(0).getInt();
    });
}

}  // namespace korvane
