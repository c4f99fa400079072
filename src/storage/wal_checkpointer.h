// Storage-internal: copying a database's write-ahead log back into the file,
// off the writer's thread.
#pragma once

#include <QString>

#include <SQLiteCpp/Database.h>

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>

namespace korvane {

// A large write fills the WAL with tens of thousands of pages. SQLite copies
// them into the database file at the end of the commit that crossed its
// threshold, on the committing thread: about a second after a million-row
// import. A bulk operation instead pauses that automatic checkpoint for its
// own commit (AutoCheckpointPause) and asks this object for a passive
// checkpoint, which runs on a thread of its own with its own connection. A
// passive checkpoint never blocks readers or writers; what it cannot copy yet
// waits for the next one.
class WalCheckpointer {
public:
    explicit WalCheckpointer(QString db_filename);
    // Waits for a running checkpoint; one that is only asked for is dropped
    // (SQLite checkpoints the file when its last connection closes).
    ~WalCheckpointer();
    WalCheckpointer(const WalCheckpointer&) = delete;
    WalCheckpointer& operator=(const WalCheckpointer&) = delete;

    // Asks for a checkpoint and returns at once. Requests made while one runs
    // are served by a single further checkpoint.
    void request();
    // Blocks until every checkpoint asked for so far has run.
    void wait_idle();
    // Checkpoints run so far, and the WAL frames the last one left uncopied
    // (0 when it copied the whole log, -1 when it failed).
    std::uint64_t checkpoints_run() const;
    int frames_left_by_last() const;

private:
    void run();

    QString _db_filename;
    mutable std::mutex _mutex;
    std::condition_variable _wake;
    std::condition_variable _idle;
    bool _requested = false;
    bool _busy = false;
    bool _stopping = false;
    std::uint64_t _runs = 0;
    int _frames_left = 0;
    std::thread _thread;
};

// Turns the connection's automatic checkpoint off for its lifetime and back to
// the value it had afterwards.
class AutoCheckpointPause {
public:
    explicit AutoCheckpointPause(SQLite::Database& db);
    ~AutoCheckpointPause();
    AutoCheckpointPause(const AutoCheckpointPause&) = delete;
    AutoCheckpointPause& operator=(const AutoCheckpointPause&) = delete;

private:
    SQLite::Database& _db;
    int _pages;
};

}  // namespace korvane
