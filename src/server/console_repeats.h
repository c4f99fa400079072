#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace korvane {

// Keeps a console from filling with one line said over and over: under hostile clients the
// server (and Qt inside it) may say the same thing thousands of times a second. Lines of one
// shape (the same text once runs of digits are ignored, so that connection numbers do not
// make them differ) are printed at most once a window; the others are counted, and when the
// window is over the last of them is printed once with the count. Pure logic: the caller
// gives the time and prints what comes back.
class ConsoleRepeats {
public:
    explicit ConsoleRepeats(std::int64_t window_ms = 1000, std::size_t max_shapes = 256);

    // What to print now for this line: the line itself, after the count of its shape's
    // last window when that window is over, or nothing while the window lasts.
    std::vector<std::string> add(std::string_view line, std::int64_t now_ms);
    // The counts of the windows that are over; call it now and then.
    std::vector<std::string> flush(std::int64_t now_ms);

    static std::string shape(std::string_view line);

private:
    struct Shape {
        std::int64_t printed_ms = 0;
        std::string last;
        std::size_t held = 0;  // lines counted, not printed, since printed_ms
    };
    static std::string _summary(const Shape& s);

    std::int64_t _window_ms;
    std::size_t _max_shapes;
    std::map<std::string, Shape, std::less<>> _shapes;
};

// The server program's one console, through a ConsoleRepeats on the monotonic clock; safe
// on any thread (Qt's messages come from where they are raised).
void server_console(std::string_view line);
// Prints the counts of the windows that are over.
void server_console_flush();

}  // namespace korvane
