// 80-bit arithmetic that raises instead of giving infinities or not-a-number values, and the
// rounding of a real to a whole number.
#pragma once

#include <cstdint>

namespace korvex {

// numerator / denominator. Raises EInvalidOp "Invalid floating point operation" for 0 / 0 (or a
// NaN operand) and EZeroDivide "Floating point division by zero" for any other x / 0.
long double Divide(long double numerator, long double denominator);

// Nearest whole number, a value exactly halfway going to the even neighbour (2.5 gives 2).
// Raises EInvalidOp for a value outside the signed 64-bit range or not a number.
std::int64_t RoundHalfEven(long double value);

}  // namespace korvex
