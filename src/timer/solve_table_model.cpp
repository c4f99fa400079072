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

SolveTableModel::SolveTableModel(SolveList solves, std::optional<QStringList> visible_columns, bool ascending,
                                 QObject* parent)
    : QAbstractTableModel(parent), _solves(std::move(solves)), _ascending(ascending) {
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
    return parent.isValid() ? 0 : static_cast<int>(_solves.size());
}

int SolveTableModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(_columns.size());
}

std::size_t SolveTableModel::_position_of_row(int row) const {
    const auto r = static_cast<std::size_t>(row);
    return _ascending ? r : _solves.size() - 1 - r;
}

int SolveTableModel::row_of_position(std::size_t position) const {
    return static_cast<int>(_ascending ? position : _solves.size() - 1 - position);
}

QString SolveTableModel::cube_text(CubeSizeCode code) { return cube_size_text(code); }

QString SolveTableModel::date_text(double timestamp) { return solve_date_text(timestamp); }

QVariant SolveTableModel::_display(const SolveData& solve, std::size_t position, Column column) const {
    switch (column) {
    case Column::NUMBER:
        // During a removal the rows keep their old numbers; the new ones follow by dataChanged.
        if (_removed_at && position >= *_removed_at) return static_cast<qulonglong>(position + 2);
        return static_cast<qulonglong>(position + 1);
    case Column::DATE: return date_text(solve.timestamp);
    case Column::TIME: return QString::fromStdString(solve.display_text());
    case Column::STATUS: return QString::fromLatin1(penalty_text(solve.penalty));
    case Column::CUBE: return cube_text(solve.cube_size);
    case Column::SCRAMBLE: return QString::fromStdString(solve.scramble);
    case Column::SESSION: return QString::fromStdString(solve.session_name);
    }
    return {};
}

QVariant SolveTableModel::data(const QModelIndex& index, int role) const {
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid)) return {};
    const std::size_t position = _position_of_row(index.row());
    const SolveData& solve = *_solves[position];
    const Column column = _columns[static_cast<std::size_t>(index.column())];
    switch (role) {
    case Qt::DisplayRole:
        return _display(solve, position, column);
    case Qt::TextAlignmentRole:
        return QVariant::fromValue(solve_column_alignment(column));
    case Qt::ForegroundRole:
        if (solve.penalty == Penalty::DNF) return _dnf_color;
        if (solve.penalty == Penalty::PLUS_2) return _plus2_color;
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

SolvePtr SolveTableModel::get_solve_at_index(const QModelIndex& index) const {
    if (!index.isValid() || index.model() != this || index.row() >= rowCount()) return nullptr;
    return _solves[_position_of_row(index.row())];
}

std::vector<SolveData> SolveTableModel::solve_values(std::size_t last_n) const {
    const std::size_t n = last_n == 0 ? _solves.size() : std::min(last_n, _solves.size());
    std::vector<SolveData> out;
    out.reserve(n);
    for (std::size_t i = _solves.size() - n; i < _solves.size(); ++i) out.push_back(*_solves[i]);
    return out;
}

void SolveTableModel::append_solve(SolvePtr solve) {
    if (!solve) return;
    const int row = _ascending ? rowCount() : 0;
    beginInsertRows(QModelIndex(), row, row);
    _solves.push_back(std::move(solve));
    endInsertRows();
}

bool SolveTableModel::remove_solve(const SolvePtr& solve) {
    if (!solve) return false;
    bool removed = false;
    // Backwards, so the positions still to visit stay valid.
    for (std::size_t p = _solves.size(); p-- > 0;) {
        const SolvePtr& s = _solves[p];
        if (s != solve && !(solve->id && s->id == solve->id)) continue;
        const int row = row_of_position(p);
        beginRemoveRows(QModelIndex(), row, row);
        _solves.erase(_solves.begin() + static_cast<std::ptrdiff_t>(p));
        _removed_at = p;
        endRemoveRows();
        _removed_at.reset();
        removed = true;
    }
    if (removed && !_solves.empty() && !_columns.empty() && _columns.front() == Column::NUMBER) {
        // Numbers are list positions, so every row's number may have moved.
        emit dataChanged(index(0, 0), index(rowCount() - 1, 0), {Qt::DisplayRole});
    }
    return removed;
}

void SolveTableModel::refresh_all() {
    if (_solves.empty() || _columns.empty()) return;
    emit dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1));
}

}  // namespace korvane
