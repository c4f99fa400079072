// Reads of the solves table cut into stretches of ids, read at once, each on a
// thread with a connection of its own (run_in_parts).
#pragma once

#include <SQLiteCpp/Database.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <type_traits>
#include <utility>
#include <vector>

namespace korvane {

// The smallest and the largest id of the file's solves; absent without any.
std::optional<std::pair<std::int64_t, std::int64_t>> solve_id_bounds(SQLite::Database& db);

// How many parts a read over the ids between `a` and `b` (either first) takes:
// `parts` where it spans at least `min_span` ids, else one, and one inside a
// transaction of `db`'s thread, whose rows only its connection sees.
std::size_t parts_for_span(SQLite::Database& db, std::int64_t a, std::int64_t b, std::size_t parts,
                           std::int64_t min_span);

// The first and last id of share `part` of `parts` of the ids low .. high; the
// first lies past the last for a share left empty. Ids may lie anywhere in 64 bits.
std::pair<std::int64_t, std::int64_t> id_part(std::int64_t low, std::int64_t high, std::size_t part,
                                              std::size_t parts);

// The parts' rows one after the other. Each part is let go once it is copied:
// a join that kept every part to the end held a million rows twice over.
template <class Part, class Out = std::vector<typename Part::value_type>>
Out joined_parts(std::vector<Part>& parts) {
    if constexpr (std::is_same_v<Part, Out>)
        if (parts.size() == 1) return std::move(parts[0]);
    std::size_t total = 0;
    for (const auto& p : parts) total += p.size();
    Out out;
    out.reserve(total);
    for (auto& p : parts) {
        out.insert(out.end(), p.begin(), p.end());
        Part().swap(p);
    }
    return out;
}

}  // namespace korvane
