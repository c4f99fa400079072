#pragma once

#include "graphic/session_stage_stats.h"

#include <QWidget>

#include <vector>

class QTableWidget;

namespace korvane {

// The Session Stats page of the Graphic Mode tab's analysis: one row per stage of the
// current session's 3x3 logs, or a single row saying that only 3x3 is analysed.
class SessionStatsPage : public QWidget {
    Q_OBJECT

public:
    explicit SessionStatsPage(QWidget* parent = nullptr);

    void show_rows(const std::vector<SessionStatsRow>& rows);
    // Another puzzle is shown: its solves have no CFOP stages.
    void show_3x3_only();

private:
    QTableWidget* _table = nullptr;
};

}  // namespace korvane
