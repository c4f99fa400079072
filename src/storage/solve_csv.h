#pragma once

// The solve CSV layout of the common web timer export: "No.;Time;Comment;
// Scramble;Date;P.", minimal quoting, CR LF. Pure text functions; the database
// side is in database_manager_csv.cpp.

#include "core/codes.h"
#include "core/solve_data.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace korvane {

inline constexpr const char* DEFAULT_CSV_EXPORT_FILE = "korvane_export.csv";
inline constexpr const char* DEFAULT_CSV_IMPORT_SESSION = "Imported";
inline constexpr const char* CSV_HEADER = "No.;Time;Comment;Scramble;Date;P.";

// ---- Export ----
// The field as written: quoted (quotes doubled) only when it holds the
// separator, a double quote or a line break.
std::string csv_field(std::string_view text, char separator = ';');
// "12.345", "14.345+" or "DNF(12.345)".
std::string csv_time_text(const SolveData& solve);
// "Square-1", "Skewb", "Pyraminx" or "NxN".
std::string csv_puzzle_name(CubeSizeCode cube_size);
// "[session][puzzle]", or "[puzzle]" for an empty session.
std::string csv_comment(const std::string& session_name, CubeSizeCode cube_size);
// Local time "%Y-%m-%d %H:%M:%S" of whole seconds since the epoch.
std::string csv_local_date(double timestamp);
// One whole row with its CR LF.
std::string csv_row(std::int64_t number, const SolveData& solve);

// csv_local_date for a run of timestamps, as an export meets them: the zone's
// offset from UTC is looked up at both ends of each hour of UTC time that a
// timestamp falls in, and within an hour whose ends agree the date is the
// timestamp moved by that offset. An hour with a change of offset is read
// timestamp by timestamp.
class CsvDateWriter {
public:
    void append(std::string& out, double timestamp);
    // The same written at `at`, where there is room for 64 bytes; returns the end.
    char* put(char* at, double timestamp);

private:
    std::int64_t _hour = 0;  // the first second of the hour looked up
    bool _known = false;     // an hour has been looked up
    bool _steady = false;    // both ends of that hour had the same offset
    long _offset = 0;        // seconds east of UTC
    // The local day last written, and its "YYYY-MM-DD " (when its year has four digits).
    std::int64_t _day = 0;
    bool _day_known = false;
    bool _day_writable = false;
    char _day_text[11] = {};
};

// csv_row appended to `out`, its texts read in place.
void append_csv_row(std::string& out, std::int64_t number, std::int64_t time_ms, Penalty penalty,
                    std::string_view scramble, std::string_view session_name, CubeSizeCode cube_size,
                    double timestamp, CsvDateWriter& dates);

// ---- Import ----
// ";" when the first line holds one, else ",".
char csv_separator(std::string_view text);

// One row as read, with the file line it starts on (from 1) and whether the
// text ended inside a quoted cell: such a row has taken in the rest of the file.
struct CsvTextRow {
    std::vector<std::string> cells;
    int line = 0;
    std::size_t start = 0;  // offset of the row's first byte in the text
    bool unclosed_quote = false;
};

// The lines of text from byte `from` on that hold more than blanks, and the file line
// (counted from `first_line`) of the last of them; 0 and 0 when there is none.
struct CsvLineSpan {
    int lines = 0;
    int last_line = 0;
};
CsvLineSpan csv_filled_lines(std::string_view text, std::size_t from, int first_line);

// Reads rows one at a time by the rules of parse_csv, so a large file is not
// held twice. The text must outlive the reader.
class CsvRowReader {
public:
    CsvRowReader(std::string_view text, char separator) : _text(text), _separator(separator) {}
    // False at the end of the text.
    bool next(CsvTextRow& out);
    // Bytes read so far.
    std::size_t position() const { return _at; }

private:
    std::string_view _text;
    char _separator;
    std::size_t _at = 0;
    int _line = 1;
};

// Splits text into rows of cells by the double-quote rules; quoted cells may
// hold separators, doubled quotes and line breaks. CR LF and LF both end rows.
std::vector<std::vector<std::string>> parse_csv(std::string_view text, char separator);

// Column positions found in a header row; -1 for a column that is not read.
struct CsvColumns {
    int number = -1;
    int time = 1;
    int comment = 2;
    int scramble = 3;
    int date = 4;
    int penalty = -1;
    friend bool operator==(const CsvColumns&, const CsvColumns&) = default;
};
CsvColumns csv_columns(const std::vector<std::string>& header);
// Whether a header cell names the date column (rather than it being found by position).
bool csv_header_names_date(const std::vector<std::string>& header);

// Milliseconds of a decimal seconds text ("12.345", "7", "1.5"), digits beyond
// the third decimal dropped; nothing for anything else (signs included).
std::optional<std::int64_t> seconds_text_ms(std::string_view text);
// Seconds or "m:ss.xx" minutes form.
std::optional<std::int64_t> clock_text_ms(std::string_view text);

struct CsvTime {
    std::int64_t time_ms = 0;  // raw time
    Penalty penalty = Penalty::NONE;
    friend bool operator==(const CsvTime&, const CsvTime&) = default;
};
// "12.345", "1:05.32", "14.345+", "DNF", "DNF(12.345)"; nothing when not a time.
std::optional<CsvTime> csv_parse_time(std::string_view text);

// Local time of the first matching form: "%Y-%m-%d %H:%M:%S", the same with a
// fraction, "%Y/%m/%d %H:%M:%S", "%Y-%m-%d %H:%M"; nothing when none matches.
std::optional<double> csv_parse_date(std::string_view text);

// -1, -2, -3 for the special puzzles named in the comment, N for "NxN", else 3.
CubeSizeCode csv_cube_size(std::string_view comment);
// Whether the comment cell says no more than the puzzle tags csv_comment writes
// ("[3x3]", "[session][Skewb]") or nothing: anything else is a comment of the user's
// own, which the timer has no place for.
bool csv_comment_is_tag_only(std::string_view comment);

std::string csv_trim(std::string_view text);

}  // namespace korvane
