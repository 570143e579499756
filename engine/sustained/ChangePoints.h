// The levels of a rate series and the cliff among them: PELT change points under a median (L1)
// cost on the log rates, so a stall or a burst of a few samples moves nothing, then neighbours
// closer than 10 % merged and short segments (transients) absorbed. The cliff is the earliest
// change point after which the rate never comes back above 0.8 of the level before it; every
// other change point is a step (a recovery or a throttle).
#pragma once

#include <cstddef>
#include <optional>
#include <vector>

#include "engine/RateStatistics.h"

namespace korvex {

struct RateSegment {
  std::size_t from = 0;  // first sample
  std::size_t to = 0;    // one past the last
  double rate = 0;       // the median of its samples
};

struct RateLevels {
  std::vector<RateSegment> segments;    // at least one for a series of any samples
  std::vector<RateSegment> transients;  // stalls and bursts taken out of the levels
  std::optional<std::size_t> cliff;     // index into segments of the level after the cliff
};

// The levels of `rates` (each above zero).
RateLevels FindLevels(const std::vector<double>& rates);

// A distribution-free 95 % interval of the median of `values` (order statistics).
Interval MedianInterval(std::vector<double> values);

}  // namespace korvex
