#pragma once

// Range-checked conversions of numbers read from files. Converting a floating value that
// does not fit the target type is undefined behaviour in C++, and an unsigned JSON number
// above INT64_MAX would wrap, so every reader of outside numbers goes through these and
// gets nothing instead.

#include <cmath>
#include <cstdint>
#include <optional>

namespace korvane {

// d cut towards zero, when the result fits in int64 (finite and within [-2^63, 2^63)).
inline std::optional<std::int64_t> whole_number_of(double d) {
    if (!std::isfinite(d)) return std::nullopt;
    const double t = std::trunc(d);
    // -2^63 is exact in a double; 2^63 is the first value past INT64_MAX.
    if (t < -9223372036854775808.0 || t >= 9223372036854775808.0) return std::nullopt;
    return static_cast<std::int64_t>(t);
}

// A JSON number as a whole int64: an integer as it is, a floating value cut towards zero;
// nothing for a value out of range or for anything that is no number. Works for every
// nlohmann JSON type.
template <typename Json>
std::optional<std::int64_t> json_whole_number(const Json& v) {
    if (v.is_number_unsigned()) {
        const auto u = v.template get<std::uint64_t>();
        if (u > static_cast<std::uint64_t>(INT64_MAX)) return std::nullopt;
        return static_cast<std::int64_t>(u);
    }
    if (v.is_number_integer()) return v.template get<std::int64_t>();
    if (v.is_number_float()) return whole_number_of(v.template get<double>());
    return std::nullopt;
}

// The same, only when the value lies within [min, max].
template <typename Json>
std::optional<int> json_int_within(const Json& v, int min, int max) {
    const auto n = json_whole_number(v);
    if (!n || *n < min || *n > max) return std::nullopt;
    return static_cast<int>(*n);
}

}  // namespace korvane
