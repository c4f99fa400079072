#pragma once

#include "core/clock_fwd.h"
#include "graphic/replay_export_file.h"

#include <QDialog>
#include <QTreeWidget>

#include <functional>
#include <vector>

class QDropEvent;
class QLabel;
class QPushButton;

namespace korvane {

class DatabaseManager;

// The export dialog's tree: its drops go to the dialog, never to the base class,
// which would move items around without touching the store.
class ReplayExportTree : public QTreeWidget {
    Q_OBJECT

public:
    using QTreeWidget::QTreeWidget;
    std::function<void(QDropEvent*)> on_drop;

protected:
    void dropEvent(QDropEvent* event) override;
};

// Every session and log of the replay store in a tree with check boxes; the checked
// logs are written to one replay export file. Dragging a log onto a session, or a
// session onto another session or empty space, moves it in the store at once.
class ReplayExportDialog : public QDialog {
    Q_OBJECT

public:
    ReplayExportDialog(DatabaseManager& db_manager, QWidget* parent = nullptr, const Clock& clock = system_clock());

    static constexpr int KIND_ROLE = Qt::UserRole + 1;

    void _load_tree_data();
    void _on_item_changed(QTreeWidgetItem* item, int column);
    void _propagate_check_state(QTreeWidgetItem* item);
    void _update_parent_check_state(QTreeWidgetItem* item);
    void _update_selection_count();
    int _count_checked_logs(QTreeWidgetItem* parent_item) const;
    void _select_all();
    void _deselect_all();
    void _set_all_check_state(QTreeWidgetItem* parent_item, Qt::CheckState state);
    void _collect_selected_logs(QTreeWidgetItem* parent_item, std::vector<ReplayExportEntry>& results,
                                const std::string& parent_path) const;
    void _on_export();
    // What a drop of dragged onto target (null: empty space) does; false when refused.
    bool _handle_drop(QTreeWidgetItem* dragged, QTreeWidgetItem* target);
    bool _is_descendant(std::int64_t ancestor_id, std::int64_t candidate_id);

    ReplayExportTree* tree = nullptr;
    QLabel* lbl_count = nullptr;
    QPushButton* btn_select_all = nullptr;
    QPushButton* btn_deselect_all = nullptr;
    QPushButton* btn_export = nullptr;
    QPushButton* btn_cancel = nullptr;

private:
    void _on_tree_drop(QDropEvent* event);

    DatabaseManager& _db;
    const Clock& _clock;
};

}  // namespace korvane
