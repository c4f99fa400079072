#pragma once

// What a header needs to take a clock by reference, with the system clock as the default
// argument, without the class itself; core/clock.h has it.
namespace korvane {

class Clock;

// The process-wide system clock.
const Clock& system_clock();

}  // namespace korvane
