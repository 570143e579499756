// The read surface's figures from a position series: the lowest rate and the percentiles, the
// slow regions (runs of at least a stretch whose every point lies below a fraction of the median,
// neighbours closer than a stretch merged) and where the slowest stretch lies.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/sustained/RateSeries.h"

namespace korvex {

struct SlowRegion {
  std::int64_t from = 0;  // bytes
  std::int64_t to = 0;
  double rate = 0;  // the median of its points, bytes per second
};

struct SurfaceFigures {
  double min = 0, p1 = 0, p5 = 0, p50 = 0;  // bytes per second
  std::vector<SlowRegion> slow_regions;
  std::int64_t slowest_offset = 0;  // where the stretch with the lowest mean rate begins
  double slowest_rate = 0;
};

// `stretch` in bytes (at least one stride); slow below `fraction` of the median.
SurfaceFigures DescribeSurface(const PositionSeries& series, std::int64_t stretch, double fraction);

}  // namespace korvex
