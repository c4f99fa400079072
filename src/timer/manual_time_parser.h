#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace korvane {

// The longest time a typed entry may hold: a day. Longer entries are typing slips.
inline constexpr std::int64_t MANUAL_TIME_MAX_MS = 24LL * 60 * 60 * 1000;

// Why a typed text gave no time.
enum class ManualTimeError {
    NONE,
    EMPTY,
    NOT_A_TIME,         // not one of the forms below
    SECONDS_OVER_59,    // "1:99.99": after a colon the seconds must be below 60
    OVER_A_DAY,         // above MANUAL_TIME_MAX_MS
};

struct ManualTime {
    std::optional<std::int64_t> ms;
    ManualTimeError error = ManualTimeError::NONE;
};

// A typed solve time in whole milliseconds, or why the text is not a time.
// Accepted forms (surrounding blanks ignored):
//   "1:30.55"  whole minutes, a colon, decimal seconds below 60
//   "12.3"     decimal seconds
//   "355"      digits whose last `decimal_digits` (2, or 3) are the fraction: 3.55 s
// Digits beyond the third decimal are cut off. Signs, exponents, several points or colons,
// and times above MANUAL_TIME_MAX_MS give nothing. Zero is a value; refusing it is the caller's.
ManualTime read_manual_time(std::string_view text, int decimal_digits = 2);
// The time alone.
std::optional<std::int64_t> parse_manual_time(std::string_view text, int decimal_digits = 2);

}  // namespace korvane
