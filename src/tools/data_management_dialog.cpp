#include "tools/data_management_dialog.h"

#include "core/console.h"
#include "core/db_error.h"
#include "storage/database_manager.h"
#include "widgets/prompts.h"
#include "storage/solve_store.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include <string>
#include <vector>

namespace korvane {

namespace {

QString dialog_fixed(const char* text) { return QString::fromUtf8(text); }

}  // namespace

QString DataManagementDialog::with_commas(std::int64_t value) {
    const QString digits = QString::number(value < 0 ? -value : value);
    QString out;
    for (qsizetype i = 0; i < digits.size(); ++i) {
        if (i > 0 && (digits.size() - i) % 3 == 0) out += QLatin1Char(',');
        out += digits[i];
    }
    return value < 0 ? QLatin1Char('-') + out : out;
}

DataManagementDialog::DataManagementDialog(DatabaseManager* database, QWidget* parent) : QDialog(parent), db(database) {
    setObjectName(QStringLiteral("data_management_dialog"));
    setWindowTitle(dialog_fixed("Data Management / データ管理"));
    setMinimumWidth(450);
    auto* layout = new QVBoxLayout(this);
    layout->setSpacing(15);

    auto* stats_box = new QGroupBox(dialog_fixed("Database Statistics / データベース統計"));
    auto* stats_layout = new QVBoxLayout(stats_box);
    lbl_stats = new QLabel(QStringLiteral("Loading..."));
    lbl_stats->setObjectName(QStringLiteral("lbl_stats"));
    lbl_stats->setTextFormat(Qt::PlainText);
    stats_layout->addWidget(lbl_stats);
    layout->addWidget(stats_box);

    auto* sessions_box = new QGroupBox(dialog_fixed("Session Management / セッション管理"));
    auto* sessions_layout = new QVBoxLayout(sessions_box);
    sessions_layout->addWidget(new QLabel(QStringLiteral("Select session to delete:")));
    session_list = new QListWidget;
    session_list->setObjectName(QStringLiteral("session_list"));
    session_list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    sessions_layout->addWidget(session_list);
    auto* row = new QHBoxLayout;
    btn_delete_selected = new QPushButton(QStringLiteral("Delete Selected Session(s)"));
    btn_delete_selected->setObjectName(QStringLiteral("btn_delete_selected"));
    btn_refresh = new QPushButton(QStringLiteral("Refresh"));
    btn_refresh->setObjectName(QStringLiteral("btn_refresh"));
    row->addWidget(btn_delete_selected);
    row->addWidget(btn_refresh);
    sessions_layout->addLayout(row);
    layout->addWidget(sessions_box);

    auto* danger_box = new QGroupBox(dialog_fixed("⚠️ Danger Zone / 危険ゾーン"));
    danger_box->setObjectName(QStringLiteral("group_danger"));
    danger_box->setStyleSheet(QStringLiteral("QGroupBox { color: #FF5555; }"));
    auto* danger_layout = new QVBoxLayout(danger_box);
    btn_delete_all = new QPushButton(dialog_fixed("🗑️ Delete ALL Data (Reset Database)"));
    btn_delete_all->setObjectName(QStringLiteral("btn_delete_all"));
    btn_delete_all->setStyleSheet(QStringLiteral("QPushButton { background-color: #661111; color: white; }"));
    danger_layout->addWidget(btn_delete_all);
    layout->addWidget(danger_box);

    btn_close = new QPushButton(QStringLiteral("Close"));
    btn_close->setObjectName(QStringLiteral("btn_close"));
    btn_close->setAutoDefault(false);
    layout->addWidget(btn_close);

    connect(btn_delete_selected, &QPushButton::clicked, this, &DataManagementDialog::_delete_selected_sessions);
    connect(btn_refresh, &QPushButton::clicked, this, &DataManagementDialog::_refresh_session_list);
    connect(btn_delete_all, &QPushButton::clicked, this, &DataManagementDialog::_delete_all_data);
    connect(btn_close, &QPushButton::clicked, this, &QDialog::accept);

    _refresh_session_list();
}

void DataManagementDialog::_refresh_session_list() {
    session_list->clear();
    if (!db) return;
    // A read that fails leaves what was read before it; the dialog stays usable.
    try {
        const std::vector<std::string> names = db->get_session_names();
        for (const std::string& name : names) {
            const std::int64_t count = db->solves().count_session_solves(name);
            auto* item = new QListWidgetItem(
                QStringLiteral("%1 (%2 records)").arg(QString::fromStdString(name), with_commas(count)));
            // The stored name, whatever the shown text looks like.
            item->setData(Qt::UserRole, QString::fromStdString(name));
            session_list->addItem(item);
        }
        lbl_stats->setText(QStringLiteral("Total Records: %1\nSessions: %2")
                               .arg(with_commas(db->get_solve_count()))
                               .arg(names.size()));
    } catch (const DbError& e) {
        console_line(std::string("Data Management Error: ") + e.what());
    }
}

void DataManagementDialog::_delete_selected_sessions() {
    const QList<QListWidgetItem*> selected = session_list->selectedItems();
    if (selected.isEmpty()) {
        prompts().warning(this, QStringLiteral("No Selection"), QStringLiteral("Please select session(s) to delete."));
        return;
    }
    QStringList names;
    std::int64_t total = 0;
    try {
        for (QListWidgetItem* item : selected) {
            names << item->data(Qt::UserRole).toString();
            total += db->solves().count_session_solves(names.back().toStdString());
        }
    } catch (const DbError& e) {
        console_line(std::string("Data Management Error: ") + e.what());
        return;
    }
    const QString question = QStringLiteral("Delete %1 session(s) with %2 records?\n\nSessions: %3\n\nThis action cannot be undone!")
                                 .arg(names.size())
                                 .arg(with_commas(total), names.join(QStringLiteral(", ")));
    if (prompts().question(this, QStringLiteral("Confirm Delete"), question) != QMessageBox::Yes) return;
    for (const QString& name : names) db->delete_session_solves_and_reindex(name.toStdString());
    _refresh_session_list();
    prompts().information(this, QStringLiteral("Complete"), QStringLiteral("Deleted %1 session(s).").arg(names.size()));
}

void DataManagementDialog::_delete_all_data() {
    std::int64_t total = 0;
    try {
        total = db->get_solve_count();
    } catch (const DbError& e) {
        console_line(std::string("Data Management Error: ") + e.what());
        return;
    }
    const QString question = QStringLiteral("You are about to DELETE ALL %1 records!\n\nThis action CANNOT be undone!\n\nAre you sure?")
                                 .arg(with_commas(total));
    if (prompts().question(this, dialog_fixed("⚠️ WARNING"), question) != QMessageBox::Yes) return;
    const std::optional<QString> typed =
        prompts().get_text(this, QStringLiteral("Final Confirmation"), QStringLiteral("Type 'DELETE' to confirm:"));
    if (!typed) return;
    if (*typed != QStringLiteral("DELETE")) {
        prompts().warning(this, QStringLiteral("Cancelled"), QStringLiteral("Incorrect confirmation text. Operation cancelled."));
        return;
    }
    db->delete_all_solves();
    _refresh_session_list();
    prompts().information(this, QStringLiteral("Complete"), QStringLiteral("All data has been deleted."));
}

}  // namespace korvane
