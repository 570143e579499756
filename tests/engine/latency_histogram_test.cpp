// The latency histogram's percentiles against the exact ones of a sorted copy, and its mean.
#include "engine/profile/LatencyHistogram.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

namespace korvex {
namespace {

// The sample at rank ceil(p/100 * n) (at least 1) of the sorted samples.
double ExactPercentile(std::vector<std::uint64_t> sorted, double percent) {
  std::sort(sorted.begin(), sorted.end());
  const auto rank = std::max<std::size_t>(
      1, static_cast<std::size_t>(std::ceil(percent / 100 * static_cast<double>(sorted.size()))));
  return static_cast<double>(sorted[rank - 1]);
}

std::vector<std::uint64_t> Samples(int kind) {
  std::mt19937_64 generator(kind);
  std::vector<std::uint64_t> samples;
  for (int i = 0; i < 100000; ++i) {
    switch (kind) {
      case 0:  // small values, counted exactly
        samples.push_back(generator() % 300);
        break;
      case 1:  // a device's spread: log-normal around 80 us
        samples.push_back(static_cast<std::uint64_t>(
            std::lognormal_distribution<double>(std::log(80000.0), 0.6)(generator)));
        break;
      default:  // mostly fast with rare stalls of up to a second
        samples.push_back(i % 1000 == 0 ? 1000000000 - i : 20000 + generator() % 5000);
        break;
    }
  }
  return samples;
}

TEST(LatencyHistogram, PercentilesWithinTheBucketPrecision) {
  for (int kind = 0; kind < 3; ++kind) {
    const std::vector<std::uint64_t> samples = Samples(kind);
    LatencyHistogram histogram;
    long double sum = 0;
    for (const std::uint64_t sample : samples) {
      histogram.Record(sample);
      sum += sample;
    }
    EXPECT_EQ(histogram.Count(), samples.size());
    EXPECT_NEAR(histogram.MeanNanos(), static_cast<double>(sum / samples.size()), 1e-6);
    for (const double percent : {0.0, 1.0, 50.0, 90.0, 99.0, 99.9, 100.0}) {
      const double exact = ExactPercentile(samples, percent);
      EXPECT_NEAR(histogram.Percentile(percent), exact, exact / 256 + 0.5)
          << "kind " << kind << " p" << percent;
    }
  }
}

TEST(LatencyHistogram, MergeCountsBothSides) {
  LatencyHistogram a, b, both;
  for (std::uint64_t v = 1; v < 5000; v += 7) {
    (v % 2 ? a : b).Record(v * 1000);
    both.Record(v * 1000);
  }
  a.Merge(b);
  EXPECT_EQ(a.Count(), both.Count());
  EXPECT_DOUBLE_EQ(a.MeanNanos(), both.MeanNanos());
  for (const double percent : {50.0, 99.0, 99.9}) {
    EXPECT_DOUBLE_EQ(a.Percentile(percent), both.Percentile(percent));
  }
}

TEST(LatencyHistogram, EmptyAndHugeValues) {
  LatencyHistogram histogram;
  EXPECT_EQ(histogram.Percentile(50), 0);
  EXPECT_EQ(histogram.MeanNanos(), 0);
  histogram.Record(~std::uint64_t{0});  // counted in the last bucket, about 18 minutes
  EXPECT_NEAR(histogram.Percentile(100), 1.0995e12, 0.01e12);
}

}  // namespace
}  // namespace korvex
