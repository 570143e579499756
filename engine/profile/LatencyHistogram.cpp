#include "engine/profile/LatencyHistogram.h"

#include <algorithm>
#include <bit>
#include <cmath>

namespace korvex {
namespace {

constexpr unsigned kLinearBits = 8;
constexpr std::uint64_t kLinear = 1u << kLinearBits;  // values below are counted one by one
constexpr std::uint64_t kHalf = kLinear / 2;
constexpr std::uint64_t kLargest = (std::uint64_t{1} << 40) - 1;  // larger values count as this

}  // namespace

// Buckets 0 to 255 hold their own value. Above, a value whose top bit is bit b (b >= 8) keeps
// its top 8 bits: shift = b - 7, mantissa = value >> shift in [128, 256), and the bucket is
// 256 + (shift - 1) * 128 + mantissa - 128.
unsigned LatencyHistogram::Bucket(std::uint64_t nanos) {
  nanos = std::min(nanos, kLargest);
  if (nanos < kLinear) return static_cast<unsigned>(nanos);
  const unsigned shift = static_cast<unsigned>(std::bit_width(nanos)) - kLinearBits;
  return static_cast<unsigned>(kLinear + (shift - 1) * kHalf + (nanos >> shift) - kHalf);
}

LatencyHistogram::LatencyHistogram() : counts_(Bucket(~std::uint64_t{0}) + 1, 0) {}

void LatencyHistogram::Merge(const LatencyHistogram& other) {
  for (std::size_t i = 0; i < counts_.size(); ++i) counts_[i] += other.counts_[i];
  count_ += other.count_;
  sum_ += other.sum_;
}

double LatencyHistogram::MeanNanos() const {
  return count_ == 0 ? 0 : static_cast<double>(sum_) / static_cast<double>(count_);
}

double LatencyHistogram::Percentile(double percent) const {
  if (count_ == 0) return 0;
  const auto rank = std::clamp<std::uint64_t>(
      static_cast<std::uint64_t>(std::ceil(percent / 100 * static_cast<double>(count_))), 1,
      count_);
  std::uint64_t seen = 0;
  std::size_t bucket = 0;
  while (seen + counts_[bucket] < rank) seen += counts_[bucket++];
  if (bucket < kLinear) return static_cast<double>(bucket);
  const std::uint64_t shift = (bucket - kLinear) / kHalf + 1;
  const std::uint64_t mantissa = (bucket - kLinear) % kHalf + kHalf;
  const std::uint64_t width = std::uint64_t{1} << shift;
  return static_cast<double>(mantissa << shift) + static_cast<double>(width - 1) / 2;
}

}  // namespace korvex
