#include "graphic/splitter_sizes.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace korvane {
namespace {

TEST(SplitterSizes, the_saved_list_is_used_only_when_it_fits) {
    using json = nlohmann::ordered_json;
    const std::vector<int> fallback = {200, 500, 300};
    struct Case {
        const char* name;
        json saved;
        std::vector<int> expected;
    };
    const std::vector<Case> cases = {
        {"nothing saved", json::object(), fallback},
        {"saved", {{"main", {150, 650, 200}}}, {150, 650, 200}},
        {"zero and the largest size", {{"main", {0, 100000, 5}}}, {0, 100000, 5}},
        {"other keys only", {{"center", {150, 650, 200}}}, fallback},
        {"two panes", {{"main", {100, 900}}}, fallback},
        {"four panes", {{"main", {1, 2, 3, 4}}}, fallback},
        {"empty list", {{"main", json::array()}}, fallback},
        {"a text", {{"main", {"a", 2, 3}}}, fallback},
        {"a fraction", {{"main", {1.5, 2, 3}}}, fallback},
        {"a null", {{"main", {nullptr, 2, 3}}}, fallback},
        {"negative", {{"main", {-1, 2, 3}}}, fallback},
        {"beyond any screen", {{"main", {100001, 2, 3}}}, fallback},
        {"beyond an int", {{"main", {5000000000LL, 2, 3}}}, fallback},
        {"not a list", {{"main", "x"}}, fallback},
        {"a number", {{"main", 3}}, fallback},
        {"not a map", json::array({1, 2, 3}), fallback},
        {"null map", json(), fallback},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(choose_splitter_sizes(c.saved, "main", 3, fallback), c.expected);
    }
}

TEST(SplitterSizes, an_empty_fallback_stays_empty) {
    EXPECT_TRUE(choose_splitter_sizes({{"tab", {1, 2, 3}}}, "tab", 2, {}).empty());
    EXPECT_EQ(choose_splitter_sizes({{"tab", {310, 190}}}, "tab", 2, {}), (std::vector<int>{310, 190}));
}

}  // namespace
}  // namespace korvane
