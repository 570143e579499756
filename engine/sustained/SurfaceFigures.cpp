/*
 * Turns a series of rates by position into summary figures. A sorted copy gives the minimum and
 * low percentiles, while the region and window scans walk the rates in position order, since their
 * indices times the stride become byte offsets. The median found first sets the threshold for the
 * slow regions.
 */
#include "engine/sustained/SurfaceFigures.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/sustained/ChangePoints.h"

namespace korvex {
namespace {

// Takes the point at the rounded-down rank, without interpolating: 200 points at 0.01 give
// floor(1.99), index 1. `sorted` must be ascending and not empty, as size() - 1 would wrap.
double Percentile(const std::vector<double>& sorted, double share) {
  const auto at =
      static_cast<std::size_t>(std::floor(share * static_cast<double>(sorted.size() - 1)));
  return sorted[at];
}

}  // namespace

SurfaceFigures DescribeSurface(const PositionSeries& series, std::int64_t stretch,
                               double fraction) {
  SurfaceFigures figures;
  const std::vector<double>& rates = series.rates;
  // An empty series keeps the zero defaults; front() and Percentile need at least one point.
  if (rates.empty()) return figures;
  std::vector<double> sorted = rates;
  std::ranges::sort(sorted);
  figures.min = sorted.front();
  figures.p1 = Percentile(sorted, 0.01);
  figures.p5 = Percentile(sorted, 0.05);
  figures.p50 = Median(rates);
  const std::size_t points =
      std::max<std::size_t>(1, static_cast<std::size_t>(stretch / series.stride));
  const double threshold = fraction * figures.p50;
  // Runs of slow points, each at least a stretch long, merged when closer than a stretch.
  std::vector<std::pair<std::size_t, std::size_t>> runs;
  for (std::size_t i = 0; i < rates.size();) {
    if (rates[i] >= threshold) {
      ++i;
      continue;
    }
    std::size_t end = i;
    while (end < rates.size() && rates[end] < threshold) ++end;
    // Length is tested before merging, so two short runs side by side never add up to a region.
    if (end - i >= points) {
      // With points = 3, runs [0, 3) and [5, 8) lie 2 apart and become [0, 8); the faster points 3
      // and 4 then count in the region's median.
      if (!runs.empty() && i - runs.back().second < points) {
        runs.back().second = end;
      } else {
        runs.emplace_back(i, end);
      }
    }
    i = end;
  }
  for (const auto& [from, to] : runs) {
    figures.slow_regions.push_back({static_cast<std::int64_t>(from) * series.stride,
                                    static_cast<std::int64_t>(to) * series.stride,
                                    Median({rates.begin() + static_cast<std::ptrdiff_t>(from),
                                            rates.begin() + static_cast<std::ptrdiff_t>(to)})});
  }
  // The slowest stretch by its mean time a byte: the harmonic mean of the rates.
  const std::size_t window = std::min(points, rates.size());
  double seconds = 0;
  for (std::size_t i = 0; i < window; ++i) seconds += 1 / rates[i];
  double slowest = seconds;
  std::size_t slowest_at = 0;
  for (std::size_t i = window; i < rates.size(); ++i) {
    // Slides the window one point: the newest point's time a byte enters, the oldest leaves.
    seconds += 1 / rates[i] - 1 / rates[i - window];
    // Strictly greater, so the earliest of equally slow stretches is kept.
    if (seconds > slowest) {
      slowest = seconds;
      slowest_at = i + 1 - window;
    }
  }
  figures.slowest_offset = static_cast<std::int64_t>(slowest_at) * series.stride;
  // Rates 100 and 50 sum to 0.03, giving 2 / 0.03, about 66.7, not 75.
  figures.slowest_rate = static_cast<double>(window) / slowest;
  return figures;
}

}  // namespace korvex
