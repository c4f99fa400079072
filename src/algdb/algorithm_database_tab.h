#pragma once

#include "widgets/main_tab.h"

class QLabel;

namespace korvane {

class DatabaseManager;

// The algorithm database tab, built only when DATABASE_TAB_ENABLED is on.
class AlgorithmDatabaseTab : public MainTab {
    Q_OBJECT
public:
    // db_replay is the algorithm storage handle.
    explicit AlgorithmDatabaseTab(DatabaseManager* db_replay, QWidget* parent = nullptr);

    QLabel* lbl_phase_desc() const { return _lbl_phase_desc; }

    // MainTab
    // Styles the phase label.
    void apply_theme(const Theme& theme) override;
    void refresh_from_settings() override;
    // The tab keeps the language it was built in until the next start.
    void update_language() override {}
    void tab_shown() override {}

    DatabaseManager* db_replay = nullptr;

private:
    QLabel* _lbl_phase_desc = nullptr;
};

}  // namespace korvane
