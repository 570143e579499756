// Fuzz target: the number text of any 80-bit value against its reference. The input's first ten
// bytes are the value's bits (the 64-bit mantissa, then sign and exponent, little-endian), put
// in their canonical encoding; the text must be the reference's, with "." and with ",".
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "helpers/HelperVarnask.h"
#include "tests/reliability/ReferenceNumbers.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::uint8_t bits[10] = {};
  std::memcpy(bits, data, size < sizeof bits ? size : sizeof bits);
  std::uint64_t mantissa;
  std::uint16_t sign_exponent;
  std::memcpy(&mantissa, bits, 8);
  std::memcpy(&sign_exponent, bits + 8, 2);
  const long double value = korvex::test::ExtendedFromBits(
      (sign_exponent & 0x8000) != 0, sign_exponent & 0x7FFF, mantissa);
  const std::string expected = korvex::test::ReferenceFormatNumber(value);
  korvex::SetDecimalSeparator('.');
  const std::string with_point = korvex::FormatNumber(value);
  korvex::SetDecimalSeparator(',');
  std::string with_comma = korvex::FormatNumber(value);
  if (const auto comma = with_comma.find(','); comma != std::string::npos) with_comma[comma] = '.';
  if (with_point != expected || with_comma != expected) {
    std::fprintf(stderr, "FormatNumber(%La) gives %s / %s, the rules %s\n", value,
                 with_point.c_str(), with_comma.c_str(), expected.c_str());
    __builtin_trap();
  }
  return 0;
}
