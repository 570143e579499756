/*
 * Pins down Divide and RoundHalfEven on long double at its edges. Divide must return a quotient at
 * full 80-bit precision or throw, never hand back NaN or infinity. RoundHalfEven must send ties to
 * the even neighbour under every rounding mode, and throw when the result doesn't fit in
 * std::int64_t.
 */
#include "platform/values/FloatMath.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cfenv>
#include <cmath>
#include <cstdint>
#include <limits>

#include "platform/errors/Exceptions.h"

namespace korvex {
namespace {

using ::testing::ThrowsMessage;

constexpr long double kNaN = std::numeric_limits<long double>::quiet_NaN();
constexpr long double kInf = std::numeric_limits<long double>::infinity();
constexpr long double kMax = std::numeric_limits<long double>::max();

TEST(FloatMathTest, DivideGivesTheExtendedQuotient) {
  EXPECT_EQ(Divide(1.0L, 4.0L), 0.25L);
  EXPECT_EQ(Divide(-3.0L, 2.0L), -1.5L);
  EXPECT_EQ(Divide(0.0L, 5.0L), 0.0L);
  EXPECT_EQ(Divide(1.0L, 3.0L), 1.0L / 3.0L);  // 80-bit, not rounded to a double
  EXPECT_NE(Divide(1.0L, 3.0L), static_cast<long double>(1.0 / 3.0));
  EXPECT_EQ(Divide(-1.0L, 1000.0L), -0.001L);  // a missing file's size of -1 gives a negative rate
  EXPECT_EQ(Divide(kMax, 2.0L), kMax / 2);
}

TEST(FloatMathTest, DivideRaisesInsteadOfInfinityOrNaN) {
  struct Case {
    long double numerator;
    long double denominator;
  };
  // Zero over zero belongs here, not with division by zero, and so does an infinite operand.
  const Case invalid[] = {
      {0.0L, 0.0L}, {-0.0L, 0.0L}, {kNaN, 1.0L}, {1.0L, kNaN}, {kInf, kInf}, {kInf, 2.0L},
      {kMax, 0.5L},  // overflow
  };
  for (const Case& c : invalid) {
    EXPECT_THAT([&] { Divide(c.numerator, c.denominator); },
                ThrowsMessage<EInvalidOp>("Invalid floating point operation"))
        << c.numerator << " / " << c.denominator;
  }
  // The numerator must stay nonzero: 1e-4000 fits the extended format but would be 0 as a double,
  // and 0 / 0 raises the other exception.
  const Case by_zero[] = {{1.0L, 0.0L}, {-1.0L, 0.0L}, {1.0L, -0.0L}, {1e-4000L, 0.0L}};
  for (const Case& c : by_zero) {
    EXPECT_THAT([&] { Divide(c.numerator, c.denominator); },
                ThrowsMessage<EZeroDivide>("Floating point division by zero"))
        << c.numerator << " / " << c.denominator;
  }
}

TEST(FloatMathTest, RoundsToNearestWithHalvesToEven) {
  struct Case {
    long double value;
    std::int64_t rounded;
  };
  // Just below 2^63 extended values are 0.5 apart, so ties still occur: 2^63 - 1.5 lies midway
  // between INT64_MAX - 1 and INT64_MAX and goes to the even one, INT64_MAX - 1.
  const Case cases[] = {
      {0.0L, 0},          {-0.0L, 0},         {0.4L, 0},          {0.5L, 0},
      {0.6L, 1},          {1.5L, 2},          {2.5L, 2},          {3.5L, 4},
      {-0.5L, 0},         {-1.5L, -2},        {-2.5L, -2},        {-3.5L, -4},
      {-0.6L, -1},        {2.4999999L, 2},    {2.5000001L, 3},    {1e-4000L, 0},
      {0.5L - 0x1p-65L, 0},  // just below a half
      {-0.5L + 0x1p-65L, 0},
      {1000.0L / 3.0L, 333},
      {4503599627370497.5L, 4503599627370498},  // a tie beyond double precision
      {9223372036854775807.0L, INT64_MAX},
      {-9223372036854775808.0L, INT64_MIN},
      {0x1p63L - 1.5L, INT64_MAX - 1},
      {-0x1p63L + 0.5L, INT64_MIN},
  };
  for (const Case& c : cases) EXPECT_EQ(RoundHalfEven(c.value), c.rounded) << c.value;
}

TEST(FloatMathTest, RoundingDoesNotDependOnTheRoundingMode) {
  const int saved = std::fegetround();
  // Rounding by the current mode would turn 2.5 into 3 under FE_UPWARD and -2.4 into -3 under
  // FE_DOWNWARD.
  for (int mode : {FE_UPWARD, FE_DOWNWARD, FE_TOWARDZERO}) {
    std::fesetround(mode);
    EXPECT_EQ(RoundHalfEven(2.5L), 2);
    EXPECT_EQ(RoundHalfEven(3.5L), 4);
    EXPECT_EQ(RoundHalfEven(-2.5L), -2);
    EXPECT_EQ(RoundHalfEven(2.6L), 3);
    EXPECT_EQ(RoundHalfEven(-2.4L), -2);
  }
  // The mode would otherwise leak into later tests; a failed EXPECT doesn't return, so this still
  // runs.
  std::fesetround(saved);
}

TEST(FloatMathTest, RoundingOutsideTheRangeIsAnInvalidOperation) {
  // The limit applies after rounding: 2^63 - 0.5 ties between INT64_MAX, which is odd, and 2^63,
  // which is even and no longer fits.
  for (long double value : {0x1p63L, 0x1p63L - 0.5L, -0x1p63L - 1.0L, 1e30L, -1e30L, kInf, -kInf,
                            kNaN}) {
    EXPECT_THAT([&] { RoundHalfEven(value); },
                ThrowsMessage<EInvalidOp>("Invalid floating point operation"))
        << value;
  }
}

}  // namespace
}  // namespace korvex
