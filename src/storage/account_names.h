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

// The same rule for texts that other users read but that name nobody (chat lines, room names
// and comments, announcements): what has_hidden_characters() finds, except where it belongs
// to what the text shows. Kept: a zero-width joiner between two emoji (a family, a rainbow
// flag), one variation selector after a visible character (the emoji form of a heart), the
// tags of a subdivision flag, a zero-width (non-)joiner between letters of a script that
// joins its letters (Persian, Hindi), and the ideographic space.
bool has_hidden_text_characters(std::string_view text);

// The text as it may be shown: what has_hidden_text_characters() refuses is taken out, and
// line breaks, tabs and other spaces become one blank each, so that a line from elsewhere
// can neither start a line of its own nor turn the text around it. Bytes that are not UTF-8
// become U+FFFD.
std::string visible_text(std::string_view text);

// The key under which two names that look alike compare equal, without regard to case:
// the confusable skeleton of the case-folded text ("\u0430lice" with a Cyrillic a and
// "Alice" have one skeleton). Before it, compatibility forms are folded (NFKC: full-width
// "\uFF41lice" is "alice") and combining marks that compose with nothing are dropped ("3"
// with an acute accent is "3"); an accent that is part of a letter ("caf\u00e9") stays.
// Stored beside each name, so it changes only with the Unicode data or with this rule.
std::string name_skeleton(std::string_view text);

// The same as the name is written: the skeleton is taken before case folding, so that a
// capital that looks like another character counts as that character (a Cyrillic capital
// Ze as the digit 3, a capital I as a small l), and folded afterwards. Two names are alike
// when either key is the same.
std::string written_skeleton(std::string_view text);

// The version of the look-alike data and rule that both skeletons use; stored skeletons
// made with another one are made again.
std::string name_skeleton_version();

}  // namespace korvane
