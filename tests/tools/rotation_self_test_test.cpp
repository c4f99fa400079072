#include "tools/rotation_self_test.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

namespace korvane {
namespace {

// Move counts by our own count of the families: 18 face turns; from 3x3 on 18 wide
// and 18 lower-case turns; 18 per inner layer 2..n-1 from 4x4 on; 18 per deep wide
// depth 3..n-1 from 5x5 on; 9 slices on the 3x3 only; 9 rotations.
int counted_moves(int n) {
    int count = 18 + 9;
    if (n >= 3) count += 36;
    if (n >= 4) count += 18 * (n - 2);
    if (n >= 5) count += 18 * (n - 3);
    if (n == 3) count += 9;
    return count;
}

TEST(RotationSelfTest, move_lists_per_size) {
    const int expected[] = {27, 72, 99, 153, 189, 225};
    for (int n = 2; n <= 7; ++n) {
        SCOPED_TRACE(n);
        const std::vector<std::string> moves = RotationSelfTest::generate_all_moves(n);
        EXPECT_EQ(static_cast<int>(moves.size()), counted_moves(n));
        EXPECT_EQ(static_cast<int>(moves.size()), expected[n - 2]);
        EXPECT_EQ(std::set<std::string>(moves.begin(), moves.end()).size(), moves.size());  // no token twice
        EXPECT_EQ(std::vector<std::string>(moves.begin(), moves.begin() + 4),
                  (std::vector<std::string>{"R", "R'", "R2", "L"}));
        EXPECT_EQ(moves.back(), "z2");
    }
    const auto m3 = RotationSelfTest::generate_all_moves(3);
    EXPECT_EQ(m3[18], "Rw");
    EXPECT_EQ(m3[36], "r");
    EXPECT_EQ(m3[54], "M");
    const auto m6 = RotationSelfTest::generate_all_moves(6);
    // Inner layers: layer number outermost, then the face, then the suffix.
    EXPECT_EQ(m6[54], "2R");
    EXPECT_EQ(m6[54 + 18], "3R");
    EXPECT_EQ(m6[54 + 18 * 4], "3Rw");
    EXPECT_EQ(m6[54 + 18 * 4 + 18 * 3 - 1], "5Bw2");

    // The totals of a run: three tests per move.
    auto total = [](std::vector<int> sizes) {
        RotationSelfTest t(sizes);
        std::atomic<bool> stop{true};  // counts are fixed before the first test
        t.run_all(stop);
        return t.results().total_tests;
    };
    EXPECT_EQ(total({2, 3, 4}), 3 * (counted_moves(2) + counted_moves(3) + counted_moves(4)));
    EXPECT_EQ(total({2, 3, 4}), 594);
    EXPECT_EQ(total({2, 3, 4, 5, 6, 7}), 2295);
    // Sizes outside 2..7 are dropped, repeats run once, in ascending order.
    EXPECT_EQ(RotationSelfTest({7, 2, 9, 2, 1}).sizes(), (std::vector<int>{2, 7}));
}

TEST(RotationSelfTest, layer_rings_and_expected_sets) {
    using S = std::set<int>;
    // 3x3: U outer layer = row 0 of F (18..), L (9..), B (36..), R (27..), and U itself.
    S u1 = {18, 19, 20, 9, 10, 11, 36, 37, 38, 27, 28, 29};
    for (int i = 0; i < 9; ++i) u1.insert(i);
    EXPECT_EQ(RotationSelfTest::get_layer_stickers(3, 'U', 1), u1);
    // 4x4 R layer 2: column 2 of U, F (32..) and D (80..), column 1 of B (64..).
    EXPECT_EQ(RotationSelfTest::get_layer_stickers(4, 'R', 2),
              (S{2, 6, 10, 14, 34, 38, 42, 46, 82, 86, 90, 94, 65, 69, 73, 77}));
    // 3x3 F layer 1 ring: row 2 of U, column 0 of R, row 0 of D, column 2 of L.
    S f1 = {6, 7, 8, 27, 30, 33, 45, 46, 47, 11, 14, 17};
    for (int i = 18; i < 27; ++i) f1.insert(i);
    EXPECT_EQ(RotationSelfTest::get_layer_stickers(3, 'F', 1), f1);

    // Every ring is four whole lines of n; layer 1 adds the n*n of its face.
    for (int n = 2; n <= 7; ++n)
        for (char face : {'U', 'D', 'L', 'R', 'F', 'B'})
            for (int d = 1; d <= n; ++d) {
                SCOPED_TRACE(std::to_string(n) + face + std::to_string(d));
                EXPECT_EQ(RotationSelfTest::get_layer_stickers(n, face, d).size(),
                          static_cast<std::size_t>(4 * n + (d == 1 ? n * n : 0)));
            }

    struct Case {
        int n;
        const char* move;
        std::size_t size;
    };
    const Case cases[] = {
        {3, "x", 54}, {5, "y'", 150}, {3, "M", 54}, {4, "M", 0}, {3, "R2", 21}, {3, "Rw", 21 + 12}, {3, "r'", 33},
        {4, "2L", 16}, {5, "3Rw", 25 + 3 * 20}, {2, "Q", 0}, {3, "", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.n) + " " + c.move);
        EXPECT_EQ(RotationSelfTest::get_affected_stickers(c.n, c.move).size(), c.size);
    }
    EXPECT_EQ(RotationSelfTest::get_affected_stickers(3, "R"), RotationSelfTest::get_layer_stickers(3, 'R', 1));
}

// The landed model passes the whole matrix; every test reports its progress once.
TEST(RotationSelfTest, every_move_of_every_size_passes_on_the_model) {
    std::vector<std::pair<int, int>> progress;
    std::vector<std::string> log;
    RotationSelfTest t({2, 3, 4, 5, 6, 7}, {[&](int c, int total) { progress.emplace_back(c, total); },
                                            [&](const std::string& line) { log.push_back(line); }});
    std::atomic<bool> stop{false};
    std::string summary;
    EXPECT_TRUE(t.run_all(stop, &summary));
    EXPECT_EQ(summary, "Passed: 2295, Failed: 0");
    EXPECT_EQ(t.results().passed, 2295);
    EXPECT_TRUE(t.results().errors.empty());
    ASSERT_EQ(progress.size(), 2295u);
    EXPECT_EQ(progress.front(), std::make_pair(1, 2295));
    EXPECT_EQ(progress.back(), std::make_pair(2295, 2295));
    EXPECT_EQ(std::vector<std::string>(log.begin(), log.begin() + 8),
              (std::vector<std::string>{std::string(60, '='), "🧪 Rotation Debugger - Starting Tests", std::string(60, '='),
                                        "", "📦 Testing 2x2x2 Cube", std::string(40, '-'), "   Generated 27 moves to test",
                                        ""}));
    EXPECT_EQ(log[8], "   [A] 4-Cycle Test (Periodicity)");
    EXPECT_EQ(std::vector<std::string>(log.end() - 6, log.end()),
              (std::vector<std::string>{std::string(60, '='), "📊 Test Summary", std::string(60, '='),
                                        "   Total Tests: 2295", "   ✅ Passed: 2295", "   ❌ Failed: 0"}));
}

// A cube that wraps the model and plants a fault into one move.
class PlantedCube final : public RotationTestCube {
public:
    PlantedCube(int n, std::function<void(NxNCubeModel&, std::string_view)> after_move, bool never_solved = false)
        : _model(n, NxNCubeModel::default_colors()), _after(std::move(after_move)), _never_solved(never_solved) {}
    void apply_move(std::string_view move) override {
        _model.apply_move(move);
        if (_after) _after(_model, move);
    }
    const StickerState& state() const override { return _model.state; }
    bool is_solved() const override { return !_never_solved && _model.is_solved(); }

private:
    NxNCubeModel _model;
    std::function<void(NxNCubeModel&, std::string_view)> _after;
    bool _never_solved;
};

RotationCubeFactory planted(std::function<void(NxNCubeModel&, std::string_view)> after_move) {
    return [after_move](int n) { return std::make_unique<PlantedCube>(n, after_move); };
}

TEST(RotationSelfTest, a_planted_broken_move_is_reported_by_each_check) {
    // B' also paints the front centre (index 22 = F row 1 column 1) in the down colour.
    auto factory = planted([](NxNCubeModel& m, std::string_view move) {
        if (move == "B'") m.state[22] = m.get_sticker('D', 1, 1);
    });
    std::vector<std::string> log;
    RotationSelfTest t({3}, {nullptr, [&](const std::string& line) { log.push_back(line); }}, factory);
    std::atomic<bool> stop{false};
    std::string summary;
    EXPECT_FALSE(t.run_all(stop, &summary));
    const std::vector<std::string> errors = {
        "[3x3] Periodicity FAIL: B' x4 != solved",
        "[3x3] Independence FAIL: B' - Unexpected sticker changes at indices: [22]",
        // B is fine alone, but its inverse is the broken move.
        "[3x3] Invertibility FAIL: B + B' != solved",
        "[3x3] Invertibility FAIL: B' + B != solved",
    };
    EXPECT_EQ(t.results().errors, errors);
    EXPECT_EQ(t.results().failed, 4);
    EXPECT_EQ(t.results().passed, 3 * 72 - 4);
    EXPECT_EQ(summary, "Passed: 212, Failed: 4");
    for (const std::string& e : errors) {
        SCOPED_TRACE(e);
        EXPECT_EQ(std::count(log.begin(), log.end(), "      ❌ " + e), 1);  // at once, as it happened
        EXPECT_EQ(std::count(log.begin(), log.end(), "   • " + e), 1);     // and in the summary
    }
    EXPECT_EQ(std::count(log.begin(), log.end(), "❌ Failed Tests Details:"), 1);

    // Only the first ten unexpected indices are listed, ascending: a 3x3 "U" that also
    // paints 40..53 (the lower B rows and the D face).
    RotationSelfTest wide({3}, {}, planted([](NxNCubeModel& m, std::string_view move) {
                              if (move == "U")
                                  for (int i = 40; i < 54; ++i) m.state[i] = "#000000";
                          }));
    EXPECT_FALSE(wide.test_independence(3, "U"));
    EXPECT_EQ(wide.results().errors.back(),
              "[3x3] Independence FAIL: U - Unexpected sticker changes at indices: [40, 41, 42, 43, 44, 45, 46, 47, 48, 49]");
}

TEST(RotationSelfTest, errors_inside_a_test_and_the_cut_error_list) {
    // A move that throws fails each of its tests with the ERROR text.
    RotationSelfTest throwing({2}, {}, planted([](NxNCubeModel&, std::string_view move) {
                                  if (move == "U2") throw std::runtime_error("boom");
                              }));
    std::atomic<bool> stop{false};
    EXPECT_FALSE(throwing.run_all(stop));
    EXPECT_EQ(throwing.results().errors,
              (std::vector<std::string>{"[2x2] Periodicity ERROR: U2 - boom", "[2x2] Independence ERROR: U2 - boom",
                                        "[2x2] Invertibility ERROR: U2 - boom"}));

    // A cube that never reads as solved: 54 failures on the 2x2, 50 of them listed.
    std::vector<std::string> log;
    RotationSelfTest broken({2}, {nullptr, [&](const std::string& line) { log.push_back(line); }},
                            [](int n) { return std::make_unique<PlantedCube>(n, nullptr, true); });
    EXPECT_FALSE(broken.run_all(stop));
    EXPECT_EQ(broken.results().failed, 54);  // periodicity and invertibility of all 27 moves
    EXPECT_EQ(std::count_if(log.begin(), log.end(), [](const std::string& l) { return l.rfind("   • ", 0) == 0; }), 50);
    EXPECT_EQ(log.back(), "   ... and 4 more errors");
}

TEST(RotationSelfTest, a_stop_ends_the_pass_and_skips_the_sizes_after_it) {
    std::atomic<bool> stop{false};
    std::vector<std::string> log;
    RotationSelfTest t({2, 3}, {[&](int current, int) {
                                    if (current == 5) stop = true;
                                },
                                [&](const std::string& line) { log.push_back(line); }});
    std::string summary;
    EXPECT_TRUE(t.run_all(stop, &summary));  // stopped without a failure: success
    EXPECT_EQ(t.results().passed, 5);
    EXPECT_EQ(t.results().total_tests, 3 * (27 + 72));
    EXPECT_EQ(summary, "Passed: 5, Failed: 0");
    const auto at = [&](const std::string& line) { return std::find(log.begin(), log.end(), line) - log.begin(); };
    // The passes after the stop log only their titles; the next size logs the abort.
    EXPECT_EQ(at("   [B] Independence Test (Layer Isolation)"), at("   [A] 4-Cycle Test (Periodicity)") + 1);
    EXPECT_EQ(at("   [C] Invertibility Test"), at("   [B] Independence Test (Layer Isolation)") + 1);
    EXPECT_EQ(log[at("   [C] Invertibility Test") + 2], "⚠️ Test aborted by user");
    EXPECT_EQ(at("📦 Testing 3x3x3 Cube"), static_cast<long>(log.size()));
}

}  // namespace
}  // namespace korvane
