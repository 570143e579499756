/*
 * Pins the conversion between wall-clock text and nanoseconds since 1970 in both directions.
 * Reading takes two forms with up to nine fraction digits and gives nullopt for the other texts
 * listed; writing keeps six digits.
 */
#include "platform/values/WallTime.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace korvex {
namespace {

// 2026-12-31T20:15:30Z
constexpr std::int64_t kMoment = 1798748130LL * 1'000'000'000;

TEST(WallTimeTest, ReadsBothForms) {
  const struct {
    std::string text;
    std::int64_t ns;
  } cases[] = {
      {"@1798748130", kMoment},
      {"@1798748130.5", kMoment + 500'000'000},
      {"@1798748130.000000001", kMoment + 1},
      {"@0", 0},
      {"2026-12-31T20:15:30Z", kMoment},
      {"2026-12-31T20:15:30.25Z", kMoment + 250'000'000},
      {"2026-12-31T20:15:30.123456789Z", kMoment + 123'456'789},
      {"1970-01-01T00:00:00Z", 0},
      {"2028-02-29T00:00:00Z", 1835395200LL * 1'000'000'000},
  };
  for (const auto& c : cases) EXPECT_EQ(ParseWallTime(c.text), c.ns) << c.text;
}

// Some of these are well formed but out of range: 99999999999 seconds is about 1e20 ns, past the
// 9.2e18 that 64 signed bits hold.
TEST(WallTimeTest, RefusesEveryOtherText) {
  for (const char* text :
       {"", "@", "@-5", "@12x", "@1.", "@1.1234567890", "@123456789012",
        "@99999999999", "9999-12-31T23:59:59Z", "1798748130",
        "2026-12-31T20:15:30", "2026-12-31 20:15:30Z", "2026-12-31T20:15:30+01:00",
        "2026-13-01T00:00:00Z", "2027-02-29T00:00:00Z", "2026-12-31T24:00:00Z",
        "2026-12-31T20:60:00Z", "2026-12-31T20:15:60Z", "2026-12-31T20:15:30.Z",
        "1969-12-31T23:59:59Z", "tomorrow"}) {
    EXPECT_EQ(ParseWallTime(text), std::nullopt) << text;
  }
}

TEST(WallTimeTest, WritesTheMicrosecondAndReadsItBack) {
  // The last three digits are cut: rounding 123456789 ns would end in .123457.
  EXPECT_EQ(WallTimeText(kMoment + 123'456'789), "2026-12-31T20:15:30.123456Z");
  EXPECT_EQ(WallTimeText(0), "1970-01-01T00:00:00.000000Z");
  // Cut to whole microseconds, as the text would lose the rest.
  const std::int64_t now = WallClockNs() / 1000 * 1000;
  EXPECT_EQ(ParseWallTime(WallTimeText(now)), now);
}

}  // namespace
}  // namespace korvex
