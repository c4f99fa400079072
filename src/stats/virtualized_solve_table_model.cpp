/*
 * Serves a filtered, sorted list of solves to Qt views without loading it whole. An index fixes
 * which solves are listed and in what order, and its clamped count is the row count. When a view
 * asks for a cell, the row is looked up in a cache keyed by row number, and a miss reads a page
 * around it through the index. Since row numbers mean something only under one index, sort() and
 * refresh() replace index, count and cache together inside a model reset. Lookups by id and by row
 * go to the storage with the same index, so they agree with the rows shown.
 */
#include "stats/virtualized_solve_table_model.h"

#include "core/console.h"
#include "core/db_error.h"
#include "core/settings_manager.h"
#include "storage/database_manager.h"
#include "storage/solve_log_store.h"
#include "storage/solve_store.h"

#include <algorithm>
#include <climits>

namespace korvane {

namespace {

// A setting that QColor cannot parse gives an invalid colour, and the fallback takes its place.
QColor table_color_setting(const std::string& value, const char* fallback) {
    QColor c(QString::fromStdString(value));
    return c.isValid() ? c : QColor(QString::fromLatin1(fallback));
}

// Qt numbers rows with int. A larger count is cut to INT_MAX, so the narrowing cast cannot wrap to
// a negative row count.
int clamp_count(std::int64_t count) { return static_cast<int>(std::min<std::int64_t>(count, INT_MAX)); }

void print_failure(const DbError& e) { console_line(std::string("[Solve Log] Error: ") + e.what()); }

}  // namespace

const QStringList& VirtualizedSolveTableModel::ALL_HEADERS() { return solve_column_headers(); }

VirtualizedSolveTableModel::VirtualizedSolveTableModel(DatabaseManager& db, std::optional<QStringList> visible_columns,
                                                       std::optional<std::string> session_filter,
                                                       std::optional<CubeSizeCode> cube_size_filter,
                                                       std::optional<double> start_ts, std::optional<double> end_ts,
                                                       QObject* parent)
    : QAbstractTableModel(parent), _db(db) {
    _init(std::move(visible_columns));
    _filter = SolveLogFilter{std::move(session_filter), cube_size_filter, start_ts, end_ts};
    // The filter must be in place first, because _index_of() derives what it reads from _filter.
    _index = _index_of(SolveLogOrder{SolveColumn::NUMBER, true});
    _total_count = clamp_count(_index.count);
}

VirtualizedSolveTableModel::VirtualizedSolveTableModel(DatabaseManager& db, std::optional<std::string> session_filter,
                                                       std::optional<CubeSizeCode> cube_size_filter,
                                                       std::optional<double> start_ts, std::optional<double> end_ts,
                                                       std::span<const std::int64_t> ids, QObject* parent)
    : QAbstractTableModel(parent), _db(db) {
    _init(std::nullopt);
    _filter = SolveLogFilter{std::move(session_filter), cube_size_filter, start_ts, end_ts};
    // The ids stand in for the read that finds the listed solves, so they must match the filter
    // passed with them.
    _index = _db.solve_log().index_of_ids(_listed_filter(), SolveLogOrder{SolveColumn::NUMBER, true}, ids);
    _total_count = clamp_count(_index.count);
}

void VirtualizedSolveTableModel::_init(std::optional<QStringList> visible_columns) {
    const QStringList& all = ALL_HEADERS();
    // Kept in ALL_HEADERS order whatever order the caller names them in.
    for (int i = 0; i < all.size(); ++i) {
        if (visible_columns && !visible_columns->contains(all[i])) continue;
        _headers.append(all[i]);
        // The position in ALL_HEADERS is cast straight to the enum, so SolveColumn's values must
        // number the headers from 0 in the same order. Hiding columns leaves gaps here: showing
        // only headers 2 and 6 gives _columns {2, 6}.
        _columns.push_back(static_cast<SolveColumn>(i));
    }
    // The colours are read once, at construction; a later change of the settings shows only in a
    // new model.
    const SettingsManager& settings = SettingsManager::instance();
    _dnf_color = table_color_setting(settings.dnf_color, "#FF5555");
    _plus2_color = table_color_setting(settings.plus2_color, "#FFAA00");
}

SolveLogIndex VirtualizedSolveTableModel::_index_of(const SolveLogOrder& order) const {
    return _db.solve_log().index(_listed_filter(), order);
}

SolveLogFilter VirtualizedSolveTableModel::_listed_filter() const {
    SolveLogFilter read = _filter;
    // The check costs a storage call, so it is made only when a bound is set. Only the copy loses
    // its period: _filter keeps it, so once a solve outside the period is added, the next index
    // applies the bounds again.
    if ((read.start_ts || read.end_ts) &&
        _db.solves().period_holds_every_solve(read.session_name.value_or(std::string()), read.cube_size.value_or(0),
                                              read.start_ts.value_or(0.0), read.end_ts.value_or(NO_END_TIME))) {
        read.start_ts.reset();
        read.end_ts.reset();
    }
    return read;
}

// A table has no child rows, so a valid parent gets 0.
int VirtualizedSolveTableModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : _total_count; }

int VirtualizedSolveTableModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(_columns.size());
}

void VirtualizedSolveTableModel::_fetch(int start, int count) const {
    // The start is clamped before the count, because the rows left depend on it. For row 110 of
    // 120, _load_row() asks for 100 rows from 60 and count becomes 60; for row 30 it asks from -20
    // and gets rows 0 to 99.
    start = std::max(0, start);
    count = std::min({count, 2 * CACHE_SIZE, _total_count - start});
    if (count <= 0) return;
    // A throw here leaves the cache as it was, since rows are stored only after the whole page has
    // arrived.
    const std::vector<SolveData> rows = _db.solve_log().page(_index, start, count);
    for (std::size_t i = 0; i < rows.size(); ++i) _cache[start + static_cast<int>(i)] = rows[i];
    // A successful read ends a run of failures, so the next failure is printed again.
    _read_failed = false;
    // Trimming starts above 400 rows but cuts back towards 200, so it does not run again on each
    // page while scrolling.
    if (_cache.size() > static_cast<std::size_t>(2 * CACHE_SIZE))
        _trim_cache(start, start + static_cast<int>(rows.size()));
}

// Keeps the rows just loaded and, up to CACHE_SIZE rows in all, the held rows
// nearest to them: scrolling on in either direction finds its neighbours.
void VirtualizedSolveTableModel::_trim_cache(int kept_start, int kept_end) const {
    const auto loaded = static_cast<std::size_t>(kept_end - kept_start);
    // After a page of 100 rows, 100 others may stay; after one of 200 or more, none.
    const std::size_t others_kept = loaded < CACHE_SIZE ? CACHE_SIZE - loaded : 0;
    std::vector<std::pair<int, int>> others;  // (distance to the loaded rows, row)
    for (const auto& [row, solve] : _cache) {
        if (row >= kept_start && row < kept_end) continue;
        // Both sides count from 1: with rows 300 to 399 loaded, rows 299 and 400 are each at
        // distance 1.
        others.emplace_back(row < kept_start ? kept_start - row : row - kept_end + 1, row);
    }
    if (others.size() <= others_kept) return;
    // Only the split into nearer and farther rows matters, so a full sort is not needed. The
    // return above ensures that the nth position lies inside the vector. At equal distance the
    // lower row number is kept.
    std::nth_element(others.begin(), others.begin() + static_cast<std::ptrdiff_t>(others_kept), others.end());
    for (std::size_t i = others_kept; i < others.size(); ++i) _cache.erase(others[i].second);
}

const SolveData* VirtualizedSolveTableModel::_load_row(int row) const {
    if (row < 0 || row >= _total_count) return nullptr;
    auto it = _cache.find(row);
    if (it == _cache.end()) {
        // The page runs from 50 rows before the wanted row to 49 after it, so the wanted row is
        // inside even when the start is clamped to 0.
        _fetch(row - PREFETCH_SIZE, 2 * PREFETCH_SIZE);
        it = _cache.find(row);
    }
    // The row can still be missing if the page came back shorter than asked. The pointer leads
    // into the cache and holds only until that entry is trimmed or the cache is cleared, so
    // callers use or copy it at once.
    return it == _cache.end() ? nullptr : &it->second;
}

QVariant VirtualizedSolveTableModel::_display(const SolveData& solve, int row, SolveColumn column) const {
    switch (column) {
    // With 10 solves, row 0 shows 10 when descending and 1 when ascending.
    case SolveColumn::NUMBER:
        // The position in the list, counted from its oldest end in either
        // direction, whichever column is sorted.
        return static_cast<qlonglong>(_index.order.descending ? _total_count - row : row + 1);
    case SolveColumn::DATE: return solve_date_text(solve.timestamp);
    case SolveColumn::TIME: return QString::fromStdString(solve.display_text());
    case SolveColumn::STATUS: return QString::fromLatin1(penalty_text(solve.penalty));
    case SolveColumn::CUBE: return cube_size_text(solve.cube_size);
    case SolveColumn::SCRAMBLE: return QString::fromStdString(solve.scramble);
    case SolveColumn::SESSION: return QString::fromStdString(solve.session_name);
    }
    return {};
}

QVariant VirtualizedSolveTableModel::data(const QModelIndex& index, int role) const {
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid)) return {};
    const SolveColumn column = _columns[static_cast<std::size_t>(index.column())];
    // Alignment depends on the column alone and is answered before any row is loaded; the roles
    // turned away next cost no read either.
    if (role == Qt::TextAlignmentRole) return QVariant::fromValue(solve_column_alignment(column));
    if (role != Qt::DisplayRole && role != Qt::ForegroundRole) return {};
    const SolveData* solve = nullptr;
    try {
        solve = _load_row(index.row());
    } catch (const DbError& e) {
        // A view paints from here: the failure must not leave the call.
        if (!_read_failed) print_failure(e);
        // Later failures stay silent until a fetch succeeds or refresh() clears the flag.
        _read_failed = true;
        return {};
    }
    if (!solve) return {};
    if (role == Qt::DisplayRole) return _display(*solve, index.row(), column);
    if (solve->penalty == Penalty::DNF) return _dnf_color;
    if (solve->penalty == Penalty::PLUS_2) return _plus2_color;
    return {};
}

QVariant VirtualizedSolveTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return {};
    if (section < 0 || section >= _headers.size()) return {};
    return _headers[section];
}

Qt::ItemFlags VirtualizedSolveTableModel::flags(const QModelIndex& index) const {
    if (!index.isValid()) return Qt::NoItemFlags;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable;
}

void VirtualizedSolveTableModel::sort(int column, Qt::SortOrder order) {
    // The view counts visible columns only, so its number is translated through _columns and is
    // not itself a SolveColumn.
    const SolveColumn key = column >= 0 && static_cast<std::size_t>(column) < _columns.size()
                                ? _columns[static_cast<std::size_t>(column)]
                                : SolveColumn::NUMBER;
    const SolveLogOrder wanted{key, order == Qt::DescendingOrder};
    // An unchanged order returns without a reset, which would drop the view's selection and the
    // cached rows.
    if (wanted == _index.order) return;
    // The new index is built apart from the model, so a failed read leaves index, count and cache
    // matching each other.
    SolveLogIndex index;
    try {
        index = _index_of(wanted);
    } catch (const DbError& e) {
        // The header asked from its click handler; the old order stays.
        print_failure(e);
        return;
    }
    beginResetModel();
    _index = std::move(index);
    // The same rows as before, counted once more on the way.
    _total_count = clamp_count(_index.count);
    // Cached solves are filed under their old row numbers and would appear in the wrong rows after
    // the change of order.
    _cache.clear();
    endResetModel();
}

std::optional<SolveData> VirtualizedSolveTableModel::get_solve_at_index(const QModelIndex& index) {
    // An index from another model, such as a proxy, could name a row that means a different solve
    // here.
    if (!index.isValid() || index.model() != this) return std::nullopt;
    const SolveData* solve = _load_row(index.row());
    if (!solve) return std::nullopt;
    return *solve;
}

void VirtualizedSolveTableModel::_fetch_range(int start, int count) { _fetch(start, count); }

std::vector<std::int64_t> VirtualizedSolveTableModel::get_ids_at_rows(const std::vector<int>& rows) const {
    if (rows.empty()) return {};
    return _db.solve_log().ids_at_rows(_index, std::vector<std::int64_t>(rows.begin(), rows.end()));
}

std::vector<std::pair<int, std::int64_t>> VirtualizedSolveTableModel::find_rows_by_ids(
    const std::vector<std::int64_t>& ids) const {
    if (ids.empty()) return {};
    std::vector<std::pair<int, std::int64_t>> out;
    // Rows cut off by the clamped count are not in the table; dropping them also makes the cast to
    // int fit.
    for (const SolveLogRow& r : _db.solve_log().find_rows(_index, ids))
        if (r.row < _total_count) out.emplace_back(static_cast<int>(r.row), r.id);
    return out;
}

void VirtualizedSolveTableModel::refresh() {
    // Indexing comes before the reset begins: if it throws, the caller gets the error and the
    // model still shows its old rows, with no reset left open.
    SolveLogIndex index = _index_of(_index.order);
    beginResetModel();
    _index = std::move(index);
    _total_count = clamp_count(_index.count);
    _cache.clear();
    _read_failed = false;
    endResetModel();
}

QItemSelection VirtualizedSolveTableModel::selection_of_rows(std::vector<int> rows) const {
    QItemSelection selection;
    // Without columns there is no last column to end a range at.
    if (_columns.empty()) return selection;
    std::sort(rows.begin(), rows.end());
    // Runs are found by steps of exactly 1, so the rows must be sorted and free of repeats: {7, 3,
    // 4, 5, 4} becomes 3, 4, 5, 7 and gives the ranges 3 to 5 and 7.
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    const int last_column = static_cast<int>(_columns.size()) - 1;
    std::size_t i = 0;
    while (i < rows.size()) {
        if (rows[i] < 0 || rows[i] >= _total_count) {
            ++i;
            continue;
        }
        // j stops one past the run. The bound on _total_count cuts a run at the end of the list:
        // with 6 rows, {4, 5, 6} gives the range 4 to 5, and the check above then skips 6.
        std::size_t j = i + 1;
        while (j < rows.size() && rows[j] == rows[j - 1] + 1 && rows[j] < _total_count) ++j;
        selection.append(QItemSelectionRange(index(rows[i], 0), index(rows[j - 1], last_column)));
        i = j;
    }
    return selection;
}

std::vector<int> VirtualizedSolveTableModel::rows_of_selection(const QItemSelection& selection) {
    std::vector<int> rows;
    for (const QItemSelectionRange& range : selection) {
        if (!range.isValid()) continue;
        for (int r = range.top(); r <= range.bottom(); ++r) rows.push_back(r);
    }
    // Ranges may come in any order and share rows, for instance when single cells of one row are
    // selected. Ranges 4 to 5 and 2 to 4 give 2, 3, 4, 5.
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    return rows;
}

}  // namespace korvane
