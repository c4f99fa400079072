/*
 * Shows a list of text rows in a group box, keeps one row or none current on request, and turns a
 * double-click on an item into a signal carrying that item's row.
 */
#include "algdb/alg_history_pane.h"

#include <QListWidget>
#include <QVBoxLayout>

namespace korvane {

AlgHistoryPane::AlgHistoryPane(QWidget* parent) : QGroupBox(QStringLiteral("History / 手順"), parent) {
    setMinimumHeight(60);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(5, 5, 5, 5);
    _list = new QListWidget(this);
    _list->setObjectName(QStringLiteral("history_list"));
    _list->setFocusPolicy(Qt::NoFocus);
    layout->addWidget(_list);
    connect(_list, &QListWidget::itemDoubleClicked, this, [this](QListWidgetItem* item) {
        if (item) emit row_double_clicked(_list->row(item));
    });
}

void AlgHistoryPane::set_rows(const QStringList& rows) {
    // Clearing also drops the current row, so set_current_row has to follow the refill.
    _list->clear();
    _list->addItems(rows);
}

void AlgHistoryPane::set_current_row(int row) {
    if (row >= 0 && row < _list->count())
        _list->setCurrentRow(row);
    else if (_list->count() > 0)
        _list->setCurrentRow(-1);
}

}  // namespace korvane
