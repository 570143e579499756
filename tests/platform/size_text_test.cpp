// Size texts of the command line: every number in range is read exactly, and every larger one is
// refused however many digits it has, never wrapped to a small or negative size.
#include <gtest/gtest.h>

#include "platform/values/SizeText.h"

namespace korvex::test {
namespace {

TEST(SizeTextTest, SizesInRangeAndTheTextsThatMustBeRefused) {
  constexpr std::int64_t kLargest = std::int64_t{1} << 62;
  const struct {
    const char* text;
    std::optional<std::int64_t> size;
  } cases[] = {
      {"0", 0},
      {"1K", 1024},
      {"4611686018427387904", kLargest},
      {"4194304T", kLargest},
      {"4611686018427387905", std::nullopt},
      {"4194305T", std::nullopt},
      {"9223372036854775808", std::nullopt},
      {"18446744073709551615", std::nullopt},
      {"18446744073709551616", std::nullopt},
      {"18446744073709555712", std::nullopt},
      {"18014398509481984004K", std::nullopt},
      {"99999999999999999999999", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(ParseSizeText(c.text), c.size) << c.text;
}

}  // namespace
}  // namespace korvex::test
