#pragma once

// The texts a time-attack log's name is made of, shared by the store (display names)
// and the replay import (names of imported logs).

#include <cstdint>
#include <string>
#include <string_view>

namespace korvane {

// Milliseconds as seconds with two decimals and "s", never in minutes, cut to hundredths
// as a single time is (12349 ms gives 12.34s, 61005 ms 61.00s): the same digits as the
// Graphic Mode clock of that solve.
std::string log_seconds_text(std::int64_t ms);

// A name part without its colour marks ("color:", optional blanks, "#" and three to six
// hex digits), trimmed, and without one trailing "-".
std::string clean_log_name_part(std::string_view text);

// The same cleaned part appended to `out`; true when it is not empty. The session
// tree names every log at each rebuild, and a string per part cost each name
// several allocations.
bool append_clean_log_name_part(std::string& out, std::string_view text);

}  // namespace korvane
