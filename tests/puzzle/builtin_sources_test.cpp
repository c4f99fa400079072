#include "core/clock.h"
#include "puzzle/builtin_sources.h"
#include "puzzle/nxn_cube_model.h"
#include "puzzle/pocket_cube_solver.h"
#include "puzzle/pyraminx_model.h"
#include "puzzle/random_moves.h"
#include "puzzle/random_state_scrambler.h"
#include "puzzle/scramble_generator.h"
#include "puzzle/skewb_model.h"
#include "puzzle/special_puzzle_solvers.h"
#include "puzzle/two_phase_solver.h"
#include "scramble_doubles.h"
#include "two_phase_test_util.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace korvane {
namespace {

using test::GeneratorGuard;

std::vector<std::string> source_tokens(const std::string& text) {
    std::istringstream in(text);
    std::vector<std::string> out;
    for (std::string t; in >> t;) out.push_back(t);
    return out;
}

// A clock that leaps ten seconds at every reading, so any budget is spent at its first check:
// an engine that is stuck, without the test waiting for it.
class LeapingClock final : public Clock {
public:
    std::int64_t now_ms() const override { return _now += 10'000; }
    double wall_seconds() const override { return 0.0; }

private:
    mutable std::atomic<std::int64_t> _now{0};
};

class BuiltinSourcesTest : public testing::Test {
protected:
    void SetUp() override {
        install_builtin_scramble_engines();
        // Wait for the tables here, so that no case depends on how fast a busy machine builds them.
        ASSERT_NE(TwoPhaseEngine::instance().tables(), nullptr);
        ASSERT_NE(PocketCubeEngine::instance().tables(), nullptr);
        ASSERT_NE(SlotSolverEngine::skewb().tables(), nullptr);
        ASSERT_NE(SlotSolverEngine::pyraminx().tables(), nullptr);
        ASSERT_NE(Square1Engine::instance().tables(), nullptr);
    }
    GeneratorGuard _guard;
};

struct ServedCase {
    const char* name;
    const char* library;
    const char* puzzle;
    int size;
    const char* key;
    int min_moves;
    int max_moves;
    std::set<std::string> faces;  // the face letters the moves may use
};

TEST_F(BuiltinSourcesTest, each_puzzle_is_served_by_its_engine_or_random_moves) {
    const std::set<std::string> six = {"U", "D", "L", "R", "F", "B"};
    const std::vector<ServedCase> cases = {
        {"3x3x3 random state", "random_state", "cube", 3, "scramble_type_random_state_333", 1, 21, six},
        {"3x3x3 two phase", "two_phase", "cube", 3, "scramble_type_two_phase", 1, 21, six},
        {"2x2x2 random state", "random_state", "cube", 2, "scramble_type_random_state_222", 1, 11, {"U", "R", "F"}},
        {"2x2x2 two phase falls to random state", "two_phase", "cube", 2, "scramble_type_random_state_222", 1, 11,
         {"U", "R", "F"}},
        {"4x4x4 random moves", "random_state", "cube", 4, "scramble_type_rnd", 40, 40, {}},
        {"7x7x7 under two phase", "two_phase", "cube", 7, "scramble_type_rnd", 100, 100, {}},
        {"Skewb random state", "random_state", "skewb", 3, "scramble_type_skewb", MIN_DISTANCE_SKEWB, 11,
         {"U", "L", "R", "B"}},
        {"Skewb under two phase", "two_phase", "skewb", 3, "scramble_type_skewb", MIN_DISTANCE_SKEWB, 11,
         {"U", "L", "R", "B"}},
        {"Pyraminx random state", "random_state", "pyraminx", 3, "scramble_type_pyraminx", MIN_DISTANCE_PYRAMINX, 15,
         {"U", "L", "R", "B", "u", "l", "r", "b"}},
        {"Square-1 random state", "random_state", "square1", 3, "scramble_type_square1", 1, 60, {"(", "/"}},
        {"Square-1 random moves by choice", "random", "square1", 3, "scramble_type_square1_rnd", 23, 23, {}},
        {"Skewb random moves by choice", "random", "skewb", 3, "scramble_type_skewb_rnd", 11, 11, {}},
        {"Pyraminx random moves by choice", "random", "pyraminx", 3, "scramble_type_pyraminx_rnd", 7, 11, {}},
    };
    ScrambleGenerator::seed_thread(20240612);
    for (const ServedCase& c : cases) {
        SCOPED_TRACE(c.name);
        ScrambleGenerator::set_library(c.library);
        for (int round = 0; round < 5; ++round) {
            testing::internal::CaptureStdout();
            const GeneratedScramble got = ScrambleGenerator::generate_with_type(std::nullopt, c.size, c.puzzle);
            // Puzzles without a built-in engine fall back silently: that is no failure.
            EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
            EXPECT_EQ(got.type_key, c.key);
            const auto tokens = source_tokens(got.text);
            EXPECT_GE(static_cast<int>(tokens.size()), c.min_moves) << got.text;
            EXPECT_LE(static_cast<int>(tokens.size()), c.max_moves) << got.text;
            if (c.faces.empty()) continue;
            for (const std::string& t : tokens) EXPECT_TRUE(c.faces.count(t.substr(0, 1))) << got.text;
            const std::string puzzle = c.puzzle;
            if (puzzle == "square1") {
                // Held as the views hold it, every slash can be made where it stands.
                Square1Model model;
                model.apply_move(SQUARE1_SCRAMBLE_ORIENTATION);
                for (const std::string& t : tokens) {
                    if (t == "/") {
                        EXPECT_TRUE(model.is_slice_valid()) << got.text;
                    }
                    model.apply_move(t);
                }
                EXPECT_FALSE(model.is_solved()) << got.text;
            } else if (puzzle == "skewb") {
                SkewbModel model;
                model.apply_scramble(got.text);
                EXPECT_FALSE(model.is_solved()) << got.text;
            } else if (puzzle == "pyraminx") {
                PyraminxModel model;
                model.apply_scramble(got.text);
                EXPECT_FALSE(model.is_solved()) << got.text;
            } else {
                NxNCubeModel cube(c.size);
                cube.apply_scramble(got.text);
                EXPECT_FALSE(cube.is_solved()) << got.text;
            }
        }
    }
}

TEST_F(BuiltinSourcesTest, scrambles_differ_from_call_to_call) {
    for (const char* library : {"random_state", "two_phase"}) {
        SCOPED_TRACE(library);
        ScrambleGenerator::set_library(library);
        std::set<std::string> seen;
        for (int i = 0; i < 10; ++i) seen.insert(ScrambleGenerator::generate_with_type(std::nullopt, 3).text);
        EXPECT_EQ(seen.size(), 10u);
    }
}

TEST_F(BuiltinSourcesTest, a_stuck_engine_falls_back_to_random_moves_with_a_console_line) {
    LeapingClock clock;
    ScrambleGenerator::set_sources(std::make_shared<BuiltinRandomStateSource>(&clock),
                                   std::make_shared<BuiltinTwoPhaseSource>(&clock));
    for (const char* library : {"random_state", "two_phase"}) {
        SCOPED_TRACE(library);
        ScrambleGenerator::set_library(library);
        testing::internal::CaptureStdout();
        const GeneratedScramble got = ScrambleGenerator::generate_with_type(std::nullopt, 3);
        // The random-state call reports its failure; the two-phase step fails silently.
        EXPECT_EQ(testing::internal::GetCapturedStdout(),
                  "3x3x3 scramble error: no result within " + std::to_string(ScrambleGenerator::ENGINE_BUDGET_MS) +
                      " ms\n");
        EXPECT_EQ(got.type_key, "scramble_type_rnd");
        EXPECT_EQ(source_tokens(got.text).size(), 21u);
    }
}

TEST_F(BuiltinSourcesTest, an_abort_is_served_at_once) {
    std::atomic<bool> abort{true};
    ScrambleGenerator::set_library("random_state");
    const auto start = std::chrono::steady_clock::now();
    testing::internal::CaptureStdout();
    const GeneratedScramble got = ScrambleGenerator::generate_with_type(std::nullopt, 3, "cube", {}, &abort);
    const std::string console = testing::internal::GetCapturedStdout();
    const auto took = std::chrono::steady_clock::now() - start;
    EXPECT_EQ(console, "3x3x3 scramble error: aborted\n");
    EXPECT_EQ(got.type_key, "scramble_type_rnd");
    EXPECT_EQ(source_tokens(got.text).size(), 21u);
    // Far below the budget of one engine call: nothing was searched.
    EXPECT_LT(took, std::chrono::milliseconds(ScrambleGenerator::ENGINE_BUDGET_MS / 4));
}

TEST_F(BuiltinSourcesTest, sources_answer_directly) {
    BuiltinTwoPhaseSource solver;
    BuiltinRandomStateSource random_state;
    EXPECT_TRUE(solver.available());
    EXPECT_TRUE(random_state.available());
    QString error = "untouched";
    EXPECT_TRUE(builtin_two_phase_available(&error));
    EXPECT_TRUE(builtin_random_state_available(&error));
    EXPECT_EQ(error, "untouched");

    const EngineLimits limits;
    // R from solved: the solver undoes it.
    NxNCubeModel cube(3);
    cube.apply_scramble("R");
    const std::string turned = test::facelets_of_model(cube);
    SourceReply reply = solver.solve(turned, limits);
    ASSERT_EQ(reply.status, SourceReply::Status::TEXT);
    EXPECT_EQ(reply.text, "R'");

    std::string twisted = turned;
    std::swap(twisted[8], twisted[9]);  // two stickers of one corner trade places
    reply = solver.solve(twisted, limits);
    EXPECT_EQ(reply.status, SourceReply::Status::FAILED);
    EXPECT_EQ(reply.error.rfind("invalid cube: ", 0), 0u) << reply.error;
    EXPECT_EQ(solver.solve("UUU", limits).error, "invalid cube: not 54 letters");

    for (CubeSizeCode puzzle : {4, 5, 6, 7, 0, 8}) {
        SCOPED_TRACE(puzzle);
        EXPECT_EQ(random_state.scramble(puzzle, limits).status, SourceReply::Status::NOTHING);
    }
    for (CubeSizeCode puzzle : {2, 3, -1, -2, -3}) {
        SCOPED_TRACE(puzzle);
        EXPECT_EQ(random_state.scramble(puzzle, limits).status, SourceReply::Status::TEXT);
    }
}

// A table whose build waits for the test to let it finish.
struct HeldBuild {
    std::mutex mutex;
    std::condition_variable changed;
    bool released = false;
    BackgroundTable<int> table{[this] {
        std::unique_lock lock(mutex);
        changed.wait(lock, [this] { return released; });
        return std::make_unique<const int>(7);
    }};
    void release() {
        {
            std::lock_guard lock(mutex);
            released = true;
        }
        changed.notify_all();
    }
};

TEST(TableWait, the_gui_thread_never_waits_for_a_table_a_scramble_thread_does) {
    // The tests run on the thread of the application object, as the window does.
    ASSERT_TRUE(on_gui_thread());
    HeldBuild held;
    held.table.start();
    SearchLimits unlimited;  // no budget of its own
    // The build cannot end before the release below, so a wait here would never return.
    EXPECT_EQ(held.table.wait(table_wait_limits(unlimited)), nullptr);

    const int* seen = nullptr;
    SearchLimits kept;
    std::thread worker([&] {
        kept = table_wait_limits(unlimited);
        seen = held.table.wait(kept);
    });
    held.release();
    worker.join();
    EXPECT_EQ(kept.budget_ms, unlimited.budget_ms);
    ASSERT_NE(seen, nullptr);
    EXPECT_EQ(*seen, 7);
}

}  // namespace
}  // namespace korvane
