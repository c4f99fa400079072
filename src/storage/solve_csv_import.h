// Reading a solve CSV file into rows to store, with an account of every data
// row that could not be taken (layout in solve_csv.h).
#pragma once

#include "storage/solve_records.h"

#include <atomic>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace korvane {

// Why a data row was not stored.
enum class CsvSkipReason {
    NO_TIME = 0,         // the time cell is missing or empty
    NOT_A_TIME = 1,      // the time cell is not a time
    NO_DATE = 2,         // the file has a date column and the row stops before it or leaves it empty
    NOT_A_DATE = 3,      // the date cell is in none of the read forms
    UNCLOSED_QUOTE = 4,  // a quote opened on this line is never closed: the rest of the file
};

struct CsvSkippedRow {
    int line = 0;       // file line the row starts on, from 1
    CsvSkipReason reason = CsvSkipReason::NO_TIME;
    std::string cell;   // the time or date cell at fault, cut to a few characters
    // An unclosed quote takes in the rest of the file: the last line of it that holds
    // anything, and how many data rows (lines that hold anything) were lost with it.
    int last_line = 0;
    int rows = 1;
    friend bool operator==(const CsvSkippedRow&, const CsvSkippedRow&) = default;
};

// The reason of a skipped row in words, for the console and the result box.
std::string csv_skip_reason_text(const CsvSkippedRow& skip);

// How many of the skipped rows the console and the result box's text name one by one.
inline constexpr std::size_t CSV_SKIPS_NAMED = 5;
// How many the report keeps for the box's details: every one of a file with a few bad
// rows; a file that is no solve list at all would give a list too long to show at once.
inline constexpr std::size_t CSV_SKIPS_LISTED = 10'000;

struct CsvImportReport {
    int imported = 0;   // rows stored
    int skipped = 0;    // data rows passed over (blank rows are not counted)
    // In file order, the first CSV_SKIPS_LISTED of them and an unclosed quote's rows as
    // one, that one also past the bound.
    std::vector<CsvSkippedRow> skipped_rows;
    // Stored rows whose comment cell held more than the puzzle tags: the timer keeps no
    // comments, so the text is not kept (the cell still chose the puzzle).
    int comments_not_kept = 0;
    bool cancelled = false;    // stopped by its caller; nothing was stored
    bool unreadable = false;   // the file could not be opened or held nothing
    bool failed = false;       // the store refused the rows; nothing was stored
};

// Shared with a thread that runs an import: the caller may ask it to stop and
// reads how far it got.
struct CsvImportProgress {
    std::atomic<bool> abort{false};
    std::atomic<std::int64_t> bytes_read{0};
    std::atomic<std::int64_t> bytes_total{0};
    std::atomic<std::int64_t> rows_stored{0};
    std::atomic<std::int64_t> rows_total{0};  // known once the file was read
};

struct CsvReadResult {
    std::vector<BulkSolveRow> rows;
    CsvImportReport report;  // skips counted; imported still 0
    bool no_rows = true;     // the text holds not even a header
};

// The solves of a CSV text for `session_name`. A row dated by no column is
// dated `now`; a file whose header names a date column needs a readable date
// in every row, so a row cut short is passed over rather than stored with a
// date it never had. Sets progress->bytes_read as it goes and stops early
// (report.cancelled) when progress->abort is set.
CsvReadResult read_csv_solves(std::string_view text, const std::string& session_name, double now,
                              CsvImportProgress* progress = nullptr);

}  // namespace korvane
