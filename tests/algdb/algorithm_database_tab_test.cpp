/*
 * Drives the tab's search filter and phase label from outside and reads the widgets back. The tabs
 * are built without a database, so the puzzles, methods and categories come from the tree itself
 * and case nodes are added with populate_patterns. Setting the search text runs the filter, which
 * sets the hidden flag of tree items, and two helpers walk the tree to read the outcome. For the
 * label, the tests emit the tree's own signals, as a pick would, and compare the label with the
 * text for the expected key.
 */
#include "algdb/algorithm_database_tab.h"

#include "algdb/alg_database_tree_widget.h"
#include "algdb/alg_phase_descriptions.h"

#include <QLabel>
#include <QLineEdit>
#include <QTreeWidgetItemIterator>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>
#include <vector>

namespace korvane {
namespace {

using testing::ElementsAreArray;

// The phase label's style sheet under each kind of theme, as the themes give it.
TEST(AlgorithmDatabaseTab, the_phase_label_follows_the_theme) {
    struct Case {
        const char* theme;
        const char* sheet;
    };
    // A theme name that is not known expects the same sheet as "dark", while "ocean_blue" has
    // colours of its own.
    const Case cases[] = {
        {"dark",
         "font-size: 11px; color: #AAA; padding: 2px 8px; border: 1px solid #555; border-radius: 4px; margin: 2px 20px;"},
        {"light",
         "font-size: 11px; color: #666; padding: 2px 8px; border: 1px solid #CCC; border-radius: 4px; margin: 2px 20px;"},
        {"ocean_blue",
         "font-size: 11px; color: #90b0d0; padding: 2px 8px; border: 1px solid #4a6888; border-radius: 4px;"
         " margin: 2px 20px;"},
        {"no_such_theme",
         "font-size: 11px; color: #AAA; padding: 2px 8px; border: 1px solid #555; border-radius: 4px; margin: 2px 20px;"},
    };
    // One tab goes through all the themes, so each sheet must replace the one before. The last
    // case comes after ocean_blue and passes only if the dark colours are set again.
    AlgorithmDatabaseTab tab(nullptr);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.theme);
        tab.apply_theme(Theme::named(c.theme));
        EXPECT_EQ(tab.lbl_phase_desc()->styleSheet().toStdString(), c.sheet);
    }
}

// The nodes the filter leaves shown, as their texts without the leading blanks.
std::vector<std::string> shown_nodes(AlgorithmDatabaseTab& tab) {
    std::vector<std::string> out;
    // The iterator visits hidden and collapsed items too, parents before their children.
    // isHidden() reads an item's own flag, so a child under a hidden parent still counts as shown
    // unless the filter hides the child itself.
    for (QTreeWidgetItemIterator it(tab.tree()); *it; ++it)
        if (!(*it)->isHidden()) out.push_back((*it)->text(0).trimmed().toStdString());
    return out;
}

// Counts hidden nodes as well, which gives the number shown_nodes must reach when no filter is
// active.
std::size_t node_count(AlgorithmDatabaseTab& tab) {
    std::size_t n = 0;
    for (QTreeWidgetItemIterator it(tab.tree()); *it; ++it) ++n;
    return n;
}

// The name becomes the suffix of the test name, so it must be unique and made of letters, digits
// and underscores. The shown texts stand in tree order, because the comparison is by position.
struct FilterCase {
    const char* name;
    const char* search;
    std::vector<std::string> shown;
};
// Found by googletest through the argument's namespace; without it a failure would print the
// struct as raw bytes.
void PrintTo(const FilterCase& c, std::ostream* os) { *os << c.name; }

class TreeFilter : public testing::TestWithParam<FilterCase> {};

TEST_P(TreeFilter, shows_matching_nodes_and_the_nodes_above_them) {
    AlgorithmDatabaseTab tab(nullptr);
    // The cases of one category have been opened before.
    tab.tree()->populate_patterns("3x3", "CFOP", "pll", {"T Perm", "Aa Perm"});
    // The search texts hold Japanese and emoji, so they are decoded as UTF-8 before they reach the
    // field.
    tab.input_search()->setText(QString::fromUtf8(GetParam().search));
    EXPECT_THAT(shown_nodes(tab), ElementsAreArray(GetParam().shown));
}

// A node matches when its text contains the search, whatever the case. For "oll", COLL matches and
// brings its method and puzzle along, while PLL stays hidden. A match reveals the nodes above it
// but not those below: "cfop" leaves two nodes, the method and its puzzle.
INSTANTIATE_TEST_SUITE_P(
    AlgorithmDatabaseTab, TreeFilter,
    testing::ValuesIn(std::vector<FilterCase>{
        {"oll_with_no_case_node_matching",
         "oll",
         {"🧊 3x3x3", "📁 CFOP", "OLL (57 cases)", "📁 Advanced / 上級手順", "COLL", "🧊 2x2x2", "📁 Ortega", "OLL",
          "🧊 4x4x4", "📁 Yau Method", "OLL Parity", "🔶 Pyraminx", "📁 Top-First", "Bottom Edges (OLL)", "🔷 Skewb",
          "📁 Sarah Advanced", "1-Look OLL"}},
        {"outer_blanks_and_case_do_not_count",
         "  OlL \t",
         {"🧊 3x3x3", "📁 CFOP", "OLL (57 cases)", "📁 Advanced / 上級手順", "COLL", "🧊 2x2x2", "📁 Ortega", "OLL",
          "🧊 4x4x4", "📁 Yau Method", "OLL Parity", "🔶 Pyraminx", "📁 Top-First", "Bottom Edges (OLL)", "🔷 Skewb",
          "📁 Sarah Advanced", "1-Look OLL"}},
        {"a_matching_method_keeps_its_categories_hidden", "cfop", {"🧊 3x3x3", "📁 CFOP"}},
        {"matching_puzzles_keep_their_methods_hidden", "🧊", {"🧊 3x3x3", "🧊 2x2x2", "🧊 4x4x4", "🧊 5x5x5+"}},
        {"parity_under_three_puzzles",
         "parity",
         {"🧊 4x4x4", "📁 Yau Method", "OLL Parity", "PLL Parity", "🧊 5x5x5+", "📁 Reduction", "Parity",
          "🔲 Square-1", "📁 Vandenbergh", "Parity", "📁 CSP (Cubeshape Parity)", "Cubeshape + Parity"}},
        {"a_case_node_reveals_its_category", "t perm", {"🧊 3x3x3", "📁 CFOP", "PLL (21 cases)", "T Perm"}},
        {"japanese_text_matches", "トップ", {"📚 Top Page / トップページ"}},
        {"no_match_hides_everything", "zzz", {}},
    }),
    [](const auto& info) { return std::string(info.param.name); });

TEST(AlgorithmDatabaseTab, clearing_the_search_shows_every_node_again_and_expands_nothing) {
    AlgorithmDatabaseTab tab(nullptr);
    tab.tree()->populate_patterns("2x2", "Ortega", "pbl", {"Adj"});
    tab.input_search()->setText(QStringLiteral("oll"));
    tab.input_search()->setText(QStringLiteral("cfop"));
    // The second search replaces the first instead of narrowing it, leaving only the CFOP method
    // and its puzzle. It also proves that nodes are hidden before the blank text is set.
    ASSERT_EQ(shown_nodes(tab).size(), 2u);
    // Blanks alone are trimmed to an empty search, which must act just like clear() below.
    tab.input_search()->setText(QStringLiteral("   "));
    EXPECT_EQ(shown_nodes(tab).size(), node_count(tab));
    tab.input_search()->setText(QStringLiteral("cfop"));
    tab.input_search()->clear();
    EXPECT_EQ(shown_nodes(tab).size(), node_count(tab));
    for (QTreeWidgetItemIterator it(tab.tree()); *it; ++it) EXPECT_FALSE((*it)->isExpanded());
}

TEST(AlgorithmDatabaseTab, case_nodes_added_under_a_search_stay_shown_until_the_text_changes) {
    AlgorithmDatabaseTab tab(nullptr);
    tab.input_search()->setText(QStringLiteral("oll"));
    // Adding nodes does not run the filter, so "Sune" appears although it does not match "oll".
    tab.tree()->populate_patterns("3x3", "CFOP", "oll", {"Sune", "OLL 27"});
    QTreeWidgetItem* oll = tab.tree()->category_item("3x3", "CFOP", "oll");
    // A fatal check, because child(1) would be null with fewer children and the lines below would
    // dereference it.
    ASSERT_EQ(oll->childCount(), 2);
    EXPECT_FALSE(oll->child(0)->isHidden());
    EXPECT_FALSE(oll->child(1)->isHidden());

    // The same search after a trim, but a new text: the filter runs again.
    tab.input_search()->setText(QStringLiteral("oll "));
    // Now the filter reaches the new nodes: "Sune" has no "oll" in it and goes, while "OLL 27"
    // stays.
    EXPECT_TRUE(oll->child(0)->isHidden());
    EXPECT_FALSE(oll->child(1)->isHidden());
}

TEST(AlgorithmDatabaseTab, the_phase_label_shows_what_the_picked_category_is_for) {
    AlgorithmDatabaseTab tab(nullptr);
    QLabel* label = tab.lbl_phase_desc();
    // The tab is never shown in this test, so isVisible() would be false throughout; isHidden()
    // tells whether the label itself was hidden.
    EXPECT_TRUE(label->isHidden());
    EXPECT_EQ(label->textFormat(), Qt::PlainText);

    struct Step {
        const char* what;
        std::function<void()> pick;
        const char* key;  // nullptr: the label is hidden
    };
    AlgDatabaseTreeWidget* tree = tab.tree();
    // The same category key can mean different steps: "cp" and "ep" get a "_sq1" key under
    // Square-1 but stay plain under 5x5+, and "parity" stays plain even for Square-1. The order
    // matters too, since a step with a text follows each hiding one and shows that the label comes
    // back.
    const Step steps[] = {
        {"5x5+ centres", [&] { emit tree->category_selected("5x5+", "Reduction", "cp"); }, "cp"},
        {"Square-1 cp", [&] { emit tree->category_selected("square1", "Vandenbergh", "cp"); }, "cp_sq1"},
        {"a Square-1 ep case", [&] { emit tree->pattern_selected("square1", "Vandenbergh", "ep", "H / Ua"); },
         "ep_sq1"},
        {"Square-1 parity", [&] { emit tree->category_selected("square1", "Vandenbergh", "parity"); }, "parity"},
        {"the top page", [&] { emit tree->top_page_selected(); }, nullptr},
        {"a 3x3 case", [&] { emit tree->pattern_selected("3x3", "CFOP", "pll", "T Perm"); }, "pll"},
        {"a key without a text", [&] { emit tree->category_selected("3x3", "CFOP", "no_such_step"); }, nullptr},
        {"5x5+ edges", [&] { emit tree->category_selected("5x5+", "Reduction", "ep"); }, "ep"},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        s.pick();
        // A hidden label may still hold an earlier text, and there is no key to look up, so only
        // the hiding is checked.
        if (!s.key) {
            EXPECT_TRUE(label->isHidden());
            continue;
        }
        EXPECT_FALSE(label->isHidden());
        // The expected text comes from the same lookup by key, so this checks which key the tab
        // picks, not the wording.
        EXPECT_EQ(label->text().toStdString(), alg_phase_description(s.key));
    }
}

}  // namespace
}  // namespace korvane
