#include "platform/values/WallTime.h"

#include <chrono>
#include <cstdio>
#include <limits>

namespace korvex {
namespace {

using namespace std::chrono;

constexpr std::int64_t kNsPerSecond = 1'000'000'000;
// The last whole second whose nanoseconds, and any fraction, a signed 64-bit count holds
// (2262-04-11).
constexpr std::int64_t kLastSecond = std::numeric_limits<std::int64_t>::max() / kNsPerSecond - 1;

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The digits of text[at, at + count) as a number, or -1 when one of them is no digit.
std::int64_t Digits(const std::string& text, std::size_t at, std::size_t count) {
  if (at + count > text.size()) return -1;
  std::int64_t value = 0;
  for (std::size_t i = at; i < at + count; ++i) {
    if (!IsDigit(text[i])) return -1;
    value = value * 10 + (text[i] - '0');
  }
  return value;
}

// A fraction of a second from text[at] to `end`: "." and 1 to 9 digits, or nothing at all (0).
std::optional<std::int64_t> Fraction(const std::string& text, std::size_t at, std::size_t end) {
  if (at == end) return 0;
  if (text[at] != '.' || end - at < 2 || end - at > 10) return std::nullopt;
  std::int64_t ns = Digits(text, at + 1, end - at - 1);
  if (ns < 0) return std::nullopt;
  for (std::size_t digits = end - at - 1; digits < 9; ++digits) ns *= 10;
  return ns;
}

}  // namespace

std::int64_t WallClockNs() {
  return duration_cast<nanoseconds>(system_clock::now().time_since_epoch()).count();
}

std::string WallTimeText(std::int64_t ns) {
  const sys_days day = floor<days>(sys_time<nanoseconds>(nanoseconds(ns)));
  const year_month_day date(day);
  const std::int64_t in_day = ns - duration_cast<nanoseconds>(day.time_since_epoch()).count();
  const std::int64_t seconds = in_day / kNsPerSecond;
  char text[96];  // room for any value the fields can hold, as the compiler counts them
  std::snprintf(text, sizeof text, "%04d-%02u-%02uT%02lld:%02lld:%02lld.%06lldZ",
                static_cast<int>(date.year()), static_cast<unsigned>(date.month()),
                static_cast<unsigned>(date.day()), static_cast<long long>(seconds / 3600),
                static_cast<long long>(seconds / 60 % 60), static_cast<long long>(seconds % 60),
                static_cast<long long>(in_day % kNsPerSecond / 1000));
  return text;
}

std::optional<std::int64_t> ParseWallTime(const std::string& text) {
  if (!text.empty() && text[0] == '@') {
    std::size_t end = 1;
    while (end < text.size() && IsDigit(text[end])) ++end;
    // Up to 11 digits, and no later than nanoseconds can count: far past any moment a run
    // starts at.
    if (end == 1 || end > 12) return std::nullopt;
    const std::optional<std::int64_t> fraction = Fraction(text, end, text.size());
    const std::int64_t seconds = Digits(text, 1, end - 1);
    if (!fraction || seconds > kLastSecond) return std::nullopt;
    return seconds * kNsPerSecond + *fraction;
  }
  // YYYY-MM-DDTHH:MM:SS, then the fraction, then Z.
  if (text.size() < 20 || text.back() != 'Z' || text[4] != '-' || text[7] != '-' ||
      text[10] != 'T' || text[13] != ':' || text[16] != ':') {
    return std::nullopt;
  }
  const std::int64_t y = Digits(text, 0, 4), mo = Digits(text, 5, 2), d = Digits(text, 8, 2),
                     h = Digits(text, 11, 2), mi = Digits(text, 14, 2), s = Digits(text, 17, 2);
  const std::optional<std::int64_t> fraction = Fraction(text, 19, text.size() - 1);
  if (y < 1970 || mo < 0 || d < 0 || h < 0 || h > 23 || mi < 0 || mi > 59 || s < 0 || s > 59 ||
      !fraction) {
    return std::nullopt;
  }
  const year_month_day date{year(static_cast<int>(y)), month(static_cast<unsigned>(mo)),
                            day(static_cast<unsigned>(d))};
  if (!date.ok()) return std::nullopt;
  const std::int64_t seconds =
      sys_days(date).time_since_epoch().count() * 86400 + h * 3600 + mi * 60 + s;
  if (seconds > kLastSecond) return std::nullopt;
  return seconds * kNsPerSecond + *fraction;
}

}  // namespace korvex
