#pragma once

#include "core/solve_data.h"

#include <cstdint>
#include <initializer_list>
#include <vector>

namespace korvane::test {

// One solve of a fixture list: a raw time in ms with its penalty.
struct S {
    std::int64_t ms;
    Penalty penalty = Penalty::NONE;
};
inline constexpr S DNF{0, Penalty::DNF};
inline S plus2(std::int64_t ms) { return {ms, Penalty::PLUS_2}; }

inline SolveData solve(const S& s) {
    SolveData d;
    d.time_ms = s.ms;
    d.penalty = s.penalty;
    return d;
}

inline std::vector<SolveData> solves(std::initializer_list<S> list) {
    std::vector<SolveData> out;
    for (const auto& s : list) out.push_back(solve(s));
    return out;
}

// Whole seconds, for readable fixtures.
inline std::vector<SolveData> seconds(std::initializer_list<double> list) {
    std::vector<SolveData> out;
    for (double s : list) out.push_back(s < 0 ? solve(DNF) : solve({static_cast<std::int64_t>(s * 1000 + 0.5)}));
    return out;
}
inline constexpr double D = -1;  // a DNF in seconds()

}  // namespace korvane::test
