// Storage-internal: keeps the statistics thread from caching a best average
// that an edit has made stale.
//
// A cache row counts as current while its last solve id equals the filter's
// highest id. An edit that leaves that id alone (a delete of an older solve, a
// penalty change, a rename or merge of sessions) removes the rows it affects,
// but a run that read its solves before the edit could still write a row back
// afterwards, and that row would then look current for good. So every such
// edit moves a generation counter on, and a run writes its rows only while the
// counter still has the value it read before its first read of the solves.
#pragma once

#include <QString>

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>

namespace korvane {

// One per database file, shared by every handle on that file in the process.
class StatsCacheGuard {
public:
    // The guard of the file at `db_filename` (resolved to its canonical path).
    static std::shared_ptr<StatsCacheGuard> for_file(const QString& db_filename);

    StatsCacheGuard() = default;
    StatsCacheGuard(const StatsCacheGuard&) = delete;
    StatsCacheGuard& operator=(const StatsCacheGuard&) = delete;

    // Read before a run's first read of the solves.
    std::uint64_t generation() const { return _generation.load(); }

    // Held across one edit's whole transaction. The generation moves on when
    // the scope ends, after the commit (or the rollback): a run that took its
    // generation while the edit was under way may have read the old rows, and
    // its writes wait for the scope, so they see the new generation.
    class EditScope {
    public:
        explicit EditScope(StatsCacheGuard& guard) : _guard(guard), _lock(guard._mutex) {}
        ~EditScope() { _guard._generation.fetch_add(1); }
        EditScope(const EditScope&) = delete;
        EditScope& operator=(const EditScope&) = delete;

    private:
        StatsCacheGuard& _guard;
        std::lock_guard<std::mutex> _lock;
    };

    // Runs `write` only while the generation is still `seen`; no edit can
    // begin or end during it. Returns whether it ran.
    template <typename F>
    bool write_if_unchanged(std::uint64_t seen, F&& write) {
        std::lock_guard<std::mutex> lock(_mutex);
        if (_generation.load() != seen) return false;
        write();
        return true;
    }

private:
    std::mutex _mutex;
    std::atomic<std::uint64_t> _generation{0};
};

}  // namespace korvane
