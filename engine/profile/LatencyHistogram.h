// Transfer latencies in nanoseconds, counted in log-linear buckets (as HdrHistogram does): exact
// below 256 ns, above that 128 buckets per power of two, so a percentile is within 1/256 of the
// true value, at a fixed 35 KB whatever the number of samples. Values above about 18 minutes
// count as that.
#pragma once

#include <cstdint>
#include <vector>

namespace korvex {

class LatencyHistogram {
 public:
  LatencyHistogram();

  void Record(std::uint64_t nanos) {
    ++counts_[Bucket(nanos)];
    ++count_;
    sum_ += nanos;
  }
  void Merge(const LatencyHistogram& other);

  std::uint64_t Count() const { return count_; }
  // The exact mean; 0 when nothing is recorded.
  double MeanNanos() const;
  // The value at which `percent` (0 to 100) of the samples lie at or below: the middle of the
  // bucket that holds the sample of that rank. 0 when nothing is recorded.
  double Percentile(double percent) const;

 private:
  static unsigned Bucket(std::uint64_t nanos);

  std::vector<std::uint64_t> counts_;
  std::uint64_t count_ = 0;
  std::uint64_t sum_ = 0;
};

}  // namespace korvex
