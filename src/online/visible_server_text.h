#pragma once

#include <QString>

#include <string_view>

namespace korvane {

// Text from a server as this client shows it: without the characters that servers refuse
// in texts that others read (controls, line breaks, bidirectional overrides, zero-width and
// other invisible characters), line breaks and tabs as blanks. Any server may send
// anything, so every name, room name, comment, chat line, announcement and reason passes
// here before a label, list or chat view shows it; emoji sequences stay whole.
QString visible_server_text(std::string_view utf8);
QString visible_server_text(const QString& text);

}  // namespace korvane
