/*
 * Stores algorithms in the alg_database table, each placed by cube size, method, category and
 * collection, and numbered by sort_order within that place. Single edits, the built-in set and
 * imported files share one insert column list but treat duplicates differently: alg_add() and
 * alg_update() throw AlgKeyConflict, while the bulk paths ignore the row. Colours pass through
 * colors_text() on the way in and stored_runs() on the way out, so that malformed data reads as no
 * colours. Work made of several statements runs in one transaction that rolls back unless its
 * commit is reached.
 */
#include "storage/algorithm_store.h"

#include "core/clock.h"
#include "core/json_line.h"
#include "storage/connection_pool.h"
#include "storage/sql_columns.h"
#include "storage/sql_error.h"

#include <SQLiteCpp/SQLiteCpp.h>
#include <sqlite3.h>

#include <limits>
#include <map>
#include <tuple>

namespace korvane {

namespace {

// Follows the table name in all three inserts. The callers bind by number, 1 for cube_size to 11
// for updated_at, so a change of order here has to be made in each of them.
const char* const INSERT_COLUMNS =
    "(cube_size, method, category, name, moves, colors_json, note, sort_order, collection_name, created_at, "
    "updated_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)";

// The stored form of an algorithm's colours: one-line JSON, NULL for none.
std::optional<std::string> colors_text(const MoveColorRuns& runs) {
    // An empty list becomes NULL rather than "[]", so that having no colours is written in one way
    // only.
    if (runs.empty()) return std::nullopt;
    return json_line(move_color_runs_to_json(runs));
}

// An absent list and an empty one are both stored as NULL. Where the difference matters, as in
// alg_update(), the caller has to test for absence itself.
std::optional<std::string> colors_text(const std::optional<MoveColorRuns>& runs) {
    if (!runs) return std::nullopt;
    return colors_text(*runs);
}

// A stored colours column as runs; absent when it is NULL or holds anything
// but [text, #RRGGBB] pairs.
std::optional<MoveColorRuns> stored_runs(const SQLite::Column& c) {
    if (c.isNull()) return std::nullopt;
    // The last argument turns parse exceptions off: broken JSON comes back as a discarded value
    // and costs the row its colours, not the whole read.
    const auto parsed = nlohmann::json::parse(c.getString(), nullptr, false);
    if (parsed.is_discarded()) return std::nullopt;
    return move_color_runs_from_json(parsed);
}

// Keeps NULL apart from 0, which getInt64() alone would not.
std::optional<std::int64_t> optional_int(const SQLite::Column& c) {
    if (c.isNull()) return std::nullopt;
    return c.getInt64();
}

// The number after the highest one in use; a category without numbers passes 0 and starts at 1.
// The largest value is refused because adding one to it would be signed overflow, which is
// undefined.
std::int64_t next_sort_order(std::int64_t highest) {
    if (highest == std::numeric_limits<std::int64_t>::max()) throw DbError("no sort order is left in the category");
    return highest + 1;
}

// Statements that may hit the table's key: that failure reads as AlgKeyConflict.
template <typename F>
auto guarding_key(F&& body) -> decltype(body()) {
    // Only SQLite errors are translated; a DbError thrown by the body, such as the one from
    // next_sort_order(), passes through as it is. AlgKeyConflict is itself a DbError, so a caller
    // that tells them apart has to catch it first.
    try {
        return body();
    } catch (const SQLite::Exception& e) {
        // The extended code is needed here: the primary one is the same for every constraint, so a
        // NOT NULL failure would read as a duplicate.
        if (e.getExtendedErrorCode() == SQLITE_CONSTRAINT_UNIQUE)
            throw AlgKeyConflict(std::string("the category already holds this algorithm: ") + e.what());
        throw DbError(e.what());
    }
}

using CategoryKey = std::tuple<std::string, std::string, std::string>;

// The pointer leads into the given object and is null when the key is missing. It holds only as
// long as that object lives and is not changed.
const AlgFileRecord* member(const AlgFileRecord& object, const char* key) {
    const auto it = object.find(key);
    return it == object.end() ? nullptr : &*it;
}

// Null both for a missing key and for a value that is not text; callers cannot tell the two apart.
const std::string* text_member(const AlgFileRecord& object, const char* key) {
    const AlgFileRecord* value = member(object, key);
    return value && value->is_string() ? &value->get_ref<const std::string&>() : nullptr;
}

// The values of one import record that go into a row.
struct ImportRow {
    // Name and moves are borrowed from the record to avoid copying them, so a row must not outlive
    // its record.
    const std::string* name = nullptr;
    const std::string* moves = nullptr;
    // Owned, because a record without a note still needs an empty one to store.
    std::string note;
    std::optional<std::string> colors_json;
};

// Absent when the record cannot be stored: name or moves missing or not text,
// a note that is not text.
std::optional<ImportRow> import_row(const AlgFileRecord& record) {
    ImportRow row;
    row.name = text_member(record, "name");
    row.moves = text_member(record, "moves");
    if (!row.name || !row.moves) return std::nullopt;
    // A missing note and a JSON null both leave the note empty; a number or an array refuses the
    // whole record.
    if (const AlgFileRecord* note = member(record, "note"); note && !note->is_null()) {
        if (!note->is_string()) return std::nullopt;
        row.note = note->get<std::string>();
    }
    // Colours come from outside: only [text, #RRGGBB] pairs are kept, so the
    // table and the colour dialog never meet anything else.
    if (const AlgFileRecord* colors = member(record, "colors"); colors && !colors->is_null()) {
        const std::optional<MoveColorRuns> runs = move_color_runs_from_json(*colors);
        // One pair that does not fit drops all colours of the record, but the record itself is
        // still imported.
        if (runs) row.colors_json = colors_text(*runs);
    }
    return row;
}

}  // namespace

AlgorithmStore::AlgorithmStore(ConnectionPool& connections, const Clock& clock)
    : _connections(connections), _clock(clock) {}

// Rows of equal sort order follow their ids. Rows whose sort order is NULL come first, as SQLite
// sorts NULL before any number.
std::vector<AlgRecord> AlgorithmStore::alg_get_all(const std::string& cube_size, const std::string& method,
                                                   const std::string& category,
                                                   const std::string& collection_name) {
    return rethrow_as_db_error([&] {
        SQLite::Statement q(_connections.get(),
                            "SELECT id, name, moves, colors_json, note, sort_order FROM alg_database "
                            "WHERE cube_size = ? AND method = ? AND category = ? AND collection_name = ? "
                            "ORDER BY sort_order, id");
        q.bind(1, cube_size);
        q.bind(2, method);
        q.bind(3, category);
        q.bind(4, collection_name);
        std::vector<AlgRecord> out;
        while (q.executeStep()) {
            AlgRecord r;
            r.id = q.getColumn(0).getInt64();
            r.name = text_or_empty(q.getColumn(1));
            r.moves = text_or_empty(q.getColumn(2));
            // Malformed colours and no colours look the same to the caller: both give an empty
            // list.
            r.colors = stored_runs(q.getColumn(3)).value_or(MoveColorRuns{});
            r.note = text_or_empty(q.getColumn(4));
            r.sort_order = optional_int(q.getColumn(5));
            out.push_back(std::move(r));
        }
        return out;
    });
}

// Appends the algorithm at the end of its category and returns its row id. Finding the highest
// number and inserting share one transaction, so a failed insert leaves nothing behind.
std::int64_t AlgorithmStore::alg_add(const std::string& cube_size, const std::string& method,
                                     const std::string& category, const std::string& name, const std::string& moves,
                                     const std::optional<MoveColorRuns>& colors, const std::string& note,
                                     const std::string& collection_name) {
    return guarding_key([&] {
        SQLite::Database& db = _connections.get();
        SQLite::Transaction tx(db);
        // MAX over an empty category still yields one row, holding NULL, so this stays 0 and the
        // first algorithm gets 1. With numbers 1, 2 and 5 the next one is 6: gaps are not filled.
        std::int64_t highest = 0;
        {
            SQLite::Statement q(db,
                                "SELECT MAX(sort_order) FROM alg_database WHERE cube_size = ? AND method = ? "
                                "AND category = ? AND collection_name = ?");
            q.bind(1, cube_size);
            q.bind(2, method);
            q.bind(3, category);
            q.bind(4, collection_name);
            if (q.executeStep() && !q.getColumn(0).isNull()) highest = q.getColumn(0).getInt64();
        }
        const double now = _clock.wall_seconds();
        SQLite::Statement insert(db, std::string("INSERT INTO alg_database ") + INSERT_COLUMNS);
        insert.bind(1, cube_size);
        insert.bind(2, method);
        insert.bind(3, category);
        insert.bind(4, name);
        insert.bind(5, moves);
        bind_optional(insert, 6, colors_text(colors));
        insert.bind(7, note);
        insert.bind(8, next_sort_order(highest));
        insert.bind(9, collection_name);
        insert.bind(10, now);
        insert.bind(11, now);
        insert.exec();
        // Read right after the insert, since the value belongs to the connection and the next
        // insert on it would replace it.
        const std::int64_t id = db.getLastInsertRowid();
        tx.commit();
        return id;
    });
}

// Changes only the fields that are present. The SQL text and the bindings are built by two runs of
// the same tests, which must stay in the same order: with name and note given, the parameters are
// 1 time, 2 name, 3 note and 4 id. An unknown id changes no row and raises no error.
void AlgorithmStore::alg_update(std::int64_t alg_id, const std::optional<std::string>& name,
                                const std::optional<std::string>& moves, const std::optional<MoveColorRuns>& colors,
                                const std::optional<std::string>& note) {
    guarding_key([&] {
        // Starting with updated_at keeps the SET list from being empty and lets each further field
        // begin with a comma. A call without any field only renews the time.
        std::string sql = "UPDATE alg_database SET updated_at = ?";
        if (name) sql += ", name = ?";
        if (moves) sql += ", moves = ?";
        if (colors) sql += ", colors_json = ?";
        if (note) sql += ", note = ?";
        sql += " WHERE id = ?";
        SQLite::Statement q(_connections.get(), sql);
        int index = 1;
        q.bind(index++, _clock.wall_seconds());
        if (name) q.bind(index++, *name);
        if (moves) q.bind(index++, *moves);
        // Absent colours leave the column alone, while a present but empty list sets it to NULL;
        // this is how colours are removed.
        if (colors) bind_optional(q, index++, colors_text(*colors));
        if (note) q.bind(index++, *note);
        q.bind(index, alg_id);
        q.exec();
    });
}

// The other rows keep their numbers, so a gap may remain in the category; reading sorts by number
// and does not need them to be consecutive.
void AlgorithmStore::alg_delete(std::int64_t alg_id) {
    rethrow_as_db_error([&] {
        SQLite::Statement q(_connections.get(), "DELETE FROM alg_database WHERE id = ?");
        q.bind(1, alg_id);
        q.exec();
    });
}

// Inserts all records in one transaction and skips those that the table already holds. A SQLite
// error that OR IGNORE does not cover undoes the whole batch.
void AlgorithmStore::alg_bulk_insert(const std::vector<AlgCollectionRecord>& algorithms,
                                     const std::string& collection_name) {
    rethrow_as_db_error([&] {
        SQLite::Database& db = _connections.get();
        SQLite::Transaction tx(db);
        SQLite::Statement q(db, std::string("INSERT OR IGNORE INTO alg_database ") + INSERT_COLUMNS);
        const double now = _clock.wall_seconds();
        // Counts through the whole list, not per category, and also moves on for ignored records.
        // The third record without a sort order gets 3 even if the first two belong to another
        // category; within a category the order of the list is still kept.
        std::int64_t position = 0;
        for (const AlgCollectionRecord& r : algorithms) {
            ++position;
            q.bind(1, r.cube_size);
            q.bind(2, r.method);
            q.bind(3, r.category);
            q.bind(4, r.name);
            q.bind(5, r.moves);
            bind_optional(q, 6, colors_text(r.colors));
            q.bind(7, r.note);
            q.bind(8, r.sort_order.value_or(position));
            q.bind(9, collection_name);
            q.bind(10, now);
            q.bind(11, now);
            q.exec();
            // Makes the statement ready for the next record. The old values would stay bound after
            // a reset, which is why the loop sets all eleven parameters each time.
            q.reset();
        }
        tx.commit();
    });
}

// An empty cube size, method or category means no restriction on that column; the collection
// always restricts.
std::int64_t AlgorithmStore::alg_count(const std::string& cube_size, const std::string& method,
                                       const std::string& category, const std::string& collection_name) {
    return rethrow_as_db_error([&] {
        std::string sql = "SELECT COUNT(*) FROM alg_database WHERE collection_name = ?";
        // These tests are repeated for the bindings below and must keep the same order. With only
        // the method given, the collection is parameter 1 and the method parameter 2.
        if (!cube_size.empty()) sql += " AND cube_size = ?";
        if (!method.empty()) sql += " AND method = ?";
        if (!category.empty()) sql += " AND category = ?";
        SQLite::Statement q(_connections.get(), sql);
        int index = 1;
        q.bind(index++, collection_name);
        if (!cube_size.empty()) q.bind(index++, cube_size);
        if (!method.empty()) q.bind(index++, method);
        if (!category.empty()) q.bind(index++, category);
        q.executeStep();
        return q.getColumn(0).getInt64();
    });
}

// Exchanges the numbers of two algorithms, and does nothing when either id is unknown. It does not
// check that both belong to the same category.
void AlgorithmStore::alg_swap_sort_order(std::int64_t alg_id_a, std::int64_t alg_id_b) {
    rethrow_as_db_error([&] {
        SQLite::Database& db = _connections.get();
        SQLite::Transaction tx(db);
        // Two levels of optional keep two cases apart: the outer one is empty when there is no
        // such row, the inner one when the row exists but its sort order is NULL.
        auto sort_order_of = [&](std::int64_t id) -> std::optional<std::optional<std::int64_t>> {
            SQLite::Statement q(db, "SELECT sort_order FROM alg_database WHERE id = ?");
            q.bind(1, id);
            if (!q.executeStep()) return std::nullopt;
            return optional_int(q.getColumn(0));
        };
        const auto a = sort_order_of(alg_id_a);
        const auto b = sort_order_of(alg_id_b);
        if (!a || !b) return;  // nothing was changed; the transaction ends empty
        const double now = _clock.wall_seconds();
        SQLite::Statement set(db, "UPDATE alg_database SET sort_order = ?, updated_at = ? WHERE id = ?");
        // Each id is paired with the other's value, both read before the first write: with a at 2
        // and b at 5, a gets 5 and b gets 2. A NULL is exchanged like a number.
        for (const auto& [id, value] : {std::pair{alg_id_a, *b}, std::pair{alg_id_b, *a}}) {
            bind_optional(set, 1, value);
            set.bind(2, now);
            set.bind(3, id);
            set.exec();
            set.reset();
        }
        tx.commit();
    });
}

// Takes pairs of id and new sort order and applies them all or, when one fails with an error,
// none. The numbers are stored as given, without a check for repeats within a category; an unknown
// id changes no row.
void AlgorithmStore::alg_set_sort_orders(const std::vector<std::pair<std::int64_t, std::int64_t>>& orders) {
    rethrow_as_db_error([&] {
        SQLite::Database& db = _connections.get();
        SQLite::Transaction tx(db);
        const double now = _clock.wall_seconds();
        SQLite::Statement set(db, "UPDATE alg_database SET sort_order = ?, updated_at = ? WHERE id = ?");
        for (const auto& [id, sort_order] : orders) {
            set.bind(1, sort_order);
            set.bind(2, now);
            set.bind(3, id);
            set.exec();
            set.reset();
        }
        tx.commit();
    });
}

// Collections have no table of their own here: a name is listed while at least one algorithm
// carries it. BINARY sorts by bytes, so capitals come before small letters.
std::vector<std::string> AlgorithmStore::alg_get_collections() {
    return rethrow_as_db_error([&] {
        SQLite::Statement q(_connections.get(),
                            "SELECT DISTINCT collection_name FROM alg_database WHERE collection_name IS NOT NULL "
                            "ORDER BY collection_name COLLATE BINARY");
        std::vector<std::string> out;
        while (q.executeStep()) out.push_back(q.getColumn(0).getString());
        return out;
    });
}

// A single DELETE is atomic by itself and needs no explicit transaction.
void AlgorithmStore::alg_delete_collection(const std::string& collection_name) {
    rethrow_as_db_error([&] {
        SQLite::Statement q(_connections.get(), "DELETE FROM alg_database WHERE collection_name = ?");
        q.bind(1, collection_name);
        q.exec();
    });
}

// Reads a collection grouped by place and, within a category, in its display order. The row ids
// are not part of the result, so the order is carried by the sort_order field and the position in
// the list.
std::vector<AlgCollectionRecord> AlgorithmStore::alg_export_collection(const std::string& collection_name) {
    return rethrow_as_db_error([&] {
        // The id breaks ties, so rows of equal sort order keep the order in which they were stored.
        SQLite::Statement q(_connections.get(),
                            "SELECT cube_size, method, category, name, moves, colors_json, note, sort_order "
                            "FROM alg_database WHERE collection_name = ? "
                            "ORDER BY cube_size COLLATE BINARY, method COLLATE BINARY, category COLLATE BINARY, "
                            "sort_order, id");
        q.bind(1, collection_name);
        std::vector<AlgCollectionRecord> out;
        while (q.executeStep()) {
            AlgCollectionRecord r;
            r.cube_size = text_or_empty(q.getColumn(0));
            r.method = text_or_empty(q.getColumn(1));
            r.category = text_or_empty(q.getColumn(2));
            r.name = text_or_empty(q.getColumn(3));
            r.moves = text_or_empty(q.getColumn(4));
            r.colors = stored_runs(q.getColumn(5));
            // A stored "[]" parses to an empty list; it is made absent so that a record has one
            // form for having no colours, which also matters when records are compared.
            if (r.colors && r.colors->empty()) r.colors.reset();
            r.note = text_or_empty(q.getColumn(6));
            r.sort_order = optional_int(q.getColumn(7));
            out.push_back(std::move(r));
        }
        return out;
    });
}

// Imports records into one collection, numbering them after the algorithms already there. A record
// that does not fit is counted as skipped and the rest goes on, whereas a thrown error rolls the
// whole import back. The numbers in the file are not used: the order of the records decides.
AlgImportCounts AlgorithmStore::alg_import_collection(const std::vector<AlgFileRecord>& algorithms,
                                                      const std::string& collection_name,
                                                      const std::optional<std::string>& merge_into) {
    return rethrow_as_db_error([&] {
        // An empty merge name counts as none. The reference is bound to one of the two parameters,
        // so no text is copied.
        const std::string& target = merge_into && !merge_into->empty() ? *merge_into : collection_name;
        SQLite::Database& db = _connections.get();
        SQLite::Transaction tx(db);

        // One grouped read of every category's highest number; the counters
        // then live in memory, so each record costs one insert.
        std::map<CategoryKey, std::int64_t> counters;
        {
            SQLite::Statement q(db,
                                "SELECT cube_size, method, category, MAX(sort_order) FROM alg_database "
                                "WHERE collection_name = ? GROUP BY cube_size, method, category");
            q.bind(1, target);
            while (q.executeStep()) {
                // A category whose numbers are all NULL starts from 0, the same value that the map
                // gives to a category it does not hold yet.
                counters[{q.getColumn(0).getString(), q.getColumn(1).getString(), q.getColumn(2).getString()}] =
                    q.getColumn(3).isNull() ? 0 : q.getColumn(3).getInt64();
            }
        }

        // A row longer than the connection allows fails the insert as a whole
        // statement error; such a record is skipped like any it cannot store.
        const auto length_limit =
            static_cast<std::size_t>(sqlite3_limit(db.getHandle(), SQLITE_LIMIT_LENGTH, -1));
        // One time for the whole import, so its rows carry equal timestamps.
        const double now = _clock.wall_seconds();
        SQLite::Statement insert(db, std::string("INSERT OR IGNORE INTO alg_database ") + INSERT_COLUMNS);
        AlgImportCounts counts;
        for (const AlgFileRecord& record : algorithms) {
            // Tested before any member is looked up, as a file may hold numbers, texts or null
            // where a record is expected.
            if (!record.is_object()) {
                ++counts.skipped;
                continue;
            }
            const AlgFileRecord* cube_size = member(record, "cube_size");
            const AlgFileRecord* method = member(record, "method");
            const AlgFileRecord* category = member(record, "category");
            // Records without a complete place are skipped before a counter is touched, so unlike
            // those refused further down they leave no gap.
            if (!cube_size || !method || !category) {
                ++counts.skipped;
                continue;
            }
            // A place that is not text could never be stored, and its number
            // would belong to no stored category: skipped here.
            if (!cube_size->is_string() || !method->is_string() || !category->is_string()) {
                ++counts.skipped;
                continue;
            }
            const auto& size_text = cube_size->get_ref<const std::string&>();
            const auto& method_text = method->get_ref<const std::string&>();
            const auto& category_text = category->get_ref<const std::string&>();
            // The number is taken before the insert is tried: a skipped record leaves a gap.
            std::int64_t& counter = counters[{size_text, method_text, category_text}];
            // The counter is a reference into the map, so the new number stays for the category's
            // next record. With 4 as the highest, three records take 5, 6 and 7; if the second is
            // refused, 5 and 7 are stored. Running out of numbers throws and undoes the import.
            counter = next_sort_order(counter);

            const std::optional<ImportRow> row = import_row(record);
            if (!row) {
                ++counts.skipped;
                continue;
            }
            // Adds up the byte lengths of the row's texts plus a fixed 256, to be held against the
            // connection's limit before the insert is tried. The collection name counts too, since
            // each row stores it.
            const std::size_t length = size_text.size() + method_text.size() + category_text.size() +
                                       row->name->size() + row->moves->size() + row->note.size() +
                                       (row->colors_json ? row->colors_json->size() : 0) + target.size() + 256;
            if (length > length_limit) {
                ++counts.skipped;
                continue;
            }
            insert.bind(1, size_text);
            insert.bind(2, method_text);
            insert.bind(3, category_text);
            // Points into the record, which belongs to the caller's list and outlives this insert.
            insert.bind(4, *row->name);
            insert.bind(5, *row->moves);
            bind_optional(insert, 6, row->colors_json);
            insert.bind(7, row->note);
            insert.bind(8, counter);
            insert.bind(9, target);
            insert.bind(10, now);
            insert.bind(11, now);
            // OR IGNORE: a record already stored (also one earlier in the same
            // file) changes no row and counts as skipped.
            if (insert.exec() > 0)
                ++counts.inserted;
            else
                ++counts.skipped;
            insert.reset();
        }
        // Until this point nothing is permanent, so the counts are returned only for an import
        // that was committed.
        tx.commit();
        return counts;
    });
}

}  // namespace korvane
