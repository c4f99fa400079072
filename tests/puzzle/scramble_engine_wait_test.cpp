#include "puzzle/builtin_sources.h"
#include "puzzle/random_state_support.h"
#include "puzzle/scramble_engine_wait.h"
#include "puzzle/scramble_generator.h"
#include "puzzle/scramble_manager.h"
#include "puzzle/two_phase_solver.h"
#include "scramble_doubles.h"
#include "support/wait_until.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#if defined(__linux__)
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>
#endif

namespace korvane {
namespace {

using test::GeneratorGuard;
using test::wait_until;

// A generator whose tables become ready when the test says so.
class BuildingEngine final : public RandomStateSource {
public:
    explicit BuildingEngine(bool available = true) : _available(available) {}
    bool available() const override { return _available; }
    bool ready(CubeSizeCode) const override { return built.load(); }
    SourceReply scramble(CubeSizeCode puzzle, const EngineLimits&) override {
        ++calls;
        if (!built.load()) return SourceReply::failure("still building");
        return SourceReply::of(puzzle == -1 ? "(1,0) / (-1,0)" : "R U R' U' R");
    }
    std::atomic<bool> built{false};
    std::atomic<int> calls{0};

private:
    bool _available;
};

class BuildingSolver final : public TwoPhaseSource {
public:
    bool available() const override { return true; }
    bool ready() const override { return built.load(); }
    SourceReply solve(const std::string&, const EngineLimits&) override { return SourceReply::of("F R U"); }
    std::atomic<bool> built{false};
};

struct ReadyCase {
    const char* name;
    const char* library;
    bool generator_available;
    bool generator_built;
    bool solver_built;
    const char* puzzle;
    int size;
    bool expected;
};

TEST(ScrambleEngineReady, a_scramble_waits_only_for_an_engine_that_would_serve_it_and_is_still_building) {
    const ReadyCase cases[] = {
        {"special puzzle, tables building", "random_state", true, false, true, "square1", 3, false},
        {"special puzzle, tables built", "random_state", true, true, true, "skewb", 3, true},
        {"special puzzle under two phase still uses the generator", "two_phase", true, false, true, "pyraminx", 3,
         false},
        {"random moves need no tables", "random", true, false, false, "square1", 3, true},
        {"a missing generator is never waited for", "random_state", false, false, true, "skewb", 3, true},
        {"3x3x3 while the solver builds", "two_phase", true, true, false, "cube", 3, false},
        {"4x4x4 does not use the solver", "two_phase", true, true, false, "cube", 4, true},
        {"no cube of that size", "random_state", true, false, false, "cube", 9, true},
    };
    for (const ReadyCase& c : cases) {
        SCOPED_TRACE(c.name);
        GeneratorGuard guard;
        auto generator = std::make_shared<BuildingEngine>(c.generator_available);
        generator->built = c.generator_built;
        auto solver = std::make_shared<BuildingSolver>();
        solver->built = c.solver_built;
        ScrambleGenerator::set_sources(generator, solver);
        ScrambleGenerator::set_library(c.library);
        EXPECT_EQ(ScrambleGenerator::engine_ready(c.puzzle, c.size), c.expected);
    }
}

TEST(ScrambleEngineWait, calls_back_once_the_engine_is_ready_and_not_after_a_cancel) {
    GeneratorGuard guard;
    auto generator = std::make_shared<BuildingEngine>();
    ScrambleGenerator::set_sources(generator, nullptr);
    ScrambleEngineWait wait;
    int ready_calls = 0;

    // Ready already: the caller goes on at once and nothing is called back.
    generator->built = true;
    EXPECT_TRUE(wait.ready_or_wait("skewb", 3, [&] { ++ready_calls; }));
    EXPECT_FALSE(wait.is_waiting());

    // Still building: the call comes once the tables are there, and only once.
    generator->built = false;
    EXPECT_FALSE(wait.ready_or_wait("skewb", 3, [&] { ++ready_calls; }));
    EXPECT_TRUE(wait.is_waiting());
    QCoreApplication::processEvents();
    EXPECT_EQ(ready_calls, 0);
    generator->built = true;
    EXPECT_TRUE(wait_until([&] { return ready_calls > 0; }));
    EXPECT_FALSE(wait.is_waiting());
    wait_until([] { return false; }, 3 * ScrambleEngineWait::POLL_MS);
    EXPECT_EQ(ready_calls, 1);

    // A cancelled wait, and one replaced by a newer one, never call back.
    generator->built = false;
    int cancelled_calls = 0;
    int replaced_calls = 0;
    EXPECT_FALSE(wait.ready_or_wait("square1", 3, [&] { ++cancelled_calls; }));
    wait.cancel();
    EXPECT_FALSE(wait.is_waiting());
    EXPECT_FALSE(wait.ready_or_wait("square1", 3, [&] { ++replaced_calls; }));
    EXPECT_FALSE(wait.ready_or_wait("pyraminx", 3, [&] { ++ready_calls; }));
    generator->built = true;
    EXPECT_TRUE(wait_until([&] { return ready_calls == 2; }));
    wait_until([] { return false; }, 3 * ScrambleEngineWait::POLL_MS);
    EXPECT_EQ(cancelled_calls, 0);
    EXPECT_EQ(replaced_calls, 0);
    EXPECT_EQ(ready_calls, 2);
}

// The program's own engines with their builds held back, as they are until the window has
// painted: a scramble thread's request waits (no random-move stand-in, no console line) and is
// served by the engine once the builds were started. Run in a child process, whose engines have
// not been built or started by any other test.
TEST(BuiltinEnginesDeferred, a_request_before_the_builds_waits_and_is_served_by_the_engine_after_them) {
#ifdef GTEST_FLAG_SET
    GTEST_FLAG_SET(death_test_style, "threadsafe");
#else
    testing::FLAGS_gtest_death_test_style = "threadsafe";
#endif
    EXPECT_EXIT(
        {
            install_builtin_scramble_sources();
            ScrambleGenerator::set_library("random_state");
            ScrambleManager thread;
            QObject receiver;
            std::optional<std::string> key;
            QObject::connect(&thread, &ScrambleManager::scramble_ready, &receiver,
                             [&](const std::string&, const std::string& type_key, const StickerState&) {
                                 key = type_key;
                             });
            thread.start();
            thread.request(3);
            int code = 0;
            wait_until([] { return false; }, 200);
            if (key) code = 2;  // served before any table was built
            if (scramble_table_builds_started() || TwoPhaseEngine::instance().is_ready()) code = 3;
            if (code == 0) {
                start_scramble_table_builds();
                if (!scramble_table_builds_started()) code = 4;
                else if (!wait_until([&] { return key.has_value(); }, 120'000)) code = 5;
                else if (*key != "scramble_type_random_state_333") code = 6;
                else if (!TwoPhaseEngine::instance().is_ready()) code = 7;
            }
            thread.stop();
            // Without the static destructors, which would wait for the other puzzles' builds.
            std::_Exit(code);
        },
        testing::ExitedWithCode(0), "");
}

#if defined(__linux__)
int thread_nice() { return ::getpriority(PRIO_PROCESS, static_cast<id_t>(::syscall(SYS_gettid))); }

TEST(BackgroundPriority, lowers_the_calling_thread_and_the_threads_it_starts_but_no_other) {
    const int main_before = thread_nice();
    int before = 0;
    int after = 0;
    int inherited = 0;
    std::thread worker([&] {
        before = thread_nice();
        lower_this_thread_priority();
        after = thread_nice();
        std::thread child([&] { inherited = thread_nice(); });
        child.join();
    });
    worker.join();
    if (before < 19) {
        EXPECT_GT(after, before);
    }
    EXPECT_EQ(inherited, after);
    EXPECT_EQ(thread_nice(), main_before);
}
#endif

}  // namespace
}  // namespace korvane
