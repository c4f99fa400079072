#include "storage/log_name_text.h"

#include <gtest/gtest.h>

#include <string>

namespace korvane {
namespace {

// A name part loses its colour marks ("color:", blanks, "#" and three to six hex
// digits), its outer blanks and one trailing "-"; whatever only looks like a
// mark stays as typed.
struct CleanCase {
    const char* name;
    const char* text;
    const char* cleaned;
};

constexpr CleanCase CLEAN_CASES[] = {
    {"plain", "Ann", "Ann"},
    {"outer blanks", " \tAnn  ", "Ann"},
    {"mark in front and a trailing dash", "color: #ff0000Ann -", "Ann"},
    {"mark with a tab before the hash", "color:\t#abc Bob", "Bob"},
    {"mark at the end", "Weekly color:#123456", "Weekly"},
    {"six digits at most", "Ann color:#1234567", "Ann 7"},
    {"two digits are no mark", "color:#12 Ann", "color:#12 Ann"},
    {"no hash is no mark", "color:red", "color:red"},
    {"mark after a letter that starts the word", "ccolor:#abcX", "cX"},
    {"a false start before a mark", "color:color:#abc", "color:"},
    {"hex letters after a mark are its digits", "color:#abcAnn", "nn"},
    {"two marks, the blanks between kept", "color:#abcZed color:#def Open", "Zed  Open"},
    {"one dash only", "Ann --", "Ann -"},
    {"text beyond ASCII", "\xc3\x85sa color:#fff", "\xc3\x85sa"},
    {"only a mark", "color:#abc", ""},
    {"only a dash", " - ", ""},
    {"empty", "", ""},
};

TEST(LogNameText, clean_part_drops_colour_marks_blanks_and_one_trailing_dash) {
    for (const CleanCase& c : CLEAN_CASES) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(clean_log_name_part(c.text), c.cleaned);
        // Appended after text already there, which stays whatever the part holds.
        std::string out = "X - ";
        EXPECT_EQ(append_clean_log_name_part(out, c.text), *c.cleaned != '\0');
        EXPECT_EQ(out, std::string("X - ") + c.cleaned);
    }
}

}  // namespace
}  // namespace korvane
