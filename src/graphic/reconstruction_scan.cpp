#include "graphic/reconstruction_scan.h"

#include <limits>

namespace korvane::scan {

std::string_view trim(std::string_view text) {
    std::size_t b = 0;
    std::size_t e = text.size();
    while (b < e && is_blank(text[b])) ++b;
    while (e > b && is_blank(text[e - 1])) --e;
    return text.substr(b, e - b);
}

std::string lower(std::string_view text) {
    std::string out(text);
    for (char& c : out) c = to_lower(c);
    return out;
}

bool contains(std::string_view text, std::string_view part) { return text.find(part) != std::string_view::npos; }

bool contains_ignoring_case(std::string_view text, std::string_view part) {
    return contains(lower(text), lower(part));
}

std::string_view strip_chars(std::string_view text, std::string_view chars) {
    const std::size_t b = text.find_first_not_of(chars);
    if (b == std::string_view::npos) return {};
    const std::size_t e = text.find_last_not_of(chars);
    return text.substr(b, e - b + 1);
}

std::vector<std::string_view> tokens(std::string_view text) {
    std::size_t count = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (!is_blank(text[i]) && (i == 0 || is_blank(text[i - 1]))) ++count;
    }
    std::vector<std::string_view> out;
    out.reserve(count);
    std::size_t pos = 0;
    while (pos < text.size()) {
        if (is_blank(text[pos])) {
            ++pos;
            continue;
        }
        std::size_t end = pos;
        while (end < text.size() && !is_blank(text[end])) ++end;
        out.push_back(text.substr(pos, end - pos));
        pos = end;
    }
    return out;
}

std::vector<std::string_view> split_lines(std::string_view text) {
    std::vector<std::string_view> out;
    std::size_t pos = 0;
    while (true) {
        const std::size_t nl = text.find('\n', pos);
        if (nl == std::string_view::npos) {
            out.push_back(text.substr(pos));
            return out;
        }
        out.push_back(text.substr(pos, nl - pos));
        pos = nl + 1;
    }
}

std::string_view before_comment(std::string_view line) {
    const std::size_t at = line.find("//");
    return at == std::string_view::npos ? line : line.substr(0, at);
}

std::string_view utf8_prefix(std::string_view text, std::size_t count) {
    std::size_t pos = 0;
    for (std::size_t n = 0; n < count && pos < text.size(); ++n) {
        ++pos;
        // Continuation bytes belong to the character before them.
        while (pos < text.size() && (static_cast<unsigned char>(text[pos]) & 0xC0) == 0x80) ++pos;
    }
    return text.substr(0, pos);
}

std::size_t digit_run(std::string_view text, std::size_t pos) {
    std::size_t n = 0;
    while (pos + n < text.size() && is_digit(text[pos + n])) ++n;
    return n;
}

namespace {

// Seconds below this many digits before the point always fit in int64
// milliseconds (10^15 s is 10^18 ms).
constexpr std::size_t MAX_SECONDS_DIGITS = 15;

// Milliseconds of an unsigned "digits[.digits]" text, rounded half up.
std::optional<std::int64_t> unsigned_seconds_to_ms(std::string_view text) {
    const std::size_t dot = text.find('.');
    const std::string_view whole = text.substr(0, dot);
    const std::string_view frac = dot == std::string_view::npos ? std::string_view{} : text.substr(dot + 1);
    if (whole.empty() && frac.empty()) return std::nullopt;
    if (digit_run(whole, 0) != whole.size() || digit_run(frac, 0) != frac.size()) return std::nullopt;
    const std::size_t lead = whole.find_first_not_of('0');
    const std::string_view significant = lead == std::string_view::npos ? std::string_view{} : whole.substr(lead);
    if (significant.size() > MAX_SECONDS_DIGITS) return std::nullopt;
    std::int64_t ms = 0;
    for (char c : significant) ms = ms * 10 + (c - '0');
    ms *= 1000;
    std::int64_t scale = 100;
    for (std::size_t i = 0; i < frac.size() && i < 3; ++i, scale /= 10) ms += (frac[i] - '0') * scale;
    if (frac.size() > 3 && frac[3] >= '5') ++ms;
    return ms;
}

}  // namespace

std::optional<std::int64_t> seconds_to_ms(std::string_view text, bool signed_ok) {
    bool negative = false;
    if (signed_ok && !text.empty() && text.front() == '-') {
        negative = true;
        text.remove_prefix(1);
    }
    const std::optional<std::int64_t> ms = unsigned_seconds_to_ms(text);
    if (!ms) return std::nullopt;
    return negative ? -*ms : *ms;
}

std::optional<std::int64_t> minutes_seconds_to_ms(std::string_view text) {
    const std::size_t colon = text.find(':');
    if (colon == std::string_view::npos) return std::nullopt;
    const std::string_view minutes = text.substr(0, colon);
    const std::string_view seconds = text.substr(colon + 1);
    if (minutes.empty() || digit_run(minutes, 0) != minutes.size()) return std::nullopt;
    // The seconds part must start with a digit ("1:.5" is not a time).
    if (seconds.empty() || !is_digit(seconds.front())) return std::nullopt;
    const std::optional<std::int64_t> sec_ms = unsigned_seconds_to_ms(seconds);
    const std::optional<std::int64_t> min_ms = unsigned_seconds_to_ms(minutes);
    if (!sec_ms || !min_ms) return std::nullopt;
    constexpr std::int64_t limit = std::numeric_limits<std::int64_t>::max();
    if (*min_ms > (limit - *sec_ms) / 60) return std::nullopt;
    return *min_ms * 60 + *sec_ms;
}

std::string normalized_integer(std::string_view text) {
    bool negative = false;
    if (!text.empty() && text.front() == '-') {
        negative = true;
        text.remove_prefix(1);
    }
    const std::size_t lead = text.find_first_not_of('0');
    if (lead == std::string_view::npos) return "0";
    std::string out = negative ? "-" : "";
    out += text.substr(lead);
    return out;
}

bool iso_date_at(std::string_view text, std::size_t pos) {
    if (pos + 10 > text.size()) return false;
    for (std::size_t i = 0; i < 10; ++i) {
        const char c = text[pos + i];
        if ((i == 4 || i == 7) ? c != '-' : !is_digit(c)) return false;
    }
    return true;
}

std::optional<std::size_t> find_iso_date(std::string_view text) {
    for (std::size_t dash = text.find('-', 4); dash != std::string_view::npos; dash = text.find('-', dash + 1)) {
        if (iso_date_at(text, dash - 4)) return dash - 4;
    }
    return std::nullopt;
}

}  // namespace korvane::scan
