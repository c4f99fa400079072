#include "timer/solve_table_model.h"

#include "core/settings_manager.h"
#include "core/solve_columns.h"

#include <algorithm>

namespace korvane {

namespace {

QColor color_setting(const std::string& value, const char* fallback) {
    QColor c(QString::fromStdString(value));
    return c.isValid() ? c : QColor(QString::fromLatin1(fallback));
}

}  // namespace

const QStringList& SolveTableModel::ALL_HEADERS() { return solve_column_headers(); }

const QStringList& SolveTableModel::SESSION_HEADERS() {
    static const QStringList headers{"#", "Date", "Time", "Status", "Scramble"};
    return headers;
}

namespace {

SolveRowsPtr rows_of(const std::vector<SolveData>& solves) {
    auto rows = std::make_shared<SolveRows>();
    for (const SolveData& s : solves) rows->append(s);
    return rows;
}

std::vector<std::uint32_t> every_record(const SolveRows& rows) {
    std::vector<std::uint32_t> out(rows.size());
    for (std::size_t i = 0; i < out.size(); ++i) out[i] = static_cast<std::uint32_t>(i);
    return out;
}

}  // namespace

SolveTableModel::SolveTableModel(const std::vector<SolveData>& solves, std::optional<QStringList> visible_columns,
                                 bool ascending, QObject* parent)
    : SolveTableModel(rows_of(solves), {}, std::move(visible_columns), ascending, parent) {
    _records = every_record(*_rows);
}

SolveTableModel::SolveTableModel(SolveRowsPtr rows, std::vector<std::uint32_t> records,
                                 std::optional<QStringList> visible_columns, bool ascending, QObject* parent)
    : QAbstractTableModel(parent), _rows(std::move(rows)), _records(std::move(records)), _ascending(ascending) {
    if (!_rows) _rows = std::make_shared<SolveRows>();
    const QStringList& all = ALL_HEADERS();
    // Kept in ALL_HEADERS order whatever order the caller names them in.
    for (int i = 0; i < all.size(); ++i) {
        if (visible_columns && !visible_columns->contains(all[i])) continue;
        _headers.append(all[i]);
        _columns.push_back(static_cast<Column>(i));
    }
    const SettingsManager& settings = SettingsManager::instance();
    _dnf_color = color_setting(settings.dnf_color, "#FF5555");
    _plus2_color = color_setting(settings.plus2_color, "#FFAA00");
}

int SolveTableModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(_records.size());
}

int SolveTableModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(_columns.size());
}

std::size_t SolveTableModel::_position_of_row(int row) const {
    const auto r = static_cast<std::size_t>(row);
    return _ascending ? r : _records.size() - 1 - r;
}

int SolveTableModel::row_of_position(std::size_t position) const {
    return static_cast<int>(_ascending ? position : _records.size() - 1 - position);
}

std::size_t SolveTableModel::_first_number() const {
    if (!_older) return 1;
    if (!_older_all) _older_all = _older(std::nullopt);
    return *_older_all + 1;
}

QString SolveTableModel::cube_text(CubeSizeCode code) { return cube_size_text(code); }

QString SolveTableModel::date_text(double timestamp) { return solve_date_text(timestamp); }

QVariant SolveTableModel::_display(std::size_t record, std::size_t position, Column column) const {
    switch (column) {
    case Column::NUMBER:
        // During a removal the rows keep their old numbers; the new ones follow by dataChanged.
        if (_removed_at && position >= *_removed_at) return static_cast<qulonglong>(_first_number() + position + 1);
        return static_cast<qulonglong>(_first_number() + position);
    case Column::DATE: return date_text(_rows->timestamp(record));
    case Column::TIME: return QString::fromStdString(_rows->display_text(record));
    case Column::STATUS: return QString::fromLatin1(penalty_text(_rows->penalty(record)));
    case Column::CUBE: return cube_text(_rows->cube_size(record));
    case Column::SCRAMBLE: {
        const std::string text = _rows->scramble(record);
        return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
    }
    case Column::SESSION: return QString::fromStdString(_rows->session_name(record));
    }
    return {};
}

QVariant SolveTableModel::data(const QModelIndex& index, int role) const {
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid)) return {};
    const std::size_t position = _position_of_row(index.row());
    const std::size_t record = _records[position];
    const Column column = _columns[static_cast<std::size_t>(index.column())];
    switch (role) {
    case Qt::DisplayRole:
        return _display(record, position, column);
    case Qt::TextAlignmentRole:
        return QVariant::fromValue(solve_column_alignment(column));
    case Qt::ForegroundRole:
        if (_rows->penalty(record) == Penalty::DNF) return _dnf_color;
        if (_rows->penalty(record) == Penalty::PLUS_2) return _plus2_color;
        return {};
    default:
        return {};
    }
}

QVariant SolveTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return {};
    if (section < 0 || section >= _headers.size()) return {};
    return _headers[section];
}

SolveRef SolveTableModel::get_solve_at_index(const QModelIndex& index) const {
    if (!index.isValid() || index.model() != this || index.row() >= rowCount()) return {};
    return {_rows, _records[_position_of_row(index.row())]};
}

std::vector<SolveData> SolveTableModel::solve_values(std::size_t last_n) const {
    const std::size_t n = last_n == 0 ? _records.size() : std::min(last_n, _records.size());
    std::vector<SolveData> out;
    out.reserve(n);
    for (std::size_t i = _records.size() - n; i < _records.size(); ++i) out.push_back(_rows->solve(_records[i]));
    return out;
}

SolveTableModel::NewestSolves SolveTableModel::newest_solves(std::size_t last_n,
                                                             std::optional<CubeSizeCode> size) const {
    NewestSolves out;
    if (!size) {
        out.total = _first_number() - 1 + _records.size();
        out.solves = solve_values(last_n);
        return out;
    }
    if (_older) out.total = _older(size);
    std::vector<std::uint32_t> newest;
    for (auto it = _records.rbegin(); it != _records.rend(); ++it) {
        if (_rows->cube_size(*it) != *size) continue;
        ++out.total;
        if (last_n == 0 || newest.size() < last_n) newest.push_back(*it);
    }
    out.solves.reserve(newest.size());
    for (auto it = newest.rbegin(); it != newest.rend(); ++it) out.solves.push_back(_rows->solve(*it));
    return out;
}

void SolveTableModel::append_record(std::uint32_t record) {
    const int row = _ascending ? rowCount() : 0;
    beginInsertRows(QModelIndex(), row, row);
    _records.push_back(record);
    endInsertRows();
}

bool SolveTableModel::remove_record(std::size_t record) {
    const auto it = std::lower_bound(_records.begin(), _records.end(), record);
    if (it == _records.end() || *it != record) return false;
    const auto p = static_cast<std::size_t>(it - _records.begin());
    const int row = row_of_position(p);
    beginRemoveRows(QModelIndex(), row, row);
    _records.erase(it);
    _removed_at = p;
    endRemoveRows();
    _removed_at.reset();
    if (!_records.empty() && !_columns.empty() && _columns.front() == Column::NUMBER) {
        // Numbers are list positions, so every row's number may have moved.
        emit dataChanged(index(0, 0), index(rowCount() - 1, 0), {Qt::DisplayRole});
    }
    return true;
}

void SolveTableModel::refresh_all() {
    if (_records.empty() || _columns.empty()) return;
    emit dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1));
}

}  // namespace korvane
