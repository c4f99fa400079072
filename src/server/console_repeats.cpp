#include "server/console_repeats.h"

#include "core/console.h"

#include <cctype>
#include <chrono>
#include <mutex>

namespace korvane {

ConsoleRepeats::ConsoleRepeats(std::int64_t window_ms, std::size_t max_shapes)
    : _window_ms(window_ms), _max_shapes(max_shapes) {}

std::string ConsoleRepeats::shape(std::string_view line) {
    std::string out;
    out.reserve(line.size());
    for (std::size_t i = 0; i < line.size(); ++i) {
        if (std::isdigit(static_cast<unsigned char>(line[i]))) {
            if (out.empty() || out.back() != '#') out += '#';
            continue;
        }
        out += line[i];
    }
    return out;
}

std::string ConsoleRepeats::_summary(const Shape& s) {
    return s.last + " (repeated " + std::to_string(s.held) + (s.held == 1 ? " time)" : " times)");
}

std::vector<std::string> ConsoleRepeats::add(std::string_view line, std::int64_t now_ms) {
    std::vector<std::string> out;
    const std::string key = shape(line);
    auto it = _shapes.find(key);
    if (it == _shapes.end()) {
        // Too many shapes at once to tell apart: print as it comes rather than grow.
        if (_shapes.size() >= _max_shapes) flush(now_ms);
        if (_shapes.size() >= _max_shapes) return {std::string(line)};
        _shapes.emplace(key, Shape{now_ms, {}, 0});
        return {std::string(line)};
    }
    Shape& s = it->second;
    if (now_ms - s.printed_ms < _window_ms) {
        s.last.assign(line);
        ++s.held;
        return {};
    }
    if (s.held > 0) out.push_back(_summary(s));
    s.held = 0;
    s.last.clear();
    s.printed_ms = now_ms;
    out.emplace_back(line);
    return out;
}

std::vector<std::string> ConsoleRepeats::flush(std::int64_t now_ms) {
    std::vector<std::string> out;
    for (auto it = _shapes.begin(); it != _shapes.end();) {
        Shape& s = it->second;
        if (now_ms - s.printed_ms < _window_ms) {
            ++it;
            continue;
        }
        if (s.held == 0) {
            // Quiet for a whole window: its next line is printed at once anyway.
            it = _shapes.erase(it);
            continue;
        }
        out.push_back(_summary(s));
        s.held = 0;
        s.last.clear();
        s.printed_ms = now_ms;
        ++it;
    }
    return out;
}

namespace {

std::mutex& repeats_mutex() {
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

void server_console(std::string_view line) {
    std::vector<std::string> out;
    {
        const std::lock_guard lock(repeats_mutex());
        out = repeats().add(line, steady_ms());
    }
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
