#include "storage/solve_csv_import.h"

#include "storage/solve_csv.h"

#include <algorithm>

namespace korvane {

namespace {

std::string csv_import_cell(const std::vector<std::string>& row, int i) {
    if (i < 0 || static_cast<std::size_t>(i) >= row.size()) return {};
    return csv_trim(row[static_cast<std::size_t>(i)]);
}

bool csv_import_blank(const std::vector<std::string>& row) {
    for (const std::string& c : row)
        if (!csv_trim(c).empty()) return false;
    return true;
}

// A cell quoted in a message: short, and cut on a character boundary.
std::string csv_import_excerpt(const std::string& text) {
    constexpr std::size_t MAX_BYTES = 24;
    if (text.size() <= MAX_BYTES) return text;
    std::size_t end = MAX_BYTES;
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
    return text.substr(0, end) + "...";
}

void csv_import_skip(CsvImportReport& report, int line, CsvSkipReason reason, const std::string& cell) {
    ++report.skipped;
    if (report.skipped_rows.size() < CSV_SKIPS_LISTED) report.skipped_rows.push_back({line, reason, csv_import_excerpt(cell)});
}

// The row whose quote never closes has taken in the rest of the text: every line of it
// that holds anything is a row lost. The header is no data row of its own.
void csv_import_skip_rest(CsvImportReport& report, std::string_view text, const CsvTextRow& row, bool header) {
    const CsvLineSpan span = csv_filled_lines(text, row.start, row.line);
    CsvSkippedRow skip{row.line, CsvSkipReason::UNCLOSED_QUOTE, {}};
    skip.last_line = std::max(span.last_line, row.line);
    skip.rows = std::max(span.lines - (header ? 1 : 0), 0);
    report.skipped += skip.rows;
    report.skipped_rows.push_back(std::move(skip));
}

}  // namespace

CsvReadResult read_csv_solves(std::string_view text, const std::string& session_name, double now,
                              CsvImportProgress* progress) {
    CsvReadResult out;
    CsvRowReader reader(text, csv_separator(text));
    CsvTextRow row;
    if (!reader.next(row)) return out;
    out.no_rows = false;
    const CsvColumns cols = csv_columns(row.cells);
    const bool dated_by_column = csv_header_names_date(row.cells);
    if (row.unclosed_quote) {
        csv_import_skip_rest(out.report, text, row, true);
        return out;
    }

    // The comment column is found by position when no header cell names it; a file whose
    // header gives that position to another column has no comments at all.
    const bool comments_read = cols.comment >= 0 && cols.comment != cols.number && cols.comment != cols.time &&
                               cols.comment != cols.scramble && cols.comment != cols.date &&
                               cols.comment != cols.penalty;
    std::size_t rows_seen = 0;
    while (reader.next(row)) {
        // Checked every few thousand rows: often enough for a prompt Cancel,
        // rarely enough to cost nothing.
        if (progress && (++rows_seen & 0xFFF) == 0) {
            progress->bytes_read.store(static_cast<std::int64_t>(reader.position()), std::memory_order_relaxed);
            if (progress->abort.load(std::memory_order_relaxed)) {
                out.report.cancelled = true;
                return out;
            }
        }
        // The cells of a row whose quote never closes are the rest of the file
        // run together; nothing in them can be trusted as a solve.
        if (row.unclosed_quote) {
            csv_import_skip_rest(out.report, text, row, false);
            break;
        }
        if (row.cells.empty() || csv_import_blank(row.cells)) continue;
        const std::string time_text = csv_import_cell(row.cells, cols.time);
        if (time_text.empty()) {
            csv_import_skip(out.report, row.line, CsvSkipReason::NO_TIME, {});
            continue;
        }
        const auto time = csv_parse_time(time_text);
        if (!time) {
            csv_import_skip(out.report, row.line, CsvSkipReason::NOT_A_TIME, time_text);
            continue;
        }
        const std::string date_text = csv_import_cell(row.cells, cols.date);
        std::optional<double> date;
        if (!date_text.empty()) date = csv_parse_date(date_text);
        if (dated_by_column && !date) {
            csv_import_skip(out.report, row.line, date_text.empty() ? CsvSkipReason::NO_DATE : CsvSkipReason::NOT_A_DATE,
                            date_text);
            continue;
        }
        Penalty penalty = time->penalty;
        if (cols.penalty >= 0 && static_cast<std::size_t>(cols.penalty) < row.cells.size()) {
            std::string p = csv_import_cell(row.cells, cols.penalty);
            for (char& c : p)
                if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
            if (p == "DNF")
                penalty = Penalty::DNF;
            else if (p == "+2")
                penalty = Penalty::PLUS_2;
        }
        const std::string comment = csv_import_cell(row.cells, cols.comment);
        if (comments_read && !csv_comment_is_tag_only(comment)) ++out.report.comments_not_kept;
        out.rows.push_back({date.value_or(now), time->time_ms, static_cast<int>(penalty),
                            csv_import_cell(row.cells, cols.scramble), session_name, csv_cube_size(comment)});
    }
    if (progress) progress->bytes_read.store(static_cast<std::int64_t>(text.size()), std::memory_order_relaxed);
    return out;
}

std::string csv_skip_reason_text(const CsvSkippedRow& skip) {
    switch (skip.reason) {
    case CsvSkipReason::NO_TIME:
        return "no time";
    case CsvSkipReason::NOT_A_TIME:
        return "\"" + skip.cell + "\" is not a time";
    case CsvSkipReason::NO_DATE:
        return "no date (the line is cut short or its date is empty)";
    case CsvSkipReason::NOT_A_DATE:
        return "\"" + skip.cell + "\" is not a date";
    case CsvSkipReason::UNCLOSED_QUOTE:
        if (skip.last_line <= skip.line) return "a quote is never closed; the line was not read";
        return "a quote is never closed; lines " + std::to_string(skip.line) + " to " + std::to_string(skip.last_line) +
               " were not read (" + std::to_string(skip.rows) + (skip.rows == 1 ? " row)" : " rows)");
    }
    return {};
}

}  // namespace korvane
