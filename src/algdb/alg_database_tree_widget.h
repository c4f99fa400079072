#pragma once

#include "algdb/alg_tree_node_data.h"

#include <QStringList>
#include <QTreeWidget>

#include <map>
#include <tuple>

namespace korvane {

// The algorithm database's tree: the top page, then puzzle, method and
// category nodes built once from the category table, and under a category the
// case nodes its algorithms name, filled by populate_patterns. Every node
// carries its AlgTreeNodeData; a click on a top page, category or case node
// says so through a signal, and says it again when the node is clicked again.
class AlgDatabaseTreeWidget : public QTreeWidget {
    Q_OBJECT
public:
    explicit AlgDatabaseTreeWidget(QWidget* parent = nullptr);

    // Replaces the case nodes of one category by one node per name, in the
    // order given. A triple the tree lacks changes nothing.
    void populate_patterns(const QString& size, const QString& method, const QString& category,
                           const QStringList& pattern_names);

    // The category node of a triple, or nullptr.
    QTreeWidgetItem* category_item(const QString& size, const QString& method, const QString& category) const;
    // The data a node carries.
    static AlgTreeNodeData node_data(const QTreeWidgetItem* item);

signals:
    void category_selected(const QString& size, const QString& method, const QString& category);
    void pattern_selected(const QString& size, const QString& method, const QString& category,
                          const QString& pattern);
    void top_page_selected();

private:
    void _build_tree();
    void _on_item_clicked(QTreeWidgetItem* item, int column);

    using CategoryKey = std::tuple<QString, QString, QString>;
    std::map<CategoryKey, QTreeWidgetItem*> _category_items;
};

}  // namespace korvane
