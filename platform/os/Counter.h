// The high-resolution performance counter, read from the current Env's monotonic clock.
#pragma once

#include <cstdint>

namespace korvex {

// Counts per second of the counter.
std::int64_t QueryPerformanceFrequency();
// The counter's current value.
std::int64_t QueryPerformanceCounter();

}  // namespace korvex
