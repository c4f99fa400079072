#pragma once

#include <QGroupBox>
#include <QStringList>

class QListWidget;

namespace korvane {

// The move history beside the algorithm tab's preview: one row per move of the
// algorithm being played ("1. R"). A double-click on a row asks for the state
// after that move.
class AlgHistoryPane : public QGroupBox {
    Q_OBJECT
public:
    explicit AlgHistoryPane(QWidget* parent = nullptr);

    void set_rows(const QStringList& rows);
    // Makes row current, or none when row is outside the list.
    void set_current_row(int row);

signals:
    void row_double_clicked(int row);

private:
    QListWidget* _list = nullptr;
};

}  // namespace korvane
