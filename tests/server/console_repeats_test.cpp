// What the server's console prints when the same line comes over and over.

#include "server/console_repeats.h"

#include <gtest/gtest.h>

namespace korvane::test {
namespace {

using Lines = std::vector<std::string>;

// Each case feeds a fresh ConsoleRepeats its steps in time order and compares what every call
// returns with the exact lines expected, so an empty list asserts that the line was held back.
// Time comes only from the steps, so the window edges can be hit to the millisecond.
TEST(ConsoleRepeats, only_the_same_text_is_a_repeat_and_similar_lines_are_summed_under_a_heading) {
    const SimilarLines registered{"account registered", "accounts registered"};
    struct Step {
        std::int64_t at_ms;
        const char* line;  // nullptr: a flush
        Lines printed;
        // Left empty, held lines that differ are told by their count and the last text; with a
        // singular and a plural heading given, only their number is told.
        SimilarLines similar = {};
    };
    const struct {
        const char* name;
        // State carries over from step to step. With a window of 1000 ms opened at 0, a flush at
        // 999 gives nothing and one at 1000 gives the counts. A window that had something to count
        // is followed by another: after the heading's flush at 1000, the line at 1100 is held
        // until 2000. After a window with nothing held, as in the last case, the same line at 1001
        // is printed at once.
        std::vector<Step> steps;
    } cases[] = {
        {"a repeat within the window is counted and told when the window ends",
         {{0, "QIODevice::write (QTcpSocket): device not open", {"QIODevice::write (QTcpSocket): device not open"}},
          {10, "QIODevice::write (QTcpSocket): device not open", {}},
          {20, "QIODevice::write (QTcpSocket): device not open", {}},
          {999, nullptr, {}},
          {1000, nullptr, {"QIODevice::write (QTcpSocket): device not open (repeated 2 times)"}},
          {1500, nullptr, {}}}},
        {"lines that differ in their numbers are no repeats: they are counted as similar, with the last shown",
         {{0, "[Server] Closing connection 7: it does not read", {"[Server] Closing connection 7: it does not read"}},
          {5, "[Server] Closing connection 12: it does not read", {}},
          {6, "[Server] Closing connection 1234: it does not read", {}},
          {1200, nullptr, {"[Server] 2 more similar lines, the last: Closing connection 1234: it does not read"}}}},
        {"a heading sums the lines of its kind, whatever their names",
         {{0, "[Server] Registered account k045413", {"[Server] Registered account k045413"}, registered},
          {100, "[Server] Registered account k045414", {}, registered},
          {200, "[Server] Registered account bob", {}, registered},
          {300, "[Server] Registered account k045415", {}, registered},
          {1000, nullptr, {"[Server] 3 more accounts registered"}},
          {1100, "[Server] Registered account k045416", {}, registered},
          {2000, nullptr, {"[Server] 1 more account registered"}}}},
        {"repeats and similar lines of one window are told apart",
         {{0, "[Server] x 1", {"[Server] x 1"}},
          {1, "[Server] x 1", {}},
          {2, "[Server] x 2", {}},
          {3, "[Server] x 1", {}},
          {1000, nullptr, {"[Server] x 1 (repeated 2 times)", "[Server] 1 more similar line, the last: x 2"}}}},
        {"a line after the window is printed after the counts of the last one",
         {{0, "[Server] x 1", {"[Server] x 1"}},
          {300, "[Server] x 2", {}},
          {1300, "[Server] x 3", {"[Server] 1 more similar line, the last: x 2", "[Server] x 3"}}}},
        {"a line without a tag is summed without one",
         {{0, "socket 3 failed", {"socket 3 failed"}}, {1, "socket 4 failed", {}},
          {1000, nullptr, {"1 more similar line, the last: socket 4 failed"}}}},
        {"lines of other kinds are printed at once",
         {{0, "[Server] a", {"[Server] a"}}, {1, "[Server] b", {"[Server] b"}}, {2, "[Server] a", {}},
          {3, "[Server] c 5", {"[Server] c 5"}}, {4, "[Server] Registered account a", {"[Server] Registered account a"}, registered}}},
        {"a kind quiet for a window is printed at once again",
         {{0, "[Server] a", {"[Server] a"}}, {1000, nullptr, {}}, {1001, "[Server] a", {"[Server] a"}}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ConsoleRepeats repeats(1000);
        for (const Step& s : c.steps) {
            SCOPED_TRACE(s.at_ms);
            // An add can return more than its own line: the one at 1300 first closes the window
            // begun at 0, so the old counts come before the new line with no flush between.
            EXPECT_EQ(s.line ? repeats.add(s.line, s.at_ms, s.similar) : repeats.flush(s.at_ms), s.printed);
        }
    }
}

TEST(ConsoleRepeats, past_its_number_of_shapes_it_prints_rather_than_grows) {
    ConsoleRepeats repeats(1000, 2);
    EXPECT_EQ(repeats.add("a", 0), Lines{"a"});
    EXPECT_EQ(repeats.add("b", 0), Lines{"b"});
    EXPECT_EQ(repeats.add("c", 0), Lines{"c"});
    // a and b use up the limit of 2, so c was printed without being remembered and is printed
    // again 1 ms later, well within the window.
    EXPECT_EQ(repeats.add("c", 1), Lines{"c"});
    // a kept its place, so its repeat is still held back.
    EXPECT_EQ(repeats.add("a", 2), Lines{});
}

}  // namespace
}  // namespace korvane::test
