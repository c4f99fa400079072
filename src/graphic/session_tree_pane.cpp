#include "graphic/session_tree_pane.h"

#include "core/console.h"
#include "core/settings_manager.h"
#include "core/translation_manager.h"
#include "graphic/session_tree_model.h"
#include "storage/database_manager.h"
#include "storage/time_attack_store.h"
#include "widgets/fitted_text.h"

#include <QHBoxLayout>
#include <QIcon>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <exception>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace korvane {

namespace {

QPushButton* unfocused_button(const QString& text, QWidget* parent) {
    auto* b = new QPushButton(text, parent);
    b->setFocusPolicy(Qt::NoFocus);
    return b;
}

}  // namespace

SessionTreePane::SessionTreePane(DatabaseManager& db, QWidget* parent) : QWidget(parent), _db(db) {
    setObjectName(QStringLiteral("session_tree_pane"));
    _read_sessions();

    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(0, 0, 0, 0);

    auto* row = new QHBoxLayout;
    _input_session = new QLineEdit(this);
    _input_session->setObjectName(QStringLiteral("input_session"));
    _input_session->setPlaceholderText(QString::fromUtf8("New Session / Search..."));
    _input_session->setFocusPolicy(Qt::ClickFocus);
    widen_to_fit_placeholder(*_input_session);
    auto* btn_add = unfocused_button(QStringLiteral("+"), this);
    btn_add->setObjectName(QStringLiteral("btn_add_session"));
    btn_add->setFixedWidth(30);
    _btn_tree_toggle = unfocused_button(QString::fromUtf8("▼"), this);
    _btn_tree_toggle->setObjectName(QStringLiteral("btn_tree_toggle"));
    _btn_tree_toggle->setFixedWidth(30);
    _btn_tree_toggle->setToolTip(QString::fromUtf8("Expand/Collapse All / 全展開・全閉じ"));
    row->addWidget(_input_session);
    row->addWidget(btn_add);
    row->addWidget(_btn_tree_toggle);
    v->addLayout(row);

    _tree = new SessionTreeWidget(_db, this);
    _tree->setObjectName(QStringLiteral("tree"));
    // The tab keeps the focus, so its keys drive the solve; it hands F1/F2/F3 to the tree.
    _tree->setFocusPolicy(Qt::NoFocus);
    _tree->set_change_callback([this] { load_sessions(); });
    connect(_tree, &QTreeWidget::itemClicked, this, &SessionTreePane::_on_tree_item_clicked);
    connect(_tree, &QTreeWidget::itemExpanded, this, [this] { _save_tree_expanded_state(); });
    connect(_tree, &QTreeWidget::itemCollapsed, this, [this] { _save_tree_expanded_state(); });
    connect(_btn_tree_toggle, &QPushButton::clicked, this, &SessionTreePane::_toggle_tree_expand_collapse);
    connect(btn_add, &QPushButton::clicked, this, &SessionTreePane::_create_session);
    connect(_input_session, &QLineEdit::textChanged, this, &SessionTreePane::_on_search_text_changed);
    v->addWidget(_tree, 1);

    auto* btn_import_replay = unfocused_button(korvane::tr("import_replay"), this);
    btn_import_replay->setObjectName(QStringLiteral("btn_import_replay"));
    auto* btn_export = unfocused_button(QStringLiteral("Export"), this);
    btn_export->setObjectName(QStringLiteral("btn_export"));
    connect(btn_import_replay, &QPushButton::clicked, this, &SessionTreePane::import_requested);
    connect(btn_export, &QPushButton::clicked, this, &SessionTreePane::export_requested);
    v->addWidget(btn_import_replay);
    v->addWidget(btn_export);
}

void SessionTreePane::_read_sessions() {
    try {
        std::vector<TimeAttackSessionRow> sessions = _db.get_ta_sessions_all();
        if (sessions.empty()) {
            _db.create_ta_session(DEFAULT_SESSION_NAME);
            sessions = _db.get_ta_sessions_all();
        }
        _current_session_id = sessions.empty() ? 1 : sessions.front().id;
    } catch (const std::exception& e) {
        console_line(std::string("[Visualizer] Error loading sessions: ") + e.what());
    }
}

namespace {

// The texts every item of a kind shares, made once (an item keeps a shared copy).
struct TreeItemTexts {
    QVariant session = QString::fromLatin1(session_tree_kind_word(SessionTreeKind::SESSION));
    QVariant size_group = QString::fromLatin1(session_tree_kind_word(SessionTreeKind::SIZE_GROUP));
    QVariant log = QString::fromLatin1(session_tree_kind_word(SessionTreeKind::LOG));
    QIcon folder = QIcon::fromTheme(QStringLiteral("folder"));
    QIcon folder_open = QIcon::fromTheme(QStringLiteral("folder-open"));
};

// A log's item. Tens of thousands of them are made at every rebuild, so one keeps
// its roles in plain members, its label as the store wrote it, and makes a role's
// value when asked (the view asks for the rows it shows). The general item keeps
// a growing list of values per column, allocating as each role is set, and the
// label would be turned into a QString for every log. A role set later is kept by
// the general item from then on; other roles and columns always are.
class LogTreeItem final : public QTreeWidgetItem {
public:
    LogTreeItem(std::string label, std::int64_t id, CubeSizeCode size_code)
        : _label(std::move(label)), _id(id), _size_code(size_code) {}

    // From a pool of their own (see SlotPool).
    static void* operator new(std::size_t size);
    static void operator delete(void* item, std::size_t size) noexcept;

    QVariant data(int column, int role) const override {
        const unsigned own = column == 0 ? role_bit(role) & ~_set_roles : 0;
        switch (own) {
        case LABEL: return QString::fromStdString(_label);
        case ID: return QVariant::fromValue<qlonglong>(_id);
        case KIND: return kind();
        case SIZE: return _size_code;
        default: return QTreeWidgetItem::data(column, role);
        }
    }

    void setData(int column, int role, const QVariant& value) override {
        const unsigned bit = column == 0 ? role_bit(role) : 0;
        if (bit != 0 && (_set_roles & bit) == 0) {
            if (data(column, role) == value) return;
            _set_roles |= bit;
        }
        QTreeWidgetItem::setData(column, role, value);
    }

private:
    enum : unsigned { LABEL = 1, ID = 2, KIND = 4, SIZE = 8 };
    static unsigned role_bit(int role) {
        switch (role) {
        case Qt::DisplayRole:
        case Qt::EditRole: return LABEL;
        case Qt::UserRole: return ID;
        case SessionTreeWidget::KIND_ROLE: return KIND;
        case SessionTreeWidget::SIZE_ROLE: return SIZE;
        default: return 0;
        }
    }
    static const QVariant& kind() {
        static const QVariant word = QString::fromLatin1(session_tree_kind_word(SessionTreeKind::LOG));
        return word;
    }

    std::string _label;
    std::int64_t _id;
    CubeSizeCode _size_code;
    unsigned _set_roles = 0;  // the own roles the general item keeps since they were set
};

// Fixed-size places for objects made and destroyed in large numbers on the GUI
// thread. A rebuild destroys every log item and makes as many again: through
// malloc each one cost a free that merged it with its neighbours and a malloc
// that split it off again. Freed places are kept for the next items (the memory
// of the largest tree stays with the program).
class SlotPool {
public:
    explicit SlotPool(std::size_t slot_size) : _slot_size(std::max(slot_size, sizeof(FreeSlot))) {}

    void* take() {
        if (_free == nullptr) _grow();
        FreeSlot* slot = _free;
        _free = slot->next;
        return slot;
    }
    void give(void* place) noexcept {
        auto* slot = static_cast<FreeSlot*>(place);
        slot->next = _free;
        _free = slot;
    }

private:
    struct FreeSlot {
        FreeSlot* next;
    };
    static constexpr std::size_t SLOTS_PER_BLOCK = 256;

    void _grow() {
        // operator new gives memory aligned for any ordinary type, and the slot
        // size is a multiple of the item's alignment, so every slot is aligned too.
        auto& block = _blocks.emplace_back(std::make_unique<unsigned char[]>(_slot_size * SLOTS_PER_BLOCK));
        for (std::size_t i = SLOTS_PER_BLOCK; i-- > 0;) give(block.get() + i * _slot_size);
    }

    std::size_t _slot_size;
    FreeSlot* _free = nullptr;
    std::vector<std::unique_ptr<unsigned char[]>> _blocks;
};

SlotPool& log_item_pool() {
    // Never destroyed: a tree that outlives main's locals may still give its items back.
    static SlotPool* pool = new SlotPool(sizeof(LogTreeItem));
    return *pool;
}

void* LogTreeItem::operator new(std::size_t size) {
    if (size != sizeof(LogTreeItem)) return ::operator new(size);
    return log_item_pool().take();
}

void LogTreeItem::operator delete(void* item, std::size_t size) noexcept {
    if (size != sizeof(LogTreeItem)) return ::operator delete(item);
    log_item_pool().give(item);
}

// The node's item and those of its children; a log's label moves into its item.
QTreeWidgetItem* make_tree_item(SessionTreeNode& node, const TreeItemTexts& texts) {
    if (node.kind == SessionTreeKind::LOG && node.size_code && node.children.empty())
        return new LogTreeItem(std::move(node.label), node.id, *node.size_code);
    auto* item = new QTreeWidgetItem;
    item->setText(0, QString::fromStdString(node.label));
    item->setData(0, Qt::UserRole, QVariant::fromValue<qlonglong>(node.id));
    switch (node.kind) {
    case SessionTreeKind::SESSION:
        item->setData(0, SessionTreeWidget::KIND_ROLE, texts.session);
        item->setIcon(0, texts.folder);
        break;
    case SessionTreeKind::SIZE_GROUP:
        item->setData(0, SessionTreeWidget::KIND_ROLE, texts.size_group);
        item->setIcon(0, texts.folder_open);
        break;
    case SessionTreeKind::LOG:
        item->setData(0, SessionTreeWidget::KIND_ROLE, texts.log);
        break;
    }
    if (node.size_code) item->setData(0, SessionTreeWidget::SIZE_ROLE, *node.size_code);
    if (!node.children.empty()) {
        // Handed over in one call: adding them one by one tells the item about each.
        QList<QTreeWidgetItem*> children;
        children.reserve(static_cast<qsizetype>(node.children.size()));
        for (SessionTreeNode& child : node.children) children.push_back(make_tree_item(child, texts));
        item->addChildren(children);
    }
    return item;
}

void expand_as_stored(QTreeWidgetItem* item, const SessionTreeNode& node, const TreeExpansion& expansion) {
    if (expansion.expands(node)) item->setExpanded(true);
    for (std::size_t i = 0; i < node.children.size(); ++i) {
        // Logs are never expanded and have nothing below: their many items are not visited.
        if (node.children[i].kind == SessionTreeKind::LOG) continue;
        expand_as_stored(item->child(static_cast<int>(i)), node.children[i], expansion);
    }
}

// A log: the one kind of item without children that carries a size.
bool is_log_item(const QTreeWidgetItem* item) {
    return item->childCount() == 0 && item->data(0, SessionTreeWidget::SIZE_ROLE).isValid();
}

void collect_expanded(QTreeWidgetItem* item, std::vector<std::int64_t>& sessions, std::vector<std::string>& groups) {
    const QString kind = item->data(0, SessionTreeWidget::KIND_ROLE).toString();
    if (item->isExpanded()) {
        const std::int64_t id = item->data(0, Qt::UserRole).toLongLong();
        if (kind == QLatin1String("session")) sessions.push_back(id);
        if (kind == QLatin1String("size_group"))
            groups.push_back(size_group_key(id, item->data(0, SessionTreeWidget::SIZE_ROLE).toInt()));
    }
    // Logs are never expanded, and the many of them are not visited: a size group
    // holds logs only, and a session's logs come after its sub-sessions and size
    // groups, as the tree is built.
    if (kind == QLatin1String("size_group")) return;
    for (int i = 0; i < item->childCount() && !is_log_item(item->child(i)); ++i)
        collect_expanded(item->child(i), sessions, groups);
}

}  // namespace

void SessionTreePane::load_sessions() {
    _save_tree_expanded_state();
    std::vector<TimeAttackSessionRow> sessions;
    std::vector<TimeAttackLogLabel> logs;
    try {
        sessions = _db.get_ta_sessions_all();
        // The current session is gone when it or an ancestor was deleted: new solves and
        // imports would belong to no session, so the lowest remaining one takes over, a
        // new "Default Session" when none is left.
        const auto current = [this](const TimeAttackSessionRow& s) { return s.id == _current_session_id; };
        if (std::none_of(sessions.begin(), sessions.end(), current)) {
            if (sessions.empty()) {
                _db.create_ta_session(DEFAULT_SESSION_NAME);
                sessions = _db.get_ta_sessions_all();
            }
            if (!sessions.empty()) _current_session_id = sessions.front().id;
        }
        logs = _db.time_attack().get_ta_log_labels();
    } catch (const std::exception& e) {
        console_line(std::string("[Visualizer] Error loading sessions: ") + e.what());
        return;
    }
    std::vector<SessionTreeNode> nodes = build_session_tree_from_labels(sessions, std::move(logs));
    const TreeExpansion expansion = read_tree_expansion(SettingsManager::instance().visualizer_tree_expanded_ids);
    {
        // Restoring the stored state must not store it again once per item.
        const QSignalBlocker quiet(_tree);
        _tree->clear();
        const TreeItemTexts texts;
        // Built off the tree and handed over in one call: the model then announces
        // one insertion, and walks the new items once to tie them to the view.
        QList<QTreeWidgetItem*> items;
        items.reserve(static_cast<qsizetype>(nodes.size()));
        for (SessionTreeNode& node : nodes) items.push_back(make_tree_item(node, texts));
        _tree->addTopLevelItems(items);
        for (std::size_t i = 0; i < nodes.size(); ++i) expand_as_stored(items[static_cast<qsizetype>(i)], nodes[i], expansion);
    }
    emit tree_rebuilt();
}

void SessionTreePane::_save_tree_expanded_state() {
    if (_tree == nullptr || _tree->topLevelItemCount() == 0) return;
    std::vector<std::int64_t> sessions;
    std::vector<std::string> groups;
    for (int i = 0; i < _tree->topLevelItemCount(); ++i) collect_expanded(_tree->topLevelItem(i), sessions, groups);
    try {
        SettingsManager& s = SettingsManager::instance();
        nlohmann::ordered_json expanded = write_tree_expansion(sessions, groups);
        // Each rebuild stores the state first: the file is written only when it changed.
        if (expanded == s.visualizer_tree_expanded_ids) return;
        s.visualizer_tree_expanded_ids = std::move(expanded);
        s.save_settings();
    } catch (const std::exception& e) {
        console_line(std::string("[Visualizer] Error saving the tree state: ") + e.what());
    }
}

void SessionTreePane::_toggle_tree_expand_collapse() {
    {
        // One store below, not one per item.
        const QSignalBlocker quiet(_tree);
        if (_tree_expanded)
            _tree->collapseAll();
        else
            _tree->expandAll();
    }
    _tree_expanded = !_tree_expanded;
    _btn_tree_toggle->setText(QString::fromUtf8(_tree_expanded ? "▼" : "▶"));
    _save_tree_expanded_state();
}

void SessionTreePane::_on_search_text_changed(const QString& text) {
    _filter_tree_items(_tree->invisibleRootItem(), text.trimmed().toLower());
}

bool SessionTreePane::_filter_tree_items(QTreeWidgetItem* parent_item, const QString& search_text) {
    bool any_visible = false;
    for (int i = 0; i < parent_item->childCount(); ++i) {
        QTreeWidgetItem* child = parent_item->child(i);
        const bool child_visible = child->childCount() > 0 && _filter_tree_items(child, search_text);
        if (search_text.isEmpty()) {
            child->setHidden(false);
            any_visible = true;
            continue;
        }
        const bool matches = child->text(0).toLower().contains(search_text);
        child->setHidden(!matches && !child_visible);
        if (matches)
            for (QTreeWidgetItem* up = child->parent(); up != nullptr; up = up->parent()) up->setExpanded(true);
        any_visible = any_visible || !child->isHidden();
    }
    return any_visible;
}

void SessionTreePane::_create_session() {
    const QString name = _input_session->text().trimmed();
    if (name.isEmpty()) return;
    try {
        _db.create_ta_session(name.toStdString());
    } catch (const std::exception& e) {
        console_line(std::string("[Visualizer] Error creating session: ") + e.what());
        return;
    }
    load_sessions();
    _input_session->clear();
}

void SessionTreePane::focus_log(std::optional<std::int64_t> log_id) {
    if (!log_id) return;
    _tree->_reselect_item(SessionTreeKind::LOG, *log_id);
}

void SessionTreePane::_on_tree_item_clicked(QTreeWidgetItem* item, int) {
    if (item == nullptr) return;
    const QString kind = item->data(0, SessionTreeWidget::KIND_ROLE).toString();
    if (kind == QLatin1String("log")) {
        emit log_clicked(item->data(0, Qt::UserRole).toLongLong());
        return;
    }
    if (kind == QLatin1String("size_group")) return;
    _current_session_id = item->data(0, Qt::UserRole).toLongLong();
    emit session_clicked(_current_session_id);
}

bool SessionTreePane::has_current_item() const { return _tree->currentItem() != nullptr; }

void SessionTreePane::handle_move_key(int key) { _tree->handle_move_key(key); }

}  // namespace korvane
