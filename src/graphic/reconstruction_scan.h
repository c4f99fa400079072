#pragma once

// Small scanners over reconstruction text, shared by the parts of the
// reconstruction parser. Bytes are UTF-8; only ASCII blanks, digits and
// letters have a meaning, every other byte is text.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace korvane::scan {

constexpr bool is_blank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}
constexpr bool is_digit(char c) { return c >= '0' && c <= '9'; }
// Letters, digits, "_" and every non-ASCII byte, so that a word next to a
// letter of another script is not a whole word.
constexpr bool is_word_char(char c) {
    return is_digit(c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' ||
           static_cast<unsigned char>(c) >= 0x80;
}
constexpr char to_lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }
constexpr char to_upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

std::string_view trim(std::string_view text);
std::string lower(std::string_view text);
bool contains(std::string_view text, std::string_view part);
bool contains_ignoring_case(std::string_view text, std::string_view part);

// The text without any of `chars` at either end.
std::string_view strip_chars(std::string_view text, std::string_view chars);
// The text without parentheses or square brackets at its ends.
inline std::string_view strip_brackets(std::string_view text) { return strip_chars(text, "()[]"); }

// The blank-separated tokens of a text. Counted first so that the list is
// allocated once: a pasted line can hold 50,000 tokens.
std::vector<std::string_view> tokens(std::string_view text);

// The text cut at line feeds (a final line feed gives a last empty line).
std::vector<std::string_view> split_lines(std::string_view text);
// The text before the first "//" (all of it when there is none).
std::string_view before_comment(std::string_view line);

// The first `count` characters (code points, not bytes) of a UTF-8 text.
std::string_view utf8_prefix(std::string_view text, std::size_t count);

// Length of the run of digits at `pos`.
std::size_t digit_run(std::string_view text, std::size_t pos);

// Reads a whole text "digits[.digits]" (a sign first when `signed_ok`; ".5" and
// "5." read too) as seconds and returns milliseconds rounded to the nearest,
// halves away from zero. Nothing for any other text or a value too large to
// hold. Exact decimal arithmetic, so 1.001 gives 1001.
std::optional<std::int64_t> seconds_to_ms(std::string_view text, bool signed_ok = false);
// "m:ss[.xx]" (digits, ":", digits, optional fraction) as milliseconds,
// rounded the same way; nothing for any other text.
std::optional<std::int64_t> minutes_seconds_to_ms(std::string_view text);

// A decimal integer text as written in its shortest form: leading zeros
// dropped, "-0" as "0". Expects "-?digits".
std::string normalized_integer(std::string_view text);
inline bool is_zero_integer(std::string_view text) { return normalized_integer(text) == "0"; }

// Where a YYYY-MM-DD of digits begins in the text, if anywhere.
std::optional<std::size_t> find_iso_date(std::string_view text);
// Whether the text at `pos` is YYYY-MM-DD.
bool iso_date_at(std::string_view text, std::size_t pos);

}  // namespace korvane::scan
