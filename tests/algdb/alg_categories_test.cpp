// The category table's shape: its sizes, the keys that repeat across puzzles,
// the built-in row figures, and the look-ups by key.
#include "algdb/alg_categories.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>

namespace korvane {
namespace {

TEST(AlgCategories, has_seven_puzzles_eighteen_methods_and_fifty_one_categories_on_forty_eight_keys) {
    std::size_t methods = 0;
    std::size_t categories = 0;
    std::map<std::string_view, int> key_uses;
    std::set<std::string> triples;
    for (const AlgPuzzleDef& p : alg_puzzles()) {
        methods += p.methods.size();
        for (const AlgMethodDef& m : p.methods)
            for (const AlgCategoryDef& c : m.categories) {
                ++categories;
                ++key_uses[c.key];
                EXPECT_TRUE(triples.insert(std::string(p.size_key) + "/" + std::string(m.key) + "/" + std::string(c.key))
                                .second);
            }
    }
    EXPECT_EQ(alg_puzzles().size(), 7u);
    EXPECT_EQ(methods, 18u);
    EXPECT_EQ(categories, 51u);
    EXPECT_EQ(key_uses.size(), 48u);
    std::set<std::string_view> repeated;
    for (const auto& [key, uses] : key_uses)
        if (uses > 1) repeated.insert(key);
    EXPECT_EQ(repeated, (std::set<std::string_view>{"cp", "ep", "parity"}));
}

TEST(AlgCategories, built_in_rows_fill_thirty_one_categories_with_1792_rows) {
    int rows = 0;
    int filled = 0;
    for (const AlgPuzzleDef& p : alg_puzzles())
        for (const AlgMethodDef& m : p.methods)
            for (const AlgCategoryDef& c : m.categories) {
                EXPECT_GE(c.builtin_rows, 0);
                rows += c.builtin_rows;
                filled += c.builtin_rows > 0 ? 1 : 0;
            }
    EXPECT_EQ(rows, 1792);
    EXPECT_EQ(filled, 31);
}

TEST(AlgCategories, look_ups_match_whole_keys_with_case) {
    struct Case {
        const char* size;
        const char* method;
        const char* category;
        const char* label;  // nullptr: not found
    };
    const Case cases[] = {
        {"3x3", "CFOP", "oll", "OLL (57 cases)"},
        {"2x2", "Ortega", "oll_2x2", "OLL"},
        {"5x5+", "Reduction", "ep", "Edge Pairing (L2E)"},
        {"square1", "Vandenbergh", "ep", "EP (Edge Permutation)"},
        {"skewb", "Intermediate", "skewb_corners", "Corner Twist Cases"},
        {"3x3", "cfop", "oll", nullptr},
        {"3x3", "CFOP", "oll_2x2", nullptr},
        {"5x5", "Reduction", "ep", nullptr},
        {"square1", "Reduction", "ep", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.size) + "/" + c.method + "/" + c.category);
        const AlgCategoryDef* found = find_alg_category(c.size, c.method, c.category);
        if (c.label) {
            ASSERT_NE(found, nullptr);
            EXPECT_EQ(found->label, c.label);
        } else {
            EXPECT_EQ(found, nullptr);
        }
    }
    EXPECT_EQ(find_alg_puzzle("pyraminx")->node_text, "🔶 Pyraminx");
    EXPECT_EQ(find_alg_method("pyraminx", "Oka")->node_text, "📁 Oka / 1-Flip");
    EXPECT_EQ(find_alg_puzzle("Pyraminx"), nullptr);
    EXPECT_EQ(find_alg_method("skewb", "CFOP"), nullptr);
}

}  // namespace
}  // namespace korvane
