#include "protocol/packet_line_reader.h"

#include <gtest/gtest.h>

namespace korvane {
namespace {

using Lines = std::vector<std::string>;

// Feeds the chunks one after the other and gathers the lines in order.
Lines feed_all(PacketLineReader& reader, const std::vector<std::string>& chunks) {
    Lines out;
    for (const auto& c : chunks)
        for (auto& line : reader.feed(c)) out.push_back(std::move(line));
    return out;
}

TEST(PacketLineReader, cuts_at_newlines_whatever_the_reads) {
    const struct {
        const char* name;
        std::vector<std::string> chunks;
        Lines lines;
        std::size_t pending;
    } cases[] = {
        {"one line", {"abc\n"}, {"abc"}, 0},
        {"two lines in one read", {"a\nb\n"}, {"a", "b"}, 0},
        {"one line over three reads", {"{\"ty", "pe\": \"PI", "NG\"}\n"}, {"{\"type\": \"PING\"}"}, 0},
        {"newline alone in a read", {"abc", "\n", "d"}, {"abc"}, 1},
        {"empty lines left out", {"\n\na\n\n"}, {"a"}, 0},
        {"carriage return kept for the parser", {"a\r\n"}, {"a\r"}, 0},
        {"tail waits", {"a\nbc"}, {"a"}, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PacketLineReader reader;
        EXPECT_EQ(feed_all(reader, c.chunks), c.lines);
        EXPECT_EQ(reader.pending_bytes(), c.pending);
    }
}

TEST(PacketLineReader, drops_an_overlong_line_and_reads_on_after_its_newline) {
    const struct {
        const char* name;
        std::vector<std::string> chunks;
        Lines lines;
        std::size_t dropped;
    } cases[] = {
        {"exactly the limit is kept", {"12345678\nok\n"}, {"12345678", "ok"}, 0},
        {"one byte over in one read", {"123456789\nok\n"}, {"ok"}, 1},
        {"over the limit across reads", {"12345", "6789", "abc", "def\nok\n"}, {"ok"}, 1},
        {"line before it survives", {"first\n123456789", "0\nok\n"}, {"first", "ok"}, 1},
        {"the skipped rest holds no newline for a while", {"123456789", "aaaa", "bbbb", "\nok\n"}, {"ok"}, 1},
        {"two overlong lines", {"123456789\n123456789\nok\n"}, {"ok"}, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PacketLineReader reader(8);
        EXPECT_EQ(feed_all(reader, c.chunks), c.lines);
        EXPECT_EQ(reader.dropped_lines(), c.dropped);
        EXPECT_EQ(reader.pending_bytes(), 0u);
        EXPECT_FALSE(reader.skipping());
    }
}

TEST(PacketLineReader, never_holds_more_than_the_limit) {
    PacketLineReader reader;  // 4 MiB
    const std::string chunk(65536, 'x');
    for (int i = 0; i < 200; ++i) {  // 12.5 MiB without a newline
        EXPECT_TRUE(reader.feed(chunk).empty());
        EXPECT_LE(reader.pending_bytes(), PacketLineReader::MAX_LINE_BYTES);
    }
    EXPECT_TRUE(reader.skipping());
    EXPECT_EQ(reader.dropped_lines(), 1u);
    EXPECT_EQ(reader.feed("tail\n{\"type\": \"PING\"}\n"), Lines{"{\"type\": \"PING\"}"});
}

TEST(PacketLineReader, a_new_limit_holds_for_the_pending_line_and_the_next_ones) {
    const struct {
        const char* name;
        std::size_t first;
        std::string before;  // fed under the first limit
        std::size_t second;
        std::string after;
        Lines lines;
        std::size_t dropped;
    } cases[] = {
        {"raised: a longer line passes", 4, "", 16, "0123456789\n", {"0123456789"}, 0},
        {"raised with a line pending", 8, "012345", 16, "6789\nok\n", {"0123456789", "ok"}, 0},
        {"lowered below the pending line: it is dropped", 16, "0123456789", 4, "ab\nok\n", {"ok"}, 1},
        {"lowered above the pending line: it goes on", 16, "012", 4, "3\n", {"0123"}, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PacketLineReader reader(c.first);
        EXPECT_TRUE(reader.feed(c.before).empty());
        reader.set_max_line_bytes(c.second);
        EXPECT_EQ(reader.feed(c.after), c.lines);
        EXPECT_EQ(reader.dropped_lines(), c.dropped);
        EXPECT_EQ(reader.pending_bytes(), 0u);
    }
}

TEST(PacketLineReader, clear_forgets_pending_bytes_and_a_skip) {
    PacketLineReader reader(4);
    reader.feed("123456");
    ASSERT_TRUE(reader.skipping());
    reader.clear();
    EXPECT_EQ(reader.feed("ab\n"), Lines{"ab"});
    reader.feed("cd");
    reader.clear();
    EXPECT_EQ(reader.feed("ef\n"), Lines{"ef"});
}

}  // namespace
}  // namespace korvane
