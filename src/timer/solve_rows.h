#pragma once

#include "core/big_block.h"
#include "core/solve_data.h"
#include "storage/solve_records.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace korvane {

// The solves behind the session tabs, held compactly: a timer file can hold a
// million of them and the tabs list them all. Each solve is one fixed-size
// record; the scramble texts share one buffer and the session names one small
// table. A scramble made of short moves ("R", "U2'", "3Rw'") is kept as one byte
// per move, an index into a small table of the moves seen, which takes about a
// third of its text. Records are only appended; a deleted solve keeps its record, marked
// removed, so that record numbers held by tabs and open menus stay valid.
class SolveRows {
public:
    void reserve(std::size_t records, std::size_t scramble_bytes);
    // Returns the new record's number.
    std::size_t append(const SolveData& solve);
    // The same from a row of a streaming read, without a SolveData in between.
    std::size_t append(const SolveRowView& row);

    // Records ever appended, removed ones included.
    std::size_t size() const { return _records.size(); }
    // Records not removed.
    std::size_t live_count() const { return _records.size() - _removed; }

    std::optional<std::int64_t> id(std::size_t record) const;
    double timestamp(std::size_t record) const { return _records[record].timestamp; }
    Penalty penalty(std::size_t record) const { return static_cast<Penalty>(_records[record].penalty); }
    std::string scramble(std::size_t record) const;
    const std::string& session_name(std::size_t record) const { return _sessions[_records[record].session]; }
    // Sessions by number, in the order they were first seen: each record holds one.
    std::size_t session_count() const { return _sessions.size(); }
    std::uint32_t session_number(std::size_t record) const { return _records[record].session; }
    const std::string& session_of_number(std::uint32_t number) const { return _sessions[number]; }
    // Every record holds an id and the ids rise with the record numbers.
    bool ids_rising() const { return _ids_rising; }
    CubeSizeCode cube_size(std::size_t record) const { return _records[record].cube_size; }
    bool removed(std::size_t record) const { return _records[record].removed != 0; }
    bool in_session(std::size_t record, const std::string& name) const;
    // The records holding solve `id`, removed ones included, in record order. A
    // binary search while every record has an id and the ids rise (the file is
    // read in id order and new solves get higher ids), else a scan.
    std::vector<std::size_t> records_with_id(std::int64_t id) const;
    // The solve of a record, built on demand.
    SolveData solve(std::size_t record) const;
    // "DNF", or the final time as SolveData::display_text gives it.
    std::string display_text(std::size_t record) const;

    void set_penalty(std::size_t record, Penalty penalty) {
        _records[record].penalty = static_cast<std::int8_t>(penalty);
    }
    void mark_removed(std::size_t record);
    // Every record of session `from` takes the name `to`.
    void rename_session(const std::string& from, const std::string& to);

private:
    struct Record {
        std::int64_t id;
        double timestamp;
        std::int64_t time_ms;
        std::uint64_t scramble_offset;
        std::uint32_t scramble_size;
        std::uint32_t session;  // index into _sessions
        std::int32_t cube_size;
        std::int8_t penalty;
        std::int8_t removed;
        std::int8_t has_id;
        std::int8_t packed;  // the scramble is held as move numbers
    };
    std::uint32_t _session_key(std::string_view name);
    std::size_t _append(Record r, std::string_view scramble, std::string_view session_name);
    // Appends the scramble as move numbers; false (nothing appended) when a move is too
    // long, the spacing is not one space between moves, or the move table is full.
    bool _append_packed(std::string_view scramble);
    int _move_number(std::uint64_t key, std::string_view move);

    // Both grow to tens of megabytes for a million solves.
    BigVector<Record> _records;
    BigVector<char> _scrambles;
    // The moves seen, by number, and a small open hash of them, keyed by the move's
    // length and bytes (at most 4) in one word.
    std::vector<std::string> _moves;
    std::vector<std::uint64_t> _move_keys = std::vector<std::uint64_t>(MOVE_SLOTS, 0);
    std::vector<std::uint8_t> _move_numbers = std::vector<std::uint8_t>(MOVE_SLOTS, 0);
    static constexpr std::size_t MOVE_SLOTS = 1024;
    static constexpr std::size_t MAX_MOVES = 256;
    std::vector<std::string> _sessions;
    std::size_t _removed = 0;
    bool _ids_rising = true;
};

}  // namespace korvane
