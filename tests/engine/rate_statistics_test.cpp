// The statistics of pass rates against values worked out independently: t quantiles from
// published tables, means, medians and deviations from Python's statistics module.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/RateStatistics.h"
#include "engine/StudentT.h"

namespace korvex {
namespace {

TEST(StudentTTest, QuantilesMatchTheTables) {
  const struct {
    double degrees;
    double t975;
  } table[] = {{1, 12.7062047362}, {2, 4.3026527297}, {4, 2.7764451052},  {5, 2.5705818366},
               {8, 2.3060041350},  {9, 2.2621571628}, {30, 2.0422724563}, {1000, 1.9623390808}};
  for (const auto& row : table) {
    EXPECT_NEAR(StudentTQuantile(0.975, row.degrees), row.t975, 1e-8) << row.degrees;
    EXPECT_NEAR(StudentTQuantile(0.025, row.degrees), -row.t975, 1e-8) << row.degrees;
    EXPECT_NEAR(StudentTCdf(row.t975, row.degrees), 0.975, 1e-10) << row.degrees;
  }
  // Fractional degrees lie between their neighbours; the centre is the median.
  EXPECT_GT(StudentTQuantile(0.975, 4.5), 2.5705818366);
  EXPECT_LT(StudentTQuantile(0.975, 4.5), 2.7764451052);
  EXPECT_DOUBLE_EQ(StudentTCdf(0, 3), 0.5);
}

TEST(RateStatisticsTest, KnownTables) {
  const struct {
    std::vector<double> rates;
    double mean, median, min, max;
    double stddev;      // negative: none
    double half_width;  // of the 95% interval
    std::string warning;
  } table[] = {
      // One pass: no spread, no interval.
      {{100}, 100, 100, 100, 100, -1, 0, "few"},
      // Identical passes: no spread, an interval of one point.
      {{5, 5, 5, 5}, 5, 5, 5, 5, 0, 0, ""},
      {{10, 20}, 15, 15, 10, 20, 7.0710678118654755, 12.7062047362 * 5, "few"},
      {{100, 102, 98, 101, 99}, 100, 100, 98, 102, 1.5811388300841898, 1.9632431614791175, ""},
      // An even count's median is the mean of the middle two; one outlier makes it noisy.
      {{1, 2, 3, 4, 100, 6},
       19.333333333333332,
       3.5,
       1,
       100,
       39.5558676641869,
       41.51133730936905,
       "noisy"},
  };
  for (const auto& row : table) {
    SCOPED_TRACE(::testing::PrintToString(row.rates));
    const RateStatistics s = DescribeRates(row.rates);
    EXPECT_EQ(s.passes, row.rates.size());
    EXPECT_NEAR(s.mean, row.mean, 1e-12);
    EXPECT_EQ(s.median, row.median);
    EXPECT_EQ(s.min, row.min);
    EXPECT_EQ(s.max, row.max);
    EXPECT_EQ(s.warning, row.warning);
    if (row.stddev < 0) {
      EXPECT_FALSE(s.stddev);
      EXPECT_FALSE(s.relative_spread);
      EXPECT_FALSE(s.interval);
      continue;
    }
    ASSERT_TRUE(s.stddev && s.interval && s.relative_spread);
    EXPECT_NEAR(*s.stddev, row.stddev, 1e-9);
    EXPECT_NEAR(*s.relative_spread, row.stddev / row.mean, 1e-9);
    EXPECT_NEAR(s.interval->low, row.mean - row.half_width, 1e-7);
    EXPECT_NEAR(s.interval->high, row.mean + row.half_width, 1e-7);
  }
}

// A's passes have a standard error of 1 MB/s, as have B's shifted copies, so Welch's test has 8
// degrees of freedom and draws the line at a difference of t(0.975, 8) = 2.306.
TEST(CompareRatesTest, VerdictTurnsAtTheWelchBoundary) {
  const std::vector<double> a = {100, 102, 98, 101, 99};
  const auto shifted = [&](double by) {
    std::vector<double> b = a;
    for (double& rate : b) rate += by;
    return b;
  };
  const struct {
    double shift;
    Verdict verdict;
  } table[] = {{0, Verdict::NoDifference}, {2.30, Verdict::NoDifference},
               {2.32, Verdict::Faster},    {-2.30, Verdict::NoDifference},
               {-2.32, Verdict::Slower},   {10, Verdict::Faster}};
  for (const auto& row : table) {
    SCOPED_TRACE(row.shift);
    const RateComparison c = CompareRates(a, shifted(row.shift));
    EXPECT_EQ(c.verdict, row.verdict);
    EXPECT_NEAR(c.mean_a, 100, 1e-12);
    ASSERT_TRUE(c.ratio && c.ratio_interval);
    EXPECT_NEAR(*c.ratio, (100 + row.shift) / 100, 1e-12);
    // Fieller's ends solve (mb - r ma)^2 = t^2 (vb + r^2 va), the squared standard errors va and
    // vb being 2.5 / 5.
    const double t = 2.3060041350;
    for (const double r : {c.ratio_interval->low, c.ratio_interval->high}) {
      const double lhs = (100 + row.shift - r * 100) * (100 + row.shift - r * 100);
      EXPECT_NEAR(lhs, t * t * (0.5 + r * r * 0.5), 1e-6) << r;
    }
    const bool holds_one = c.ratio_interval->low <= 1 && 1 <= c.ratio_interval->high;
    EXPECT_EQ(holds_one, row.verdict == Verdict::NoDifference);
  }
}

TEST(CompareRatesTest, IdenticalAndSinglePasses) {
  EXPECT_EQ(CompareRates({5, 5, 5}, {5, 5}).verdict, Verdict::NoDifference);
  EXPECT_EQ(CompareRates({5, 5, 5}, {6, 6}).verdict, Verdict::Faster);
  EXPECT_EQ(CompareRates({5, 5, 5}, {4, 4}).verdict, Verdict::Slower);
  const RateComparison single = CompareRates({100}, {200, 201});
  EXPECT_EQ(single.verdict, Verdict::TooFewPasses);
  EXPECT_DOUBLE_EQ(*single.ratio, 2.005);
  EXPECT_FALSE(single.ratio_interval);
  EXPECT_FALSE(CompareRates({0, 0}, {1, 2}).ratio);
  EXPECT_STREQ(VerdictText(Verdict::NoDifference), "no significant difference");
}

}  // namespace
}  // namespace korvex
