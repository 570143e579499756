// A sustained pass's raw samples (the time of each completion and the bytes done by then) turned
// into rate series: over fixed strides of position, and over fixed slices of time. Both spread a
// transfer's bytes evenly over the time since the completion before it, so a slice holding 3.2
// blocks counts 3.2 blocks and not 3 or 4.
#pragma once

#include <cstdint>
#include <vector>

namespace korvex {

struct TransferSample {
  std::int64_t nanos;  // since the pass began
  std::int64_t bytes;  // done by then, in the pass's order
};

struct PositionSeries {
  std::int64_t stride = 0;    // bytes a point
  std::vector<double> rates;  // bytes per second over each whole stride
  std::vector<double> ends;   // the second each stride ended
};

// The stride that keeps a series of `total` bytes at no more than 4096 points: whole multiples
// of `depth` blocks, so a stride spans as many transfers as fly together, and completions that
// come in a bunch (as they do at a queue depth above 1) count as the rate they make together,
// not as a burst of speed and a stall.
std::int64_t StrideFor(std::int64_t total, std::int64_t block, unsigned depth);

PositionSeries ByPosition(const std::vector<TransferSample>& samples, std::int64_t stride);

// Bytes per second over each whole slice of `slice_nanos`.
std::vector<double> ByTime(const std::vector<TransferSample>& samples, std::int64_t slice_nanos);

// fio's steady state (ss=bw:PCT, ss_dur=W): true when the last `window` slices all lie within
// `band` (a fraction) of their mean.
bool IsSteady(const std::vector<double>& slices, std::size_t window, double band);

}  // namespace korvex
