// Seeding the collection "default" with the built-in set: every empty category
// takes its built-in rows once, in list order, and a category with any row of
// its own is left alone.
#include "algdb/algorithm_database_tab.h"
#include "algdb/builtin_algorithms.h"

#include "storage/database_manager.h"
#include "support/temp_dir.h"
#include "support/test_clock.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <tuple>

namespace korvane {
namespace {

class TabSeed : public testing::Test {
protected:
    test::TempDataDir dir;
    test::TestClock clock;
    DatabaseManager db{QString(), "algdb", clock};
};

TEST_F(TabSeed, first_start_stores_the_whole_set_in_list_order_and_a_second_start_adds_nothing) {
    const auto builtin = builtin_algorithms();
    { AlgorithmDatabaseTab tab{&db}; }
    EXPECT_EQ(db.alg_count(), static_cast<std::int64_t>(builtin.size()));
    // The whole set: 1,792 rows in 31 categories.
    EXPECT_EQ(builtin.size(), 1792u);
    std::set<std::tuple<std::string, std::string, std::string>> categories;
    for (const auto& r : builtin) categories.emplace(r.cube_size, r.method, r.category);
    EXPECT_EQ(categories.size(), 31u);
    // Every record arrives with its own sort order (the export has an order of its own).
    auto rows = [](std::vector<AlgCollectionRecord> list) {
        std::vector<std::tuple<std::string, std::string, std::string, std::string, std::string, std::int64_t>> out;
        for (const auto& r : list) out.emplace_back(r.cube_size, r.method, r.category, r.name, r.moves, r.sort_order.value_or(-1));
        std::sort(out.begin(), out.end());
        return out;
    };
    EXPECT_EQ(rows(db.alg_export_collection("default")), rows(builtin));
    { AlgorithmDatabaseTab tab{&db}; }
    EXPECT_EQ(db.alg_count(), static_cast<std::int64_t>(builtin.size()));
}

TEST_F(TabSeed, a_category_with_rows_of_its_own_or_rows_elsewhere_is_decided_by_default_alone) {
    db.alg_add("3x3", "CFOP", "pll", "Mine", "R U R' U'");
    db.alg_add("3x3", "CFOP", "oll", "Other", "R U R' U'", std::nullopt, "", "other");
    AlgorithmDatabaseTab tab{&db};
    EXPECT_EQ(db.alg_count("3x3", "CFOP", "pll"), 1);
    EXPECT_EQ(db.alg_count("3x3", "CFOP", "oll"), 57);
    // The 5x5+ edge pairing takes both of its lists.
    EXPECT_EQ(db.alg_count("5x5+", "Reduction", "ep"), 37);
}

}  // namespace
}  // namespace korvane
