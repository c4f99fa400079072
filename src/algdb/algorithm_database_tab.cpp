#include "algdb/algorithm_database_tab.h"

#include <QLabel>
#include <QVBoxLayout>

namespace korvane {

AlgorithmDatabaseTab::AlgorithmDatabaseTab(DatabaseManager* db, QWidget* parent) : QWidget(parent), db_replay(db) {
    auto* layout = new QVBoxLayout(this);
    lbl_phase_desc = new QLabel(this);
    lbl_phase_desc->setTextFormat(Qt::PlainText);
    layout->addWidget(lbl_phase_desc);
}

void AlgorithmDatabaseTab::refresh_from_settings() {}

}  // namespace korvane
