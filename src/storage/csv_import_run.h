// A solve CSV import on a thread of its own, so that a file of a million rows
// leaves the caller's thread free.
#pragma once

#include "storage/solve_csv_import.h"

#include <QString>

#include <atomic>
#include <string>
#include <thread>

namespace korvane {

class DatabaseManager;

// Starts at construction. The thread gets copies of the file name and session
// and stores through its own connection of `db`; `db` must outlive the run.
// The destructor asks the thread to stop and joins it, so a run that is still
// going when its owner goes away rolls back and stores nothing.
class CsvImportRun {
public:
    CsvImportRun(DatabaseManager& db, QString file_name, std::string session_name);
    ~CsvImportRun();
    CsvImportRun(const CsvImportRun&) = delete;
    CsvImportRun& operator=(const CsvImportRun&) = delete;

    // Asks the thread to stop; whatever it stored so far is rolled back.
    void abort() { _progress.abort.store(true); }
    bool finished() const { return _finished.load(std::memory_order_acquire); }
    // Blocks until the thread has ended.
    void wait();
    const CsvImportProgress& progress() const { return _progress; }
    // Valid once finished() is true.
    const CsvImportReport& report() const { return _report; }

private:
    void _run(DatabaseManager& db, QString file_name, std::string session_name);

    CsvImportProgress _progress;
    CsvImportReport _report;
    std::atomic<bool> _finished{false};
    std::thread _thread;
};

}  // namespace korvane
