#pragma once

#include "timer/session_tab_pages.h"
#include "timer/solve_table_model.h"

#include <QString>
#include <QWidget>

class QLineEdit;
class QTabWidget;
class QTableView;

namespace korvane {

class DatabaseManager;
class DelayedSettingsSave;
class SessionSolves;
class SolveRowActions;
class TavrelLogic;

// The session tabs of the Timer tab: the fixed "Cumulative" tab and one tab per
// open session, each a table of timer solves, with a field to open a session.
// Built from the loaded solves (SessionSolves), their pages (SessionTabPages),
// the session flows of the tab bar (SessionActions), the row menu's single-solve
// changes (SolveRowActions) and a delayed settings save. This object keeps the
// tab state, appends new solves, and tells the timer logic under which session
// to store. GUI thread only.
class SessionTabManager : public QWidget {
    Q_OBJECT
public:
    static constexpr const char* CUMULATIVE = SessionTabPages::CUMULATIVE;

    // Builds the tabs from the newest solves and the saved tab state, and
    // schedules the full load.
    SessionTabManager(DatabaseManager& db, TavrelLogic& logic, QWidget* parent = nullptr);
    // Writes settings changes still waiting.
    ~SessionTabManager() override;

    // The tabs (a SessionTabPages) and the field to open a session by name.
    QTabWidget* tabs = nullptr;
    QLineEdit* input_session = nullptr;

    // Every stored solve is in the tabs.
    bool full_load_done() const;
    // Runs the full load now instead of on its timer.
    void _on_full_load();

    // The session name of a tab (never escaped), or empty for a bad index.
    QString tab_name(int index) const { return _pages->name_at(index); }
    // Index of the tab of that name, or -1.
    int find_tab(const QString& name) const { return _pages->find(name); }
    int cumulative_index() const { return _pages->cumulative_index(); }
    QTableView* view_at(int index) const { return _pages->view_at(index); }
    SolveTableModel* model_at(int index) const { return _pages->model_at(index); }
    // The model of the current tab, or null.
    SolveTableModel* current_model() const { return model_at(_pages->currentIndex()); }
    QString current_tab_name() const { return tab_name(_pages->currentIndex()); }

    // False for an empty name; else switches to the open tab of that name, or
    // opens one from the loaded solves of that session, and returns true.
    bool add_session_by_name(const QString& name);
    // A solve just stored: shown at the top of "Cumulative" and of its session's tab.
    void refresh_data(const SolveData& new_solve);
    // Deletes the solve from the file and from every tab, as the row menu does.
    void delete_solve_entry(const SolveRef& solve);
    // Writes open_tabs and last_active_tab_index and saves the settings (the Timer tab
    // calls it at shut-down).
    void save_tab_state() { _save_tab_state(); }

signals:
    // A tab became current; `name` is the session the logic now stores under.
    void session_changed(const QString& name);
    // A penalty changed or a solve was deleted: statistics shown from the tabs are stale.
    void solves_changed();
    // Every stored solve is now in the tabs (their models were replaced).
    void full_load_finished();
    // Stored solves changed in a way the Stats tab must recalculate for.
    void stats_stale();
    // Sessions were renamed, merged or removed: the whole timer tab must be read again.
    void reload_requested();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    // Opens the session named in the field (or the next free "Session N").
    void _open_session_from_input();
    // Next "Session N" with no open tab of that name.
    QString _free_session_name() const;
    // Assigns open_tabs and last_active_tab_index without saving.
    void _store_tab_state();
    // What save_tab_state does; run after the tab actions too.
    void _save_tab_state();
    void _on_tab_changed(int index);
    void _on_tab_moved();
    // The full load replaced the rows: every tab gets a list of the new ones.
    void _on_rows_replaced();
    // Every tab has its list of the full load's rows.
    void _on_full_load_landed();

    TavrelLogic& _logic;
    SessionSolves* _solves = nullptr;
    SessionTabPages* _pages = nullptr;
    SolveRowActions* _row_actions = nullptr;
    DelayedSettingsSave* _settings_save = nullptr;
};

}  // namespace korvane
