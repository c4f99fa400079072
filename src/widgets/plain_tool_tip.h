#pragma once

#include <QString>

namespace korvane {

// A tool tip that shows text literally, markup included. Qt takes a tool tip that looks
// like markup for rich text, so outside text (names from the server) goes in escaped,
// inside an explicit rich-text frame.
QString plain_tool_tip(const QString& text);

}  // namespace korvane
