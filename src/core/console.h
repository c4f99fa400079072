#pragma once

#include <QString>

#include <string_view>

namespace korvane {

// Writes one whole line to standard output and flushes it at once. Lines of
// several threads never interleave.
void console_line(std::string_view line);
void console_line(const QString& line);

}  // namespace korvane
