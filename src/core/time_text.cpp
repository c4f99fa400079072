/*
 * Formats milliseconds in two steps: the public functions reduce the magnitude to whole
 * hundredths, one by truncating and the other by rounding, and with_sign lays the digits out. The
 * sign travels separately, so both work on unsigned values.
 */
#include "core/time_text.h"

namespace korvane {

namespace {

// Keeps just the last two digits, so callers pass values below 100.
std::string two_digits_of(std::uint64_t v) {
    return {static_cast<char>('0' + v / 10 % 10), static_cast<char>('0' + v % 10)};
}

// Magnitude without overflow for the most negative value.
std::uint64_t magnitude_of(std::int64_t ms) {
    // Adding 1 before negating keeps the signed step in range; the 1 is given back after the cast.
    // For -1500 this is 1499 + 1.
    return ms < 0 ? static_cast<std::uint64_t>(-(ms + 1)) + 1 : static_cast<std::uint64_t>(ms);
}

// The sign depends on the reduced value: -4 ms truncates to 0 hundredths and reads "0.00". Minutes
// are not split into hours, so one hour reads "60:00.00".
std::string with_sign(bool negative, std::uint64_t hundredths) {
    std::string text = negative && hundredths > 0 ? "-" : "";
    if (hundredths < 6000) {
        text += std::to_string(hundredths / 100) + "." + two_digits_of(hundredths % 100);
    } else {
        // For 6543 hundredths the quotient is 1 and the rest 543, giving "1:05.43".
        const std::uint64_t rest = hundredths % 6000;
        text += std::to_string(hundredths / 6000) + ":" + two_digits_of(rest / 100) + "." + two_digits_of(rest % 100);
    }
    return text;
}

}  // namespace

std::string single_time_text(std::int64_t ms) { return with_sign(ms < 0, magnitude_of(ms) / 10); }

// Rounding comes before the choice of form, so 59995 ms becomes 6000 hundredths and reads
// "1:00.00", while single_time_text gives "59.99". Working on the magnitude rounds halves away
// from zero: -1505 ms reads "-1.51".
std::string average_time_text(std::int64_t ms) { return with_sign(ms < 0, (magnitude_of(ms) + 5) / 10); }

}  // namespace korvane
