#include "storage/deferred_file_check.h"

#include <QFileInfo>

#include <SQLiteCpp/SQLiteCpp.h>
#include <sqlite3.h>

#include <mutex>

namespace korvane {

namespace {

bool is_deferred_damage(const SQLite::Exception& e) {
    const int code = e.getErrorCode() & 0xff;
    return code == SQLITE_CORRUPT || code == SQLITE_NOTADB;
}

}  // namespace

struct DeferredFileCheck::Entry {
    File file;
    std::unique_ptr<SQLite::Database> db;
    std::mutex db_mutex;  // the connection against its release while the read runs
    DatabaseCheck check;
    bool read = false;
    bool complete = false;
    bool at_open = false;  // found damaged by the header and schema read
};

DeferredFileCheck::DeferredFileCheck(std::vector<File> files, std::function<void()> thread_setup)
    : _thread_setup(std::move(thread_setup)) {
    for (File& file : files) {
        if (!QFileInfo(file.path).isFile()) continue;
        auto entry = std::make_unique<Entry>();
        entry->file = std::move(file);
        try {
            // No wait for a lock held elsewhere: the file is then checked without it.
            entry->db = std::make_unique<SQLite::Database>(entry->file.path.toStdString(), SQLite::OPEN_READWRITE);
            // Only the window's own connections ever move the log into the file.
            sqlite3_db_config(entry->db->getHandle(), SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
            try {
                entry->db->exec("BEGIN IMMEDIATE");
            } catch (const SQLite::Exception& e) {
                if (is_deferred_damage(e)) throw;
            }
            // Opening reads no page; the schema's rows need the header and the schema pages.
            SQLite::Statement schema(*entry->db, "SELECT count(*), sum(length(sql)) FROM sqlite_master");
            schema.executeStep();
        } catch (const SQLite::Exception& e) {
            entry->db.reset();
            entry->read = true;
            entry->complete = true;
            entry->at_open = true;
            if (is_deferred_damage(e)) {
                entry->check.damaged = true;
                entry->check.reason = e.what();
            }
            // A file that cannot be opened for another reason is left to the window's start.
            if (!entry->check.damaged) continue;
        }
        _entries.push_back(std::move(entry));
    }
}

DeferredFileCheck::~DeferredFileCheck() {
    for (auto& entry : _entries) {
        const std::lock_guard lock(entry->db_mutex);
        if (entry->db) sqlite3_interrupt(entry->db->getHandle());
    }
    release();
}

std::vector<DeferredFileCheck::Result> DeferredFileCheck::damaged_at_open() const {
    std::vector<Result> found;
    for (const auto& entry : _entries)
        if (entry->at_open) found.push_back({entry->file, entry->check, true});
    return found;
}

void DeferredFileCheck::start(std::function<void()> done) {
    std::vector<Entry*> to_read;
    for (auto& entry : _entries)
        if (!entry->read && entry->db) to_read.push_back(entry.get());
    if (to_read.empty()) {
        if (done) done();
        return;
    }
    _done = std::move(done);
    _pending.store(static_cast<int>(to_read.size()));
    for (Entry* entry : to_read) _threads.emplace_back([this, entry] { read(*entry); });
}

void DeferredFileCheck::read(Entry& entry) {
    if (_thread_setup) _thread_setup();
    try {
        SQLite::Statement q(*entry.db, "PRAGMA quick_check(1)");
        if (q.executeStep()) {
            const std::string result = q.getColumn(0).getString();
            if (result != "ok") {
                entry.check.damaged = true;
                entry.check.reason = "database disk image is malformed (" + result + ")";
            }
        }
        entry.complete = true;
    } catch (const SQLite::Exception& e) {
        if (is_deferred_damage(e)) {
            entry.check.damaged = true;
            entry.check.reason = e.what();
            entry.complete = true;
        }
        // Otherwise stopped at the end of the run: the file counts as not read.
    }
    entry.read = true;
    if (!entry.check.damaged) {
        const std::lock_guard lock(entry.db_mutex);
        entry.db.reset();  // sound: the window may write it from now on
    }
    if (_pending.fetch_sub(1) == 1 && _done) _done();
}

bool DeferredFileCheck::running() const { return _pending.load() > 0; }

std::vector<DeferredFileCheck::Result> DeferredFileCheck::wait() {
    for (std::thread& t : _threads)
        if (t.joinable()) t.join();
    std::vector<Result> results;
    for (const auto& entry : _entries)
        if (entry->read && !entry->at_open) results.push_back({entry->file, entry->check, entry->complete});
    return results;
}

void DeferredFileCheck::release() {
    for (std::thread& t : _threads)
        if (t.joinable()) t.join();
    for (auto& entry : _entries) {
        const std::lock_guard lock(entry->db_mutex);
        entry->db.reset();
    }
}

}  // namespace korvane
