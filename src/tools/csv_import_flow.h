// The Tools menu's CSV import: the file and session questions, the import on
// a thread of its own behind a progress window, and the box that says what
// was stored and what was passed over.
#pragma once

#include "storage/solve_csv_import.h"

#include <QString>

#include <optional>
#include <string>

class QWidget;

namespace korvane {

class DatabaseManager;

struct CsvImportOutcome {
    std::string session_name;
    CsvImportReport report;
};

// Nothing when the user gave no file or no session name. Every dialog goes
// through prompts(); the event loop keeps running while the file is read and
// stored, and Cancel in the progress window rolls the import back.
// `poll_ms` is how often the window's figures are refreshed.
std::optional<CsvImportOutcome> run_csv_import(QWidget* parent, DatabaseManager& db, int poll_ms = 40);

// The result box's text: what was stored into `session`, what of those rows was not
// kept, and the first of the rows passed over with their lines and reasons.
QString csv_import_result_text(const CsvImportReport& report, const QString& session);
// The counts and the lines that name the first skipped rows; empty when none was skipped.
QString csv_import_skip_lines(const CsvImportReport& report);
// Every skipped row with its line and reason, one a line, for the box's details; empty
// when none was skipped.
QString csv_import_details_text(const CsvImportReport& report);

}  // namespace korvane
