#pragma once

#include "core/codes.h"
#include "timer/solve_table_model.h"

#include <QString>
#include <QStringList>
#include <QTimer>
#include <QWidget>

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class QLineEdit;
class QMenu;
class QThread;
class QPushButton;
class QTabWidget;
class QTableView;

namespace korvane {

class DatabaseManager;
class TavrelLogic;

// The session tabs of the Timer tab: the fixed "Cumulative" tab and one tab per
// open session, each a table of timer solves, with a field to open a session.
// Opens, renames, merges and closes sessions, changes or deletes single solves,
// appends new ones, and tells the timer logic under which session to store.
// GUI thread only.
class SessionTabManager : public QWidget {
    Q_OBJECT
public:
    static constexpr const char* CUMULATIVE = "Cumulative";
    static constexpr int INITIAL_LOAD_LIMIT = 1000;
    static constexpr int FULL_LOAD_DELAY_MS = 500;
    // Column resizes and tab drags come in bursts; their settings writes wait this long.
    static constexpr int SETTINGS_SAVE_DELAY_MS = 300;
    static constexpr const char* COLUMN_WIDTHS_KEY = "timer_session_table";
    static const std::vector<int>& DEFAULT_COLUMN_WIDTHS();

    // Builds the tabs from the newest solves and the saved tab state, and
    // schedules the full load.
    SessionTabManager(DatabaseManager& db, TavrelLogic& logic, QWidget* parent = nullptr);
    // Writes settings changes still waiting.
    ~SessionTabManager() override;

    DatabaseManager& db;
    TavrelLogic& logic;
    QTabWidget* tabs = nullptr;
    QLineEdit* input_session = nullptr;
    QPushButton* btn_add_session = nullptr;
    // Every loaded solve, oldest first: the newest INITIAL_LOAD_LIMIT until the full
    // load. Deleted solves stay in it, marked removed.
    const SolveRows& all_solves() const { return *_rows; }

    bool full_load_done() const { return _full_load_done; }
    // The full load's file read is under way (its rows not yet read).
    bool full_load_reading() const;
    const QTimer& full_load_timer() const { return _full_load_timer; }

    // The session name of a tab (never escaped), or empty for a bad index.
    QString tab_name(int index) const;
    // Index of the tab of that name, or -1.
    int find_tab(const QString& name) const;
    int cumulative_index() const { return find_tab(QString::fromLatin1(CUMULATIVE)); }
    QTableView* view_at(int index) const;
    SolveTableModel* model_at(int index) const;
    // The model of the current tab, or null.
    SolveTableModel* current_model() const;
    QString current_tab_name() const { return tab_name(_current_index()); }

    // False for an empty name; else switches to the open tab of that name, or
    // opens one from the loaded solves of that session, and returns true.
    bool add_session_by_name(const QString& name);
    // A solve just stored: shown at the top of "Cumulative" and of its session's tab.
    void refresh_data(const SolveData& new_solve);
    // Writes open_tabs and last_active_tab_index and saves the settings (the Timer tab
    // calls it at shut-down).
    void save_tab_state() { _save_tab_state(); }
    // Saves settings changes that are still waiting for their delay.
    void flush_settings();

    // The session actions, as the tab bar and the row menu run them.
    // Opens the session named in the field (or the next free "Session N").
    void open_session_from_input();
    void rename_session(int index);
    void close_session_tab(int index);
    // Sets the penalty in the file and in memory; false when the file refused it.
    bool set_solve_penalty(const SolveRef& solve, Penalty penalty);
    void delete_solve_entry(const SolveRef& solve);
    // The row menu of a view row ("Status: OK", "Status: +2", "Status: DNF",
    // "Delete Log"), its actions wired to that row's solve; null for a bad row.
    std::unique_ptr<QMenu> build_row_menu(int tab_index, int row);

    // The full load (normally run by its timer): the stored solves are read on
    // a thread of their own and replace the loaded rows on this one, so that a
    // large file never holds the window; full_load_finished tells when.
    void _on_full_load();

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
    int _current_index() const;
    using Records = std::vector<std::uint32_t>;
    int _add_tab(const QString& name, Records records);
    SolveTableModel* _make_model(Records records);
    // Puts a new model of `records` on the view.
    void _show_records(QTableView* view, Records records);
    void _set_model(int index, Records records);
    void _apply_column_widths(QTableView* view);
    void _style_view(QTableView* view);
    Records _cumulative_solves() const;
    Records _session_solves(const QString& name) const;
    // The records of the loaded rows that hold this solve (the record itself when
    // it is from them, and every live record with its id).
    std::vector<std::size_t> _records_of(const SolveRef& solve) const;
    // Next "Session N" with no open tab of that name.
    QString _free_session_name() const;
    // UPDATE of every stored solve of one session to another name, with the
    // cache rows of both names, in one transaction.
    void _move_session_in_file(const QString& from, const QString& to);
    void _rename_in_memory(const QString& from, const QString& to);
    void _redraw_all();
    void _reload_timer_tab();
    void _mark_stats();
    void _schedule_settings_save();
    // Assigns open_tabs and last_active_tab_index without saving.
    void _store_tab_state();
    // What save_tab_state does; run by the tab actions themselves too.
    void _save_tab_state();

    void _on_tab_changed(int index);
    void _on_tab_moved(int from, int to);
    void _on_tab_close_requested(int index);
    void _on_tab_double_clicked(int index);
    void _on_section_resized();
    void _on_context_menu(QTableView* view, const QPoint& pos);

    // On the GUI thread, with what the reader read: null rows when the file
    // held no more than the loaded rows, an error text when the read failed.
    void _apply_full_load(std::shared_ptr<SolveRows> loaded, const std::string& error);
    void _stop_full_load_reader();

    SolveRowsPtr _rows = std::make_shared<SolveRows>();
    QTimer _full_load_timer;
    // The full load's reader while it runs, and its stop request.
    std::unique_ptr<QThread> _full_load_reader;
    std::atomic<bool> _full_load_stop{false};
    // Changes of loaded rows other than new solves (penalties, deletions,
    // renames), counted so that a read that ran beside one is read again: it
    // may hold the rows from before it.
    std::uint64_t _row_edits = 0;
    std::uint64_t _row_edits_at_read = 0;
    std::size_t _rows_at_read = 0;  // loaded rows when the read began; later ones are new solves
    QTimer _settings_save_timer;
    bool _full_load_done = false;
    // Settings fields changed but not yet saved.
    bool _settings_pending = false;
    // While set, header resizes come from us, not the user.
    bool _applying_widths = false;
};

}  // namespace korvane
