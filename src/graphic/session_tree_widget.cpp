/*
 * Turns keys, drops and context menu entries on the tree of sessions and logs into database
 * writes, and builds the tooltips of its items. Items carry their kind and id as data, and these,
 * not item pointers, are what must carry across a write, because the change callback may replace
 * the items. The usual path is to ask the user where needed, run the storage call inside _run,
 * stop if it failed, call _changed, and then find the item again by id. Functions such as
 * neighbour_action and drop_action choose the write from plain refs. Log tooltips are cached until
 * the model reports a reset or removed rows.
 */
#include "graphic/session_tree_widget.h"

#include "core/console.h"
#include "puzzle/nxn_cube_model.h"
#include "storage/database_manager.h"
#include "widgets/prompts.h"
#include "storage/time_attack_store.h"

#include <QAbstractItemModel>
#include <QAction>
#include <QClipboard>
#include <QDropEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QTextDocument>

#include <exception>
#include <vector>

namespace korvane {

namespace {

// The literals are UTF-8 and some menu texts hold Japanese, so they must not go through a Latin-1
// conversion.
QString fixed(const char* text) { return QString::fromUtf8(text); }
QString session_qs(const std::string& text) { return QString::fromStdString(text); }

// Keeps the order of size_choices(), because chosen_size uses the row of a label as its index
// there.
QStringList size_choice_labels() {
    QStringList labels;
    for (const SizeChoice& choice : size_choices()) labels << QString::fromUtf8(choice.label);
    return labels;
}

// The code of the chosen size label, nothing for a text that is none of them.
std::optional<CubeSizeCode> chosen_size(const std::optional<QString>& chosen) {
    // A cancelled prompt arrives as no value and stays one.
    if (!chosen) return std::nullopt;
    // indexOf gives -1 for a text that is not in the list. The check has to come before the cast
    // to std::size_t, which would turn -1 into a huge index.
    const int row = static_cast<int>(size_choice_labels().indexOf(*chosen));
    if (row < 0) return std::nullopt;
    return size_choices()[static_cast<std::size_t>(row)].code;
}

// Turns the parent links around: sessions 1, 2 with parent 1 and 3 with parent 1 give {1: [2, 3]}.
// A root adds no entry and a session without children has no key, so a reader must take a missing
// key as no children.
std::map<std::int64_t, std::vector<std::int64_t>> children_of(const std::vector<TimeAttackSessionRow>& sessions) {
    std::map<std::int64_t, std::vector<std::int64_t>> children;
    for (const TimeAttackSessionRow& s : sessions)  // id order, so children stand in id order
        if (s.parent_id) children[*s.parent_id].push_back(s.id);
    return children;
}

// Tests a child before its own descendants, and its whole branch before the next sibling. The kind
// must match as well as the id, since a size group carries the id of its session and a log may
// have the same number as a session. An item without a known kind is not a match, but its children
// are still searched.
QTreeWidgetItem* find_in(QTreeWidgetItem* parent, SessionTreeKind kind, std::int64_t id) {
    for (int i = 0; i < parent->childCount(); ++i) {
        QTreeWidgetItem* child = parent->child(i);
        const std::optional<TreeItemRef> ref = SessionTreeWidget::item_ref(child);
        if (ref && ref->kind == kind && ref->id == id) return child;
        if (QTreeWidgetItem* found = find_in(child, kind, id)) return found;
    }
    return nullptr;
}

}  // namespace

// The database is held by reference and must outlive the widget.
SessionTreeWidget::SessionTreeWidget(DatabaseManager& db, QWidget* parent) : QTreeWidget(parent), db_manager(db) {
    setHeaderLabels({fixed("Sessions / Logs")});
    // With this policy Qt emits customContextMenuRequested instead of opening a menu itself. For a
    // scrolling view the position is in viewport coordinates, as itemAt expects.
    setContextMenuPolicy(Qt::CustomContextMenu);
    connect(this, &QWidget::customContextMenuRequested, this, &SessionTreeWidget::_show_context_menu);
    setDragEnabled(true);
    setAcceptDrops(true);
    // Limits drops to items dragged within this tree. The moving of rows that belongs to this mode
    // is replaced by dropEvent.
    setDragDropMode(QAbstractItemView::InternalMove);
    // Without tracking, move events arrive only while a button is held, and hovering would not
    // update the tooltip.
    setMouseTracking(true);
    // Every rebuild clears the items first; the tooltips read for the old items go with them.
    connect(model(), &QAbstractItemModel::modelReset, this, [this] { _log_tooltips.clear(); });
    // Items taken out one by one cause no model reset, so the cache is emptied here too. Emptying
    // it too often costs only another read.
    connect(model(), &QAbstractItemModel::rowsRemoved, this, [this] { _log_tooltips.clear(); });
}

SessionTreeWidget::~SessionTreeWidget() {
    // The model outlives this object's members and resets once more as the base class
    // deletes it: by then the tooltip cache is gone.
    disconnect(model(), nullptr, this, nullptr);
}

// Accepts null, which is what currentItem() and itemAt() return when there is no item, so callers
// pass those results on unchecked.
std::optional<TreeItemRef> SessionTreeWidget::item_ref(const QTreeWidgetItem* item) {
    if (item == nullptr) return std::nullopt;
    const std::optional<SessionTreeKind> kind =
        session_tree_kind_from_word(item->data(0, KIND_ROLE).toString().toStdString());
    if (!kind) return std::nullopt;
    // The number is read as 64 bits to match the database ids. A missing or unreadable value gives
    // 0.
    return TreeItemRef{*kind, item->data(0, Qt::UserRole).toLongLong()};
}

// The invisible root is the parent of the top-level items, so one recursion covers the whole tree.
QTreeWidgetItem* SessionTreeWidget::find_item(SessionTreeKind kind, std::int64_t id) const {
    return find_in(invisibleRootItem(), kind, id);
}

// The groups of one session share its id: under session 5, the groups for sizes 3 and 4 both carry
// 5. Only the size code tells them apart. The search stays with direct children, so groups of
// sub-sessions are not found, and a session that is not in the tree ends the loop at once.
QTreeWidgetItem* SessionTreeWidget::find_size_group(std::int64_t session_id, CubeSizeCode code) const {
    QTreeWidgetItem* session = find_item(SessionTreeKind::SESSION, session_id);
    for (int i = 0; session != nullptr && i < session->childCount(); ++i) {
        QTreeWidgetItem* child = session->child(i);
        const std::optional<TreeItemRef> ref = item_ref(child);
        if (ref && ref->kind == SessionTreeKind::SIZE_GROUP && child->data(0, SIZE_ROLE).toInt() == code) return child;
    }
    return nullptr;
}

// Actions hand their results back through captured variables. After false these may still hold
// their initial values, so callers leave before using them. Exceptions not derived from
// std::exception pass through.
bool SessionTreeWidget::_run(const char* what, const std::function<void()>& action) {
    try {
        action();
        return true;
    } catch (const std::exception& e) {
        console_line(std::string("[Tree] Error: ") + what + ": " + e.what());
        return false;
    }
}

// The callback may rebuild the tree before it returns, so an item pointer taken earlier must not
// be used after this call. With no callback set, nothing happens.
void SessionTreeWidget::_changed() {
    if (data_changed) data_changed();
}

// ---- keys

bool SessionTreeWidget::handle_move_key(int key) {
    // Other keys return false before the current item is looked at, and keyPressEvent then hands
    // them to the base class.
    if (key != Qt::Key_F1 && key != Qt::Key_F2 && key != Qt::Key_F3) return false;
    QTreeWidgetItem* item = currentItem();
    const std::optional<TreeItemRef> ref = item_ref(item);
    if (!ref) return false;
    // At most one of the three tests can hold, so item, which a rebuild inside the called method
    // may delete, is not used again afterwards.
    if (key == Qt::Key_F1) _move_item_up(item, ref->kind, ref->id);
    if (key == Qt::Key_F2) _move_item_down(item, ref->kind, ref->id);
    if (key == Qt::Key_F3) _move_item_out(item, ref->kind, ref->id);
    // The key counts as handled even if the item had nowhere to go, as with F1 on the first row.
    return true;
}

// Qt does not support exceptions thrown out of an event handler, so they end here as a console
// line.
void SessionTreeWidget::keyPressEvent(QKeyEvent* event) {
    try {
        if (handle_move_key(event->key())) {
            event->accept();
            return;
        }
        QTreeWidget::keyPressEvent(event);
    } catch (const std::exception& e) {
        console_line(std::string("[Tree] Key press failed: ") + e.what());
    }
}

void SessionTreeWidget::_move_item_up(QTreeWidgetItem* item, SessionTreeKind kind, std::int64_t id) {
    _move_next_to(item, kind, id, -1);
}

void SessionTreeWidget::_move_item_down(QTreeWidgetItem* item, SessionTreeKind kind, std::int64_t id) {
    _move_next_to(item, kind, id, +1);
}

// Shared by up (step -1) and down (step +1). For an item in row 0, step -1 gives row -1, which is
// outside the parent, so neighbour_action is asked with no neighbour. The swap cases below read
// neighbour->id unchecked and therefore need an answer of NOTHING when there is none.
void SessionTreeWidget::_move_next_to(QTreeWidgetItem* item, SessionTreeKind kind, std::int64_t id, int step) {
    if (item == nullptr) return;
    // A top-level item reports no parent. The invisible root stands in for it, so that rows are
    // counted the same way at every level.
    QTreeWidgetItem* parent = item->parent() != nullptr ? item->parent() : invisibleRootItem();
    const int row = parent->indexOfChild(item) + step;
    const std::optional<TreeItemRef> neighbour =
        row >= 0 && row < parent->childCount() ? item_ref(parent->child(row)) : std::nullopt;
    switch (neighbour_action(TreeItemRef{kind, id}, neighbour)) {
    case TreeNeighbourAction::NOTHING:
        return;
    case TreeNeighbourAction::SWAP_LOG_DATES:
        // The two logs exchange dates and keep their ids, so the moved log is found again under
        // its own id.
        if (!_run("swapping logs", [&] { db_manager.time_attack().swap_ta_log_dates(id, neighbour->id); })) return;
        _changed();
        _reselect_item(SessionTreeKind::LOG, id);
        return;
    case TreeNeighbourAction::SWAP_SESSIONS:
        if (!_run("swapping sessions", [&] { db_manager.time_attack().swap_ta_sessions(id, neighbour->id); })) return;
        _changed();
        // The ids keep their places: the moved name and contents now live under the neighbour's id.
        _reselect_item(SessionTreeKind::SESSION, neighbour->id);
        return;
    }
}

// Works in two stages: it reads the sessions and decides on a move, then writes it. A failed read
// or an empty decision ends the method with nothing written and no rebuild.
void SessionTreeWidget::_move_item_out(QTreeWidgetItem* item, SessionTreeKind kind, std::int64_t id) {
    if (item == nullptr) return;
    std::optional<TreeMoveOut> move;
    if (!_run("reading sessions", [&] {
            move = move_out_effect(TreeItemRef{kind, id}, item_ref(item->parent()),
                                   session_parents(db_manager.get_ta_sessions_all()));
        }))
        return;
    if (!move) return;
    const bool moved = _run("moving out", [&] {
        // A log must land in a session, so without a target it is not written. For a session an
        // empty target is a valid value and is passed on as it is.
        if (move->kind == SessionTreeKind::LOG && move->target) db_manager.move_ta_log(move->id, *move->target);
        if (move->kind == SessionTreeKind::SESSION) db_manager.move_ta_session(move->id, move->target);
    });
    if (!moved) return;
    _changed();
    // A move changes where the item hangs, not its id, so the old id still finds it.
    _reselect_item(kind, id);
}

// Searches again by id, since the items may have been rebuilt. If nothing is found, the selection
// stays as it is.
void SessionTreeWidget::_reselect_item(SessionTreeKind kind, std::int64_t id) {
    QTreeWidgetItem* item = find_item(kind, id);
    if (item == nullptr) return;
    // Starts at the parent: the item's own branch keeps the state it has, open or closed.
    for (QTreeWidgetItem* up = item->parent(); up != nullptr; up = up->parent()) up->setExpanded(true);
    setCurrentItem(item);
    scrollToItem(item);
}

// Serves as the snapshot handed to _open_groups_new_since, so it has to be taken before the write.
// A session that is not shown gives an empty set.
std::set<CubeSizeCode> SessionTreeWidget::_group_codes(std::int64_t session_id) const {
    std::set<CubeSizeCode> codes;
    const QTreeWidgetItem* session = find_item(SessionTreeKind::SESSION, session_id);
    for (int i = 0; session != nullptr && i < session->childCount(); ++i) {
        const QTreeWidgetItem* child = session->child(i);
        const std::optional<TreeItemRef> ref = item_ref(child);
        if (ref && ref->kind == SessionTreeKind::SIZE_GROUP) codes.insert(child->data(0, SIZE_ROLE).toInt());
    }
    return codes;
}

// With before = {3} and a log changed to size 4, the session now shows groups 3 and 4. Group 4 is
// not in the set and is opened, while group 3 keeps its state.
void SessionTreeWidget::_open_groups_new_since(std::int64_t session_id, const std::set<CubeSizeCode>& before) {
    QTreeWidgetItem* session = find_item(SessionTreeKind::SESSION, session_id);
    // A session the user has closed is left closed, along with its groups.
    if (session == nullptr || !session->isExpanded()) return;
    for (int i = 0; i < session->childCount(); ++i) {
        QTreeWidgetItem* child = session->child(i);
        const std::optional<TreeItemRef> ref = item_ref(child);
        if (ref && ref->kind == SessionTreeKind::SIZE_GROUP && !before.count(child->data(0, SIZE_ROLE).toInt()))
            child->setExpanded(true);
    }
}

// ---- drag and drop

void SessionTreeWidget::dropEvent(QDropEvent* event) {
    // What the base class would do at the end of any drop, without its moving of rows.
    stopAutoScroll();
    // Ends the view's dragging state, which the base class handler would otherwise have done.
    setState(NoState);
    viewport()->update();
    try {
        // Pressing an item to drag it makes it the current one, and only drags from this tree are
        // admitted, so the dragged item needs no decoding from the drop's data.
        const std::optional<TreeItemRef> dragged = item_ref(currentItem());
        const std::optional<TreeItemRef> target = item_ref(itemAt(event->position().toPoint()));
        TreeDropAction action = TreeDropAction::REFUSE;
        if (!_run("reading sessions", [&] {
                // The parents come from the database at the moment of the drop, not from the
                // items, so the decision rests on what is stored.
                action = drop_action(dragged, target, session_parents(db_manager.get_ta_sessions_all()));
            })) {
            event->ignore();
            return;
        }
        // A refused drop makes no storage call. The two refs are read only for the move actions,
        // which need both to be present.
        const bool moved = action != TreeDropAction::REFUSE && _run("moving", [&] {
            if (action == TreeDropAction::MOVE_LOG) db_manager.move_ta_log(dragged->id, target->id);
            if (action == TreeDropAction::MOVE_SESSION) db_manager.move_ta_session(dragged->id, target->id);
        });
        // Refused and failed drops end alike: the event is ignored, and the tree is not rebuilt
        // because nothing changed.
        if (!moved) {
            event->ignore();
            return;
        }
        // Accepted as a copy: a drop accepted as a move would have the view remove the
        // dragged rows once the drag ends, and the rebuilt tree already shows the move.
        event->setDropAction(Qt::CopyAction);
        event->accept();
        // Runs after the event is settled, so a failure in the callback cannot undo the answer to
        // a move that is already stored.
        _changed();
    } catch (const std::exception& e) {
        console_line(std::string("[Tree] Drop failed: ") + e.what());
    }
}

// ---- tooltips

QString SessionTreeWidget::tooltip_for(const QTreeWidgetItem* item) {
    // Session and size group tips are made from the label each time. Only a log needs the
    // database, so only logs are cached.
    const std::optional<TreeItemRef> ref = item_ref(item);
    if (!ref) return {};
    const QString label = item->text(0);
    if (ref->kind == SessionTreeKind::SESSION) return session_qs(session_tooltip(label.toStdString()));
    // Rich text that shows the label as typed, whatever it holds.
    if (ref->kind == SessionTreeKind::SIZE_GROUP) return Qt::convertFromPlainText(label);
    // Moving the mouse over one item asks for its tip many times. The lookup keeps that to one
    // read per log.
    const auto cached = _log_tooltips.find(ref->id);
    if (cached != _log_tooltips.end()) return cached->second;
    // Stands as the tip if the log is missing or cannot be read.
    QString tip = Qt::convertFromPlainText(label);
    _run("reading log details", [&] {
        if (const std::optional<TimeAttackLogDetails> details = db_manager.get_ta_log_details(ref->id))
            tip = session_qs(log_tooltip(label.toStdString(), details->total_time, details->scramble));
    });
    // The plain label is cached too, so a failed read is not repeated with each mouse move.
    _log_tooltips[ref->id] = tip;
    return tip;
}

void SessionTreeWidget::mouseMoveEvent(QMouseEvent* event) {
    try {
        // The tree has one tooltip, which is set to that of the item under the mouse. Over empty
        // space the text is empty and no tip is shown.
        setToolTip(tooltip_for(itemAt(event->position().toPoint())));
    } catch (const std::exception& e) {
        console_line(std::string("[Tree] Tooltip failed: ") + e.what());
    }
    // Outside the try block, so hovering and dragging go on as usual even if the tip failed.
    QTreeWidget::mouseMoveEvent(event);
}

// ---- context menu

std::unique_ptr<QMenu> SessionTreeWidget::build_context_menu(const QPoint& position) {
    // The caller owns the menu although the tree is its parent. A QObject that is deleted takes
    // itself off its parent's list, so it is not deleted twice.
    auto menu = std::make_unique<QMenu>(this);
    QTreeWidgetItem* item = itemAt(position);
    const std::optional<TreeItemRef> ref = item_ref(item);
    // Adds an entry and ties its effect to it. The effect is moved into the slot because it runs
    // after this method has returned, and its exceptions are caught there so that none passes
    // through Qt.
    const auto entry = [&](const char* text, std::function<void()> effect) {
        QAction* action = menu->addAction(fixed(text));
        connect(action, &QAction::triggered, this, [effect = std::move(effect)] {
            try {
                effect();
            } catch (const std::exception& e) {
                console_line(std::string("[Tree] Error: ") + e.what());
            }
        });
    };
    // Empty space and items without a known kind offer only a new root session.
    if (!ref) {
        entry("Add Root Session", [this] { _add_root_session(); });
        return menu;
    }
    // Id, label and size are copied out now, as the item may be gone by the time an entry runs.
    const std::int64_t id = ref->id;
    const QString label = item->text(0);
    // A session carries no size and gets the fallback 3, which its entries do not use.
    const CubeSizeCode code = item->data(0, SIZE_ROLE).isValid() ? item->data(0, SIZE_ROLE).toInt() : 3;
    switch (ref->kind) {
    case SessionTreeKind::SESSION:
        entry("Add Sub-Session", [this, id] { _add_sub_session(id); });
        entry("Rename", [this, id, label] { _rename_session(id, label); });
        entry("Delete Session", [this, id] { _delete_session(id); });
        break;
    case SessionTreeKind::LOG:
        entry("Rename", [this, id, label] { _rename_log(id, label); });
        menu->addSeparator();
        entry("Change Cube Size...", [this, id, code] { _change_cube_size(id, code); });
        menu->addSeparator();
        entry("Copy Scramble", [this, id] { _copy_scramble(id, false); });
        entry("Copy Reverse Scramble", [this, id] { _copy_scramble(id, true); });
        menu->addSeparator();
        entry("Delete Log", [this, id] { _delete_log(id); });
        break;
    case SessionTreeKind::SIZE_GROUP:
        // The item may be gone when the entry runs; it is looked up again.
        entry("Rename Group / グループ名変更", [this, id, code] { _rename_size_group(find_size_group(id, code)); });
        entry("Change Cube Size for All... / 全ログのサイズ変更", [this, id, code] { _change_size_group_cube_size(id, code); });
        menu->addSeparator();
        entry("Move Logs to Session... / ログを別セッションに移動", [this, id, code] { _move_size_group_logs(id, code); });
        menu->addSeparator();
        entry("Delete All Logs in Group / グループ内の全ログを削除", [this, id, code] { _delete_size_group_logs(id, code); });
        break;
    }
    return menu;
}

void SessionTreeWidget::_show_context_menu(const QPoint& position) {
    try {
        std::unique_ptr<QMenu> menu = build_context_menu(position);
        // exec returns only after the menu has closed, so the menu stays alive while it is in use
        // and is freed at the end of this block.
        menu->exec(viewport()->mapToGlobal(position));
    } catch (const std::exception& e) {
        console_line(std::string("[Tree] Context menu failed: ") + e.what());
    }
}

void SessionTreeWidget::_add_root_session() {
    const std::optional<QString> name = prompts().get_text(this, fixed("New Session"), fixed("Name:"));
    // Cancelling and a blank name both end here without a write. The trimmed name is stored, so "
    // Evening " becomes "Evening".
    if (!name || name->trimmed().isEmpty()) return;
    if (_run("creating a session", [&] { db_manager.create_ta_session(name->trimmed().toStdString()); })) _changed();
}

void SessionTreeWidget::_add_sub_session(std::int64_t parent_id) {
    const std::optional<QString> name = prompts().get_text(this, fixed("New Sub-Session"), fixed("Name:"));
    if (!name || name->trimmed().isEmpty()) return;
    if (_run("creating a session", [&] { db_manager.create_ta_session(name->trimmed().toStdString(), parent_id); }))
        _changed();
}

void SessionTreeWidget::_rename_session(std::int64_t session_id, const QString& old_name) {
    const std::optional<QString> name = prompts().get_text(this, fixed("Rename"), fixed("Name:"), old_name);
    if (!name || name->trimmed().isEmpty()) return;
    if (_run("renaming a session", [&] { db_manager.rename_ta_session(session_id, name->trimmed().toStdString()); }))
        _changed();
}

void SessionTreeWidget::_delete_session(std::int64_t session_id) {
    if (prompts().question(this, fixed("Delete"), fixed("Delete session and ALL logs inside?")) != QMessageBox::Yes)
        return;
    if (_run("deleting a session", [&] {
            // Reading the sessions and deleting share one action, so a failed read deletes
            // nothing. The child map comes from the stored sessions, so the order covers
            // sub-sessions whether or not their branches are open.
            db_manager.time_attack().delete_ta_sessions(session_delete_order(session_id, children_of(db_manager.get_ta_sessions_all())));
        }))
        _changed();
}

void SessionTreeWidget::_rename_log(std::int64_t log_id, const QString& current_label) {
    // The label shows a time behind the name. It is cut off so that the time does not become part
    // of the new name.
    const std::string proposed = strip_time_tail(current_label.toStdString());
    std::optional<std::string> stored_name;
    if (!_run("reading a log", [&] {
            if (const std::optional<TimeAttackLogDetails> details = db_manager.get_ta_log_details_extended(log_id))
                stored_name = details->cuber_name;
        }))
        return;
    // If the log is not found, stored_name is still empty and the automatic name is made without
    // it.
    const std::string automatic = automatic_log_name(stored_name, log_id);
    const std::optional<QString> typed = prompts().get_text(
        this, fixed("Rename Log"), fixed("New name:") + QStringLiteral("\n(Empty for auto: ") + session_qs(automatic) + ")",
        session_qs(proposed));
    // Only cancelling stops here. An empty text goes on, because it asks for the automatic name,
    // unlike the renaming of a session.
    if (!typed) return;
    const std::string name = log_rename_result(typed->toStdString(), automatic);
    if (_run("renaming a log", [&] { db_manager.rename_ta_log(log_id, name, std::nullopt); })) _changed();
}

void SessionTreeWidget::_change_cube_size(std::int64_t log_id, CubeSizeCode current_code) {
    const std::optional<CubeSizeCode> code = chosen_size(prompts().get_item(
        this, fixed("Change Cube Size"),
        QStringLiteral("Change cube size for this log:\nCurrent: ") + session_qs(size_code_name(current_code)),
        size_choice_labels(), size_choice_index(current_code)));
    if (!code) return;
    std::optional<std::int64_t> session_id;
    // Climbs from the log to its nearest session. A size group on the way carries the same id but
    // another kind, so it is passed over.
    for (const QTreeWidgetItem* up = find_item(SessionTreeKind::LOG, log_id); up != nullptr && !session_id; up = up->parent())
        if (const std::optional<TreeItemRef> ref = item_ref(up); ref && ref->kind == SessionTreeKind::SESSION) session_id = ref->id;
    // Taken before the write, as the rebuild replaces the groups it reads.
    const std::set<CubeSizeCode> before = session_id ? _group_codes(*session_id) : std::set<CubeSizeCode>{};
    if (!_run("changing a log's size", [&] { db_manager.time_attack().set_ta_log_cube_size(log_id, *code); })) return;
    _changed();
    if (session_id) _open_groups_new_since(*session_id, before);
    _reselect_item(SessionTreeKind::LOG, log_id);
}

void SessionTreeWidget::_copy_scramble(std::int64_t log_id, bool reverse) {
    std::optional<TimeAttackLogDetails> details;
    // If the read fails or the log is missing, the clipboard keeps what it held.
    if (!_run("reading a log", [&] { details = db_manager.get_ta_log_details(log_id); }) || !details) return;
    const std::string text = reverse ? NxNCubeModel::get_reverse_scramble(details->scramble) : details->scramble;
    QGuiApplication::clipboard()->setText(session_qs(text));
    console_line(std::string_view(reverse ? "Reverse scramble copied." : "Scramble copied."));
}

void SessionTreeWidget::_delete_log(std::int64_t log_id) {
    if (_run("deleting a log", [&] { db_manager.time_attack().delete_ta_log(log_id); })) _changed();
}

void SessionTreeWidget::_rename_size_group(QTreeWidgetItem* item) {
    // find_size_group gives null when the group disappeared while the menu was open.
    if (item == nullptr) return;
    const std::optional<QString> name =
        prompts().get_text(this, fixed("Rename Group / グループ名変更"), fixed("Name:"), item->text(0));
    // Only the shown name changes: groups are not stored, the next rebuild names it again.
    if (name && !name->trimmed().isEmpty()) item->setText(0, name->trimmed());
}

void SessionTreeWidget::_change_size_group_cube_size(std::int64_t session_id, CubeSizeCode size_code) {
    const std::optional<CubeSizeCode> code = chosen_size(
        prompts().get_item(this, fixed("Change Cube Size"), fixed("New size:"), size_choice_labels(), size_choice_index(3)));
    if (!code) return;
    // Taken before the write, so that the group of the new size can be recognised as new
    // afterwards.
    const std::set<CubeSizeCode> before = _group_codes(session_id);
    if (!_run("changing the group's size", [&] { db_manager.time_attack().set_ta_group_cube_size(session_id, size_code, *code); }))
        return;
    _changed();
    _open_groups_new_since(session_id, before);
}

void SessionTreeWidget::_move_size_group_logs(std::int64_t session_id, CubeSizeCode size_code) {
    std::vector<TimeAttackSessionRow> sessions;
    // One reading of the sessions serves both the labels and the target, so a row in the list
    // matches the same row in this vector.
    if (!_run("reading sessions", [&] { sessions = db_manager.get_ta_sessions_all(); }) || sessions.empty()) return;
    QStringList labels;
    for (const std::string& label : session_choice_labels(sessions)) labels << session_qs(label);
    const std::optional<QString> chosen =
        prompts().get_item(this, fixed("Move to Session / 移動先セッション"), fixed("Target session:"), labels, 0);
    if (!chosen) return;
    // Found again by its row, so two sessions of one name are told apart.
    const qsizetype row = labels.indexOf(*chosen);
    if (row < 0) return;
    const std::int64_t target = sessions[static_cast<std::size_t>(row)].id;
    if (_run("moving the group's logs", [&] { db_manager.time_attack().move_ta_group_logs(session_id, size_code, target); }))
        _changed();
}

void SessionTreeWidget::_delete_size_group_logs(std::int64_t session_id, CubeSizeCode size_code) {
    int count = 0;
    // The count is needed for the question. If it cannot be read, nothing is asked and nothing is
    // deleted.
    if (!_run("counting the group's logs", [&] { count = db_manager.time_attack().count_ta_group_logs(session_id, size_code); })) return;
    const QString n = QString::number(count);
    // Both language lines hold {n} and replace fills in each one: with 12 logs both lines say 12.
    const QString text = fixed("Delete all {n} logs in this group?\nこのグループの{n}件のログをすべて削除しますか？")
                             .replace(QStringLiteral("{n}"), n);
    // Any answer but Yes, closing the box included, keeps the logs.
    if (prompts().question(this, fixed("Delete All Logs / 全ログ削除"), text) != QMessageBox::Yes) return;
    if (_run("deleting the group's logs", [&] { db_manager.time_attack().delete_ta_group_logs(session_id, size_code); })) _changed();
}

}  // namespace korvane
