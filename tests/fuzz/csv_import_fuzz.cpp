// A CSV file as chosen in the import: any bytes. Runs the readers the import calls on
// them (separator, rows, header columns, and per row the time, the date and the cube size)
// and checks two round trips: rows written back with the export's quoting read as the same
// rows, and every time read back from its export text is the same time.
#include "storage/solve_csv.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace {

using korvane::CsvTime;

void check_rows_round_trip(const std::vector<std::vector<std::string>>& rows, char separator) {
    std::string text;
    for (const auto& row : rows) {
        // A row of one empty cell needs its quotes, or it would read as a blank row.
        if (row.size() == 1 && row[0].empty()) {
            text += "\"\"";
        } else {
            for (std::size_t i = 0; i < row.size(); ++i) {
                if (i) text += separator;
                text += korvane::csv_field(row[i], separator);
            }
        }
        text += "\r\n";
    }
    if (korvane::parse_csv(text, separator) != rows) __builtin_trap();
}

void check_time_round_trip(const CsvTime& time) {
    korvane::SolveData solve;
    solve.time_ms = time.time_ms;
    solve.penalty = time.penalty;
    const auto again = korvane::csv_parse_time(korvane::csv_time_text(solve));
    if (!again) __builtin_trap();
    // "+2" text holds the final time: it reads back as the raw time.
    if (again->penalty != time.penalty || again->time_ms != time.time_ms) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const char separator = korvane::csv_separator(text);
    const auto rows = korvane::parse_csv(text, separator);
    check_rows_round_trip(rows, separator);
    if (rows.empty()) return 0;
    const korvane::CsvColumns columns = korvane::csv_columns(rows.front());
    const auto cell = [](const std::vector<std::string>& row, int i) {
        return i >= 0 && static_cast<std::size_t>(i) < row.size() ? korvane::csv_trim(row[static_cast<std::size_t>(i)])
                                                                   : std::string();
    };
    for (std::size_t r = 1; r < rows.size(); ++r) {
        const auto& row = rows[r];
        if (const auto time = korvane::csv_parse_time(cell(row, columns.time))) check_time_round_trip(*time);
        (void)korvane::csv_parse_date(cell(row, columns.date));
        (void)korvane::csv_cube_size(cell(row, columns.comment));
    }
    return 0;
}
