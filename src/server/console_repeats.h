#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace korvane {

// How lines that say the same kind of thing about different things are summed up: the
// heading's noun phrase for one and for many ("account registered", "accounts registered"
// make "12 more accounts registered").
struct SimilarLines {
    std::string_view one;
    std::string_view many;
};

// Keeps a console from filling with one line said over and over: under hostile clients the
// server (and Qt inside it) may say the same thing thousands of times a second. The first
// line of a kind is printed; for a window after it the lines of that kind are counted, not
// printed, and when the window is over they are told in one or two lines: the printed line
// "(repeated N times)" for those that were the same text, and a heading that says so for
// those that only looked like it ("12 more accounts registered"; without a heading, "12 more
// similar lines, the last: ..."). A kind is its SimilarLines, or else the text once runs of
// digits are ignored, so that connection numbers do not make lines differ. Pure logic: the
// caller gives the time and prints what comes back.
class ConsoleRepeats {
public:
    explicit ConsoleRepeats(std::int64_t window_ms = 1000, std::size_t max_kinds = 256);

    // What to print now for this line: the line itself, after the counts of its kind's last
    // window when that window is over, or nothing while the window lasts.
    std::vector<std::string> add(std::string_view line, std::int64_t now_ms, SimilarLines similar = {});
    // The counts of the windows that are over; call it now and then.
    std::vector<std::string> flush(std::int64_t now_ms);

    static std::string shape(std::string_view line);

private:
    struct Kind {
        std::int64_t printed_ms = 0;
        std::string printed;  // the line printed when the window began
        std::string one;
        std::string many;
        std::size_t repeated = 0;  // lines of the printed text since printed_ms
        std::size_t similar = 0;   // lines of other texts since printed_ms
        std::string last_similar;
    };
    static void _tell(Kind& k, std::int64_t now_ms, std::vector<std::string>& out);

    std::int64_t _window_ms;
    std::size_t _max_kinds;
    std::map<std::string, Kind, std::less<>> _kinds;
};

// The server program's one console, through a ConsoleRepeats on the monotonic clock; safe
// on any thread (Qt's messages come from where they are raised).
void server_console(std::string_view line, SimilarLines similar = {});
// Prints the counts of the windows that are over.
void server_console_flush();

}  // namespace korvane
