/*
 * Turns cumulative completion samples into rates by position and by time, and judges whether the
 * latest slices have settled. Both series interpolate linearly between neighbouring completions,
 * which relies on samples whose times and byte counts do not go backwards. An incomplete stride or
 * slice at the end gets no point.
 */
#include "engine/sustained/RateSeries.h"

#include <algorithm>
#include <cmath>

namespace korvex {

std::int64_t StrideFor(std::int64_t total, std::int64_t block, unsigned depth) {
  constexpr std::int64_t kMostPoints = 4096;
  const std::int64_t unit = block * std::max(1u, depth);
  // Rounds up: with 1 MiB blocks at depth 4, 100 GiB over 16 GiB gives 7 units, a stride of 28
  // MiB.
  const std::int64_t units = (total + unit * kMostPoints - 1) / (unit * kMostPoints);
  return unit * std::max<std::int64_t>(1, units);
}

PositionSeries ByPosition(const std::vector<TransferSample>& samples, std::int64_t stride) {
  PositionSeries series;
  series.stride = stride;
  if (samples.empty() || stride <= 0) return series;
  std::size_t i = 0;
  double previous_end = 0;
  // The bound ensures that some sample reaches the target, so the search for it cannot run off the
  // end.
  for (std::int64_t target = stride; target <= samples.back().bytes; target += stride) {
    while (samples[i].bytes < target) ++i;
    const double t1 = static_cast<double>(samples[i].nanos) / 1e9;
    const double t0 = i > 0 ? static_cast<double>(samples[i - 1].nanos) / 1e9 : 0.0;
    const std::int64_t b0 = i > 0 ? samples[i - 1].bytes : 0;
    // The sample before lies below the target, so the divisor is above zero. With 3 bytes at 1 s
    // and 5 at 2 s, byte 4 falls at 1.5 s.
    const double end = t0 + (t1 - t0) * static_cast<double>(target - b0) /
                                static_cast<double>(samples[i].bytes - b0);
    series.rates.push_back(static_cast<double>(stride) / std::max(end - previous_end, 1e-9));
    series.ends.push_back(end);
    previous_end = end;
  }
  return series;
}

std::vector<double> ByTime(const std::vector<TransferSample>& samples, std::int64_t slice_nanos) {
  if (samples.empty() || slice_nanos <= 0) return {};
  std::vector<double> slices(static_cast<std::size_t>(samples.back().nanos / slice_nanos), 0.0);
  std::int64_t previous_t = 0;
  std::int64_t previous_bytes = 0;
  for (const TransferSample& sample : samples) {
    const double per_nano =
        static_cast<double>(sample.bytes - previous_bytes) /
        static_cast<double>(std::max<std::int64_t>(sample.nanos - previous_t, 1));
    // Shares the transfer among the slices it overlaps: 10 bytes from 0.8 to 1.8 s put 2 in the
    // first one-second slice and 8 in the second.
    for (auto k = static_cast<std::size_t>(previous_t / slice_nanos);
         k < slices.size() && static_cast<std::int64_t>(k) * slice_nanos < sample.nanos; ++k) {
      const std::int64_t low = std::max(previous_t, static_cast<std::int64_t>(k) * slice_nanos);
      const std::int64_t high =
          std::min(sample.nanos, static_cast<std::int64_t>(k + 1) * slice_nanos);
      slices[k] += per_nano * static_cast<double>(high - low);
    }
    previous_t = sample.nanos;
    previous_bytes = sample.bytes;
  }
  for (double& slice : slices) slice = slice * 1e9 / static_cast<double>(slice_nanos);
  return slices;
}

bool IsSteady(const std::vector<double>& slices, std::size_t window, double band) {
  if (window == 0 || slices.size() < window) return false;
  const auto first = slices.end() - static_cast<std::ptrdiff_t>(window);
  double mean = 0;
  for (auto it = first; it != slices.end(); ++it) mean += *it;
  mean /= static_cast<double>(window);
  // A mean of 0 is not steady, so a standstill does not pass.
  return mean > 0 && std::all_of(first, slices.end(),
                                 [&](double v) { return std::abs(v - mean) <= band * mean; });
}

}  // namespace korvex
