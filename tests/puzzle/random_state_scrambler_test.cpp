#include "two_phase_test_util.h"

#include "puzzle/nxn_cube_model.h"
#include "puzzle/pocket_cube_solver.h"
#include "puzzle/random_state_scrambler.h"

#include <gtest/gtest.h>

#include <random>
#include <set>
#include <unordered_map>

namespace korvane {
namespace {

const PocketCubeTables& pocket_tables() {
    const PocketCubeTables* t = PocketCubeEngine::instance().tables();
    EXPECT_NE(t, nullptr);
    return *t;
}

// The 24 letters of a 2x2x2 in StickerState order (faces U L F R B D): the corner stickers of
// the 3x3x3 text.
std::string pocket_letters(const CubieCube& cube) {
    const std::string text = cube_to_facelets(cube);
    const std::string order = "ULFRBD", faces = "URFDLB";
    std::string out;
    for (char face : order) {
        const int f = static_cast<int>(faces.find(face));
        for (int at : {0, 2, 6, 8}) out += text[f * 9 + at];
    }
    return out;
}

std::string model_letters(const NxNCubeModel& model) {
    std::map<std::string, char> letter;
    for (const auto& [face, color] : NxNCubeModel::default_colors()) letter[color] = face[0];
    std::string out;
    for (const std::string& color : model.state) out += letter.at(color);
    return out;
}

TEST(RandomState, scrambles_333_reach_the_drawn_state) {
    std::mt19937_64 rng(42);
    for (int i = 0; i < 30; ++i) {
        auto r = random_state_scramble_333(rng);
        ASSERT_TRUE(r);
        auto moves = parse_moves(r->scramble);
        ASSERT_TRUE(moves) << r->scramble;
        EXPECT_LE(moves->size(), 21u);
        EXPECT_GE(moves->size(), 2u);
        EXPECT_EQ(apply_moves(CubieCube{}, *moves), r->state) << r->scramble;
        NxNCubeModel model(3);
        model.apply_scramble(r->scramble);
        EXPECT_EQ(test::facelets_of_model(model), cube_to_facelets(r->state)) << r->scramble;
    }
}

TEST(RandomState, same_seed_same_scramble) {
    std::mt19937_64 a(77), b(77);
    EXPECT_EQ(random_state_333(a), random_state_333(b));
    EXPECT_EQ(random_state_222(a), random_state_222(b));
}

TEST(RandomState, sizes_without_an_engine_give_nothing) {
    std::mt19937_64 rng(1);
    EXPECT_TRUE(random_state_cube(2, rng));
    EXPECT_TRUE(random_state_cube(3, rng));
    for (int size : {4, 5, 6, 7, -1, -2, -3, 0})
        EXPECT_FALSE(random_state_cube(size, rng)) << size;
}

TEST(RandomState, a_stopped_request_gives_nothing) {
    std::atomic<bool> abort{true};
    SearchLimits limits;
    limits.abort = &abort;
    std::mt19937_64 rng(2);
    EXPECT_FALSE(random_state_333(rng, limits));
    abort = false;
    EXPECT_TRUE(random_state_333(rng, limits));
}

TEST(RandomState, too_close_333_states_are_recognised) {
    EXPECT_TRUE(too_close_333(CubieCube{}));
    for (int m = 0; m < MOVE_COUNT; ++m) EXPECT_TRUE(too_close_333(move_cube(m))) << move_name(m);
    EXPECT_FALSE(too_close_333(move_cube(0) * move_cube(3)));
    EXPECT_FALSE(too_close_333(move_cube(0) * move_cube(9)));
}

TEST(RandomState, scrambles_222_reach_the_drawn_state_in_urf) {
    std::mt19937_64 rng(4242);
    for (int i = 0; i < 50; ++i) {
        auto r = random_state_scramble_222(rng);
        ASSERT_TRUE(r);
        auto moves = parse_moves(r->scramble);
        ASSERT_TRUE(moves) << r->scramble;
        EXPECT_GE(moves->size(), static_cast<std::size_t>(MIN_DISTANCE_222));
        EXPECT_LE(moves->size(), 11u);
        for (int m : *moves) EXPECT_LT(m, POCKET_MOVE_COUNT) << r->scramble;
        const CubieCube reached = apply_moves(CubieCube{}, *moves);
        EXPECT_EQ(reached.cp, r->state.cp) << r->scramble;
        EXPECT_EQ(reached.co, r->state.co) << r->scramble;
        NxNCubeModel model(2);
        model.apply_scramble(r->scramble);
        EXPECT_EQ(model_letters(model), pocket_letters(r->state)) << r->scramble;
    }
}

TEST(RandomState, pocket_index_round_trip) {
    std::mt19937_64 rng(8);
    for (int i = 0; i < 1000; ++i) {
        const int index = static_cast<int>(rng() % POCKET_STATES);
        EXPECT_EQ(pocket_index(pocket_cube(index)), index);
    }
    EXPECT_EQ(pocket_index(CubieCube{}), 0);
    EXPECT_FALSE(pocket_index(move_cube(9)));  // D moves the held corner
}

TEST(RandomState, pocket_distances_match_the_known_distribution) {
    // Number of 2x2x2 states at each distance in half-turn metric (Jaap Scherphuis, "Pocket
    // Cube" page): God's number is 11.
    const long expected[] = {1, 9, 54, 321, 1847, 9992, 50136, 227536, 870072, 1887748, 623800, 2644};
    long count[12] = {};
    for (std::uint8_t d : pocket_tables().distance) {
        ASSERT_LT(d, 12);
        ++count[d];
    }
    for (int d = 0; d < 12; ++d) EXPECT_EQ(count[d], expected[d]) << d;
}

// Independent distances: everything within 6 moves of solved by plain breadth-first search on
// the piece model, met by a search of up to 5 moves from the state.
class PocketBruteForce {
public:
    PocketBruteForce() {
        std::vector<CubieCube> frontier = {CubieCube{}};
        _near[key(CubieCube{})] = 0;
        for (int d = 1; d <= 6; ++d) {
            std::vector<CubieCube> next;
            for (const CubieCube& c : frontier)
                for (int m = 0; m < POCKET_MOVE_COUNT; ++m) {
                    CubieCube n = c;
                    n.multiply_corners(move_cube(m));
                    if (_near.emplace(key(n), d).second) next.push_back(n);
                }
            frontier = std::move(next);
        }
    }

    int distance(const CubieCube& start) const {
        int best = 99;
        std::unordered_map<std::uint64_t, int> seen = {{key(start), 0}};
        std::vector<CubieCube> frontier = {start};
        for (int d = 0; d <= 5 && d < best; ++d) {
            for (const CubieCube& c : frontier) {
                auto hit = _near.find(key(c));
                if (hit != _near.end()) best = std::min(best, d + hit->second);
            }
            std::vector<CubieCube> next;
            for (const CubieCube& c : frontier)
                for (int m = 0; m < POCKET_MOVE_COUNT; ++m) {
                    CubieCube n = c;
                    n.multiply_corners(move_cube(m));
                    if (seen.emplace(key(n), d + 1).second) next.push_back(n);
                }
            frontier = std::move(next);
        }
        return best;
    }

private:
    static std::uint64_t key(const CubieCube& c) {
        std::uint64_t k = 0;
        for (int i = 0; i < 8; ++i) k = k * 64 + c.cp[i] * 4 + c.co[i];
        return k;
    }
    std::unordered_map<std::uint64_t, int> _near;
};

TEST(RandomState, pocket_solutions_are_optimal) {
    const PocketCubeTables& t = pocket_tables();
    PocketBruteForce brute;
    std::mt19937_64 rng(31);
    for (int i = 0; i < 25; ++i) {
        const int index = static_cast<int>(rng() % POCKET_STATES);
        std::vector<int> solution = t.solve(index);
        const CubieCube cube = pocket_cube(index);
        EXPECT_EQ(pocket_index(apply_moves(cube, solution)), 0);  // corners solved
        EXPECT_EQ(static_cast<int>(solution.size()), brute.distance(cube)) << index;
    }
}

// Pearson's statistic of observed counts against equal expectation.
double chi_square_uniform(const std::vector<int>& counts) {
    double total = 0;
    for (int c : counts) total += c;
    const double expected = total / counts.size();
    double chi = 0;
    for (int c : counts) chi += (c - expected) * (c - expected) / expected;
    return chi;
}

TEST(RandomState, draws_are_uniform_on_single_pieces) {
    // Generous bounds: far above the 99.9% points (13.8 for 2, 16.3 for 3, 24.3 for 7, 31.3 for
    // 11 degrees of freedom), so only a real bias fails.
    std::mt19937_64 rng(2024);
    std::vector<int> twist(3), flip(2), corner(8), edge(12), pocket_twist(3), pocket_corner(7);
    for (int i = 0; i < 24000; ++i) {
        CubieCube c = draw_random_333(rng);
        ASSERT_TRUE(c.is_reachable());
        ++twist[c.co[0]];
        ++flip[c.eo[11]];
        ++corner[c.cp[7]];
        ++edge[c.ep[11]];
        CubieCube p = draw_random_222(rng);
        ++pocket_twist[p.co[7]];
        ++pocket_corner[p.cp[0] < 6 ? p.cp[0] : 6];
    }
    EXPECT_LT(chi_square_uniform(twist), 25);
    EXPECT_LT(chi_square_uniform(flip), 25);
    EXPECT_LT(chi_square_uniform(corner), 40);
    EXPECT_LT(chi_square_uniform(edge), 50);
    EXPECT_LT(chi_square_uniform(pocket_twist), 25);
    EXPECT_LT(chi_square_uniform(pocket_corner), 40);
}

}  // namespace
}  // namespace korvane
