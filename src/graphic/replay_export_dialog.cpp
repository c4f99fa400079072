#include "graphic/replay_export_dialog.h"

#include "core/clock.h"
#include "core/console.h"
#include "storage/database_manager.h"
#include "widgets/prompts.h"

#include <QDropEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QSaveFile>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include <algorithm>
#include <exception>
#include <map>
#include <set>

namespace korvane {

namespace {

QString export_qs(const std::string& s) { return QString::fromStdString(s); }
const QString SESSION = QStringLiteral("session");
const QString LOG = QStringLiteral("log");

bool is_kind(const QTreeWidgetItem* item, const QString& kind) {
    return item && item->data(0, ReplayExportDialog::KIND_ROLE).toString() == kind;
}
std::int64_t id_of(const QTreeWidgetItem* item) { return item->data(0, Qt::UserRole).toLongLong(); }

// The names of a session item and the sessions above it, from the top level down.
std::vector<std::string> session_names_of(const QTreeWidgetItem* item) {
    std::vector<std::string> names;
    for (; item && is_kind(item, SESSION); item = item->parent()) names.push_back(item->text(0).toStdString());
    std::reverse(names.begin(), names.end());
    return names;
}

QTreeWidgetItem* new_item(QTreeWidgetItem* parent, QTreeWidget* tree, const QStringList& texts) {
    auto* item = parent ? new QTreeWidgetItem(parent, texts) : new QTreeWidgetItem(tree, texts);
    item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
    item->setCheckState(0, Qt::Unchecked);
    return item;
}

}  // namespace

void ReplayExportTree::dropEvent(QDropEvent* event) {
    if (on_drop) {
        on_drop(event);
    } else {
        event->ignore();
    }
}

ReplayExportDialog::ReplayExportDialog(DatabaseManager& db_manager, QWidget* parent, const Clock& clock)
    : QDialog(parent), _db(db_manager), _clock(clock) {
    setWindowTitle(QStringLiteral("Export Replay Data"));
    setMinimumSize(600, 600);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("Select replays to export (check folders to select all contents):"), this));

    tree = new ReplayExportTree(this);
    tree->setHeaderLabels({QStringLiteral("Name"), QStringLiteral("Type"), QStringLiteral("Info")});
    tree->setColumnWidth(0, 300);
    tree->setColumnWidth(1, 80);
    tree->setDragEnabled(true);
    tree->setAcceptDrops(true);
    tree->setDropIndicatorShown(true);
    tree->setDragDropMode(QAbstractItemView::InternalMove);
    tree->on_drop = [this](QDropEvent* event) { _on_tree_drop(event); };
    layout->addWidget(tree);

    lbl_count = new QLabel(QStringLiteral("Selected: 0 replays"), this);
    layout->addWidget(lbl_count);

    auto* row = new QHBoxLayout();
    btn_select_all = new QPushButton(QStringLiteral("Select All"), this);
    btn_deselect_all = new QPushButton(QStringLiteral("Deselect All"), this);
    btn_export = new QPushButton(QStringLiteral("Export"), this);
    btn_cancel = new QPushButton(QStringLiteral("Cancel"), this);
    row->addWidget(btn_select_all);
    row->addWidget(btn_deselect_all);
    row->addStretch();
    row->addWidget(btn_export);
    row->addWidget(btn_cancel);
    layout->addLayout(row);

    connect(tree, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem* item, int column) {
        _on_item_changed(item, column);
    });
    connect(btn_select_all, &QPushButton::clicked, this, [this] { _select_all(); });
    connect(btn_deselect_all, &QPushButton::clicked, this, [this] { _deselect_all(); });
    connect(btn_export, &QPushButton::clicked, this, [this] { _on_export(); });
    connect(btn_cancel, &QPushButton::clicked, this, &QDialog::reject);

    _load_tree_data();
}

void ReplayExportDialog::_load_tree_data() {
    {
        const QSignalBlocker blocker(tree);
        tree->clear();
        try {
            // The session list is read once and the tree built from it in one pass.
            const std::vector<ReplayExportSession> roots = build_export_session_tree(_db.get_ta_sessions_all());
            std::function<void(const ReplayExportSession&, QTreeWidgetItem*)> add =
                [&](const ReplayExportSession& s, QTreeWidgetItem* parent) {
                    const std::vector<TimeAttackLogRow> logs = _db.get_ta_logs_in_session_extended(s.id);
                    QTreeWidgetItem* item = new_item(parent, tree,
                                                     {export_qs(s.name), QStringLiteral("Folder"),
                                                      QStringLiteral("%1 replays").arg(logs.size())});
                    item->setData(0, Qt::UserRole, static_cast<qlonglong>(s.id));
                    item->setData(0, KIND_ROLE, SESSION);
                    for (const ReplayExportSession& child : s.children) add(child, item);
                    for (const TimeAttackLogRow& log : logs) {
                        QTreeWidgetItem* l = new_item(item, tree,
                                                      {export_qs(export_log_label(log)), QStringLiteral("Replay"),
                                                       export_qs(export_size_info(log.cube_size))});
                        l->setData(0, Qt::UserRole, static_cast<qlonglong>(log.id));
                        l->setData(0, KIND_ROLE, LOG);
                        l->setFlags(l->flags() & ~Qt::ItemIsDropEnabled);
                    }
                };
            for (const ReplayExportSession& root : roots) add(root, nullptr);
        } catch (const std::exception& e) {
            console_line(std::string("[Export] Failed to read the sessions: ") + e.what());
        }
        tree->expandAll();
    }
    _update_selection_count();
}

void ReplayExportDialog::_on_item_changed(QTreeWidgetItem* item, int column) {
    if (column != 0 || !item) return;
    {
        const QSignalBlocker blocker(tree);
        _propagate_check_state(item);
        _update_parent_check_state(item);
    }
    _update_selection_count();
}

void ReplayExportDialog::_propagate_check_state(QTreeWidgetItem* item) {
    const Qt::CheckState state = item->checkState(0);
    for (int i = 0; i < item->childCount(); ++i) {
        item->child(i)->setCheckState(0, state);
        _propagate_check_state(item->child(i));
    }
}

void ReplayExportDialog::_update_parent_check_state(QTreeWidgetItem* item) {
    for (QTreeWidgetItem* parent = item->parent(); parent; parent = parent->parent()) {
        bool any_checked = false, any_unchecked = false, any_partial = false;
        for (int i = 0; i < parent->childCount(); ++i) {
            switch (parent->child(i)->checkState(0)) {
            case Qt::Checked: any_checked = true; break;
            case Qt::Unchecked: any_unchecked = true; break;
            case Qt::PartiallyChecked: any_partial = true; break;
            }
        }
        parent->setCheckState(0, any_partial || (any_checked && any_unchecked) ? Qt::PartiallyChecked
                                 : any_checked                                 ? Qt::Checked
                                                                               : Qt::Unchecked);
    }
}

void ReplayExportDialog::_update_selection_count() {
    lbl_count->setText(QStringLiteral("Selected: %1 replays").arg(_count_checked_logs(tree->invisibleRootItem())));
}

int ReplayExportDialog::_count_checked_logs(QTreeWidgetItem* parent_item) const {
    int n = 0;
    for (int i = 0; i < parent_item->childCount(); ++i) {
        QTreeWidgetItem* child = parent_item->child(i);
        if (is_kind(child, LOG) && child->checkState(0) == Qt::Checked) ++n;
        n += _count_checked_logs(child);
    }
    return n;
}

void ReplayExportDialog::_select_all() {
    {
        const QSignalBlocker blocker(tree);
        _set_all_check_state(tree->invisibleRootItem(), Qt::Checked);
    }
    _update_selection_count();
}

void ReplayExportDialog::_deselect_all() {
    {
        const QSignalBlocker blocker(tree);
        _set_all_check_state(tree->invisibleRootItem(), Qt::Unchecked);
    }
    _update_selection_count();
}

void ReplayExportDialog::_set_all_check_state(QTreeWidgetItem* parent_item, Qt::CheckState state) {
    for (int i = 0; i < parent_item->childCount(); ++i) {
        parent_item->child(i)->setCheckState(0, state);
        _set_all_check_state(parent_item->child(i), state);
    }
}

void ReplayExportDialog::_collect_selected_logs(QTreeWidgetItem* parent_item, std::vector<ReplayExportEntry>& results,
                                                const std::string& parent_path) const {
    for (int i = 0; i < parent_item->childCount(); ++i) {
        QTreeWidgetItem* child = parent_item->child(i);
        if (is_kind(child, SESSION)) {
            const std::string name = child->text(0).toStdString();
            _collect_selected_logs(child, results, parent_path.empty() ? name : parent_path + "/" + name);
        } else if (is_kind(child, LOG) && child->checkState(0) == Qt::Checked) {
            results.push_back({id_of(child), parent_path, session_names_of(parent_item)});
        }
    }
}

void ReplayExportDialog::_on_export() {
    std::vector<ReplayExportEntry> entries;
    _collect_selected_logs(tree->invisibleRootItem(), entries, {});
    if (entries.empty()) {
        prompts().warning(this, QStringLiteral("Export"), QStringLiteral("Please select at least one replay to export."));
        return;
    }
    const std::optional<QString> path = prompts().get_save_file_name(
        this, QStringLiteral("Export Replays"), QStringLiteral("replays_export.json"), QStringLiteral("JSON Files (*.json)"));
    if (!path || path->isEmpty()) return;
    try {
        const double now = _clock.wall_seconds();
        const std::vector<ReplayExportRecord> records = build_export_records(
            entries, [this](std::int64_t id) { return _db.get_ta_log_details_extended(id); }, export_day_text(now));
        const std::string text = write_replay_export_file(records, export_date_text(now));
        QSaveFile file(*path);
        if (!file.open(QIODevice::WriteOnly)) throw std::runtime_error(file.errorString().toStdString());
        if (file.write(text.data(), static_cast<qint64>(text.size())) != static_cast<qint64>(text.size()) ||
            !file.commit()) {
            throw std::runtime_error(file.errorString().toStdString());
        }
        prompts().information(this, QStringLiteral("Export Complete"),
                              QStringLiteral("Exported %1 replays to:\n%2").arg(records.size()).arg(*path));
        accept();
    } catch (const std::exception& e) {
        prompts().warning(this, QStringLiteral("Export Error"), QStringLiteral("Failed to export: ") + QString::fromUtf8(e.what()));
    }
}

void ReplayExportDialog::_on_tree_drop(QDropEvent* event) {
    QTreeWidgetItem* target = tree->itemAt(event->position().toPoint());
    // The store is changed here and the tree rebuilt from it; the base class's own
    // move of the items is never run.
    event->ignore();
    if (_handle_drop(tree->currentItem(), target)) event->setDropAction(Qt::IgnoreAction);
}

bool ReplayExportDialog::_handle_drop(QTreeWidgetItem* dragged, QTreeWidgetItem* target) {
    if (!dragged) return false;
    try {
        if (is_kind(dragged, LOG)) {
            if (!is_kind(target, SESSION)) return false;
            _db.move_ta_log(id_of(dragged), id_of(target));
            _load_tree_data();
            prompts().information(this, QStringLiteral("Success"), QStringLiteral("Replay moved successfully."));
            return true;
        }
        if (!is_kind(dragged, SESSION)) return false;
        const std::int64_t session = id_of(dragged);
        if (!target) {
            _db.move_ta_session(session, std::nullopt);
            _load_tree_data();
            prompts().information(this, QStringLiteral("Success"), QStringLiteral("Folder moved to root."));
            return true;
        }
        if (!is_kind(target, SESSION)) return false;
        const std::int64_t onto = id_of(target);
        if (onto == session) {
            prompts().warning(this, QStringLiteral("Invalid Move"), QStringLiteral("Cannot move a folder into itself."));
            return false;
        }
        if (_is_descendant(session, onto)) {
            prompts().warning(this, QStringLiteral("Invalid Move"),
                              QStringLiteral("Cannot move a folder into its own descendant."));
            return false;
        }
        _db.move_ta_session(session, onto);
        _load_tree_data();
        prompts().information(this, QStringLiteral("Success"), QStringLiteral("Folder moved successfully."));
        return true;
    } catch (const std::exception& e) {
        console_line(std::string("[Export] Move failed: ") + e.what());
        prompts().warning(this, QStringLiteral("Error"), QStringLiteral("Failed to move: ") + QString::fromUtf8(e.what()));
        return false;
    }
}

bool ReplayExportDialog::_is_descendant(std::int64_t ancestor_id, std::int64_t candidate_id) {
    std::map<std::int64_t, std::optional<std::int64_t>> parents;
    for (const TimeAttackSessionRow& s : _db.get_ta_sessions_all()) parents[s.id] = s.parent_id;
    // A parent cycle in a damaged store ends the walk instead of looping.
    std::set<std::int64_t> seen;
    std::optional<std::int64_t> at = candidate_id;
    while (at && seen.insert(*at).second) {
        if (*at == ancestor_id) return true;
        const auto found = parents.find(*at);
        if (found == parents.end()) return false;
        at = found->second;
    }
    return false;
}

}  // namespace korvane
