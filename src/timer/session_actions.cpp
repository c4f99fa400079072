/*
 * Turns a double-click or a close click on a session tab into one ordered change: stored solves
 * first, then the loaded rows, then the page and the signals. Renaming and merging share one step,
 * since a merge is a rename of the solves to the cumulative name. Paths that change stored solves
 * end by asking for new statistics and a reload, while closing an empty tab or just the tab
 * reports a tab change alone. A cancelled question or a storage failure returns before loaded rows
 * or pages are touched.
 */
#include "timer/session_actions.h"

#include "core/console.h"
#include "core/settings_manager.h"
#include "core/translation_manager.h"
#include "storage/database_manager.h"
#include "storage/solve_store.h"
#include "timer/session_console.h"
#include "timer/session_solves.h"
#include "timer/session_tab_pages.h"
#include "timer/tavrel_logic.h"
#include "widgets/prompts.h"

#include <QTableView>

#include <optional>
#include <string>

namespace korvane {

SessionActions::SessionActions(DatabaseManager& db, TavrelLogic& logic, SessionSolves& solves, SessionTabPages& pages,
                               QWidget& window)
    : QObject(&window), _db(db), _logic(logic), _solves(solves), _pages(pages), _window(window) {
    setObjectName(QStringLiteral("session_actions"));
    // QTabWidget only reports a click on the close button and removes nothing itself, so the page
    // stays until close_session_tab takes it out.
    connect(&_pages, &QTabWidget::tabCloseRequested, this, &SessionActions::close_session_tab);
    connect(&_pages, &QTabWidget::tabBarDoubleClicked, this, &SessionActions::rename_session);
}

bool SessionActions::_move_session(const QString& from, const QString& to, const char* failure) {
    try {
        _db.solves().rename_session_solves(from.toStdString(), to.toStdString());
    } catch (const std::exception& e) {
        print_session_failure(failure, e);
        return false;
    }
    // Reached only after storage accepted the new name. The call also counts as a row edit, so a
    // full load running beside it is read again instead of bringing back the old name.
    _solves.rename_session(from, to);
    return true;
}

void SessionActions::_close_page(QWidget* page) {
    _pages.remove_page(page);
    // Emitted after the removal, because the connected handler saves the list of pages as it then
    // stands.
    emit tabs_changed();
}

void SessionActions::rename_session(int index) {
    const QString cumulative = QString::fromLatin1(SessionTabPages::CUMULATIVE);
    const QString old_name = _pages.name_at(index);
    if (old_name.isEmpty() || old_name == cumulative) return;
    const std::optional<QString> answer = prompts().get_text(&_window, korvane::tr("session_rename_title"),
                                                             korvane::tr("session_rename_msg"), old_name);
    // A cancelled prompt holds no value, unlike an empty answer, which is turned away after
    // trimming.
    if (!answer) return;
    const QString new_name = answer->trimmed();
    if (new_name.isEmpty() || new_name == old_name) return;
    if (new_name == cumulative) {
        prompts().warning(&_window, QStringLiteral("Error"),
                          QStringLiteral("'Cumulative' is reserved and cannot be used."));
        return;
    }
    // Checked before storage changes: taking the name of another open session would mix the solves
    // of both under one name.
    if (_pages.find(new_name) >= 0) {
        prompts().warning(&_window, QStringLiteral("Error"),
                          QStringLiteral("Session '%1' already exists.").arg(new_name));
        return;
    }
    if (!_move_session(old_name, new_name, "Rename failed")) return;
    _pages.rename_page(index, new_name);
    const std::string old_std = old_name.toStdString();
    // A tab that is not current can be renamed too, so the logic and the settings follow only if
    // they held the old name.
    if (_logic.current_session_name == old_std) _logic.current_session_name = new_name.toStdString();
    SettingsManager& settings = SettingsManager::instance();
    if (settings.last_session_name == old_std) settings.last_session_name = new_name.toStdString();
    // The handler of this signal saves the settings at once, so last_session_name has to be
    // updated before it.
    emit tabs_changed();
    emit stats_stale();
    emit reload_requested();
}

void SessionActions::close_session_tab(int index) {
    const QString cumulative = QString::fromLatin1(SessionTabPages::CUMULATIVE);
    const QString name = _pages.name_at(index);
    if (name.isEmpty() || name == cumulative) return;
    QTableView* view = _pages.view_at(index);
    const int count = _pages.model_at(index) ? _pages.model_at(index)->rowCount() : 0;
    // With no rows there is nothing to merge or delete, so the tab closes without a question. A
    // page without a model counts as empty.
    if (count == 0) {
        _close_page(view);
        return;
    }
    QString text = korvane::tr("session_delete_msg");
    text.replace(QStringLiteral("{name}"), name).replace(QStringLiteral("{count}"), QString::number(count));
    const int chosen = prompts().choice(&_window, korvane::tr("session_delete_title"), text,
                                        {korvane::tr("session_delete_merge"), korvane::tr("session_delete_tab_only"),
                                         korvane::tr("session_delete_all"), QStringLiteral("Cancel")});
    // The cases follow the order of the button texts above: 0 merges, 1 closes the tab, 2 deletes.
    // Cancel, at 3, falls to the default and changes nothing.
    switch (chosen) {
    case 0:  // merge into Cumulative
        if (!_move_session(name, cumulative, "Merge failed")) return;
        _close_page(view);
        emit stats_stale();
        emit reload_requested();
        return;
    case 1:  // close the tab only
        // No solve changes here, so neither new statistics nor a reload is requested.
        _close_page(view);
        return;
    case 2: {  // delete the session's solves
        const Prompts::Button sure = prompts().question(&_window, korvane::tr("session_delete_title"),
                                                        korvane::tr("session_delete_confirm"),
                                                        Prompts::Buttons(QMessageBox::Yes | QMessageBox::No),
                                                        QMessageBox::No);
        // No is the default button, and any answer other than Yes keeps the solves.
        if (sure != QMessageBox::Yes) return;
        const std::string session = name.toStdString();
        // The store has printed why; the tab and its solves stay as the file has them.
        if (!_db.delete_session_solves_and_reindex(session)) {
            console_line("[Sessions] Session delete failed: the solves of " + session + " were kept");
            return;
        }
        // The rows are marked removed before the cumulative page reloads, since its new list
        // leaves out only marked records.
        _solves.remove_session(name);
        _pages.reload_page(_pages.cumulative_index());
        _close_page(view);
        emit stats_stale();
        emit reload_requested();
        return;
    }
    default:
        return;
    }
}

}  // namespace korvane
