#pragma once

// The Graphic Mode tab's tree of sessions and logs as the user works on it: F1/F2/F3,
// drag and drop, tooltips and the context menu. Every action writes to the replay
// store first and then asks for a rebuild through the change callback; nothing here
// edits the items in place (except the shown name of a size group, which is not stored).
// What each key, drop and rename does is decided by session_tree_model.h.

#include "core/codes.h"
#include "graphic/session_tree_model.h"

#include <QString>
#include <QTreeWidget>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>

class QDropEvent;
class QKeyEvent;
class QMenu;
class QMouseEvent;

namespace korvane {

class DatabaseManager;

class SessionTreeWidget : public QTreeWidget {
    Q_OBJECT

public:
    // Item data: Qt::UserRole holds the session id (a size group: its session's id) or
    // the log id, KIND_ROLE the kind word ("session", "size_group", "log"), SIZE_ROLE
    // the size code of a size group or a log.
    static constexpr int KIND_ROLE = Qt::UserRole + 1;
    static constexpr int SIZE_ROLE = Qt::UserRole + 2;

    explicit SessionTreeWidget(DatabaseManager& db, QWidget* parent = nullptr);
    ~SessionTreeWidget() override;

    // Called after every action that changed the store (the tab rebuilds the tree).
    void set_change_callback(std::function<void()> callback) { data_changed = std::move(callback); }

    // The item's kind and id, nothing for an item without a known kind.
    static std::optional<TreeItemRef> item_ref(const QTreeWidgetItem* item);
    // The first item depth-first of that kind and id, or nullptr.
    QTreeWidgetItem* find_item(SessionTreeKind kind, std::int64_t id) const;
    // The size group of that code under that session, or nullptr.
    QTreeWidgetItem* find_size_group(std::int64_t session_id, CubeSizeCode code) const;

    // F1, F2 and F3 on the current item; false for any other key or without a current
    // item. The tab routes its own F1/F2/F3 here, as the tree never has the focus there.
    bool handle_move_key(int key);
    void _move_item_up(QTreeWidgetItem* item, SessionTreeKind kind, std::int64_t id);
    void _move_item_down(QTreeWidgetItem* item, SessionTreeKind kind, std::int64_t id);
    void _move_item_out(QTreeWidgetItem* item, SessionTreeKind kind, std::int64_t id);

    // The tooltip of an item (empty for none). A log's details are read once per item
    // and kept until the tree is rebuilt.
    QString tooltip_for(const QTreeWidgetItem* item);

    // The context menu of what lies at position (viewport coordinates), built but not
    // shown; its actions carry out the entries. _show_context_menu opens it there.
    std::unique_ptr<QMenu> build_context_menu(const QPoint& position);
    void _show_context_menu(const QPoint& position);

    // The context menu's entries.
    void _add_root_session();
    void _add_sub_session(std::int64_t parent_id);
    void _rename_session(std::int64_t session_id, const QString& old_name);
    void _delete_session(std::int64_t session_id);
    void _rename_log(std::int64_t log_id, const QString& current_label);
    void _change_cube_size(std::int64_t log_id, CubeSizeCode current_code);
    void _copy_scramble(std::int64_t log_id, bool reverse);
    void _delete_log(std::int64_t log_id);
    void _rename_size_group(QTreeWidgetItem* item);
    void _change_size_group_cube_size(std::int64_t session_id, CubeSizeCode size_code);
    void _move_size_group_logs(std::int64_t session_id, CubeSizeCode size_code);
    void _delete_size_group_logs(std::int64_t session_id, CubeSizeCode size_code);

    // Makes the item of that kind and id current, its ancestors expanded, and shows it.
    void _reselect_item(SessionTreeKind kind, std::int64_t id);
    // The size codes of a session's groups as the tree shows them now.
    std::set<CubeSizeCode> _group_codes(std::int64_t session_id) const;
    // After a size change: the groups of an open session that were not there before
    // open too, so its logs stay in sight (a stored state cannot name a new group).
    void _open_groups_new_since(std::int64_t session_id, const std::set<CubeSizeCode>& before);

    DatabaseManager& db_manager;
    std::function<void()> data_changed;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void _move_next_to(QTreeWidgetItem* item, SessionTreeKind kind, std::int64_t id, int step);
    void _changed();
    // Runs one storage action; a failure is printed and the tree keeps its state.
    bool _run(const char* what, const std::function<void()>& action);

    // Log id -> its tooltip; emptied whenever the items are rebuilt.
    std::map<std::int64_t, QString> _log_tooltips;
};

}  // namespace korvane
