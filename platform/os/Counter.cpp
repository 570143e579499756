#include "platform/os/Counter.h"

#include "platform/os/Env.h"

namespace korvex {

// The Env's clock counts nanoseconds.
std::int64_t QueryPerformanceFrequency() { return 1000000000; }

std::int64_t QueryPerformanceCounter() { return Env::Current().NowNanos(); }

}  // namespace korvex
