#pragma once

#include <string>
#include <string_view>

namespace korvane {

// How the battle server reads the names of its accounts (user ids and display names), so
// that one name cannot pass itself off as another in the lobby, the chat or a friend list.
// Every operation takes and gives UTF-8; a byte sequence that is not UTF-8 reads as U+FFFD.
// Safe on any thread.

// The name in Unicode normalisation form C: "café" typed with a combining accent and with
// the precomposed letter become one text.
std::string nfc_name(std::string_view text);

// Whether the text holds a character that shows nothing or moves the text around it:
// controls (C0, C1, DEL), format characters (zero-width joiners and spaces, bidi marks and
// overrides), line and paragraph separators, other default-ignorable characters, any space
// other than U+0020, private-use, unassigned and surrogate code points.
bool has_hidden_characters(std::string_view text);

// The key under which two names that look alike compare equal: the confusable skeleton of
// the case-folded NFC text ("\u0430lice" with a Cyrillic a and "Alice" have one skeleton).
// Stored beside each name, so it changes only with the Unicode data of the library.
std::string name_skeleton(std::string_view text);

// The version of the look-alike data that name_skeleton() uses; stored skeletons made with
// another one are made again.
std::string name_skeleton_version();

}  // namespace korvane
