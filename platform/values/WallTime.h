// Moments of the wall clock as nanoseconds since the Unix epoch, read from and written as text:
// "@SECONDS[.FRACTION]" (as `date +@%s` gives) or UTC in ISO 8601, "2026-12-31T20:15:30.5Z".
// For runs that start together on several machines, whose clocks agree (NTP).
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace korvex {

// The wall clock now.
std::int64_t WallClockNs();

// The moment in UTC to the microsecond: "2026-12-31T20:15:30.123456Z".
std::string WallTimeText(std::int64_t ns);

// "@SECONDS[.FRACTION]" or "YYYY-MM-DDTHH:MM:SS[.FRACTION]Z" (fractions to the nanosecond), or
// nothing for any other text.
std::optional<std::int64_t> ParseWallTime(const std::string& text);

}  // namespace korvex
