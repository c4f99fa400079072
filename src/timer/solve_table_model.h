#pragma once

#include "core/solve_columns.h"
#include "core/solve_data.h"
#include "timer/solve_rows.h"

#include <QAbstractTableModel>
#include <QColor>
#include <QStringList>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace korvane {

using SolveRowsPtr = std::shared_ptr<SolveRows>;

// A solve as a row hands it out: the rows it lives in and its record there. It
// stays valid after the row is gone (the record is kept, marked removed).
struct SolveRef {
    SolveRowsPtr rows;
    std::size_t record = 0;

    explicit operator bool() const { return rows != nullptr; }
    // The solve as the record holds it now.
    SolveData value() const { return rows->solve(record); }
    std::optional<std::int64_t> id() const { return rows->id(record); }
};

// The table behind a session tab: some records of a shared SolveRows (every tab
// reads the same records, so a penalty set through one shows in all of them),
// oldest first, shown oldest-first or newest-first. Models only; the view and
// its menus live elsewhere.
class SolveTableModel : public QAbstractTableModel {
    Q_OBJECT
public:
    // Every column the model can show, in display order.
    static const QStringList& ALL_HEADERS();
    // The columns of the session tabs.
    static const QStringList& SESSION_HEADERS();

    // `records` index `rows`, in increasing order. Unknown names in
    // `visible_columns` are dropped; absent means every column. The row colours
    // are read from the settings here.
    SolveTableModel(SolveRowsPtr rows, std::vector<std::uint32_t> records,
                    std::optional<QStringList> visible_columns = std::nullopt, bool ascending = true,
                    QObject* parent = nullptr);
    // A model over rows of its own holding `solves`, oldest first.
    explicit SolveTableModel(const std::vector<SolveData>& solves,
                             std::optional<QStringList> visible_columns = std::nullopt, bool ascending = true,
                             QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

    // The solve of a view index (row order respected), or an empty ref for an invalid index.
    SolveRef get_solve_at_index(const QModelIndex& index) const;
    // The view row that shows list position `position`.
    int row_of_position(std::size_t position) const;

    // The records shown, oldest first. Change them only through the calls below.
    const std::vector<std::uint32_t>& records() const { return _records; }
    const SolveRowsPtr& rows() const { return _rows; }
    // Copies of the newest `last_n` solves (all when 0), oldest first: what a
    // statistics calculation takes.
    std::vector<SolveData> solve_values(std::size_t last_n = 0) const;
    // The same of the solves of one size only (every size when absent), and how many
    // of that size the model shows in all: a tab of a million rows copies only the
    // newest few, never every row.
    struct NewestSolves {
        std::vector<SolveData> solves;
        std::size_t total = 0;
    };
    NewestSolves newest_solves(std::size_t last_n, std::optional<CubeSizeCode> size) const;

    // How many solves of the table's filter (of one size, or of every size when absent)
    // are older than its first record and not among its records: the file's solves not
    // read yet. The "#" column and newest_solves count them too; none without it.
    using OlderCount = std::function<std::size_t(std::optional<CubeSizeCode>)>;
    void set_older_solves(OlderCount older) { _older = std::move(older); }

    // Shows one more record, newer than every record shown.
    void append_record(std::uint32_t record);
    // Removes the row of that record; true when it was there. The "#" column of
    // the rows after it closes up.
    bool remove_record(std::size_t record);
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
    QVariant _display(std::size_t record, std::size_t position, Column column) const;

    SolveRowsPtr _rows;
    std::vector<std::uint32_t> _records;
    QStringList _headers;
    std::vector<Column> _columns;
    bool _ascending;
    // Set between a row's removal and the renumbering that follows it.
    std::optional<std::size_t> _removed_at;
    OlderCount _older;
    // The first number: the older solves of every size, asked once.
    std::size_t _first_number() const;
    mutable std::optional<std::size_t> _older_all;
    QColor _dnf_color;
    QColor _plus2_color;
};

}  // namespace korvane
