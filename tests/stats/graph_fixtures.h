#pragma once

#include "stats/graph_model.h"

#include <cstdint>
#include <initializer_list>
#include <vector>

namespace korvane::test {

// One graph row of a fixture: raw ms and penalty code. Ids count from 1.
struct R {
    std::int64_t ms;
    int penalty = 0;
};
inline constexpr R DNF_ROW{0, 2};
inline R plus2_row(std::int64_t ms) { return {ms, 1}; }

inline std::vector<GraphRow> graph_rows(std::initializer_list<R> list) {
    std::vector<GraphRow> out;
    std::int64_t id = 0;
    for (const auto& r : list) out.push_back(GraphRow{++id, r.ms, r.penalty});
    return out;
}

// count rows of the given raw times, cycling through them.
inline std::vector<GraphRow> cycled_rows(std::size_t count, std::initializer_list<std::int64_t> times) {
    std::vector<GraphRow> out;
    out.reserve(count);
    const std::vector<std::int64_t> t(times);
    for (std::size_t i = 0; i < count; ++i)
        out.push_back(GraphRow{static_cast<std::int64_t>(i) + 1, t[i % t.size()], 0});
    return out;
}

}  // namespace korvane::test
