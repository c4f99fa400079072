#pragma once

#include "core/clock_fwd.h"

#include <cstdint>

namespace korvane {

// Time source: a monotonic clock for durations and the wall clock for timestamps.
// Code that waits or measures takes a Clock so that tests can drive time.
class Clock {
public:
    virtual ~Clock() = default;
    // Monotonic milliseconds from an arbitrary origin.
    virtual std::int64_t now_ms() const = 0;
    // Wall-clock seconds since the epoch, with fraction.
    virtual double wall_seconds() const = 0;
};

class SystemClock final : public Clock {
public:
    std::int64_t now_ms() const override;
    double wall_seconds() const override;
};

}  // namespace korvane
