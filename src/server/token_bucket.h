#pragma once

#include <cstdint>

namespace korvane {

// A per-connection budget of so many packets per second with a burst.
struct TokenBucket {
    double tokens = 0;
    std::int64_t at_ms = 0;
    bool take(double rate, double burst, std::int64_t now_ms);
};

}  // namespace korvane
