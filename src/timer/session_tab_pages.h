#pragma once

#include "timer/solve_table_model.h"

#include <QString>
#include <QStringList>
#include <QTabWidget>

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

private:
    using Records = std::vector<std::uint32_t>;
    Records _records_for(const QString& name) const;
    void _show_name(int index, const QString& name);
    // Puts a new model of `records` on the view.
    void _show_records(QTableView* view, Records records);
    void _apply_column_widths(QTableView* view);
    void _on_section_resized();
    void _on_context_menu(QTableView* view, const QPoint& pos);

    const SessionSolves& _solves;
    // While set, header resizes come from us, not the user.
    bool _applying_widths = false;
};

}  // namespace korvane
