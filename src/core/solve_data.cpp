/*
 * Applies a solve's penalty to its raw time and writes the result as text. display_text asks
 * final_time_ms for the penalised time, then has format_ms_3dp write it, so the stored time_ms
 * stays raw throughout.
 */
#include "core/solve_data.h"

#include <cstdio>

namespace korvane {

const char* penalty_text(Penalty penalty) {
    switch (penalty) {
    case Penalty::PLUS_2:
        return "+2";
    case Penalty::DNF:
        return "DNF";
    case Penalty::NONE:
        break;
    }
    // NONE leaves the switch by its break and ends here, as would a value outside the enumeration.
    return "OK";
}

// Integers other than 1 and 2, negative ones included, become NONE instead of being rejected.
Penalty penalty_from_int(long long code) {
    if (code == 1) return Penalty::PLUS_2;
    if (code == 2) return Penalty::DNF;
    return Penalty::NONE;
}

std::optional<std::int64_t> SolveData::final_time_ms() const {
    if (penalty == Penalty::DNF) return std::nullopt;
    if (penalty == Penalty::PLUS_2) return time_ms + 2000;
    return time_ms;
}

std::string format_ms_3dp(std::int64_t ms) {
    const bool negative = ms < 0;
    // Negating in unsigned arithmetic is defined even for the most negative value, whose magnitude
    // does not fit a signed 64-bit integer.
    const std::uint64_t a = negative ? 0ULL - static_cast<std::uint64_t>(ms) : static_cast<std::uint64_t>(ms);
    char buf[40];
    // The sign is written separately because a / 1000 can be zero: -5 ms gives "-0.005". The
    // remainder is padded to three digits, so 12045 gives "12.045".
    std::snprintf(buf, sizeof buf, "%s%llu.%03llu", negative ? "-" : "",
                  static_cast<unsigned long long>(a / 1000), static_cast<unsigned long long>(a % 1000));
    return buf;
}

std::string SolveData::display_text() const {
    const auto final_ms = final_time_ms();
    if (!final_ms) return "DNF";
    std::string text = format_ms_3dp(*final_ms);
    // The mark follows a time that already includes the two seconds: a raw 12345 ms shows as
    // "14.345+".
    if (penalty == Penalty::PLUS_2) text += '+';
    return text;
}

}  // namespace korvane
