/*
 * Compares FormatSize's text with fixed tables: whole bytes up to 1023 and for negative counts,
 * then KB, MB and GB through the number format with its four digits and current separator.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

#include "helpers/HelperVarnask.h"
#include "tests/helpers/SeparatorScope.h"

namespace korvex {
namespace {

struct SizeCase {
  std::int64_t count;
  const char* text;
};

TEST(FormatSizeTest, UnitsAndTheirBounds) {
  test::SeparatorScope point('.');
  // 1024 is already "1.00 KB", but the later units start one byte past their bound: 1048576 is
  // still "1024.00 KB". GB is the last unit, so 17592186044416 / 2^30 = 16384 prints as "1.638E04
  // GB".
  const SizeCase cases[] = {
      {-1, "-1 Bytes"},
      {0, "0 Bytes"},
      {1023, "1023 Bytes"},
      {1024, "1.00 KB"},
      {1536, "1.50 KB"},
      {123456, "120.60 KB"},
      {1048575, "1024.00 KB"},
      {1048576, "1024.00 KB"},
      {1048577, "1.00 MB"},
      {5000000, "4.77 MB"},
      {1073741824, "1024.00 MB"},
      {1073741825, "1.00 GB"},
      {1000000000000, "931.30 GB"},
      {17592186044416, "1.638E04 GB"},
      {std::numeric_limits<std::int64_t>::max(), "8.59E09 GB"},
      {std::numeric_limits<std::int64_t>::min(), "-9223372036854775808 Bytes"},
  };
  for (const SizeCase& c : cases) EXPECT_EQ(FormatSize(c.count), c.text) << "count " << c.count;
}

TEST(FormatSizeTest, NumberUsesTheCurrentSeparator) {
  test::SeparatorScope comma(',');
  EXPECT_EQ(FormatSize(1536), "1,50 KB");
  EXPECT_EQ(FormatSize(17592186044416), "1,638E04 GB");
  EXPECT_EQ(FormatSize(1023), "1023 Bytes");
}

}  // namespace
}  // namespace korvex
