// The differential checks of the number text and the whole-number conversion against their
// references (ReferenceNumbers.h): random inputs drawn from a seed, checked value by value. A
// few thousand run in every test run; a million run behind the "long" label.
#pragma once

#include <cstdint>

namespace korvex::test {

// Random 80-bit values: a third uniform bit patterns (every magnitude, both signs, now and then
// an infinity or not-a-number), a third within 2^-20 to 2^20, a third next to a rounding
// boundary of the number text. Gives the number of values checked; each mismatch is a failure.
std::int64_t CheckFormatNumberOnRandomValues(std::uint64_t seed, std::int64_t count);

// Random texts, half of them of the forms a box conversion knows (blanks, sign, prefix, digits
// near the 32-bit bounds) and half from an alphabet of the characters that matter.
std::int64_t CheckStrToIntOnRandomTexts(std::uint64_t seed, std::int64_t count);

}  // namespace korvex::test
