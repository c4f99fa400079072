#include "graphic/session_stats_page.h"

#include <QHeaderView>
#include <QLabel>
#include <QTableWidget>
#include <QVBoxLayout>

namespace korvane {

SessionStatsPage::SessionStatsPage(QWidget* parent) : QWidget(parent) {
    auto* sv = new QVBoxLayout(this);
    auto* note = new QLabel(QStringLiteral("* 3x3 data only (CFOP analysis)"), this);
    note->setStyleSheet(QStringLiteral("color: #888; font-size: 11px;"));
    sv->addWidget(note);
    _table = new QTableWidget(0, 5, this);
    _table->setObjectName(QStringLiteral("tbl_sess_stats"));
    _table->setHorizontalHeaderLabels({QStringLiteral("Stage"), QStringLiteral("Current"), QStringLiteral("Mean"),
                                       QStringLiteral("Best"), QStringLiteral("Cur TPS")});
    _table->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    _table->verticalHeader()->setVisible(false);
    _table->setFocusPolicy(Qt::NoFocus);
    _table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    sv->addWidget(_table, 1);
}

void SessionStatsPage::show_rows(const std::vector<SessionStatsRow>& rows) {
    _table->setRowCount(static_cast<int>(rows.size()));
    for (int r = 0; r < static_cast<int>(rows.size()); ++r) {
        const SessionStatsRow& row = rows[static_cast<std::size_t>(r)];
        const std::string* cells[] = {&row.stage, &row.current, &row.mean, &row.best, &row.cur_tps};
        for (int c = 0; c < 5; ++c) _table->setItem(r, c, new QTableWidgetItem(QString::fromStdString(*cells[c])));
    }
}

void SessionStatsPage::show_3x3_only() {
    _table->setRowCount(1);
    const char* cells[] = {"CFOP analysis", "3x3 only", "-", "-", "-"};
    for (int c = 0; c < 5; ++c) _table->setItem(0, c, new QTableWidgetItem(QString::fromLatin1(cells[c])));
}

}  // namespace korvane
