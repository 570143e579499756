// The number text and the whole-number conversion against independent references: at every
// boundary of their forms, and on random inputs (a million of each behind the "long" label).
#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <iostream>
#include <string>
#include <vector>

#include "helpers/HelperVarnask.h"
#include "platform/errors/Exceptions.h"
#include "platform/values/IntConvert.h"
#include "tests/helpers/SeparatorScope.h"
#include "tests/reliability/Differential.h"
#include "tests/reliability/ReferenceNumbers.h"

namespace korvex::test {
namespace {

long double Decimal(const std::string& text) { return std::strtold(text.c_str(), nullptr); }

// The value and `steps` neighbours on each side, of both signs.
void AddWithNeighbours(std::vector<long double>& values, long double value, int steps) {
  long double up = value;
  long double down = value;
  values.push_back(value);
  for (int i = 0; i < steps; ++i) {
    up = std::nextafterl(up, HUGE_VALL);
    down = std::nextafterl(down, -HUGE_VALL);
    values.push_back(up);
    values.push_back(down);
  }
}

std::vector<long double> BoundaryValues() {
  std::vector<long double> values;
  // Halves at the last kept place: E digits before the point keep n = min(E + 2, 4) digits, so
  // K.5 units of 10^(E - n) lie between two texts (0.005, 1.005, 999.995, 9999.5, 1.2345E05...).
  for (const int e : {-2, -1, 0, 1, 2, 3, 4, 5, 6, 19, 20, 4933}) {
    const int n = std::min(e + 2, 4);
    std::uint64_t low = 1;
    for (int i = 1; i < n; ++i) low *= 10;
    for (std::uint64_t k = n == 0 ? 0 : low; k < (n == 0 ? 1 : 10 * low); ++k) {
      const long double half = Decimal(std::to_string(k) + "5e" + std::to_string(e - n - 1));
      if (std::isinf(half)) break;
      AddWithNeighbours(values, half, 2);
    }
  }
  // Every power of ten, where the 18-digit form can reach 10^E, from the subnormals to the top.
  for (int k = -4951; k <= 4932; ++k) {
    AddWithNeighbours(values, Decimal("1e" + std::to_string(k)), 3);
  }
  // Whole numbers whose 18-digit form decides the kept digits: K4999999999999995 and around.
  for (std::uint64_t k = 1000; k < 10000; ++k) {
    const std::uint64_t below_half = k * 1000000000000000ull + 499999999999999ull;
    for (const std::uint64_t v : {below_half, below_half - 4, below_half - 5}) {
      values.push_back(static_cast<long double>(v));
    }
  }
  for (const long double special : {0.0L, LDBL_TRUE_MIN, LDBL_MIN, LDBL_MAX, LDBL_EPSILON,
                                    HUGE_VALL, std::nanl("")}) {
    AddWithNeighbours(values, special, 2);
  }
  const std::size_t positive = values.size();
  for (std::size_t i = 0; i < positive; ++i) values.push_back(-values[i]);
  return values;
}

TEST(FormatNumberDifferential, EveryBoundaryOfTheNumberForm) {
  const std::vector<long double> values = BoundaryValues();
  int mismatches = 0;
  {
    SeparatorScope point('.');
    for (const long double value : values) {
      const std::string expected = ReferenceFormatNumber(value);
      if (FormatNumber(value) != expected && ++mismatches <= 10) {
        ADD_FAILURE() << "value " << static_cast<double>(value) << " gives " << FormatNumber(value)
                      << ", the rules " << expected;
      }
    }
  }
  // The separator stands wherever the point stood, in both forms.
  SeparatorScope comma(',');
  for (std::size_t i = 0; i < values.size(); i += 7) {
    std::string expected = ReferenceFormatNumber(values[i]);
    if (const auto point = expected.find('.'); point != std::string::npos) expected[point] = ',';
    if (FormatNumber(values[i]) != expected && ++mismatches <= 10) {
      ADD_FAILURE() << "with \",\": " << FormatNumber(values[i]) << ", the rules " << expected;
    }
  }
  EXPECT_EQ(mismatches, 0);
  std::cout << values.size() << " boundary values\n";
}

TEST(FormatNumberDifferential, RandomValues) {
  std::cout << CheckFormatNumberOnRandomValues(20240601, 30000) << " random values\n";
}

// Every bound of the 32-bit range and of 32-bit patterns, one inside and one past, in every
// form: blanks, signs, leading zeros, all five prefixes, both letter cases.
TEST(StrToIntDifferential, EveryBoundInEveryForm) {
  const std::vector<std::string> decimals = {
      "0", "1", "9", "10", "2147483646", "2147483647", "2147483648", "2147483649", "4294967295",
      "4294967296", "9223372036854775807", "9223372036854775808", "18446744073709551615",
      "18446744073709551616", "100000000000000000000000000000"};
  const std::vector<std::string> hexes = {"0", "1", "7FFFFFFF", "80000000", "FFFFFFFF",
                                          "100000000", "fffffffff", "FFFFFFFFFFFFFFFF",
                                          "10000000000000000"};
  std::vector<std::string> texts;
  for (const char* blanks : {"", " ", "   ", "\t"}) {
    for (const char* sign : {"", "+", "-", "+-", "- "}) {
      for (const char* zeros : {"", "0", "0000000000000000000000"}) {
        const std::string head = blanks + std::string(sign);
        for (const std::string& digits : decimals) texts.push_back(head + zeros + digits);
        for (const char* prefix : {"$", "x", "X", "0x", "0X", "$0x", "0"}) {
          for (const std::string& digits : hexes) {
            std::string lower = digits;
            for (char& c : lower) c = c >= 'A' && c <= 'F' ? static_cast<char>(c - 'A' + 'a') : c;
            for (const std::string& cased : {digits, lower}) {
              texts.push_back(head + prefix + zeros + cased);
              texts.push_back(head + prefix + zeros + cased + " ");
            }
          }
          texts.push_back(head + prefix);
        }
      }
    }
  }
  int mismatches = 0;
  for (const std::string& text : texts) {
    std::int32_t expected = 0;
    const bool good = ReferenceStrToInt(text, expected);
    std::string message;
    std::int32_t got = 0;
    try {
      got = StrToInt(text);
    } catch (const EConvertError& error) {
      message = error.Message();
    }
    const bool same = good ? message.empty() && got == expected
                           : message == "'" + text + "' is not a valid integer value";
    if (!same && ++mismatches <= 10) {
      ADD_FAILURE() << "\"" << text << "\": " << (message.empty() ? std::to_string(got) : message)
                    << ", the rule " << (good ? std::to_string(expected) : "bad");
    }
  }
  EXPECT_EQ(mismatches, 0);
  std::cout << texts.size() << " texts\n";
}

TEST(StrToIntDifferential, RandomTexts) {
  std::cout << CheckStrToIntOnRandomTexts(20240601, 200000) << " random texts\n";
}

}  // namespace
}  // namespace korvex::test
