#pragma once

#include "core/codes.h"
#include "timer/solve_table_model.h"

#include <QObject>

#include <memory>

class QMenu;
class QPoint;
class QWidget;

namespace korvane {

class DatabaseManager;
class SessionSolves;
class SessionTabPages;

// What the row menu of a session table does to one solve: set its penalty or
// delete it, in the file first and then in the loaded rows and every page.
class SolveRowActions : public QObject {
    Q_OBJECT
public:
    // `window` is the parent of the menus it builds.
    SolveRowActions(DatabaseManager& db, SessionSolves& solves, SessionTabPages& pages, QWidget& window);

    // Sets the penalty in the file and in memory; false when the file refused it.
    bool set_solve_penalty(const SolveRef& solve, Penalty penalty);
    // Deletes the solve from the file and from every page; a refusal keeps the row.
    void delete_solve_entry(const SolveRef& solve);
    // The row menu of a page row ("Status: OK", "Status: +2", "Status: DNF",
    // "Delete Log"), its actions wired to that row's solve; null for a bad row.
    std::unique_ptr<QMenu> build_row_menu(int tab_index, int row);

signals:
    // A penalty changed or a solve was deleted: statistics shown from the pages are stale.
    void solves_changed();
    // Stored solves changed in a way the Stats tab must recalculate for.
    void stats_stale();

private:
    void _on_row_menu_requested(int tab_index, int row, const QPoint& global_pos);

    DatabaseManager& _db;
    SessionSolves& _solves;
    SessionTabPages& _pages;
    QWidget& _window;
};

}  // namespace korvane
