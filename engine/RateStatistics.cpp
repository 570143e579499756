/*
 * Summarises the pass rates of one phase and tests two sets of them against each other.
 * DescribeRates and CompareRates share the mean, the sample variance and the same two-sided
 * Student's t quantile. Both need at least one rate per set; spread and intervals need two, so
 * smaller sets leave those fields empty.
 */
#include "engine/RateStatistics.h"

#include <algorithm>
#include <cmath>
#include <numeric>

#include "engine/StudentT.h"

namespace korvex {
namespace {

constexpr double kConfidence = 0.95;
// Half of the 5% left over goes to each tail, so this is the 0.975 quantile.
constexpr double kUpperQuantile = 1 - (1 - kConfidence) / 2;
constexpr std::size_t kFewPasses = 3;
constexpr double kNoisyHalfWidth = 0.10;  // of the mean

double Mean(const std::vector<double>& rates) {
  return std::accumulate(rates.begin(), rates.end(), 0.0) / static_cast<double>(rates.size());
}

// The sample variance (divided by n - 1), for two or more rates.
double Variance(const std::vector<double>& rates, double mean) {
  double squares = 0;
  for (const double rate : rates) squares += (rate - mean) * (rate - mean);
  return squares / static_cast<double>(rates.size() - 1);
}

}  // namespace

// Takes a copy, so sorting leaves the caller's order alone. An even count averages the middle two:
// 1, 2, 4, 9 give 3.
double Median(std::vector<double> values) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  const std::size_t n = values.size();
  return n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

RateStatistics DescribeRates(const std::vector<double>& rates) {
  std::vector<double> sorted = rates;
  std::sort(sorted.begin(), sorted.end());
  const std::size_t n = sorted.size();
  RateStatistics statistics{
      .passes = n,
      .mean = Mean(rates),
      .median = Median(sorted),
      .min = sorted.front(),
      .max = sorted.back(),
      .stddev = std::nullopt,
      .relative_spread = std::nullopt,
      .interval = std::nullopt,
      .warning = "",
  };
  if (n >= 2) {
    const double stddev = std::sqrt(Variance(rates, statistics.mean));
    // Rates 100, 110 and 120 have mean 110 and deviation 10; with t about 4.30 for 2 degrees of
    // freedom the half-width is about 24.8, above a tenth of the mean, hence "noisy".
    const double half_width = StudentTQuantile(kUpperQuantile, static_cast<double>(n - 1)) *
                              stddev / std::sqrt(static_cast<double>(n));
    statistics.stddev = stddev;
    statistics.interval = Interval{statistics.mean - half_width, statistics.mean + half_width};
    if (statistics.mean != 0) statistics.relative_spread = stddev / std::fabs(statistics.mean);
    if (half_width > kNoisyHalfWidth * std::fabs(statistics.mean)) statistics.warning = "noisy";
  }
  // Comes last so that "few" replaces "noisy" for two passes.
  if (n < kFewPasses) statistics.warning = "few";
  return statistics;
}

const char* VerdictText(Verdict verdict) {
  switch (verdict) {
    case Verdict::Faster:
      return "faster";
    case Verdict::Slower:
      return "slower";
    case Verdict::NoDifference:
      return "no significant difference";
    case Verdict::TooFewPasses:
      return "too few passes";
  }
  return "";
}

RateComparison CompareRates(const std::vector<double>& a, const std::vector<double>& b) {
  RateComparison comparison{Mean(a), Mean(b), std::nullopt, std::nullopt, Verdict::TooFewPasses};
  const double ma = comparison.mean_a;
  const double mb = comparison.mean_b;
  if (ma != 0) comparison.ratio = mb / ma;
  // The ratio is already set here, so it is reported even without a verdict.
  if (a.size() < 2 || b.size() < 2) return comparison;
  // The squared standard errors of the two means.
  const double va = Variance(a, ma) / static_cast<double>(a.size());
  const double vb = Variance(b, mb) / static_cast<double>(b.size());
  // Must be handled before the degrees of freedom, which would otherwise be 0 / 0.
  if (va + vb == 0) {
    // Identical passes on both sides: any difference at all is beyond the noise.
    comparison.verdict = mb > ma   ? Verdict::Faster
                         : mb < ma ? Verdict::Slower
                                   : Verdict::NoDifference;
    if (comparison.ratio) {
      comparison.ratio_interval = Interval{*comparison.ratio, *comparison.ratio};
    }
    return comparison;
  }
  // Welch-Satterthwaite degrees of freedom; a side without spread adds nothing to them.
  double df_denominator = 0;
  if (va > 0) df_denominator += va * va / static_cast<double>(a.size() - 1);
  if (vb > 0) df_denominator += vb * vb / static_cast<double>(b.size() - 1);
  // If only one side has spread, this reduces to that side's pass count minus 1.
  const double degrees = (va + vb) * (va + vb) / df_denominator;
  const double t = StudentTQuantile(kUpperQuantile, degrees);
  const double difference = mb - ma;
  // Comparing squares covers both directions at once; a difference exactly at the limit counts as
  // none.
  if (difference * difference <= t * t * (va + vb)) {
    comparison.verdict = Verdict::NoDifference;
  } else {
    comparison.verdict = difference > 0 ? Verdict::Faster : Verdict::Slower;
  }
  // Fieller: the ratios r with (mb - r ma)^2 <= t^2 (vb + r^2 va), a bounded interval when the
  // mean of A is itself clearly apart from 0.
  const double t2 = t * t;
  // Leading coefficient of the quadratic in r. With means 100 and 110, va = vb = 4 and t = 2, it
  // is 9984 and the root about 594.4, giving roughly 1.04 to 1.16.
  const double leading = ma * ma - t2 * va;
  const double discriminant = t2 * (ma * ma * vb + mb * mb * va - t2 * va * vb);
  if (leading > 0 && discriminant >= 0) {
    const double root = std::sqrt(discriminant);
    comparison.ratio_interval = Interval{(ma * mb - root) / leading, (ma * mb + root) / leading};
  }
  return comparison;
}

}  // namespace korvex
