#pragma once

#include "core/solve_columns.h"
#include "core/solve_data.h"
#include "storage/solve_log_records.h"

#include <QAbstractTableModel>
#include <QColor>
#include <QItemSelection>
#include <QStringList>

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

namespace korvane {

class DatabaseManager;

// The Stats tab's solve log: a table over the timer file's solves under a
// filter, read a page at a time in the order chosen in the header, with at
// most 400 rows held at once. It only reads.
//
// Failures: the constructor, refresh() and the operations the Stats tab calls
// (get_solve_at_index, _fetch_range, get_ids_at_rows, find_rows_by_ids) hand a
// storage failure to their caller as DbError. What a view calls (data, sort)
// prints one "[Solve Log] Error: ..." line instead and shows nothing, or keeps
// the order it had.
class VirtualizedSolveTableModel : public QAbstractTableModel {
    Q_OBJECT
public:
    static constexpr int CACHE_SIZE = 200;
    static constexpr int PREFETCH_SIZE = 50;

    // Every column the log can show, in display order.
    static const QStringList& ALL_HEADERS();

    // Unknown names in `visible_columns` are dropped; absent means every column.
    // An empty session and size 0 mean all; a start of 0 and an infinite end
    // leave the period open. Counts the rows; the first order is "#" descending.
    explicit VirtualizedSolveTableModel(DatabaseManager& db, std::optional<QStringList> visible_columns = std::nullopt,
                                        std::optional<std::string> session_filter = std::nullopt,
                                        std::optional<CubeSizeCode> cube_size_filter = std::nullopt,
                                        std::optional<double> start_ts = std::nullopt,
                                        std::optional<double> end_ts = std::nullopt, QObject* parent = nullptr);

    // The same with every column, over solves the caller has just read: `ids`
    // are every solve under the filter, ascending, and the first order is
    // indexed from them instead of from a read of the file.
    VirtualizedSolveTableModel(DatabaseManager& db, std::optional<std::string> session_filter,
                               std::optional<CubeSizeCode> cube_size_filter, std::optional<double> start_ts,
                               std::optional<double> end_ts, std::span<const std::int64_t> ids,
                               QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    // Loads the row and up to PREFETCH_SIZE rows on each side when it is not held.
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    // `column` is a visible column; one beyond them means "#". A new column or
    // direction resets the model and empties the cache.
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;

    // The solve of a row (loaded when needed), or nothing for an invalid index.
    std::optional<SolveData> get_solve_at_index(const QModelIndex& index);
    // Loads rows [start, start + count) into the cache, the first 2 * CACHE_SIZE
    // of them when more are asked for, so that they are all held when it
    // returns. The Stats tab preloads the rows it is about to select.
    void _fetch_range(int start, int count);
    // The ids at the given rows, in row order, from one query; rows outside the
    // list are left out. Reads the file, not the cache.
    std::vector<std::int64_t> get_ids_at_rows(const std::vector<int>& rows) const;
    // (row, id) of each given id that lies under the filter, sorted by row.
    std::vector<std::pair<int, std::int64_t>> find_rows_by_ids(const std::vector<std::int64_t>& ids) const;
    // Counts again after the solves changed and empties the cache.
    void refresh();

    // Whole rows across every column, runs of consecutive rows joined into one
    // range, for a view's selection model: a thousand found solves are selected
    // in one call instead of a thousand. Rows outside the list are left out.
    QItemSelection selection_of_rows(std::vector<int> rows) const;
    // The rows a selection covers, ascending, each once; read from its ranges,
    // so a selection of every row costs no index per cell.
    static std::vector<int> rows_of_selection(const QItemSelection& selection);

    const QStringList& headers() const { return _headers; }
    // The sorted column as an index into ALL_HEADERS, and its direction.
    int sort_column() const { return static_cast<int>(_index.order.column); }
    Qt::SortOrder sort_order() const { return _index.order.descending ? Qt::DescendingOrder : Qt::AscendingOrder; }
    std::size_t cached_row_count() const { return _cache.size(); }
    bool is_cached(int row) const { return _cache.count(row) != 0; }

private:
    const SolveData* _load_row(int row) const;
    void _fetch(int start, int count) const;
    void _trim_cache(int kept_start, int kept_end) const;
    QVariant _display(const SolveData& solve, int row, SolveColumn column) const;
    void _init(std::optional<QStringList> visible_columns);
    // The filter the log reads: a period that holds every solve of the filter is
    // listed as the filter without it, the faster way to the same rows.
    SolveLogFilter _listed_filter() const;
    // The log's index of the filter in `order`.
    SolveLogIndex _index_of(const SolveLogOrder& order) const;

    DatabaseManager& _db;
    SolveLogFilter _filter;  // as asked: each new index looks at the period again
    QStringList _headers;
    std::vector<SolveColumn> _columns;
    SolveLogIndex _index;
    int _total_count = 0;
    QColor _dnf_color;
    QColor _plus2_color;
    // The page cache: row number -> solve. Filled from const data().
    mutable std::map<int, SolveData> _cache;
    // One console line per run of failing reads, not one per painted cell.
    mutable bool _read_failed = false;
};

}  // namespace korvane
