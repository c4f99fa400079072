#pragma once

// The check of every page of the data files that start-up cannot skip (no clean close was
// recorded, or the file changed since), run on threads of their own while the window is
// built and painted: on a file of years of solves it takes longer than the whole rest of
// the start.
//
// From before the window opens a file until the check has read it through and found it
// sound, the check holds the file's write lock. Nothing is written to a file that may be
// damaged (a writer meanwhile waits for the lock, as for any other writer), so a damaged
// file can still be kept exactly as it was found. The check's connection never checkpoints
// the file's log into it when it closes.

#include "storage/database_salvage.h"

#include <QString>

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace korvane {

class DeferredFileCheck {
public:
    struct File {
        QString path;
        std::string db_type;
    };
    struct Result {
        File file;
        DatabaseCheck check;
        // The whole file was read (not stopped halfway by the end of the run).
        bool complete = false;
    };

    // Opens each file that exists, takes its write lock and reads its header and schema at
    // once: a file that is no database, or whose schema cannot be read, is found here,
    // before anything else opens it. A file whose lock is taken elsewhere (another program
    // writing it) is checked without it. `thread_setup`, when given, runs first on each
    // reading thread (the program lowers their priority with it).
    explicit DeferredFileCheck(std::vector<File> files, std::function<void()> thread_setup = {});
    // Stops the reads still running and waits for them.
    ~DeferredFileCheck();
    DeferredFileCheck(const DeferredFileCheck&) = delete;
    DeferredFileCheck& operator=(const DeferredFileCheck&) = delete;

    // The files the header and schema read found damaged; they are let go at once (no
    // connection of the check stays open on them) and are not read further.
    std::vector<Result> damaged_at_open() const;

    // Reads every page of each other file, each on a thread of its own below normal
    // priority. A file found sound is let go as soon as it is read; a damaged one stays
    // locked until release(). `done` runs once, on one of those threads, when all are read.
    void start(std::function<void()> done);

    bool running() const;
    // Waits for every read; the results of the files read through (those found damaged at the
    // open are not among them), in the order given.
    std::vector<Result> wait();

    // Waits for the reads and lets go of every file still held, without writing to it.
    void release();

private:
    struct Entry;
    void read(Entry& entry);

    std::vector<std::unique_ptr<Entry>> _entries;
    std::vector<std::thread> _threads;
    std::atomic<int> _pending{0};
    std::function<void()> _done;
    std::function<void()> _thread_setup;
};

}  // namespace korvane
