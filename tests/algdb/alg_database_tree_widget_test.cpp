// The algorithm tree: every node's text and data against a hand-written copy
// of the category table, the case nodes of populate_patterns, and what a
// mouse click on each kind of node says.
#include "algdb/alg_database_tree_widget.h"

#include <QFile>
#include <QSignalSpy>
#include <QTest>
#include <QTreeWidgetItemIterator>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace korvane {
namespace {

using testing::ElementsAre;
using testing::IsEmpty;

// One line per node: its text in quotes, then its data map as key=value in key order.
std::string describe(const QTreeWidgetItem* item) {
    QString line = QLatin1Char('"') + item->text(0) + QLatin1Char('"');
    const QVariantMap map = item->data(0, Qt::UserRole).toMap();
    for (auto it = map.begin(); it != map.end(); ++it)
        line += QLatin1Char(' ') + it.key() + QLatin1Char('=') + it.value().toString();
    return line.toStdString();
}

std::vector<std::string> all_nodes(QTreeWidget& tree) {
    std::vector<std::string> out;
    for (QTreeWidgetItemIterator it(&tree); *it; ++it) out.push_back(describe(*it));
    return out;
}

std::vector<std::string> children_of(const QTreeWidgetItem* item) {
    std::vector<std::string> out;
    for (int i = 0; i < item->childCount(); ++i) out.push_back(describe(item->child(i)));
    return out;
}

std::vector<std::string> golden_tree() {
    QFile f(QStringLiteral(KORVANE_ALGDB_TEST_DATA "/alg_tree.txt"));
    EXPECT_TRUE(f.open(QIODevice::ReadOnly | QIODevice::Text));
    std::vector<std::string> lines;
    for (const QByteArray& line : f.readAll().split('\n'))
        if (!line.isEmpty()) lines.push_back(line.toStdString());
    return lines;
}

TEST(AlgDatabaseTree, holds_every_node_of_the_category_table_in_order_with_its_data) {
    AlgDatabaseTreeWidget tree;
    EXPECT_EQ(all_nodes(tree), golden_tree());
}

TEST(AlgDatabaseTree, is_built_collapsed_headless_and_without_keyboard_focus) {
    AlgDatabaseTreeWidget tree;
    EXPECT_TRUE(tree.isHeaderHidden());
    EXPECT_EQ(tree.focusPolicy(), Qt::NoFocus);
    EXPECT_TRUE(tree.isAnimated());
    EXPECT_EQ(tree.indentation(), 16);
    for (QTreeWidgetItemIterator it(&tree); *it; ++it) EXPECT_FALSE((*it)->isExpanded()) << describe(*it);
}

TEST(AlgDatabaseTree, finds_a_category_only_by_its_whole_triple) {
    AlgDatabaseTreeWidget tree;
    struct Case {
        const char* size;
        const char* method;
        const char* category;
        const char* text;  // nullptr: no such node
    };
    const Case cases[] = {
        {"5x5+", "Reduction", "cp", "  Center Building (L2C)"},
        {"square1", "Vandenbergh", "cp", "  CP (Corner Permutation)"},
        {"5x5+", "Reduction", "parity", "  Parity"},
        {"square1", "Vandenbergh", "parity", "  Parity"},
        {"square1", "Reduction", "cp", nullptr},
        {"3x3", "CFOP", "OLL", nullptr},  // keys are matched with case
        {"", "", "", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.size) + "/" + c.method + "/" + c.category);
        QTreeWidgetItem* item = tree.category_item(c.size, c.method, c.category);
        if (!c.text) {
            EXPECT_EQ(item, nullptr);
            continue;
        }
        ASSERT_NE(item, nullptr);
        EXPECT_EQ(item->text(0).toStdString(), c.text);
        EXPECT_EQ(AlgDatabaseTreeWidget::node_data(item),
                  (AlgTreeNodeData{"category", c.size, c.method, c.category, ""}));
    }
    // The two Parity nodes are distinct nodes, one per puzzle.
    EXPECT_NE(tree.category_item("5x5+", "Reduction", "parity"), tree.category_item("square1", "Vandenbergh", "parity"));
}

TEST(AlgDatabaseTree, populate_patterns_replaces_the_case_nodes_of_one_category) {
    AlgDatabaseTreeWidget tree;
    QTreeWidgetItem* oll = tree.category_item("3x3", "CFOP", "oll");
    QTreeWidgetItem* pll = tree.category_item("3x3", "CFOP", "pll");
    ASSERT_TRUE(oll && pll);

    tree.populate_patterns("3x3", "CFOP", "pll", {"T Perm"});
    tree.populate_patterns("3x3", "CFOP", "oll", {"OLL 21 (Cross)", "Sune", "<b>x</b>"});
    EXPECT_THAT(children_of(oll),
                ElementsAre("\"    OLL 21 (Cross)\" category=oll method=CFOP pattern=OLL 21 (Cross) size=3x3 type=pattern",
                            "\"    Sune\" category=oll method=CFOP pattern=Sune size=3x3 type=pattern",
                            "\"    <b>x</b>\" category=oll method=CFOP pattern=<b>x</b> size=3x3 type=pattern"));

    tree.populate_patterns("3x3", "CFOP", "oll", {"Sune"});
    EXPECT_THAT(children_of(oll), ElementsAre("\"    Sune\" category=oll method=CFOP pattern=Sune size=3x3 type=pattern"));
    tree.populate_patterns("3x3", "CFOP", "oll", {});
    EXPECT_THAT(children_of(oll), IsEmpty());
    // Another category's cases stay as they were.
    EXPECT_THAT(children_of(pll),
                ElementsAre("\"    T Perm\" category=pll method=CFOP pattern=T Perm size=3x3 type=pattern"));
}

TEST(AlgDatabaseTree, populate_patterns_for_a_triple_the_tree_lacks_changes_nothing) {
    AlgDatabaseTreeWidget tree;
    const std::vector<std::string> before = all_nodes(tree);
    tree.populate_patterns("3x3", "CFOP", "nope", {"A"});
    tree.populate_patterns("3x3", "Roux", "oll", {"A"});
    tree.populate_patterns("6x6", "CFOP", "oll", {"A"});
    EXPECT_EQ(all_nodes(tree), before);
}

class TreeClicks : public testing::Test {
protected:
    TreeClicks() {
        tree.resize(400, 2000);
        tree.show();
        tree.populate_patterns("square1", "Vandenbergh", "parity", {"Adj / Adj"});
        tree.expandAll();
    }
    void click(QTreeWidgetItem* item) {
        ASSERT_NE(item, nullptr);
        tree.scrollToItem(item);
        QTest::mouseClick(tree.viewport(), Qt::LeftButton, {}, tree.visualItemRect(item).center());
    }

    AlgDatabaseTreeWidget tree;
    QSignalSpy top{&tree, &AlgDatabaseTreeWidget::top_page_selected};
    QSignalSpy category{&tree, &AlgDatabaseTreeWidget::category_selected};
    QSignalSpy pattern{&tree, &AlgDatabaseTreeWidget::pattern_selected};
};

TEST_F(TreeClicks, each_kind_of_node_says_what_it_is_and_says_it_again_when_clicked_again) {
    QTreeWidgetItem* sq1_parity = tree.category_item("square1", "Vandenbergh", "parity");
    ASSERT_NE(sq1_parity, nullptr);

    click(tree.topLevelItem(0));
    click(tree.topLevelItem(0));
    EXPECT_EQ(top.count(), 2);

    click(sq1_parity);
    click(sq1_parity);
    ASSERT_EQ(category.count(), 2);
    for (const QList<QVariant>& args : category)
        EXPECT_EQ(args, (QList<QVariant>{QStringLiteral("square1"), QStringLiteral("Vandenbergh"),
                                         QStringLiteral("parity")}));

    click(sq1_parity->child(0));
    ASSERT_EQ(pattern.count(), 1);
    EXPECT_EQ(pattern.at(0), (QList<QVariant>{QStringLiteral("square1"), QStringLiteral("Vandenbergh"),
                                              QStringLiteral("parity"), QStringLiteral("Adj / Adj")}));
    EXPECT_EQ(top.count(), 2);
    EXPECT_EQ(category.count(), 2);
}

TEST_F(TreeClicks, puzzle_and_method_nodes_say_nothing) {
    QTreeWidgetItem* skewb = tree.topLevelItem(7);
    ASSERT_EQ(AlgDatabaseTreeWidget::node_data(skewb).size, QStringLiteral("skewb"));
    click(skewb);
    click(skewb->child(1));
    EXPECT_EQ(top.count() + category.count() + pattern.count(), 0);
}

}  // namespace
}  // namespace korvane
