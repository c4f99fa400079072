// The rules behind the algorithm list's editing buttons and collection row:
// which cached records a table row stands for, how two rows change places,
// what the collection list offers, and the file name an export proposes.
// Qt Core only, no widgets.
#pragma once

#include "storage/algorithm_records.h"

#include <QString>
#include <QStringList>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace korvane::alg_edit {

// The positions in category (one category's records, in table order) of the
// records a table shows: those named pattern, or all of them for an empty
// pattern. Table row i is category[shown_indexes(...)[i]].
std::vector<std::size_t> shown_indexes(const std::vector<AlgRecord>& category, const std::string& pattern);

// The row that row changes places with when moved by step (-1 up, +1 down),
// or nothing when either row falls outside [0, row_count).
std::optional<int> neighbour_row(int row, int row_count, int step);

// Whether every record of the category has a sort order of its own. Only
// then does exchanging two records' numbers exchange their places: the store
// orders by sort order, then id, so records sharing a number (or having none)
// keep their id order whatever is swapped.
bool sort_orders_distinct(const std::vector<AlgRecord>& category);

// A stored record's new sort order.
struct SortOrderChange {
    std::int64_t id = 0;
    std::int64_t sort_order = 0;
    friend bool operator==(const SortOrderChange&, const SortOrderChange&) = default;
};

// The category renumbered 1..n in its current order with the records of
// ids a and b in each other's places: the sort orders that change (records
// without an id are left out). Empty when a or b is not in the category.
std::vector<SortOrderChange> renumbered_with_swap(const std::vector<AlgRecord>& category, std::int64_t id_a,
                                                  std::int64_t id_b);

// The collection list: "default" first, then the stored names without
// "default" in their order, and the current collection in its place by
// name when the store no longer has it (it lost its last record), so the
// list always shows what the table is showing.
QStringList collection_list(const std::vector<std::string>& stored, const QString& current);

// The file an export proposes: "alg_collection_", the collection's name and
// ".json". Path separators, characters Windows refuses in names and control
// characters of the name become "_", so a name can only name a file in the
// folder the dialog opens in.
QString export_file_name(const QString& collection);

// The choices of the import dialog: a new collection under the file's name
// first, then a merge into each stored collection.
QStringList import_mode_items(const QString& source_name, const std::vector<std::string>& stored);

}  // namespace korvane::alg_edit
