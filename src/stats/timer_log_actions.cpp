/*
 * Carries out the context menu of the solve log on the current selection. An action reads the
 * selected rows when it is triggered, turns them into a solve or into ids through the model, asks
 * the user where input or consent is needed, and then writes through the database handle. Storage
 * exceptions end in a warning box here instead of escaping into Qt's event handling. The
 * solves_edited signal goes out only after a write has returned without failure, so it is the cue
 * to reload what is shown.
 */
#include "stats/timer_log_actions.h"

#include "puzzle/nxn_cube_model.h"
#include "stats/log_edit_rules.h"
#include "stats/solve_log_view.h"
#include "stats/virtualized_solve_table_model.h"
#include "storage/database_manager.h"
#include "widgets/prompts.h"
#include "storage/solve_store.h"

#include <QApplication>
#include <QClipboard>
#include <QMenu>

namespace korvane {

// The reason is decoded as UTF-8, and both parts are filled in by one arg() call, so a "%1" inside
// the action text or the reason is not replaced in turn.
void warn_could_not(QWidget* parent, const QString& what, const std::exception& e) {
    prompts().warning(parent, QStringLiteral("Error"),
                      QStringLiteral("Could not %1: %2").arg(what, QString::fromUtf8(e.what())));
}

TimerLogActions::TimerLogActions(DatabaseManager& db, SolveLogView& view, QWidget* parent)
    : QObject(parent), _db(db), _view(view), _parent(parent) {}

std::vector<int> TimerLogActions::selected_rows() const {
    // Without a model the rows would have no meaning. Callers rely on this: a non-empty result
    // implies that _model was set, so they use it without another check.
    if (!_model) return {};
    return _view.selected_view_rows();
}

std::vector<std::int64_t> TimerLogActions::_selected_ids() {
    if (!_model) return {};
    return _model->get_ids_at_rows(selected_rows());
}

QMenu* TimerLogActions::build_menu() {
    // The menu is a child of _parent and lives as long as that widget unless the caller deletes it
    // sooner.
    auto* menu = new QMenu(_parent);
    if (selected_rows().empty()) return menu;
    // With this as the context object, the connections end when the actions object is destroyed.
    // The lambdas hold no rows, so the selection is read at the click and not when the menu was
    // built.
    menu->addAction(QStringLiteral("Copy Scramble"), this, [this] { _copy_scramble(false); });
    menu->addAction(QStringLiteral("Copy Reverse Scramble"), this, [this] { _copy_scramble(true); });
    menu->addSeparator();
    QMenu* status = menu->addMenu(QStringLiteral("Status"));
    status->addAction(QStringLiteral("OK"), this, [this] { _set_penalty(Penalty::NONE); });
    status->addAction(QStringLiteral("+2"), this, [this] { _set_penalty(Penalty::PLUS_2); });
    status->addAction(QStringLiteral("DNF"), this, [this] { _set_penalty(Penalty::DNF); });
    menu->addAction(QStringLiteral("Edit Time..."), this, &TimerLogActions::_edit_time);
    menu->addAction(QStringLiteral("Change Session..."), this, &TimerLogActions::_change_session);
    menu->addSeparator();
    menu->addAction(QStringLiteral("Delete"), this, &TimerLogActions::_delete_selected);
    return menu;
}

void TimerLogActions::_copy_scramble(bool reverse) {
    const std::vector<int> rows = selected_rows();
    if (rows.empty()) return;
    try {
        // Only the topmost selected row counts: with rows 4, 5 and 9 selected, the scramble of row
        // 4 is copied.
        const auto solve = _model->get_solve_at_index(_model->index(rows.front(), 0));
        if (!solve) return;
        const std::string text = reverse ? NxNCubeModel::get_reverse_scramble(solve->scramble) : solve->scramble;
        QGuiApplication::clipboard()->setText(QString::fromStdString(text));
    } catch (const std::exception& e) {
        warn_could_not(_parent, QStringLiteral("read the solve"), e);
    }
}

void TimerLogActions::_set_penalty(Penalty penalty) {
    try {
        // The id lookup reads the storage and can throw as well, so it belongs inside the try.
        const std::vector<std::int64_t> ids = _selected_ids();
        if (ids.empty()) return;
        _db.solves().bulk_update_penalty(ids, penalty);
    } catch (const std::exception& e) {
        warn_could_not(_parent, QStringLiteral("change the status"), e);
        // Leaving here keeps solves_edited from announcing a change that failed.
        return;
    }
    emit solves_edited();
}

void TimerLogActions::_edit_time() {
    const std::vector<int> rows = selected_rows();
    if (rows.empty()) return;
    std::optional<SolveData> solve;
    try {
        // The solve is held as a copy, not as a pointer into the model's cache, so it stays valid
        // while the dialog is open. As with copying, only the topmost selected row is edited.
        solve = _model->get_solve_at_index(_model->index(rows.front(), 0));
    } catch (const std::exception& e) {
        warn_could_not(_parent, QStringLiteral("read the solve"), e);
        return;
    }
    // The update below addresses the solve by its id, so one without an id cannot be edited.
    if (!solve || !solve->id) return;
    const auto entry = prompts().get_text(_parent, QStringLiteral("Edit Time"), QStringLiteral("Time (seconds):"),
                                          edit_time_initial_text(*solve));
    // A cancelled dialog gives no entry at all and a blank one gives only spaces; both leave the
    // time as it was.
    if (!entry || entry->trimmed().isEmpty()) return;
    // Text that is no usable time changes nothing, without a word.
    const auto time_ms = edit_time_entry_ms(*entry);
    if (!time_ms) return;
    try {
        _db.solves().update_time(*solve->id, *time_ms);
    } catch (const std::exception& e) {
        warn_could_not(_parent, QStringLiteral("change the time"), e);
        return;
    }
    emit solves_edited();
}

void TimerLogActions::_change_session() {
    if (selected_rows().empty()) return;
    const auto entry = prompts().get_text(_parent, QStringLiteral("Change Session"), QStringLiteral("New Session Name:"));
    if (!entry) return;
    const QString name = entry->trimmed();
    if (name.isEmpty()) return;
    try {
        // The ids are looked up after the dialog has closed, so the selection at that moment is
        // the one moved, and a cancelled dialog costs no query.
        const std::vector<std::int64_t> ids = _selected_ids();
        if (ids.empty()) return;
        _db.solves().bulk_update_session(ids, name.toStdString());
    } catch (const std::exception& e) {
        warn_could_not(_parent, QStringLiteral("change the session"), e);
        return;
    }
    emit solves_edited();
}

void TimerLogActions::_delete_selected() {
    const std::vector<int> rows = selected_rows();
    if (rows.empty()) return;
    // The rows were taken before the question, so the count shown is the number of rows passed on
    // for deletion, even if the selection changes meanwhile.
    const auto answer = prompts().question(_parent, QStringLiteral("Delete"),
                                           delete_question_text(static_cast<std::int64_t>(rows.size())),
                                           QMessageBox::Yes | QMessageBox::No);
    if (answer != QMessageBox::Yes) return;
    // Override cursors form a stack for the whole application, so this call needs exactly one
    // restore. The catch below stores the error text instead of returning, which lets success and
    // failure both reach the restore before a message box opens.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    bool deleted = false;
    QString failure;
    try {
        deleted = _db.bulk_delete_solves(_model->get_ids_at_rows(rows));
    } catch (const std::exception& e) {
        failure = QString::fromUtf8(e.what());
    }
    QApplication::restoreOverrideCursor();
    // Two failures meet here: a false result leaves failure empty and gets the general sentence,
    // while an exception supplies its reason.
    if (!deleted) {
        // The store has printed what went wrong; nothing was deleted.
        prompts().warning(_parent, QStringLiteral("Error"),
                          failure.isEmpty() ? QStringLiteral("The solves could not be deleted.")
                                            : QStringLiteral("The solves could not be deleted: %1").arg(failure));
        return;
    }
    emit solves_edited();
}

}  // namespace korvane
