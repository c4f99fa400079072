/*
 * Carries out the row menu's choices on one solve in a fixed order: the database, the loaded rows,
 * the pages, then the signals. When the database refuses, the change ends before memory is
 * touched, so the tables keep showing what is stored. The pages ask for a menu with a tab index
 * and a row; these become a SolveRef at once, and the menu's actions work on that alone.
 */
#include "timer/solve_row_actions.h"

#include "core/console.h"
#include "storage/database_manager.h"
#include "timer/session_console.h"
#include "timer/session_solves.h"
#include "timer/session_tab_pages.h"

#include <QMenu>

#include <optional>
#include <string>
#include <utility>

namespace korvane {

SolveRowActions::SolveRowActions(DatabaseManager& db, SessionSolves& solves, SessionTabPages& pages, QWidget& window)
    : QObject(&window), _db(db), _solves(solves), _pages(pages), _window(window) {
    setObjectName(QStringLiteral("solve_row_actions"));
    connect(&_pages, &SessionTabPages::row_menu_requested, this, &SolveRowActions::_on_row_menu_requested);
}

bool SolveRowActions::set_solve_penalty(const SolveRef& solve, Penalty penalty) {
    if (!solve) return false;
    // A solve without an id skips the database and changes in memory only.
    if (const std::optional<std::int64_t> id = solve.id()) {
        try {
            _db.update_penalty(*id, penalty);
        } catch (const std::exception& e) {
            print_session_failure("Penalty change failed", e);
            return false;
        }
    }
    _solves.set_penalty(solve, penalty);
    _pages.redraw_all();
    emit solves_changed();
    emit stats_stale();
    return true;
}

void SolveRowActions::delete_solve_entry(const SolveRef& solve) {
    if (!solve) return;
    const std::optional<std::int64_t> id = solve.id();
    // The store has printed why; the row stays where the file still has it.
    if (id && !_db.delete_solve(*id)) {
        console_line("[Sessions] Delete failed: solve " + std::to_string(*id) + " was kept");
        return;
    }
    // One solve may yield several records. They leave the shared rows first, so a stale page that
    // remove_record reloads is built from the updated rows.
    for (std::size_t r : _solves.remove(solve)) _pages.remove_record(r);
    emit solves_changed();
    emit stats_stale();
}

std::unique_ptr<QMenu> SolveRowActions::build_row_menu(int tab_index, int row) {
    SolveTableModel* model = _pages.model_at(tab_index);
    if (!model || row < 0 || row >= model->rowCount()) return nullptr;
    // Taken now, because a solve added while the menu is open moves row 0 to row 1.
    const SolveRef solve = model->get_solve_at_index(model->index(row, 0));
    auto menu = std::make_unique<QMenu>(&_window);
    const std::pair<const char*, Penalty> statuses[] = {
        {"Status: OK", Penalty::NONE}, {"Status: +2", Penalty::PLUS_2}, {"Status: DNF", Penalty::DNF}};
    for (const auto& [text, penalty] : statuses) {
        QAction* action = menu->addAction(QString::fromLatin1(text));
        connect(action, &QAction::triggered, this, [this, solve, p = penalty] { set_solve_penalty(solve, p); });
    }
    menu->addSeparator();
    QAction* del = menu->addAction(QStringLiteral("Delete Log"));
    connect(del, &QAction::triggered, this, [this, solve] { delete_solve_entry(solve); });
    return menu;
}

void SolveRowActions::_on_row_menu_requested(int tab_index, int row, const QPoint& global_pos) {
    // exec blocks until the menu closes; the pointer then deletes it, so closed menus don't pile
    // up under the window.
    std::unique_ptr<QMenu> menu = build_row_menu(tab_index, row);
    if (menu) menu->exec(global_pos);
}

}  // namespace korvane
