#pragma once

#include <QWidget>

class QLabel;

namespace korvane {

class DatabaseManager;

// The algorithm database tab, built only when DATABASE_TAB_ENABLED is on.
class AlgorithmDatabaseTab : public QWidget {
    Q_OBJECT
public:
    // db_replay is the algorithm storage handle.
    explicit AlgorithmDatabaseTab(DatabaseManager* db_replay, QWidget* parent = nullptr);

    void refresh_from_settings();

    DatabaseManager* db_replay = nullptr;
    QLabel* lbl_phase_desc = nullptr;
};

}  // namespace korvane
