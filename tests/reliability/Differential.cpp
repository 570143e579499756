/*
 * Runs the number conversions and their references side by side on inputs drawn from a seeded
 * generator. Each check builds an input, asks both sides, reports the first few differences and
 * ends with one expectation on their total. Many inputs sit near rounding ties or integer bounds,
 * where uniform draws seldom land.
 */
#include "tests/reliability/Differential.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <random>
#include <string>

#include "helpers/HelperVarnask.h"
#include "platform/values/IntConvert.h"
#include "tests/helpers/SeparatorScope.h"
#include "tests/reliability/ReferenceNumbers.h"

namespace korvex::test {
namespace {

constexpr int kMismatchesShown = 10;

std::string Hex(long double value) {
  char text[64];
  std::snprintf(text, sizeof text, "%La", value);
  return text;
}

// The long double nearest to the value halfway between two neighbours at the last kept place of
// a number text with E digits before the point: K.5 units of 10^(E - n), n = min(E + 2, 4).
long double RandomBoundary(std::mt19937_64& random) {
  const int e = static_cast<int>(random() % 12) - 2;  // -2 .. 9: both forms
  const int n = std::min(e + 2, 4);
  std::uint64_t low = 1;
  for (int i = 1; i < n; ++i) low *= 10;
  const std::uint64_t k = n == 0 ? 0 : low + random() % (9 * low);
  // With e = 2, n is 4 and k lies in 1000 to 9999: k = 1234 gives "12345e-3", which is 12.345,
  // halfway between 12.34 and 12.35. With e = -2, n is 0 and the text is "05e-3".
  const std::string text = std::to_string(k) + "5e" + std::to_string(e - n - 1);
  long double value = std::strtold(text.c_str(), nullptr);
  // Moves up to three representable values towards zero or upwards, so inputs fall just below, at
  // and just above the tie.
  for (int steps = static_cast<int>(random() % 7) - 3; steps != 0; steps += steps < 0 ? 1 : -1) {
    value = std::nextafterl(value, steps < 0 ? 0.0L : HUGE_VALL);
  }
  return value;
}

}  // namespace

std::int64_t CheckFormatNumberOnRandomValues(std::uint64_t seed, std::int64_t count) {
  // The reference writes a point whatever the setting, so the texts can match only with the same
  // separator here.
  SeparatorScope point('.');
  std::mt19937_64 random(seed);
  int mismatches = 0;
  for (std::int64_t i = 0; i < count; ++i) {
    const bool negative = random() % 2 == 1;
    long double value;
    switch (i % 3) {
      case 0: {
        // The ordinary draw stops at 0x7FFE, so infinities and not-a-numbers come only from the
        // one in 1000.
        const std::uint32_t exponent =
            random() % 1000 == 0 ? 0x7FFF : static_cast<std::uint32_t>(random() % 0x7FFF);
        value = ExtendedFromBits(negative, exponent, random());
        break;
      }
      case 1:
        // With the bias of 16383, the draw of 0 to 40 gives binary exponents -20 to 20.
        value = ExtendedFromBits(negative, 16383 - 20 + static_cast<std::uint32_t>(random() % 41),
                                 random());
        break;
      default:
        value = negative ? -RandomBoundary(random) : RandomBoundary(random);
    }
    const std::string expected = ReferenceFormatNumber(value);
    const std::string got = FormatNumber(value);
    // The count goes on past the printing limit, so the final expectation still gives the full
    // total.
    if (got != expected && ++mismatches <= kMismatchesShown) {
      ADD_FAILURE() << "FormatNumber(" << Hex(value) << ") gives " << got << ", the rules "
                    << expected;
    }
  }
  EXPECT_EQ(mismatches, 0);
  return count;
}

std::int64_t CheckStrToIntOnRandomTexts(std::uint64_t seed, std::int64_t count) {
  // The null is added as a char because appending a literal would stop at it.
  static const std::string kAlphabet = std::string(" +-$xX0123456789aAfFgz\t.,") + '\0' + "\xff";
  static const char* kPrefixes[] = {"", "", "$", "x", "X", "0x", "0X"};
  static const char* kSigns[] = {"", "", "+", "-"};
  static const std::uint64_t kNear[] = {0, 1, 2147483647, 2147483648, 4294967295, 4294967296,
                                        9223372036854775807ull, 18446744073709551615ull};
  std::mt19937_64 random(seed);
  int mismatches = 0;
  for (std::int64_t i = 0; i < count; ++i) {
    std::string text;
    if (i % 2 == 0) {
      text.append(random() % 3, ' ');
      text += kSigns[random() % 4];
      const char* prefix = kPrefixes[random() % 7];
      text += prefix;
      text.append(random() % 3 == 0 ? random() % 12 : 0, '0');
      const std::uint64_t near = kNear[random() % 8];
      const std::int64_t offset = static_cast<std::int64_t>(random() % 5) - 2;
      // Unsigned addition wraps, so 0 with offset -1 becomes 18446744073709551615 without
      // undefined behaviour.
      const std::uint64_t number = near + static_cast<std::uint64_t>(offset);
      char digits[32];
      // A prefix calls for hexadecimal digits: "$" with 2147483648 gives "$80000000".
      const char* form = *prefix == '\0' ? "%llu" : (random() % 2 ? "%llx" : "%llX");
      std::snprintf(digits, sizeof digits, form,
                    static_cast<unsigned long long>(random() % 4 == 0 ? random() : number));
      text += digits;
      if (random() % 8 == 0) text += kAlphabet[random() % kAlphabet.size()];
    } else {
      const std::size_t length = random() % 14;
      for (std::size_t j = 0; j < length; ++j) text += kAlphabet[random() % kAlphabet.size()];
    }
    std::int32_t expected = 0;
    const bool expected_good = ReferenceStrToInt(text, expected);
    std::int32_t got = 0;
    const bool good = TryStrToInt(text, got);
    // The values are compared only when both sides accept the text; on a refusal StrToIntDef must
    // give its default, 1024.
    if ((good != expected_good || (good && got != expected) ||
         StrToIntDef(text, 1024) != (expected_good ? expected : 1024)) &&
        ++mismatches <= kMismatchesShown) {
      ADD_FAILURE() << "\"" << text << "\" gives " << (good ? std::to_string(got) : "bad")
                    << ", the rule " << (expected_good ? std::to_string(expected) : "bad");
    }
  }
  EXPECT_EQ(mismatches, 0);
  return count;
}

}  // namespace korvex::test
