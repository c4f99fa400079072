#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace korvane {

// Cuts a received byte stream into lines at each newline byte. The bytes after the last
// newline wait for the next feed. A line longer than the limit is dropped whole: the reader
// forgets what it held of it, prints one console line, and skips everything up to the next
// newline, so a server that never sends one cannot make the buffer grow without bound.
// Not thread-safe: one reader per connection, fed by its receive loop.
class PacketLineReader {
public:
    static constexpr std::size_t MAX_LINE_BYTES = 4u * 1024u * 1024u;

    explicit PacketLineReader(std::size_t max_line_bytes = MAX_LINE_BYTES);

    // Appends bytes and returns the lines they complete, oldest first, without the newline.
    // Empty lines are left out.
    std::vector<std::string> feed(std::string_view bytes);
    // Forgets the pending bytes (and a line being skipped).
    void clear();

    std::size_t pending_bytes() const { return _pending.size(); }
    bool skipping() const { return _skipping; }
    // Lines dropped for their length since construction.
    std::size_t dropped_lines() const { return _dropped; }
    std::size_t max_line_bytes() const { return _max; }
    // A new limit for the lines to come; a pending line already past it is dropped.
    void set_max_line_bytes(std::size_t max_line_bytes);

private:
    void _drop();

    std::size_t _max;
    std::string _pending;
    bool _skipping = false;
    std::size_t _dropped = 0;
};

}  // namespace korvane
