#include "puzzle/random_state_scrambler.h"
#include "puzzle/two_phase_solver.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <random>

namespace korvane {
namespace {

class TwoPhaseExact : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        _tables = TwoPhaseEngine::instance().tables();
        _exact = find_phase1_distances();
    }
    static void TearDownTestSuite() { _exact.reset(); }

    void SetUp() override {
        ASSERT_NE(_tables, nullptr);
        // The build writes the file; without it the search quietly uses the weaker bounds.
        ASSERT_NE(_exact, nullptr) << "no " << PHASE1_FILE_NAME << " beside the tests or in the build";
    }

    static int distance(const CubieCube& c) {
        return _exact->distance(*_tables, coord::twist(c), coord::flip(c), coord::slice_sorted(c) / 24);
    }

    static const TwoPhaseTables* _tables;
    static std::unique_ptr<const Phase1Distances> _exact;
};

const TwoPhaseTables* TwoPhaseExact::_tables = nullptr;
std::unique_ptr<const Phase1Distances> TwoPhaseExact::_exact;

TEST_F(TwoPhaseExact, the_engine_searches_with_the_exact_table) {
    ASSERT_NE(_tables->phase1_exact, nullptr);
}

// A breadth-first distance is the only labelling with 0 on the subgroup alone and every other
// cube one more than its nearest neighbour; checked on random cubes and their neighbours, which
// also shows that the pair tables never say more.
TEST_F(TwoPhaseExact, distances_are_breadth_first_and_above_the_pair_bounds) {
    const TwoPhaseTables& t = *_tables;
    std::mt19937_64 rng(23);
    int deepest = 0;
    for (int sample = 0; sample < 400; ++sample) {
        const CubieCube c = draw_random_333(rng);
        const int twist = coord::twist(c), flip = coord::flip(c), slice = coord::slice_sorted(c) / 24;
        const int d = distance(c);
        deepest = std::max(deepest, d);
        EXPECT_EQ(_exact->mod3(twist, flip, slice), d % 3);
        EXPECT_GE(d, std::max({t.flip_slice(flip, slice), t.twist_slice(twist, slice), t.twist_flip(twist, flip)}));
        EXPECT_LE(d, 12);
        int nearest = 99;
        for (int m = 0; m < MOVE_COUNT; ++m) {
            const int dm = distance(c * move_cube(m));
            EXPECT_LE(std::abs(dm - d), 1);
            nearest = std::min(nearest, dm);
        }
        EXPECT_EQ(d, nearest + 1) << cube_to_facelets(c);
    }
    // Random cubes lie mostly 9 to 11 moves out.
    EXPECT_GE(deepest, 10);
    struct Case {
        const char* moves;
        int distance;
    };
    const Case cases[] = {{"", 0}, {"U", 0}, {"R2 D' F2", 0}, {"R", 1}, {"F'", 1}, {"D L", 1}, {"R F", 2}};
    for (const Case& k : cases) EXPECT_EQ(distance(apply_moves(CubieCube{}, *parse_moves(k.moves))), k.distance) << k.moves;
}

// A cube and its images under the symmetries are equally far from the subgroup, and each image
// is found in the class of the cube, its twist seen through the class's symmetry.
TEST_F(TwoPhaseExact, symmetric_cubes_share_their_entry) {
    std::mt19937_64 rng(29);
    for (int sample = 0; sample < 60; ++sample) {
        const CubieCube c = draw_random_333(rng);
        const std::uint32_t entry = _exact->class_of(std::size_t(coord::flip(c)) * coord::SLICE + coord::slice_sorted(c) / 24);
        ASSERT_LT(entry >> 4, std::uint32_t(Phase1Distances::CLASSES));
        const CubieCube rep = conjugate_cube(c, entry & 15);
        // The representative's own entry has the identity as its symmetry.
        EXPECT_EQ(_exact->class_of(std::size_t(coord::flip(rep)) * coord::SLICE + coord::slice_sorted(rep) / 24),
                  entry & ~15u);
        EXPECT_EQ(coord::twist(rep), _exact->twist_seen(coord::twist(c), entry & 15));
        const int d = distance(c);
        for (int s = 0; s < UD_SYMMETRIES; ++s) EXPECT_EQ(distance(conjugate_cube(c, s)), d) << s;
    }
}

// With the exact table the search visits fewer nodes but meets the same solutions in the same
// order, so it gives what the pair tables give.
TEST_F(TwoPhaseExact, solutions_match_those_of_the_pair_bounds) {
    const std::vector<std::uint8_t> bytes = _tables->to_bytes();
    const auto plain = TwoPhaseTables::from_bytes(bytes.data(), bytes.size());
    ASSERT_NE(plain, nullptr);
    ASSERT_EQ(plain->phase1_exact, nullptr);
    TwoPhaseSolver with_pairs(*plain), with_exact(*_tables);
    std::mt19937_64 rng(31);
    for (int sample = 0; sample < 40; ++sample) {
        const CubieCube c = draw_random_333(rng);
        const SolveResult a = with_exact.solve(c), b = with_pairs.solve(c);
        ASSERT_EQ(a.status, SolveStatus::OK);
        EXPECT_LE(a.moves.size(), std::size_t{TWO_PHASE_MAX_LENGTH});
        EXPECT_TRUE(apply_moves(c, a.moves).is_solved()) << a.solution;
        EXPECT_EQ(a.solution, b.solution) << cube_to_facelets(c);
    }
    // Shorter lengths asked for as well, down to one that has no solution.
    const CubieCube c = apply_moves(CubieCube{}, *parse_moves("R U F' L2 D B' R2 U' F"));
    for (int length = 9; length >= 6; --length) {
        const SolveResult a = with_exact.solve(c, length), b = with_pairs.solve(c, length);
        EXPECT_EQ(a.status, b.status) << length;
        EXPECT_EQ(a.solution, b.solution) << length;
    }
    EXPECT_EQ(with_exact.solve(c, 6).status, SolveStatus::NOT_FOUND);
}

std::vector<char> file_bytes(const char* path) {
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    std::vector<char> bytes(static_cast<std::size_t>(std::max<std::streamoff>(0, in.tellg())));
    in.seekg(0);
    in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return bytes;
}

void write_bytes(const std::string& path, const std::vector<char>& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// A file of another layout, cut short, or with an index that leads outside the tables is not
// taken: the search then keeps the pair tables rather than read out of bounds.
TEST_F(TwoPhaseExact, only_a_whole_file_of_this_layout_maps) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const std::string written = dir.filePath("written.bin").toStdString();
    ASSERT_TRUE(_exact->write_file(written.c_str()));
    const std::vector<char> good = file_bytes(written.c_str());
    ASSERT_FALSE(good.empty());
    struct Case {
        const char* name;
        void (*change)(std::vector<char>&);
        bool maps;
    };
    const Case cases[] = {
        {"as written", [](std::vector<char>&) {}, true},
        {"other tag", [](std::vector<char>& b) { b[6] = '9'; }, false},
        {"cut short", [](std::vector<char>& b) { b.pop_back(); }, false},
        {"one byte more", [](std::vector<char>& b) { b.push_back(0); }, false},
        {"empty", [](std::vector<char>& b) { b.clear(); }, false},
        // The class of flip-slice 5 (little-endian) set past the last class.
        {"class out of range", [](std::vector<char>& b) { std::memset(&b[16 + 5 * 4], 0xFF, 4); }, false},
        // A twist as seen through a symmetry, set past the last twist.
        {"twist out of range", [](std::vector<char>& b) { std::memset(&b[16 + Phase1Distances::FLIP_SLICE * 4 + 2], 0xFF, 2); }, false},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        std::vector<char> bytes = good;
        k.change(bytes);
        const std::string path = dir.filePath("changed.bin").toStdString();
        write_bytes(path, bytes);
        const auto mapped = Phase1Distances::map_file(path.c_str());
        ASSERT_EQ(mapped != nullptr, k.maps);
        if (mapped) {
            const int d = _exact->distance(*_tables, 1000, 77, 300);
            EXPECT_EQ(mapped->distance(*_tables, 1000, 77, 300), d);
            // Pages given back come again from the file, unchanged.
            mapped->release_pages();
            EXPECT_EQ(mapped->distance(*_tables, 1000, 77, 300), d);
            EXPECT_EQ(mapped->distance(*_tables, 2000, 1500, 12), _exact->distance(*_tables, 2000, 1500, 12));
        }
    }
    EXPECT_EQ(Phase1Distances::map_file(dir.filePath("missing.bin").toStdString().c_str()), nullptr);
}

}  // namespace
}  // namespace korvane
