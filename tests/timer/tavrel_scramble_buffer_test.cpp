#include "tavrel_fixture.h"

#include "puzzle/scramble_doubles.h"
#include "puzzle/scramble_engine_wait.h"
#include "puzzle/scramble_generator.h"
#include "puzzle/scramble_sources.h"
#include "timer/scramble_worker.h"

#include <QTest>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace korvane {
namespace {

using test::TavrelFixture;
using Events = std::vector<std::string>;

// Random-move scrambles for the special puzzles; the previous choice comes back after.
class RandomLibrary {
public:
    RandomLibrary() : _before(ScrambleGenerator::library()) { ScrambleGenerator::set_library("random"); }
    ~RandomLibrary() {
        ScrambleGenerator::set_library(_before == ScrambleGenerator::Library::TWO_PHASE ? "two_phase"
                                       : _before == ScrambleGenerator::Library::RANDOM ? "random"
                                                                                        : "random_state");
    }

private:
    ScrambleGenerator::Library _before;
};

const std::string PLACEHOLDER = "scramble:Generating...|scramble_loading|0";

class ScrambleBufferTest : public TavrelFixture {
protected:
    void plain_solve() {
        logic->set_mode(TimerMode::NO_INSPECTION);
        logic->on_key_press();
        run_for(300);
        logic->on_key_release();
        run_for(2500);
        logic->on_key_press();
    }
};

TEST_F(ScrambleBufferTest, first_result_is_shown_at_once_and_the_next_fills_the_buffer) {
    logic->generate_new_scramble();
    EXPECT_EQ(rec->take(), Events{PLACEHOLDER});
    EXPECT_TRUE(logic->waiting_for_immediate());
    EXPECT_EQ(worker->requests, (std::vector<int>{3}));

    worker->deliver(3, "A");
    EXPECT_EQ(rec->take(), (Events{"scramble:A|scramble_type_test|54"}));
    EXPECT_EQ(logic->current_scramble(), "A");
    EXPECT_EQ(logic->current_sticker_state().size(), 54u);
    EXPECT_FALSE(logic->waiting_for_immediate());
    EXPECT_EQ(worker->requests, (std::vector<int>{3, 3}));

    worker->deliver(3, "B");
    worker->deliver(3, "C");  // the latest result wins the buffer
    EXPECT_EQ(rec->take(), Events{});
    EXPECT_EQ(logic->buffered_scramble(), "C");

    logic->generate_new_scramble();
    EXPECT_EQ(rec->take(), (Events{"scramble:C|scramble_type_test|54"}));
    EXPECT_FALSE(logic->buffered_scramble().has_value());
    EXPECT_EQ(worker->requests, (std::vector<int>{3, 3, 3}));

    // Nothing buffered: back to the placeholder until the worker answers.
    logic->generate_new_scramble();
    EXPECT_EQ(rec->take(), Events{PLACEHOLDER});
    EXPECT_TRUE(logic->current_scramble().empty());
    EXPECT_TRUE(logic->waiting_for_immediate());
}

TEST_F(ScrambleBufferTest, late_result_of_the_old_size_is_dropped_and_the_new_size_asked_again) {
    ready_scramble("R U", "F2");
    worker->requests.clear();

    logic->set_cube_size(4);
    EXPECT_EQ(rec->take(), Events{PLACEHOLDER});
    EXPECT_FALSE(logic->buffered_scramble().has_value());
    EXPECT_EQ(worker->requests, (std::vector<int>{4}));

    worker->deliver(3, "late 3x3x3");
    EXPECT_EQ(rec->take(), Events{});
    EXPECT_TRUE(logic->current_scramble().empty());
    EXPECT_EQ(worker->requests, (std::vector<int>{4, 4}));

    worker->deliver(4, "Rw U");
    EXPECT_EQ(rec->take(), (Events{"scramble:Rw U|scramble_type_test|96"}));
    worker->deliver(4, "Fw D");
    EXPECT_EQ(rec->take(), Events{});
    EXPECT_EQ(logic->buffered_scramble(), "Fw D");

    plain_solve();
    const std::vector<SolveData> rows = db.get_all_solves();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].cube_size, 4);
    EXPECT_EQ(rows[0].scramble, "Rw U");
    EXPECT_EQ(logic->current_scramble(), "Fw D");
}

TEST_F(ScrambleBufferTest, unknown_sizes_and_puzzles_are_ignored) {
    ready_scramble("R U", "F2");
    worker->requests.clear();
    for (int size : {0, 1, 8, -1, -2}) logic->set_cube_size(size);
    logic->set_puzzle_type("megaminx");
    EXPECT_EQ(rec->take(), Events{});
    EXPECT_TRUE(worker->requests.empty());
    EXPECT_EQ(logic->cube_size(), 3);
    EXPECT_EQ(logic->current_puzzle_type(), "cube");
    EXPECT_EQ(logic->current_scramble(), "R U");
}

TEST_F(ScrambleBufferTest, special_puzzle_scrambles_are_made_here_with_no_stickers) {
    RandomLibrary random_library;
    ready_scramble("R U", "F2");
    worker->requests.clear();

    logic->set_puzzle_type("skewb");
    const Events shown = rec->take();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].rfind("scramble:" + logic->current_scramble() + "|scramble_type_skewb", 0), 0u) << shown[0];
    EXPECT_EQ(shown[0].substr(shown[0].size() - 2), "|0");
    EXPECT_TRUE(logic->current_sticker_state().empty());
    ASSERT_TRUE(logic->buffered_scramble().has_value());
    EXPECT_FALSE(logic->waiting_for_immediate());

    // A cube result still under way when the puzzle changed.
    worker->deliver(3, "late cube");
    EXPECT_EQ(rec->take(), Events{});
    EXPECT_TRUE(worker->requests.empty());

    const std::string buffered = *logic->buffered_scramble();
    logic->generate_new_scramble();
    EXPECT_EQ(logic->current_scramble(), buffered);
    EXPECT_EQ(rec->take().size(), 1u);
    EXPECT_TRUE(logic->buffered_scramble().has_value());
    EXPECT_TRUE(worker->requests.empty());
}

TEST_F(ScrambleBufferTest, square1_solve_is_stored_as_minus_one_and_the_buffer_follows) {
    RandomLibrary random_library;
    ready_scramble();
    logic->current_session_name = "Sq1";
    logic->set_puzzle_type("square1");
    const std::string scramble = logic->current_scramble();
    const std::string next = logic->buffered_scramble().value_or("");
    ASSERT_FALSE(scramble.empty());
    ASSERT_FALSE(next.empty());
    rec->take();

    plain_solve();
    const std::vector<SolveData> rows = db.get_all_solves();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].cube_size, -1);
    EXPECT_EQ(rows[0].scramble, scramble);
    EXPECT_EQ(rows[0].session_name, "Sq1");
    EXPECT_EQ(logic->current_scramble(), next);
    EXPECT_TRUE(logic->current_sticker_state().empty());

    // Back to cubes: the last cube size is kept and asked for.
    worker->requests.clear();
    rec->take();
    logic->set_puzzle_type("cube");
    EXPECT_EQ(rec->take(), Events{PLACEHOLDER});
    EXPECT_EQ(worker->requests, (std::vector<int>{3}));
    worker->deliver(3, "U R");
    EXPECT_EQ(logic->current_scramble(), "U R");
}

TEST_F(ScrambleBufferTest, worker_error_prints_a_line_and_asks_nothing) {
    logic->generate_new_scramble();
    worker->requests.clear();
    rec->take();
    testing::internal::CaptureStdout();
    worker->fail("engine gone");
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Logic Scramble Error: engine gone\n");
    EXPECT_TRUE(worker->requests.empty());
    EXPECT_EQ(rec->take(), Events{});
    EXPECT_TRUE(logic->waiting_for_immediate());
}

// A generator whose tables are still being built until the test says otherwise.
class BuildingGenerator final : public RandomStateSource {
public:
    bool available() const override { return true; }
    bool ready(CubeSizeCode) const override { return built; }
    SourceReply scramble(CubeSizeCode, const EngineLimits&) override {
        ++calls;
        return built ? SourceReply::of("R U' L B") : SourceReply::failure("the Skewb tables are still being built");
    }
    bool built = false;
    int calls = 0;
};

TEST_F(ScrambleBufferTest, a_special_puzzle_waits_for_its_engine_with_the_placeholder) {
    test::GeneratorGuard guard;
    auto generator = std::make_shared<BuildingGenerator>();
    ScrambleGenerator::set_sources(generator, nullptr);
    ready_scramble("R U", "F2");
    rec->take();

    testing::internal::CaptureStdout();
    logic->set_puzzle_type("skewb");
    EXPECT_EQ(rec->take(), Events{PLACEHOLDER});
    EXPECT_TRUE(logic->current_scramble().empty());
    EXPECT_TRUE(logic->waiting_for_engine());
    EXPECT_TRUE(logic->waiting_for_immediate());
    EXPECT_EQ(generator->calls, 0);
    // Presses at the placeholder do nothing.
    logic->on_key_press();
    logic->on_key_release();
    EXPECT_EQ(logic->state(), TimerState::IDLE);

    generator->built = true;
    ASSERT_TRUE(QTest::qWaitFor([&] { return !logic->current_scramble().empty(); }, 5000));
    EXPECT_EQ(rec->take(), Events{"scramble:R U' L B|scramble_type_skewb|0"});
    EXPECT_EQ(logic->buffered_scramble().value_or(""), "R U' L B");
    EXPECT_FALSE(logic->waiting_for_engine());
    EXPECT_FALSE(logic->waiting_for_immediate());
    // No random-move stand-in and no console line on the way.
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
}

TEST_F(ScrambleBufferTest, a_puzzle_change_ends_the_wait_for_the_old_puzzles_engine) {
    test::GeneratorGuard guard;
    auto generator = std::make_shared<BuildingGenerator>();
    ScrambleGenerator::set_sources(generator, nullptr);
    ready_scramble("R U", "F2");
    logic->set_puzzle_type("skewb");
    ASSERT_TRUE(logic->waiting_for_engine());
    worker->requests.clear();

    logic->set_cube_size(4);
    EXPECT_FALSE(logic->waiting_for_engine());
    generator->built = true;
    QTest::qWait(3 * ScrambleEngineWait::POLL_MS);
    EXPECT_EQ(generator->calls, 0);
    EXPECT_EQ(logic->current_puzzle_type(), "cube");
    EXPECT_EQ(worker->requests, (std::vector<int>{4}));
    worker->deliver(4, "Rw U");
    EXPECT_EQ(logic->current_scramble(), "Rw U");
}

// The program's own worker thread, seeded, delivering queued to the GUI thread.
TEST(TavrelResidentWorker, fills_display_and_buffer_and_follows_a_size_change) {
    RandomLibrary random_library;
    test::TempDataDir dir;
    DatabaseManager db{dir.file("timer_solves.db"), "timer"};
    TavrelLogic::Options options;
    options.scramble_worker = std::make_unique<ResidentScrambleWorker>(7);
    options.cube_colors = [] { return ColorMap{}; };
    TavrelLogic logic(db, std::move(options));

    logic.generate_new_scramble();
    ASSERT_TRUE(QTest::qWaitFor([&] { return logic.buffered_scramble().has_value(); }, 10000));
    EXPECT_FALSE(logic.current_scramble().empty());
    EXPECT_EQ(logic.current_sticker_state().size(), 54u);

    logic.set_cube_size(2);
    ASSERT_TRUE(QTest::qWaitFor([&] { return logic.buffered_scramble().has_value(); }, 10000));
    EXPECT_EQ(logic.current_sticker_state().size(), 24u);
    EXPECT_TRUE(logic.scramble_thread().stop(5000));
}

}  // namespace
}  // namespace korvane
