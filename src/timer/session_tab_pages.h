#pragma once

#include "timer/solve_table_model.h"

#include <QPointer>
#include <QString>
#include <QStringList>
#include <QTabWidget>
#include <QTimer>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

class QPoint;
class QTableView;

namespace korvane {

class SessionSolves;

// The pages of the session tabs: the fixed "Cumulative" page and one per open
// session, each a table of that session's loaded solves, newest first, in the
// stored column widths. A page knows its session by name; only the fixed page
// has no close button. Column resizes are written to the settings fields here
// (the owner saves them); the row menu is asked for by a signal.
class SessionTabPages : public QTabWidget {
    Q_OBJECT
public:
    static constexpr const char* CUMULATIVE = "Cumulative";
    static constexpr const char* COLUMN_WIDTHS_KEY = "timer_session_table";
    // The widest a tab's text is drawn; a longer name is cut with an ellipsis and shown
    // whole in the tab's tool tip.
    static constexpr int MAX_TAB_TEXT_WIDTH = 160;
    static const std::vector<int>& DEFAULT_COLUMN_WIDTHS();

    explicit SessionTabPages(const SessionSolves& solves, QWidget* parent = nullptr);

    // Adds a page for the session, showing its loaded solves; returns its index.
    int add_page(const QString& name);
    // Removes the page and deletes its view later.
    void remove_page(QWidget* page);
    // The page shows the session under its new name; its list stays.
    void rename_page(int index, const QString& name);
    // A new list of the session's loaded solves (after rows changed under it).
    void reload_page(int index);
    // The solves' rows were replaced: the current page gets a list of the new ones
    // at once, every other page one turn of the event loop after the last (setting up
    // the list of a million rows takes most of a frame). Until its turn a page is
    // stale, and every change of the pages first gives it its list: a record of the
    // new rows never reaches a list of the old ones. stale_pages_reloaded tells when
    // the last page has its list.
    void reload_all_pages();
    bool has_stale_pages() const { return !_stale.empty(); }

    // The session name of a page (never escaped), or empty for a bad index.
    QString name_at(int index) const;
    // Index of the page of that name, or -1.
    int find(const QString& name) const;
    int cumulative_index() const { return find(QString::fromLatin1(CUMULATIVE)); }
    // The names of the open sessions in tab order, "Cumulative" left out.
    std::vector<std::string> session_names() const;
    QTableView* view_at(int index) const;
    SolveTableModel* model_at(int index) const;

    // A new solve at the top of the page, scrolled to.
    void show_new_record(int index, std::uint32_t record);
    // Takes the record out of every page.
    void remove_record(std::size_t record);
    // Repaints every page (after a penalty change on a shared solve).
    void redraw_all();

signals:
    // The user asked for the menu of a row; `global_pos` is where to show it.
    void row_menu_requested(int index, int row, const QPoint& global_pos);
    // The user resized a column: the widths are in the settings fields, not yet saved.
    void column_widths_changed();
    // The last page left stale by reload_all_pages has its list.
    void stale_pages_reloaded();

private:
    using Records = std::vector<std::uint32_t>;
    Records _records_for(const QString& name) const;
    void _show_name(int index, const QString& name);
    // Puts a new model of `records` on the view.
    void _show_records(QTableView* view, const QString& name, Records records);
    void _apply_column_widths(QTableView* view);
    void _on_section_resized();
    void _on_context_menu(QTableView* view, const QPoint& pos);
    bool _is_stale(const QWidget* page) const;
    // Takes the page off the stale ones; tells when it was the last.
    void _drop_stale(const QWidget* page);
    // The next stale page's list, on its own turn of the event loop.
    void _reload_next_stale();
    // Every stale page's list, now: before a change of the pages.
    void _reload_stale_pages();

    const SessionSolves& _solves;
    // While set, header resizes come from us, not the user.
    bool _applying_widths = false;
    // The pages whose lists still index the rows the solves have replaced, in the order
    // they get their new ones.
    std::vector<QPointer<QWidget>> _stale;
    // Fires on the next turn of the event loop for the next stale page.
    QTimer _stale_turn;
};

}  // namespace korvane
