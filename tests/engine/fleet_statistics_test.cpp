// The fleet's figures across hosts against values worked out by hand: the median and scaled MAD,
// which hosts are flagged (and which noisy or near ones are not), and the shared figures.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/FleetStatistics.h"

namespace korvex {
namespace {

// A host's statistics with a mean and an interval of mean +- half (none when half < 0).
RateStatistics Host(double mean, double half) {
  RateStatistics host = DescribeRates({mean});
  if (half >= 0) host.interval = Interval{mean - half, mean + half};
  return host;
}

std::string Verdicts(const FleetPhaseFigures& figures) {
  std::string text;
  for (const HostJudgement& judgement : figures.judgements) {
    text += std::string(text.empty() ? "" : " ") + HostVerdictText(judgement.verdict);
  }
  return text;
}

TEST(FleetStatisticsTest, JudgesHostsByTheRobustScoreAndTheirOwnInterval) {
  const struct {
    const char* what;
    std::vector<RateStatistics> hosts;
    double median, scaled_mad;
    std::string verdicts;
  } table[] = {
      {"one throttled host among five alike",
       {Host(500, 10), Host(50, 1), Host(510, 10), Host(495, 10), Host(505, 10)},
       500, 1.4826 * 5, "ok slow ok ok ok"},
      {"a uniform fleet (MAD 0): 1% apart is within the 5% floor",
       {Host(100, 1), Host(100, 1), Host(100, 1), Host(99, 0.1)},
       100, 0, "ok ok ok ok"},
      {"MAD 0, and one host 10% below: beyond the floor",
       {Host(100, 1), Host(100, 1), Host(100, 1), Host(90, 1)},
       100, 0, "ok ok ok slow"},
      {"a noisy host whose interval reaches the median is not flagged",
       {Host(500, 5), Host(505, 5), Host(495, 5), Host(300, 250)},
       497.5, 1.4826 * 5, "ok ok ok ok"},
      {"a fast host, and a one-pass host judged without an interval",
       {Host(200, 2), Host(201, 2), Host(199, 2), Host(400, 2), Host(100, -1)},
       200, 1.4826 * 1, "ok ok ok fast slow"},
      {"a host at 1% of the rest, whose healthy spread (a third) puts 3.5 MADs past the median",
       {Host(3196, 570), Host(21.5, 1.4), Host(2467, 2600), Host(3643, 1000), Host(2100, 900),
        Host(3900, 800)},
       2831.5, 1.4826 * 771.5, "ok slow ok ok ok ok"},
      {"ties at the median",
       {Host(10, 0.1), Host(10, 0.1), Host(12, 0.1)},
       10, 0, "ok ok fast"},
  };
  for (const auto& row : table) {
    const std::optional<FleetPhaseFigures> figures = JudgeHosts(row.hosts);
    ASSERT_TRUE(figures) << row.what;
    EXPECT_DOUBLE_EQ(figures->median, row.median) << row.what;
    EXPECT_NEAR(figures->scaled_mad, row.scaled_mad, 1e-9) << row.what;
    EXPECT_EQ(Verdicts(*figures), row.verdicts) << row.what;
  }
}

TEST(FleetStatisticsTest, ScoresAndTooFewHosts) {
  const std::optional<FleetPhaseFigures> figures =
      JudgeHosts({Host(100, 1), Host(110, 1), Host(90, 1)});
  ASSERT_TRUE(figures);
  EXPECT_DOUBLE_EQ(figures->judgements[1].deviation, 0.1);
  ASSERT_TRUE(figures->judgements[1].robust_z);
  // The logarithms' deviations from ln 100 are ln 1.1 and ln(10/9); their median is ln 1.1.
  EXPECT_NEAR(*figures->judgements[1].robust_z, std::log(1.1) / (1.4826 * std::log(1.1)), 1e-12);
  EXPECT_FALSE(JudgeHosts({Host(100, 1), Host(200, 1)}));
  const std::optional<FleetPhaseFigures> flat = JudgeHosts({Host(5, 0), Host(5, 0), Host(5, 0)});
  ASSERT_TRUE(flat);
  EXPECT_FALSE(flat->judgements[0].robust_z);
}

constexpr std::int64_t kSecond = 1'000'000'000;

TEST(FleetStatisticsTest, SharedFigures) {
  // Host 0: 100 MB in [0, 1 s] and 100 MB in [1, 2 s]; host 1: 100 MB in [0.5, 1.5 s].
  const SharedFigures two = DescribeShared({{{0, kSecond, 100'000'000}, {kSecond, 2 * kSecond, 100'000'000}},
                                            {{kSecond / 2, 3 * kSecond / 2, 100'000'000}}});
  EXPECT_DOUBLE_EQ(two.aggregate, 150);  // 300 MB over 2 s
  EXPECT_EQ(two.window_ns, kSecond);     // [0.5, 1.5 s]
  ASSERT_TRUE(two.stonewall && two.jain && two.slowest && two.fastest);
  EXPECT_DOUBLE_EQ(*two.stonewall, 200);  // 50 + 50 MB of host 0, 100 MB of host 1, in 1 s
  EXPECT_DOUBLE_EQ(*two.jain, 1);         // both at 100 MB/s within the window
  ASSERT_EQ(two.shares.size(), 2u);
  EXPECT_DOUBLE_EQ(two.shares[0].mb_per_s, 100);
  EXPECT_EQ(two.shares[1].host, 1u);
  // Equal rates give Jain 1; one host doing all but nothing elsewhere tends to 1/n.
  const SharedFigures uneven = DescribeShared({{{0, kSecond, 300'000'000}},
                                               {{0, kSecond, 1}},
                                               {{0, kSecond, 1}}});
  EXPECT_NEAR(*uneven.jain, 1.0 / 3, 1e-6);
  EXPECT_EQ(uneven.slowest->host, 1u);
  EXPECT_EQ(uneven.fastest->host, 0u);
  // Hosts that never ran at once: an aggregate, no stonewall; hosts without passes don't count.
  const SharedFigures apart = DescribeShared({{{0, kSecond, 100'000'000}},
                                              {},
                                              {{2 * kSecond, 3 * kSecond, 100'000'000}}});
  EXPECT_DOUBLE_EQ(apart.aggregate, 200.0 / 3);
  EXPECT_FALSE(apart.stonewall);
  EXPECT_FALSE(apart.jain);
  EXPECT_TRUE(apart.shares.empty());
  EXPECT_DOUBLE_EQ(DescribeShared({}).aggregate, 0);
}

}  // namespace
}  // namespace korvex
