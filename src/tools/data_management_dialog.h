#pragma once

#include <QDialog>
#include <QString>

#include <cstdint>

class QLabel;
class QListWidget;
class QPushButton;

namespace korvane {

class DatabaseManager;

// Tools > Data Management: the sessions of the timer database with their record
// counts; deletes chosen sessions, or every timer solve after a typed confirmation.
// It touches the timer file alone.
class DataManagementDialog : public QDialog {
    Q_OBJECT
public:
    explicit DataManagementDialog(DatabaseManager* db, QWidget* parent = nullptr);

    // "1,234,567".
    static QString with_commas(std::int64_t value);

    DatabaseManager* db = nullptr;
    QLabel* lbl_stats = nullptr;
    QListWidget* session_list = nullptr;
    QPushButton* btn_delete_selected = nullptr;
    QPushButton* btn_refresh = nullptr;
    QPushButton* btn_delete_all = nullptr;
    QPushButton* btn_close = nullptr;

    void _refresh_session_list();
    void _delete_selected_sessions();
    void _delete_all_data();
};

}  // namespace korvane
