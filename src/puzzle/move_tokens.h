/*
 * Cuts move text into tokens and reads signed turn amounts without copying any characters. Tokens
 * and stripped text are views, so the caller's buffer must outlive them.
 */
#pragma once

#include <charconv>
#include <optional>
#include <string_view>
#include <system_error>
#include <vector>

namespace korvane {

constexpr bool is_blank_char(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

inline std::string_view strip_blanks(std::string_view text) {
    while (!text.empty() && is_blank_char(text.front())) text.remove_prefix(1);
    while (!text.empty() && is_blank_char(text.back())) text.remove_suffix(1);
    return text;
}

// A whole number of a turn amount ("3", "-1", "+2", blanks around it), or nothing.
inline std::optional<int> turn_amount(std::string_view text) {
    text = strip_blanks(text);
    // from_chars accepts a leading '-' but not a '+', so the plus comes off first; a lone "+" then
    // gives nothing.
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    if (text.empty()) return std::nullopt;
    int value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    // Stopping before the end counts as failure too, so "3x" gives nothing, just like a number too
    // large for int.
    if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

// The blank-separated tokens of a move text, as views on it.
inline std::vector<std::string_view> blank_tokens(std::string_view text) {
    std::vector<std::string_view> out;
    std::size_t pos = 0;
    while (pos < text.size()) {
        if (is_blank_char(text[pos])) {
            ++pos;
            continue;
        }
        std::size_t end = pos;
        while (end < text.size() && !is_blank_char(text[end])) ++end;
        out.push_back(text.substr(pos, end - pos));
        pos = end;
    }
    return out;
}

}  // namespace korvane
