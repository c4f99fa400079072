/*
 * Keeps solves compactly as fixed-size records that point into shared tables of session names,
 * moves and scramble bytes. Both append overloads fill a record and pass it to _append, which
 * stores the scramble as one byte per move where it can and as plain text otherwise. The reading
 * methods turn a record number back into text or a whole solve. A record number is a position in
 * the list and stays good after a removal, which only sets a mark.
 */
#include "timer/solve_rows.h"

#include <algorithm>

namespace korvane {

void SolveRows::reserve(std::size_t records, std::size_t scramble_bytes) {
    _records.reserve(records);
    _scrambles.reserve(scramble_bytes);
}

std::uint32_t SolveRows::_session_key(std::string_view name) {
    // Few sessions, and a new solve nearly always repeats the last name seen.
    if (!_records.empty() && _sessions[_records.back().session] == name) return _records.back().session;
    const auto it = std::find(_sessions.begin(), _sessions.end(), name);
    if (it != _sessions.end()) return static_cast<std::uint32_t>(it - _sessions.begin());
    _sessions.emplace_back(name);
    return static_cast<std::uint32_t>(_sessions.size() - 1);
}

// Looks the move up in an open-addressed table: the product's top ten bits pick a slot, and a
// taken slot passes the search to the next one. The search ends only at the key or at a free slot,
// so MAX_MOVES must stay below MOVE_SLOTS, and at most 256 for numbers to fit a byte.
int SolveRows::_move_number(std::uint64_t key, std::string_view move) {
    std::size_t slot = static_cast<std::size_t>((key * 0x9E3779B97F4A7C15ull) >> 54) % MOVE_SLOTS;
    while (_move_keys[slot] != 0) {
        if (_move_keys[slot] == key) return _move_numbers[slot];
        slot = (slot + 1) % MOVE_SLOTS;
    }
    // With the table full, known moves are still found above; a scramble with a new one stays
    // plain text.
    if (_moves.size() >= MAX_MOVES) return -1;
    _move_keys[slot] = key;
    _move_numbers[slot] = static_cast<std::uint8_t>(_moves.size());
    _moves.emplace_back(move);
    return static_cast<int>(_moves.size() - 1);
}

bool SolveRows::_append_packed(std::string_view scramble) {
    // Moves of at least one byte with one space between: at most (size + 1) / 2 of them.
    char packed[512];
    // The longest text let through is 1023 bytes, at most 512 moves, which just fills the buffer.
    if (scramble.size() >= 2 * sizeof(packed)) return false;
    std::size_t count = 0;
    // The key is the move's length above its bytes; no move is empty, so 0 marks a free slot.
    std::uint64_t key = 0;
    std::size_t length = 0;
    // Runs one step past the end so that the last move is closed like the others. For "R U2" the
    // keys are 0x52 with length 1 and 0x5532 with length 2, the length sitting from bit 32 up.
    for (std::size_t i = 0; i <= scramble.size(); ++i) {
        if (i < scramble.size() && scramble[i] != ' ') {
            // A fifth byte would run into the length bits.
            if (++length > 4) return false;
            key = (key << 8) | static_cast<unsigned char>(scramble[i]);
            continue;
        }
        // A leading, trailing or double space is refused, since unpacking puts exactly one space
        // between moves and would not give the same text back.
        if (length == 0) return false;
        const int number = _move_number(key | (static_cast<std::uint64_t>(length) << 32),
                                        scramble.substr(i - length, length));
        if (number < 0) return false;
        packed[count++] = static_cast<char>(number);
        key = 0;
        length = 0;
    }
    // Written only after every move has a number, so a refusal leaves no partial scramble behind.
    _scrambles.insert(_scrambles.end(), packed, packed + count);
    return true;
}

std::size_t SolveRows::_append(Record r, std::string_view scramble, std::string_view session_name) {
    r.scramble_offset = _scrambles.size();
    r.session = _session_key(session_name);
    // Binary search by id needs strictly rising ids: a missing id, or 5 after 5, switches
    // records_with_id to a full scan.
    if (!r.has_id || (!_records.empty() && _records.back().id >= r.id)) _ids_rising = false;
    r.packed = !scramble.empty() && _append_packed(scramble) ? 1 : 0;
    if (!r.packed) _scrambles.insert(_scrambles.end(), scramble.begin(), scramble.end());
    // Counts the bytes stored, not the text's: "R U2 F" takes 3 when packed and 6 when not.
    r.scramble_size = static_cast<std::uint32_t>(_scrambles.size() - r.scramble_offset);
    _records.push_back(r);
    return _records.size() - 1;
}

std::size_t SolveRows::append(const SolveData& solve) {
    Record r{};
    r.id = solve.id.value_or(0);
    r.has_id = solve.id.has_value() ? 1 : 0;
    r.timestamp = solve.timestamp;
    r.time_ms = solve.time_ms;
    r.penalty = static_cast<std::int8_t>(solve.penalty);
    r.cube_size = solve.cube_size;
    return _append(r, solve.scramble, solve.session_name);
}

std::size_t SolveRows::append(const SolveRowView& row) {
    Record r{};
    r.id = row.id;
    r.has_id = 1;
    r.timestamp = row.timestamp;
    r.time_ms = row.time_ms;
    r.penalty = static_cast<std::int8_t>(row.penalty);
    r.cube_size = row.cube_size;
    return _append(r, row.scramble, row.session_name);
}

std::optional<std::int64_t> SolveRows::id(std::size_t record) const {
    const Record& r = _records[record];
    if (!r.has_id) return std::nullopt;
    return r.id;
}

std::string SolveRows::scramble(std::size_t record) const {
    const Record& r = _records[record];
    const std::string_view held = std::string_view(_scrambles.data() + r.scramble_offset, r.scramble_size);
    if (!r.packed) return std::string(held);
    std::string text;
    // Room for two characters and a space per move; longer moves just make the string grow.
    text.reserve(held.size() * 3);
    for (char number : held) {
        if (!text.empty()) text.push_back(' ');
        // Without the cast, numbers above 127 would index negatively where char is signed.
        text += _moves[static_cast<unsigned char>(number)];
    }
    return text;
}

// Records marked removed are returned too.
std::vector<std::size_t> SolveRows::records_with_id(std::int64_t id) const {
    std::vector<std::size_t> out;
    if (_ids_rising) {
        const auto it = std::lower_bound(_records.begin(), _records.end(), id,
                                         [](const Record& r, std::int64_t value) { return r.id < value; });
        if (it != _records.end() && it->id == id) out.push_back(static_cast<std::size_t>(it - _records.begin()));
        return out;
    }
    for (std::size_t i = 0; i < _records.size(); ++i)
        if (_records[i].has_id && _records[i].id == id) out.push_back(i);
    return out;
}

bool SolveRows::in_session(std::size_t record, const std::string& name) const {
    return _sessions[_records[record].session] == name;
}

SolveData SolveRows::solve(std::size_t record) const {
    const Record& r = _records[record];
    SolveData s;
    s.id = id(record);
    s.timestamp = r.timestamp;
    s.time_ms = r.time_ms;
    s.scramble = scramble(record);
    s.penalty = static_cast<Penalty>(r.penalty);
    s.session_name = _sessions[r.session];
    s.cube_size = r.cube_size;
    return s;
}

// Fills in just the time and penalty, which spares unpacking the scramble.
std::string SolveRows::display_text(std::size_t record) const {
    SolveData s;
    s.time_ms = _records[record].time_ms;
    s.penalty = static_cast<Penalty>(_records[record].penalty);
    return s.display_text();
}

void SolveRows::mark_removed(std::size_t record) {
    // A repeated call must not count the record twice.
    if (_records[record].removed) return;
    _records[record].removed = 1;
    ++_removed;
}

void SolveRows::rename_session(const std::string& from, const std::string& to) {
    const auto old_key = std::find(_sessions.begin(), _sessions.end(), from);
    if (old_key == _sessions.end() || from == to) return;
    const auto it = std::find(_sessions.begin(), _sessions.end(), to);
    if (it == _sessions.end()) {
        // Only the table entry changes; every record keeps its key.
        *old_key = to;
        return;
    }
    // The target name already has a key, so the records move over to it. The old name stays in the
    // table, and a later solve under that name gets its key again.
    const auto from_key = static_cast<std::uint32_t>(old_key - _sessions.begin());
    const auto to_key = static_cast<std::uint32_t>(it - _sessions.begin());
    for (Record& r : _records)
        if (r.session == from_key) r.session = to_key;
}

}  // namespace korvane
