#pragma once

#include <QString>

#include <algorithm>
#include <cstddef>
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

}  // namespace korvane
