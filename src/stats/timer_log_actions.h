// The edits the normal-mode solve log offers on its selection: copy a scramble or its
// reverse, set a status, edit a time, move to another session, delete. Each goes through
// the timer storage handle; solves_edited follows every change to stored solves.
#pragma once

#include "core/codes.h"

#include <QObject>
#include <QString>

#include <cstdint>
#include <exception>
#include <vector>

class QMenu;
class QWidget;

namespace korvane {

class DatabaseManager;
class SolveLogView;
class VirtualizedSolveTableModel;

// "Could not <what>: <reason>" in a warning over parent.
void warn_could_not(QWidget* parent, const QString& what, const std::exception& e);

class TimerLogActions : public QObject {
    Q_OBJECT
public:
    // The view's selection is read in rows of the model set last; parent asks the questions.
    TimerLogActions(DatabaseManager& db, SolveLogView& view, QWidget* parent);

    void set_model(VirtualizedSolveTableModel* model) { _model = model; }
    // The rows selected in the log, ascending; none without a model.
    std::vector<int> selected_rows() const;
    // The log's context menu for the current selection (empty: nothing selected).
    QMenu* build_menu();

signals:
    void solves_edited();

private:
    void _copy_scramble(bool reverse);
    void _set_penalty(Penalty penalty);
    void _edit_time();
    void _change_session();
    void _delete_selected();
    // Ids of the selected rows from one query, in row order.
    std::vector<std::int64_t> _selected_ids();

    DatabaseManager& _db;
    SolveLogView& _view;
    QWidget* _parent;
    VirtualizedSolveTableModel* _model = nullptr;
};

}  // namespace korvane
