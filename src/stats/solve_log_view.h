// The solve log of the statistics pages: a sortable table of whole-row selections whose
// column widths are remembered, with Enter and the context menu handed to the page.
// The page sets the model and builds the menu; the view keeps the table's behaviour.
#pragma once

#include <QTableView>
#include <QTextBrowser>
#include <QUrl>

#include <functional>
#include <string>
#include <vector>

class QMenu;

namespace korvane {

struct Theme;

class SolveLogView : public QTableView {
    Q_OBJECT
public:
    struct Columns {
        // The key in column_widths under which the widths are kept.
        const char* widths_key;
        // Used until widths are stored; the last column stretches.
        std::vector<int> default_widths;
        // How many widths are stored, and how many a stored list needs to count.
        int stored_count;
        // The column sorted at start, newest first.
        int number_column;
    };

    SolveLogView(const QString& object_name, Columns columns, QWidget* parent = nullptr);

    // Called for a right click on a selection; the view shows what it returns and deletes it.
    void set_menu_builder(std::function<QMenu*()> build) { _build_menu = std::move(build); }

    // Puts the model into the view; the old selection model goes, the old model is the
    // caller's. Then the widths.
    void show_model(QAbstractItemModel* model);
    // The stored widths (else the defaults) on the columns, "#" wide enough for the row count.
    void apply_column_widths();

    // The selected view rows, ascending, read from the ranges so that a selection of
    // every row costs no index per cell.
    std::vector<int> selected_view_rows() const;
    // Centres the first of rows, lets the view fetch and paint, then selects exactly the
    // rows with the first current. Nothing is selected when the model changed meanwhile.
    void select_rows_centred(const std::vector<int>& rows);

    void apply_theme(const Theme& theme);

signals:
    // Return or Enter in the table.
    void enter_pressed();

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void _show_context_menu(const QPoint& pos);
    void _store_column_widths();

    Columns _columns;
    std::function<QMenu*()> _build_menu;
    bool _applying_widths = false;
};

// The statistics panel of the pages: their HTML, with a click on a value handed to
// the page by the value's label instead of following the link.
class StatsTextPanel : public QTextBrowser {
    Q_OBJECT
public:
    // The inner margin of its style sheet.
    static constexpr int PADDING = 5;

    explicit StatsTextPanel(QWidget* parent = nullptr);
    void apply_theme(const Theme& theme);

signals:
    // The label of the value clicked (the link target, or its path when it has a scheme).
    void value_clicked(const std::string& label);

private:
    void _fit_width_to_rows();
};

}  // namespace korvane
