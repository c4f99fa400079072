/*
 * Thins out repeated console lines: the first of a kind is printed, later ones within its window
 * only raise counters, and add() or flush() turns these into summary lines. server_console() and
 * server_console_flush() share one instance behind a mutex. No timer ends a window, so the counts
 * of a kind that falls silent appear only once a flush runs.
 */
#include "server/console_repeats.h"

#include "core/console.h"

#include <cctype>
#include <chrono>
#include <mutex>

namespace korvane {

ConsoleRepeats::ConsoleRepeats(std::int64_t window_ms, std::size_t max_kinds)
    : _window_ms(window_ms), _max_kinds(max_kinds) {}

std::string ConsoleRepeats::shape(std::string_view line) {
    std::string out;
    out.reserve(line.size());
    for (std::size_t i = 0; i < line.size(); ++i) {
        if (std::isdigit(static_cast<unsigned char>(line[i]))) {
            // A whole run of digits becomes one mark, so numbers of different lengths still match:
            // "user 9 left" and "user 1024 left" both give "user # left".
            if (out.empty() || out.back() != '#') out += '#';
            continue;
        }
        out += line[i];
    }
    return out;
}

namespace {

// The tag a line begins with ("[Server] "), which its summaries begin with too.
std::string_view tag_of(std::string_view line) {
    if (line.empty() || line.front() != '[') return {};
    const std::size_t end = line.find("] ");
    return end == std::string_view::npos ? std::string_view() : line.substr(0, end + 2);
}

}  // namespace

// Adds up to two lines, then starts a new window at now_ms with the counts at zero. The printed
// text stays as it is: flush() goes on counting against it, and add() replaces it afterwards.
void ConsoleRepeats::_tell(Kind& k, std::int64_t now_ms, std::vector<std::string>& out) {
    if (k.repeated > 0)
        out.push_back(k.printed + " (repeated " + std::to_string(k.repeated) + (k.repeated == 1 ? " time)" : " times)"));
    if (k.similar > 0) {
        const std::string_view tag = tag_of(k.printed);
        std::string line = std::string(tag) + std::to_string(k.similar) + " more ";
        if (!k.many.empty()) {
            line += k.similar == 1 ? k.one : k.many;
        } else {
            const std::string_view last(k.last_similar);
            line += (k.similar == 1 ? "similar line, the last: " : "similar lines, the last: ");
            // The summary already begins with the printed line's tag, so the last line's own tag
            // is cut off.
            line += last.substr(tag_of(last).size());
        }
        out.push_back(std::move(line));
    }
    k.repeated = 0;
    k.similar = 0;
    k.last_similar.clear();
    k.printed_ms = now_ms;
}

std::vector<std::string> ConsoleRepeats::add(std::string_view line, std::int64_t now_ms, SimilarLines similar) {
    std::vector<std::string> out;
    // The leading line break keeps a heading from sharing a key with an ordinary line of the same
    // words.
    const std::string key = similar.many.empty() ? shape(line) : "\n" + std::string(similar.many);
    auto it = _kinds.find(key);
    if (it == _kinds.end()) {
        // Too many kinds at once to tell apart: print as it comes rather than grow.
        if (_kinds.size() >= _max_kinds) out = flush(now_ms);
        out.emplace_back(line);
        // The flush may have made room by dropping quiet kinds. If not, this kind is not
        // remembered, and its next line is treated as a first one again.
        if (_kinds.size() < _max_kinds)
            _kinds.emplace(key, Kind{now_ms, std::string(line), std::string(similar.one), std::string(similar.many), 0, 0, {}});
        return out;
    }
    Kind& k = it->second;
    // With a window of 1000 ms and a line printed at 5000, one at 5999 is counted and one at 6000
    // ends the window.
    if (now_ms - k.printed_ms < _window_ms) {
        if (line == k.printed) {
            ++k.repeated;
        } else {
            ++k.similar;
            k.last_similar.assign(line);
        }
        return {};
    }
    _tell(k, now_ms, out);
    // Replaced only after _tell(), which builds the "repeated" line from the old text.
    k.printed.assign(line);
    out.emplace_back(line);
    return out;
}

std::vector<std::string> ConsoleRepeats::flush(std::int64_t now_ms) {
    std::vector<std::string> out;
    for (auto it = _kinds.begin(); it != _kinds.end();) {
        Kind& k = it->second;
        if (now_ms - k.printed_ms < _window_ms) {
            ++it;
            continue;
        }
        if (k.repeated == 0 && k.similar == 0) {
            // Quiet for a whole window: its next line is printed at once anyway.
            it = _kinds.erase(it);
            continue;
        }
        _tell(k, now_ms, out);
        // What comes next in this window is counted against the same printed line.
        ++it;
    }
    return out;
}

namespace {

std::mutex& repeats_mutex() {
    // Built on first use, and only once even when several threads arrive together.
    static std::mutex m;
    return m;
}

ConsoleRepeats& repeats() {
    static ConsoleRepeats r;
    return r;
}

std::int64_t steady_ms() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

}  // namespace

void server_console(std::string_view line, SimilarLines similar) {
    std::vector<std::string> out;
    {
        const std::lock_guard lock(repeats_mutex());
        out = repeats().add(line, steady_ms(), similar);
    }
    // Printed after the lock is released, so a slow console does not hold up other threads'
    // counting, and a message raised while printing can come back in here without a deadlock.
    // Lines from two threads may therefore appear in another order than they were added.
    for (const std::string& l : out) console_line(l);
}

void server_console_flush() {
    std::vector<std::string> out;
    {
        const std::lock_guard lock(repeats_mutex());
        out = repeats().flush(steady_ms());
    }
    for (const std::string& l : out) console_line(l);
}

}  // namespace korvane
