#include "platform/Counter.h"

#include "platform/Env.h"

namespace korvex {

// The Env's clock counts nanoseconds.
std::int64_t QueryPerformanceFrequency() { return 1000000000; }

std::int64_t QueryPerformanceCounter() { return Env::Current().NowNanos(); }

}  // namespace korvex
