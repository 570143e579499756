// What a phase's pass rates say, and whether two phases' rates differ by more than their noise:
// order statistics, the mean with a 95% confidence interval (Student's t), and Welch's test
// between two sets of passes with a confidence interval of the ratio of their means (Fieller).
// Pure computation on MB/s figures.
#pragma once

#include <cstddef>
#include <optional>
#include <vector>

namespace korvex {

struct Interval {
  double low;
  double high;
};

struct RateStatistics {
  std::size_t passes;
  double mean;
  double median;
  double min;
  double max;
  // The sample standard deviation, its share of the mean's size, and the 95% confidence
  // interval of the mean: none for a single pass.
  std::optional<double> stddev;
  std::optional<double> relative_spread;
  std::optional<Interval> interval;
  // "few" for fewer than three passes, "noisy" when the interval's half-width exceeds a tenth of
  // the mean, else empty: the interval then means little.
  const char* warning;
};

// The median of the values; 0 for none.
double Median(std::vector<double> values);

// The statistics of one or more rates.
RateStatistics DescribeRates(const std::vector<double>& rates);

enum class Verdict { Faster, Slower, NoDifference, TooFewPasses };

// B against A: "faster", "slower", "no significant difference" (all at 95%), or "too few passes"
// when a side has fewer than two.
const char* VerdictText(Verdict verdict);

struct RateComparison {
  double mean_a;
  double mean_b;
  std::optional<double> ratio;             // mean_b / mean_a; none when mean_a is 0
  std::optional<Interval> ratio_interval;  // none when it is unbounded or can't be had
  Verdict verdict;
};

// Welch's two-sided test at 95% on the rates of B against those of A. The ratio's interval is
// Fieller's, with the test's t, so it leaves out 1 exactly when the test finds a difference.
RateComparison CompareRates(const std::vector<double>& a, const std::vector<double>& b);

}  // namespace korvex
