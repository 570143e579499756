// Independent references for the differential tests and the fuzz targets, written from the rules
// of the number text and of the whole-number conversion and sharing no code with them: the
// number text from the exact decimal expansion of the 80-bit value, the conversion through
// strtoull on a copy whose form was checked first.
#pragma once

#include <cstdint>
#include <string>

namespace korvex::test {

// The number text of the value, with "." as the decimal separator.
std::string ReferenceFormatNumber(long double value);

// True and the value when the text is a whole number by the rule of the box conversion.
bool ReferenceStrToInt(const std::string& text, std::int32_t& value);

// The 80-bit value with the given sign, 15-bit biased exponent and the 63 fraction bits of
// `fraction`; its integer bit is set as the canonical encoding has it (clear for zero and the
// subnormals, set otherwise). An exponent of 0x7FFF gives an infinity or a not-a-number.
long double ExtendedFromBits(bool negative, std::uint32_t exponent, std::uint64_t fraction);

}  // namespace korvex::test
