#pragma once

#include "graphic/session_tree_widget.h"

#include <QWidget>

#include <cstdint>
#include <optional>

class QLineEdit;
class QPushButton;
class QTreeWidgetItem;

namespace korvane {

class DatabaseManager;

// The left column of the Graphic Mode tab: the name-or-search field, the add and
// expand-all buttons, the session tree and the import and export buttons. It keeps
// the current session (the one that receives new solves and that Session Stats shows)
// and rebuilds the tree from the store after every change, with the expanded
// sessions and size groups kept in the settings.
class SessionTreePane : public QWidget {
    Q_OBJECT

public:
    static constexpr const char* DEFAULT_SESSION_NAME = "Default Session";

    // Reads the sessions of db, creating "Default Session" in an empty store; the
    // first one by id is current. A storage failure is printed and leaves session 1.
    explicit SessionTreePane(DatabaseManager& db, QWidget* parent = nullptr);

    std::int64_t current_session_id() const { return _current_session_id; }
    void set_current_session_id(std::int64_t session_id) { _current_session_id = session_id; }

    // Rebuilds the tree from the store. A current session that is gone hands over to
    // the lowest remaining one (a new "Default Session" when none is left).
    void load_sessions();
    // Makes the log's item current, its ancestors expanded, and scrolls to it.
    void focus_log(std::optional<std::int64_t> log_id);
    bool has_current_item() const;
    // F1/F2/F3 arrive at the tab, which keeps the focus; the tree moves the item.
    void handle_move_key(int key);

signals:
    void log_clicked(std::int64_t log_id);
    // A session became current by a click.
    void session_clicked(std::int64_t session_id);
    void tree_rebuilt();
    void import_requested();
    void export_requested();

private:
    void _read_sessions();
    // Stores which sessions and size groups are expanded (nothing while the tree is empty).
    void _save_tree_expanded_state();
    void _toggle_tree_expand_collapse();
    // Hides what does not match the trimmed, lower-cased text (everything shows for none).
    void _on_search_text_changed(const QString& text);
    // Whether any child of parent_item stays visible; matches expand their ancestors.
    bool _filter_tree_items(QTreeWidgetItem* parent_item, const QString& search_text);
    // A root session named by the line edit's text.
    void _create_session();
    void _on_tree_item_clicked(QTreeWidgetItem* item, int column);

    DatabaseManager& _db;
    std::int64_t _current_session_id = 1;
    bool _tree_expanded = true;
    QLineEdit* _input_session = nullptr;
    QPushButton* _btn_tree_toggle = nullptr;
    SessionTreeWidget* _tree = nullptr;
};

}  // namespace korvane
