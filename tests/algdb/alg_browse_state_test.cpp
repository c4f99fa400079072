// The algorithm tab's shared selection and category cache, without a store:
// the cache is then the only copy of the records.
#include "algdb/alg_browse_state.h"

#include <gtest/gtest.h>

namespace korvane {
namespace {

AlgRecord record(const char* name, const char* moves) { return {std::nullopt, name, moves, {}, "", std::nullopt}; }

std::vector<std::string> moves_of(const std::vector<AlgRecord>& records) {
    std::vector<std::string> out;
    for (const AlgRecord& r : records) out.push_back(r.moves);
    return out;
}

TEST(AlgBrowseState, names_and_shown_records_follow_the_cached_category) {
    AlgBrowseState state(nullptr);
    state.set_selection("3x3", "CFOP", "pll");
    EXPECT_EQ(state.key(), "3x3/CFOP/pll");
    EXPECT_EQ(state.cached_category(), nullptr);
    EXPECT_FALSE(state.names_from_cache()) << "nothing read for this collection yet";

    state.cache_of_current_category() = {record("T", "R U"), record("", "F"), record("Y", "U2"), record("T", "R'")};
    state.load_category();
    EXPECT_EQ(state.pattern_names(), (QStringList{"T", "Y"})) << "first-seen order, no empty name, no repeat";
    EXPECT_EQ(moves_of(state.shown_records()), (std::vector<std::string>{"R U", "F", "U2", "R'"}))
        << "no pattern current: the whole category";
    state.set_pattern("T");
    EXPECT_EQ(moves_of(state.shown_records()), (std::vector<std::string>{"R U", "R'"}));
    state.set_pattern("gone");
    EXPECT_TRUE(state.shown_records().empty());
}

TEST(AlgBrowseState, each_collection_keeps_its_own_records) {
    AlgBrowseState state(nullptr);
    state.set_selection("2x2", "Ortega", "pbl");
    state.cache_of_current_category() = {record("Adj", "R U")};
    state.set_collection("mine");
    EXPECT_TRUE(state.alg_data().empty());
    EXPECT_EQ(state.cached_category(), nullptr);
    state.load_category();
    EXPECT_TRUE(state.pattern_names().isEmpty());
    ASSERT_NE(state.cached_category(), nullptr);
    EXPECT_TRUE(state.cached_category()->empty());

    state.set_collection("default");
    ASSERT_TRUE(state.names_from_cache());
    EXPECT_EQ(state.pattern_names(), QStringList{"Adj"});
    state.forget_collection("default");
    EXPECT_TRUE(state.alg_data().empty());
    state.set_collection("mine");
    EXPECT_EQ(state.alg_data().size(), 1u) << "forgetting one collection leaves the others";
}

}  // namespace
}  // namespace korvane
