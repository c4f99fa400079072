#include "server/token_bucket.h"

#include <algorithm>

namespace korvane {

bool TokenBucket::take(double rate, double burst, std::int64_t now_ms) {
    if (at_ms == 0 && tokens == 0) {
        tokens = burst;
    } else {
        tokens = std::min(burst, tokens + rate * static_cast<double>(std::max<std::int64_t>(0, now_ms - at_ms)) / 1000.0);
    }
    at_ms = now_ms;
    if (tokens < 1.0) return false;
    tokens -= 1.0;
    return true;
}

}  // namespace korvane
