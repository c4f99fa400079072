#include "storage/solve_csv_store.h"

#include "core/clock.h"
#include "core/console.h"
#include "storage/connection_pool.h"
#include "storage/raw_statement.h"
#include "storage/solve_csv.h"
#include "storage/solve_insert.h"
#include "storage/sql_error.h"
#include "storage/wal_checkpointer.h"

#include <QFile>
#include <QSaveFile>

#include <SQLiteCpp/SQLiteCpp.h>

namespace korvane {

namespace {

// Cell i of a row, trimmed; empty when the row is shorter or i is -1.
std::string cell(const std::vector<std::string>& row, int i) {
    if (i < 0 || static_cast<std::size_t>(i) >= row.size()) return {};
    return csv_trim(row[static_cast<std::size_t>(i)]);
}

bool is_blank_row(const std::vector<std::string>& row) {
    for (const std::string& c : row)
        if (!csv_trim(c).empty()) return false;
    return true;
}

}  // namespace

SolveCsvStore::SolveCsvStore(ConnectionPool& connections, WalCheckpointer& checkpointer, const Clock& clock)
    : _connections(connections), _checkpointer(checkpointer), _clock(clock) {}

bool SolveCsvStore::export_to_csv(const QString& file_name, const std::vector<SolveData>& unsaved) {
    QSaveFile file(file_name);
    if (!file.open(QIODevice::WriteOnly)) {
        console_line("[CSV Export] Error: cannot write " + file_name.toStdString() + ": " +
                     file.errorString().toStdString());
        return false;
    }
    // Rows go out as the cursor yields them, through a buffer flushed per ~1 MiB.
    std::string buffer;
    buffer.reserve(2u << 20);
    buffer.append(CSV_HEADER).append("\r\n");
    auto flush = [&] {
        if (file.write(buffer.data(), static_cast<qint64>(buffer.size())) != static_cast<qint64>(buffer.size()))
            return false;
        buffer.clear();
        return true;
    };
    bool ok = true;
    std::int64_t number = 0;
    CsvDateWriter dates;
    rethrow_as_db_error([&] {
        // Each row is written straight into the buffer, its texts read in
        // place: no SolveData, no string per field.
        RawStatement q(_connections.get(),
                       "SELECT timestamp, time_ms, scramble, penalty, session_name, cube_size FROM solves ORDER BY id");
        while (ok && q.step()) {
            append_csv_row(buffer, ++number, q.int64(1), penalty_from_int(q.int64(3)), q.text(2), q.text(4),
                           q.is_null(5) ? 3 : q.integer(5), q.real(0), dates);
            if (buffer.size() >= (1u << 20)) ok = flush();
        }
    });
    // Kept in memory after a failed store: the export is how they leave the program.
    for (const SolveData& solve : unsaved) {
        if (!ok) break;
        append_csv_row(buffer, ++number, solve.time_ms, solve.penalty, solve.scramble, solve.session_name,
                       solve.cube_size, solve.timestamp, dates);
        if (buffer.size() >= (1u << 20)) ok = flush();
    }
    if (ok) ok = flush();
    if (!ok || !file.commit()) {
        console_line("[CSV Export] Error: cannot write " + file_name.toStdString() + ": " +
                     file.errorString().toStdString());
        return false;
    }
    return true;
}

int SolveCsvStore::import_from_csv(const QString& file_name, const std::string& session_name) {
    QFile file(file_name);
    if (!file.open(QIODevice::ReadOnly)) {
        console_line("[CSV Import] Error: cannot read " + file_name.toStdString() + ": " +
                     file.errorString().toStdString());
        return 0;
    }
    // Invalid UTF-8 becomes U+FFFD rather than reaching the table.
    const std::string text = QString::fromUtf8(file.readAll()).toStdString();
    const auto rows = parse_csv(text, csv_separator(text));
    if (rows.empty()) {
        console_line("[CSV Import] Error: " + file_name.toStdString() + " is empty");
        return 0;
    }
    const CsvColumns cols = csv_columns(rows.front());
    const double now = _clock.wall_seconds();

    std::vector<BulkSolveRow> solves;
    solves.reserve(rows.size());
    for (std::size_t r = 1; r < rows.size(); ++r) {
        const auto& row = rows[r];
        if (row.empty() || is_blank_row(row)) continue;
        const std::string time_text = cell(row, cols.time);
        if (time_text.empty()) continue;
        const auto time = csv_parse_time(time_text);
        if (!time) {
            console_line("[CSV Import] Row " + std::to_string(r + 1) + " skipped: \"" + time_text + "\" is not a time");
            continue;
        }
        Penalty penalty = time->penalty;
        if (cols.penalty >= 0 && static_cast<std::size_t>(cols.penalty) < row.size()) {
            std::string p = cell(row, cols.penalty);
            for (char& c : p)
                if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
            if (p == "DNF")
                penalty = Penalty::DNF;
            else if (p == "+2")
                penalty = Penalty::PLUS_2;
        }
        const std::string date_text = cell(row, cols.date);
        const auto date = date_text.empty() ? std::nullopt : csv_parse_date(date_text);
        solves.push_back({date.value_or(now), time->time_ms, static_cast<int>(penalty), cell(row, cols.scramble),
                          session_name, csv_cube_size(cell(row, cols.comment))});
    }
    return rethrow_as_db_error([&] {
        SQLite::Database& db = _connections.get();
        AutoCheckpointPause pause(db);
        SQLite::Transaction tx(db);
        insert_solve_rows(db, solves);
        // Same transaction: the session's cache rows go with the rows that made them stale.
        SQLite::Statement cache(db, "DELETE FROM stats_cache WHERE session_name = ?");
        cache.bind(1, session_name);
        cache.exec();
        tx.commit();
        _checkpointer.request();
        return static_cast<int>(solves.size());
    });
}

}  // namespace korvane
