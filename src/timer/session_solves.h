#pragma once

#include "core/codes.h"
#include "timer/solve_table_model.h"

#include <QObject>
#include <QString>
#include <QTimer>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class QThread;

namespace korvane {

class DatabaseManager;

// How many solves of a filter the file holds beyond the rows first loaded (the newest
// SessionSolves::INITIAL_LOAD_LIMIT), so that the tabs number their rows and the panel
// counts truly before the full load has read them all. Taken at the start only from what the
// file keeps (a filter's stored aggregates), never counted: that would hold up the first frame.
class OlderSolves {
public:
    // An empty session is every session; no size every size. 0 for a filter that was not
    // counted (a tab opened, a size chosen after the start) or whose file kept no count.
    std::size_t of(const std::string& session, std::optional<CubeSizeCode> size) const;

private:
    friend class SessionSolves;
    struct Counted {
        std::string session;
        std::optional<CubeSizeCode> size;
        std::size_t loaded = 0;  // of the first rows
        std::optional<std::int64_t> in_file;
    };
    std::vector<Counted> _counted;
};
using OlderSolvesPtr = std::shared_ptr<const OlderSolves>;

// The solves behind the session tabs, in one SolveRows that every tab's list
// indexes: first the newest INITIAL_LOAD_LIMIT, then, once its timer fires,
// every stored solve, read on a thread of its own so that a large file never
// holds the window. Changes of loaded rows go through here, so that a read
// that ran beside one is read again. No widgets; GUI thread only.
class SessionSolves : public QObject {
    Q_OBJECT
public:
    static constexpr int INITIAL_LOAD_LIMIT = 1000;
    static constexpr int FULL_LOAD_DELAY_MS = 500;
    using Records = std::vector<std::uint32_t>;

    // Reads the newest solves (a failure prints and leaves the rows empty) and
    // starts the full load's timer.
    explicit SessionSolves(DatabaseManager& db, QObject* parent = nullptr);
    // Stops and joins a read still under way.
    ~SessionSolves() override;

    // Every loaded solve, oldest first. Deleted solves stay in it, marked removed.
    const SolveRows& rows() const { return *_rows; }
    const SolveRowsPtr& shared_rows() const { return _rows; }
    // While the rows are the first ones read: the solves of the file beyond them. Null
    // once the full load replaced them (or the file held no more), and after a rename.
    const OlderSolvesPtr& older_solves() const { return _older; }

    bool full_load_done() const { return _full_load_done; }
    // The full load's file read is under way (its rows not yet read).
    bool full_load_reading() const;
    const QTimer& full_load_timer() const { return _full_load_timer; }
    // The full load (normally run by its timer): when the file holds more than
    // the loaded rows, they are read on a thread and replace the loaded rows here;
    // full_load_finished tells when, rows_replaced just before it.
    void load_all();

    // The reader's lists of the full load's rows are kept until this, for the tabs
    // that make their lists of the new rows on later turns of the event loop.
    void drop_read_lists() { _read_lists.reset(); }

    // The live records of every session, without a solve twice.
    Records cumulative_records() const;
    Records session_records(const QString& name) const;

    // A new solve; returns its record.
    std::uint32_t append(const SolveData& solve);
    // In memory only: the caller has changed the file. The solve may be from rows
    // the full load has since replaced.
    void set_penalty(const SolveRef& solve, Penalty penalty);
    // Marks the loaded records of the solve removed and returns them.
    std::vector<std::size_t> remove(const SolveRef& solve);
    void rename_session(const QString& from, const QString& to);
    void remove_session(const QString& name);

signals:
    // The full load put new rows in place; every list of the old ones is stale.
    void rows_replaced();
    void full_load_finished();

private:
    // The sessions' lists of the rows the reader has just read, made on its
    // thread: on the GUI thread each open tab's list walked every record.
    struct ReadLists {
        // Record numbers grouped by session number, each group in record order.
        Records by_session;
        std::vector<std::size_t> group_starts;  // one per session number, and the end
        // Every record, when each holds an id of its own; handed to the first
        // caller (a fresh list of a million takes its memory's first touch).
        Records cumulative;
        bool cumulative_ready = false;
    };
    static void _group_by_session(const SolveRows& rows, ReadLists& lists);
    // The reader's lists are there and still those of _rows.
    bool _read_lists_current() const;

    // The records of the loaded rows that hold this solve (the record itself when
    // it is from them, and every live record with its id).
    std::vector<std::size_t> _records_of(const SolveRef& solve) const;
    // On the GUI thread, with what the reader read: null rows when the file
    // held no more than the loaded rows, an error text when the read failed.
    void _apply_full_load(std::shared_ptr<SolveRows> loaded, std::shared_ptr<ReadLists> lists,
                          const std::string& error);
    void _finish_full_load();
    void _stop_reader();

    // Takes the kept counts of the filters the start-up shows: every solve, the saved tabs'
    // sessions and the Cumulative tab's size.
    void _count_older(const std::vector<SolveData>& first);

    DatabaseManager& _db;
    SolveRowsPtr _rows = std::make_shared<SolveRows>();
    OlderSolvesPtr _older;
    QTimer _full_load_timer;
    // The full load's reader while it runs, and its stop request.
    std::unique_ptr<QThread> _reader;
    std::atomic<bool> _stop{false};
    // Changes of loaded rows other than new solves (penalties, deletions,
    // renames), counted so that a read that ran beside one is read again: it
    // may hold the rows from before it.
    std::uint64_t _row_edits = 0;
    std::uint64_t _row_edits_at_read = 0;
    std::size_t _rows_at_read = 0;  // loaded rows when the read began; later ones are new solves
    bool _full_load_done = false;
    // The reader's lists of _rows from rows_replaced until drop_read_lists or a change.
    mutable std::shared_ptr<ReadLists> _read_lists;
};

}  // namespace korvane
