/*
 * Shows the solves as a table of whole rows and the statistics as linked text, and passes keys,
 * right clicks and link clicks on to the page. Selections travel as view row numbers:
 * selected_view_rows flattens the ranges to a sorted list, and select_rows_centred turns a list
 * back into ranges. Column widths go from the store to the header in apply_column_widths and back
 * through sectionResized, with _applying_widths keeping the first from setting off the second. A
 * model has to be shown before the widths are applied, since they go onto its columns.
 */
#include "stats/solve_log_view.h"

#include "stats/layout_memory.h"
#include "stats/stats_calculator.h"
#include "widgets/fitted_text.h"
#include "widgets/themes.h"

#include <QCoreApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMenu>
#include <QPointer>
#include <QScrollBar>
#include <QTextDocument>

#include <algorithm>
#include <cmath>

namespace korvane {

namespace {

// Whole rows, runs of consecutive rows joined into one range.
QItemSelection selection_of_rows(const QAbstractItemModel& model, const std::vector<int>& sorted_rows) {
    // Needs ascending rows without duplicates: 2, 3, 4, 7 become the ranges 2-4 and 7-7, while a
    // repeated row would end a run early.
    QItemSelection selection;
    const int last_column = model.columnCount() - 1;
    for (std::size_t i = 0; i < sorted_rows.size();) {
        std::size_t j = i;
        while (j + 1 < sorted_rows.size() && sorted_rows[j + 1] == sorted_rows[j] + 1) ++j;
        selection.select(model.index(sorted_rows[i], 0), model.index(sorted_rows[j], last_column));
        i = j + 1;
    }
    return selection;
}

}  // namespace

SolveLogView::SolveLogView(const QString& object_name, Columns columns, QWidget* parent)
    : QTableView(parent), _columns(std::move(columns)) {
    setObjectName(object_name);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    verticalHeader()->setVisible(false);
    QHeaderView* header = horizontalHeader();
    header->setSectionResizeMode(QHeaderView::Interactive);
    header->setStretchLastSection(true);
    setWordWrap(false);
    setTextElideMode(Qt::ElideNone);
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    // The log opens newest first; the indicator says so before the first click.
    header->setSortIndicator(_columns.number_column, Qt::DescendingOrder);
    header->setSortIndicatorShown(true);
    // Enabling sorting sorts at once by the header's current section and order, so the indicator
    // has to be set before this.
    setSortingEnabled(true);
    setContextMenuPolicy(Qt::CustomContextMenu);
    connect(this, &QWidget::customContextMenuRequested, this, &SolveLogView::_show_context_menu);
    // The header emits this for widths set by code as well as for the user's drags; the flag tells
    // them apart.
    connect(header, &QHeaderView::sectionResized, this, [this] {
        if (!_applying_widths) _store_column_widths();
    });
}

void SolveLogView::show_model(QAbstractItemModel* model) {
    // Fetched first, because setModel installs a new selection model and does not delete the old
    // one. It is null on the first call, where the delete does nothing.
    QItemSelectionModel* old_selection = selectionModel();
    setModel(model);
    delete old_selection;
}

void SolveLogView::apply_column_widths() {
    std::vector<int> widths = stored_column_widths(_columns.widths_key, _columns.stored_count);
    if (widths.empty()) widths = _columns.default_widths;
    const QAbstractItemModel* shown = model();
    const int columns = shown ? shown->columnCount() : 0;
    // Covers the widening of "#" too, so neither a half-applied set of widths nor the widened
    // number column is stored as the user's choice.
    _applying_widths = true;
    for (int i = 0; i < columns && i < static_cast<int>(widths.size()); ++i)
        setColumnWidth(i, widths[static_cast<std::size_t>(i)]);
    // "#" runs up to the row count.
    if (columns > 0) widen_to_fit_number(*this, 0, shown->rowCount());
    _applying_widths = false;
}

void SolveLogView::_store_column_widths() {
    const QHeaderView* header = horizontalHeader();
    // With fewer sections than that, as before a model is set, the list would be too short; what
    // is stored stays.
    if (header->count() < _columns.stored_count) return;
    std::vector<int> widths;
    for (int i = 0; i < _columns.stored_count; ++i) widths.push_back(header->sectionSize(i));
    store_column_widths(_columns.widths_key, widths);
}

std::vector<int> SolveLogView::selected_view_rows() const {
    if (!model() || !selectionModel()) return {};
    std::vector<int> rows;
    for (const QItemSelectionRange& range : selectionModel()->selection()) {
        if (!range.isValid()) continue;
        for (int r = range.top(); r <= range.bottom(); ++r) rows.push_back(r);
    }
    // Ranges come in no set row order and may share rows: 5-6 and 2-3 give 2, 3, 5, 6.
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    return rows;
}

void SolveLogView::select_rows_centred(const std::vector<int>& rows) {
    if (rows.empty() || !model()) return;
    // Turns null if the model is deleted while processEvents runs other handlers, which may also
    // call show_model.
    QPointer<QAbstractItemModel> shown = model();
    scrollTo(shown->index(rows.front(), 0), QAbstractItemView::PositionAtCenter);
    QCoreApplication::processEvents();
    // A new result may have replaced the log meanwhile; its rows are others.
    if (!shown || shown != model()) return;
    // Sorted in a copy, since rows.front() is the caller's first row, not the lowest: 9, 3, 4
    // centres row 9 and makes it current, and selects 3-4 and 9.
    std::vector<int> sorted = rows;
    std::sort(sorted.begin(), sorted.end());
    sorted.erase(std::unique(sorted.begin(), sorted.end()), sorted.end());
    // Fetched only after the events have run, as show_model deletes the selection model it
    // replaces.
    QItemSelectionModel* selection = selectionModel();
    selection->setCurrentIndex(shown->index(rows.front(), 0), QItemSelectionModel::NoUpdate);
    selection->select(selection_of_rows(*shown, sorted), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    setFocus();
    viewport()->update();
}

void SolveLogView::apply_theme(const Theme& theme) { setStyleSheet(table_style(theme.kind, theme.colors)); }

void SolveLogView::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        // Emitted even with no row selected; the base class does not see the key.
        emit enter_pressed();
        return;
    }
    QTableView::keyPressEvent(event);
}

void SolveLogView::_show_context_menu(const QPoint& pos) {
    if (selected_view_rows().empty() || !_build_menu) return;
    QMenu* menu = _build_menu();
    // exec returns once the menu has closed, so the menu can be deleted right after it. The
    // position arrives in viewport coordinates.
    menu->exec(viewport()->mapToGlobal(pos));
    delete menu;
}

StatsTextPanel::StatsTextPanel(QWidget* parent) : QTextBrowser(parent) {
    setObjectName(QStringLiteral("txt_stats"));
    // A click on a value selects its solves instead of following the link.
    setOpenLinks(false);
    setOpenExternalLinks(false);
    connect(this, &QTextBrowser::anchorClicked, this, [this](const QUrl& url) {
        QString target = url.scheme().isEmpty() ? url.toString(QUrl::FullyEncoded) : url.path(QUrl::FullyEncoded);
        while (target.startsWith(QLatin1Char('/'))) target.remove(0, 1);
        // Both link forms end up alike: "a%20b" has no scheme and is kept whole, "x:/a%20b" gives
        // the path "/a%20b" and loses its slash. The text is still percent-encoded here.
        emit value_clicked(StatsCalculator::label_from_stat_link(target));
    });
    // A row is one line, a long custom name included: the panel widens to its longest row.
    document()->setDefaultStyleSheet(QStringLiteral("td { white-space: nowrap; }"));
    connect(document(), &QTextDocument::contentsChanged, this, &StatsTextPanel::_fit_width_to_rows);
}

void StatsTextPanel::_fit_width_to_rows() {
    const int rows = static_cast<int>(std::ceil(document()->idealWidth()));
    // The scroll bar's width is counted even while it is hidden, so its appearance takes no room
    // from the rows. An ideal width of 300.2 counts as 301, plus 10 for the padding on both sides,
    // the frame and the bar.
    const int needed = rows + 2 * PADDING + 2 * frameWidth() + verticalScrollBar()->sizeHint().width();
    if (minimumWidth() != needed) setMinimumWidth(needed);
}

void StatsTextPanel::apply_theme(const Theme& theme) {
    const bool light = theme.kind == ThemeKind::LIGHT;
    const bool colored = theme.kind == ThemeKind::COLORED;
    // A colored theme looks the key up in its own colors; the other kinds use the fixed dark or
    // light value.
    auto color = [&](const char* key, const char* dark, const char* light_value) {
        return colored ? theme.color(key) : QString::fromLatin1(light ? light_value : dark);
    };
    // The two-string arg fills %1 and %2 together, which leaves %3 for PADDING, the same margin
    // _fit_width_to_rows adds.
    setStyleSheet(QStringLiteral("background: %1; padding: %3px; border: none; color: %2;")
                      .arg(color("stats_bg", "#222", "white"), color("text", "white", "#333"))
                      .arg(PADDING));
}

}  // namespace korvane
