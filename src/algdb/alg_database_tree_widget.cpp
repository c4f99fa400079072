/*
 * Builds the fixed part of the tree from the puzzle table and fills in case nodes on request. Each
 * node stores its identity as a map under Qt::UserRole, written by make_item and read back by
 * node_data, so clicks and lookups work from that data and not from the indented text on screen.
 * _category_items indexes the category nodes by size, method and category, which is how
 * populate_patterns finds its parent node.
 */
#include "algdb/alg_database_tree_widget.h"

#include "algdb/alg_categories.h"

#include <QHeaderView>

namespace korvane {

namespace {

QString tree_text_of(std::string_view text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }

QTreeWidgetItem* make_item(const QString& text, const AlgTreeNodeData& data) {
    // Created without a parent: the caller has to add it to the tree or to another item, which
    // then owns and deletes it.
    auto* item = new QTreeWidgetItem(QStringList{text});
    item->setData(0, Qt::UserRole, data.to_map());
    return item;
}

}  // namespace

AlgDatabaseTreeWidget::AlgDatabaseTreeWidget(QWidget* parent) : QTreeWidget(parent) {
    setHeaderHidden(true);
    setFocusPolicy(Qt::NoFocus);
    setAnimated(true);
    setIndentation(16);
    _build_tree();
    connect(this, &QTreeWidget::itemClicked, this, &AlgDatabaseTreeWidget::_on_item_clicked);
}

void AlgDatabaseTreeWidget::_build_tree() {
    clear();
    // clear has just deleted the nodes these pointers refer to, so the index is emptied with it.
    _category_items.clear();

    addTopLevelItem(make_item(tree_text_of(ALG_TOP_PAGE_TEXT), {.type = AlgTreeNodeData::TOP_PAGE}));
    for (const AlgPuzzleDef& puzzle : alg_puzzles()) {
        const QString size = tree_text_of(puzzle.size_key);
        QTreeWidgetItem* puzzle_item =
            make_item(tree_text_of(puzzle.node_text), {.type = AlgTreeNodeData::CUBE_SIZE, .size = size});
        addTopLevelItem(puzzle_item);
        for (const AlgMethodDef& m : puzzle.methods) {
            const QString method = tree_text_of(m.key);
            QTreeWidgetItem* method_item =
                make_item(tree_text_of(m.node_text), {.type = AlgTreeNodeData::METHOD, .size = size, .method = method});
            puzzle_item->addChild(method_item);
            for (const AlgCategoryDef& c : m.categories) {
                method_item->addChild(make_item(
                    QStringLiteral("  ") + tree_text_of(c.label),
                    {.type = AlgTreeNodeData::CATEGORY, .size = size, .method = method, .category = tree_text_of(c.key)}));
            }
        }
    }

    // One walk over the finished tree, so the map holds exactly the nodes shown.
    QTreeWidgetItemIterator it(this);
    for (; *it; ++it) {
        const AlgTreeNodeData data = node_data(*it);
        if (data.type == QLatin1String(AlgTreeNodeData::CATEGORY))
            _category_items[{data.size, data.method, data.category}] = *it;
    }
}

QTreeWidgetItem* AlgDatabaseTreeWidget::category_item(const QString& size, const QString& method,
                                                      const QString& category) const {
    const auto found = _category_items.find({size, method, category});
    return found == _category_items.end() ? nullptr : found->second;
}

AlgTreeNodeData AlgDatabaseTreeWidget::node_data(const QTreeWidgetItem* item) {
    if (!item) return {};
    return AlgTreeNodeData::from_map(item->data(0, Qt::UserRole).toMap());
}

void AlgDatabaseTreeWidget::populate_patterns(const QString& size, const QString& method, const QString& category,
                                              const QStringList& pattern_names) {
    QTreeWidgetItem* parent = category_item(size, method, category);
    if (!parent) return;
    // takeChildren hands over ownership, so the old case nodes have to be deleted here, and
    // pointers to them kept elsewhere are then dead. The category node itself stays, which keeps
    // its entry in _category_items valid.
    qDeleteAll(parent->takeChildren());
    for (const QString& name : pattern_names) {
        // The four spaces are for display; the stored pattern is the bare name, and that is what
        // pattern_selected later passes on.
        parent->addChild(make_item(QStringLiteral("    ") + name, {.type = AlgTreeNodeData::PATTERN,
                                                                     .size = size,
                                                                     .method = method,
                                                                     .category = category,
                                                                     .pattern = name}));
    }
}

void AlgDatabaseTreeWidget::_on_item_clicked(QTreeWidgetItem* item, int /*column*/) {
    // Copied out before the signal: a slot may call populate_patterns and so delete the clicked
    // item, while the arguments still refer to this local copy. Puzzle and method nodes match no
    // branch and emit nothing.
    const AlgTreeNodeData data = node_data(item);
    if (data.type == QLatin1String(AlgTreeNodeData::TOP_PAGE))
        emit top_page_selected();
    else if (data.type == QLatin1String(AlgTreeNodeData::CATEGORY))
        emit category_selected(data.size, data.method, data.category);
    else if (data.type == QLatin1String(AlgTreeNodeData::PATTERN))
        emit pattern_selected(data.size, data.method, data.category, data.pattern);
}

}  // namespace korvane
