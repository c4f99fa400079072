// What the server's console prints when the same line comes over and over.

#include "server/console_repeats.h"

#include <gtest/gtest.h>

namespace korvane::test {
namespace {

using Lines = std::vector<std::string>;

TEST(ConsoleRepeats, a_line_said_over_and_over_is_printed_once_a_window_with_its_count) {
    struct Step {
        std::int64_t at_ms;
        const char* line;  // nullptr: a flush
        Lines printed;
    };
    const struct {
        const char* name;
        std::vector<Step> steps;
    } cases[] = {
        {"a repeat within the window is counted and told when the window ends",
         {{0, "QIODevice::write (QTcpSocket): device not open", {"QIODevice::write (QTcpSocket): device not open"}},
          {10, "QIODevice::write (QTcpSocket): device not open", {}},
          {20, "QIODevice::write (QTcpSocket): device not open", {}},
          {999, nullptr, {}},
          {1000, nullptr, {"QIODevice::write (QTcpSocket): device not open (repeated 2 times)"}},
          {1500, nullptr, {}}}},
        {"numbers do not make lines differ; the last one is the one told",
         {{0, "[Server] Closing connection 7: it does not read", {"[Server] Closing connection 7: it does not read"}},
          {5, "[Server] Closing connection 12: it does not read", {}},
          {6, "[Server] Closing connection 1234: it does not read", {}},
          {1200, nullptr, {"[Server] Closing connection 1234: it does not read (repeated 2 times)"}}}},
        {"a repeat after the window is printed after the count of the last one",
         {{0, "[Server] x 1", {"[Server] x 1"}},
          {300, "[Server] x 2", {}},
          {1300, "[Server] x 3", {"[Server] x 2 (repeated 1 time)", "[Server] x 3"}}}},
        {"lines of other shapes are printed at once",
         {{0, "[Server] a", {"[Server] a"}}, {1, "[Server] b", {"[Server] b"}}, {2, "[Server] a", {}},
          {3, "[Server] c 5", {"[Server] c 5"}}}},
        {"a shape quiet for a window is printed at once again",
         {{0, "[Server] a", {"[Server] a"}}, {1000, nullptr, {}}, {1001, "[Server] a", {"[Server] a"}}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ConsoleRepeats repeats(1000);
        for (const Step& s : c.steps) {
            SCOPED_TRACE(s.at_ms);
            EXPECT_EQ(s.line ? repeats.add(s.line, s.at_ms) : repeats.flush(s.at_ms), s.printed);
        }
    }
}

TEST(ConsoleRepeats, past_its_number_of_shapes_it_prints_rather_than_grows) {
    ConsoleRepeats repeats(1000, 2);
    EXPECT_EQ(repeats.add("a", 0), Lines{"a"});
    EXPECT_EQ(repeats.add("b", 0), Lines{"b"});
    EXPECT_EQ(repeats.add("c", 0), Lines{"c"});
    EXPECT_EQ(repeats.add("c", 1), Lines{"c"});
    EXPECT_EQ(repeats.add("a", 2), Lines{});
}

}  // namespace
}  // namespace korvane::test
