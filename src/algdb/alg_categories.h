// The vocabulary of the algorithm database: its puzzles, their methods and the
// methods' categories, in the order the tree shows them. The store keys every
// algorithm by these texts, and the tree, the previews and the tab share them.
#pragma once

#include <span>
#include <string_view>

namespace korvane {

// One category of a method. Its key alone does not name it: "cp", "ep" and
// "parity" occur under both 5x5+ and Square-1, so a category is always named by
// the triple (size key, method key, category key).
struct AlgCategoryDef {
    std::string_view key;
    std::string_view label;  // the tree's text, without the leading blanks of a category node
    int builtin_rows = 0;    // how many algorithms the built-in set gives it
};

struct AlgMethodDef {
    std::string_view key;
    std::string_view node_text;
    std::span<const AlgCategoryDef> categories;
};

// One puzzle of the database, keyed by its AlgSizeKey ("3x3", "skewb", ...).
struct AlgPuzzleDef {
    std::string_view size_key;
    std::string_view node_text;
    std::span<const AlgMethodDef> methods;
};

// The text of the tree's first node, which leads to the top page.
inline constexpr std::string_view ALG_TOP_PAGE_TEXT = "📚 Top Page / トップページ";

// The seven puzzles in tree order, each with its methods and categories in tree order.
std::span<const AlgPuzzleDef> alg_puzzles();

// Look-ups by key; nullptr when the database has no such puzzle, method or category.
const AlgPuzzleDef* find_alg_puzzle(std::string_view size_key);
const AlgMethodDef* find_alg_method(std::string_view size_key, std::string_view method_key);
const AlgCategoryDef* find_alg_category(std::string_view size_key, std::string_view method_key,
                                        std::string_view category_key);

}  // namespace korvane
