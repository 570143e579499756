/*
 * Compares FormatDuration's text, hours.minutes:seconds.hundredths, with fixed tables. Fields have
 * at least two digits, the hours grow as needed, and milliseconds short of a hundredth are cut
 * off, not rounded.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

#include "helpers/HelperVarnask.h"
#include "tests/helpers/SeparatorScope.h"

namespace korvex {
namespace {

struct DurationCase {
  std::int64_t milliseconds;
  const char* text;
};

TEST(FormatDurationTest, Fields) {
  // 362439999 is 100 hours (360000000), 40 minutes (2400000) and 39999 ms, hence "100.40:39.99".
  // The count 4294967295 alone gives the zero text; its neighbours don't, nor does its negative
  // below.
  const DurationCase cases[] = {
      {0, "00.00:00.00"},
      {5, "00.00:00.00"},
      {10, "00.00:00.01"},
      {999, "00.00:00.99"},
      {1000, "00.00:01.00"},
      {59999, "00.00:59.99"},
      {60000, "00.01:00.00"},
      {61010, "00.01:01.01"},
      {3599999, "00.59:59.99"},
      {3600000, "01.00:00.00"},
      {35999990, "09.59:59.99"},
      {36000000, "10.00:00.00"},
      {362439999, "100.40:39.99"},
      {4294967294, "1193.02:47.29"},
      {4294967295, "00.00:00.00"},
      {4294967296, "1193.02:47.29"},
      {std::numeric_limits<std::int64_t>::max(), "2562047788015.12:55.80"},
  };
  for (const DurationCase& c : cases) {
    EXPECT_EQ(FormatDuration(c.milliseconds), c.text) << "milliseconds " << c.milliseconds;
  }
}

TEST(FormatDurationTest, NegativeCountsShowTheirMagnitudeAfterAMinus) {
  // The minimum's magnitude, 9223372036854775808, is one more than std::int64_t holds, so negating
  // it in that type would overflow.
  const DurationCase cases[] = {
      {-1, "-00.00:00.00"},
      {-1500, "-00.00:01.50"},
      {-4294967295, "-1193.02:47.29"},
      {std::numeric_limits<std::int64_t>::min(), "-2562047788015.12:55.80"},
  };
  for (const DurationCase& c : cases) {
    EXPECT_EQ(FormatDuration(c.milliseconds), c.text) << "milliseconds " << c.milliseconds;
  }
}

TEST(FormatDurationTest, SeparatorsNeverFollowTheDecimalSeparator) {
  test::SeparatorScope comma(',');
  EXPECT_EQ(FormatDuration(61010), "00.01:01.01");
}

}  // namespace
}  // namespace korvex
