#include "platform/values/FloatMath.h"

#include <cmath>

#include "platform/errors/Exceptions.h"

namespace korvex {

namespace {

[[noreturn]] void InvalidOp() { throw EInvalidOp("Invalid floating point operation"); }

}  // namespace

// The checks are made on the operands and the result rather than through the floating-point
// status flags, so they hold whatever the rest of the process does with the flags. A result that
// would be infinite (an overflow, or an infinite operand) is an invalid operation as well: no
// caller is ever handed an infinity.
long double Divide(long double numerator, long double denominator) {
  if (std::isnan(numerator) || std::isnan(denominator)) InvalidOp();
  if (denominator == 0) {
    if (numerator == 0) InvalidOp();
    throw EZeroDivide("Floating point division by zero");
  }
  const long double quotient = numerator / denominator;
  if (!std::isfinite(quotient)) InvalidOp();
  return quotient;
}

// Works on the magnitude, where floorl and the subtraction are exact, so the result does not
// depend on the current rounding mode.
std::int64_t RoundHalfEven(long double value) {
  if (std::isnan(value)) InvalidOp();
  const long double magnitude = std::fabs(value);
  const long double whole = std::floor(magnitude);
  const long double fraction = magnitude - whole;
  long double nearest = whole;
  if (fraction > 0.5L || (fraction == 0.5L && std::fmod(whole, 2.0L) != 0)) nearest = whole + 1;
  if (std::signbit(value)) nearest = -nearest;
  // -2^63 and 2^63 are exact in long double; the range is [-2^63, 2^63).
  if (!(nearest >= -0x1p63L && nearest < 0x1p63L)) InvalidOp();
  return static_cast<std::int64_t>(nearest);
}

}  // namespace korvex
