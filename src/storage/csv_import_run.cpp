#include "storage/csv_import_run.h"

#include "core/console.h"
#include "storage/database_manager.h"

#include <exception>
#include <utility>

namespace korvane {

CsvImportRun::CsvImportRun(DatabaseManager& db, QString file_name, std::string session_name)
    : _thread(&CsvImportRun::_run, this, std::ref(db), std::move(file_name), std::move(session_name)) {}

CsvImportRun::~CsvImportRun() {
    abort();
    wait();
}

void CsvImportRun::wait() {
    if (_thread.joinable()) _thread.join();
}

void CsvImportRun::_run(DatabaseManager& db, QString file_name, std::string session_name) {
    // Nothing may leave a thread's entry function.
    try {
        _report = db.import_csv_file(file_name, session_name, &_progress);
    } catch (const std::exception& e) {
        console_line(std::string("[CSV Import] Error: ") + e.what());
        _report = {};
        _report.failed = true;
    }
    _finished.store(true, std::memory_order_release);
}

}  // namespace korvane
