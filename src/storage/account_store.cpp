/*
 * Keeps accounts, friend entries and registration times in SQLite, with each store method running
 * inside guarded() so that a database failure leaves as AccountStoreError. Opening the file
 * creates the tables and refreshes stored skeletons before the first lookup can happen. Names
 * arrive as typed and are turned into keys here: fold_case() for exact matches, the two skeletons
 * for look-alikes. Adding an account or changing a display name therefore writes the name and its
 * derived columns in one statement. Friend entries refer to accounts by folded user id, so that
 * key has to be derived the same way everywhere.
 */
#include "storage/account_store.h"

#include "storage/account_names.h"

#include <QString>

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>
#include <SQLiteCpp/Transaction.h>

#include <array>
#include <chrono>

namespace korvane {

namespace {

// Seconds since the epoch with their fraction, from the wall clock. A clock that is set back can
// give a later entry an earlier time.
double now_seconds() {
    using namespace std::chrono;
    return duration_cast<duration<double>>(system_clock::now().time_since_epoch()).count();
}

// Runs the callable and passes its result on, turning only SQLite::Exception into
// AccountStoreError. Calls may nest, as add() does through the look-alike lookups: an inner
// AccountStoreError is not an SQLite::Exception and passes the outer level unchanged.
template <typename F>
auto guarded(F&& f) {
    try {
        return f();
    } catch (const SQLite::Exception& e) {
        throw AccountStoreError(e.what());
    }
}

// Needs a statement that stands on a row and selects user_id, display_name and password_record in
// exactly this order, since the columns are read by position.
Account read_account(SQLite::Statement& q) {
    return {q.getColumn(0).getString(), q.getColumn(1).getString(), q.getColumn(2).getString()};
}

}  // namespace

// Defined here so that the header needs no SQLiteCpp types. Constructing it opens the file, or
// creates it when it does not exist.
struct AccountStore::Impl {
    explicit Impl(const std::string& path) : db(path, SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE) {}
    SQLite::Database db;
};

namespace {

bool has_column(SQLite::Database& db, const char* table, const char* column) {
    SQLite::Statement q(db, std::string("PRAGMA table_info(") + table + ")");
    while (q.executeStep())
        if (q.getColumn(1).getString() == column) return true;
    return false;
}

// These names are spliced into ALTER TABLE and CREATE INDEX, and they must match the columns of
// the CREATE TABLE in the constructor and of the UPDATE below.
constexpr const char* SKELETON_COLUMNS[] = {"user_skeleton", "name_skeleton", "user_written_skeleton",
                                            "name_written_skeleton"};

// Files from before the look-alike check get the skeleton columns, filled from each row's
// names; so do rows whose skeletons were made with other Unicode data or another rule, and
// rows that a server without some of the columns added.
void bring_skeletons_up_to_date(SQLite::Database& db) {
    // An added column starts as NULL in the rows already there, and NULL is what marks a row for
    // filling when the version has not changed.
    for (const char* column : SKELETON_COLUMNS)
        if (!has_column(db, "accounts", column)) db.exec(std::string("ALTER TABLE accounts ADD COLUMN ") + column + " TEXT");
    const std::string version = name_skeleton_version();
    std::string stored;
    {
        SQLite::Statement q(db, "SELECT value FROM account_meta WHERE key = 'skeleton_version'");
        if (q.executeStep()) stored = q.getColumn(0).getString();
    }
    // With an unchanged version only rows lacking a skeleton are read; with a changed one all rows
    // are, since a filled skeleton may no longer compare with a newly made one.
    const std::string which = stored == version
                                  ? "SELECT user_key, user_id, display_name FROM accounts"
                                    " WHERE user_skeleton IS NULL OR name_skeleton IS NULL"
                                    " OR user_written_skeleton IS NULL OR name_written_skeleton IS NULL"
                                  : "SELECT user_key, user_id, display_name FROM accounts";
    // The rows are copied out before the first update. Updating the table while the SELECT still
    // steps through it would change the very columns its WHERE clause tests.
    std::vector<std::array<std::string, 3>> rows;
    {
        SQLite::Statement q(db, which);
        while (q.executeStep())
            rows.push_back({q.getColumn(0).getString(), q.getColumn(1).getString(), q.getColumn(2).getString()});
    }
    SQLite::Statement u(db,
                        "UPDATE accounts SET user_skeleton = ?, name_skeleton = ?, user_written_skeleton = ?,"
                        " name_written_skeleton = ? WHERE user_key = ?");
    for (const auto& row : rows) {
        u.bind(1, name_skeleton(row[1]));
        u.bind(2, name_skeleton(row[2]));
        u.bind(3, written_skeleton(row[1]));
        u.bind(4, written_skeleton(row[2]));
        u.bind(5, row[0]);
        u.exec();
        // A statement that has run must be reset before new values can be bound to it for the next
        // row.
        u.reset();
    }
    // Indexes come after the ALTER TABLE step, because in an older file the columns they name do
    // not exist before it.
    for (const char* column : SKELETON_COLUMNS)
        db.exec(std::string("CREATE INDEX IF NOT EXISTS accounts_by_") + column + " ON accounts(" + column + ")");
    // The version is stored in the caller's transaction along with the skeletons, so a failure
    // cannot leave a new version beside old skeletons.
    SQLite::Statement m(db, "INSERT OR REPLACE INTO account_meta (key, value) VALUES ('skeleton_version', ?)");
    m.bind(1, version);
    m.exec();
}

// Which columns one kind of name (user ids or display names) is compared in.
struct NameColumns {
    // The column of the case-folded name, compared with fold_case() of the text.
    const char* key;
    // The column compared with name_skeleton(), where case is folded before the look-alike
    // mapping.
    const char* skeleton;
    // The column compared with written_skeleton(), where case is folded after the mapping, so a
    // capital counts by its own shape.
    const char* written;
};
constexpr NameColumns USER_COLUMNS{"user_key", "user_skeleton", "user_written_skeleton"};
constexpr NameColumns NAME_COLUMNS{"name_key", "name_skeleton", "name_written_skeleton"};

// The account whose name of this kind is the text in any case or looks like it, other
// than `except` (a user key).
std::optional<Account> find_alike(SQLite::Database& db, const NameColumns& columns, std::string_view text,
                                  const std::string& except) {
    // Only the column names are spliced in, and they come from the two constants above; texts are
    // bound. One match of the three is enough: "Alice" written with a Cyrillic a misses the folded
    // key of the Latin "Alice" but meets its skeleton. Without an ORDER BY, which of several
    // matching accounts comes back is not defined.
    SQLite::Statement q(db, std::string("SELECT user_id, display_name, password_record FROM accounts WHERE (") +
                                columns.key + " = ? OR " + columns.skeleton + " = ? OR " + columns.written +
                                " = ?) AND user_key <> ? LIMIT 1");
    q.bind(1, fold_case(text));
    q.bind(2, name_skeleton(text));
    q.bind(3, written_skeleton(text));
    // Compared with user_key for both kinds of name, since that column identifies the account
    // whichever name is searched.
    q.bind(4, except);
    if (!q.executeStep()) return std::nullopt;
    return read_account(q);
}

}  // namespace

// "ALICE" and "Alice" both give "alice". Nothing is normalised here, so a composed and a
// decomposed "é" keep different keys, which is why find() has a second step. Stored user_key and
// name_key values come from this function; changing its result would cut existing accounts and
// friend entries off from their lookups.
std::string fold_case(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())).toCaseFolded().toStdString();
}

AccountStore::AccountStore(const std::string& path) {
    guarded([&] {
        _impl = std::make_unique<Impl>(path);
        SQLite::Database& db = _impl->db;
        db.exec("PRAGMA journal_mode=WAL");
        db.exec("PRAGMA synchronous=NORMAL");
        // A statement that meets another connection's lock waits up to 5000 ms before it fails as
        // busy.
        db.setBusyTimeout(5000);
        // Tables, indexes and refreshed skeletons are committed together, so an opening that fails
        // halfway leaves the schema and rows as they were.
        SQLite::Transaction t(db);
        // An accounts table that exists already is left untouched by this statement, whatever its
        // columns; the missing ones are added by bring_skeletons_up_to_date().
        db.exec(
            "CREATE TABLE IF NOT EXISTS accounts ("
            " user_key TEXT PRIMARY KEY,"
            " user_id TEXT NOT NULL,"
            " name_key TEXT NOT NULL UNIQUE,"
            " display_name TEXT NOT NULL,"
            " password_record TEXT NOT NULL,"
            " created_at REAL NOT NULL,"
            " user_skeleton TEXT,"
            " name_skeleton TEXT,"
            " user_written_skeleton TEXT,"
            " name_written_skeleton TEXT)");
        // No foreign key ties these entries to accounts, so remove() has to delete them itself.
        // The primary key allows one entry per pair and direction.
        db.exec(
            "CREATE TABLE IF NOT EXISTS friends ("
            " user_key TEXT NOT NULL,"
            " friend_key TEXT NOT NULL,"
            " added_at REAL NOT NULL,"
            " PRIMARY KEY (user_key, friend_key))");
        // The primary key begins with user_key and cannot serve a search by friend_key alone, as
        // followers_of() makes it.
        db.exec("CREATE INDEX IF NOT EXISTS friends_by_friend ON friends(friend_key)");
        // Has to exist before bring_skeletons_up_to_date() reads the stored version from it.
        db.exec("CREATE TABLE IF NOT EXISTS account_meta (key TEXT PRIMARY KEY, value TEXT NOT NULL)");
        // Added by a later server; an older one leaves it alone.
        db.exec("CREATE TABLE IF NOT EXISTS registrations (address_key TEXT NOT NULL, registered_at REAL NOT NULL)");
        // Address first, then time: registrations_since() fixes the address and takes a range of
        // times, which this order answers from one stretch of the index.
        db.exec("CREATE INDEX IF NOT EXISTS registrations_by_address ON registrations(address_key, registered_at)");
        bring_skeletons_up_to_date(db);
        t.commit();
        return 0;
    });
}

// Defaulted here because destroying the unique_ptr needs the complete Impl.
AccountStore::~AccountStore() = default;

// Tries the primary key first and, only when that misses, compares normalised forms among the
// accounts with the same skeleton.
std::optional<Account> AccountStore::find(std::string_view user_id) {
    return guarded([&]() -> std::optional<Account> {
        SQLite::Statement q(_impl->db, "SELECT user_id, display_name, password_record FROM accounts WHERE user_key = ?");
        q.bind(1, fold_case(user_id));
        if (q.executeStep()) return read_account(q);
        // An id stored before ids were normalised may be another form of the same text (a
        // decomposed "é"); its skeleton is the same, so the index finds the few candidates.
        const std::string wanted = fold_case(nfc_name(user_id));
        SQLite::Statement alike(_impl->db,
                                "SELECT user_id, display_name, password_record FROM accounts WHERE user_skeleton = ?");
        alike.bind(1, name_skeleton(user_id));
        while (alike.executeStep()) {
            Account a = read_account(alike);
            // Sharing a skeleton is not enough to be this user: an id with a Cyrillic a is a
            // candidate for "alice", but its normalised text differs and it is passed over.
            // Dropping this test would turn a lookup into a look-alike match.
            if (fold_case(nfc_name(a.user_id)) == wanted) return a;
        }
        return std::nullopt;
    });
}

// Matches the folded name only; unlike find() it does not try other normalisation forms.
std::optional<Account> AccountStore::find_by_display_name(std::string_view display_name) {
    return guarded([&]() -> std::optional<Account> {
        SQLite::Statement q(_impl->db, "SELECT user_id, display_name, password_record FROM accounts WHERE name_key = ?");
        q.bind(1, fold_case(display_name));
        if (!q.executeStep()) return std::nullopt;
        return read_account(q);
    });
}

std::optional<Account> AccountStore::find_look_alike_user(std::string_view user_id) {
    return guarded([&] { return find_alike(_impl->db, USER_COLUMNS, user_id, std::string()); });
}

std::optional<Account> AccountStore::find_look_alike_name(std::string_view display_name) {
    return guarded([&] { return find_alike(_impl->db, NAME_COLUMNS, display_name, std::string()); });
}

// The look-alike checks use the same connection and so run inside this transaction, next to the
// insert they guard. A refusal returns without commit, and the Transaction rolls back when it is
// destroyed. The user id is checked first, so a request that collides on both reports USER_EXISTS.
AccountStore::AddResult AccountStore::add(const Account& account, const std::optional<Registration>& registration) {
    return guarded([&] {
        SQLite::Transaction t(_impl->db);
        if (find_look_alike_user(account.user_id)) return AddResult::USER_EXISTS;
        if (find_look_alike_name(account.display_name)) return AddResult::NAME_TAKEN;
        SQLite::Statement q(_impl->db,
                            "INSERT INTO accounts (user_key, user_id, name_key, display_name, password_record, created_at,"
                            " user_skeleton, name_skeleton, user_written_skeleton, name_written_skeleton)"
                            " VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
        q.bind(1, fold_case(account.user_id));
        q.bind(2, account.user_id);
        q.bind(3, fold_case(account.display_name));
        q.bind(4, account.display_name);
        q.bind(5, account.password_record);
        q.bind(6, now_seconds());
        q.bind(7, name_skeleton(account.user_id));
        q.bind(8, name_skeleton(account.display_name));
        q.bind(9, written_skeleton(account.user_id));
        q.bind(10, written_skeleton(account.display_name));
        q.exec();
        // A failure here also undoes the account, since nothing has been committed yet.
        if (registration) {
            SQLite::Statement r(_impl->db, "INSERT INTO registrations (address_key, registered_at) VALUES (?, ?)");
            r.bind(1, registration->address_key);
            r.bind(2, registration->at_seconds);
            r.exec();
        }
        t.commit();
        return AddResult::ADDED;
    });
}

// The user's own account is left out of the search, so "Bob" can become "BOB" although both share
// a key. True means that the name was free; a user id without an account changes no row.
bool AccountStore::set_display_name(std::string_view user_id, std::string_view display_name) {
    return guarded([&] {
        SQLite::Transaction t(_impl->db);
        if (find_alike(_impl->db, NAME_COLUMNS, display_name, fold_case(user_id))) return false;
        SQLite::Statement q(_impl->db,
                            "UPDATE accounts SET display_name = ?, name_key = ?, name_skeleton = ?,"
                            " name_written_skeleton = ? WHERE user_key = ?");
        q.bind(1, std::string(display_name));
        q.bind(2, fold_case(display_name));
        q.bind(3, name_skeleton(display_name));
        q.bind(4, written_skeleton(display_name));
        q.bind(5, fold_case(user_id));
        q.exec();
        t.commit();
        return true;
    });
}

void AccountStore::set_password_record(std::string_view user_id, std::string_view record) {
    guarded([&] {
        SQLite::Statement q(_impl->db, "UPDATE accounts SET password_record = ? WHERE user_key = ?");
        q.bind(1, std::string(record));
        q.bind(2, fold_case(user_id));
        q.exec();
        return 0;
    });
}

// The account and its friend entries go in one transaction, so no entry outlives its account if a
// step fails. Rows in registrations are not touched.
void AccountStore::remove(std::string_view user_id) {
    guarded([&] {
        const std::string key = fold_case(user_id);
        SQLite::Transaction t(_impl->db);
        SQLite::Statement a(_impl->db, "DELETE FROM accounts WHERE user_key = ?");
        a.bind(1, key);
        a.exec();
        SQLite::Statement f(_impl->db, "DELETE FROM friends WHERE user_key = ? OR friend_key = ?");
        f.bind(1, key);
        f.bind(2, key);
        f.exec();
        t.commit();
        return 0;
    });
}

// The join returns ids as they were stored, not the folded keys, and leaves out entries whose
// friend has no account. Entries with equal times keep their order of insertion through the rowid.
std::vector<std::string> AccountStore::friends_of(std::string_view user_id) {
    return guarded([&] {
        std::vector<std::string> out;
        SQLite::Statement q(_impl->db,
                            "SELECT a.user_id FROM friends f JOIN accounts a ON a.user_key = f.friend_key"
                            " WHERE f.user_key = ? ORDER BY f.added_at, f.rowid");
        q.bind(1, fold_case(user_id));
        while (q.executeStep()) out.push_back(q.getColumn(0).getString());
        return out;
    });
}

// Shares its join and its ORDER BY with friends_of(); change them in both or the two lists no
// longer line up.
std::vector<FriendAccount> AccountStore::friend_accounts(std::string_view user_id) {
    return guarded([&] {
        std::vector<FriendAccount> out;
        SQLite::Statement q(_impl->db,
                            "SELECT a.user_id, a.display_name FROM friends f JOIN accounts a ON a.user_key = f.friend_key"
                            " WHERE f.user_key = ? ORDER BY f.added_at, f.rowid");
        q.bind(1, fold_case(user_id));
        while (q.executeStep()) out.push_back({q.getColumn(0).getString(), q.getColumn(1).getString()});
        return out;
    });
}

// The same join in the other direction; without an ORDER BY the order of the result is not
// defined.
std::vector<std::string> AccountStore::followers_of(std::string_view user_id) {
    return guarded([&] {
        std::vector<std::string> out;
        SQLite::Statement q(_impl->db,
                            "SELECT a.user_id FROM friends f JOIN accounts a ON a.user_key = f.user_key"
                            " WHERE f.friend_key = ?");
        q.bind(1, fold_case(user_id));
        while (q.executeStep()) out.push_back(q.getColumn(0).getString());
        return out;
    });
}

// An entry that exists is ignored and keeps its first added_at, so its place in the list stays.
// exec() gives the number of changed rows: 1 for a new entry, 0 for a repeated one. Neither id is
// checked against accounts.
bool AccountStore::add_friend(std::string_view user_id, std::string_view friend_id) {
    return guarded([&] {
        SQLite::Statement q(_impl->db, "INSERT OR IGNORE INTO friends (user_key, friend_key, added_at) VALUES (?, ?, ?)");
        q.bind(1, fold_case(user_id));
        q.bind(2, fold_case(friend_id));
        q.bind(3, now_seconds());
        return q.exec() > 0;
    });
}

bool AccountStore::remove_friend(std::string_view user_id, std::string_view friend_id) {
    return guarded([&] {
        SQLite::Statement q(_impl->db, "DELETE FROM friends WHERE user_key = ? AND friend_key = ?");
        q.bind(1, fold_case(user_id));
        q.bind(2, fold_case(friend_id));
        return q.exec() > 0;
    });
}

// Counts entries without joining accounts, so one whose friend has no account counts here although
// friends_of() leaves it out.
int AccountStore::friend_count(std::string_view user_id) {
    return guarded([&] {
        SQLite::Statement q(_impl->db, "SELECT COUNT(*) FROM friends WHERE user_key = ?");
        q.bind(1, fold_case(user_id));
        // A COUNT without GROUP BY yields exactly one row, so the step needs no test.
        q.executeStep();
        return q.getColumn(0).getInt();
    });
}

int AccountStore::account_count() {
    return guarded([&] {
        SQLite::Statement q(_impl->db, "SELECT COUNT(*) FROM accounts");
        q.executeStep();
        return q.getColumn(0).getInt();
    });
}

// The lower bound is inclusive and complements the strict one in forget_registrations_before():
// with 100 given to both, a registration at 100 is counted and also kept.
int AccountStore::registrations_since(std::string_view address_key, double since_seconds) {
    return guarded([&] {
        SQLite::Statement q(_impl->db, "SELECT COUNT(*) FROM registrations WHERE address_key = ? AND registered_at >= ?");
        q.bind(1, std::string(address_key));
        q.bind(2, since_seconds);
        q.executeStep();
        return q.getColumn(0).getInt();
    });
}

void AccountStore::forget_registrations_before(double seconds) {
    guarded([&] {
        SQLite::Statement q(_impl->db, "DELETE FROM registrations WHERE registered_at < ?");
        q.bind(1, seconds);
        q.exec();
        return 0;
    });
}

}  // namespace korvane
