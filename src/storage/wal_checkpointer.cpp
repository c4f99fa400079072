#include "storage/wal_checkpointer.h"

#include "core/console.h"
#include "storage/connection_pool.h"

#include <sqlite3.h>

namespace korvane {

WalCheckpointer::WalCheckpointer(QString db_filename) : _db_filename(std::move(db_filename)) {}

WalCheckpointer::~WalCheckpointer() {
    {
        std::lock_guard lock(_mutex);
        _stopping = true;
    }
    _wake.notify_all();
    if (_thread.joinable()) _thread.join();
}

void WalCheckpointer::request() {
    {
        std::lock_guard lock(_mutex);
        if (_stopping) return;
        _requested = true;
        // The thread starts with the first request: most handles never need it.
        if (!_thread.joinable()) _thread = std::thread([this] { run(); });
    }
    _wake.notify_all();
}

void WalCheckpointer::wait_idle() {
    std::unique_lock lock(_mutex);
    _idle.wait(lock, [this] { return (!_requested && !_busy) || _stopping; });
}

std::uint64_t WalCheckpointer::checkpoints_run() const {
    std::lock_guard lock(_mutex);
    return _runs;
}

int WalCheckpointer::frames_left_by_last() const {
    std::lock_guard lock(_mutex);
    return _frames_left;
}

void WalCheckpointer::run() {
    std::unique_lock lock(_mutex);
    while (true) {
        _wake.wait(lock, [this] { return _requested || _stopping; });
        if (_stopping) break;
        _requested = false;
        _busy = true;
        lock.unlock();
        int frames_left = -1;
        try {
            // A connection of its own, opened per checkpoint: it is then never
            // held between bulk operations.
            auto db = open_database_connection(_db_filename);
            int log_frames = 0;
            int copied = 0;
            const int rc = sqlite3_wal_checkpoint_v2(db->getHandle(), nullptr, SQLITE_CHECKPOINT_PASSIVE, &log_frames,
                                                     &copied);
            if (rc == SQLITE_OK)
                frames_left = log_frames - copied;
            else if (rc != SQLITE_BUSY)  // busy: another checkpoint runs and does this one's work
                console_line(std::string("WAL checkpoint error: ") + sqlite3_errmsg(db->getHandle()));
        } catch (const std::exception& e) {
            console_line(std::string("WAL checkpoint error: ") + e.what());
        }
        lock.lock();
        _busy = false;
        ++_runs;
        _frames_left = frames_left;
        _idle.notify_all();
    }
    _busy = false;
    _idle.notify_all();
}

AutoCheckpointPause::AutoCheckpointPause(SQLite::Database& db)
    : _db(db), _pages(db.execAndGet("PRAGMA wal_autocheckpoint").getInt()) {
    _db.exec("PRAGMA wal_autocheckpoint=0");
}

AutoCheckpointPause::~AutoCheckpointPause() {
    // Never fails on an open connection; a destructor may not throw in any case.
    sqlite3_wal_autocheckpoint(_db.getHandle(), _pages);
}

}  // namespace korvane
