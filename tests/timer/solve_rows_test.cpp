#include "timer/solve_rows.h"

#include <gtest/gtest.h>

namespace korvane {
namespace {

SolveData solve(std::optional<std::int64_t> id, const std::string& session, const std::string& scramble,
                Penalty penalty = Penalty::NONE) {
    SolveData s;
    s.id = id;
    s.timestamp = 1'700'000'000.5;
    s.time_ms = 9'876;
    s.scramble = scramble;
    s.penalty = penalty;
    s.session_name = session;
    s.cube_size = -1;
    return s;
}

std::string described(const SolveData& s) {
    return (s.id ? std::to_string(*s.id) : "-") + ":" + s.session_name + ":" + s.scramble + ":" +
           penalty_text(s.penalty) + ":" + std::to_string(s.time_ms) + ":" + std::to_string(s.cube_size);
}

TEST(SolveRowsTest, records_give_back_every_field) {
    SolveRows rows;
    const std::vector<SolveData> in = {solve(7, "A", "R U R'", Penalty::DNF), solve(std::nullopt, "B", ""),
                                       solve(9, "A", "F2 \xC3\xA9 D", Penalty::PLUS_2)};
    for (std::size_t i = 0; i < in.size(); ++i) EXPECT_EQ(rows.append(in[i]), i);
    ASSERT_EQ(rows.size(), 3u);
    for (std::size_t i = 0; i < in.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(described(rows.solve(i)), described(in[i]));
        EXPECT_DOUBLE_EQ(rows.timestamp(i), 1'700'000'000.5);
        EXPECT_EQ(rows.display_text(i), in[i].display_text());
    }
    EXPECT_EQ(rows.id(1), std::nullopt);
    EXPECT_EQ(rows.scramble(2), "F2 \xC3\xA9 D");
    EXPECT_TRUE(rows.in_session(2, "A"));
    EXPECT_FALSE(rows.in_session(1, "A"));
}

TEST(SolveRowsTest, every_scramble_text_comes_back_byte_for_byte) {
    // Texts kept as move numbers and texts that have to stay as they are, mixed in one
    // set of rows, so that neither form disturbs the other.
    std::vector<std::string> texts = {
        "R U R' U' F2 D L2 B' R2 U2 F' L D2 R' B2 U F R2 D' L' B",
        "3Rw' 3Fw2 Uw R",
        "R",
        "R  U",             // two spaces
        " R U",             // leading space
        "R U ",             // trailing space
        "(0,-1)/ (3,0)/",   // moves longer than four bytes
        "R\tU",
        std::string("A\0B", 3),
        std::string("\0A", 2),
        "A",
        "F2 \xC3\xA9 D",
        "Rw2'",
        "Rw2'x",
        "",
        "U R2 F",
    };
    // More different moves than the table holds: the later ones stay as text.
    std::string many;
    for (int i = 0; i < 300; ++i) many += (i ? " M" : "M") + std::to_string(i);
    texts.push_back(many);
    texts.push_back("M299 M0 R");
    texts.push_back("R U R'");

    SolveRows rows;
    for (std::size_t i = 0; i < texts.size(); ++i) rows.append(solve(static_cast<std::int64_t>(i + 1), "A", texts[i]));
    for (std::size_t i = 0; i < texts.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(rows.scramble(i), texts[i]);
        EXPECT_EQ(rows.solve(i).scramble, texts[i]);
    }
}

TEST(SolveRowsTest, penalties_and_removal_change_one_record) {
    SolveRows rows;
    for (int i = 1; i <= 3; ++i) rows.append(solve(i, "A", "U"));
    rows.set_penalty(1, Penalty::DNF);
    rows.mark_removed(2);
    rows.mark_removed(2);
    EXPECT_EQ(rows.penalty(0), Penalty::NONE);
    EXPECT_EQ(rows.penalty(1), Penalty::DNF);
    EXPECT_EQ(rows.display_text(1), "DNF");
    EXPECT_TRUE(rows.removed(2));
    EXPECT_FALSE(rows.removed(1));
    EXPECT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows.live_count(), 2u);
}

TEST(SolveRowsTest, renaming_to_a_new_name_or_into_a_used_one) {
    struct Case { const char* name; const char* to; std::vector<std::string> after; };
    const Case cases[] = {
        {"new name", "C", {"C", "B", "C", "Main"}},
        {"joins B", "B", {"B", "B", "B", "Main"}},
        {"same name", "A", {"A", "B", "A", "Main"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SolveRows rows;
        for (const char* s : {"A", "B", "A", "Main"}) rows.append(solve(1, s, ""));
        rows.rename_session("A", c.to);
        rows.rename_session("absent", "A");
        std::vector<std::string> after;
        for (std::size_t r = 0; r < rows.size(); ++r) after.push_back(rows.session_name(r));
        EXPECT_EQ(after, c.after);
        // A later solve of the old name gets that name again, not the new one.
        const std::size_t late = rows.append(solve(2, "A", ""));
        EXPECT_EQ(rows.session_name(late), "A");
        EXPECT_EQ(rows.session_name(0), c.after[0]);
    }
}

// The search by id is a binary search only while the ids rise; any other order
// must still find every record of the id.
TEST(SolveRowsTest, records_are_found_by_id_in_any_order) {
    using Ids = std::vector<std::optional<std::int64_t>>;
    using Found = std::vector<std::size_t>;
    struct Case { const char* name; Ids ids; std::int64_t wanted; Found found; };
    const Case cases[] = {
        {"rising, first", {2, 5, 9, 14}, 2, {0}},
        {"rising, last", {2, 5, 9, 14}, 14, {3}},
        {"rising, between two", {2, 5, 9, 14}, 6, {}},
        {"rising, below all", {2, 5, 9, 14}, 1, {}},
        {"rising, above all", {2, 5, 9, 14}, 15, {}},
        {"a late solve with a lower id", {2, 5, 9, 3}, 3, {3}},
        {"a late solve, an earlier id", {2, 5, 9, 3}, 5, {1}},
        {"an id-less solve in between", {2, std::nullopt, 9, 14}, 14, {3}},
        {"the same id twice", {2, 5, 5, 14}, 5, {1, 2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SolveRows rows;
        for (const auto& id : c.ids) rows.append(solve(id, "A", "U"));
        EXPECT_EQ(rows.records_with_id(c.wanted), c.found);
        // A removed record is still found: the caller decides what removed means.
        if (!c.found.empty()) {
            rows.mark_removed(c.found.front());
            EXPECT_EQ(rows.records_with_id(c.wanted), c.found);
        }
    }
}

}  // namespace
}  // namespace korvane
