#include "timer/manual_time_parser.h"

namespace korvane {

namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }

bool all_digits(std::string_view s) {
    for (char c : s)
        if (!is_digit(c)) return false;
    return true;
}

// Digits as a number; nothing once it passes `limit`, so any length of digits is safe.
std::optional<std::int64_t> whole(std::string_view digits, std::int64_t limit) {
    std::int64_t value = 0;
    for (char c : digits) {
        value = value * 10 + (c - '0');
        if (value > limit) return std::nullopt;
    }
    return value;
}

// "12", "12.", ".5" or "12.345678" as whole milliseconds, truncated past the third decimal.
std::optional<std::int64_t> seconds_ms(std::string_view text) {
    const auto point = text.find('.');
    const std::string_view int_part = text.substr(0, point);
    const std::string_view frac_part = point == std::string_view::npos ? std::string_view{} : text.substr(point + 1);
    if (int_part.empty() && frac_part.empty()) return std::nullopt;
    if (!all_digits(int_part) || !all_digits(frac_part)) return std::nullopt;
    const auto secs = whole(int_part, MANUAL_TIME_MAX_MS / 1000);
    if (!secs) return std::nullopt;
    std::int64_t frac_ms = 0;
    std::int64_t scale = 100;
    for (std::size_t i = 0; i < frac_part.size() && i < 3; ++i, scale /= 10) frac_ms += (frac_part[i] - '0') * scale;
    return *secs * 1000 + frac_ms;
}

std::string_view trimmed(std::string_view s) {
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; };
    while (!s.empty() && blank(s.front())) s.remove_prefix(1);
    while (!s.empty() && blank(s.back())) s.remove_suffix(1);
    return s;
}

}  // namespace

ManualTime read_manual_time(std::string_view text, int decimal_digits) {
    text = trimmed(text);
    if (text.empty()) return {std::nullopt, ManualTimeError::EMPTY};
    const ManualTime not_a_time{std::nullopt, ManualTimeError::NOT_A_TIME};
    const ManualTime over_a_day{std::nullopt, ManualTimeError::OVER_A_DAY};

    std::optional<std::int64_t> ms;
    if (const auto colon = text.find(':'); colon != std::string_view::npos) {
        const std::string_view minutes = text.substr(0, colon);
        if (minutes.empty() || !all_digits(minutes)) return not_a_time;
        const std::string_view seconds = text.substr(colon + 1);
        // A second colon, a sign or a blank: no time, whatever the digits.
        if (seconds.empty() || seconds.find_first_not_of("0123456789.") != std::string_view::npos ||
            seconds.find('.') != seconds.rfind('.'))
            return not_a_time;
        const auto mins = whole(minutes, MANUAL_TIME_MAX_MS / 60000);
        const auto secs = seconds_ms(seconds);
        if (!secs && seconds == ".") return not_a_time;
        // "1:99.99" is a slip, not 2:39.99.
        if (!secs || *secs >= 60000) return {std::nullopt, ManualTimeError::SECONDS_OVER_59};
        if (!mins) return over_a_day;
        ms = *mins * 60000 + *secs;
    } else if (text.find('.') != std::string_view::npos) {
        if (text.find_first_not_of("0123456789.") != std::string_view::npos || text.find('.') != text.rfind('.') ||
            text == ".")
            return not_a_time;
        ms = seconds_ms(text);
        if (!ms) return over_a_day;
    } else {
        if (!all_digits(text)) return not_a_time;
        // The last digits are the fraction: with two of them each unit is 10 ms.
        const std::int64_t unit_ms = decimal_digits == 3 ? 1 : 10;
        const auto units = whole(text, MANUAL_TIME_MAX_MS / unit_ms);
        if (!units) return over_a_day;
        ms = *units * unit_ms;
    }
    if (*ms > MANUAL_TIME_MAX_MS) return over_a_day;
    return {ms, ManualTimeError::NONE};
}

std::optional<std::int64_t> parse_manual_time(std::string_view text, int decimal_digits) {
    return read_manual_time(text, decimal_digits).ms;
}

}  // namespace korvane
