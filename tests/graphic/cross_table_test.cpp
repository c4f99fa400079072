#include "graphic/cross_table.h"

#include "cross_test_util.h"
#include "graphic/cross_hint_cube_model.h"

#include <gtest/gtest.h>

#include <deque>
#include <map>
#include <string>

namespace korvane {
namespace {

CrossHintCubeModel after(std::initializer_list<const char*> tokens) {
    CrossHintCubeModel m;
    for (const char* t : tokens) m.apply_move(t);
    return m;
}

TEST(CrossHintCubeModel, reads_tokens_its_own_short_way) {
    struct Case {
        const char* name;
        std::initializer_list<const char*> tokens;
        std::initializer_list<const char*> same_as;
    };
    const Case cases[] = {
        {"suffix 3 is one clockwise step", {"R3"}, {"R"}},
        {"typographic apostrophe is one clockwise step", {"R\u2019"}, {"R"}},
        {"a 2 wins over a prime", {"R2'"}, {"R", "R"}},
        {"prime is three steps", {"U'"}, {"U", "U", "U"}},
        {"Rw is r", {"Rw"}, {"r"}},
        {"r is R M'", {"r"}, {"R", "M'"}},
        {"u is U E'", {"u"}, {"U", "E'"}},
        {"d is D E", {"d"}, {"D", "E"}},
        {"l is L M", {"l"}, {"L", "M"}},
        {"f is F S", {"f"}, {"F", "S"}},
        {"b is B S'", {"b"}, {"B", "S'"}},
        {"x is R M' L'", {"x"}, {"R", "M'", "L'"}},
        {"y is U E' D'", {"y"}, {"U", "E'", "D'"}},
        {"z is F S B'", {"z"}, {"F", "S", "B'"}},
        {"wide W alone is nothing", {"W"}, {}},
        {"a digit base is nothing", {"2R"}, {}},
        {"an upper-case X is nothing", {"X"}, {}},
        {"an empty token is nothing", {""}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(after(c.tokens).state, after(c.same_as).state);
    }
}

TEST(CrossHintCubeModel, turns_and_rotations_move_the_right_stickers) {
    // Four quarter turns of anything are nothing; a turn is a real change.
    for (const char* t : {"U", "L", "F", "R", "B", "D", "M", "E", "S", "x", "y", "z", "u", "r"}) {
        SCOPED_TRACE(t);
        EXPECT_NE(after({t}).state, CrossHintCubeModel().state);
        EXPECT_EQ(after({t, t, t, t}).state, CrossHintCubeModel().state);
    }
    // x turns like R: the front centre comes up. y turns like U: the right centre comes front.
    EXPECT_EQ(after({"x"}).get_color(4), 2);
    EXPECT_EQ(after({"y"}).get_color(22), 3);
    EXPECT_EQ(after({"z"}).get_color(4), 1) << "z turns like F: the left centre comes up";
    // clone is independent.
    CrossHintCubeModel a;
    CrossHintCubeModel b = a.clone();
    b.apply_move("R");
    EXPECT_EQ(a.state, CrossHintCubeModel().state);
}

TEST(CrossSignature, follows_the_edges_and_the_centres) {
    EXPECT_EQ(cross_signature(CrossHintCubeModel()), SOLVED_CROSS_SIGNATURE);
    // F takes DF to FL with its yellow sticker on the L side (the second entry).
    EXPECT_EQ(cross_signature(after({"F"})), (CrossSignature{4, 1, 9, 0, 10, 0, 11, 0}));
    // D2 swaps DF with DB and DR with DL, unflipped.
    EXPECT_EQ(cross_signature(after({"D2"})), (CrossSignature{10, 0, 11, 0, 8, 0, 9, 0}));
    // A y turns centres and edges together: the cross is still solved.
    EXPECT_EQ(cross_signature(after({"y"})), SOLVED_CROSS_SIGNATURE);
    // x2 brings white down, where its own cross edges wait on the bottom layer.
    EXPECT_EQ(cross_signature(after({"x2"})), SOLVED_CROSS_SIGNATURE);
    CrossHintCubeModel broken;
    broken.state.fill(0);
    EXPECT_FALSE(cross_signature(broken));
}

// The table against a breadth-first search of its own over the sticker model, keyed by
// signature in an ordered map: same states, same distances, same successors.
TEST(CrossTable, matches_an_independent_search_over_the_stickers) {
    const CrossTable& table = test::shared_cross_table();
    ASSERT_EQ(table.size(), CROSS_STATE_COUNT);
    ASSERT_EQ(table.dist.size(), static_cast<std::size_t>(CROSS_STATE_COUNT));
    EXPECT_EQ(table.signature(0), SOLVED_CROSS_SIGNATURE);

    std::map<CrossSignature, int> seen{{SOLVED_CROSS_SIGNATURE, 0}};
    std::deque<CrossHintCubeModel> queue{CrossHintCubeModel()};
    std::vector<int> histogram(CROSS_MAX_DISTANCE + 2, 0);
    int wrong_distance = 0, wrong_successor = 0;
    while (!queue.empty()) {
        const CrossHintCubeModel here = queue.front();
        queue.pop_front();
        const CrossSignature sig = *cross_signature(here);
        const int d = seen[sig];
        ++histogram[static_cast<std::size_t>(d)];
        const int id = table.find(sig);
        ASSERT_GE(id, 0);
        if (table.dist[static_cast<std::size_t>(id)] != d) ++wrong_distance;
        for (int m = 0; m < 18; ++m) {
            CrossHintCubeModel next = here.clone();
            next.apply_face_move(m);
            const CrossSignature to = *cross_signature(next);
            const int next_id = table.successor(id, m);
            ASSERT_GE(next_id, 0);
            ASSERT_LT(next_id, CROSS_STATE_COUNT);
            if (table.signature(next_id) != to) ++wrong_successor;
            if (seen.emplace(to, d + 1).second) queue.push_back(next);
        }
    }
    EXPECT_EQ(seen.size(), static_cast<std::size_t>(CROSS_STATE_COUNT));
    EXPECT_EQ(wrong_distance, 0);
    EXPECT_EQ(wrong_successor, 0);
    // The published distance counts of the cross in the face-turn metric (102 at the greatest
    // distance, 8).
    const std::vector<int> known{1, 15, 158, 1394, 9809, 46381, 97254, 34966, 102, 0};
    EXPECT_EQ(histogram, known);
    std::vector<int> table_histogram(CROSS_MAX_DISTANCE + 2, 0);
    for (std::uint8_t d : table.dist) ++table_histogram[d];
    EXPECT_EQ(table_histogram, known);
    // Breadth-first ids: distances never fall along the ids.
    EXPECT_TRUE(std::is_sorted(table.dist.begin(), table.dist.end()));
}

TEST(CrossTable, an_abort_gives_no_table) {
    std::atomic<bool> abort{true};
    EXPECT_FALSE(build_cross_table(abort));
    // Set while mapping: the build ends at the next take.
    abort = false;
    int calls = 0;
    EXPECT_FALSE(build_cross_table(abort, [&](int) {
        ++calls;
        abort = true;
    }));
    EXPECT_EQ(calls, 1);
}

TEST(CrossTable, reads_back_what_it_wrote_and_refuses_any_damage) {
    const CrossTable& table = test::shared_cross_table();
    const QByteArray good = serialize_cross_table(table);
    const std::optional<CrossTable> back = parse_cross_table(good);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->_slots, table._slots);
    EXPECT_EQ(back->dist, table.dist);
    EXPECT_EQ(back->find(table.signature(12345)), 12345);
    for (int id : {0, 1, 777, 12345, CROSS_STATE_COUNT - 1})
        for (int m = 0; m < 18; ++m) EXPECT_EQ(back->successor(id, m), table.successor(id, m));

    const int header = 16;
    const int dist_at = header + CROSS_STATE_COUNT * 4;
    struct Damage {
        const char* name;
        std::function<void(QByteArray&)> apply;
    };
    auto set_u32 = [](QByteArray& b, int at, std::uint32_t v) {
        for (int k = 0; k < 4; ++k) b[at + k] = static_cast<char>((v >> (8 * k)) & 0xFF);
    };
    const Damage damages[] = {
        {"empty", [](QByteArray& b) { b.clear(); }},
        {"magic", [](QByteArray& b) { b[0] = 'X'; }},
        {"the older form's version", [&](QByteArray& b) { set_u32(b, 8, 1); }},
        {"a later version", [&](QByteArray& b) { set_u32(b, 8, CROSS_TABLE_FORMAT_VERSION + 1); }},
        {"state count", [&](QByteArray& b) { set_u32(b, 12, CROSS_STATE_COUNT - 1); }},
        {"truncated", [](QByteArray& b) { b.chop(1); }},
        {"trailing bytes", [](QByteArray& b) { b.append('\0'); }},
        {"solved cross not first", [&](QByteArray& b) { b[header] = 7; }},
        {"slot out of range", [&](QByteArray& b) { b[header + 4 * 500] = 24; }},
        {"two targets on one position", [&](QByteArray& b) { b[header + 4 * 500 + 1] = b[header + 4 * 500] ^ 1; }},
        {"signature met twice", [&](QByteArray& b) {
             for (int k = 0; k < 4; ++k) b[header + 4 * 600 + k] = b[header + 4 * 601 + k];
         }},
        {"two states of different distance swapped", [&](QByteArray& b) {
             // Still every state once, but the ids no longer match the distances.
             for (int k = 0; k < 4; ++k) std::swap(b[header + 4 * 1 + k], b[header + 4 * 100000 + k]);
         }},
        {"distance off by one", [&](QByteArray& b) { b[dist_at + CROSS_STATE_COUNT - 1] = 7; }},
        {"distance too far", [&](QByteArray& b) { b[dist_at + CROSS_STATE_COUNT - 1] = 9; }},
        {"second solved state", [&](QByteArray& b) { b[dist_at + 1] = 0; }},
    };
    for (const Damage& d : damages) {
        SCOPED_TRACE(d.name);
        QByteArray bad = good;
        d.apply(bad);
        EXPECT_FALSE(parse_cross_table(bad));
    }
}

}  // namespace
}  // namespace korvane
