#include "storage/log_name_text.h"

#include "storage/sql_columns.h"

namespace korvane {

namespace {

bool is_hex(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

}  // namespace

std::string log_seconds_text(std::int64_t ms) {
    const bool negative = ms < 0;
    const std::uint64_t magnitude = negative ? 0 - static_cast<std::uint64_t>(ms) : static_cast<std::uint64_t>(ms);
    // Cut, not rounded: a log's name says what its clock showed, never a time the solve
    // did not reach.
    const std::uint64_t centis = magnitude / 10;
    const std::uint64_t fraction = centis % 100;
    std::string out = negative && centis != 0 ? "-" : "";
    out += std::to_string(centis / 100);
    out += '.';
    out += static_cast<char>('0' + fraction / 10);
    out += static_cast<char>('0' + fraction % 10);
    out += 's';
    return out;
}

bool append_clean_log_name_part(std::string& out, std::string_view text) {
    static constexpr std::string_view MARK = "color:";
    const std::size_t start = out.size();
    std::size_t i = 0;
    while (i < text.size()) {
        // The text up to the next mark is kept in one piece: the session tree
        // cleans every log's name at each rebuild, and few names hold a mark.
        const std::size_t mark = text.find(MARK, i);
        if (mark == std::string_view::npos) {
            out.append(text.substr(i));
            break;
        }
        out.append(text.substr(i, mark - i));
        std::size_t j = mark + MARK.size();
        while (j < text.size() && is_blank(text[j])) ++j;
        if (j < text.size() && text[j] == '#') {
            std::size_t digits = 0;
            while (digits < 6 && j + 1 + digits < text.size() && is_hex(text[j + 1 + digits])) ++digits;
            if (digits >= 3) {
                i = j + 1 + digits;
                continue;
            }
        }
        // Not a colour mark: its first letter is kept, and the search goes on after it.
        out += text[mark];
        i = mark + 1;
    }
    std::string_view s = trimmed(std::string_view(out).substr(start));
    if (!s.empty() && s.back() == '-') {
        s.remove_suffix(1);
        s = trimmed(s);
    }
    if (s.empty()) {
        out.resize(start);
        return false;
    }
    // The kept part is a view into `out`: its place is taken before `out` changes.
    const std::size_t from = static_cast<std::size_t>(s.data() - out.data());
    const std::size_t kept = s.size();
    out.erase(start, from - start);
    out.resize(start + kept);
    return true;
}

std::string clean_log_name_part(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    append_clean_log_name_part(out, text);
    return out;
}

}  // namespace korvane
