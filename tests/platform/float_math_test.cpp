#include "platform/FloatMath.h"

#include <gtest/gtest.h>

#include <cfenv>
#include <cmath>
#include <cstdint>
#include <limits>

#include "platform/Exceptions.h"

namespace korvex {
namespace {

constexpr long double kNaN = std::numeric_limits<long double>::quiet_NaN();
constexpr long double kInf = std::numeric_limits<long double>::infinity();
constexpr long double kMax = std::numeric_limits<long double>::max();

template <typename Error>
void ExpectError(long double numerator, long double denominator, const char* message) {
  try {
    Divide(numerator, denominator);
    ADD_FAILURE() << "no error for " << numerator << " / " << denominator;
  } catch (const Error& e) {
    EXPECT_EQ(e.Message(), message) << numerator << " / " << denominator;
  }
}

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
  const char* invalid = "Invalid floating point operation";
  const char* by_zero = "Floating point division by zero";
  ExpectError<EInvalidOp>(0.0L, 0.0L, invalid);
  ExpectError<EInvalidOp>(-0.0L, 0.0L, invalid);
  ExpectError<EInvalidOp>(kNaN, 1.0L, invalid);
  ExpectError<EInvalidOp>(1.0L, kNaN, invalid);
  ExpectError<EInvalidOp>(kInf, kInf, invalid);
  ExpectError<EInvalidOp>(kInf, 2.0L, invalid);
  ExpectError<EInvalidOp>(kMax, 0.5L, invalid);  // overflow
  ExpectError<EZeroDivide>(1.0L, 0.0L, by_zero);
  ExpectError<EZeroDivide>(-1.0L, 0.0L, by_zero);
  ExpectError<EZeroDivide>(1.0L, -0.0L, by_zero);
  ExpectError<EZeroDivide>(1e-4000L, 0.0L, by_zero);
}

TEST(FloatMathTest, RoundsToNearestWithHalvesToEven) {
  struct Case {
    long double value;
    std::int64_t rounded;
  };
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
  for (int mode : {FE_UPWARD, FE_DOWNWARD, FE_TOWARDZERO}) {
    std::fesetround(mode);
    EXPECT_EQ(RoundHalfEven(2.5L), 2);
    EXPECT_EQ(RoundHalfEven(3.5L), 4);
    EXPECT_EQ(RoundHalfEven(-2.5L), -2);
    EXPECT_EQ(RoundHalfEven(2.6L), 3);
    EXPECT_EQ(RoundHalfEven(-2.4L), -2);
  }
  std::fesetround(saved);
}

TEST(FloatMathTest, RoundingOutsideTheRangeIsAnInvalidOperation) {
  for (long double value : {0x1p63L, 0x1p63L - 0.5L, -0x1p63L - 1.0L, 1e30L, -1e30L, kInf, -kInf,
                            kNaN}) {
    try {
      RoundHalfEven(value);
      ADD_FAILURE() << "no error for " << value;
    } catch (const EInvalidOp& e) {
      EXPECT_EQ(e.Message(), "Invalid floating point operation");
    }
  }
}

}  // namespace
}  // namespace korvex
