/*
 * Compares FormatNumber's text with fixed tables, one test for each rule: rounding, the sign of
 * zero, the switch to exponent form, special values and the separator. The separator is
 * process-wide state, so each test whose texts depend on it sets it through a SeparatorScope,
 * which restores the old one at the end.
 */
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "helpers/HelperVarnask.h"
#include "tests/helpers/SeparatorScope.h"

namespace korvex {
namespace {

struct NumberCase {
  long double value;
  const char* text;
};

void ExpectTexts(const std::vector<NumberCase>& cases) {
  for (const NumberCase& c : cases) {
    // The message shows the value as a double, so cases that differ only beyond a double's
    // precision look alike there.
    EXPECT_EQ(FormatNumber(c.value), c.text) << "value " << static_cast<double>(c.value);
  }
}

TEST(FormatNumberTest, WorkedExamples) {
  test::SeparatorScope point('.');
  // From 1 up, four significant digits are kept and then padded to two decimals: 123.456 becomes
  // 123.5 and prints as "123.50". Below 1 the hundredths are the last place, so 0.006 gives
  // "0.01".
  ExpectTexts({
      {0.0L, "0.00"},        {0.004L, "0.00"},        {-0.004L, "0.00"},
      {0.006L, "0.01"},      {0.125L, "0.13"},        {0.5L, "0.50"},
      {0.996L, "1.00"},      {3.14159L, "3.14"},      {-2.5L, "-2.50"},
      {45.678L, "45.68"},    {123.456L, "123.50"},    {999.996L, "1000.00"},
      {1234.5L, "1235.00"},  {9999.4L, "9999.00"},    {9999.5L, "1E04"},
      {12345.6L, "1.235E04"}, {-12345.6L, "-1.235E04"}, {100000.0L, "1E05"},
      {123456789.0L, "1.235E08"},
  });
}

TEST(FormatNumberTest, ValuesRoundingToZeroHaveNoSign) {
  test::SeparatorScope point('.');
  ExpectTexts({
      {-0.0L, "0.00"},
      {-0.0049L, "0.00"},
      {0.0005L, "0.00"},
      // Rounds to 0.001 at 18 digits, whose single kept place (the hundredths) is below half.
      {0.00099999999999999999999L, "0.00"},
      {std::numeric_limits<long double>::denorm_min(), "0.00"},
      {-std::numeric_limits<long double>::denorm_min(), "0.00"},
      {-0.006L, "-0.01"},
      {0.005L, "0.01"},
      {0.0099L, "0.01"},
      {0.04L, "0.04"},
  });
}

TEST(FormatNumberTest, HalvesRoundAwayFromZeroOnTheEighteenDigitForm) {
  test::SeparatorScope point('.');
  ExpectTexts({
      // Just below 1.005, but 1.00500000000000000 at 18 digits.
      {1.005L, "1.01"},
      {-1.005L, "-1.01"},
      {2.675L, "2.68"},
      {0.125L, "0.13"},
      {-0.125L, "-0.13"},
      {1234.5L, "1235.00"},
      {1234.4999L, "1234.00"},
      // Exact 19-digit values ending in 5: the tie goes to the even 18th digit, which decides
      // the kept digits (1.2344999999999999999|5 becomes ...9999|0 + carry, ...99998|5 stays).
      {1234499999999999995.0L, "1.235E18"},
      {1234499999999999985.0L, "1.234E18"},
      // All nines at 18 digits carry into the next power of ten.
      {9.9999999999999999999L, "10.00"},
  });
}

// The form is chosen after rounding to four digits: 9999.49 becomes 9999 and stays plain, while
// 9999.5 becomes 10000 and prints as "1E04".
TEST(FormatNumberTest, FormSwitchesAtTheRoundedValue) {
  test::SeparatorScope point('.');
  ExpectTexts({
      {9999.4L, "9999.00"},
      {9999.49L, "9999.00"},
      {9999.5L, "1E04"},
      {10000.0L, "1E04"},
      {999.996L, "1000.00"},
      {99.995L, "100.00"},
      {99.994L, "99.99"},
      {999.94L, "999.90"},
      {1000.0L, "1000.00"},
      {0.996L, "1.00"},
  });
}

// Trailing zeros of the mantissa are dropped, and the point with them if nothing follows: 99995000
// rounds to 1.000E08 and prints as "1E08".
TEST(FormatNumberTest, ExponentFormKeepsTwoDigitsAndNoPlusSign) {
  test::SeparatorScope point('.');
  ExpectTexts({
      {1e10L, "1E10"},
      {1e100L, "1E100"},
      {12000.0L, "1.2E04"},
      {123000.0L, "1.23E05"},
      {99995000.0L, "1E08"},
      {-1e100L, "-1E100"},
      {LDBL_MAX, "1.19E4932"},
      {-LDBL_MAX, "-1.19E4932"},
  });
}

// These texts hold no separator, so no scope is needed.
TEST(FormatNumberTest, InfinitiesAndNotANumber) {
  ExpectTexts({
      {std::numeric_limits<long double>::infinity(), "INF"},
      {-std::numeric_limits<long double>::infinity(), "-INF"},
      {std::numeric_limits<long double>::quiet_NaN(), "NAN"},
  });
}

TEST(FormatNumberTest, UsesTheCurrentSeparator) {
  test::SeparatorScope comma(',');
  ExpectTexts({
      {3.14159L, "3,14"},
      {12345.6L, "1,235E04"},
      {0.5L, "0,50"},
      {0.0L, "0,00"},
      {-0.004L, "0,00"},
      {9999.5L, "1E04"},
  });
  // A change within the scope counts from the next call on, and the scope still restores the
  // separator it found.
  SetDecimalSeparator('.');
  EXPECT_EQ(FormatNumber(3.14159L), "3.14");
}

}  // namespace
}  // namespace korvex
