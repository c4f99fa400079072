#pragma once

#include <cstdint>
#include <string>

namespace korvane {

// The one rule for showing a time with two decimals, as competition results show
// them: a single solve is truncated to hundredths (1.129 s reads 1.12, 59.999 s
// reads 59.99, never a time the solve did not reach), while a mean or an average is
// rounded to the nearest hundredth, half up (10.305 s reads 10.31, 14.925 s reads
// 14.93). The digits come from whole milliseconds with integer arithmetic, so no
// binary fraction decides a half. From 60.00 s on the minutes form is used
// (1:05.43). A negative time keeps its sign ("-1.50"); a value that shows as zero
// has none.
std::string single_time_text(std::int64_t ms);
std::string average_time_text(std::int64_t ms);

}  // namespace korvane
