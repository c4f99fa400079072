#include "algdb/algorithm_database_tab.h"

#include <QLabel>
#include <QVBoxLayout>

namespace korvane {

AlgorithmDatabaseTab::AlgorithmDatabaseTab(DatabaseManager* db, QWidget* parent) : MainTab(parent), db_replay(db) {
    auto* layout = new QVBoxLayout(this);
    _lbl_phase_desc = new QLabel(this);
    _lbl_phase_desc->setObjectName(QStringLiteral("lbl_phase_desc"));
    _lbl_phase_desc->setTextFormat(Qt::PlainText);
    layout->addWidget(_lbl_phase_desc);
}

void AlgorithmDatabaseTab::apply_theme(const Theme& theme) {
    const QString dim = theme.kind == ThemeKind::COLORED ? theme.color("dim_text")
                        : theme.kind == ThemeKind::LIGHT ? QStringLiteral("#666")
                                                         : QStringLiteral("#AAA");
    const QString border = theme.kind == ThemeKind::COLORED ? theme.color("border")
                           : theme.kind == ThemeKind::LIGHT ? QStringLiteral("#CCC")
                                                            : QStringLiteral("#555");
    _lbl_phase_desc->setStyleSheet(
        QStringLiteral("font-size: 11px; color: %1; padding: 2px 8px; border: 1px solid %2; border-radius: 4px;"
                       " margin: 2px 20px;")
            .arg(dim, border));
}

void AlgorithmDatabaseTab::refresh_from_settings() {}

}  // namespace korvane
