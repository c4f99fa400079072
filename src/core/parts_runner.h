// Work cut into parts that run at once: the first on the calling thread, the
// others on threads of their own, all ended before the call returns.
#pragma once

#include <cstddef>
#include <functional>

namespace korvane {

// A part's stop check: true once the parts should stop (an abort, or another
// part's failure).
using PartStopCheck = std::function<bool()>;

// Runs part(0, check) here and part(1, check) .. part(parts - 1, check) on
// threads of their own, and returns once every one has ended. Each part polls
// the check it is given: here it asks `abort` (which only this thread calls,
// since it may not be safe to call from another), and the other parts read a
// flag that this one sets; while the others run, this thread polls `abort`
// every few milliseconds. The failure that stopped the parts first is thrown
// once they have all ended. Returns false when `abort` asked them to stop. A
// part whose thread cannot be had runs here after the first.
bool run_in_parts(std::size_t parts, const std::function<bool()>& abort,
                  const std::function<void(std::size_t part, const PartStopCheck& stop)>& part);

}  // namespace korvane
