#include "storage/solve_csv.h"

#include <cmath>
#include <cstring>
#include <cstdio>
#include <ctime>

namespace korvane {

namespace {

bool is_space(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v'; }
bool is_digit(char c) { return c >= '0' && c <= '9'; }

std::string lower_ascii(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

constexpr std::string_view UTF8_BOM = "\xEF\xBB\xBF";

// Reads 1..max_digits digits at pos into value; false when there are none.
bool read_number(std::string_view text, std::size_t& pos, int min_digits, int max_digits, long& value) {
    int n = 0;
    value = 0;
    while (pos < text.size() && n < max_digits && is_digit(text[pos])) {
        value = value * 10 + (text[pos] - '0');
        ++pos;
        ++n;
    }
    return n >= min_digits;
}

// Matches the whole text against a strptime-like pattern of %Y %m %d %H %M %S %f
// and literal characters. Fills tm and the fraction in seconds.
bool match_date(std::string_view text, std::string_view pattern, std::tm& tm, double& fraction) {
    std::size_t pos = 0;
    fraction = 0.0;
    for (std::size_t p = 0; p < pattern.size(); ++p) {
        if (pattern[p] != '%') {
            if (pos >= text.size() || text[pos] != pattern[p]) return false;
            ++pos;
            continue;
        }
        const char field = pattern[++p];
        long v = 0;
        const std::size_t start = pos;
        switch (field) {
        case 'Y':
            if (!read_number(text, pos, 4, 4, v)) return false;
            tm.tm_year = static_cast<int>(v) - 1900;
            break;
        case 'm':
            if (!read_number(text, pos, 1, 2, v)) return false;
            tm.tm_mon = static_cast<int>(v) - 1;
            break;
        case 'd':
            if (!read_number(text, pos, 1, 2, v)) return false;
            tm.tm_mday = static_cast<int>(v);
            break;
        case 'H':
            if (!read_number(text, pos, 1, 2, v)) return false;
            tm.tm_hour = static_cast<int>(v);
            break;
        case 'M':
            if (!read_number(text, pos, 1, 2, v)) return false;
            tm.tm_min = static_cast<int>(v);
            break;
        case 'S':
            if (!read_number(text, pos, 1, 2, v)) return false;
            tm.tm_sec = static_cast<int>(v);
            break;
        case 'f':
            if (!read_number(text, pos, 1, 6, v)) return false;
            fraction = static_cast<double>(v) / std::pow(10.0, static_cast<double>(pos - start));
            break;
        default:
            return false;
        }
    }
    return pos == text.size();
}

}  // namespace

std::string csv_trim(std::string_view text) {
    std::size_t b = 0;
    std::size_t e = text.size();
    while (b < e && is_space(text[b])) ++b;
    while (e > b && is_space(text[e - 1])) --e;
    return std::string(text.substr(b, e - b));
}

// ---- Export ----

std::string csv_field(std::string_view text, char separator) {
    if (text.find_first_of(std::string{separator, '"', '\n', '\r'}) == std::string_view::npos) return std::string(text);
    std::string out = "\"";
    for (char c : text) {
        if (c == '"') out += '"';
        out += c;
    }
    out += '"';
    return out;
}

std::string csv_time_text(const SolveData& solve) {
    switch (solve.penalty) {
    case Penalty::DNF:
        return "DNF(" + format_ms_3dp(solve.time_ms) + ")";
    case Penalty::PLUS_2:
        return format_ms_3dp(solve.time_ms + 2000) + "+";
    case Penalty::NONE:
        break;
    }
    return format_ms_3dp(solve.time_ms);
}

std::string csv_puzzle_name(CubeSizeCode cube_size) {
    switch (cube_size) {
    case -1:
        return "Square-1";
    case -2:
        return "Skewb";
    case -3:
        return "Pyraminx";
    default:
        return std::to_string(cube_size) + "x" + std::to_string(cube_size);
    }
}

std::string csv_comment(const std::string& session_name, CubeSizeCode cube_size) {
    std::string out;
    if (!session_name.empty()) out.append("[").append(session_name).append("]");
    out.append("[").append(csv_puzzle_name(cube_size)).append("]");
    return out;
}

std::string csv_local_date(double timestamp) {
    const auto seconds = static_cast<std::time_t>(std::floor(timestamp));
    std::tm tm{};
    localtime_r(&seconds, &tm);
    char buf[64];
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d:%02d", tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday,
                  tm.tm_hour, tm.tm_min, tm.tm_sec);
    return buf;
}

namespace {

// A plain loop: find_first_of looked each character up in the set by a call.
bool needs_quotes(std::string_view text) {
    for (const char c : text)
        if (c == ';' || c == '"' || c == '\n' || c == '\r') return true;
    return false;
}

// Writers into room the caller has made: each returns the end of what it wrote.
char* put(char* at, std::string_view text) {
    std::memcpy(at, text.data(), text.size());
    return at + text.size();
}

char* put_digits(char* at, std::uint64_t value, int min_width = 1) {
    char buf[24];
    int n = 0;
    do {
        buf[n++] = static_cast<char>('0' + value % 10);
        value /= 10;
    } while (value != 0);
    for (int i = n; i < min_width; ++i) *at++ = '0';
    while (n > 0) *at++ = buf[--n];
    return at;
}

char* put_two(char* at, unsigned value) {
    at[0] = static_cast<char>('0' + value / 10);
    at[1] = static_cast<char>('0' + value % 10);
    return at + 2;
}

char* put_ms_3dp(char* at, std::int64_t ms) {
    const bool negative = ms < 0;
    const std::uint64_t a = negative ? 0ULL - static_cast<std::uint64_t>(ms) : static_cast<std::uint64_t>(ms);
    if (negative) *at++ = '-';
    at = put_digits(at, a / 1000);
    *at++ = '.';
    return put_digits(at, a % 1000, 3);
}

// The field quoted (quotes doubled) when it needs it; at most 2 * size + 2 bytes.
char* put_field(char* at, std::string_view text) {
    if (!needs_quotes(text)) return put(at, text);
    *at++ = '"';
    for (const char c : text) {
        if (c == '"') *at++ = '"';
        *at++ = c;
    }
    *at++ = '"';
    return at;
}

// The proleptic Gregorian date of a day counted from 1970-01-01, by integer
// arithmetic (as gmtime gives it, without its per-call work).
void civil_from_days(std::int64_t days, std::int64_t& year, unsigned& month, unsigned& day) {
    days += 719468;
    const std::int64_t era = (days >= 0 ? days : days - 146096) / 146097;
    const auto doe = static_cast<unsigned>(days - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    day = doy - (153 * mp + 2) / 5 + 1;
    month = mp < 10 ? mp + 3 : mp - 9;
    year = static_cast<std::int64_t>(yoe) + era * 400 + (month <= 2);
}

// Room for everything of a row but its two texts (at most twice their size
// once quoted): the longest number, time, puzzle name and date fit.
constexpr std::size_t ROW_FIXED_BYTES = 256;

}  // namespace

char* CsvDateWriter::put(char* at, double timestamp) {
    const auto seconds = static_cast<std::time_t>(std::floor(timestamp));
    const std::int64_t s = seconds;
    const std::int64_t hour = s - ((s % 3600) + 3600) % 3600;
    if (!_known || hour != _hour) {
        _known = true;
        _hour = hour;
        _steady = false;
        const auto first = static_cast<std::time_t>(hour);
        const auto last = static_cast<std::time_t>(hour + 3599);
        std::tm a{};
        std::tm b{};
        if (localtime_r(&first, &a) && localtime_r(&last, &b) && a.tm_gmtoff == b.tm_gmtoff) {
            _steady = true;
            _offset = a.tm_gmtoff;
        }
    }
    if (_steady) {
        const std::int64_t local = s + _offset;
        const std::int64_t day = local >= 0 ? local / 86400 : -((-local + 86399) / 86400);
        if (!_day_known || day != _day) {
            _day_known = true;
            _day = day;
            std::int64_t year = 0;
            unsigned month = 0;
            unsigned mday = 0;
            civil_from_days(day, year, month, mday);
            _day_writable = year >= 0 && year <= 9999;
            if (_day_writable) {
                char* d = put_digits(_day_text, static_cast<std::uint64_t>(year), 4);
                *d++ = '-';
                d = put_two(d, month);
                *d++ = '-';
                d = put_two(d, mday);
                *d = ' ';
            }
        }
        if (_day_writable) {
            const auto second_of_day = static_cast<unsigned>(local - day * 86400);
            at = korvane::put(at, std::string_view(_day_text, sizeof _day_text));
            at = put_two(at, second_of_day / 3600);
            *at++ = ':';
            at = put_two(at, second_of_day / 60 % 60);
            *at++ = ':';
            return put_two(at, second_of_day % 60);
        }
    }
    return korvane::put(at, csv_local_date(timestamp));
}

void CsvDateWriter::append(std::string& out, double timestamp) {
    const std::size_t at = out.size();
    out.resize(at + 64);
    out.resize(static_cast<std::size_t>(put(out.data() + at, timestamp) - out.data()));
}

void append_csv_row(std::string& out, std::int64_t number, std::int64_t time_ms, Penalty penalty,
                    std::string_view scramble, std::string_view session_name, CubeSizeCode cube_size,
                    double timestamp, CsvDateWriter& dates) {
    // The row is written into room made once, not appended character by
    // character: a million rows spent most of their time in the appends.
    const std::size_t start = out.size();
    out.resize(start + ROW_FIXED_BYTES + 2 * (session_name.size() + scramble.size()));
    char* at = out.data() + start;
    if (number < 0) {
        *at++ = '-';
        at = put_digits(at, 0ULL - static_cast<std::uint64_t>(number));
    } else {
        at = put_digits(at, static_cast<std::uint64_t>(number));
    }
    *at++ = ';';
    // The time text holds no character that needs quotes.
    if (penalty == Penalty::DNF) {
        at = put(at, "DNF(");
        at = put_ms_3dp(at, time_ms);
        *at++ = ')';
    } else if (penalty == Penalty::PLUS_2) {
        at = put_ms_3dp(at, time_ms + 2000);
        *at++ = '+';
    } else {
        at = put_ms_3dp(at, time_ms);
    }
    *at++ = ';';
    if (needs_quotes(session_name)) {
        at = put_field(at, csv_comment(std::string(session_name), cube_size));
    } else {
        if (!session_name.empty()) {
            *at++ = '[';
            at = put(at, session_name);
            *at++ = ']';
        }
        *at++ = '[';
        switch (cube_size) {
        case -1: at = put(at, "Square-1"); break;
        case -2: at = put(at, "Skewb"); break;
        case -3: at = put(at, "Pyraminx"); break;
        default:
            if (cube_size < 0) *at++ = '-';
            const std::uint64_t n = cube_size < 0 ? 0ULL - static_cast<std::uint64_t>(static_cast<std::int64_t>(cube_size))
                                                  : static_cast<std::uint64_t>(cube_size);
            at = put_digits(at, n);
            *at++ = 'x';
            if (cube_size < 0) *at++ = '-';
            at = put_digits(at, n);
            break;
        }
        *at++ = ']';
    }
    *at++ = ';';
    at = put_field(at, scramble);
    *at++ = ';';
    at = dates.put(at, timestamp);
    *at++ = ';';
    if (penalty == Penalty::DNF)
        at = put(at, "DNF");
    else if (penalty == Penalty::PLUS_2)
        at = put(at, "+2");
    at = put(at, "\r\n");
    out.resize(static_cast<std::size_t>(at - out.data()));
}

std::string csv_row(std::int64_t number, const SolveData& solve) {
    std::string row;
    CsvDateWriter dates;
    append_csv_row(row, number, solve.time_ms, solve.penalty, solve.scramble, solve.session_name, solve.cube_size,
                   solve.timestamp, dates);
    return row;
}

// ---- Import ----

char csv_separator(std::string_view text) {
    const std::string_view first_line = text.substr(0, text.find('\n'));
    return first_line.find(';') != std::string_view::npos ? ';' : ',';
}

bool CsvRowReader::next(CsvTextRow& out) {
    out.cells.clear();
    out.unclosed_quote = false;
    if (_at >= _text.size()) return false;
    out.line = _line;
    out.start = _at;
    std::string cell;
    bool quoted = false;
    bool row_open = false;  // anything read since the last row end
    while (_at < _text.size()) {
        const char c = _text[_at++];
        if (quoted) {
            if (c == '"') {
                if (_at < _text.size() && _text[_at] == '"') {
                    cell += '"';
                    ++_at;
                } else {
                    quoted = false;
                }
            } else {
                // A line break inside quotes belongs to the cell, but it still
                // moves the line count on, so later rows keep their file lines.
                if (c == '\n' || (c == '\r' && !(_at < _text.size() && _text[_at] == '\n'))) ++_line;
                cell += c;
            }
            continue;
        }
        if (c == '"') {
            quoted = true;
            row_open = true;
        } else if (c == _separator) {
            out.cells.push_back(std::move(cell));
            cell.clear();
            row_open = true;
        } else if (c == '\n' || c == '\r') {
            if (c == '\r' && _at < _text.size() && _text[_at] == '\n') ++_at;
            ++_line;
            if (row_open || !cell.empty()) out.cells.push_back(std::move(cell));
            return true;
        } else {
            cell += c;
            row_open = true;
        }
    }
    out.unclosed_quote = quoted;
    if (row_open || !cell.empty()) out.cells.push_back(std::move(cell));
    return true;
}

std::vector<std::vector<std::string>> parse_csv(std::string_view text, char separator) {
    std::vector<std::vector<std::string>> rows;
    CsvRowReader reader(text, separator);
    CsvTextRow row;
    while (reader.next(row)) rows.push_back(std::move(row.cells));
    return rows;
}

CsvColumns csv_columns(const std::vector<std::string>& header) {
    CsvColumns cols;
    for (std::size_t i = 0; i < header.size(); ++i) {
        std::string_view raw = header[i];
        if (i == 0 && raw.substr(0, UTF8_BOM.size()) == UTF8_BOM) raw.remove_prefix(UTF8_BOM.size());
        const std::string name = lower_ascii(csv_trim(raw));
        const int pos = static_cast<int>(i);
        if (name == "no." || name == "no" || name == "id" || name == "#")
            cols.number = pos;
        else if (name == "time" || name == "タイム")
            cols.time = pos;
        else if (name == "comment" || name == "コメント")
            cols.comment = pos;
        else if (name == "scramble" || name == "スクランブル")
            cols.scramble = pos;
        else if (name == "date" || name == "datetime" || name == "日時")
            cols.date = pos;
        else if (name == "p." || name == "penalty" || name == "status" || name == "ペナルティ")
            cols.penalty = pos;
    }
    return cols;
}

bool csv_header_names_date(const std::vector<std::string>& header) {
    for (std::size_t i = 0; i < header.size(); ++i) {
        std::string_view raw = header[i];
        if (i == 0 && raw.substr(0, UTF8_BOM.size()) == UTF8_BOM) raw.remove_prefix(UTF8_BOM.size());
        const std::string name = lower_ascii(csv_trim(raw));
        if (name == "date" || name == "datetime" || name == "日時") return true;
    }
    return false;
}

// 12 digits of whole seconds: more than any solve, and what seconds_text_ms reads.
constexpr std::int64_t MAX_SECONDS_TEXT_MS = 1'000'000'000'000'000;

std::optional<std::int64_t> seconds_text_ms(std::string_view text) {
    std::size_t pos = 0;
    std::int64_t whole = 0;
    int whole_digits = 0;
    while (pos < text.size() && is_digit(text[pos])) {
        if (++whole_digits > 12) return std::nullopt;  // beyond any time
        whole = whole * 10 + (text[pos] - '0');
        ++pos;
    }
    std::int64_t millis = 0;
    int frac_digits = 0;
    if (pos < text.size() && text[pos] == '.') {
        ++pos;
        while (pos < text.size() && is_digit(text[pos])) {
            if (frac_digits < 3) millis = millis * 10 + (text[pos] - '0');
            ++frac_digits;
            ++pos;
        }
    }
    if (pos != text.size() || whole_digits + frac_digits == 0) return std::nullopt;
    for (int d = std::min(frac_digits, 3); d < 3; ++d) millis *= 10;
    return whole * 1000 + millis;
}

std::optional<std::int64_t> clock_text_ms(std::string_view text) {
    const std::size_t colon = text.find(':');
    if (colon == std::string_view::npos) return seconds_text_ms(text);
    const std::string minutes_text = csv_trim(text.substr(0, colon));
    if (minutes_text.empty() || minutes_text.size() > 9) return std::nullopt;
    std::int64_t minutes = 0;
    for (char c : minutes_text) {
        if (!is_digit(c)) return std::nullopt;
        minutes = minutes * 10 + (c - '0');
    }
    const auto seconds = seconds_text_ms(csv_trim(text.substr(colon + 1)));
    if (!seconds) return std::nullopt;
    // The export writes whole seconds only, so minutes may not carry a time past what a
    // seconds text can hold: such a time would be exported as a text no import reads.
    const std::int64_t total = minutes * 60000 + *seconds;
    if (total >= MAX_SECONDS_TEXT_MS) return std::nullopt;
    return total;
}

std::optional<CsvTime> csv_parse_time(std::string_view raw) {
    const std::string text = csv_trim(raw);
    const std::string lower = lower_ascii(text);
    if (lower.rfind("dnf", 0) == 0) {
        std::string rest;
        for (std::size_t i = 0; i < lower.size(); ++i) {
            if (lower.compare(i, 3, "dnf") == 0) {
                i += 2;
            } else if (text[i] != '(' && text[i] != ')') {
                rest += text[i];
            }
        }
        rest = csv_trim(rest);
        if (rest.empty()) return CsvTime{0, Penalty::DNF};
        const auto ms = clock_text_ms(rest);
        if (!ms) return std::nullopt;
        return CsvTime{*ms, Penalty::DNF};
    }
    if (!text.empty() && text.back() == '+') {
        const auto final_ms = clock_text_ms(csv_trim(std::string_view(text).substr(0, text.size() - 1)));
        if (!final_ms) return std::nullopt;
        return CsvTime{std::max<std::int64_t>(0, *final_ms - 2000), Penalty::PLUS_2};
    }
    const auto ms = clock_text_ms(text);
    if (!ms) return std::nullopt;
    return CsvTime{*ms, Penalty::NONE};
}

std::optional<double> csv_parse_date(std::string_view raw) {
    const std::string text = csv_trim(raw);
    for (const char* pattern : {"%Y-%m-%d %H:%M:%S", "%Y-%m-%d %H:%M:%S.%f", "%Y/%m/%d %H:%M:%S", "%Y-%m-%d %H:%M"}) {
        std::tm tm{};
        double fraction = 0;
        if (!match_date(text, pattern, tm, fraction)) continue;
        std::tm normalised = tm;
        normalised.tm_isdst = -1;
        const std::time_t t = std::mktime(&normalised);
        // mktime rolls impossible dates (Feb 30, 25:00) over; such a text is no date.
        if (t == static_cast<std::time_t>(-1) || normalised.tm_year != tm.tm_year || normalised.tm_mon != tm.tm_mon ||
            normalised.tm_mday != tm.tm_mday || normalised.tm_min != tm.tm_min || normalised.tm_sec != tm.tm_sec)
            continue;
        return static_cast<double>(t) + fraction;
    }
    return std::nullopt;
}

CsvLineSpan csv_filled_lines(std::string_view text, std::size_t from, int first_line) {
    CsvLineSpan span;
    int line = first_line;
    bool filled = false;
    // Line ends as the row reader counts them: CR LF, LF, or a CR alone.
    for (std::size_t i = from; i <= text.size(); ++i) {
        const bool end = i == text.size();
        const char c = end ? '\n' : text[i];
        if (c == '\n' || c == '\r') {
            if (filled) {
                ++span.lines;
                span.last_line = line;
            }
            if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
            ++line;
            filled = false;
        } else if (!is_space(c)) {
            filled = true;
        }
    }
    return span;
}

namespace {

// Whether text is a puzzle name as csv_puzzle_name writes it.
bool is_csv_puzzle_name(std::string_view text) {
    if (text == "Square-1" || text == "Skewb" || text == "Pyraminx") return true;
    const std::size_t x = text.find('x');
    if (x == 0 || x == std::string_view::npos || text.size() != 2 * x + 1) return false;
    for (std::size_t i = 0; i < x; ++i)
        if (!is_digit(text[i])) return false;
    return text.substr(0, x) == text.substr(x + 1);
}

}  // namespace

bool csv_comment_is_tag_only(std::string_view comment) {
    const std::string text = csv_trim(comment);
    if (text.empty()) return true;
    if (text.back() != ']') return false;
    const std::size_t open = text.rfind('[');
    if (open == std::string::npos || !is_csv_puzzle_name(std::string_view(text).substr(open + 1, text.size() - open - 2)))
        return false;
    // Before the puzzle: nothing, or one bracketed session name.
    const std::string_view session = std::string_view(text).substr(0, open);
    return session.empty() || (session.size() >= 2 && session.front() == '[' && session.back() == ']');
}

CubeSizeCode csv_cube_size(std::string_view comment) {
    const std::string lower = lower_ascii(comment);
    if (comment.find("Square-1") != std::string_view::npos || lower.find("square1") != std::string::npos) return -1;
    if (lower.find("skewb") != std::string::npos) return -2;
    if (lower.find("pyraminx") != std::string::npos) return -3;
    // The first "NxN" with the same digits on both sides, as a regex search for
    // (\d+)x\1 finds it: the leftmost start, the longest run there first.
    for (std::size_t start = 0; start < comment.size(); ++start) {
        std::size_t run = 0;
        while (start + run < comment.size() && is_digit(comment[start + run])) ++run;
        for (std::size_t len = run; len > 0; --len) {
            const std::size_t x = start + len;
            if (x < comment.size() && comment[x] == 'x' && comment.substr(x + 1, len) == comment.substr(start, len)) {
                if (len > 9) return 3;  // no such puzzle; keeps the number in range
                const int n = std::stoi(std::string(comment.substr(start, len)));
                return n == 0 ? 3 : n;
            }
        }
    }
    return 3;
}

}  // namespace korvane
