// The algorithms of the algorithm database (`alg_database`), by puzzle,
// method, category and collection.
#pragma once

#include "storage/algorithm_records.h"

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace korvane {

class Clock;
class ConnectionPool;

// Every operation works on the calling thread's connection and hands a
// database failure to its caller as DbError. Each writing operation is one
// transaction that commits once at its end; after a failure nothing of it
// stays. Times are stamped by the clock.
class AlgorithmStore {
public:
    AlgorithmStore(ConnectionPool& connections, const Clock& clock);

    // The rows of one category in one collection, by sort order, then id.
    std::vector<AlgRecord> alg_get_all(const std::string& cube_size, const std::string& method,
                                       const std::string& category, const std::string& collection_name);
    // Appends the row after the highest sort order of its category (numbers
    // freed by deletions are not reused); returns its id. Throws AlgKeyConflict
    // when the category already holds the same name and moves.
    std::int64_t alg_add(const std::string& cube_size, const std::string& method, const std::string& category,
                         const std::string& name, const std::string& moves,
                         const std::optional<MoveColorRuns>& colors, const std::string& note,
                         const std::string& collection_name);
    // Sets each given field and the update time in one statement; empty colours
    // clear them. Throws AlgKeyConflict when the row's key would equal another's.
    void alg_update(std::int64_t alg_id, const std::optional<std::string>& name,
                    const std::optional<std::string>& moves, const std::optional<MoveColorRuns>& colors,
                    const std::optional<std::string>& note);
    void alg_delete(std::int64_t alg_id);
    // Leaves out each record whose key is already stored; a record without a
    // sort order takes its 1-based position in the list.
    void alg_bulk_insert(const std::vector<AlgCollectionRecord>& algorithms, const std::string& collection_name);
    // Empty filters are left out.
    std::int64_t alg_count(const std::string& cube_size, const std::string& method, const std::string& category,
                           const std::string& collection_name);
    // Exchanges the two rows' sort orders; nothing when either row is missing.
    void alg_swap_sort_order(std::int64_t alg_id_a, std::int64_t alg_id_b);
    // Gives each row (id, sort order) its new sort order and update time, all
    // in one transaction; ids that are not stored are passed over.
    void alg_set_sort_orders(const std::vector<std::pair<std::int64_t, std::int64_t>>& orders);
    // The collection names, in byte order.
    std::vector<std::string> alg_get_collections();
    void alg_delete_collection(const std::string& collection_name);
    // The collection's rows by puzzle, method, category (byte order), sort order and id.
    std::vector<AlgCollectionRecord> alg_export_collection(const std::string& collection_name);
    // Stores the records of a collection file (any JSON values) in
    // `merge_into` when given and not empty, else in `collection_name`, after
    // the target's rows of each category and in file order. A record that is
    // not an object or lacks its place is skipped without a number; any other
    // record takes the next number of its category and is skipped when it is
    // already stored or cannot be stored (a missing or non-text field, a value
    // too long for the file). Colours that are not [text, #RRGGBB] pairs are
    // stored as NULL.
    AlgImportCounts alg_import_collection(const std::vector<AlgFileRecord>& algorithms,
                                          const std::string& collection_name,
                                          const std::optional<std::string>& merge_into);

private:
    ConnectionPool& _connections;
    const Clock& _clock;
};

}  // namespace korvane
