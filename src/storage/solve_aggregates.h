// Storage-internal: the aggregates of every solve of a filter (BasicStats),
// kept between reads so that a statistics run on an unchanged or grown file
// reads only the solves added since the last one, and kept in the file so
// that a new process whose file is unchanged reads none.
#pragma once

#include "core/codes.h"
#include "storage/solve_records.h"

#include <cstdint>
#include <functional>
#include <list>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace korvane {

// The aggregates of a set of solves, fed one row at a time in any order.
class FilterAggregates {
public:
    void reserve(std::size_t rows) { _finals.reserve(rows); }
    void add(std::int64_t id, std::int64_t time_ms, int penalty);
    // The largest id added; 0 before the first.
    std::int64_t max_id() const { return _max_id; }
    BasicStats stats();

private:
    std::int64_t _total = 0;
    std::int64_t _dnf_count = 0;
    std::int64_t _max_id = 0;
    long double _sum = 0;  // of whole milliseconds: exact in any order
    std::optional<std::int64_t> _best, _best_id, _worst, _worst_id;
    std::vector<std::int64_t> _finals;  // the non-DNF final times; sorted up to _sorted
    std::size_t _sorted = 0;
    std::optional<BasicStats> _stats;  // of the rows added so far
};

// The aggregates of the last few whole (session, size) filters read through
// one handle, on any of its threads. Solves only ever join a
// filter with an id larger than any before, so a set is brought up to date by
// the solves after its largest id. Every other change of stored solves moves
// the statistics cache generation on (stats_cache_guard.h), and a set made at
// an older generation is read again whole. The generation is the file's, so
// an edit through another handle on the same file counts too.
class SolveAggregateCache {
public:
    // The filter's set made at `generation`, after `catch_up` has added the
    // solves after its largest id (in id order, so that a read cut short
    // leaves a set that is current up to its largest id). Absent when there
    // is no such set. An exception from `catch_up` reaches the caller.
    std::optional<BasicStats> updated(const std::string& session_name, CubeSizeCode cube_size,
                                      std::uint64_t generation,
                                      const std::function<void(FilterAggregates&)>& catch_up);
    // Whether a set of the filter made at `generation` is kept.
    bool holds(const std::string& session_name, CubeSizeCode cube_size, std::uint64_t generation);
    // Keeps a set read whole, with the generation read before its first row.
    void store(const std::string& session_name, CubeSizeCode cube_size, std::uint64_t generation,
               FilterAggregates aggregates);

private:
    // The Stats tab's filter and one other (a session tab's, say): each set
    // holds eight bytes per solve of its filter.
    static constexpr std::size_t MAX_SETS = 2;

    struct Set {
        std::string session_name;
        CubeSizeCode cube_size = 0;
        std::uint64_t generation = 0;
        FilterAggregates aggregates;
    };
    std::mutex _mutex;
    std::list<Set> _sets;  // most recently used first
};

// The form a filter's aggregates take in the file (a stats_cache value): a
// format byte, a byte that says which optional fields are present, then nine
// 8-byte little-endian fields, the doubles as their bits, so that the values
// read back are exactly the ones written. The largest id is kept beside it.
std::string stored_basic_stats(const BasicStats& stats);
// The aggregates of a stored value made by stored_basic_stats, with `max_id`
// as their largest id; absent for a value of another form.
std::optional<BasicStats> basic_stats_from_stored(std::string_view stored, std::int64_t max_id);

}  // namespace korvane
