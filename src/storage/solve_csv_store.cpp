/*
 * Moves solves between the database and CSV files. An export streams the solves table in id order,
 * then the solves passed in by the caller, through one text buffer into a QSaveFile, which
 * replaces the target only at its final commit. An import loads the whole file, has
 * read_csv_solves turn it into rows and a report, and inserts the rows in a single transaction.
 * The report carries the outcome back, and an optional progress object is shared with the caller
 * through both the reading and the storing.
 */
#include "storage/solve_csv_store.h"

#include "core/clock.h"
#include "core/console.h"
#include "storage/connection_pool.h"
#include "storage/raw_statement.h"
#include "storage/solve_csv.h"
#include "storage/solve_csv_import.h"
#include "storage/solve_insert.h"
#include "storage/sql_error.h"
#include "storage/wal_checkpointer.h"

#include <QFile>
#include <QSaveFile>

#include <SQLiteCpp/SQLiteCpp.h>

namespace korvane {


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
    // Twice the flush threshold, so the row that crosses 1 MiB still fits without a reallocation
    // unless that row is itself about 1 MiB long.
    buffer.reserve(2u << 20);
    buffer.append(CSV_HEADER).append("\r\n");
    // A short write counts as failure and leaves the buffer as it is; both loops then stop through
    // ok.
    auto flush = [&] {
        if (file.write(buffer.data(), static_cast<qint64>(buffer.size())) != static_cast<qint64>(buffer.size()))
            return false;
        buffer.clear();
        return true;
    };
    bool ok = true;
    // Runs on across both loops and is not the database id: after 3 stored rows the first unsaved
    // solve is number 4.
    std::int64_t number = 0;
    CsvDateWriter dates;
    rethrow_as_db_error([&] {
        // Each row is written straight into the buffer, its texts read in
        // place: no SolveData, no string per field.
        RawStatement q(_connections.get(),
                       "SELECT timestamp, time_ms, scramble, penalty, session_name, cube_size FROM solves ORDER BY id");
        while (ok && q.step()) {
            // The indexes follow the SELECT list, so the order there and here must change
            // together. A NULL cube_size is written as 3.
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
    // Writes the remainder below the threshold, which for an empty table is just the header.
    if (ok) ok = flush();
    // After a failed write commit is not reached, and QSaveFile drops its temporary file, leaving
    // an existing target untouched.
    if (!ok || !file.commit()) {
        console_line("[CSV Export] Error: cannot write " + file_name.toStdString() + ": " +
                     file.errorString().toStdString());
        return false;
    }
    return true;
}

int SolveCsvStore::import_from_csv(const QString& file_name, const std::string& session_name) {
    return import_csv_file(file_name, session_name).imported;
}

CsvImportReport SolveCsvStore::import_csv_file(const QString& file_name, const std::string& session_name,
                                               CsvImportProgress* progress) {
    CsvImportReport report;
    QFile file(file_name);
    if (!file.open(QIODevice::ReadOnly)) {
        console_line("[CSV Import] Error: cannot read " + file_name.toStdString() + ": " +
                     file.errorString().toStdString());
        report.unreadable = true;
        return report;
    }
    // Invalid UTF-8 becomes U+FFFD rather than reaching the table.
    const std::string text = QString::fromUtf8(file.readAll()).toStdString();
    file.close();
    // The size of the converted text, not of the file, because bytes_read counts positions in this
    // text and a replaced byte grows to three.
    if (progress) progress->bytes_total.store(static_cast<std::int64_t>(text.size()));
    // The clock is read once, so all undated rows of a file share one timestamp.
    CsvReadResult read = read_csv_solves(text, session_name, _clock.wall_seconds(), progress);
    report = std::move(read.report);
    if (report.cancelled) return report;
    if (read.no_rows) {
        console_line("[CSV Import] Error: " + file_name.toStdString() + " is empty");
        report.unreadable = true;
        return report;
    }
    // Counts rows, not entries, since an unclosed quote is one entry for many rows. With 12
    // single-row skips, 5 are named and 7 reported as more.
    int named_rows = 0;
    for (std::size_t i = 0; i < report.skipped_rows.size() && i < CSV_SKIPS_NAMED; ++i) {
        const CsvSkippedRow& skip = report.skipped_rows[i];
        console_line("[CSV Import] Line " + std::to_string(skip.line) + " skipped: " + csv_skip_reason_text(skip));
        named_rows += skip.rows;
    }
    if (report.skipped > named_rows)
        console_line("[CSV Import] " + std::to_string(report.skipped - named_rows) + " more lines skipped");
    if (read.rows.empty()) return report;
    if (progress) progress->rows_total.store(static_cast<std::int64_t>(read.rows.size()));

    const bool stored = rethrow_as_db_error([&] {
        SQLite::Database& db = _connections.get();
        AutoCheckpointPause pause(db);
        // One transaction: a cancel, a failure or a killed process leaves none
        // of the file's rows behind.
        SQLite::Transaction tx(db);
        // Returning false from the callback asks the insert to stop, which is how a cancel takes
        // effect during storing.
        const bool whole = insert_solve_rows(db, read.rows, [&](std::size_t done) {
            if (!progress) return true;
            progress->rows_stored.store(static_cast<std::int64_t>(done), std::memory_order_relaxed);
            return !progress->abort.load(std::memory_order_relaxed);
        });
        if (!whole) return false;  // the transaction rolls back as it goes
        // Same transaction: the session's cache rows go with the rows that made them stale.
        SQLite::Statement cache(db, "DELETE FROM stats_cache WHERE session_name = ?");
        cache.bind(1, session_name);
        cache.exec();
        tx.commit();
        _checkpointer.request();
        return true;
    });
    // The rollback has removed whatever was inserted, so imported stays 0.
    if (!stored) {
        report.cancelled = true;
        return report;
    }
    report.imported = static_cast<int>(read.rows.size());
    return report;
}

}  // namespace korvane
