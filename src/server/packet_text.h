#pragma once

#include "protocol/online_packet.h"

#include <QString>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>

namespace korvane {

// The characters of UTF-8 text, as the length limits of names and messages count them.
inline std::size_t code_points(std::string_view text) {
    return static_cast<std::size_t>(std::count_if(
        text.begin(), text.end(), [](char ch) { return (static_cast<unsigned char>(ch) & 0xC0) != 0x80; }));
}

// Without blanks at either end, as Qt sees blanks (Unicode white space included).
inline std::string trimmed(const std::string& text) { return QString::fromStdString(text).trimmed().toStdString(); }

// A whole number of the payload (a time in milliseconds, a version), or nothing when it is
// absent, of another type or beyond what a whole number of milliseconds can be.
inline std::optional<std::int64_t> payload_whole(const OnlinePayload& p, std::string_view key) {
    const auto it = p.find(key);
    if (it == p.end()) return std::nullopt;
    if (it->is_number_unsigned()) {
        const auto u = it->get<std::uint64_t>();
        if (u > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) return std::nullopt;
        return static_cast<std::int64_t>(u);
    }
    if (it->is_number_integer()) return it->get<std::int64_t>();
    if (it->is_number_float()) {
        const double v = it->get<double>();
        if (std::isfinite(v) && std::fabs(v) < 9e15) return static_cast<std::int64_t>(std::llround(v));
    }
    return std::nullopt;
}

}  // namespace korvane
