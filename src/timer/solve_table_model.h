#pragma once

#include "core/solve_columns.h"
#include "core/solve_data.h"

#include <QAbstractTableModel>
#include <QColor>
#include <QStringList>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace korvane {

// Solves are shared between the manager's list and every tab's list, so a penalty
// set through one shows in all of them.
using SolvePtr = std::shared_ptr<SolveData>;
using SolveList = std::vector<SolvePtr>;

// The in-memory table behind a session tab: a list of solves, oldest first, shown
// oldest-first or newest-first. Models only; the view and its menus live elsewhere.
class SolveTableModel : public QAbstractTableModel {
    Q_OBJECT
public:
    // Every column the model can show, in display order.
    static const QStringList& ALL_HEADERS();
    // The columns of the session tabs.
    static const QStringList& SESSION_HEADERS();

    // Unknown names in `visible_columns` are dropped; absent means every column.
    // The row colours are read from the settings here.
    explicit SolveTableModel(SolveList solves, std::optional<QStringList> visible_columns = std::nullopt,
                             bool ascending = true, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

    // The solve of a view index (row order respected), or null for an invalid index.
    SolvePtr get_solve_at_index(const QModelIndex& index) const;
    // The view row that shows list position `position`.
    int row_of_position(std::size_t position) const;

    // The list, oldest first. Change it only through the calls below.
    const SolveList& solves() const { return _solves; }
    // Copies of the newest `last_n` solves (all when 0), oldest first: what a
    // statistics calculation takes.
    std::vector<SolveData> solve_values(std::size_t last_n = 0) const;

    void append_solve(SolvePtr solve);
    // Removes every entry of this solve (the same object, or one with its id); true
    // when one was there. The "#" column of the rows after it closes up.
    bool remove_solve(const SolvePtr& solve);
    // Repaints every cell (after a penalty change on a shared solve).
    void refresh_all();

    bool ascending() const { return _ascending; }
    const QStringList& headers() const { return _headers; }

    // "Square-1", "Skewb", "Pyraminx" for -1, -2, -3, else "NxN".
    static QString cube_text(CubeSizeCode code);
    // Local time as "yyyy-MM-dd HH:mm:ss".
    static QString date_text(double timestamp);

private:
    using Column = SolveColumn;
    std::size_t _position_of_row(int row) const;
    QVariant _display(const SolveData& solve, std::size_t position, Column column) const;

    SolveList _solves;
    QStringList _headers;
    std::vector<Column> _columns;
    bool _ascending;
    // Set between a row's removal and the renumbering that follows it.
    std::optional<std::size_t> _removed_at;
    QColor _dnf_color;
    QColor _plus2_color;
};

}  // namespace korvane
