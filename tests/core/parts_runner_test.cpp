#include "core/parts_runner.h"

#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <thread>
#include <vector>

namespace korvane {
namespace {

TEST(PartsRunner, every_part_runs_once_and_the_first_on_the_calling_thread) {
    for (const std::size_t parts : {std::size_t{1}, std::size_t{4}}) {
        SCOPED_TRACE(parts);
        std::vector<std::atomic<int>> runs(parts);
        std::thread::id first;
        EXPECT_TRUE(run_in_parts(parts, {}, [&](std::size_t i, const PartStopCheck& stop) {
            if (i == 0) first = std::this_thread::get_id();
            EXPECT_FALSE(stop());
            ++runs[i];
        }));
        EXPECT_EQ(first, std::this_thread::get_id());
        for (const auto& r : runs) EXPECT_EQ(r.load(), 1);
    }
}

// An abort seen by the calling thread stops the others too, and only the
// calling thread asks the abort check.
TEST(PartsRunner, an_abort_stops_every_part) {
    const std::thread::id caller = std::this_thread::get_id();
    bool asked_elsewhere = false;
    std::atomic<int> stopped{0};
    const bool done = run_in_parts(
        3,
        [&] {
            if (std::this_thread::get_id() != caller) asked_elsewhere = true;
            return true;
        },
        [&](std::size_t, const PartStopCheck& stop) {
            while (!stop()) std::this_thread::yield();
            ++stopped;
        });
    EXPECT_FALSE(done);
    EXPECT_EQ(stopped.load(), 3);
    EXPECT_FALSE(asked_elsewhere);
}

// A part's failure stops the others and reaches the caller once they have ended.
TEST(PartsRunner, the_first_failure_reaches_the_caller_after_every_part_ended) {
    std::atomic<int> ended{0};
    try {
        run_in_parts(4, [] { return false; }, [&](std::size_t i, const PartStopCheck& stop) {
            if (i == 2) throw std::runtime_error("part 2 failed");
            while (!stop()) std::this_thread::yield();
            ++ended;
            throw std::logic_error("stopped");  // an echo of the failure, not a failure of its own
        });
        ADD_FAILURE() << "no failure reached the caller";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "part 2 failed");
    }
    EXPECT_EQ(ended.load(), 3);
}

}  // namespace
}  // namespace korvane
